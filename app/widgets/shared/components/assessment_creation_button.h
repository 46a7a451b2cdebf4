#pragma once

// The button that starts an assessment's creation from a screen: "Create
// Assessment" for a claim event, "New Assessment" otherwise. A press opens the
// creation flow once (a spinner while it runs, the button disabled); the
// owner's callback runs once after a creation, before the flow navigates.
// Named "assessment_creation_button" (icon "assessment_creation_button_icon",
// spinner "assessment_creation_button_spinner").

#include "app/widgets/shared/assessment_creation_context.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/button.h>

#include <functional>
#include <memory>
#include <optional>

namespace Gtk {
class Label;
class Spinner;
class Stack;
class Widget;
}  // namespace Gtk

namespace quillory {

class AssessmentCreationHandler;
struct AssessmentCreationCallbacks;

class AssessmentCreationButton : public engine::ui::View<Gtk::Button> {
public:
    // How the flow runs; the handler's own by default (tests give another).
    using Run = std::function<engine::Future<void>(const AssessmentCreationHandler&, AssessmentCreationContext,
                                                   AssessmentCreationCallbacks)>;

    AssessmentCreationButton(engine::Ref ref, AssessmentCreationContext context, std::function<void()> onCreated,
                             Run run = {});
    ~AssessmentCreationButton() override;

    // The button for the property's creation context.
    static AssessmentCreationButton* forProperty(engine::Ref ref, std::function<void()> callback,
                                                 vondi::PropertyPtr property);

    bool busy() const { return busy_; }

private:
    void onMount() override;
    void press();
    engine::Future<void> create();
    void setBusy(bool busy);

    AssessmentCreationContext context_;
    std::function<void()> onCreated_;
    Run run_;
    std::unique_ptr<AssessmentCreationHandler> handler_;
    Gtk::Stack* lead_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    Gtk::Spinner* spinner_ = nullptr;
    bool busy_ = false;
    // Callbacks that outlive the button find it gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillory
