/*
 * Turns the stored workspace layout into widgets: panels side by side on a wide window, or one
 * panel with a chip strip on a narrower one. User actions go to the workspace notifier, and the
 * listeners set up in onMount() answer a new state with refresh(), which reuses the panels it
 * already has. The main views are handed in from outside and kept alive by hold() and drop(),
 * while document panes and four other views are made on demand. The focused document tab also
 * drives the assessment controller's file, image and page.
 */
#include "app/screens/assessments/tender/takeoff_workspace.h"

#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/tender/takeoff_document_pane.h"
#include "app/screens/assessments/tender/takeoff_status_bar.h"
#include "app/screens/assessments/tender/takeoff_workspace_panel.h"
#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/screens/assessments/tender/widgets/review_items_panel.h"
#include "app/screens/assessments/tender/widgets/takeoff_schedule_panel.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"
#include "app/screens/assessments/widgets/line_item_scopes.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/workbench/workbench_pane_content.h"
#include "vondi_common/widgets/workbench/workbench_pane_row.h"
#include "vondi_common/widgets/workbench/workbench_shortcuts.h"
#include "vondi_common/widgets/workbench/workbench_tab_switcher.h"

#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/gesturemultipress.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace quillory {

// The kit's tab bar and switcher draw Material icons by name; the workspace's
// own controls draw the Lucide glyph.
TakeoffTabPresentation takeoffTabPresentation(TakeoffWorkTabKind kind) {
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. A kind without a row gets the empty presentation at the end.
    switch (kind) {
    case TakeoffWorkTabKind::files: return {"files", "Files", "folder", 0xE0D7};
    case TakeoffWorkTabKind::lineItems: return {"line_items", "Line Items", "list", 0xE106};
    case TakeoffWorkTabKind::materialList: return {"material_list", "Material List", "inventory_2", 0xE129};
    case TakeoffWorkTabKind::labour: return {"labour", "Labour", "engineering", 0xE1A4};
    case TakeoffWorkTabKind::measurements: return {"measurements", "Measurements", "straighten", 0xE14B};
    case TakeoffWorkTabKind::model: return {"model", "3D Model", "view_in_ar", 0xE061};
    case TakeoffWorkTabKind::takeoffSchedule: return {"takeoff_schedule", "Take-off", "table_chart", 0xE086};
    case TakeoffWorkTabKind::review: return {"review", "Review", "rate_review", 0xE241};
    case TakeoffWorkTabKind::details: return {"line_item_details", "Line Item Details", "info", 0xE0F9};
    case TakeoffWorkTabKind::guided: return {"guided", "Assessment", "assistant", 0xE53E};
    case TakeoffWorkTabKind::todos: return {"todos", "To-dos", "checklist", 0xE1D0};
    case TakeoffWorkTabKind::pool: return {"pool", "Staged Changes", "pending_actions", 0xE529};
    case TakeoffWorkTabKind::summary: return {"summary", "Summary", "summarize", 0xE05F};
    }
    return {};
}

// A document is identified by its own key, a work tab by the id in the table above. A tab without
// a document must have a kind, since an empty optional may not be dereferenced; the icon, glyph
// and label functions rely on the same rule.
std::string takeoffTabId(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) return document->key();
    return takeoffTabPresentation(*tab.kind()).id;
}

std::string takeoffTabIcon(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) {
        return document->source == TakeoffDocumentSource::file ? "description" : "image";
    }
    return takeoffTabPresentation(*tab.kind()).icon;
}

char32_t takeoffTabGlyph(const TakeoffWorkTab& tab) {
    if (const auto* document = tab.document()) {
        return document->source == TakeoffDocumentSource::file ? 0xE0CC : 0xE0F6;  // file-text, image
    }
    return takeoffTabPresentation(*tab.kind()).glyph;
}

// The limits belong to the larger layout: a width of exactly kNarrowWidth is already desktop, and
// one of exactly kCompactWidth is narrow, not compact.
TakeoffWorkspaceLayout takeoffWorkspaceLayoutFor(double width) {
    if (width >= TakeoffWorkspace::kNarrowWidth) return TakeoffWorkspaceLayout::desktop;
    return width < TakeoffWorkspace::kCompactWidth ? TakeoffWorkspaceLayout::compact : TakeoffWorkspaceLayout::narrow;
}

// Collects the titles under the keys that label() looks up with document->key(), so the prefixes
// here have to match that key. A file with id 42 and the name "Plan.pdf" is stored as "file:42";
// the prefix keeps it apart from an image with the same id. Null records are skipped and nameless
// ones get a fixed title.
TabPresentation TabPresentation::of(const TenderAssessmentState& state) {
    TabPresentation out;
    for (const auto& file : state.files) {
        if (file) out.documentLabels_["file:" + file->id] = file->name.value_or("Unnamed file");
    }
    if (state.assessment) {
        for (const auto& image : state.assessment->images) {
            if (image) out.documentLabels_["image:" + image->id] = image->name.value_or("Image");
        }
    }
    return out;
}

// A document tab can outlive its record, for example after a file is deleted, so a failed lookup
// gives a title rather than an error.
std::string TabPresentation::label(const TakeoffWorkTab& tab) const {
    const auto* document = tab.document();
    if (!document) return takeoffTabPresentation(*tab.kind()).label;
    auto it = documentLabels_.find(document->key());
    return it == documentLabels_.end() ? "Missing document" : it->second;
}

// Says that a maker exists, not that it will return a view; build() deals with a maker that
// returns null.
bool PanelContent::has(TakeoffWorkTabKind kind) const {
    for (const auto& [k, make] : views) {
        if (k == kind) return true;
    }
    return false;
}

// A kind without a maker and a maker that returns null both end at the label below, so the caller
// gets a widget for any work tab. For a document the pane itself shows what is wrong with the
// record.
Gtk::Widget* PanelContent::build(const TakeoffWorkTab& tab, const TabPresentation& presentation) const {
    if (const auto* document = tab.document()) return documentPane(*document);
    for (const auto& [kind, make] : views) {
        if (kind == *tab.kind()) {
            if (Gtk::Widget* view = make()) return view;
        }
    }
    return plainTextLabel("takeoff_tab_unavailable", presentation.label(tab) + " is unavailable");
}

// The nesting from outside in is shortcuts_, keyboard_, column_; the column holds the chip strip,
// the desktop row, the narrow slot and the status bar. The row and the slot both exist from the
// start, and refresh() decides which of them is shown.
TakeoffWorkspace::TakeoffWorkspace(engine::Ref ref, TakeoffWorkspaceInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL),
      inputs_(std::move(inputs)),
      keys_(std::make_shared<vondi::WorkbenchContentKeys<TakeoffWorkTab>>(
          [](const TakeoffWorkTab& tab) { return tab.key(); })),
      presentation_(std::make_shared<TabPresentation>()) {
    set_name("TakeoffWorkspace");
    set_hexpand(true);
    set_vexpand(true);
    column_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));

    auto* strip = Gtk::manage(new Gtk::ScrolledWindow());
    strip->set_name("takeoff_mobile_panel_switcher");
    strip->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    // A show_all() on a parent passes over this strip, and over the narrow slot below, so their
    // visibility stays with placeChips() and refresh().
    strip->set_no_show_all(true);
    chips_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    chips_->set_margin_start(4);
    chips_->set_margin_end(4);
    chips_->set_valign(Gtk::ALIGN_CENTER);
    strip->add(*chips_);
    chipStrip_ = strip;
    column_->pack_start(*strip, false, false);

    vondi::WorkbenchPaneRow::Callbacks callbacks;
    callbacks.onResize = [this](int boundary, double fraction) {
        const auto& slots = row_->slots();
        // Boundary n lies between slots n and n + 1. With three panels 0 and 1 are valid, while 2
        // would reach for a fourth slot and is ignored, as is a negative one.
        if (boundary < 0 || boundary + 1 >= static_cast<int>(slots.size())) return;
        // Undoes the prefix that refresh() puts before the panel id: "takeoff_panel_a" becomes
        // "a". Both places have to change together, and a key shorter than the prefix would make
        // substr() throw.
        auto idOf = [](const std::string& key) { return key.substr(std::string("takeoff_panel_").size()); };
        read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())
            ->resize(idOf(slots[boundary].key), idOf(slots[boundary + 1].key), fraction);
    };
    // The steps of a drag only call resize(); its end asks the notifier to flush the layout's
    // persistence.
    callbacks.onResizeEnd = [this] {
        spawn(read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->flushPersistence());
    };
    row_ = Gtk::manage(new vondi::WorkbenchPaneRow("takeoff_panel_resize", std::move(callbacks)));
    row_->set_vexpand(true);
    column_->pack_start(*row_, true, true);
    narrowSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    narrowSlot_->set_vexpand(true);
    narrowSlot_->set_no_show_all(true);
    column_->pack_start(*narrowSlot_, true, true);

    // Starts as the wide bar, since no width is known yet; refresh() passes the real size on.
    TakeoffStatusBarInputs bar{inputs_.assessmentId, false, inputs_.summary != nullptr, inputs_.onRevealChat};
    statusBar_ = Gtk::manage(new TakeoffStatusBar(this->ref(), std::move(bar)));
    column_->pack_start(*statusBar_, false, false);

    keyboard_ = Gtk::manage(new Gtk::EventBox());
    keyboard_->set_name("takeoff_workspace_keyboard");
    keyboard_->set_can_focus(true);
    keyboard_->set_visible_window(false);
    keyboard_->add(*column_);
    shortcuts_ = Gtk::manage(new vondi::WorkbenchShortcuts(*keyboard_, {}, true));
    shortcuts_->set_vexpand(true);
    pack_start(*shortcuts_, true, true);
    installKeyboard();
    // Matches the drop() in the destructor, so a view given at construction stays alive even if no
    // tab ever shows it.
    for (const auto& [kind, view] : givenViews()) hold(view);
}

// Runs while the child widgets still exist. A view that sits in a tab therefore still has a parent
// and is left to it, and a view without one is deleted here.
TakeoffWorkspace::~TakeoffWorkspace() {
    for (const auto& [kind, view] : givenViews()) drop(view);
}

// Null also for a panel of the layout that is not on screen: outside the desktop layout panels_
// holds at most the one shown.
TakeoffWorkPanel* TakeoffWorkspace::panelView(const std::string& panelId) const {
    auto it = panels_.find(panelId);
    return it == panels_.end() ? nullptr : it->second;
}

// Key events reach keyboard_ only when the focus is on it or inside it, so a press in the shell
// brings the focus there. GTK 3 does not keep a gesture alive for its widget; the reference
// attached to keyboard_ does that and is deleted with it.
void TakeoffWorkspace::installKeyboard() {
    // A press anywhere in the shell is seen first and left to what lies under it.
    auto press = Gtk::GestureMultiPress::create(*keyboard_);
    // Zero stands for any mouse button.
    press->set_button(0);
    press->set_propagation_phase(Gtk::PHASE_CAPTURE);
    press->signal_pressed().connect([this](int, double, double) {
        if (!shortcutsEnabled_) return;
        auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
        Gtk::Widget* focus = window ? window->get_focus() : nullptr;
        // Focus already inside stays where it is; otherwise a click next to a text field would
        // take the cursor out of it.
        if (focus && (focus == keyboard_ || focus->is_ancestor(*keyboard_))) return;
        keyboard_->grab_focus();
    });
    // The gesture lives with the layer.
    keyboard_->set_data("takeoff-keyboard-press", new Glib::RefPtr<Gtk::GestureMultiPress>(press),
                        [](void* data) { delete static_cast<Glib::RefPtr<Gtk::GestureMultiPress>*>(data); });
    keyboard_->signal_key_press_event().connect([this](GdkEventKey* event) { return onKey(event); }, false);
}

// Handles Ctrl+1 to Ctrl+9 for the panels and Alt with the left or right arrow for the focused
// panel's history. Other keys return false and travel on, as do all keys while shortcuts are off,
// the shell is unmapped or a dialog is open above it.
bool TakeoffWorkspace::onKey(GdkEventKey* event) {
    if (!shortcutsEnabled_ || !get_mapped()) return false;
    if (auto* layer = engine::ui::OverlayLayer::of(*this); layer && layer->openDialogs() > 0) return false;
    // Keeps just the modifiers that matter, so Caps Lock or Num Lock does not spoil the exact
    // comparisons below. Because they are exact, Ctrl+Shift+1 is not taken for Ctrl+1.
    const auto held = event->state & (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK |
                                      GDK_META_MASK | GDK_HYPER_MASK);
    auto notifier = read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier());
    if (held == GDK_CONTROL_MASK && event->keyval >= GDK_KEY_1 && event->keyval <= GDK_KEY_9) {
        // Panels are counted from zero: Ctrl+3 asks for index 2. The key counts as handled whether
        // or not there is such a panel.
        notifier->focusPanelAt(static_cast<int>(event->keyval - GDK_KEY_1));
        return true;
    }
    if (held == GDK_MOD1_MASK && (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_Right)) {
        const std::string focused = read(takeoffWorkspaceProvider(inputs_.assessmentId)).focusedPanelId;
        if (event->keyval == GDK_KEY_Left) {
            notifier->goBack(focused);
        } else {
            notifier->goForward(focused);
        }
        return true;
    }
    return false;
}

void TakeoffWorkspace::onMount() {
    const std::string id = inputs_.assessmentId;
    listen(uiPreferencesControllerProvider, [this](const engine::AsyncValue<AppUIPreferences>& preferences) {
        // Counted as on until the preferences have loaded.
        shortcutsEnabled_ = preferences.hasValue() ? preferences.value().enableKeyboardShortcuts : true;
        shortcuts_->setEnabled(shortcutsEnabled_);
    }, {.fireImmediately = true});
    // The immediate call builds the first panels. The listener after it needs none, because
    // refresh() reads the titles itself, and for the same reason it ignores the value it is
    // passed.
    listen(takeoffWorkspaceProvider(id), [this](const TakeoffWorkspaceState&) { refresh(); }, {.fireImmediately = true});
    listen(tenderAssessmentControllerProvider(id).select([](const TenderAssessmentState& state) {
        return TabPresentation::of(state);
    }),
           [this](const TabPresentation&) { refresh(); });
    // The focused document tab and its page lead the controller's document.
    listen(takeoffWorkspaceProvider(id).select([](const TakeoffWorkspaceState& state)
                                                   -> std::optional<std::pair<TakeoffDocumentTab, int>> {
        // Pairing the document with its page makes a page turn count as a change as well as a new
        // tab. A focused work tab gives no value, and the controller then keeps the document it
        // has.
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

// setInputs() compares two of these lists position by position, so the order must not depend on
// which views are set; a missing view stays in the list as null.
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
    // Gives back the one reference that hold() took, so the two calls have to stay in pairs for a
    // given view.
    view->unreference();
    if (!view->get_parent()) delete view;
}

// Replaces one given view. An unchanged pointer returns at once, which keeps its single reference;
// either side may be null when a view arrives or goes away.
void TakeoffWorkspace::adopt(Gtk::Widget* old, Gtk::Widget* given, TakeoffWorkTabKind kind) {
    if (old == given) return;
    hold(given);
    if (!old) return;
    if (old->get_parent()) {
        // Its content identity goes, the old view with it; the next update builds the tab on the new view.
        std::vector<TakeoffWorkTab> keep;
        for (const auto& panel : read(takeoffWorkspaceProvider(inputs_.assessmentId)).panels) {
            for (const auto& tab : panel.tabs) {
                // Leaves out just the replaced kind. The other open tabs stay in the list and so
                // keep the content they have built.
                if (tab != TakeoffWorkTab(kind)) keep.push_back(tab);
            }
        }
        keys_->retainOnly(keep);
    }
    drop(old);
}

// Views are compared by pointer. With the same ones, new callbacks and flags are stored and
// nothing is redrawn; lambdas that read inputs_ when they run pick up the new values from then on.
void TakeoffWorkspace::setInputs(TakeoffWorkspaceInputs inputs) {
    // The same views (a poll tick): the panels stay as they are; the layout's own changes refresh them.
    bool sameViews = true;
    {
        // givenViews() reads inputs_, so the new inputs are swapped in for one call and swapped
        // back before anything else looks at them.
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
    // While these calls run, inputs_ still names the old views, some of which may already be gone.
    // It is replaced before refresh() so that no panel is built on one of them.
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
    // Without a realized widget the change ends here; onMount() makes both of the calls below as
    // well.
    if (!get_realized()) return;
    syncOptionalTabs();
    refresh();
}

// Opens the details tab for a newly selected line item, except when the selection came from the
// model. Clearing the selection or getting the same id again opens nothing.
void TakeoffWorkspace::onSelection(const std::optional<std::string>& id) {
    const bool opens = id && id != seenLineItem_ &&
                       read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->origin() !=
                           LineItemSelectionOrigin::model;
    seenLineItem_ = id;
    // The details view counts as available only while an item is selected, so the panels get
    // content that includes it before the tab is asked for.
    refresh();
    if (!opens) return;
    detailsFrame_ = afterFrame([this] { read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->showDetails(); });
}

// Leads the assessment controller to the focused document tab. If the record is not found among
// the loaded images or files, the controller is left on the document it had.
void TakeoffWorkspace::syncDocument(const TakeoffDocumentTab& tab, int page) {
    const auto& state = read(tenderAssessmentControllerProvider(inputs_.assessmentId));
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    std::optional<TakeoffDocumentTab> current;
    if (state.selectedFile) {
        current = TakeoffDocumentTab{.source = TakeoffDocumentSource::file, .id = state.selectedFile->id};
    } else if (state.activeSourceImage) {
        current = TakeoffDocumentTab{.source = TakeoffDocumentSource::image, .id = state.activeSourceImage->id};
    }
    // With the same document only the page can differ. The comparison keeps a page the controller
    // already has from being sent to it again.
    if (current == tab) {
        if (state.selectedPage != page) controller->selectPage(page);
        return;
    }
    // The outgoing document's page is stored in the layout before the controller moves on, so its
    // tab can come back to it. After openImage() or selectFile() the controller's page belongs to
    // another document.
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
            // Page 0 needs no call of its own after the file is selected.
            if (page != 0) controller->selectPage(page);
            return;
        }
    }
}

// Brings the guided and summary tabs in line with whether their views are given. It remembers what
// it saw last, so a tab the user has closed is not opened again while the views come and go as
// before.
void TakeoffWorkspace::syncOptionalTabs() {
    const bool guided = inputs_.guided != nullptr;
    const bool summary = inputs_.summary != nullptr;
    if (seenGuided_ == guided && seenSummary_ == summary) return;
    // True when a summary is there that was not there at the last call, which includes the first
    // call.
    const bool summaryArrived = summary && seenSummary_ != true;
    seenGuided_ = guided;
    seenSummary_ = summary;
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine's frame. Captures would live in the lambda object, which is gone
    // after this statement while the coroutine may still be waiting.
    spawn([](TakeoffWorkspace* self, bool guided, bool summary, bool arrived) -> engine::Future<void> {
        const std::string id = self->inputs_.assessmentId;
        auto notifier = self->read(takeoffWorkspaceProvider(id).notifier());
        // The decisions below depend on which tabs are open, so they wait for the restored layout
        // instead of judging the one before it.
        co_await notifier->restored();
        const auto& state = self->read(takeoffWorkspaceProvider(id));
        const auto* holder = state.panelFor(TakeoffWorkTabKind::guided);
        if (guided && !holder) {
            notifier->show(TakeoffWorkTabKind::guided, {.awayFrom = TakeoffWorkTab(TakeoffWorkTabKind::lineItems)});
        } else if (!guided && holder) {
            // The id is copied before hide(), since holder points into the state that hide()
            // changes. The summary can then take the guided tab's place in that same panel.
            const std::string panelId = holder->id;
            notifier->hide(TakeoffWorkTabKind::guided);
            if (summary) notifier->show(TakeoffWorkTabKind::summary, {.panelId = panelId});
        }
        // Read again because the steps above may have changed the layout. A summary just shown in
        // the guided tab's panel is found here and not shown a second time.
        const auto& now = self->read(takeoffWorkspaceProvider(id));
        if (!summary && now.contains(TakeoffWorkTabKind::summary)) {
            notifier->hide(TakeoffWorkTabKind::summary);
        } else if (summary && arrived && !now.contains(TakeoffWorkTabKind::summary)) {
            notifier->show(TakeoffWorkTabKind::summary, {.awayFrom = TakeoffWorkTab(TakeoffWorkTabKind::lineItems)});
        }
    }(this, guided, summary, summaryArrived));
}

// Tells which kinds can be shown now: a null result keeps a kind out of addableKinds() and
// rebuildContent(). Details has a view only while a line item is selected. For the four kinds made
// on demand the workspace's own pointer is just a non-null mark; rebuildContent() has a separate
// case for each of them and must not place that pointer in a tab.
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

// Kinds that have a view and are not open in any panel.
std::vector<TakeoffWorkTabKind> TakeoffWorkspace::addableKinds() const {
    const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
    std::vector<TakeoffWorkTabKind> kinds;
    for (TakeoffWorkTabKind kind : allTakeoffWorkTabKinds) {
        if (viewFor(kind) && !state.contains(kind)) kinds.push_back(kind);
    }
    return kinds;
}

// Makes a new set of factories and builds no view itself; build() calls a maker when a tab needs
// its widget. The keys object is the same from one set to the next, so the identity of content
// that is already built survives the new set.
void TakeoffWorkspace::rebuildContent() {
    auto content = std::make_shared<PanelContent>();
    content->keys = keys_;
    for (TakeoffWorkTabKind kind : allTakeoffWorkTabKinds) {
        if (!viewFor(kind)) continue;
        PanelContent::Make make;
        switch (kind) {
        case TakeoffWorkTabKind::measurements:
            make = [this] {
                return Gtk::manage(new AssessmentMeasurementsPanel(
                    ref(), {inputs_.assessmentId, inputs_.onOpenMeasurementSource, inputs_.onOpenLineItem}));
            };
            break;
        case TakeoffWorkTabKind::model:
            make = [this] {
                return Gtk::manage(
                    new TwinModelPane(ref(), {inputs_.assessmentId, inputs_.readOnly, inputs_.onOpenMeasurementSource}));
            };
            break;
        case TakeoffWorkTabKind::takeoffSchedule:
            make = [this] { return Gtk::manage(new DockedTakeoffSchedulePane(ref(), inputs_.assessmentId)); };
            break;
        case TakeoffWorkTabKind::review:
            make = [this] {
                return Gtk::manage(new ReviewItemsPanel(ref(), inputs_.assessmentId, inputs_.onOpenMeasurementSource));
            };
            break;
        default:
            make = [this, kind]() -> Gtk::Widget* {
                // Looked up again when the tab is built, because the selection or the given views
                // can have changed since this maker was created. With null, build() shows its
                // label.
                Gtk::Widget* view = viewFor(kind);
                if (!view) return nullptr;
                // A GTK widget has at most one parent, so the view has to leave its former frame
                // before it can go into the new one.
                if (auto* parent = view->get_parent()) dynamic_cast<Gtk::Container*>(parent)->remove(*view);
                view->show_all();
                // The line items learn that their details open in the details tab.
                if (kind == TakeoffWorkTabKind::lineItems) return Gtk::manage(new vondi::TakeoffDetailsHost(view));
                return view;
            };
            break;
        }
        content->views.emplace_back(kind, std::move(make));
    }
    content->documentPane = [this](const TakeoffDocumentTab& document) -> Gtk::Widget* {
        TakeoffDocumentPaneInputs pane;
        pane.assessmentId = inputs_.assessmentId;
        pane.tab = document;
        pane.onDownloadFile = inputs_.onDownloadFile;
        pane.readOnly = inputs_.readOnly;
        return Gtk::manage(new TakeoffDocumentPane(ref(), std::move(pane)));
    };
    content_ = std::move(content);
}

// Makes the chips anew at every refresh. The old ones are destroyed at the idle turn because the
// click that led here may still be running in one of them.
void TakeoffWorkspace::placeChips(const TakeoffWorkspaceState& state) {
    engine::ui::destroyChildrenOnIdle(*chips_);
    // A single panel needs no switcher, and the desktop layout shows its panels side by side.
    const bool show = layout_ != TakeoffWorkspaceLayout::desktop && state.panels.size() > 1;
    chipStrip_->set_visible(show);
    if (!show) return;
    const bool compact = layout_ == TakeoffWorkspaceLayout::compact;
    chipStrip_->set_size_request(-1, compact ? 48 : 40);
    const auto* focused = state.focusedPanel();
    // Falls back to the first panel, as refresh() does, so the marked chip belongs to the panel on
    // screen. front() is allowed here because fewer than two panels have returned above.
    const std::string shown = focused ? focused->id : state.panels.front().id;
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    for (const auto& panel : state.panels) {
        auto* chip = Gtk::manage(new Gtk::Button());
        chip->set_name("takeoff_mobile_panel_chip_" + panel.id);
        chip->set_focus_on_click(false);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        const char32_t glyph = panel.activeTab ? takeoffTabGlyph(*panel.activeTab)
                                               : takeoffTabPresentation(TakeoffWorkTabKind::files).glyph;
        row->pack_start(*Gtk::manage(Glib::wrap(vondi::lucideIcon(glyph, 16))), false, false);
        auto* label = Gtk::manage(new Gtk::Label(panel.activeTab ? presentation_->label(*panel.activeTab) : "Empty panel"));
        label->set_name("takeoff_mobile_panel_chip_label_" + panel.id);
        label->set_use_markup(false);
        label->set_ellipsize(Pango::ELLIPSIZE_END);
        label->set_max_width_chars(18);
        row->pack_start(*label, false, false);
        chip->add(*row);
        const bool selected = panel.id == shown;
        if (selected) chip->set_state_flags(Gtk::STATE_FLAG_CHECKED, false);
        vondi::setOwnStylesheet(
            *chip, "takeoff-panel-chip",
            "button { border-radius: 8px; padding: 2px 10px; min-height: 0; background-image: none; background-color: " +
                vondi::cssColor(selected ? scheme.secondaryContainer : scheme.surface) + "; border: 1px solid " +
                vondi::cssColor(scheme.outlineVariant) + "; }");
        // Takes a copy of the id: panel refers to the state of this pass, and the click comes
        // later.
        chip->signal_clicked().connect([this, id = panel.id] {
            read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->focusPanel(id);
        });
        chips_->pack_start(*chip, false, false);
    }
    chips_->show_all();
}

// Brings the widgets in line with the layout in a fixed order: closed views are detached, old
// content is dropped, titles and factories are renewed, panels are updated or made, and then the
// panels are placed. The chips, the status bar and the shortcuts follow at the end.
void TakeoffWorkspace::refresh() {
    const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
    std::vector<TakeoffWorkTab> open;
    for (const auto& panel : state.panels) {
        for (const auto& tab : panel.tabs) open.push_back(tab);
    }
    // A given view whose tab closed leaves the tab's frame before the frame goes.
    for (const auto& [kind, view] : givenViews()) {
        if (!view || !view->get_parent() || state.contains(kind)) continue;
        auto* parent = view->get_parent();
        dynamic_cast<Gtk::Container*>(parent)->remove(*view);
    }
    // Drops the built content of tabs that are no longer open. The titles are then renewed inside
    // the shared object, so panels holding that pointer see the new ones.
    keys_->retainOnly(open);
    *presentation_ = TabPresentation::of(read(tenderAssessmentControllerProvider(inputs_.assessmentId)));
    rebuildContent();

    const bool desktop = layout_ == TakeoffWorkspaceLayout::desktop;
    const bool compact = layout_ == TakeoffWorkspaceLayout::compact;
    const auto* focused = state.focusedPanel();
    // The panel to show when there is room for one. It is empty if the layout has no panels, and
    // then nothing matches it below.
    const std::string shown = focused ? focused->id : (state.panels.empty() ? std::string() : state.panels.front().id);
    std::vector<vondi::WorkbenchPaneSlot> slots;
    std::map<std::string, TakeoffWorkPanel*> kept;
    for (const auto& panel : state.panels) {
        // Outside the desktop layout one panel gets through. With three panels kept ends up with
        // one entry, and the other two views are taken down further on.
        if (!desktop && panel.id != shown) continue;
        TakeoffWorkPanelInputs in{.assessmentId = inputs_.assessmentId,
                                  .panel = panel,
                                  .panels = state.panels,
                                  .content = content_,
                                  .presentation = presentation_,
                                  .focused = desktop ? panel.id == state.focusedPanelId : true,
                                  .compact = compact,
                                  .desktop = desktop};
        auto it = panels_.find(panel.id);
        TakeoffWorkPanel* view = it == panels_.end() ? nullptr : it->second;
        // An existing panel view is updated in place and stays where it is; only a panel id
        // without a view gets a new one.
        if (view) {
            view->update(std::move(in));
        } else {
            view = Gtk::manage(new TakeoffWorkPanel(ref(), std::move(in)));
            view->show_all();
        }
        kept[panel.id] = view;
        if (desktop) slots.push_back({.key = "takeoff_panel_" + panel.id, .share = panel.flex, .view = view});
    }
    // A panel no longer shown leaves its place; a view out of every window goes by itself.
    bool rowLostAPanel = false;
    for (auto& [id, view] : panels_) {
        if (kept.count(id)) continue;
        if (auto* parent = view->get_parent()) {
            rowLostAPanel = rowLostAPanel || parent == row_;
            dynamic_cast<Gtk::Container*>(parent)->remove(*view);
        }
    }
    panels_ = std::move(kept);
    if (desktop) {
        // Frees the single panel of the narrow layout first, since the row cannot take a widget
        // that still has a parent.
        for (Gtk::Widget* child : narrowSlot_->get_children()) narrowSlot_->remove(*child);
        narrowSlot_->hide();
        // The same panes at the same shares keep the row as laid out: setting them again
        // would lay out and repaint every panel, as on a page turn in one of them.
        // A pane taken out leaves the row's handles as they were: only setSlots fits them.
        const auto& placed = row_->slots();
        // This form of std::equal also compares the lengths, so a panel added or removed counts as
        // a difference. The parent is checked because a view can have the same key and share and
        // yet not be in the row, as after a change from the narrow layout.
        const bool same = !rowLostAPanel && std::equal(placed.begin(), placed.end(), slots.begin(), slots.end(),
                                     [this](const vondi::WorkbenchPaneSlot& a, const vondi::WorkbenchPaneSlot& b) {
                                         return a.key == b.key && a.share == b.share && a.view == b.view &&
                                                b.view->get_parent() == row_;
                                     });
        if (!same) row_->setSlots(std::move(slots));
        row_->show();
    } else {
        // Emptying the row comes first, for the same reason as above: the panel must be free
        // before the narrow slot takes it.
        row_->setSlots({});
        row_->hide();
        TakeoffWorkPanel* view = panels_.empty() ? nullptr : panels_.begin()->second;
        for (Gtk::Widget* child : narrowSlot_->get_children()) {
            if (child != view) narrowSlot_->remove(*child);
        }
        if (view && view->get_parent() != narrowSlot_) narrowSlot_->pack_start(*view, true, true);
        narrowSlot_->show();
    }
    placeChips(state);
    // Passed at every refresh; the bar compares the flags itself and makes its buttons again only
    // if one has changed.
    statusBar_->setInputs({inputs_.assessmentId, compact, inputs_.summary != nullptr, inputs_.onRevealChat});

    vondi::WorkbenchShortcutActions actions;
    const std::string id = inputs_.assessmentId;
    // Read at the key press and not now, so the shortcuts act on the panel that has the focus at
    // that moment. Without a focused panel they do nothing.
    auto strip = [this, id]() -> std::optional<TakeoffTabStrip> {
        const auto* panel = read(takeoffWorkspaceProvider(id)).focusedPanel();
        if (!panel) return std::nullopt;
        return panel->strip();
    };
    actions.onSelectIndex = [this, id, strip](int index) {
        if (auto s = strip(); s) {
            // An index with no tab behind it gives no value and leaves the layout as it is.
            if (auto tab = s->at(index)) read(takeoffWorkspaceProvider(id).notifier())->show(*tab);
        }
    };
    actions.onStep = [this, id, strip](int step) {
        if (auto s = strip(); s) {
            if (auto tab = s->relative(step)) read(takeoffWorkspaceProvider(id).notifier())->show(*tab);
        }
    };
    actions.onCloseFocused = [this, id] { read(takeoffWorkspaceProvider(id).notifier())->closeFocusedTab(); };
    // The other layouts get no switcher action.
    if (desktop) actions.onSwitcher = [this](bool reverse) { openSwitcher(reverse); };
    shortcuts_->setActions(std::move(actions));
}

// Lists the open tabs of all panels, the most recently used first, and shows the chosen one. With
// no open tab there is nothing to choose and no switcher appears.
void TakeoffWorkspace::openSwitcher(bool reverse) {
    const auto& state = read(takeoffWorkspaceProvider(inputs_.assessmentId));
    std::vector<TakeoffWorkTab> open;
    std::unordered_map<TakeoffWorkTab, std::size_t> panelOf;
    for (std::size_t i = 0; i < state.panels.size(); ++i) {
        for (const auto& tab : state.panels[i].tabs) {
            open.push_back(tab);
            // Stored counting from one, as it is shown: a tab in the second panel reads "Panel 2".
            // The text is added only if there is more than one panel to tell apart.
            panelOf.emplace(tab, i + 1);
        }
    }
    std::vector<vondi::WorkbenchSwitcherEntry<TakeoffWorkTab>> entries;
    for (const auto& tab : vondi::WorkbenchTabRules::recentFirst(state.activationHistory, open)) {
        vondi::WorkbenchSwitcherEntry<TakeoffWorkTab> entry{.tab = tab};
        entry.id = takeoffTabId(tab);
        entry.title = presentation_->label(tab);
        entry.icon = takeoffTabIcon(tab);
        if (state.panels.size() > 1) entry.detail = "Panel " + std::to_string(panelOf[tab]);
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) return;
    // The entries and the flag go in as parameters, so they belong to the coroutine and last until
    // the user has chosen.
    spawn([](TakeoffWorkspace* self, std::vector<vondi::WorkbenchSwitcherEntry<TakeoffWorkTab>> entries,
             bool reverse) -> engine::Future<void> {
        auto chosen = co_await vondi::showWorkbenchTabSwitcher(*self, std::move(entries), reverse, "takeoff");
        // Only while the shell is still shown.
        if (!chosen || !self->get_mapped()) co_return;
        self->read(takeoffWorkspaceProvider(self->inputs_.assessmentId).notifier())->show(*chosen);
    }(this, std::move(entries), reverse));
}

void TakeoffWorkspace::on_size_allocate(Gtk::Allocation& allocation) {
    const auto layout = takeoffWorkspaceLayoutFor(allocation.get_width());
    View::on_size_allocate(allocation);
    // Most size changes stay within one layout and end here, so dragging the window edge refreshes
    // the workspace only when a limit is crossed.
    if (layout == layout_) return;
    layout_ = layout;
    // Not inside this layout pass.
    layoutFrame_ = afterFrame([this] { refresh(); });
}

}  // namespace quillory
