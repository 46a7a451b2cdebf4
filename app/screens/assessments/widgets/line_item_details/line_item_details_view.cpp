/*
 * Shows one line item in a scrolled column of slots and keeps it current. New inputs and provider
 * values are stored first, and refresh then brings each slot in line with them. The host's item in
 * inputs_ is the base, and the fetched copy in watched_ adds facts and newer details. The leaf or
 * group panel is kept and given new inputs, whereas the evidence, authored and recorded slots are
 * rebuilt when their key changes. Unlocking, undoing a link and dismissing a change end by
 * invalidating the item's provider, so the result comes back through the listener.
 */
#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/screens/assessments/document/remote_ui_assessment_document_view.h"
#include "app/screens/assessments/line_item_document_data.h"
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/assessment_todo_dialog.h"
#include "app/screens/assessments/widgets/inspection_evidence_links.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_context.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_details_styles.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_prose_blocks.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_rate_buildup.h"
#include "app/screens/assessments/widgets/line_item_details/measurement_preview_figure.h"
#include "app/screens/assessments/widgets/line_item_details/measurements_section.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/screens/assessments/widgets/line_items/edited_lock_badge.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/screens/assessments/widgets/takeoff_detail/explain_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/group_detail_view.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_messages_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/line_item_takeoff_detail.h"
#include "app/services/api/line_items_api.h"
#include "app/services/api/resource_schedule_api.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_todos_providers.h"
#include "app/services/providers/markdown_object_reference_provider.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "app/services/providers/takeoff_detail_providers.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/async/listenable.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr char32_t kOriginalDetailsIcon = 0xE596;
constexpr char32_t kCheckItemIcon = 0xE193;
constexpr char32_t kMenuIcon = 0xE0B7;
constexpr char32_t kCopyIcon = 0xE09E;
constexpr int kGap = 16;

// Absent, empty and whitespace-only text all count as blank, so the callers need no separate test
// for a missing value.
bool blank(const std::optional<std::string>& text) { return !text || vondi::trimWhitespace(*text).empty(); }

// An absent text comes back as an empty string, which lets callers test with empty() alone.
std::string trimmedText(const std::optional<std::string>& text) {
    return text ? std::string(vondi::trimWhitespace(*text)) : std::string();
}

// A text argument of a document event; none for any other kind.
std::optional<std::string> textArg(const vondi::RemoteUiMap& args, const std::string& key) {
    // The first entry with this name decides. If its value is not text the search ends there, and
    // a later entry of the same name is not tried.
    for (const auto& [name, value] : args) {
        if (name != key) continue;
        if (const std::string* text = value.text()) return *text;
        return std::nullopt;
    }
    return std::nullopt;
}

// Tests for the name alone, whatever kind the value has. The event handler uses it to choose
// between two argument names, so a present argument of the wrong kind still rules out the other
// name.
bool hasArg(const vondi::RemoteUiMap& args, const std::string& key) {
    return std::any_of(args.begin(), args.end(), [&](const auto& entry) { return entry.first == key; });
}

// The jump action takes a set, so an annotation id that is listed twice is passed once.
std::set<std::string> markIdSet(const std::vector<std::string>& ids) { return {ids.begin(), ids.end()}; }

// The lambda takes an unsigned char because std::toupper is undefined for negative values, which
// the bytes of non-ASCII text can be as plain char.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

}  // namespace

// The last values received from the providers, the listeners that write them, and the ids those
// listeners were opened for. watch compares the ids with the present inputs to decide which
// listeners to replace. The type is completed here and held through a unique_ptr.
struct LineItemDetailsView::Watched {
    engine::AsyncValue<vondi::LineItemPtr> fresh;
    // Empty until the first list arrives, then kept while a reload is under way; it is cleared
    // when the provider settles without a value or the assessment changes.
    std::optional<LineItemTodos> todos;
    std::optional<MaterialSchedule> materials;
    std::optional<vondi::LabourSummary> labour;
    engine::ListenerHandle freshListener;
    engine::ListenerHandle todosListener;
    engine::ListenerHandle jumpListener;
    engine::ListenerHandle materialListener;
    engine::ListenerHandle labourListener;
    // What the listeners follow: item id, assessment id and item type.
    std::string freshFor;
    std::string assessmentFor;
    // Holds the assessment id while the item is a material, and nothing otherwise; labourFor does
    // the same for labour. An item has one type, so at most one of the two is set.
    std::optional<std::string> materialFor;
    std::optional<std::string> labourFor;
};

// Builds just the frame: the scroller, the column and its empty slots. Content comes with onMount,
// since refresh does nothing before that.
LineItemDetailsView::LineItemDetailsView(engine::Ref ref, LineItemDetailsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
      inputs_(std::move(inputs)),
      focusedMarkId_(std::make_shared<engine::ValueNotifier<std::optional<std::string>>>(std::nullopt)),
      watched_(std::make_unique<Watched>()),
      previewPage_(std::make_shared<int>(0)) {
    set_name("line_item_details_view");
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("line_item_details_scroll");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // The scroller asks for the natural height of its content, so the scrollbar is needed only
    // when the view is given less than that.
    scroller_->set_propagate_natural_height(true);
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, kGap));
    column_->set_border_width(16);
    // Slots are packed in the order of the calls below, which is their order on screen. Each opts
    // out of show_all, so the show_all at the end of the constructor leaves the empty ones hidden;
    // fillSlot shows a slot when it has a child. A hidden slot also takes no spacing in the
    // column.
    const auto slot = [this](const char* name) {
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->set_name(name);
        box->set_no_show_all(true);
        column_->pack_start(*box, Gtk::PACK_SHRINK);
        return box;
    };
    evidenceSlot_ = slot("line_item_details_slot_evidence");
    errorSlot_ = slot("line_item_details_slot_error");
    loadingSlot_ = slot("line_item_details_slot_loading");
    mainSlot_ = slot("line_item_details_slot_main");
    authoredSlot_ = slot("line_item_details_slot_authored");
    recordedSlot_ = slot("line_item_details_slot_recorded");
    scroller_->add(*column_);
    pack_start(*scroller_, Gtk::PACK_EXPAND_WIDGET);
    column_->show();
    scroller_->show_all();
}

// Defined here because destroying the unique_ptr to Watched needs the complete type.
LineItemDetailsView::~LineItemDetailsView() = default;

void LineItemDetailsView::onMount() {
    // Set before anything else: refresh returns early without it, and listeners that fire
    // immediately may call refresh from inside watch.
    mounted_ = true;
    // Held in a member so that the background keeps following the theme's surface colour while the
    // view exists.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) {
        vondi::setOwnStylesheet(*this, "line-item-details-surface",
                                "* { background-color: " + vondi::cssColor(theme.colorScheme.surface) + "; }");
    });
    // Watching comes first, so values the providers already have are in watched_ when the first
    // refresh draws.
    watch();
    refresh();
}

void LineItemDetailsView::setInputs(LineItemDetailsViewInputs inputs) {
    // Keeps the old item alive past the move so that the two can be compared. A changed id needs
    // no invalidation here, because watch opens a listener for the new item.
    const vondi::LineItemPtr old = inputs_.lineItem;
    inputs_ = std::move(inputs);
    // The host saved the item: its fresh copy is fetched again.
    if (old && inputs_.lineItem && old->id == inputs_.lineItem->id && old->updatedAt != inputs_.lineItem->updatedAt) {
        ref().invalidate(lineItemByUidProvider(inputs_.lineItem->id));
    }
    // Before mounting the inputs are merely stored; onMount then watches and draws with the latest
    // ones.
    if (!mounted_) return;
    watch();
    refresh();
}

// --- Derived values ---

std::optional<std::string> LineItemDetailsView::effectiveAssessmentId() const {
    if (inputs_.assessmentId) return inputs_.assessmentId;
    if (inputs_.lineItem && inputs_.lineItem->relatedAssessment) return inputs_.lineItem->relatedAssessment->id;
    return std::nullopt;
}

// Null when no value has arrived, and also when the provider's value is itself a null pointer, so
// callers have a single case to handle.
vondi::LineItemPtr LineItemDetailsView::freshItem() const {
    const vondi::LineItemPtr* fresh = watched_->fresh.valueOrNull();
    return fresh ? *fresh : nullptr;
}

// True for a load with nothing to show yet. A reload that still carries the earlier value does not
// count, so the panels stay in place while the item is fetched again.
bool LineItemDetailsView::loading() const { return watched_->fresh.isLoading() && !watched_->fresh.hasValue(); }

// The reference points into an item held by watched_ or inputs_. It must not be kept past a
// callback or a setInputs that replaces them.
const vondi::LineItem& LineItemDetailsView::currentItem() const {
    if (vondi::LineItemPtr fresh = freshItem()) return *fresh;
    return *inputs_.lineItem;
}

// Chooses between three cases. Complete fetched facts are returned as they are. Fetched facts that
// hold just an explanation supply the why and how fields, and the rest is filled from the host
// item's prose. With no fetched facts, everything comes from that prose.
vondi::LineItemFacts LineItemDetailsView::facts() const {
    const vondi::LineItemPtr fresh = freshItem();
    const vondi::LineItemFacts* freshFacts = fresh && fresh->facts ? &*fresh->facts : nullptr;
    if (freshFacts && !freshFacts->explanationOnly) return *freshFacts;

    const vondi::LineItem& item = *inputs_.lineItem;
    const ExplanationRecords records = parseExplanationRecords(item.costExplanation);
    // A record that is not there reads as an empty string, so the formula and the rate basis end
    // up empty instead of failing the lookup.
    const auto record = [&](const char* key) {
        auto found = records.find(key);
        return found == records.end() ? std::string() : found->second;
    };
    vondi::LineItemFacts out;
    // The hashes and the stale flag travel with the explanation they belong to. explanationOnly is
    // copied as well, so a reader of the result can still tell that the other fields did not come
    // from fetched facts.
    if (freshFacts) {
        out.why = freshFacts->why;
        out.how = freshFacts->how;
        out.explainedAt = freshFacts->explainedAt;
        out.factsHash = freshFacts->factsHash;
        out.currentBasisHash = freshFacts->currentBasisHash;
        out.isStale = freshFacts->isStale;
        out.explanationOnly = freshFacts->explanationOnly;
    }
    // The assumption is parsed from the item's explanation, whereas the records above come from
    // its cost explanation.
    if (auto block = parseAssumptionBlock(item.explanation)) out.assumptions = {block->assumption};
    out.quantityFormula = record("formula");
    out.rateBasis = record("rate source");
    // Turns a whole text into one trimmed entry and does not split it by line: "- Painting\n-
    // Cornices" becomes a list with a single two-line entry. Blank text gives an empty list, not a
    // list with an empty entry.
    const auto entry = [](const vondi::OptionalBox<std::string>& text) {
        std::optional<std::string> value = text ? std::optional<std::string>(*text) : std::nullopt;
        return blank(value) ? std::vector<std::string>{} : std::vector<std::string>{trimmedText(value)};
    };
    out.inclusions = entry(item.inclusions);
    out.exclusions = entry(item.exclusions);
    return out;
}

// The authored document fills in while there are no complete facts: before the fetch has
// delivered, when the fetched item has no facts, or when they are explanation only. Once complete
// facts arrive it gives way to the panel built from them.
bool LineItemDetailsView::showAuthoredDocument() const {
    if (!inputs_.lineItem->details) return false;
    const vondi::LineItemPtr fresh = freshItem();
    return !fresh || !fresh->facts || fresh->facts->explanationOnly;
}

std::vector<AssessmentTodo> LineItemDetailsView::coveringTodos() const {
    if (!effectiveAssessmentId() || !watched_->todos) return {};
    auto found = watched_->todos->find(inputs_.lineItem->id);
    return found == watched_->todos->end() ? std::vector<AssessmentTodo>{} : found->second;
}

std::vector<vondi::LineItemCitation> LineItemDetailsView::nonMeasurementSources() const {
    // Every citation made from a measurement is of the measurement type, so only stored ones can remain.
    std::vector<vondi::LineItemCitation> out;
    for (const vondi::LineItemCitation& citation : inputs_.lineItem->citations) {
        // A citation with no type is kept; just the ones marked as measurements are dropped.
        if (citation.type && *citation.type == "measurement") continue;
        out.push_back(citation);
    }
    return out;
}

// One text that is not blank among the five is enough. The inner lambda turns a boxed optional
// into a plain one, which is the form that blank takes.
bool LineItemDetailsView::hasRecordedProse() const {
    const vondi::LineItem& item = *inputs_.lineItem;
    const auto boxed = [](const vondi::OptionalBox<std::string>& text) {
        return text ? std::optional<std::string>(*text) : std::nullopt;
    };
    return !blank(item.description) || !blank(item.explanation) || !blank(boxed(item.costExplanation)) ||
           !blank(boxed(item.inclusions)) || !blank(boxed(item.exclusions));
}

// Takes a snapshot of the inputs at the time of the call. The callers below ask for a new one
// whenever they build a block or open an editor, so a snapshot is not carried over to a later
// item.
LineItemDetailsContext LineItemDetailsView::context() const {
    LineItemDetailsContext out;
    out.item = inputs_.lineItem;
    out.readOnly = inputs_.isReadOnly;
    // Holds its own copy of the host's callback, so a context that outlives a setInputs still
    // calls the one it was made with. The object's members become map entries, and a value that is
    // not an object leads to a call with an empty map. The future is ready as soon as the callback
    // returns, and also when there is no callback.
    out.onUpdate = [update = inputs_.onUpdate](vondi::Json changes) -> engine::Future<void> {
        if (update) {
            std::map<std::string, vondi::Json> map;
            if (changes.is_object()) {
                for (const auto& [key, value] : changes.items()) map.emplace(key, value);
            }
            update(std::move(map));
        }
        return engine::makeReadyFuture();
    };
    out.onViewComplianceDetails = inputs_.onCodeCompliance;
    out.onJumpToCitation = inputs_.onCitationTap;
    out.explanationRecords = parseExplanationRecords(inputs_.lineItem->costExplanation);
    out.groundingSummary = resolveLineItemGrounding(*inputs_.lineItem);
    out.assumptionBlock = parseAssumptionBlock(inputs_.lineItem->explanation);
    out.nonMeasurementSources = nonMeasurementSources();
    out.hasAuthoredDocument = static_cast<bool>(inputs_.lineItem->details);
    // The block builders take a mutable parent widget, while this method is const so that it can
    // be used from const code; hence the cast.
    out.dialogParent = const_cast<LineItemDetailsView*>(this);
    out.ref = ref();
    return out;
}

std::shared_ptr<vondi::DocExpansionController> LineItemDetailsView::controllerFor(const std::string& key,
                                                                                   bool expanded) {
    // Sections are rebuilt often, and their open or closed state lives in these controllers, one
    // per key. A new item id drops them all and sends the preview back to its first page, so no
    // state leaks from one item to the next.
    if (controllersFor_ != inputs_.lineItem->id) {
        controllersFor_ = inputs_.lineItem->id;
        controllers_.clear();
        *previewPage_ = 0;
    }
    auto& controller = controllers_[key];
    // The expanded argument counts only when the key is first used for an item. After that the
    // kept controller decides, even if a later call passes another value.
    if (!controller) controller = std::make_shared<vondi::DocExpansionController>(expanded);
    return controller;
}

// --- Watching ---

void LineItemDetailsView::watch() {
    // Needs a line item in the inputs. It runs on mounting and on every later setInputs; each
    // block below compares ids first, so a listener whose subject is unchanged keeps running.
    Watched& w = *watched_;
    const std::string id = inputs_.lineItem->id;
    if (w.freshFor != id || !w.freshListener.active()) {
        w.freshListener.close();
        // The id and the empty state are in place before listen is called, because the listener
        // fires from inside that call and its callback reads watched_->fresh. Clearing also keeps
        // the former item's copy from being shown under the new id.
        w.freshFor = id;
        w.fresh = {};
        w.freshListener = listen(
            lineItemByUidProvider(id),
            [this](const engine::AsyncValue<vondi::LineItemPtr>& value) {
                // True when a bare loading state arrives over another bare loading state. Nothing
                // on screen would change, so refresh is skipped; onMount and setInputs refresh
                // after watch in any case.
                const bool first = watched_->fresh.isLoading() && !watched_->fresh.hasValue() &&
                                   !watched_->fresh.hasError() && value.isLoading() && !value.hasValue();
                watched_->fresh = value;
                if (!first) refresh();
            },
            {.fireImmediately = true});
    }
    // No assessment is written as an empty string, which is also the starting value of
    // assessmentFor. A view that never had an assessment therefore skips this block.
    const std::string assessment = effectiveAssessmentId().value_or("");
    if (w.assessmentFor != assessment) {
        w.assessmentFor = assessment;
        w.todosListener.close();
        w.jumpListener.close();
        w.todos.reset();
        if (!assessment.empty()) {
            w.todosListener = listen(
                lineItemTodosProvider(assessment),
                [this](const engine::AsyncValue<LineItemTodos>& value) {
                    if (const LineItemTodos* todos = value.valueOrNull()) {
                        watched_->todos = *todos;
                    } else if (!value.isLoading()) {
                        watched_->todos.reset();
                    }
                    refresh();
                },
                {.fireImmediately = true});
            // Only so that a requested jump into the take-off detail builds it again.
            w.jumpListener = listen(
                takeoffDetailJumpProvider(assessment), [this](const auto&) { refresh(); }, {});
        }
    }
    // Material and labour items read their schedule.
    const std::string type = inputs_.lineItem->lineItemType.value_or("");
    // The type is compared exactly, in upper case. A type other than these two, or a missing
    // assessment, leaves both ids empty, which closes whichever schedule listener was open.
    const std::optional<std::string> material =
        !assessment.empty() && type == "MATERIAL" ? std::optional<std::string>(assessment) : std::nullopt;
    const std::optional<std::string> labour =
        !assessment.empty() && type == "LABOUR" ? std::optional<std::string>(assessment) : std::nullopt;
    if (w.materialFor != material) {
        w.materialFor = material;
        w.materialListener.close();
        w.materials.reset();
        if (material) {
            w.materialListener = listen(
                assessmentMaterialListProvider(*material),
                [this](const engine::AsyncValue<MaterialSchedule>& value) {
                    const MaterialSchedule* schedule = value.valueOrNull();
                    watched_->materials = schedule ? std::optional<MaterialSchedule>(*schedule) : std::nullopt;
                    refresh();
                },
                {.fireImmediately = true});
        }
    }
    if (w.labourFor != labour) {
        w.labourFor = labour;
        w.labourListener.close();
        w.labour.reset();
        if (labour) {
            w.labourListener = listen(
                assessmentLabourSummaryProvider(*labour),
                [this](const engine::AsyncValue<vondi::LabourSummary>& value) {
                    const vondi::LabourSummary* summary = value.valueOrNull();
                    watched_->labour = summary ? std::optional<vondi::LabourSummary>(*summary) : std::nullopt;
                    refresh();
                },
                {.fireImmediately = true});
        }
    }
}

// --- Layout ---

void LineItemDetailsView::clearSlot(Gtk::Box& slot) {
    // get_children returns its own list, so removing while looping is fine. The destruction waits
    // for idle because a refresh can run inside a child's own signal handler, and deleting the
    // child there would pull it from under that handler.
    for (Gtk::Widget* child : slot.get_children()) {
        slot.remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    // An empty slot is hidden so that the column leaves no gap for it.
    slot.hide();
}

// Replaces whatever the slot holds; a null child leaves it empty and hidden. The slot ignores
// show_all, so it is shown by an explicit call after its child.
void LineItemDetailsView::fillSlot(Gtk::Box& slot, Gtk::Widget* child) {
    clearSlot(slot);
    if (!child) return;
    slot.pack_start(*child, Gtk::PACK_SHRINK);
    child->show_all();
    slot.show();
}

void LineItemDetailsView::refresh() {
    // Listeners and scope callbacks can arrive before the view is mounted or without an item, and
    // this one test covers all the show methods.
    if (!mounted_ || !inputs_.lineItem) return;
    showEvidence();
    showLoadState();
    showMain();
    showAuthored();
    showRecorded();
}

void LineItemDetailsView::showEvidence() {
    const auto assessment = effectiveAssessmentId();
    const vondi::LineItem& item = *inputs_.lineItem;
    std::string key;
    if (assessment && !item.recordEntries.empty()) {
        // The item's address is part of the key, so a new copy of the same item, as after a save,
        // counts as a change and rebuilds the links. The same object seen again does not. An empty
        // key means that nothing is to be shown.
        key = *assessment + "|" + item.id + "|" + std::to_string(reinterpret_cast<std::uintptr_t>(inputs_.lineItem.get()));
    }
    // Most refreshes come from provider values that do not touch the host's item; leaving here
    // keeps the present widgets and their state.
    if (key == evidenceShown_) return;
    evidenceShown_ = key;
    if (key.empty()) {
        clearSlot(*evidenceSlot_);
        return;
    }
    fillSlot(*evidenceSlot_, Gtk::manage(new InspectionEvidenceLinks(
                                 ref(), {.assessmentId = *assessment, .recordEntries = item.recordEntries})));
}

void LineItemDetailsView::showLoadState() {
    const bool failed = watched_->fresh.hasError();
    // The slot's own content tells whether the callout is up. On the first failed refresh the flag
    // is true and the slot empty, so the callout is built; on the next one both agree and it is
    // left alone. The spinner below works the same way.
    if (failed != !errorSlot_->get_children().empty()) {
        if (!failed) {
            clearSlot(*errorSlot_);
        } else {
            auto* retry = Gtk::manage(new Gtk::Button("Retry"));
            retry->set_name("line_item_details_retry");
            // Reads the id when clicked, so the retry concerns the item that is shown at that
            // moment.
            retry->signal_clicked().connect(
                [this] { ref().invalidate(lineItemByUidProvider(inputs_.lineItem->id)); });
            auto* callout = Gtk::manage(new vondi::DocCallout(
                {.tone = vondi::DocTone::warning, .title = std::string("Some details could not be loaded"),
                 .actions = {retry}}));
            callout->set_name("line_item_details_load_error");
            fillSlot(*errorSlot_, callout);
        }
    }
    const bool isLoading = loading();
    if (isLoading != !loadingSlot_->get_children().empty()) {
        if (!isLoading) {
            clearSlot(*loadingSlot_);
        } else {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name("line_item_details_loading");
            spinner->set_halign(Gtk::ALIGN_CENTER);
            spinner->set_size_request(24, 24);
            spinner->start();
            fillSlot(*loadingSlot_, spinner);
        }
    }
}

// Puts one of three things in the slot: nothing during the first load, the group panel, or the
// leaf panel. leaf_ and group_ point at widgets owned by the slot, so each has to be nulled
// whenever the slot is cleared or given the other panel.
void LineItemDetailsView::showMain() {
    const auto assessment = effectiveAssessmentId();
    const vondi::LineItem& item = *inputs_.lineItem;
    if (loading()) {
        if (leaf_ || group_ || !mainSlot_->get_children().empty()) clearSlot(*mainSlot_);
        leaf_ = nullptr;
        group_ = nullptr;
        return;
    }
    // Both conditions are needed: an item with children but no assessment is shown with the leaf
    // panel, because the group panel takes an assessment id.
    const bool groupPath = assessment && !item.childLineItems.empty();
    if (groupPath) {
        // With a panel already in place, the build call just hands it new inputs. It is not put in
        // the slot again, since fillSlot would remove and destroy it first.
        if (group_) {
            buildGroupDetail();
            return;
        }
        leaf_ = nullptr;
        fillSlot(*mainSlot_, buildGroupDetail());
        return;
    }
    group_ = nullptr;
    const std::string key = "compact_details_" + item.id;
    // The leaf carries the item id in its test key, and it is reused only while that id is the
    // same. Another item gets a new panel, with none of the former one's state.
    if (leaf_ && engine::ui::hasTestKey(*leaf_, key)) {
        buildTakeoffDetail();
        return;
    }
    // Has to come before the build call. With the old pointer still set, buildTakeoffDetail would
    // return the old panel, and fillSlot would then remove and destroy the very widget it is about
    // to pack.
    leaf_ = nullptr;
    fillSlot(*mainSlot_, buildTakeoffDetail());
}

void LineItemDetailsView::showAuthored() {
    // A group shows its document under the group detail once loaded; a leaf
    // shows it while loading too.
    const bool groupPath = effectiveAssessmentId() && !inputs_.lineItem->childLineItems.empty();
    const bool show = showAuthoredDocument() && !(groupPath && loading());
    // Uses the item's address as showEvidence does. The key is empty when the document is hidden,
    // so hiding and showing both go through the comparison below.
    const std::string key =
        show ? inputs_.lineItem->id + "|" + std::to_string(reinterpret_cast<std::uintptr_t>(inputs_.lineItem.get()))
             : std::string();
    if (key == authoredShown_) return;
    authoredShown_ = key;
    if (key.empty()) {
        clearSlot(*authoredSlot_);
        return;
    }
    fillSlot(*authoredSlot_, authoredDetails());
}

// Used only for items without an authored document, so the two "Original details" sections never
// appear together. It depends on the host's item alone and does not wait for the fetch.
void LineItemDetailsView::showRecorded() {
    const bool show = !inputs_.lineItem->details && hasRecordedProse();
    const std::string key =
        show ? inputs_.lineItem->id + "|" + std::to_string(reinterpret_cast<std::uintptr_t>(inputs_.lineItem.get()))
             : std::string();
    if (key == recordedShown_) return;
    recordedShown_ = key;
    if (key.empty()) {
        clearSlot(*recordedSlot_);
        return;
    }
    fillSlot(*recordedSlot_, recordedDetails());
}

// Called when showAuthoredDocument holds, which guarantees the details that are dereferenced here.
// The children come from a callback that reads inputs_ when it runs, and events from the document
// go to handleRemoteUiEvent with the same single item.
Gtk::Widget* LineItemDetailsView::authoredDetails() {
    vondi::DocSectionInputs section{
        .title = "Original details",
        .children =
            [this] {
                const vondi::LineItem& item = *inputs_.lineItem;
                const vondi::RemoteUiHostData data = lineItemDocumentData(item, vondi::CurrencyScope::of(*this));
                RemoteUiAssessmentDocumentInputs document{
                    .document = *item.details,
                    .data = std::make_shared<const vondi::RemoteUiHostData>(data),
                    .onEvent = [this](const std::string& name,
                                      const vondi::RemoteUiMap& args) { handleRemoteUiEvent(name, args); },
                    .assessmentId = effectiveAssessmentId(),
                    .lineItems = std::vector<vondi::LineItemPtr>{inputs_.lineItem},
                };
                auto* view = Gtk::manage(new RemoteUiAssessmentDocumentView(ref(), std::move(document)));
                view->set_name("line_item_details_document");
                return std::vector<Gtk::Widget*>{view};
            },
        .icon = kOriginalDetailsIcon,
        .initiallyExpanded = false,
        .controller = controllerFor("authored", false),
        .spacing = 12,
    };
    auto* out = Gtk::manage(new vondi::DocSection(std::move(section)));
    out->set_name("line_item_authored_details");
    return out;
}

// One context serves all the blocks, so the explanation is parsed once per build. Blocks that come
// back null are left out. The rate block also has to pass showRateSection, and the advanced one
// hasAdvancedContent, before it is built.
Gtk::Widget* LineItemDetailsView::recordedDetails() {
    vondi::DocSectionInputs section{
        .title = "Original details",
        .children =
            [this] {
                const LineItemDetailsContext ctx = context();
                std::vector<Gtk::Widget*> out;
                if (Gtk::Widget* grounding = buildGrounding(ctx)) out.push_back(grounding);
                if (showRateSection(*ctx.item)) {
                    if (Gtk::Widget* rate = buildRateAndBuildUp(ctx)) out.push_back(rate);
                }
                if (Gtk::Widget* included = buildIncluded(ctx)) out.push_back(included);
                if (hasAdvancedContent(ctx)) out.push_back(buildAdvanced(ctx));
                return out;
            },
        .icon = kOriginalDetailsIcon,
        .initiallyExpanded = false,
        .controller = controllerFor("recorded", false),
        .spacing = 12,
    };
    auto* out = Gtk::manage(new vondi::DocSection(std::move(section)));
    out->set_name("line_item_recorded_details");
    return out;
}

Gtk::Widget* LineItemDetailsView::messagesSection() {
    const vondi::LineItem& item = *inputs_.lineItem;
    if (effectiveAssessmentId()) {
        int open = 0;
        for (const auto& todo : coveringTodos()) {
            if (!todo.isDone()) ++open;
        }
        return Gtk::manage(new LineItemMessagesSection(ref(), {.lineItemId = item.id,
                                                               .withChildren = false,
                                                               .warnings = lineItemWarningMessagesRecursive(item),
                                                               .openQuestions = open,
                                                               .onOpenItem = inputs_.onOpenRelatedItem}));
    }
    const std::optional<std::string> warning =
        item.warningMessage ? std::optional<std::string>(*item.warningMessage) : std::nullopt;
    if (blank(warning)) return nullptr;
    // Open on first use. Later builds take the state from the kept controller, so a section that
    // the user has closed stays closed.
    auto controller = controllerFor("check", true);
    auto* section = Gtk::manage(new vondi::DocSection({
        .title = "Check this item",
        .children =
            [warning] {
                return std::vector<Gtk::Widget*>{Gtk::manage(new FactBullets(std::vector<std::string>{*warning}))};
            },
        .icon = kCheckItemIcon,
        .initiallyExpanded = controller->expanded(),
        .controller = controller,
        .spacing = 12,
    }));
    section->set_name("line_item_details_check_item");
    return section;
}

// Used by both the leaf and the group panel, each passing the facts it shows itself. Returns null
// without an assessment, as the section needs its id.
Gtk::Widget* LineItemDetailsView::explainSection(const vondi::LineItemFacts& facts) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment) return nullptr;
    return Gtk::manage(new ExplainSection(ref(), {.assessmentId = *assessment,
                                                  .lineItemId = inputs_.lineItem->id,
                                                  .facts = facts,
                                                  .readOnly = inputs_.isReadOnly}));
}

void LineItemDetailsView::jumpToMeasurement(const vondi::MeasurementRef& ref) const {
    // The scope is looked up at the time of the jump, so the present action is used. It can be
    // missing altogether or hold an empty function, and in both cases nothing happens.
    auto jump = vondi::LineItemMeasurementJumpScope::maybeOf(*const_cast<LineItemDetailsView*>(this));
    if (!jump || !*jump) return;
    (*jump)(ref, markIdSet(vondi::annotationIdsOnSamePage(ref, inputs_.lineItem->sourceMeasurementRefs())));
}

// Updates the leaf panel if there is one and creates it otherwise. Measurements, sources and
// compliance come from the host's item, while the panel's item, its related rows and the
// last-change actions use the fetched copy once that has arrived.
Gtk::Widget* LineItemDetailsView::buildTakeoffDetail() {
    const vondi::LineItem& host = *inputs_.lineItem;
    const vondi::LineItemPtr current = freshItem() ? freshItem() : inputs_.lineItem;
    const auto assessment = effectiveAssessmentId();
    // This lookup also hands over a callback that refreshes the view, so the jump buttons can
    // appear or go with the scope. The callback tests mounted_ because it may run outside the
    // mounted time.
    const bool canJump = static_cast<bool>(vondi::LineItemMeasurementJumpScope::maybeOf(*this, [this] {
        if (mounted_) refresh();
    }));
    const vondi::LineItemFacts panelFacts = facts();

    LineItemTakeoffDetailInputs in;
    in.item = *current;
    in.facts = panelFacts;
    in.todos = coveringTodos();
    const std::vector<vondi::MeasurementRef> refs = host.sourceMeasurementRefs();
    // Evidence is passed as builder functions, not widgets, and only for kinds that the item has.
    // Their order here is the order of the list: measurements, sources, compliance.
    if (!refs.empty()) in.evidence.push_back([this] { return buildMeasurementsSection(); });
    if (!nonMeasurementSources().empty()) in.evidence.push_back([this] { return buildSources(context()); });
    if (host.codeCompliances && !host.codeCompliances->empty()) {
        in.evidence.push_back([this] { return buildLiveCompliance(context()); });
    }
    in.messages = [this] { return messagesSection(); };
    // Captures the facts by value, so the explain section gets the same ones as the panel around
    // it, even if it is built after a newer fetch.
    if (assessment) in.explain = [this, panelFacts] { return explainSection(panelFacts); };
    // The pointer is captured by value here and in the callbacks below, which keeps that copy of
    // the item alive until the panel gets new inputs.
    in.lockBadge = [this, current] { return lockBadge(current); };
    in.headerMenu = [this] { return buildHeaderMenu(); };
    in.modifiedByLabel = modifiedByLabel();
    in.measurementRefs = refs;
    if (assessment) {
        in.related = relatedByMaterial(*assessment, *current);
        in.resourceUsage = ownResourceUsage(*assessment, *current);
        in.onOpenResourceWindow = [this, aid = *assessment, current] { openResourceWindow(aid, *current); };
    }
    in.onOpenItem = inputs_.onOpenRelatedItem;
    in.onOpenTodo = [this](const AssessmentTodo& todo) { openTodo(todo); };
    if (canJump) in.onJumpToMeasurement = [this](const vondi::MeasurementRef& ref) { jumpToMeasurement(ref); };
    // A read-only view leaves the quantity, dismiss and undo callbacks unset, so the panel has
    // nothing to call for them.
    if (!inputs_.isReadOnly) in.onEditQuantity = [this] { editQuantity(); };
    in.onShowMarks = [this](const std::set<std::string>& ids) { highlightLastChangeMarks(ids); };
    if (!inputs_.isReadOnly) {
        in.onDismissLastChange = [this, current] { return dismissLastChange(current); };
        in.onUndoLink = [this, current] { return undoLastChangeLink(current); };
    }

    if (leaf_) {
        leaf_->setInputs(std::move(in));
        return leaf_;
    }
    leaf_ = Gtk::manage(new LineItemTakeoffDetail(ref(), std::move(in)));
    // Must be spelled as in showMain. With a different key the leaf would not be recognised and
    // would be rebuilt on every refresh.
    engine::ui::setTestKey(*leaf_, "compact_details_" + host.id);
    return leaf_;
}

Gtk::Widget* LineItemDetailsView::buildGroupDetail() {
    const vondi::LineItem& item = *inputs_.lineItem;
    // The assessment id is dereferenced without a test: showMain calls this only on the group
    // path, which requires one.
    const std::string assessment = *effectiveAssessmentId();
    const vondi::LineItemPtr fresh = freshItem();
    // A group takes fetched facts or empty ones. It does not fall back on the item's prose as
    // facts() does for a leaf.
    const vondi::LineItemFacts groupFacts = fresh && fresh->facts ? *fresh->facts : vondi::LineItemFacts{};
    const bool canJump = static_cast<bool>(vondi::LineItemMeasurementJumpScope::maybeOf(*this, [this] {
        if (mounted_) refresh();
    }));
    GroupDetailInputs in;
    in.assessmentId = assessment;
    in.group = inputs_.lineItem;
    in.todos = todosCoveringSubtree(watched_->todos.value_or(LineItemTodos{}), item);
    // The type is compared without regard to case, so "soq" counts as well. An item with no parent
    // is a root whatever its type.
    in.root = upper(item.lineItemType.value_or("")) == "SOQ" || !item.parentLineItem;
    in.warnings = lineItemWarningMessagesRecursive(item);
    in.facts = groupFacts;
    in.explanation = [this, groupFacts] { return explainSection(groupFacts); };
    in.onOpenItem = inputs_.onOpenRelatedItem;
    if (canJump) in.onOpenSheet = [this](const GroupSheetEvidence& sheet) { openSheet(sheet); };
    in.onOpenTodo = [this](const AssessmentTodo& todo) { openTodo(todo); };
    in.readOnly = inputs_.isReadOnly;
    if (group_) {
        group_->setInputs(std::move(in));
        return group_;
    }
    group_ = Gtk::manage(new GroupDetailView(ref(), std::move(in)));
    return group_;
}

Gtk::Widget* LineItemDetailsView::buildMeasurementsSection() {
    const std::vector<vondi::MeasurementRef> refs = inputs_.lineItem->sourceMeasurementRefs();
    const auto assessment = effectiveAssessmentId();
    const vondi::MeasurementJumpActionPtr scope = vondi::LineItemMeasurementJumpScope::maybeOf(*this);
    MeasurementsSectionInputs in;
    in.references = refs;
    in.formatter = QsFormat(false);
    in.assessmentId = assessment;
    if (scope && *scope) {
        // The callback owns copies of the scope pointer and the references, so it does not depend
        // on the item still being shown. For an edit the target is changed by editTarget, but the
        // marks of the same page are worked out from the reference that was clicked.
        in.onJump = [scope, refs](const vondi::MeasurementRef& ref, bool edit) {
            const vondi::MeasurementRef target = edit ? MeasurementsSection::editTarget(ref) : ref;
            (*scope)(target, markIdSet(vondi::annotationIdsOnSamePage(ref, refs)));
        };
    }
    in.canEdit = scope && *scope && !inputs_.isReadOnly;
    // The notifier is shared with the preview figure below, so hovering over a row reaches the
    // figure without the view being rebuilt. It is captured itself, not through this.
    in.onHover = [notifier = focusedMarkId_](const std::optional<std::string>& id) { notifier->setValue(id); };
    // Up to three references start expanded; four or more start collapsed.
    in.controller = controllerFor("measurements", refs.size() < 4);
    if (auto preview = measurementPreviewRef(refs)) {
        // The figure shares previewPage_, so the chosen page survives a rebuild of this section.
        // controllerFor sets it back to 0 when the item changes.
        auto* figure = Gtk::manage(new MeasurementPreviewFigure(ref(), {.preview = *preview,
                                                                        .references = refs,
                                                                        .assessmentId = assessment,
                                                                        .onJump = scope && *scope ? scope : nullptr,
                                                                        .focusedMarkId = focusedMarkId_,
                                                                        .keptPage = previewPage_}));
        in.previewFigure = figure;
    }
    return Gtk::manage(new MeasurementsSection(ref(), std::move(in)));
}

// --- Document events and openable items ---

void LineItemDetailsView::handleRemoteUiEvent(const std::string& name, const vondi::RemoteUiMap& args) {
    // Ids from the document are looked up in this one item only. An unknown id, a missing argument
    // or an unknown event name ends the handling without any effect.
    const std::vector<vondi::LineItemPtr> items{inputs_.lineItem};
    if (name == "openCitation") {
        // citationId takes precedence by being present, not by being usable: if it is there but is
        // not text, sourceId is not tried. The measurement event below treats its two names in the
        // same way.
        const std::optional<std::string> id =
            hasArg(args, "citationId") ? textArg(args, "citationId") : textArg(args, "sourceId");
        if (!id) return;
        const auto citation = remoteUiCitationById(items, *id);
        if (!citation) return;
        if (citation->isJumpable() && inputs_.onCitationTap) inputs_.onCitationTap(*citation);
    } else if (name == "focusMeasurement") {
        const std::optional<std::string> id =
            hasArg(args, "measurementId") ? textArg(args, "measurementId") : textArg(args, "annotationId");
        if (!id) return;
        const auto ref = remoteUiMeasurementById(items, *id);
        if (!ref) return;
        jumpToMeasurement(*ref);
    } else if (name == "openCompliance") {
        if (inputs_.onCodeCompliance) inputs_.onCodeCompliance();
    } else if (name == "openItem") {
        const std::optional<std::string> id = textArg(args, "itemId");
        if (!id) return;
        // The id comes from the document's content, so it is passed to the host only if it belongs
        // to a known item.
        if (canOpenItem(*id) && inputs_.onOpenRelatedItem) inputs_.onOpenRelatedItem(*id);
    }
}

// Tries the item's own relations first, which need no assessment, and then the tree of the whole
// assessment. The tree is read as it stands, without listening, so an id found only there is
// refused until the tree has loaded.
bool LineItemDetailsView::canOpenItem(const std::string& uid) const {
    const vondi::LineItem& item = *inputs_.lineItem;
    if (item.damageItem && item.damageItem->id == uid) return true;
    if (item.parentLineItem && item.parentLineItem->id == uid) return true;
    // Loops over pointers to the two lists, which avoids copying them into the initializer list.
    for (const auto& list : {&item.childLineItems, &item.dependencyLineItems}) {
        for (const auto& other : *list) {
            if (other && other->id == uid) return true;
        }
    }
    const auto assessment = effectiveAssessmentId();
    if (!assessment) return false;
    const auto tree = read(assessmentLineItemsProvider(*assessment));
    const LineItemsGroupedData* grouped = tree.valueOrNull();
    return grouped && LineItemsComponents::findLineItemByUid(grouped->allItems, uid) != nullptr;
}

std::vector<vondi::MaterialUsage> LineItemDetailsView::relatedByMaterial(const std::string&,
                                                                         const vondi::LineItem& item) const {
    // The schedule in watched_ already belongs to the current assessment, which is why the id
    // parameter has no name.
    if (item.lineItemType.value_or("") != "MATERIAL" || !watched_->materials) return {};
    for (const auto& group : watched_->materials->groups) {
        const bool uses = std::any_of(group.children.begin(), group.children.end(),
                                      [&](const vondi::MaterialUsage& usage) { return usage.uid == item.id; });
        // The first group that contains the item settles the result. In a group of a, b and c,
        // item b gets a and c; an item alone in its group gets an empty list.
        if (!uses) continue;
        std::vector<vondi::MaterialUsage> out;
        for (const auto& usage : group.children) {
            if (usage.uid != item.id) out.push_back(usage);
        }
        return out;
    }
    return {};
}

std::optional<vondi::MaterialUsage> LineItemDetailsView::ownResourceUsage(const std::string&,
                                                                          const vondi::LineItem& item) const {
    const std::string type = item.lineItemType.value_or("");
    // Finds the item's own row in one group, or nothing. The loops below stop at the first group
    // that has it, so a second row with the same uid is not looked at.
    const auto first = [&](const std::vector<vondi::MaterialUsage>& rows) -> std::optional<vondi::MaterialUsage> {
        for (const auto& usage : rows) {
            if (usage.uid == item.id) return usage;
        }
        return std::nullopt;
    };
    if (type == "MATERIAL" && watched_->materials) {
        for (const auto& group : watched_->materials->groups) {
            if (auto found = first(group.children)) return found;
        }
    }
    if (type == "LABOUR" && watched_->labour) {
        for (const auto& row : watched_->labour->groups) {
            if (auto found = first(row.children)) return found;
        }
    }
    return std::nullopt;
}

// --- Actions of the panels ---

void LineItemDetailsView::openTodo(const AssessmentTodo& todo) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment || !todo.task) return;
    spawn(showAssessmentTodoDialog(*this, ref(),
                                   {.assessmentId = *assessment, .taskId = todo.task->id, .readOnly = inputs_.isReadOnly}));
}

void LineItemDetailsView::openSheet(const GroupSheetEvidence& sheet) {
    auto jump = vondi::LineItemMeasurementJumpScope::maybeOf(*this);
    if (!jump || !*jump) return;
    // Sheets have no measurement of their own, so a stand-alone anchor is made with an id built
    // from file and page: file f1, page 4 gives "sheet:f1:4". File and page are set on both the
    // anchor and the reference, and the jump gets an empty set of marks.
    const std::string id = "sheet:" + sheet.fileId + ":" + std::to_string(sheet.page);
    vondi::SourceAnchor anchor(id, id);
    anchor.kind = vondi::SourceAnchorKind::pdfPage;
    anchor.fileId = sheet.fileId;
    anchor.pageNumber = sheet.page;
    vondi::MeasurementRef ref("");
    ref.label = sheet.label;
    ref.pageNumber = sheet.page;
    ref.fileId = sheet.fileId;
    ref.sourceAnchor = std::move(anchor);
    (*jump)(ref, {});
}

void LineItemDetailsView::openResourceWindow(const std::string& assessmentId, const vondi::LineItem& item) {
    // The item's labour kind picks the tab: if it has one the labour tab opens, otherwise the
    // material list.
    read(takeoffWorkspaceProvider(assessmentId).notifier())
        ->show(item.labourKind() ? TakeoffWorkTabKind::labour : TakeoffWorkTabKind::materialList);
}

void LineItemDetailsView::highlightLastChangeMarks(const std::set<std::string>& annotationIds) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment) return;
    read(tenderAssessmentControllerProvider(*assessment).notifier())->setHighlightedAnnotations(annotationIds);
}

// The namespace is needed because this member hides the free function of the same name.
void LineItemDetailsView::editQuantity() { quillory::editQuantity(context()); }

// --- Lock, menu, modified-by and the last change ---

Gtk::Widget* LineItemDetailsView::lockBadge(const vondi::LineItemPtr& item) {
    // No badge unless the edit state exists and says locked; the caller gets null.
    if (!item || !item->editState || !item->editState->locked) return nullptr;
    // Left empty in a read-only view, so the badge is shown without an unlock action.
    std::function<void()> onUnlock;
    if (!inputs_.isReadOnly) onUnlock = [this, item] { spawn(unlock(item)); };
    auto* badge = Gtk::manage(new EditedLockBadge(ref(), EditedLockBadgeInputs::fromEditState(*item->editState, onUnlock)));
    badge->set_name("line_item_details_lock_badge");
    return badge;
}

Gtk::Widget* LineItemDetailsView::buildHeaderMenu() {
    const auto& theme = vondi::appThemeOf(*this);
    auto* button = Gtk::manage(new Gtk::MenuButton());
    button->set_name("line_item_details_menu");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->set_tooltip_text("More");
    vondi::setOwnStylesheet(*button, "line-item-details-menu", "* { padding: 2px; min-width: 0; min-height: 0; }");
    button->add(*vondi::docIcon(kMenuIcon, 16, mutedTextColor(theme)));

    auto* popover = Gtk::manage(new Gtk::Popover(*button));
    auto* entry = Gtk::manage(new Gtk::Button());
    entry->set_name("line_item_details_menu_copy_uid");
    entry->set_relief(Gtk::RELIEF_NONE);
    entry->set_size_request(-1, 36);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->pack_start(*vondi::docIcon(kCopyIcon, 14, mutedTextColor(theme)), Gtk::PACK_SHRINK);
    row->pack_start(*Gtk::manage(new Gtk::Label("Copy UID")), Gtk::PACK_SHRINK);
    entry->add(*row);
    // The popover closes first, then the id is copied; the id is that of the item shown at the
    // time of the click.
    entry->signal_clicked().connect([this, popover] {
        popover->popdown();
        copyUid();
    });
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    list->set_border_width(4);
    list->pack_start(*entry, Gtk::PACK_SHRINK);
    // The popover is not a child that a show_all on the button would reach, so its content is
    // shown here.
    list->show_all();
    popover->add(*list);
    button->set_popover(*popover);
    return button;
}

void LineItemDetailsView::copyUid() {
    engine::Future<void> copied = copyToClipboard(inputs_.lineItem->id);
    // The callback holds a copy of the future, so the error can be marked as ignored once the copy
    // has completed; a failed copy raises no message here.
    copied.onComplete([copied] { copied.ignoreError(); });
}

// Joins the name parts that are not blank: "Ann" and "Lee" give "Ann Lee", a missing first name
// gives "Lee" with no leading space. With no name the email is used, and without that there is no
// label. The user is taken from the fetched item when there is one.
std::optional<std::string> LineItemDetailsView::modifiedByLabel() const {
    const vondi::UserPtr user = currentItem().lastModifiedByUser();
    if (!user) return std::nullopt;
    std::string name;
    for (const auto& part : {user->firstName, user->lastName}) {
        const std::string text = trimmedText(part);
        if (text.empty()) continue;
        if (!name.empty()) name += " ";
        name += text;
    }
    if (!name.empty()) return name;
    std::string email = trimmedText(user->email);
    if (!email.empty()) return email;
    return std::nullopt;
}

// A coroutine, so the item is taken by value: the pointer has to stay alive across the await, even
// if the view moves to another item meanwhile. That is also why the id for the invalidation comes
// from this parameter and not from inputs_.
engine::Future<void> LineItemDetailsView::unlock(vondi::LineItemPtr item) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment || !item) co_return;
    auto controller = read(tenderAssessmentControllerProvider(*assessment).notifier());
    try {
        co_await controller->updateLineItem(item->id, vondi::Json::object({{"isLocked", false}}));
    } catch (...) {
        // The controller restored its copy and reported the failure.
        co_return;
    }
    // Reached only after a successful update, and makes the listener fetch the item without its
    // lock.
    ref().invalidate(lineItemByUidProvider(item->id));
}

// Writes the error text once to the log and once to a toast, each with its own prefix, so the log
// can carry the item id while the user reads a plain sentence.
void LineItemDetailsView::showFailure(const std::string& log, const std::string& toast, std::exception_ptr error) {
    const std::string text = vondi::errorText(error);
    vondi::logError(log + text);
    BuildContextExtensions::showErrorToast(*this, toast + text);
}

engine::Future<void> LineItemDetailsView::undoLastChangeLink(vondi::LineItemPtr item) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment || !item) co_return;
    // The exception is kept and dealt with after the try block. A failure while getting the client
    // is handled like one from the call itself.
    std::exception_ptr failure;
    try {
        auto client = co_await read(vondi::httpClientProvider.future());
        co_await LineItemsApi(std::move(client)).undoLastChangeLink(*assessment, item->id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        showFailure("Undo link " + item->id + " failed: ", "Could not undo the link: ", failure);
        co_return;
    }
    // Only a successful undo fetches the item again; after a failure the panel goes on showing the
    // link as it was.
    ref().invalidate(lineItemByUidProvider(item->id));
}

// Follows the same pattern as undoLastChangeLink: the item is held by value across the awaits, and
// a failure is logged and shown.
engine::Future<void> LineItemDetailsView::dismissLastChange(vondi::LineItemPtr item) {
    const auto assessment = effectiveAssessmentId();
    if (!assessment || !item) co_return;
    std::exception_ptr failure;
    try {
        auto client = co_await read(vondi::httpClientProvider.future());
        co_await LineItemsApi(std::move(client)).markLastChangeSeen(*assessment, item->id);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        showFailure("Dismiss last change " + item->id + " failed: ", "Could not clear the change notice: ", failure);
        co_return;
    }
    // The notice is not removed locally. It goes when the item fetched again no longer reports an
    // unseen change.
    ref().invalidate(lineItemByUidProvider(item->id));
}

}  // namespace quillory
