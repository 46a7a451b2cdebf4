/*
 * Draws a button whose popover menu starts an assessment, an import or the voice recorder, and
 * runs the creation task behind the first of these. A press builds a new menu, fillMenu() keeps it
 * current while it is open, and picking a row closes it before the action starts. The busy flag
 * lives in a NewMenuCreation that several buttons can share: start() sets it, the handler's
 * callbacks or the end of the task clear it, and a change calls the listeners, which redraw the
 * face and an open menu. Changes of theme and of enabled imports arrive through listeners set up
 * in onMount().
 */
#include "app/screens/dashboard/widgets/new_menu_button.h"

#include "app/screens/dashboard/widgets/job_import_dialogs.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"

#include <gtkmm.h>

#include <exception>
#include <utility>

namespace quillory {

// Held by shared_ptr so that a Subscription can refer to it weakly and outlive the holder. Ids
// count up and are not reused, so a late erase cannot hit another listener.
struct NewMenuCreation::Listeners {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::uint64_t next = 1;
};

NewMenuCreation::NewMenuCreation(Gtk::Widget& host, engine::Ref ref)
    : host_(WidgetHandle::track(host)), ref_(std::move(ref)), listeners_(std::make_shared<Listeners>()) {}

NewMenuCreation::~NewMenuCreation() {
    // The running task and its callbacks use a bare this, so the scope is closed here, before the
    // members are destroyed.
    tasks_.close();
}

engine::Subscription NewMenuCreation::onChanged(std::function<void()> callback) {
    const std::uint64_t id = listeners_->next++;
    listeners_->callbacks[id] = std::move(callback);
    std::weak_ptr<Listeners> weak = listeners_;
    return engine::Subscription([weak, id] {
        if (auto listeners = weak.lock()) listeners->callbacks.erase(id);
    });
}

void NewMenuCreation::setCreating(bool creating) {
    // Listeners hear real changes only. run() counts on this: after a callback has cleared the
    // flag, its own setCreating(false) stays silent.
    if (creating_ == creating) return;
    creating_ = creating;
    auto callbacks = listeners_->callbacks;  // a listener may unsubscribe
    for (auto& [id, callback] : callbacks) {
        // The loop walks a copy, so the live map decides. If listener 1 removes listener 2, the
        // copy still holds 2 but count(2) is 0 and it is skipped. A listener added during the loop
        // waits for the next change.
        if (listeners_->callbacks.count(id)) callback();
    }
}

void NewMenuCreation::start(std::function<void()> onCreated, std::function<void(const std::string&)> onCreateFailed) {
    if (creating_) return;
    // Set before the task is spawned, so a second start() is turned away even if the first has not
    // got far yet.
    setCreating(true);
    tasks_.spawn(run(std::move(onCreated), std::move(onCreateFailed)));
}

// The outcome arrives either through the handler's callbacks or as an exception, which is turned
// into text for onCreateFailed at the end.
engine::Future<void> NewMenuCreation::run(std::function<void()> onCreated,
                                          std::function<void(const std::string&)> onCreateFailed) {
    std::exception_ptr failure;
    try {
        Gtk::Widget* host = host_.get();
        // Caught below like any other failure, so the caller gets "Failed to create assessment:
        // The page has gone".
        if (!host) throw std::runtime_error("The page has gone");
        const AssessmentCreationHandler handler = createAssessmentCreationHandler(*host, ref_);
        AssessmentCreationCallbacks callbacks;
        callbacks.onSuccess = [this, onCreated] {
            // Cleared first, so that creating() is already false when the caller's callback runs.
            setCreating(false);
            if (onCreated) onCreated();
        };
        // onCreateFailed is copied into the lambda, not moved, because the end of run() may still
        // need it.
        callbacks.onError = [this, onCreateFailed](const std::string& text) {
            setCreating(false);
            if (onCreateFailed) onCreateFailed(text);
        };
        callbacks.onCancelled = [this] { setCreating(false); };
        co_await handler.handleAssessmentCreation(AssessmentCreationContext::standalone(), std::move(callbacks));
    } catch (...) {
        failure = std::current_exception();
    }
    // Also covers a handler that throws or returns without calling back. The failure is reported
    // after this, in the same order as in the callbacks.
    setCreating(false);
    if (failure && onCreateFailed) onCreateFailed("Failed to create assessment: " + vondi::errorText(failure));
}

namespace {

Gtk::Widget* icon(const char* name, int size) {
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    glyph->set_valign(Gtk::ALIGN_CENTER);
    return glyph;
}

// The caller picks the colour because the ground differs: onPrimary on the filled face, primary in
// the menu row.
Gtk::Spinner* spinner(int size, const std::string& name, vondi::Argb colour) {
    auto* busy = Gtk::manage(new Gtk::Spinner());
    busy->set_name(name);
    busy->set_size_request(size, size);
    busy->set_valign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*busy, "busy-colour", "* { color: " + vondi::cssColor(colour) + "; }");
    busy->start();
    return busy;
}

// A menu row: leading icon (or spinner), then the text.
Gtk::Button* menuEntry(const std::string& name, Gtk::Widget* leading, const std::string& text) {
    auto* row = Gtk::manage(new Gtk::Button());
    row->set_name(name);
    row->set_relief(Gtk::RELIEF_NONE);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    line->pack_start(*leading, false, false);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_xalign(0);
    line->pack_start(*label, true, true);
    row->add(*line);
    vondi::setOwnStylesheet(*row, "new-menu-row", "button { padding: 8px 14px; border-radius: 6px; }");
    row->show_all();
    return row;
}

}  // namespace

NewMenuButton::NewMenuButton(engine::Ref ref, NewMenuButtonOptions options)
    : View(ref, Gtk::ORIENTATION_HORIZONTAL, 0), options_(std::move(options)) {
    set_name("new_menu_button_host");
    // With a holder of its own the button is also the host, so a creation then ends with the
    // button.
    creation_ = options_.creation ? options_.creation : std::make_shared<NewMenuCreation>(*this, ref);
    face_ = Gtk::manage(new Gtk::Button());
    face_->set_name("new_menu_button");
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    line->set_halign(Gtk::ALIGN_CENTER);
    // A slot of its own for the icon or spinner: fillFace() can swap it without disturbing the
    // label and arrow.
    leading_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    line->pack_start(*leading_, false, false);
    auto* label = Gtk::manage(new Gtk::Label("New"));
    label->set_name("new_menu_button_label");
    line->pack_start(*label, false, false);
    line->pack_start(*icon("arrow_drop_down", 18), false, false);
    face_->add(*line);
    pack_start(*face_, false, false);
    if (options_.style == NewMenuButtonStyle::large) {
        face_->set_size_request(260, 56);
    } else {
        face_->set_size_request(-1, 36);
    }
    // Calls fillFace(), so creation_, face_ and leading_ must be set by now.
    restyle();
    face_->signal_clicked().connect([this] { toggleMenu(); });
    show_all();
}

// Built before it has a place, the button takes its colours again once it
// is shown under a theme, and whenever that theme changes.
void NewMenuButton::restyle() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const std::string colours = "background-image: none; background-color: " + vondi::cssColor(scheme.primary) +
                                "; color: " + vondi::cssColor(scheme.onPrimary) + "; border: none;";
    if (options_.style == NewMenuButtonStyle::large) {
        vondi::setOwnStylesheet(*face_, "new-menu-face",
                                "button { " + colours + " border-radius: " + std::to_string(int(vondi::AppShape::md)) +
                                    "px; font-size: 16px; font-weight: 600; padding: 0 24px;"
                                    " box-shadow: 0 1px 3px rgba(0,0,0,0.3); }");
    } else {
        vondi::setOwnStylesheet(*face_, "new-menu-face",
                                "button { " + colours + " border-radius: " + std::to_string(int(vondi::AppShape::sm)) +
                                    "px; padding: 0 12px; }");
    }
    fillFace();
    if (menu_) fillMenu();
}

NewMenuButton::~NewMenuButton() {
    // The unmap handler writes to this object's members, so it is cut off before the popover is
    // cancelled.
    menuUnmapped_.disconnect();
    popover_.cancel();
}

void NewMenuButton::onMount() {
    restyle();
    themeChanged_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { restyle(); });
    creationChanged_ = creation_->onChanged([this] {
        fillFace();
        if (menu_) fillMenu();
    });
    listenToEnabledImports(ref(), [this](const std::string& id, bool enabled) {
        // Recorded even while the menu is closed, so that the next one opened shows it.
        enabledImports_[id] = enabled;
        if (menu_) fillMenu();
    });
}

void NewMenuButton::fillFace() {
    // gtkmm keeps a managed widget alive when it is removed from its container, so the old child
    // is deleted by hand.
    for (Gtk::Widget* child : leading_->get_children()) leading_->remove(*child), delete child;
    Gtk::Widget* leading = nullptr;
    if (creation_->creating()) {
        leading = spinner(options_.iconSize, "new_menu_button_spinner", vondi::appThemeOf(*this).colorScheme.onPrimary);
    } else {
        leading = icon("add", options_.iconSize);
        leading->set_name("new_menu_button_icon");
    }
    leading_->pack_start(*leading, false, false);
    // The constructor's show_all() does not reach a child added later.
    leading->show();
}

void NewMenuButton::toggleMenu() {
    if (menu_) {
        closeMenu();
        return;
    }
    menu_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    menu_->set_name("new_menu");
    forgetMenuRows();
    menu_->set_border_width(6);
    fillMenu();
    // Escape or a press outside closes it too.
    menuUnmapped_ = menu_->signal_unmap().connect([this] {
        // Drops pointers only. menu_ doubles as the open flag, so the next press builds a new box.
        menu_ = nullptr;
        forgetMenuRows();
    });
    popover_ = engine::ui::showPopover(*face_, *menu_);
}

void NewMenuButton::closeMenu() {
    // Disconnected first, so the handler does not run for a close made here; the state is cleared
    // before the popover goes.
    menuUnmapped_.disconnect();
    menu_ = nullptr;
    forgetMenuRows();
    popover_.cancel();
}

void NewMenuButton::forgetMenuRows() {
    createRow_ = nullptr;
    importRows_.clear();
    importsShown_ = false;
    voiceRow_ = nullptr;
    menuImports_.clear();
}

void NewMenuButton::fillMenu() {
    const bool busy = creation_->creating();
    // A key for the enabled imports in entry order: a, b and c with b off give "|a|c". An id not
    // yet reported counts as off.
    std::string imports;
    for (const auto& entry : jobImportEntries()) {
        if (enabledImports_[entry.integrationId]) imports += std::string("|") + entry.integrationId;
    }
    // Rows are made again only where what they show changed: a click in flight
    // never lands on a row just replaced by an equal one.
    if (!createRow_ || busy != menuBusy_) {
        menuBusy_ = busy;
        Gtk::Widget* leading =
            busy ? spinner(16, "new_menu_new_assessment_spinner", vondi::appThemeOf(*this).colorScheme.primary)
                 : icon("add", 16);
        auto* create = menuEntry("new_menu_new_assessment", leading, "New Assessment");
        create->set_sensitive(!busy);
        create->signal_clicked().connect([this] { newAssessment(); });
        if (createRow_) menu_->remove(*createRow_), delete createRow_;
        createRow_ = create;
        menu_->pack_start(*create, false, false);
        // pack_start() appends, so a row rebuilt in an open menu has to be moved back to the top.
        menu_->reorder_child(*create, 0);
    }
    if (!importsShown_ || imports != menuImports_) {
        importsShown_ = true;
        menuImports_ = imports;
        for (Gtk::Button* row : importRows_) menu_->remove(*row), delete row;
        importRows_.clear();
        const auto& entries = jobImportEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!enabledImports_[entries[i].integrationId]) continue;
            auto* row = menuEntry(std::string("new_menu_import_") + entries[i].integrationId, icon("download", 16),
                                  entries[i].label);
            // i is the place in jobImportEntries(), not among the visible rows: with entries 0 and
            // 2 enabled, the second row passes 2.
            row->signal_clicked().connect([this, i] { import(i); });
            menu_->pack_start(*row, false, false);
            // Row 0 is the assessment, so the first import goes to 1 and the second to 2, ahead of
            // a voice row already there.
            menu_->reorder_child(*row, static_cast<int>(1 + importRows_.size()));
            importRows_.push_back(row);
        }
    }
    if (!voiceRow_) {
        voiceRow_ = menuEntry("new_menu_voice_recording", icon("mic", 16), "Voice Recording");
        voiceRow_->signal_clicked().connect([this] { voiceRecording(); });
        menu_->pack_start(*voiceRow_, false, false);
    }
    menu_->show_all();
}

void NewMenuButton::newAssessment() {
    // start() would refuse too, but checking here leaves the menu open.
    if (creation_->creating()) return;
    closeMenu();
    creation_->start(options_.onCreated, options_.onCreateFailed);
}

void NewMenuButton::import(std::size_t index) {
    closeMenu();
    spawn(jobImportEntries()[index].open(*this));
}

void NewMenuButton::voiceRecording() {
    closeMenu();
    // Without a router the press just closes the menu.
    if (auto router = engine::routerOf(*this)) router->go("/voice-recording");
}

}  // namespace quillory
