#include "app/screens/assessments/widgets/annotation_link_dialogs.h"

#include "engine/ui/overlay_layer.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/screens/assessments/widgets/measurement_link_picker.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "engine/ui/view.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/change_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/searchentry.h>
#include <gtkmm/separator.h>
#include <gtkmm/widget.h>
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <unordered_set>

namespace vondi {

namespace {

bool refersTo(const LineItem& item, const std::string& annotationId) {
    const std::vector<MeasurementRef> refs = item.sourceMeasurementRefs();
    return std::any_of(refs.begin(), refs.end(),
                       [&](const MeasurementRef& ref) { return ref.annotationId == annotationId; });
}

void collectLinked(const std::vector<LineItemPtr>& items, const std::string& annotationId,
                   const std::set<std::string>& alsoLinkedIds, std::vector<LineItemPtr>& out) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (alsoLinkedIds.contains(item->id) || refersTo(*item, annotationId)) out.push_back(item);
        collectLinked(item->childLineItems, annotationId, alsoLinkedIds, out);
    }
}

}  // namespace

std::vector<LineItemPtr> linkedLineItemsForAnnotation(const std::string& annotationId,
                                                      const std::vector<LineItemPtr>& lineItems,
                                                      const std::set<std::string>& alsoLinkedIds) {
    std::vector<LineItemPtr> linked;
    collectLinked(lineItems, annotationId, alsoLinkedIds, linked);
    return linked;
}

LinkedLineItemsIndex::LinkedLineItemsIndex(const std::vector<LineItemPtr>& lineItems) {
    // Depth first, each item before its children, as collectLinked walks.
    const auto walk = [this](const auto& self, const std::vector<LineItemPtr>& items) -> void {
        for (const LineItemPtr& item : items) {
            if (!item) continue;
            const std::size_t at = order_.size();
            order_.push_back(item);
            byId_[item->id].push_back(at);
            std::unordered_set<std::string> marks;
            for (const MeasurementRef& ref : item->sourceMeasurementRefs())
                if (marks.insert(ref.annotationId).second) byMark_[ref.annotationId].push_back(at);
            self(self, item->childLineItems);
        }
    };
    walk(walk, lineItems);
}

std::vector<LineItemPtr> LinkedLineItemsIndex::linkedTo(const std::string& annotationId,
                                                        const std::set<std::string>& alsoLinkedIds) const {
    std::vector<std::size_t> at;
    if (auto found = byMark_.find(annotationId); found != byMark_.end()) at = found->second;
    for (const std::string& id : alsoLinkedIds)
        if (auto found = byId_.find(id); found != byId_.end()) at.insert(at.end(), found->second.begin(), found->second.end());
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::vector<LineItemPtr> out;
    out.reserve(at.size());
    for (std::size_t i : at) out.push_back(order_[i]);
    return out;
}

std::vector<std::string> annotationIdsOnSamePage(const MeasurementRef& ref, const std::vector<MeasurementRef>& refs) {
    auto samePage = [&](const MeasurementRef& other) {
        if (ref.pageId) return other.pageId == ref.pageId;
        if (ref.imageId) return other.imageId == ref.imageId;
        return other.annotationId == ref.annotationId;
    };
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    for (const MeasurementRef& other : refs) {
        if (samePage(other) && seen.insert(other.annotationId).second) ids.push_back(other.annotationId);
    }
    return ids;
}

}  // namespace vondi

namespace quillory {

engine::Future<std::optional<std::string>> showMeasurementCandidatePicker(Gtk::Widget& context,
                                                                          std::vector<MeasurementCandidate> candidates,
                                                                          bool link) {
    engine::ui::DialogSpec<std::string> picker;
    picker.title = measurementCandidatePickerTitle(link);
    picker.name = "measurement_candidate_picker";
    for (const auto& candidate : candidates) {
        picker.buttons.push_back(
            {measurementCandidateText(candidate), measurementCandidateKey(candidate), candidate.measurementId});
    }
    return engine::ui::showDialog(context, std::move(picker));
}

namespace {

// Whether the view is shown; its handlers end with the last copy of the choice.
struct ShownWatch {
    bool shown = false;
    Gtk::Widget* widget = nullptr;
    sigc::connection mapped;
    sigc::connection unmapped;
    ~ShownWatch() {
        mapped.disconnect();
        unmapped.disconnect();
    }
};

std::shared_ptr<ShownWatch> watchShown(Gtk::Widget& context) {
    auto watch = std::make_shared<ShownWatch>();
    watch->shown = context.get_mapped();
    watch->widget = &context;
    // Unmapping comes before destruction, so a gone view never counts as shown.
    std::weak_ptr<ShownWatch> weak = watch;
    watch->unmapped = context.signal_unmap().connect([weak] {
        if (auto w = weak.lock()) w->shown = false;
    });
    watch->mapped = context.signal_map().connect([weak] {
        if (auto w = weak.lock()) w->shown = true;
    });
    return watch;
}

MeasurementChoice choiceOver(const std::shared_ptr<ShownWatch>& watch) {
    return {.stillShown = [watch] { return watch->shown; },
            .pick = [watch](std::vector<MeasurementCandidate> candidates,
                            bool link) -> engine::Future<std::optional<std::string>> {
                if (!watch->shown) return engine::makeReadyFuture(std::optional<std::string>());
                return showMeasurementCandidatePicker(*watch->widget, std::move(candidates), link);
            }};
}

}  // namespace

MeasurementChoice measurementChoiceFor(Gtk::Widget& context) { return choiceOver(watchShown(context)); }

void styleMarkDialogCard(Gtk::Widget& opener, Gtk::Widget& card) {
    const auto& scheme = vondi::appThemeOf(opener).colorScheme;
    vondi::setOwnStylesheet(card, "link-dialog-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: 16px; padding: 8px; }");
}

Gtk::Label* markDialogLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_text(text);  // names are plain text, never markup
    label->set_name(name);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    return label;
}

namespace {

bool isLinked(const std::vector<vondi::LineItemPtr>& linked, const std::string& id) {
    return std::any_of(linked.begin(), linked.end(), [&](const auto& item) { return item && item->id == id; });
}

}  // namespace

engine::Future<std::optional<LinkAnnotationResult>> showLinkAnnotationDialogView(
    Gtk::Widget& opener, std::vector<vondi::LineItemPtr> roots, std::vector<vondi::LineItemPtr> linkedItems) {
    auto* card = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    card->set_name("link_annotation_dialog");
    card->set_size_request(420, 460);
    card->property_margin() = 16;
    auto* title = markDialogLabel("Link to line item", "link_annotation_title");
    title->get_style_context()->add_class("title");
    card->pack_start(*title, false, false);

    auto* search = Gtk::make_managed<Gtk::SearchEntry>();
    search->set_name("link_annotation_search");
    search->set_placeholder_text("Search line items...");
    card->pack_start(*search, false, false);

    std::vector<Gtk::Button*> chipCloses;
    if (!linkedItems.empty()) {
        card->pack_start(*markDialogLabel("Currently linked", "link_annotation_linked_caption"), false, false);
        auto* chips = Gtk::make_managed<Gtk::FlowBox>();
        chips->set_name("link_annotation_chips");
        chips->set_selection_mode(Gtk::SELECTION_NONE);
        for (const auto& item : linkedItems) {
            auto* chip = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            chip->set_name("link_annotation_chip_" + item->id);
            chip->get_style_context()->add_class("chip");
            chip->pack_start(*markDialogLabel(lineItemTitle(*item), "link_annotation_chip_label_" + item->id), false, false);
            auto* close = Gtk::make_managed<Gtk::Button>();
            close->set_name("link_annotation_chip_close_" + item->id);
            close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 14))));
            close->set_relief(Gtk::RELIEF_NONE);
            close->set_tooltip_text("Stop backing this line item");
            chip->pack_start(*close, false, false);
            chips->add(*chip);
            chipCloses.push_back(close);
        }
        card->pack_start(*chips, false, false);
        card->pack_start(*Gtk::make_managed<Gtk::Separator>(), false, false);
    }

    const auto flat = std::make_shared<std::vector<vondi::LineItemPtr>>(flatLineItems(roots));
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* list = Gtk::make_managed<Gtk::ListBox>();
    list->set_name("link_annotation_list");
    list->set_selection_mode(Gtk::SELECTION_NONE);
    list->set_activate_on_single_click(true);
    scroller->add(*list);
    auto* note = markDialogLabel("", "link_annotation_empty_note");
    note->set_xalign(0.5);
    note->set_line_wrap(true);
    note->set_ellipsize(Pango::ELLIPSIZE_NONE);
    note->set_no_show_all(true);
    card->pack_start(*scroller, true, true);
    card->pack_start(*note, true, true);

    auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    cancel->set_name("link_annotation_cancel");
    actions->pack_start(*cancel, false, false);
    card->pack_start(*actions, false, false);

    const auto linked = std::make_shared<std::vector<vondi::LineItemPtr>>(std::move(linkedItems));
    auto rebuild = [list, note, scroller, flat, linked](const std::string& query) {
        for (auto* child : list->get_children()) list->remove(*child);
        const auto shown = lineItemsMatching(*flat, query);
        for (const auto& item : shown) {
            auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
            row->set_name("link_annotation_row_" + item->id);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
            line->property_margin() = 6;
            line->pack_start(*markDialogLabel(lineItemTitle(*item), "link_annotation_row_label_" + item->id), true, true);
            const bool already = isLinked(*linked, item->id);
            if (already) {
                auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("link", 18)));
                icon->set_name("link_annotation_row_linked_" + item->id);
                vondi::applyThemeRole(GTK_WIDGET(icon->gobj()), vondi::ThemeRole::primary);
                line->pack_end(*icon, false, false);
            }
            row->set_activatable(!already);
            row->add(*line);
            list->add(*row);
        }
        list->show_all();
        const bool empty = shown.empty();
        scroller->set_visible(!empty);
        note->set_text(linkDialogEmptyNote(!flat->empty(), query));
        note->set_visible(empty);
    };
    styleMarkDialogCard(opener, *card);
    title->get_style_context()->add_class("heading");
    card->show_all();
    rebuild("");

    engine::ui::OverlayEntryOptions options;
    options.name = "link_annotation_dialog_entry";
    auto result = openEntryDialog<LinkAnnotationResult>(
        opener, *card, options, [cancel, chipCloses, linked, list, search, rebuild](EntryClose<LinkAnnotationResult> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            for (std::size_t i = 0; i < chipCloses.size(); ++i) {
                const std::string id = (*linked)[i]->id;
                chipCloses[i]->signal_clicked().connect([close, id] { close(LinkAnnotationResult{id, false}); });
            }
            list->signal_row_activated().connect([close](Gtk::ListBoxRow* row) {
                if (!row || !row->get_activatable()) return;
                const std::string name = row->get_name();
                close(LinkAnnotationResult{name.substr(std::string("link_annotation_row_").size()), true});
            });
            search->signal_search_changed().connect([search, rebuild] { rebuild(search->get_text().raw()); });
        });
    search->signal_map().connect([search] { search->grab_focus(); });
    if (search->get_mapped()) search->grab_focus();
    return result;
}

engine::Future<void> showLinkAnnotationDialog(std::string annotationId, std::string assessmentId, Gtk::Widget& context,
                                              std::function<engine::Future<void>()> onLinked, engine::Ref ref) {
    const auto watch = watchShown(context);
    std::vector<vondi::LineItemPtr> roots;
    std::exception_ptr failure;
    try {
        roots = (co_await ref.read(assessmentLineItemsProvider(assessmentId).future())).allItems;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (watch->shown) {
            BuildContextExtensions::showErrorToast(*watch->widget,
                                                   "Failed to load line items: " + vondi::errorText(failure));
        }
        co_return;
    }
    if (!watch->shown) co_return;

    auto linked = vondi::linkedLineItemsForAnnotation(annotationId, roots);
    const auto choice = co_await showLinkAnnotationDialogView(*watch->widget, roots, std::move(linked));
    if (!choice || !watch->shown) co_return;

    const LinkStageOutcome outcome = co_await stageLinkChoosingMeasurement(
        ref, {.assessmentId = assessmentId, .annotationId = annotationId, .lineItemId = choice->lineItemId,
              .link = choice->link},
        choiceOver(watch));
    if (!watch->shown || outcome.cancelled) co_return;
    if (outcome.error) {
        BuildContextExtensions::showErrorToast(*watch->widget, *outcome.error);
        co_return;
    }
    // Still ambiguous after the one retry: nothing was staged, so say so.
    if (outcome.refusal) {
        BuildContextExtensions::showErrorToast(*watch->widget, outcome.refusal->error);
        co_return;
    }
    BuildContextExtensions::showInfoToast(*watch->widget, linkStagedMessage(choice->link));
    notifyLineItemsChangedFromWidget(ref, assessmentId);
    if (onLinked) co_await onLinked();
}

vondi::LineItemPtr findLineItem(const std::vector<vondi::LineItemPtr>& roots, const std::string& id) {
    for (const auto& item : roots) {
        if (!item) continue;
        if (item->id == id) return item;
        if (auto found = findLineItem(item->childLineItems, id)) return found;
    }
    return nullptr;
}

std::string measurementRefLocationText(const vondi::MeasurementRef& ref) {
    if (ref.pageNumber) return "Page " + std::to_string(*ref.pageNumber);
    if (ref.imageId) return "Photo";
    return "Drawing";
}

std::string measurementRefOriginText(const vondi::MeasurementRef& ref) {
    return ref.source == "takeoff" ? "Drawn" : "Agent";
}

std::string measurementRefTitle(const vondi::MeasurementRef& ref) {
    if (ref.label && !ref.label->empty()) return *ref.label;
    if (auto value = measurementRefValueText(ref)) return *value;
    return "Measurement";
}

std::string measurementRefSubtitle(const vondi::MeasurementRef& ref, bool unlinkAwaiting) {
    std::string text = measurementRefLocationText(ref);
    const auto value = measurementRefValueText(ref);
    if (value && *value != measurementRefTitle(ref)) text += " — " + *value;
    if (unlinkAwaiting) text += " — Unlink awaiting review";
    return text;
}

std::vector<std::string> awaitingLinkIds(const std::vector<vondi::MeasurementRef>& refs,
                                         const std::vector<std::string>& pendingLink) {
    std::vector<std::string> ids;
    for (const auto& id : pendingLink) {
        const bool referenced =
            std::any_of(refs.begin(), refs.end(), [&](const vondi::MeasurementRef& ref) { return ref.annotationId == id; });
        if (!referenced) ids.push_back(id);
    }
    return ids;
}

std::string awaitingLinkTitle(const AssessmentMeasurementListItem* measurement) {
    return measurement && !measurement->label.empty() ? measurement->label : "Measurement";
}

std::string awaitingLinkSubtitle(const AssessmentMeasurementListItem* measurement) {
    return measurement ? measurementPickerFigure(*measurement) + " — Link awaiting review" : "Link awaiting review";
}

std::string linksStagedMessage(std::size_t staged, std::size_t chosen, const std::optional<std::string>& firstError) {
    if (firstError) return std::to_string(staged) + " of " + std::to_string(chosen) + " links staged: " + *firstError;
    if (staged == 1) return "Staged for review: this measurement will back this item";
    return "Staged for review: " + std::to_string(staged) + " measurements will back this item";
}

namespace {

struct MeasurementJumpRequest {
    vondi::MeasurementRef ref;
    std::vector<std::string> annotationIdsOnPage;
};

// The error text of an outcome that staged nothing; none when it staged or was cancelled.
std::optional<std::string> stagingError(const LinkStageOutcome& outcome) {
    if (outcome.error) return outcome.error;
    if (outcome.refusal) return outcome.refusal->error;
    return std::nullopt;
}

// A row of the links list: the ruler, then the texts box to fill, in line.
struct MeasurementTile {
    Gtk::ListBoxRow* row;
    Gtk::Box* line;
    Gtk::Box* texts;
};

MeasurementTile measurementTile(const std::string& name) {
    auto* row = Gtk::make_managed<Gtk::ListBoxRow>();
    row->set_name(name);
    row->set_activatable(false);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->property_margin() = 6;
    line->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("straighten", 20))), false, false);
    auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    line->pack_start(*texts, true, true);
    row->add(*line);
    return {row, line, texts};
}

// A muted caption line.
Gtk::Label* tileSubtitle(const std::string& text, const std::string& name) {
    auto* subtitle = markDialogLabel(text, name);
    subtitle->get_style_context()->add_class("caption");
    vondi::applyThemeRole(GTK_WIDGET(subtitle->gobj()), vondi::ThemeRole::onSurfaceVariant);
    return subtitle;
}

Gtk::Button* iconButton(const char* icon, const std::string& name, const char* tooltip) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 18))));
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->set_valign(Gtk::ALIGN_CENTER);
    return button;
}

}  // namespace

// The dialog's content and state: what it shows is rebuilt from the tree, the
// overlay pool and the measurements whenever one of them changes.
class LineItemMeasurementLinksDialog : public engine::ui::View<Gtk::Box> {
public:
    struct Setup {
        std::string assessmentId;
        std::string lineItemId;
        std::string title;
        std::optional<std::string> unit;
        std::vector<vondi::MeasurementRef> initialRefs;
        bool canJump = false;
    };

    LineItemMeasurementLinksDialog(engine::Ref ref, Setup setup)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), setup_(std::move(setup)) {
        set_name("line_item_measurement_links_dialog");
        set_size_request(480, 420);
        property_margin() = 16;
        auto* title = markDialogLabel("Measurements — " + setup_.title, "line_item_measurement_links_title");
        title->get_style_context()->add_class("title");
        title->get_style_context()->add_class("heading");
        pack_start(*title, false, false);

        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        list_ = Gtk::make_managed<Gtk::ListBox>();
        list_->set_name("line_item_measurement_links_list");
        list_->set_selection_mode(Gtk::SELECTION_NONE);
        scroller->add(*list_);
        scroller_ = scroller;
        pack_start(*scroller, true, true);
        empty_ = markDialogLabel("No measurement links", "line_item_measurement_links_empty");
        empty_->set_xalign(0.5);
        empty_->set_no_show_all(true);
        pack_start(*empty_, true, true);

        auto* actions = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        add_ = Gtk::make_managed<Gtk::Button>();
        add_->set_name("line_item_add_measurement");
        auto* addContent = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        addContent->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("add", 18))), false, false);
        addContent->pack_start(*Gtk::make_managed<Gtk::Label>("Add measurement"), false, false);
        add_->add(*addContent);
        add_->set_relief(Gtk::RELIEF_NONE);
        add_->signal_clicked().connect([this] { addMeasurements(); });
        actions->pack_start(*add_, false, false);
        close_ = Gtk::make_managed<Gtk::Button>("Close");
        close_->set_name("line_item_measurement_links_close");
        close_->signal_clicked().connect([this] {
            if (onClose_) onClose_(std::nullopt);
        });
        actions->pack_end(*close_, false, false);
        pack_start(*actions, false, false);
        show_all();
    }

    void setOnClose(std::function<void(std::optional<MeasurementJumpRequest>)> onClose) { onClose_ = std::move(onClose); }

protected:
    void onMount() override {
        listen(assessmentLineItemsProvider(setup_.assessmentId),
               [this](const engine::AsyncValue<LineItemsGroupedData>&) { rebuild(); });
        listen(overlayPoolProvider(setup_.assessmentId),
               [this](const engine::AsyncValue<std::vector<PooledOverlayChange>>&) { rebuild(); });
        listen(assessmentMeasurementsProvider(setup_.assessmentId),
               [this](const engine::AsyncValue<std::vector<AssessmentMeasurementListItem>>&) { rebuild(); });
        rebuild();
    }

private:
    std::vector<vondi::MeasurementRef> currentRefs() const {
        const auto* tree = read(assessmentLineItemsProvider(setup_.assessmentId)).valueOrNull();
        if (!tree) return setup_.initialRefs;
        const auto item = findLineItem(tree->allItems, setup_.lineItemId);
        return item ? item->sourceMeasurementRefs() : std::vector<vondi::MeasurementRef>();
    }

    PendingLinks pending() const {
        const auto* pool = read(overlayPoolProvider(setup_.assessmentId)).valueOrNull();
        return pool ? pendingLinksForLineItem(*pool, setup_.lineItemId) : PendingLinks{};
    }

    const std::vector<AssessmentMeasurementListItem>* measurements() const {
        return read(assessmentMeasurementsProvider(setup_.assessmentId)).valueOrNull();
    }

    bool gone() const { return !get_mapped(); }

    void rebuild() {
        // A row's own button may be what set this off.
        engine::ui::destroyChildrenOnIdle(*list_);
        unlinks_.clear();
        jumps_.clear();
        const auto refs = currentRefs();
        const auto links = pending();
        const auto awaiting = awaitingLinkIds(refs, links.pendingLink);
        for (const auto& ref : refs) list_->add(*refTile(ref, refs, links));
        for (const auto& id : awaiting) list_->add(*awaitingTile(id));
        list_->show_all();
        const bool empty = refs.empty() && awaiting.empty();
        scroller_->set_visible(!empty);
        empty_->set_visible(empty);
        applyBusy();
    }

    Gtk::Widget* refTile(const vondi::MeasurementRef& ref, const std::vector<vondi::MeasurementRef>& refs,
                         const PendingLinks& links) {
        const std::string& id = ref.annotationId;
        const bool unlinkAwaiting =
            std::find(links.pendingUnlink.begin(), links.pendingUnlink.end(), id) != links.pendingUnlink.end();
        const auto [row, line, texts] = measurementTile("measurement_ref_" + id);
        auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        heading->pack_start(*markDialogLabel(measurementRefTitle(ref), "measurement_ref_title_" + id), false, false);
        auto* origin = markDialogLabel(measurementRefOriginText(ref), "measurement_ref_origin_" + id);
        origin->get_style_context()->add_class("chip");
        origin->get_style_context()->add_class("caption");
        vondi::applyThemeRole(GTK_WIDGET(origin->gobj()), vondi::ThemeRole::secondaryContainer);
        heading->pack_start(*origin, false, false);
        texts->pack_start(*heading, false, false);
        texts->pack_start(*tileSubtitle(measurementRefSubtitle(ref, unlinkAwaiting), "measurement_ref_subtitle_" + id),
                          false, false);
        if (setup_.canJump) {
            auto* jump = iconButton("visibility", "measurement_ref_jump_" + id, "Show on drawing");
            const auto onPage = annotationIdsOnSamePage(ref, refs);
            jump->signal_clicked().connect([this, ref, onPage] {
                if (busy_ || !onClose_) return;
                onClose_(MeasurementJumpRequest{ref, onPage});
            });
            jumps_.push_back(jump);
            line->pack_start(*jump, false, false);
        }
        auto* unlink = iconButton("link_off", "measurement_ref_unlink_" + id, "Unlink from line item");
        unlink->signal_clicked().connect([this, ref] { unlinkRef(ref); });
        unlinks_.push_back({unlink, !unlinkAwaiting});
        line->pack_start(*unlink, false, false);
        return row;
    }

    Gtk::Widget* awaitingTile(const std::string& annotationId) {
        const AssessmentMeasurementListItem* found = nullptr;
        if (const auto* all = measurements()) {
            for (const auto& measurement : *all) {
                if (measurement.annotationId() == annotationId) {
                    found = &measurement;
                    break;
                }
            }
        }
        const auto tile = measurementTile("awaiting_link_" + annotationId);
        tile.texts->pack_start(*markDialogLabel(awaitingLinkTitle(found), "awaiting_link_title_" + annotationId), false,
                               false);
        tile.texts->pack_start(*tileSubtitle(awaitingLinkSubtitle(found), "awaiting_link_subtitle_" + annotationId), false,
                               false);
        return tile.row;
    }

    void setBusy(bool busy) {
        busy_ = busy;
        applyBusy();
    }

    void applyBusy() {
        add_->set_sensitive(!busy_);
        for (auto* jump : jumps_) jump->set_sensitive(!busy_);
        for (auto& [button, enabled] : unlinks_) button->set_sensitive(enabled && !busy_);
    }

    // Clears busy however the sequence ends (an exception too), unless the
    // view is gone with it.
    struct BusyGuard {
        LineItemMeasurementLinksDialog* dialog;
        std::weak_ptr<void> alive;
        ~BusyGuard() {
            if (!alive.expired()) dialog->setBusy(false);
        }
    };
    BusyGuard busyGuard() { return {this, alive_}; }

    // The staging may outlive the view; the choice never touches it once gone.
    MeasurementChoice choice() { return measurementChoiceFor(*this); }

    void unlinkRef(const vondi::MeasurementRef& ref) {
        if (busy_) return;
        setBusy(true);
        spawn(unlinkSequence(ref));
    }

    engine::Future<void> unlinkSequence(vondi::MeasurementRef ref) {
        const BusyGuard guard = busyGuard();
        const LinkStageOutcome outcome = co_await stageLinkChoosingMeasurement(
            this->ref(), {.assessmentId = setup_.assessmentId, .annotationId = ref.annotationId,
                          .lineItemId = setup_.lineItemId, .link = false, .measurementId = ref.resultId},
            choice());
        if (gone() || outcome.cancelled) co_return;
        if (const auto error = stagingError(outcome)) {
            BuildContextExtensions::showErrorToast(*this, *error);
            co_return;
        }
        BuildContextExtensions::showInfoToast(*this, "Staged for review: this measurement will stop backing this item");
        afterStaging();
    }

    void addMeasurements() {
        if (busy_) return;
        setBusy(true);
        spawn(addSequence(currentRefs(), pending().pendingLink));
    }

    engine::Future<void> addSequence(std::vector<vondi::MeasurementRef> refs, std::vector<std::string> pendingLink) {
        const BusyGuard guard = busyGuard();
        std::vector<AssessmentMeasurementListItem> loaded;
        std::exception_ptr failure;
        try {
            loaded = co_await ref().read(assessmentMeasurementsProvider(setup_.assessmentId).future());
        } catch (...) {
            failure = std::current_exception();
        }
        if (gone()) co_return;
        if (failure) {
            BuildContextExtensions::showErrorToast(*this, "Failed to load measurements: " + vondi::errorText(failure));
            co_return;
        }
        MeasurementLinkPickerInput input{.measurements = {}, .alreadyLinkedIds = {}, .pendingAnnotationIds = {},
                                         .lineItemUnit = setup_.unit};
        for (const auto& ref : refs) {
            if (ref.resultId) input.alreadyLinkedIds.insert(*ref.resultId);
        }
        for (const auto& measurement : loaded) {
            const auto& items = measurement.lineItemIds;
            if (std::find(items.begin(), items.end(), setup_.lineItemId) != items.end()) {
                input.alreadyLinkedIds.insert(measurement.id);
            }
        }
        input.pendingAnnotationIds.insert(pendingLink.begin(), pendingLink.end());
        input.measurements = loaded;
        const auto chosen = co_await showMeasurementLinkPicker(*this, ref(), std::move(input));
        if (!chosen || chosen->empty() || gone()) co_return;

        std::vector<std::string> errors;
        for (const auto& id : *chosen) {
            const auto measurement = std::find_if(loaded.begin(), loaded.end(), [&](const auto& m) { return m.id == id; });
            const auto mark = measurement == loaded.end() ? std::nullopt : measurement->annotationId();
            if (!mark) continue;
            const LinkStageOutcome outcome = co_await stageLinkChoosingMeasurement(
                ref(), {.assessmentId = setup_.assessmentId, .annotationId = *mark, .lineItemId = setup_.lineItemId,
                        .link = true, .measurementId = id},
                choice());
            if (gone()) co_return;
            if (auto error = stagingError(outcome)) errors.push_back(std::move(*error));
        }
        const std::size_t staged = chosen->size() - errors.size();
        const std::optional<std::string> firstError = errors.empty() ? std::nullopt : std::optional(errors.front());
        const std::string message = linksStagedMessage(staged, chosen->size(), firstError);
        if (firstError) {
            BuildContextExtensions::showErrorToast(*this, message);
        } else {
            BuildContextExtensions::showInfoToast(*this, message);
        }
        if (staged > 0) afterStaging();
    }

    void afterStaging() {
        notifyLineItemsChangedFromWidget(ref(), setup_.assessmentId);
        ref().invalidate(overlayPoolProvider(setup_.assessmentId));
    }

    Setup setup_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
    bool busy_ = false;
    std::function<void(std::optional<MeasurementJumpRequest>)> onClose_;
    Gtk::ListBox* list_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Gtk::Button* close_ = nullptr;
    std::vector<Gtk::Button*> jumps_;
    std::vector<std::pair<Gtk::Button*, bool>> unlinks_;
};

engine::Future<void> showLineItemMeasurementLinksDialog(std::string assessmentId, Gtk::Widget& context,
                                                        const vondi::LineItem& lineItem, MeasurementJump onJump,
                                                        engine::Ref ref) {
    auto* dialog = Gtk::make_managed<LineItemMeasurementLinksDialog>(
        ref, LineItemMeasurementLinksDialog::Setup{.assessmentId = std::move(assessmentId),
                                                   .lineItemId = lineItem.id,
                                                   .title = lineItemTitle(lineItem),
                                                   .unit = lineItem.unit,
                                                   .initialRefs = lineItem.sourceMeasurementRefs(),
                                                   .canJump = static_cast<bool>(onJump)});
    styleMarkDialogCard(context, *dialog);
    engine::ui::OverlayEntryOptions options;
    options.name = "line_item_measurement_links_entry";
    auto closed = openEntryDialog<MeasurementJumpRequest>(
        context, *dialog, options,
        [dialog](EntryClose<MeasurementJumpRequest> close) { dialog->setOnClose(std::move(close)); });
    const auto jump = co_await closed;
    // Closed first, so the drawing it shows is not under the dialog.
    if (jump && onJump) onJump(jump->ref, jump->annotationIdsOnPage);
}

}  // namespace quillory
