#pragma once

// The delivery project linked to an assessment: opened from here, or created
// from the assessment when there is none yet.

#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <string>

namespace Gtk {
class Button;
class Spinner;
}  // namespace Gtk

namespace engine {
template <typename T>
class Future;
}

namespace quillory {

class LinkedProjectPanel : public engine::ui::View<Gtk::Box> {
public:
    LinkedProjectPanel(engine::Ref ref, std::string assessmentId);

    bool creating() const { return creating_; }

private:
    void onMount() override;
    void setBody(Gtk::Widget* body);
    void showCreate();
    // The create button as the creating flag says: off with its spinner while on.
    void showCreating();
    engine::Future<void> create();
    void openProject(const std::string& projectId);

    std::string assessmentId_;
    Gtk::Box* header_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Button* createButton_ = nullptr;
    Gtk::Spinner* createSpinner_ = nullptr;
    Gtk::Widget* createIcon_ = nullptr;
    bool creating_ = false;
};

}  // namespace quillory
