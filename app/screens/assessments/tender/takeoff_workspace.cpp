#include "app/screens/assessments/tender/takeoff_workspace.h"

#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/workbench/workbench_pane_content.h"
#include "vondi_common/widgets/workbench/workbench_pane_row.h"
#include "vondi_common/widgets/workbench/workbench_tab_bar.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>

namespace quillory {

TakeoffTabPresentation takeoffTabPresentation(TakeoffWorkTabKind kind) {
    switch (kind) {
    case TakeoffWorkTabKind::files: return {"files", "Files", "folder"};
    case TakeoffWorkTabKind::lineItems: return {"line_items", "Line Items", "list"};
    case TakeoffWorkTabKind::materialList: return {"material_list", "Material List", "inventory_2"};
    case TakeoffWorkTabKind::labour: return {"labour", "Labour", "engineering"};
    case TakeoffWorkTabKind::measurements: return {"measurements", "Measurements", "straighten"};
    case TakeoffWorkTabKind::model: return {"model", "3D Model", "view_in_ar"};
    case TakeoffWorkTabKind::takeoffSchedule: return {"takeoff_schedule", "Take-off", "table_chart"};
    case TakeoffWorkTabKind::review: return {"review", "Review", "rate_review"};
    case TakeoffWorkTabKind::details: return {"line_item_details", "Line Item Details", "info"};
    case TakeoffWorkTabKind::guided: return {"guided", "Assessment", "assistant"};
    case TakeoffWorkTabKind::todos: return {"todos", "To-dos", "checklist"};
    case TakeoffWorkTabKind::pool: return {"pool", "Staged Changes", "pending_actions"};
    case TakeoffWorkTabKind::summary: return {"summary", "Summary", "summarize"};
    }
    return {};
}

namespace {

std::string stableId(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) return document->key();
    return takeoffTabPresentation(*tab.kind()).id;
}

std::string iconOf(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) {
        return document->source == TakeoffDocumentSource::file ? "description" : "image";
    }
    return takeoffTabPresentation(*tab.kind()).icon;
}

}  // namespace

// One panel: its tab bar with the add-tab menu over its tabs' content.
class TakeoffWorkspace::Panel : public Gtk::Box {
public:
    Panel(TakeoffWorkspace& owner, std::string id)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL), owner_(owner), id_(std::move(id)) {
        set_name("takeoff_panel_" + id_);
        set_hexpand(true);
        set_vexpand(true);
        addTab_ = Gtk::manage(new Gtk::Button());
        addTab_->set_name("takeoff_add_tab");
        addTab_->set_relief(Gtk::RELIEF_NONE);
        addTab_->set_tooltip_text("Add tab");
        addTab_->set_image_from_icon_name("list-add-symbolic");
        popover_ = Gtk::manage(new Gtk::Popover(*addTab_));
        popover_->set_name("takeoff_add_tab_menu");
        popover_->set_transitions_enabled(false);
        menu_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        popover_->add(*menu_);
        addTab_->signal_clicked().connect([this] {
            fillMenu();
            popover_->show_all();
            popover_->popup();
        });
        bar_ = Gtk::manage(new vondi::WorkbenchTabBar<TakeoffWorkTab>(settings({}, false)));
        pack_start(*bar_, false, false);
        auto* placeholder = plainTextLabel("takeoff_panel_empty", "Open or drag a tab into this panel");
        content_ = Gtk::manage(new vondi::WorkbenchPaneContent<TakeoffWorkTab>(
            owner_.keys_,
            [this](const TakeoffWorkTab& tab) {
                Gtk::Widget* content = owner_.build(tab);
                if (content) content->show_all();
                return content;
            },
            *placeholder));
        content_->set_vexpand(true);
        pack_start(*content_, true, true);
    }

    void update(const TakeoffWorkPanelState& state, bool focused) {
        bar_->update(settings(state, focused));
        content_->update(state.tabs.items(), state.activeTab);
    }

private:
    vondi::WorkbenchTabBarSettings<TakeoffWorkTab> settings(const TakeoffWorkPanelState& state, bool focused) {
        vondi::WorkbenchTabBarSettings<TakeoffWorkTab> s;
        s.paneId = id_;
        for (const auto& tab : state.tabs) {
            vondi::WorkbenchTabData<TakeoffWorkTab> data{.tab = tab};
            data.id = stableId(tab);
            data.title = owner_.labelOf(tab);
            data.icon = iconOf(tab);
            data.active = state.activeTab && *state.activeTab == tab;
            data.pinned = state.isPinned(tab);
            data.preview = tab.document() && state.preview && *state.preview == *tab.document();
            s.tabs.push_back(std::move(data));
        }
        const std::string assessmentId = owner_.inputs_.assessmentId;
        auto* owner = &owner_;
        s.onSelect = [owner, assessmentId, id = id_](const TakeoffWorkTab& tab) {
            auto notifier = owner->read(takeoffWorkspaceProvider(assessmentId).notifier());
            notifier->show(tab, {.panelId = id});
            notifier->focusPanel(id);
        };
        s.onClose = [owner, assessmentId](const TakeoffWorkTab& tab) {
            owner->read(takeoffWorkspaceProvider(assessmentId).notifier())->hide(tab);
        };
        s.keyPrefix = "takeoff";
        s.focused = focused;
        s.trailing = {addTab_};
        return s;
    }

    void fillMenu() {
        for (Gtk::Widget* child : menu_->get_children()) {
            menu_->remove(*child);
            engine::ui::destroyOnIdle(*child);
        }
        for (TakeoffWorkTabKind kind : owner_.addableKinds()) {
            const auto presentation = takeoffTabPresentation(kind);
            auto* entry = Gtk::manage(new Gtk::Button(presentation.label));
            entry->set_name("takeoff_add_tab_" + presentation.id);
            entry->set_relief(Gtk::RELIEF_NONE);
            entry->signal_clicked().connect([this, kind] {
                popover_->popdown();
                auto notifier = owner_.read(takeoffWorkspaceProvider(owner_.inputs_.assessmentId).notifier());
                notifier->show(kind, {.panelId = id_});
                notifier->focusPanel(id_);
            });
            menu_->pack_start(*entry, false, false);
        }
        menu_->show_all();
    }

    TakeoffWorkspace& owner_;
    std::string id_;
    vondi::WorkbenchTabBar<TakeoffWorkTab>* bar_ = nullptr;
    vondi::WorkbenchPaneContent<TakeoffWorkTab>* content_ = nullptr;
    Gtk::Button* addTab_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Gtk::Box* menu_ = nullptr;
};

TakeoffWorkspace::TakeoffWorkspace(engine::Ref ref, TakeoffWorkspaceInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      keys_(std::make_shared<vondi::WorkbenchContentKeys<TakeoffWorkTab>>(
          [](const TakeoffWorkTab& tab) { return tab.key(); })) {
    set_name("TakeoffWorkspace");
    set_hexpand(true);
    set_vexpand(true);
    vondi::WorkbenchPaneRow::Callbacks callbacks;
    callbacks.onResize = [this](int boundary, double fraction) {
        const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
        const auto& slots = row_->slots();
        if (boundary < 0 || boundary + 1 >= static_cast<int>(slots.size())) return;
        auto idOf = [](const std::string& key) { return key.substr(std::string("takeoff_panel_").size()); };
        (void)state;
        read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())
            ->resize(idOf(slots[boundary].key), idOf(slots[boundary + 1].key), fraction);
    };
    callbacks.onResizeEnd = [this] { spawn(read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->flushPersistence()); };
    row_ = Gtk::manage(new vondi::WorkbenchPaneRow("takeoff_panel_resize", std::move(callbacks)));
    row_->set_vexpand(true);
    pack_start(*row_, true, true);
    for (const auto& [kind, view] : givenViews()) hold(view);
}

TakeoffWorkspace::~TakeoffWorkspace() {
    for (const auto& [kind, view] : givenViews()) drop(view);
}

std::vector<std::pair<TakeoffWorkTabKind, Gtk::Widget*>> TakeoffWorkspace::givenViews() const {
    return {{TakeoffWorkTabKind::files, inputs_.fileLibrary},    {TakeoffWorkTabKind::lineItems, inputs_.lineItems},
            {TakeoffWorkTabKind::materialList, inputs_.materialList}, {TakeoffWorkTabKind::labour, inputs_.labourSummary},
            {TakeoffWorkTabKind::guided, inputs_.guided},        {TakeoffWorkTabKind::todos, inputs_.todos},
            {TakeoffWorkTabKind::pool, inputs_.stagedChanges},   {TakeoffWorkTabKind::details, inputs_.lineItemDetails},
            {TakeoffWorkTabKind::summary, inputs_.summary}};
}

// A given view lives while it is given, also while its tab is closed; the
// hold keeps it when it leaves a closed tab's frame.
void TakeoffWorkspace::hold(Gtk::Widget* view) {
    if (!view) return;
    view->reference();
    view->set_vexpand(true);
}

// Let go: a view in a tab goes with the tab, one in none goes now.
void TakeoffWorkspace::drop(Gtk::Widget* view) {
    if (!view) return;
    view->unreference();
    if (!view->get_parent()) delete view;
}

void TakeoffWorkspace::adopt(Gtk::Widget* old, Gtk::Widget* given, TakeoffWorkTabKind kind) {
    if (old == given) return;
    hold(given);
    if (!old) return;
    if (old->get_parent()) {
        // Its content identity goes, the old view with it; the next update builds the tab on the new view.
        std::vector<TakeoffWorkTab> keep;
        for (const auto& panel : read(takeoffWorkspaceProvider(inputs_.assessmentId)).panels) {
            for (const auto& tab : panel.tabs) {
                if (tab != TakeoffWorkTab(kind)) keep.push_back(tab);
            }
        }
        keys_->retainOnly(keep);
    }
    drop(old);
}

void TakeoffWorkspace::setInputs(TakeoffWorkspaceInputs inputs) {
    // The same views (a poll tick): the panels stay as they are; the layout's own changes refresh them.
    bool sameViews = true;
    {
        const auto before = givenViews();
        std::swap(inputs_, inputs);
        const auto after = givenViews();
        std::swap(inputs_, inputs);
        for (std::size_t i = 0; i < before.size(); ++i) sameViews = sameViews && before[i].second == after[i].second;
    }
    if (sameViews) {
        inputs_ = std::move(inputs);
        return;
    }
    adopt(inputs_.fileLibrary, inputs.fileLibrary, TakeoffWorkTabKind::files);
    adopt(inputs_.lineItems, inputs.lineItems, TakeoffWorkTabKind::lineItems);
    adopt(inputs_.materialList, inputs.materialList, TakeoffWorkTabKind::materialList);
    adopt(inputs_.labourSummary, inputs.labourSummary, TakeoffWorkTabKind::labour);
    adopt(inputs_.guided, inputs.guided, TakeoffWorkTabKind::guided);
    adopt(inputs_.todos, inputs.todos, TakeoffWorkTabKind::todos);
    adopt(inputs_.stagedChanges, inputs.stagedChanges, TakeoffWorkTabKind::pool);
    adopt(inputs_.lineItemDetails, inputs.lineItemDetails, TakeoffWorkTabKind::details);
    adopt(inputs_.summary, inputs.summary, TakeoffWorkTabKind::summary);
    inputs_ = std::move(inputs);
    if (!get_realized()) return;
    syncOptionalTabs();
    refresh();
}

void TakeoffWorkspace::onMount() {
    const std::string id = inputs_.assessmentId;
    listen(takeoffWorkspaceProvider(id), [this](const TakeoffWorkspaceState&) { refresh(); }, {.fireImmediately = true});
    listen(tenderAssessmentControllerProvider(id).select([](const TenderAssessmentState& state) {
        return std::make_pair(state.files, state.assessment);
    }),
           [this](const auto&) { refresh(); });
    // The focused document tab and its page lead the controller's document.
    listen(takeoffWorkspaceProvider(id).select([](const TakeoffWorkspaceState& state)
                                                   -> std::optional<std::pair<TakeoffDocumentTab, int>> {
        const auto tab = state.focusedActiveTab();
        if (!tab || !tab->document()) return std::nullopt;
        return std::make_pair(*tab->document(), state.pageOf(*tab->document()));
    }),
           [this](const std::optional<std::pair<TakeoffDocumentTab, int>>& focused) {
               if (focused) syncDocument(focused->first, focused->second);
           },
           {.fireImmediately = true});
    listen(selectedLineItemIdProvider(id), [this](const std::optional<std::string>& selected) { onSelection(selected); },
           {.fireImmediately = true});
    syncOptionalTabs();
}

void TakeoffWorkspace::onSelection(const std::optional<std::string>& id) {
    const bool opens = id && id != seenLineItem_ &&
                       read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->origin() !=
                           LineItemSelectionOrigin::model;
    seenLineItem_ = id;
    refresh();
    if (!opens) return;
    detailsFrame_ = afterFrame([this] { read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->showDetails(); });
}

void TakeoffWorkspace::syncDocument(const TakeoffDocumentTab& tab, int page) {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    std::optional<TakeoffDocumentTab> current;
    if (state.selectedFile) {
        current = TakeoffDocumentTab{.source = TakeoffDocumentSource::file, .id = state.selectedFile->id};
    } else if (state.activeSourceImage) {
        current = TakeoffDocumentTab{.source = TakeoffDocumentSource::image, .id = state.activeSourceImage->id};
    }
    if (current == tab) {
        if (state.selectedPage != page) controller->selectPage(page);
        return;
    }
    if (current) {
        read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())
            ->setDocumentPage(*current, static_cast<int>(state.selectedPage));
    }
    if (tab.source == TakeoffDocumentSource::image) {
        if (!state.assessment) return;
        for (const auto& image : state.assessment->images) {
            if (image && image->id == tab.id.str()) {
                controller->openImage(image);
                return;
            }
        }
        return;
    }
    for (const auto& file : state.files) {
        if (file && file->id == tab.id.str()) {
            controller->selectFile(file);
            if (page != 0) controller->selectPage(page);
            return;
        }
    }
}

void TakeoffWorkspace::syncOptionalTabs() {
    const bool guided = inputs_.guided != nullptr;
    const bool summary = inputs_.summary != nullptr;
    if (seenGuided_ == guided && seenSummary_ == summary) return;
    const bool summaryArrived = summary && seenSummary_ != true;
    seenGuided_ = guided;
    seenSummary_ = summary;
    spawn([](TakeoffWorkspace* self, bool guided, bool summary, bool arrived) -> engine::Future<void> {
        const std::string id = self->inputs_.assessmentId;
        auto notifier = self->read(takeoffWorkspaceProvider(id).notifier());
        co_await notifier->restored();
        const auto& state = self->read(takeoffWorkspaceProvider(id));
        const auto* holder = state.panelFor(TakeoffWorkTabKind::guided);
        if (guided && !holder) {
            notifier->show(TakeoffWorkTabKind::guided, {.awayFrom = TakeoffWorkTab(TakeoffWorkTabKind::lineItems)});
        } else if (!guided && holder) {
            const std::string panelId = holder->id;
            notifier->hide(TakeoffWorkTabKind::guided);
            if (summary) notifier->show(TakeoffWorkTabKind::summary, {.panelId = panelId});
        }
        const auto& now = self->read(takeoffWorkspaceProvider(id));
        if (!summary && now.contains(TakeoffWorkTabKind::summary)) {
            notifier->hide(TakeoffWorkTabKind::summary);
        } else if (summary && arrived && !now.contains(TakeoffWorkTabKind::summary)) {
            notifier->show(TakeoffWorkTabKind::summary, {.awayFrom = TakeoffWorkTab(TakeoffWorkTabKind::lineItems)});
        }
    }(this, guided, summary, summaryArrived));
}

Gtk::Widget* TakeoffWorkspace::viewFor(TakeoffWorkTabKind kind) const {
    switch (kind) {
    case TakeoffWorkTabKind::files: return inputs_.fileLibrary;
    case TakeoffWorkTabKind::lineItems: return inputs_.lineItems;
    case TakeoffWorkTabKind::materialList: return inputs_.materialList;
    case TakeoffWorkTabKind::labour: return inputs_.labourSummary;
    case TakeoffWorkTabKind::details: {
        const auto& selected = read(selectedLineItemIdProvider(inputs_.assessmentId));
        return selected ? inputs_.lineItemDetails : nullptr;
    }
    case TakeoffWorkTabKind::guided: return inputs_.guided;
    case TakeoffWorkTabKind::todos: return inputs_.todos;
    case TakeoffWorkTabKind::pool: return inputs_.stagedChanges;
    case TakeoffWorkTabKind::summary: return inputs_.summary;
    // Made by the workspace itself, so these always have a view.
    case TakeoffWorkTabKind::measurements:
    case TakeoffWorkTabKind::model:
    case TakeoffWorkTabKind::takeoffSchedule:
    case TakeoffWorkTabKind::review: return const_cast<TakeoffWorkspace*>(this);
    }
    return nullptr;
}

std::vector<TakeoffWorkTabKind> TakeoffWorkspace::addableKinds() const {
    const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
    std::vector<TakeoffWorkTabKind> kinds;
    for (TakeoffWorkTabKind kind : allTakeoffWorkTabKinds) {
        if (viewFor(kind) && !state.contains(kind)) kinds.push_back(kind);
    }
    return kinds;
}

Gtk::Widget* TakeoffWorkspace::build(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) {
        TakeoffDocumentPaneInputs pane;
        pane.assessmentId = inputs_.assessmentId;
        pane.tab = *document;
        pane.onDownloadFile = inputs_.onDownloadFile;
        pane.readOnly = inputs_.readOnly;
        return Gtk::manage(new TakeoffDocumentPane(ref(), std::move(pane)));
    }
    const TakeoffWorkTabKind kind = *tab.kind();
    switch (kind) {
    case TakeoffWorkTabKind::measurements:
        return Gtk::manage(new AssessmentMeasurementsPanel(
            ref(), {inputs_.assessmentId, inputs_.onOpenMeasurementSource, inputs_.onOpenLineItem}));
    case TakeoffWorkTabKind::model:
        return Gtk::manage(new TwinModelPane(ref(), {inputs_.assessmentId, inputs_.readOnly, inputs_.onOpenMeasurementSource}));
    case TakeoffWorkTabKind::takeoffSchedule:
        return Gtk::manage(new DockedTakeoffSchedulePane(ref(), inputs_.assessmentId));
    case TakeoffWorkTabKind::review:
        return Gtk::manage(new ReviewItemsPanel(ref(), inputs_.assessmentId, inputs_.onOpenMeasurementSource));
    default: break;
    }
    if (Gtk::Widget* view = viewFor(kind)) {
        if (auto* parent = view->get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(*view);
        view->show_all();
        return view;
    }
    return plainTextLabel("takeoff_tab_unavailable", labelOf(tab) + " is unavailable");
}

std::string TakeoffWorkspace::labelOf(const TakeoffWorkTab& tab) const {
    const auto* document = tab.document();
    if (!document) return takeoffTabPresentation(*tab.kind()).label;
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    if (document->source == TakeoffDocumentSource::file) {
        for (const auto& file : state.files) {
            if (file && file->id == document->id.str()) return file->name.value_or("Unnamed file");
        }
    } else if (state.assessment) {
        for (const auto& image : state.assessment->images) {
            if (image && image->id == document->id.str()) return image->name.value_or("Image");
        }
    }
    return "Missing document";
}

void TakeoffWorkspace::refresh() {
    const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
    std::vector<TakeoffWorkTab> open;
    for (const auto& panel : state.panels) {
        for (const auto& tab : panel.tabs) open.push_back(tab);
    }
    // A given view whose tab closed leaves the tab's frame before the frame goes.
    for (const auto& [kind, view] : givenViews()) {
        if (!view || !view->get_parent() || state.contains(kind)) continue;
        dynamic_cast<Gtk::Container*>(view->get_parent())->remove(*view);
    }
    keys_->retainOnly(open);
    std::vector<vondi::WorkbenchPaneSlot> slots;
    std::map<std::string, Panel*> kept;
    const auto* focused = state.focusedPanel();
    for (const auto& panel : state.panels) {
        if (narrow_ && !(focused ? focused->id == panel.id : &panel == &state.panels.front())) continue;
        Panel*& view = panels_[panel.id];
        const bool made = !view;
        if (made) view = Gtk::manage(new Panel(*this, panel.id));
        view->update(panel, panel.id == state.focusedPanelId);
        // Shown once; later updates show what they add themselves.
        if (made) view->show_all();
        kept[panel.id] = view;
        slots.push_back({.key = "takeoff_panel_" + panel.id, .share = panel.flex, .view = view});
    }
    // A panel no longer listed leaves the row; once out of the row nothing holds it.
    for (auto& [id, view] : panels_) {
        if (!kept.count(id)) engine::ui::destroyOnIdle(*view);
    }
    panels_ = std::move(kept);
    row_->setSlots(std::move(slots));
    row_->show();
}

void TakeoffWorkspace::on_size_allocate(Gtk::Allocation& allocation) {
    const bool narrow = allocation.get_width() < kNarrowWidth;
    View::on_size_allocate(allocation);
    if (narrow == narrow_) return;
    narrow_ = narrow;
    narrowFrame_ = afterFrame([this] { refresh(); });
}

}  // namespace quillory
