#pragma once

// Creating an assessment for a screen: the creation dialog opened over it,
// or, for a claim, the assessment created at once with the claim's photos
// copied into it and a summary written in the background. Errors go to the
// caller's error callback, else to an error toast; every one is logged.

#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/components/widget_handle.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"

#include <functional>
#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class AssessmentCreationService;

// What a creation tells its caller; each is optional.
struct AssessmentCreationCallbacks {
    std::function<void()> onSuccess{};
    std::function<void()> onCancelled{};
    // The error text; given, no toast is shown.
    std::function<void(const std::string&)> onError{};
};

class AssessmentCreationHandler {
public:
    using Callback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::string&)>;
    using Callbacks = AssessmentCreationCallbacks;

    AssessmentCreationHandler(Gtk::Widget& context, engine::Ref ref,
                              std::shared_ptr<AssessmentCreationService> service);

    // Completes when the flow is over; flow errors are reported, never raised.
    engine::Future<void> handleAssessmentCreation(AssessmentCreationContext context, Callbacks callbacks = {}) const;

    // Completes once the assessment exists and the navigation has started;
    // the photo copies and the summary go on in the application's scope,
    // after the screen has gone too, and touch no widget.
    engine::Future<void> handleDirectClaimAssessmentCreation(AssessmentCreationContext context, ErrorCallback onError,
                                                             Callback onSuccess = {}) const;

    // The tender screen for a tender assessment, else the assessment screen;
    // nothing once the screen has gone.
    void navigateToAssessment(const vondi::AssessmentPtr& assessment) const;

    // The context with the account's country (the company's, else the
    // user's) unless it has one already or the account has none.
    AssessmentCreationContext withAccountCountry(const AssessmentCreationContext& context) const;

private:
    static engine::Future<void> runCreation(AssessmentCreationHandler self, AssessmentCreationContext context,
                                            Callbacks callbacks);
    static engine::Future<void> runDirectClaim(AssessmentCreationHandler self, AssessmentCreationContext context,
                                               ErrorCallback onError, Callback onSuccess);
    void reportError(const std::string& text, const ErrorCallback& onError) const;

    WidgetHandle context_;
    // Releases the context once its page has left the router's stack.
    std::shared_ptr<engine::Subscription> pageLeft_;
    engine::Ref ref_;
    std::shared_ptr<AssessmentCreationService> service_;
};

// The handler of the screen that context belongs to.
AssessmentCreationHandler createAssessmentCreationHandler(Gtk::Widget& context, engine::Ref ref);

// Tests: when set, a creation flow hands its checked context to this instead of
// opening the dialog, and succeeds once it completes (a failure is reported as
// the dialog's would be). Unset by default; an empty function unsets it.
using AssessmentCreationScript = std::function<engine::Future<void>(const AssessmentCreationContext& context)>;
void setAssessmentCreationScript(AssessmentCreationScript script);

}  // namespace quillory
