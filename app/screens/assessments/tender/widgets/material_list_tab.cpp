/*
 * Shows an assessment's materials as a virtual list whose rows are described before they are
 * built. A schedule from the provider lands in schedule_; setRows_ combines it with state_ into
 * build_ and then rows_, where a row is a key, a signature and a builder. The list asks for
 * widgets by index into rows_, and a holder's content is replaced when its signature no longer
 * matches. Controls in the rows write to state_ and call changed_, which runs setRows_ again.
 * Assigning a merchant sends a batch edit and then invalidates the provider, so a new schedule
 * comes in.
 */
#include "app/screens/assessments/tender/widgets/material_list_tab.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/screens/assessments/tender/widgets/material/material_cards.h"
#include "app/screens/assessments/tender/widgets/material/material_group_row.h"
#include "app/screens/assessments/tender/widgets/material/material_row_kit.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "app/services/api/line_item_edit_service.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/resource_schedule_providers.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "app/widgets/shared/supplier_picker_dialog.h"
#include "engine/async/task_scope.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

namespace quillory {

using namespace material_kit;
using engine::ui::RowKey;

namespace {

// Tab width in pixels from which group rows use the table layout and sections carry a column
// header. Below it, isCompactPane separates the narrow layout from the compact one.
constexpr double kWideFrom = 900;
// Names the data slot where a holder keeps the signature of the content it shows; the updater and
// the recycler compare against it.
constexpr const char* kSignature = "material-row-signature";
// The key of the row a holder was built for.
constexpr const char* kRowKey = "material-row-key";

// The text is copied to the heap and owned by the holder: GObject runs the deleter when the slot
// is set again or the widget is finalized, so callers may pass temporaries and overwrite freely.
void holdText(Gtk::Widget& holder, const char* name, const std::string& text) {
    g_object_set_data_full(G_OBJECT(holder.gobj()), name, new std::string(text),
                           [](gpointer data) { delete static_cast<std::string*>(data); });
}

// False as well when nothing is stored under the name, so a holder that buildRow_ left empty
// matches no row.
bool holdsText(Gtk::Widget& holder, const char* name, const std::string& text) {
    const auto* held = static_cast<const std::string*>(g_object_get_data(G_OBJECT(holder.gobj()), name));
    return held && *held == text;
}

// These names serve both as the option keys of the view switch and as part of the share card's
// signature, so two views must not share one. The return after the switch covers a value outside
// the enum.
std::string viewName(MaterialListView view) {
    switch (view) {
        case MaterialListView::materials: return "materials";
        case MaterialListView::merchant: return "merchant";
        case MaterialListView::category: return "category";
    }
    return "materials";
}

// Only exactly one is singular: 1 gives "1 line item", 0 gives "0 line items".
std::string itemsText(std::size_t n) { return std::to_string(n) + (n == 1 ? " line item" : " line items"); }

// The line items' batch edit, kept running when the tab goes meanwhile.
engine::Future<std::vector<vondi::Json>> sendAssignment(engine::Ref ref, std::vector<vondi::Json> edits) {
    // The coroutine takes ref and edits by value and uses no member of the tab, which is what lets
    // it run on after the tab is gone.
    std::shared_ptr<vondi::HttpClientWrapper> client = co_await ref.read(vondi::httpClientProvider.future());
    co_return co_await LineItemEditService(client).batchEditLineItems(std::move(edits));
}

// A width of -1 leaves the width to the layout; only the height is forced.
Gtk::Widget* gap(int height) {
    auto* box = Gtk::manage(new Gtk::Box());
    box->set_size_request(-1, height);
    return box;
}

// A segmented control of toggle buttons; the active one is value. Wrapping:
// the buttons flow onto more lines when the width runs out.
Gtk::Container* segmented(const std::string& name, const std::vector<std::pair<std::string, std::string>>& options,
                          const std::string& value, std::function<void(const std::string&)> onPick,
                          bool wrapping = false) {
    // Both branches yield a plain Gtk::Container, so the button loop below is shared. Callers get
    // just the container back and reach a single button through its name, the control's name plus
    // "_" plus the option key.
    Gtk::Container* box = nullptr;
    if (wrapping) {
        auto* flow = Gtk::manage(new Gtk::FlowBox());
        flow->set_selection_mode(Gtk::SELECTION_NONE);
        flow->set_column_spacing(6);
        flow->set_row_spacing(6);
        flow->set_max_children_per_line(8);
        flow->set_homogeneous(false);
        box = flow;
    } else {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
        line->get_style_context()->add_class("linked");
        box = line;
    }
    box->set_name(name);
    // One shared group makes the buttons exclude each other. GTK keeps the first button active
    // when no option key equals value, so callers should offer the current value among the
    // options.
    Gtk::RadioButton::Group group;
    for (const auto& [key, text] : options) {
        auto* button = Gtk::manage(new Gtk::RadioButton(group, text));
        // Draws the radio button as an ordinary toggle button without the round indicator.
        button->set_mode(false);
        button->set_name(name + "_" + key);
        // Set before the handler is connected, so the starting choice of this button is not
        // reported as a pick. Buttons added earlier may be switched off by it, which their
        // handlers ignore.
        button->set_active(key == value);
        // A switch emits toggled twice, once for the button going off and once for the one coming
        // on. The get_active test lets just the second through, so onPick runs once per pick.
        button->signal_toggled().connect([button, onPick, key] {
            if (button->get_active()) onPick(key);
        });
        box->add(*button);
        // FlowBox wraps an added button in a FlowBoxChild, so the parent exists only after add().
        // Aligning that wrapper to the start keeps a chip at its own width instead of filling its
        // cell.
        if (wrapping) button->get_parent()->set_halign(Gtk::ALIGN_START);
    }
    return box;
}

// Depth-first search that includes root itself and returns the first match, or null. Recursion is
// needed because a wrapping control puts a FlowBoxChild between the container and its buttons.
Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* container = dynamic_cast<Gtk::Container*>(&root))
        for (auto* child : container->get_children())
            if (auto* found = findNamed(*child, name)) return found;
    return nullptr;
}

}  // namespace

// Only stores the inputs and names the widget; subscriptions and the first content wait for
// onMount.
MaterialListTab::MaterialListTab(engine::Ref ref, MaterialListTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("material_list_tab");
}

MaterialListTab::~MaterialListTab() = default;

// Sets up the three sources that can change the rows from outside, then shows whatever the
// schedule provider holds at the moment, be it data, an error or still loading.
void MaterialListTab::onMount() {
    listen(assessmentMaterialListProvider(inputs_.assessmentId),
           [this](const engine::AsyncValue<MaterialSchedule>&) { showSchedule_(); });
    // The rows are set first so that lit groups get their new signatures; scrolling waits for the
    // next frame, when the list has had a chance to lay them out. The handle is kept in
    // litReveal_.
    listen(twinHighlightProvider(inputs_.assessmentId), [this](const TwinHighlight&) {
        changed_();
        litReveal_ = afterFrame([this] { showLitGroup_(); });
    });
    // themeGeneration_ is part of the signature of every row, so raising it makes each of them
    // differ and be built again with the new colours and fonts.
    themeFollow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData&) {
        ++themeGeneration_;
        changed_();
    });
    showSchedule_();
}

// Maps the width to one of three layouts: 2 wide, 1 narrow, 0 compact. Growing from 880 to 920
// crosses 900 and sets the rows again, while 920 to 1000 stays in the same layout and just updates
// width_.
void MaterialListTab::on_size_allocate(Gtk::Allocation& allocation) {
    View::on_size_allocate(allocation);
    const double width = allocation.get_width();
    const auto layoutOf = [](double w) { return w >= kWideFrom ? 2 : isCompactPane(w) ? 0 : 1; };
    const bool changedClass = layoutOf(width) != layoutOf(width_);
    width_ = width;
    // The idle callback can run after the tab is destroyed, so it holds a weak pointer to alive_
    // and touches the tab only when that still locks.
    if (changedClass && list_) {
        // Rows are laid out for the width: set them again once this allocation is done.
        Glib::signal_idle().connect_once([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock()) changed_();
        });
    }
}

// Picks the tab's content from the provider's state. A value is looked at before an error, so a
// state that carries both keeps showing the materials. Branches that replace the list clear list_
// and scroller_, because those point into the body about to be destroyed and changed_ relies on
// list_ being null then.
void MaterialListTab::showSchedule_() {
    const auto& value = read(assessmentMaterialListProvider(inputs_.assessmentId));
    Gtk::Widget* content = nullptr;
    if (value.hasValue()) {
        schedule_ = value.value();
        // Raised for each schedule taken over. Rows whose signature includes it are built anew
        // even if their texts happen to be equal, since builders and callbacks may refer to the
        // previous data.
        ++generation_;
        // An empty schedule has no search box, switches or totals, just the message. A search that
        // finds nothing is a different case, handled by addContentRows_ with the header rows still
        // in place.
        if (schedule_->groups.empty()) {
            list_ = nullptr;
            scroller_ = nullptr;
            auto* message = Gtk::manage(new PaneMessage(
                {.icon = kPackageGlyph,
                 .title = "No materials yet",
                 .detail = std::string("Materials appear here once line items are priced with material resources.")}));
            message->set_name("material_empty");
            content = message;
        } else if (list_) {
            // With a list already up, new data only swaps its rows. Returning here leaves body_ in
            // place, so the scroller and its position are not thrown away on every refresh.
            changed_();
            return;
        } else {
            scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
            scroller_->set_name("material_scroller");
            // No horizontal scrolling: rows are held to the tab's width, which is why they are
            // built for a layout class.
            scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
            // Rows a view switch lets go stay built a while: switching back shows them again
            // instead of building them anew.
            list_ = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t index) { return buildRow_(index); },
                                                            {.estimatedRowHeight = 64, .keptRows = 48}));
            list_->set_name("material_list");
            // Brings an existing holder up to date for the row now at index. An equal signature
            // leaves its widgets untouched, including focus and typed text; otherwise the content
            // is rebuilt inside the same holder.
            list_->setUpdater([this](Gtk::Widget& holder, std::size_t index) {
                auto* box = dynamic_cast<Gtk::Box*>(&holder);
                if (!box || index >= rows_.size()) return;
                auto* held = static_cast<std::string*>(g_object_get_data(G_OBJECT(holder.gobj()), kSignature));
                if (held && *held == rows_[index].sig) return;
                // A tap on a widget in this very row can be what led here, so the old children are
                // destroyed on idle rather than while their signal handler is still running.
                engine::ui::destroyChildrenOnIdle(*box);
                vondi::AppThemeForNewWidgets theme(vondi::appThemeOf(*this));
                box->pack_start(*rows_[index].build(), false, false);
                box->show_all();
                // Stored after the rebuild so that the next update compares with what is now
                // shown.
                holdText(holder, kSignature, rows_[index].sig);
            });
            // Only a row kept for the same key and look is taken back.
            list_->setRecycler([this](Gtk::Widget& holder, std::size_t index) {
                // Both tests are needed. All closed, unlit groups that are not first in their
                // section share one signature, so only the key tells them apart; the key alone
                // would bring back a row drawn for older data, theme or layout.
                return index < rows_.size() && holdsText(holder, kRowKey, rows_[index].key.text()) &&
                       holdsText(holder, kSignature, rows_[index].sig);
            });
            scroller_->add(*list_);
            content = scroller_;
            // The first fill. It has to follow the assignment of list_ and the updater and
            // recycler, since setRows_ hands the keys to list_ at its end.
            setRows_();
        }
    } else if (value.hasError()) {
        list_ = nullptr;
        scroller_ = nullptr;
        content = Gtk::manage(new PaneMessage({.icon = kAlertGlyph,
                                               .title = "Could not load the material list",
                                               .detail = vondi::errorText(value.error()),
                                               .tone = PaneTone::danger}));
        content->set_name("material_error");
    } else {
        list_ = nullptr;
        scroller_ = nullptr;
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("material_loading");
        spinner->set_size_request(24, 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        content = spinner;
    }
    // The old body leaves the tab at once, so the new content gets the whole space, and is
    // destroyed later on idle.
    if (body_) {
        remove(*body_);
        engine::ui::destroyOnIdle(*body_);
    }
    body_ = content;
    pack_start(*body_, true, true);
    show_all();
}

// The single way for controls to apply a change of state_. While a message or spinner is shown it
// does nothing; the changed state_ is kept and read when setRows_ next runs.
void MaterialListTab::changed_() {
    if (!list_ || !schedule_) return;
    setRows_();
}

// Returns the list key of a group, made once and then reused, since setRows_ needs one per shown
// group on every change. The "group:" prefix keeps it apart from section, family, category and
// merchant rows with the same text.
const RowKey& MaterialListTab::groupKey_(const std::string& key) {
    auto found = groupKeys_.find(key);
    if (found == groupKeys_.end()) found = groupKeys_.emplace(key, RowKey("group:" + key)).first;
    return found->second;
}

// Recomputes everything shown from schedule_ and state_. The rule for signatures: whatever a
// builder reads that can change must be in its row's signature, or the row stays stale; whatever
// need not redraw it should stay out, or the row is rebuilt for nothing. Needs schedule_ and list_
// to be set.
void MaterialListTab::setRows_() {
    build_ = buildMaterialList(*schedule_, state_);
    const std::string layout = width_ >= kWideFrom ? "w" : isCompactPane(width_) ? "c" : "n";
    // With themeGeneration_ at 2, a width of 1000 and the purchase basis this is "2|w|p"; with
    // generation_ at 5, data becomes "2|w|p|5".
    const std::string common = std::to_string(themeGeneration_) + "|" + layout + "|" + (state_.purchase ? "p" : "s");
    const std::string data = common + "|" + std::to_string(generation_);
    std::vector<Row> rows;
    rows.push_back({"stats", data, [this] { return stats_(); }});
    // The signature leaves out the query and the generation on purpose. Each keystroke ends up
    // here through changed_, and rebuilding the toolbar would replace the search entry the user is
    // typing in.
    rows.push_back({"toolbar", common, [this] { return toolbar_(); }});
    // The radio group shows the view it switched to: the row stays as it is.
    rows.push_back({"views", common, [this] { return viewSwitch_(); }});
    std::string chipSig = data + "|" + state_.tier + "|" + std::to_string(build_.matching.size());
    rows.push_back({"chips", chipSig, [this] { return tierChips_(); }});
    std::string shareSig = data + viewName(state_.view) + "|" + state_.selectedShare.value_or("-");
    // The card depends on the search as well as on the data, so every share's key and amount goes
    // in. A share "a" of 12.5 adds "|a=12.500000".
    for (const auto& share : build_.shares) shareSig += "|" + share.key + "=" + std::to_string(share.amount);
    rows.push_back({"share", shareSig, [this] { return shareCard_(); }});
    // Without conflicts the row is left out altogether, not added empty, as an empty row would
    // still get the header padding.
    if (!build_.conflicts.empty()) rows.push_back({"banner", data, [this] { return banner_(); }});
    // Taken before the content rows are added: buildRow_ gives rows below this index a gap
    // underneath. It is 5 without the banner and 6 with it.
    headerRows_ = rows.size();
    rows_ = std::move(rows);
    addContentRows_(rows_);
    std::vector<RowKey> keys;
    keys.reserve(rows_.size());
    for (const auto& row : rows_) keys.push_back(row.key);
    // Comes last because the list asks for rows by index through buildRow_, the updater and the
    // recycler, and all three look into rows_. Keys and rows_ must have the same length and order.
    list_->setRows(std::move(keys));
}

// Appends what follows the header rows, depending on the view. It reads build_, so that must
// already be computed from the current schedule and state.
void MaterialListTab::addContentRows_(std::vector<Row>& rows) {
    // Unlike the text of the same name in setRows_, this one includes generation_, so new data
    // rebuilds all content rows.
    const std::string common = std::to_string(themeGeneration_) + "|" + std::to_string(generation_) + "|" +
                               (width_ >= kWideFrom ? "w" : isCompactPane(width_) ? "c" : "n") + "|" +
                               (state_.purchase ? "p" : "s");
    const bool wide = width_ >= kWideFrom;
    if (build_.visible.empty()) {
        rows.push_back({"no-match", common, [] {
                            auto* message = Gtk::manage(new PaneMessage(
                                {.icon = kPackageGlyph,
                                 .title = "No materials match",
                                 .detail = std::string("Try another search or match quality.")}));
                            message->set_name("material_no_match");
                            return static_cast<Gtk::Widget*>(message);
                        }});
        // Returning here means that the views below can count on at least one visible group.
        return;
    }
    const auto& highlight = read(twinHighlightProvider(inputs_.assessmentId));
    std::string litSig;
    // The ids are joined into one text, so "a" and "b" give "a,b,". It is added only to groups
    // that are lit, so a new highlight rebuilds the rows lit before or after it and leaves the
    // rest alone.
    for (const auto& id : highlight.lineItemIds) litSig += id + ",";
    // Thousands of groups a switch: signatures made from two prepared texts, and
    // builders small enough to sit inside their std::function.
    const std::string openSig = common + "|x";
    const std::string closedSig = common + "|-";
    // Without a highlight the per-group check, which walks a group's usages, is skipped for the
    // whole list.
    const bool anyLit = !highlight.isEmpty();
    auto addGroups = [&](const std::vector<const vondi::MaterialListGroup*>& groups) {
        rows.reserve(rows.size() + groups.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const auto* group = groups[i];
            // expandedGroups lists the open groups, so a group not heard of before starts closed.
            std::string sig = state_.expandedGroups.count(group->key) ? openSig : closedSig;
            if (anyLit && groupLitBy_(*group, highlight)) sig += "|l" + litSig;
            // The first group of a run is drawn without a separator above it. That is part of the
            // signature because a search or a fold can make another group the first one. The flag
            // is written into two lambdas rather than captured, which keeps each at two pointers.
            if (i == 0) {
                sig += "|first";
                rows.push_back({groupKey_(group->key), std::move(sig), [this, group] { return groupRow_(*group, true); }});
            } else {
                rows.push_back({groupKey_(group->key), std::move(sig), [this, group] { return groupRow_(*group, false); }});
            }
        }
    };
    // Sums on the basis now chosen, sell or purchase, so a section's total agrees with the rows
    // below it.
    auto amountOf = [&](const std::vector<const vondi::MaterialListGroup*>& groups) {
        double sum = 0;
        for (const auto* group : groups) sum += materialAmount(*group, state_.purchase);
        return sum;
    };
    switch (state_.view) {
        case MaterialListView::materials: {
            std::vector<const vondi::MaterialListGroup*> materials, sundries;
            // Only the kind "sundry" goes to the second section; any other kind counts as a
            // material. The order of build_.visible is kept within both.
            for (const auto* group : build_.visible) (group->kind == "sundry" ? sundries : materials).push_back(group);
            for (auto [name, groups, glyph] : {std::tuple("Materials", &materials, kPackageGlyph),
                                               std::tuple("Sundries", &sundries, kUsageGlyph)}) {
                // A section without groups gets neither title nor table header.
                if (groups->empty()) continue;
                const std::string title = name;
                // Count and total are shown in the title and change with the search, so they
                // belong in the signature.
                const std::string sig = common + "|" + std::to_string(groups->size()) + "|" +
                                        std::to_string(amountOf(*groups));
                // Count and amount are computed now and captured by value: the vectors are local
                // to this case and gone by the time the list runs the builder.
                rows.push_back({"section:" + title, sig, [this, title, count = groups->size(), amount = amountOf(*groups),
                                                           glyph, wide] {
                                    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                                    if (title == "Sundries") column->pack_start(*gap(12), false, false);
                                    column->pack_start(*sectionTitle_("material_section_" + title, title, std::nullopt,
                                                                      glyph, count, amount, {}),
                                                       false, false);
                                    if (wide)
                                        column->pack_start(*Gtk::manage(new MaterialTableHeader(state_.purchase)),
                                                           false, false);
                                    return static_cast<Gtk::Widget*>(column);
                                }});
                addGroups(*groups);
            }
            break;
        }
        case MaterialListView::category: {
            const auto families = materialFamilySections(build_.visible, state_.purchase);
            for (std::size_t f = 0; f < families.size(); ++f) {
                const auto& family = families[f];
                // Families are remembered when collapsed, the reverse of groups, so a family
                // appearing for the first time starts open. Categories work the same way.
                const bool open = !state_.collapsedFamilies.count(family.key);
                const std::string sig = common + (open ? "|o" : "|c") + "|" + std::to_string(family.groupCount) + "|" +
                                        std::to_string(family.amount);
                // The families vector lives only during this call, so the builder copies the label
                // and figures it needs instead of holding a reference.
                rows.push_back({"family:" + family.key, sig,
                                [this, key = family.key, label = family.label, count = family.groupCount,
                                 amount = family.amount, open, wide, first = f == 0] {
                                    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
                                    column->set_name("material_family_" + key);
                                    if (!first) column->pack_start(*gap(12), false, false);
                                    column->pack_start(
                                        *sectionTitle_("material_family_toggle_" + key, label, open, kFamilyGlyph, count,
                                                       amount,
                                                       [this, key] {
                                                           // erase returns how many entries it removed: 1 means
                                                           // the family was collapsed and is now open, 0 means
                                                           // it was open and has to be inserted.
                                                           if (!state_.collapsedFamilies.erase(key))
                                                               state_.collapsedFamilies.insert(key);
                                                           changed_();
                                                       }),
                                        false, false);
                                    if (open && wide)
                                        column->pack_start(*Gtk::manage(new MaterialTableHeader(state_.purchase)),
                                                           false, false);
                                    return static_cast<Gtk::Widget*>(column);
                                }});
                // A closed family keeps its title row only. The folds of its categories stay in
                // collapsedCategories and apply again when it is reopened.
                if (!open) continue;
                for (const auto& category : family.categories) {
                    // Prefixed with the family so that a category key found in two families folds
                    // separately: "a/x" and "b/x" are two entries.
                    const std::string catKey = family.key + "/" + category.key;
                    const bool catOpen = !state_.collapsedCategories.count(catKey);
                    rows.push_back(
                        {"category:" + catKey,
                         common + (catOpen ? "|o" : "|c") + std::to_string(category.groups.size()) + "|" +
                             std::to_string(category.amount),
                         [this, catKey, title = category.label, count = category.groups.size(), amount = category.amount,
                          catOpen] {
                             const auto& theme = vondi::appThemeOf(*this);
                             auto* tint = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 8));
                             tint->setLook({.fill = theme.colorScheme.surfaceContainerLow});
                             auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
                             pad(*line, 12, 6, 12, 6);
                             line->pack_start(*icon(catOpen ? kChevronDownGlyph : kChevronEndGlyph, 14,
                                                    theme.colorScheme.onSurfaceVariant),
                                              false, false);
                             auto* name = label(title, "");
                             vondi::setLabelTextStyle(*name, theme.textTheme.labelMedium, theme.colorScheme.onSurface);
                             oneLine(*name);
                             line->pack_start(*name, true, true);
                             auto* figures = label(std::to_string(count) + " · " + formatPaneMoney(*this, amount), "");
                             vondi::setLabelTextStyle(*figures, theme.textTheme.labelSmall,
                                                      theme.colorScheme.onSurfaceVariant, true);
                             line->pack_start(*figures, false, false);
                             tint->pack_start(*line, true, true);
                             return tapArea(tint, "material_category_toggle_" + catKey, [this, catKey] {
                                 // Same toggle as for families: erase if present, insert if not.
                                 if (!state_.collapsedCategories.erase(catKey)) state_.collapsedCategories.insert(catKey);
                                 changed_();
                             });
                         }});
                    // The row builders keep pointers to the groups, not to category.groups, so
                    // they do not depend on the local families vector.
                    if (catOpen) addGroups(category.groups);
                }
            }
            break;
        }
        case MaterialListView::merchant: {
            // Cards are made from the merchants of the whole schedule but the visible groups, so
            // search, tier and share selection narrow their lines too.
            auto cards = materialMerchantCards(schedule_->merchants, build_.visible, build_.selectedKeys);
            // There are visible materials at this point, so the message speaks of merchants and
            // not of a search without result.
            if (cards.empty()) {
                rows.push_back({"no-merchants", common, [] {
                                    auto* message = Gtk::manage(new PaneMessage(
                                        {.icon = kStoreGlyph,
                                         .title = "No merchants yet",
                                         .detail = std::string("Merchants appear here once material line items name a "
                                                               "supplier or are priced from a supplier's rates.")}));
                                    message->set_name("material_no_merchants");
                                    return static_cast<Gtk::Widget*>(message);
                                }});
                break;
            }
            for (auto& card : cards) {
                // Lists every line and whether it is ticked: an open card with u1 ticked and u2
                // not adds "|x|u1+|u2". Ticking a line therefore rebuilds only cards that hold it.
                std::string sig = common + (state_.expandedMerchants.count(card.merchant.key) ? "|x" : "|-");
                for (const auto& line : card.lines) {
                    sig += "|" + line.usage->uid + (state_.selectedUsages.count(line.usage->uid) ? "+" : "");
                }
                // The card is copied into the builder because cards is local to this case.
                rows.push_back({"merchant:" + card.merchant.key, sig,
                                [this, card] { return merchantCard_(card); }});
            }
            break;
        }
    }
}

// Builds the outer box the list keeps for a row, with the padding around the content and the marks
// that the updater and recycler read. The updater later replaces only what is inside it.
Gtk::Widget* MaterialListTab::buildRow_(std::size_t index) {
    auto* holder = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // An index beyond rows_ gives an empty box without marks, so the caller still gets a widget.
    if (index >= rows_.size()) return holder;
    const bool compact = isCompactPane(width_);
    // The sides get 12 or 16, the top only on the first row, and the bottom only on header rows.
    // In a compact tab the first row gets 12 all round; in a wider one 16, 16, 16 and 12 below.
    // Content rows get no gap, so groups join up like a table.
    pad(*holder, compact ? 12 : 16, index == 0 ? (compact ? 12 : 16) : 0, compact ? 12 : 16,
        index < headerRows_ ? 12 : 0);
    vondi::AppThemeForNewWidgets theme(vondi::appThemeOf(*this));
    holder->pack_start(*rows_[index].build(), false, false);
    // Signature and key are recorded together, since the recycler needs both to match before it
    // takes a holder back.
    holdText(*holder, kSignature, rows_[index].sig);
    holdText(*holder, kRowKey, rows_[index].key.text());
    holder->show_all();
    return holder;
}

// The tiles describe the whole schedule, not the result of the search, so their row needs no more
// than the data in its signature. Choosing the other basis only moves the primary tone between
// Sell and Purchase.
Gtk::Widget* MaterialListTab::stats_() {
    const auto& groups = schedule_->groups;
    double purchaseSum = 0;
    std::size_t priced = 0, sundries = 0;
    for (const auto& group : groups) {
        purchaseSum += group.purchaseTotal;
        // Counted apart from the sum, so the tile can say how many groups the purchase total rests
        // on; with none it reads "Not priced" instead of showing an amount.
        if (materialHasPurchasePrice(group)) ++priced;
        if (group.kind == "sundry") ++sundries;
    }
    std::vector<PaneStat> stats;
    stats.push_back({.label = "Sell",
                     .value = formatPaneMoney(*this, schedule_->materialCost),
                     .detail = "Priced into the line items",
                     .tone = state_.purchase ? PaneTone::neutral : PaneTone::primary,
                     .valueKey = std::string("material_total_sell")});
    stats.push_back({.label = "Purchase",
                     .value = priced ? formatPaneMoney(*this, purchaseSum) : "Not priced",
                     .detail = std::to_string(priced) + " of " + std::to_string(groups.size()) + " from a supplier",
                     .tone = state_.purchase ? PaneTone::primary : PaneTone::neutral,
                     .valueKey = std::string("material_total_purchase")});
    // Sundries are part of the total: 10 groups with 3 of them sundries show "10" and "7 materials
    // · 3 sundries".
    stats.push_back({.label = "Items",
                     .value = std::to_string(groups.size()),
                     .detail = sundries ? std::to_string(groups.size() - sundries) + " materials · " +
                                              std::to_string(sundries) + " sundries"
                                        : std::string("materials"),
                     .valueKey = std::string("material_total_items")});
    // The fourth tile appears only when there are conflicts, so the code below must cope with
    // three or four tiles.
    const auto conflicts = materialConflictUids(*schedule_);
    if (!conflicts.empty())
        stats.push_back({.label = "To review",
                         .value = std::to_string(conflicts.size()),
                         .detail = "product detail conflicts",
                         .tone = PaneTone::warning,
                         .valueKey = std::string("material_total_review")});
    // One strip per line of tiles: a strip that wraps once it has its width
    // would change the row's height after the list measured it.
    const double inner = std::max(1.0, width_ - (isCompactPane(width_) ? 24 : 32));
    // The 24 and 32 taken off above are the left and right padding that buildRow_ gives the
    // holder, so the two places must change together. At least one tile per line is forced, since
    // the loop below would not advance with zero.
    const std::size_t perLine = std::max(1, PaneStatStrip::columnsFor(inner, stats.size()));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, PaneStatStrip::kGap));
    column->set_name("material_stats");
    // Cuts the tiles into lines: four tiles at three per line give strips of 3 and 1. The min
    // keeps the last slice within the vector.
    for (std::size_t at = 0; at < stats.size(); at += perLine) {
        std::vector<PaneStat> line(stats.begin() + at, stats.begin() + std::min(stats.size(), at + perLine));
        column->pack_start(*Gtk::manage(new PaneStatStrip(std::move(line))), false, false);
    }
    return column;
}

// Stacks the search above the basis switch in a compact tab and sets them side by side otherwise.
// The layout letter in the row's signature brings the change about.
Gtk::Widget* MaterialListTab::toolbar_() {
    const bool compact = isCompactPane(width_);
    auto* bar = Gtk::manage(new Gtk::Box(compact ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* search = Gtk::manage(new Gtk::SearchEntry());
    search->set_name("material_search");
    search->set_placeholder_text("Find a material or line item");
    // A rebuilt toolbar takes the query back from state_. This precedes the connect below, so
    // restoring the text does not count as typing and does not set the rows from inside a build.
    search->set_text(state_.query);
    search->signal_changed().connect([this, search] {
        state_.query = search->get_text();
        changed_();
    });
    bar->pack_start(*search, true, true);
    auto* basis = segmented("material_basis", {{"sell", "Sell"}, {"purchase", "Purchase"}},
                            state_.purchase ? "purchase" : "sell", [this](const std::string& key) {
                                // Skips setting the rows when the pick equals the current basis.
                                if (state_.purchase == (key == "purchase")) return;
                                state_.purchase = key == "purchase";
                                changed_();
                            });
    basis->set_halign(compact ? Gtk::ALIGN_START : Gtk::ALIGN_END);
    bar->pack_start(*basis, false, false);
    return bar;
}

Gtk::Widget* MaterialListTab::viewSwitch_() {
    auto* views = segmented("material_view",
                            {{"materials", "Materials"}, {"merchant", "By merchant"}, {"category", "By category"}},
                            viewName(state_.view), [this](const std::string& key) {
                                // The reverse of viewName; a key that is not recognised leads to
                                // the materials view.
                                const auto next = key == "merchant"   ? MaterialListView::merchant
                                                  : key == "category" ? MaterialListView::category
                                                                      : MaterialListView::materials;
                                // Without this an unchanged pick would go through setView and
                                // rebuild the row descriptions for nothing.
                                if (next == state_.view) return;
                                state_.setView(next);
                                changed_();
                            });
    views->set_halign(Gtk::ALIGN_START);
    return views;
}

Gtk::Widget* MaterialListTab::tierChips_() {
    const auto& theme = vondi::appThemeOf(*this);
    std::map<std::string, std::size_t> counts;
    // Counted over build_.matching and not build_.visible, so the chips still show what the other
    // tiers would offer while one tier is chosen.
    for (const auto* group : build_.matching) ++counts[group->tier];
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* caption = label("Match quality", "material_tier_caption");
    caption->set_tooltip_text("How sure the grouping is that a material's rows are one material");
    vondi::setLabelTextStyle(*caption, theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant);
    line->pack_start(*caption, false, false);
    std::vector<std::pair<std::string, std::string>> options{
        {"All", "All  " + std::to_string(build_.matching.size())}};
    std::map<std::string, const char*> tips;
    for (const auto& tier : materialTiers()) {
        // Tiers without groups are hidden, except the chosen one: it stays with a count of 0, as
        // otherwise no chip would stand for state_.tier and GTK would show "All" as active.
        if (!counts[tier.code] && state_.tier != tier.code) continue;
        options.push_back({tier.code, std::string(tier.label) + "  " + std::to_string(counts[tier.code])});
        tips[tier.code] = tier.tooltip;
    }
    auto* chips = segmented(
        "material_tier", options, state_.tier,
        [this](const std::string& key) {
            if (key == state_.tier) return;
            state_.tier = key;
            changed_();
        },
        // One line while the width holds the five chips.
        isCompactPane(width_));
    // segmented gives back only the container, so the chips are looked up by the names it
    // assigned. "All" has no entry in tips and gets no tooltip.
    for (const auto& [code, tip] : tips)
        if (auto* chip = findNamed(*chips, "material_tier_" + code)) chip->set_tooltip_text(tip);
    // In a compact tab the chips take the rest of the width, which the flow box needs to decide
    // where to wrap; otherwise they keep their own size.
    line->pack_start(*chips, isCompactPane(width_), isCompactPane(width_));
    return line;
}

Gtk::Widget* MaterialListTab::shareCard_() {
    // The materials view has no split of its own in the title: like the category view it is headed
    // "family", and only the merchant view says "merchant".
    std::string title = std::string(state_.purchase ? "Purchase" : "Sell") + " by " +
                        (state_.view == MaterialListView::merchant ? "merchant" : "family");
    return Gtk::manage(new MaterialShareCard({.title = std::move(title),
                                              .shares = build_.shares,
                                              .selectedKey = state_.selectedShare,
                                              .onSelect = [this](std::optional<std::string> key) {
                                                  // The card passes an empty optional for no
                                                  // selection, which is stored as it is and shows up
                                                  // as "-" in the signature. Changing the selection
                                                  // also changes which groups are visible.
                                                  state_.selectedShare = std::move(key);
                                                  changed_();
                                              },
                                              .currencySymbol = vondi::currencySymbol(*this)}));
}

Gtk::Widget* MaterialListTab::banner_() {
    // setRows_ adds this row only when there are conflicts, so n is at least 1 and the wording
    // needs no case for zero.
    const std::size_t n = build_.conflicts.size();
    auto* banner = Gtk::manage(new PaneBanner(
        {.icon = kAlertGlyph,
         .message = std::to_string(n) + " material " + (n == 1 ? "row needs" : "rows need") +
                    " a product check — the stored product details disagree with the name.",
         .tone = PaneTone::warning}));
    banner->set_name("material_conflict_banner");
    return banner;
}

// Shared by the plain section titles and the foldable families. An empty expanded means no
// chevron, a glyph of 0 means no icon, and an empty onTap makes a title that cannot be tapped.
Gtk::Widget* MaterialListTab::sectionTitle_(const std::string& name, const std::string& title,
                                            std::optional<bool> expanded, char32_t glyph, std::size_t count,
                                            double amount, std::function<void()> onTap) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    pad(*line, 12, 10, 12, 10);
    if (expanded)
        line->pack_start(*icon(*expanded ? kChevronDownGlyph : kChevronEndGlyph, 16, theme.colorScheme.onSurfaceVariant),
                         false, false);
    if (glyph) line->pack_start(*icon(glyph, 16, theme.colorScheme.primary), false, false);
    auto* text = label(title, name + "_title");
    vondi::setLabelTextStyle(*text, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
    oneLine(*text);
    line->pack_start(*text, false, false);
    auto* pill = Gtk::manage(new TonePill(std::to_string(count), PaneTone::neutral));
    pill->set_valign(Gtk::ALIGN_CENTER);
    line->pack_start(*pill, false, false);
    auto* money = label(formatPaneMoney(*this, amount), name + "_amount");
    vondi::setLabelTextStyle(*money, theme.textTheme.titleSmall, theme.colorScheme.onSurface, true);
    // The label is packed to take all the width that is left, so aligning its text to the end puts
    // the amount at the right edge.
    money->set_xalign(1);
    line->pack_start(*money, true, true);
    auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL));
    card->setLook({.fill = theme.colorScheme.surfaceContainerLow, .radius = 8});
    card->pack_start(*line, false, false);
    // The name goes on whichever widget ends up outermost: the card itself here, or the tap area
    // around it when there is an action.
    if (!onTap) {
        card->set_name(name);
        return card;
    }
    return tapArea(card, name, std::move(onTap));
}

// Reads the current highlight for a single check. Loops over many groups use groupLitBy_ with a
// highlight read once.
bool MaterialListTab::groupLit_(const vondi::MaterialListGroup& group) const {
    return groupLitBy_(group, read(twinHighlightProvider(inputs_.assessmentId)));
}

// A group is lit if the highlight names its label as a material or contains the uid of one of its
// usages. The label test comes first because it can spare the walk through the children.
bool MaterialListTab::groupLitBy_(const vondi::MaterialListGroup& group, const TwinHighlight& highlight) {
    if (highlight.isEmpty()) return false;
    if (highlight.hasMaterial(group.label)) return true;
    for (const auto& usage : group.children)
        if (highlight.lineItemIds.count(usage.uid)) return true;
    return false;
}

// Builds one group with the state as it is when the list asks for it. The separator sits above the
// row, so the first group of a run has none and no line trails after the last.
Gtk::Widget* MaterialListTab::groupRow_(const vondi::MaterialListGroup& group, bool first) {
    const auto& highlight = read(twinHighlightProvider(inputs_.assessmentId));
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    if (!first) column->pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    // The toggle callback gets its own copy of the key, as it may run long after this reference to
    // the group has gone.
    const std::string key = group.key;
    const bool lit = groupLit_(group);
    column->pack_start(
        *Gtk::manage(new MaterialGroupRow(
            ref(), {.group = group,
                    .purchase = state_.purchase,
                    .wide = width_ >= kWideFrom,
                    .compact = isCompactPane(width_),
                    .lit = lit,
                    .litUsageUids = lit ? highlight.lineItemIds : std::set<std::string>{},
                    .conflictedUids = build_.conflicts,
                    .expanded = state_.expandedGroups.count(key) > 0,
                    .onToggle =
                        [this, key] {
                            // Opens a closed group and closes an open one; the changed signature
                            // then rebuilds this row alone.
                            if (!state_.expandedGroups.erase(key)) state_.expandedGroups.insert(key);
                            changed_();
                        },
                    .onOpenUsage =
                        [this](const std::string& uid) {
                            // The handler is optional, so opening a usage does nothing when the
                            // owner of the tab has not supplied one.
                            if (inputs_.onOpenItem) inputs_.onOpenItem(uid);
                        },
                    .currencySymbol = vondi::currencySymbol(*this)})),
        false, false);
    return column;
}

Gtk::Widget* MaterialListTab::merchantCard_(const MerchantCardLines& card) {
    // A copy that the callbacks capture in turn. The assignment and copy coroutines also take the
    // merchant by value, so they keep working if this card is rebuilt while they wait.
    const auto merchant = card.merchant;
    return Gtk::manage(new MaterialMerchantCard(
        {.merchant = merchant,
         .lines = card.lines,
         .purchase = state_.purchase,
         .expanded = state_.expandedMerchants.count(merchant.key) > 0,
         .selectedUids = state_.selectedUsages,
         .onToggle =
             [this, key = merchant.key] {
                 if (!state_.expandedMerchants.erase(key)) state_.expandedMerchants.insert(key);
                 changed_();
             },
         .onSelect =
             [this](const std::string& uid, bool ticked) {
                 // Ticks live in state_ under the usage's uid, not in the card, so they survive a
                 // rebuild, a fold or a change of view.
                 if (ticked) state_.selectedUsages.insert(uid);
                 else state_.selectedUsages.erase(uid);
                 changed_();
             },
         .onChangeMerchant = [this, merchant](std::vector<std::string> uids) { spawn(changeMerchant_(merchant, uids)); },
         .onCopyOrderList = [this, merchant,
                             lines = card.lines] { spawn(copyOrderList_(merchant, merchantOrderList(merchant, lines))); },
         .onOpenUsage =
             [this](const std::string& uid) {
                 if (inputs_.onOpenItem) inputs_.onOpenItem(uid);
             },
         .currencySymbol = vondi::currencySymbol(*this),
         .expandedProducts = expandedProducts_,
         .onProductExpanded =
             [this](const std::string& key, bool open) {
                 // No changed_ here: open products are not part of the card's signature. The set
                 // is merely remembered and handed to the card the next time it is built.
                 if (open) expandedProducts_.insert(key);
                 else expandedProducts_.erase(key);
             }}));
}

// True if no part of the row is cut off. With a viewport of 400, a row at 500 that is 100 high
// needs an offset from 200 to 500. A row taller than the viewport can satisfy no offset and gives
// false, as do an unknown key and a list that has no height yet.
bool MaterialListTab::whollyOnScreen_(const RowKey& key) const {
    if (!list_ || list_->viewportHeight() <= 0) return false;
    const auto index = list_->indexOf(key);
    if (!index) return false;
    const double top = list_->rowTop(*index);
    const double bottom = top + list_->rowHeight(*index);
    const double offset = list_->offset();
    return offset >= bottom - list_->viewportHeight() && offset <= top;
}

// Brings the first lit group of build_.visible into view after a highlight. It runs a frame after
// the highlight arrived, so list_ is checked again in case a message has replaced the list since.
void MaterialListTab::showLitGroup_() {
    if (!list_ || !active()) return;
    for (const auto* group : build_.visible) {
        if (!groupLit_(*group)) continue;
        const RowKey& key = groupKey_(group->key);
        // Gives up when the group has no widget in the list. The merchant view, for one, adds no
        // group rows.
        if (!list_->widgetFor(key)) return;
        // A row that is already fully visible is left where it is, so the list does not jump under
        // the user.
        if (!whollyOnScreen_(key)) list_->scrollToKey(key, 0.1, std::chrono::milliseconds(250));
        return;
    }
}

// Asks for a supplier, sends one edit per selected usage and lets the reloaded schedule show the
// result. The parameters are taken by value because they must outlast each co_await, during which
// the card that started this may be gone.
engine::Future<void> MaterialListTab::changeMerchant_(vondi::MaterialMerchant merchant, std::vector<std::string> uids) {
    const std::size_t n = uids.size();
    std::string context = std::to_string(n) + " selected line " + (n == 1 ? "item" : "items") + " · " + merchant.name +
                          "\nAssigns who supplies these items. Sourced products and prices stay unchanged.";
    // A merchant without a contact id is offered to the dialog as no current supplier. The dialog
    // closing without a choice gives an empty result, which differs from a choice without a
    // supplier id.
    auto choice = co_await SupplierPickerDialog::show(
        *this, ref(),
        {.currentSupplierId = merchant.contactId.empty() ? std::nullopt : std::optional(merchant.contactId),
         .title = "Assign merchant",
         .context = std::move(context)});
    // Checked right after the wait, before members are used: the tab's scopes may have ended while
    // the dialog was open.
    if (!choice || scopes().ended() || uids.empty()) co_return;
    // A choice that carries no supplier id means that the merchant is to be taken off the items.
    const bool remove = !choice->supplierId;
    std::vector<vondi::Json> edits;
    for (const auto& uid : uids) {
        // An edit carries either removeSupplier or supplierId, not both: {"uid": "u1",
        // "removeSupplier": true} or {"uid": "u1", "supplierId": "s7"}.
        vondi::Json edit = vondi::Json::object({{"uid", uid}});
        if (remove) edit["removeSupplier"] = true;
        else edit["supplierId"] = *choice->supplierId;
        edits.push_back(std::move(edit));
    }
    try {
        // The request runs to its end even if the tab closes, so a batch already sent is not cut
        // off. uids is not moved into it, as it is needed again below.
        auto returned = co_await engine::outlivingTheCaller(sendAssignment(ref(), std::move(edits)));
        if (scopes().ended()) co_return;
        // The returned items are merged only into a line item tree that has been loaded; otherwise
        // there is nothing to update.
        const auto& tree = read(assessmentLineItemsProvider(inputs_.assessmentId));
        if (tree.hasValue())
            read(assessmentLineItemsProvider(inputs_.assessmentId).notifier())->applyUpdatedItems(returned);
        // The material list is derived data, so it is fetched again instead of patched here. The
        // listener from onMount then passes the new schedule to showSchedule_.
        ref().invalidate(assessmentMaterialListProvider(inputs_.assessmentId));
    } catch (...) {
        // The toast is attached to the tab, so it is shown only while the tab's scopes last.
        // Leaving here keeps the ticks, and the user can try again with the same selection.
        if (!scopes().ended()) BuildContextExtensions::showErrorToast(*this, "Could not assign the merchant");
        co_return;
    }
    // Clears just the usages that were sent, so lines ticked while the request was running stay
    // ticked.
    for (const auto& uid : uids) state_.selectedUsages.erase(uid);
    changed_();
    if (remove) BuildContextExtensions::showSuccessToast(*this, "Merchant removed from " + itemsText(n));
    else
        BuildContextExtensions::showSuccessToast(
            *this, "Assigned " + itemsText(n) + " to " + choice->supplierName.value_or("the merchant"));
}

// The text was put together before this coroutine started, so a refresh meanwhile does not alter
// what is copied. The toast waits for the copy and is dropped if the tab has ended by then.
engine::Future<void> MaterialListTab::copyOrderList_(vondi::MaterialMerchant merchant, std::string text) {
    co_await copyToClipboard(std::move(text));
    if (scopes().ended()) co_return;
    BuildContextExtensions::showSuccessToast(*this, "Order list for " + merchant.name + " copied");
}

}  // namespace quillory
