#pragma once

// The dashboard's "New" drop-down: a new assessment through the creation
// handler, the imports of the connected job systems and the voice recorder.
// It stands in the page-action bar (small) and in the first-assessment
// welcome (large).
//
// Named "new_menu_button" with "new_menu_button_icon" or, while creating,
// "new_menu_button_spinner", and "new_menu_button_label"; the open menu
// "new_menu" holds "new_menu_new_assessment" (its spinner
// "new_menu_new_assessment_spinner"), "new_menu_import_<integration id>" and
// "new_menu_voice_recording".

#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/subscription.h"
#include "engine/async/task_scope.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Gtk {
class Button;
}

namespace quillory {

// Whether an assessment is being created from a "New" button. The page that
// shows the button keeps it, so a button built afresh (the page-action bar
// builds its actions anew on every change) still shows the creation that runs.
class NewMenuCreation {
public:
    // The creation dialog opens over host; the run ends with this holder,
    // and none starts once host has gone.
    NewMenuCreation(Gtk::Widget& host, engine::Ref ref);
    ~NewMenuCreation();
    NewMenuCreation(const NewMenuCreation&) = delete;
    NewMenuCreation& operator=(const NewMenuCreation&) = delete;

    bool creating() const { return creating_; }
    engine::Subscription onChanged(std::function<void()> callback);

    // A standalone assessment through the creation handler; ignored while one
    // runs. A dismissed dialog only ends the busy state.
    void start(std::function<void()> onCreated, std::function<void(const std::string&)> onCreateFailed);

private:
    engine::Future<void> run(std::function<void()> onCreated, std::function<void(const std::string&)> onCreateFailed);
    void setCreating(bool creating);

    struct Listeners;
    WidgetHandle host_;
    engine::Ref ref_;
    bool creating_ = false;
    std::shared_ptr<Listeners> listeners_;
    engine::TaskScope tasks_;
};

enum class NewMenuButtonStyle {
    small,  // filled, at least 36 px high, small corners
    large,  // primary, at least 260 × 56, medium corners, title-sized label, raised
};

struct NewMenuButtonOptions {
    std::function<void()> onCreated{};
    std::function<void(const std::string&)> onCreateFailed{};
    NewMenuButtonStyle style = NewMenuButtonStyle::small;
    // The leading icon's and the busy spinner's size: 16 in the bar, 22 in the welcome.
    int iconSize = 16;
    // The page's holder; without one the button keeps its own.
    std::shared_ptr<NewMenuCreation> creation{};
};

class NewMenuButton : public engine::ui::View<Gtk::Box> {
public:
    NewMenuButton(engine::Ref ref, NewMenuButtonOptions options);
    ~NewMenuButton() override;

    bool menuOpen() const { return menu_ != nullptr; }
    bool creating() const { return creation_->creating(); }

private:
    void onMount() override;
    void restyle();
    void toggleMenu();
    void closeMenu();
    void forgetMenuRows();
    void fillFace();
    void fillMenu();
    void newAssessment();
    void import(std::size_t index);
    void voiceRecording();

    NewMenuButtonOptions options_;
    std::shared_ptr<NewMenuCreation> creation_;
    std::map<std::string, bool> enabledImports_;
    Gtk::Button* face_ = nullptr;
    Gtk::Box* leading_ = nullptr;
    Gtk::Box* menu_ = nullptr;
    // The open menu's rows and what they show.
    Gtk::Button* createRow_ = nullptr;
    std::vector<Gtk::Button*> importRows_;
    bool importsShown_ = false;
    Gtk::Button* voiceRow_ = nullptr;
    bool menuBusy_ = false;
    std::string menuImports_;
    sigc::connection menuUnmapped_;
    engine::Subscription popover_;
    engine::Subscription creationChanged_;
    engine::Subscription themeChanged_;
};

}  // namespace quillory
