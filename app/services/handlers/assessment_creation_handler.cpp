/*
 * Two flows lead from a screen to a new assessment. Both first fill in the account's country and
 * validate the context. One then opens the dialog and waits for its result; the other loads
 * defaults, posts the assessment for a claim at once and starts background work for photos and
 * summary. Both are static coroutines that own a copy of the handler, so the caller's handler may
 * go while they wait. The screen is reached through a shared handle that can become empty at any
 * suspension, so it is looked up again before each use. Outcomes reach the caller through
 * callbacks, after which a created assessment is navigated to.
 */
#include "app/services/handlers/assessment_creation_handler.h"

#include "app/core/build_context_extensions.h"
#include "app/services/api/assessment_images_api.h"
#include "app/services/handlers/claim_summary_prompt.h"
#include "app/services/providers/company_providers.h"
#include "app/widgets/shared/assessment_creation_service.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "engine/async/task_scope.h"
#include "engine/router/page_scope.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/state/scopes.h"
#include "vondi_common/ai/prompt_config_service.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/api/assessments_api.h"
#include "vondi_common/providers/chat/go_agent_rest_service_provider.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/chat/go_agent_rest_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <any>
#include <exception>
#include <stdexcept>
#include <optional>
#include <utility>

namespace quillory {

namespace {

// A blank country counts as none, so that withAccountCountry goes on to the next account instead
// of settling on an empty string.
std::optional<std::string> presentCountry(const vondi::UserPtr& account) {
    if (!account || !account->country || account->country->empty()) return std::nullopt;
    return account->country;
}

// The current value of an account holder, read without waiting; none while
// it loads, failed, or nobody is signed in.
template <typename P>
vondi::UserPtr currentAccount(const engine::Ref& ref, const P& provider) {
    // A provider that throws on reading is treated like one without a value: the callers need an
    // account or nothing, and a missing country must not stop a creation.
    try {
        if (const auto* value = ref.read(provider).valueOrNull()) return *value;
    } catch (...) {
    }
    return nullptr;
}

// A tender assessment with id 42 gives /assessments/tender/42, any other category /assessments/42.
std::string assessmentLocation(const vondi::Assessment& assessment) {
    const std::string id = vondi::percentEncode(assessment.id);
    if (vondi::AssessmentType::fromString(assessment.category) == vondi::AssessmentType::tenderAssessment) {
        return "/assessments/tender/" + id;
    }
    return "/assessments/" + id;
}

// The claim's photos with a stored object, each created as an image of the
// new assessment; a failed copy leaves the others.
engine::Future<void> copyEventImagesToAssessment(std::shared_ptr<vondi::HttpClientWrapper> http, vondi::EventPtr event,
                                                 std::string assessmentId) {
    // These pointers lead into event->images, which the coroutine's own event pointer keeps alive;
    // the list must not be changed while they are in use.
    std::vector<const vondi::ClaimPhoto*> photos;
    for (const vondi::ClaimPhoto& photo : event->images) {
        if (photo.s3Object) photos.push_back(&photo);
    }
    if (photos.empty()) co_return;
    vondi::logInfo("Copying " + std::to_string(photos.size()) + " event images to assessment " + assessmentId);
    // Everything is passed as a parameter and nothing captured: parameters are kept in the
    // coroutine's frame, whereas captures would stay in the lambda object. Each copy catches its
    // own exception, so awaiting it does not throw.
    auto copyOne = [](std::shared_ptr<vondi::HttpClientWrapper> http, vondi::Json body,
                      std::string photoId) -> engine::Future<void> {
        std::exception_ptr failure;
        try {
            co_await AssessmentImagesApi(std::move(http)).create(std::move(body));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) vondi::logError("Failed to copy claim photo " + photoId + ": " + vondi::errorText(failure));
    };
    std::vector<engine::Future<void>> copies;
    for (const vondi::ClaimPhoto* photo : photos) {
        vondi::Json body = vondi::Json::object();
        body["assessment"] = vondi::Json::object({{"id", assessmentId}});
        // The new image refers to the photo's stored object by id; no picture data passes through
        // here.
        body["image"] = vondi::Json::object({{"id", photo->s3Object->id}});
        body["name"] = photo->name ? *photo->name : photo->displayName();
        if (photo->description) body["description"] = *photo->description;
        body["status"] = "SUCCEEDED";
        body["isChecked"] = true;
        copies.push_back(copyOne(http, std::move(body), photo->id));
    }
    // With three photos of which the second fails, copyOne logs that one and the third is still
    // awaited. The closing log line thus means that all copies have ended, not that all succeeded.
    for (auto& copy : copies) co_await copy;
    vondi::logInfo("Finished copying event images to assessment " + assessmentId);
}

// The conversation is an extra for the summary prompt, so a failure here is logged as a warning
// and gives an empty list; the summary is then written from the event alone.
engine::Future<std::vector<vondi::AgentMessage>> fetchAgentMessages(std::shared_ptr<vondi::GoAgentRestService> agent,
                                                                    std::string eventId) {
    std::exception_ptr failure;
    try {
        const vondi::AgentSession session = co_await agent->createSession(vondi::AgentType::build, eventId);
        // An empty session saves the second request.
        if (session.messageCount == 0) co_return std::vector<vondi::AgentMessage>{};
        co_return co_await agent->getMessages(session.sessionId);
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logWarning("Failed to fetch agent messages for event " + eventId + ": " + vondi::errorText(failure));
    co_return std::vector<vondi::AgentMessage>{};
}

// The scope is taken as a shared pointer so that the providers read through it stay reachable
// across the waits, long after the screen's own scope may have ended. Exceptions are left to
// loggingFailure, which wraps this call.
engine::Future<void> generateAndSetSummary(std::shared_ptr<engine::ListenerScope> scope,
                                           std::shared_ptr<vondi::GoAgentRestService> agent,
                                           std::shared_ptr<vondi::HttpClientWrapper> http, vondi::EventPtr event,
                                           std::string assessmentId) {
    vondi::logInfo("Generating summary for assessment " + assessmentId + " from event " + event->id);
    const std::vector<vondi::AgentMessage> conversation = co_await fetchAgentMessages(agent, event->id);
    const std::string prompt = buildClaimSummaryPrompt(*event, conversation);
    // Without a prompt the AI service is not even created, and the assessment keeps the summary it
    // has.
    if (prompt.empty()) {
        vondi::logWarning("No event data available for summary generation");
        co_return;
    }
    auto service = co_await vondi::AIServiceFactory::createFromPromptName("claim_summary", scope->ref());
    const vondi::AIResponse response = co_await service->getChatResponse({}, "", prompt);
    // An empty answer is not sent on, as the update would overwrite the summary with a blank.
    if (response.text.empty()) co_return;
    co_await vondi::AssessmentsApi(http).update(assessmentId, vondi::Json::object({{"summary", response.text}}));
    vondi::logInfo("Assessment summary generated for " + assessmentId);
}

// Turns a future that may raise into one that logs instead. This is what lets claimBackgroundWork
// await its two jobs one after the other without a failure of the first skipping the second.
engine::Future<void> loggingFailure(engine::Future<void> work, std::string prefix) {
    std::exception_ptr failure;
    try {
        co_await work;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) vondi::logError(prefix + vondi::errorText(failure));
}

// Both jobs are created before either is awaited, and both are awaited before this ends, so the
// spawned task covers the whole of the work. Neither depends on the other's result.
engine::Future<void> claimBackgroundWork(std::shared_ptr<engine::ListenerScope> scope,
                                         std::shared_ptr<vondi::GoAgentRestService> agent,
                                         std::shared_ptr<vondi::HttpClientWrapper> http, vondi::EventPtr event,
                                         std::string assessmentId) {
    auto copies = loggingFailure(copyEventImagesToAssessment(http, event, assessmentId),
                                 "Failed to copy event images to assessment: ");
    auto summary = loggingFailure(generateAndSetSummary(scope, agent, http, event, assessmentId),
                                  "Failed to generate assessment summary: ");
    co_await copies;
    co_await summary;
}

std::string flowPrefix(AssessmentCreationType type) {
    switch (type) {
        case AssessmentCreationType::standalone: return "Failed to prepare standalone assessment creation: ";
        case AssessmentCreationType::event: return "Failed to prepare event assessment creation: ";
        // Property has no wording of its own and falls to the general text below, as would a value
        // outside the enumeration. With no default label, a compiler's switch warning can point
        // out a type added later.
        case AssessmentCreationType::property: break;
    }
    return "Failed to prepare assessment creation: ";
}

}  // namespace

AssessmentCreationHandler::AssessmentCreationHandler(Gtk::Widget& context, engine::Ref ref,
                                                     std::shared_ptr<AssessmentCreationService> service)
    : context_(WidgetHandle::track(context)), ref_(std::move(ref)), service_(std::move(service)) {
    // The callback holds a copy of the handle and not this, because handlers are copied into the
    // coroutines and the one built here may be gone when the page leaves. Releasing through one
    // copy empties the context for all. The subscription is shared among the handler's copies for
    // the same reason.
    pageLeft_ =
        std::make_shared<engine::Subscription>(engine::onPageLeft(context, [handle = context_] { handle.release(); }));
}

AssessmentCreationHandler createAssessmentCreationHandler(Gtk::Widget& context, engine::Ref ref) {
    // Read before the constructor call below, where ref is moved from.
    auto service = ref.read(assessmentCreationServiceProvider);
    return AssessmentCreationHandler(context, std::move(ref), std::move(service));
}

namespace {
// A local static, built empty on first use; an empty function tests false in runCreation, which
// then opens the dialog.
AssessmentCreationScript& creationScript() {
    static AssessmentCreationScript script;
    return script;
}
}  // namespace

void setAssessmentCreationScript(AssessmentCreationScript script) { creationScript() = std::move(script); }

// The first country found wins: the context's own, then the company's, then the user's. A company
// with a blank country and a user with "NO" give "NO". Accounts are read as they stand, so one
// still loading contributes nothing.
AssessmentCreationContext AssessmentCreationHandler::withAccountCountry(
    const AssessmentCreationContext& context) const {
    if (context.userCountry()) return context;
    std::optional<std::string> country = presentCountry(currentAccount(ref_, companyProvider));
    if (!country) country = presentCountry(currentAccount(ref_, vondi::authControllerProvider));
    if (!country) return context;
    return context.withUserCountry(country);
}

// The log line comes first, so an error is recorded even when there is neither a callback nor a
// screen left to show a toast on.
void AssessmentCreationHandler::reportError(const std::string& text, const ErrorCallback& onError) const {
    vondi::logError("Assessment creation error: " + text);
    if (onError) {
        onError(text);
        return;
    }
    if (Gtk::Widget* context = context_.get()) BuildContextExtensions::showErrorToast(*context, text);
}

engine::Future<void> AssessmentCreationHandler::handleAssessmentCreation(AssessmentCreationContext context,
                                                                         Callbacks callbacks) const {
    // The handler is passed as a copy that the coroutine's frame then owns; a member coroutine
    // would hold only a pointer to this.
    return runCreation(*this, std::move(context), std::move(callbacks));
}

engine::Future<void> AssessmentCreationHandler::runCreation(AssessmentCreationHandler self,
                                                            AssessmentCreationContext context, Callbacks callbacks) {
    context = self.withAccountCountry(context);
    const ValidationResult checked = co_await AssessmentCreationService::validateCreationContext(context);
    if (!checked.isValid) {
        // The first validation error alone is shown; the general text covers a result that is
        // invalid but names no error.
        self.reportError(
            checked.errors.empty() ? std::string("Invalid assessment creation context") : checked.errors.front(),
            callbacks.onError);
        co_return;
    }
    // Looked up after the wait for validation, during which the page may have left. In that case
    // the flow ends with no callback called.
    Gtk::Widget* screen = self.context_.get();
    if (!screen) co_return;
    // A copy of the script, so that replacing or unsetting it during the wait does not destroy the
    // function being run. This path ends in an error or in success: it neither cancels nor
    // navigates.
    if (AssessmentCreationScript script = creationScript()) {
        std::exception_ptr scripted;
        try {
            co_await script(context);
        } catch (...) {
            scripted = std::current_exception();
        }
        if (scripted) {
            self.reportError(flowPrefix(context.creationType()) + vondi::errorText(scripted), callbacks.onError);
        } else if (callbacks.onSuccess) {
            callbacks.onSuccess();
        }
        co_return;
    }
    // Opening the dialog and waiting for it are separate steps so that their errors read
    // differently: a throw from the call itself is reported as a failure to prepare, one raised
    // while waiting as a failure to show. The optional carries the future from the first try block
    // to the second.
    std::optional<engine::Future<vondi::AssessmentPtr>> shown;
    std::exception_ptr failure;
    try {
        shown = AssessmentCreationDialog::show(*screen, self.ref_, context, nullptr, {}, false);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self.reportError(flowPrefix(context.creationType()) + vondi::errorText(failure), callbacks.onError);
        co_return;
    }
    vondi::AssessmentPtr created;
    try {
        created = co_await *shown;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        self.reportError("Failed to show assessment creation dialog: " + vondi::errorText(failure), callbacks.onError);
        co_return;
    }
    // A dialog that ends without an assessment and without an exception counts as cancelled.
    if (!created) {
        if (callbacks.onCancelled) callbacks.onCancelled();
        co_return;
    }
    // The caller hears of the success before the new page is pushed. Its callback may take the
    // screen away; navigateToAssessment looks the handle up afresh and then does nothing.
    if (callbacks.onSuccess) callbacks.onSuccess();
    self.navigateToAssessment(created);
}

void AssessmentCreationHandler::navigateToAssessment(const vondi::AssessmentPtr& assessment) const {
    Gtk::Widget* screen = context_.get();
    if (!screen || !assessment) return;
    std::exception_ptr failure;
    try {
        auto router = engine::routerOf(*screen);
        if (!router) throw std::runtime_error("No router above the screen");
        // The assessment travels with the route in a std::any holding a vondi::AssessmentPtr; a
        // receiver has to cast to exactly that type. The push is not awaited, so the catch below
        // sees just what the call itself throws.
        engine::unawaited(router->push(assessmentLocation(*assessment), std::any(assessment)));
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    vondi::logError("Navigation error: " + vondi::errorText(failure));
    // Second attempt with the plain assessment path, which needs no category. The screen is looked
    // up again because the first attempt may have cost it its page; without a router there is
    // nothing more to try.
    screen = context_.get();
    if (!screen) return;
    if (auto router = engine::routerOf(*screen)) {
        engine::unawaited(router->push("/assessments/" + vondi::percentEncode(assessment->id), std::any(assessment)));
    }
}

engine::Future<void> AssessmentCreationHandler::handleDirectClaimAssessmentCreation(AssessmentCreationContext context,
                                                                                    ErrorCallback onError,
                                                                                    Callback onSuccess) const {
    return runDirectClaim(*this, std::move(context), std::move(onError), std::move(onSuccess));
}

engine::Future<void> AssessmentCreationHandler::runDirectClaim(AssessmentCreationHandler self,
                                                               AssessmentCreationContext context, ErrorCallback onError,
                                                               Callback onSuccess) {
    // The country has to be settled before validation and before the defaults, which are loaded
    // for that country.
    context = self.withAccountCountry(context);
    const ValidationResult checked = co_await AssessmentCreationService::validateCreationContext(context);
    if (!checked.isValid) {
        self.reportError(
            checked.errors.empty() ? std::string("Invalid assessment creation context") : checked.errors.front(),
            onError);
        co_return;
    }
    std::exception_ptr failure;
    try {
        const vondi::Json defaults = co_await self.service_->loadDefaultConfigs(context.country());
        vondi::Json body = AssessmentCreationService::prepareDefaultAssessmentData(context, defaults);
        // The sign-in is read without waiting, so an account still loading is reported as not
        // authenticated. This and the missing claim below are checked before the create request,
        // so neither leaves an assessment behind.
        if (!currentAccount(self.ref_, vondi::authControllerProvider)) {
            self.reportError("User not authenticated", onError);
            co_return;
        }
        auto agent = co_await self.ref_.read(vondi::goAgentRestServiceProvider.future());
        auto http = co_await self.ref_.read(vondi::httpClientProvider.future());
        const vondi::EventPtr event = context.event();
        // Thrown inside the try, so it reaches the caller through the common report at the end.
        if (!event) throw std::invalid_argument("A claim assessment needs its claim");
        // Set after the defaults are prepared, so this claim replaces any event they carry.
        body["event"] = vondi::Json::object({{"id", event->id}});
        // The service answers with the user's role on the new assessment, and the assessment is
        // taken from it. A missing role and a role without an assessment are reported alike.
        const vondi::UserRolePtr role = co_await vondi::AssessmentsApi(http).create(std::move(body));
        const vondi::AssessmentPtr assessment = role ? role->assessment : nullptr;
        if (!assessment) {
            self.reportError("Assessment was not returned from API", onError);
            co_return;
        }
        if (onSuccess) onSuccess();
        self.navigateToAssessment(assessment);
        // The copies and the summary belong to the application, not to the
        // screen, which may go at once; they read through a scope of their own.
        auto scope = std::make_shared<engine::ListenerScope>(self.ref_);
        // The work receives shared pointers and a copy of the id, but neither the handler nor a
        // widget, so it does not depend on this coroutine or the screen.
        engine::applicationTasks().spawn(claimBackgroundWork(scope, agent, http, event, assessment->id));
    } catch (...) {
        failure = std::current_exception();
    }
    // The early returns above have already reported their error and do not come here, so a failure
    // is reported once.
    if (failure) self.reportError("Failed to create claim assessment: " + vondi::errorText(failure), onError);
}

}  // namespace quillory
