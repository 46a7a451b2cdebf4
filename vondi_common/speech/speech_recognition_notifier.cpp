/*
 * Mirrors the speech service's streams into one state value and relays start and stop to the
 * service. build() hands the service its token and user id suppliers, attaches three listeners and
 * only then asks for the model status. The listening flag and the segments come back through the
 * streams, while an exception from start or stop ends here as an error message in the state.
 */
#include "vondi_common/speech/speech_recognition_notifier.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/error_text.h"

#include <exception>
#include <memory>
#include <utility>

namespace vondi {

namespace {

// The controller is locked when a token is wanted, not when the supplier is made; the local
// pointer then keeps it alive across the wait. A controller that is gone gives no token.
engine::Future<std::optional<std::string>> accessTokenOf(std::weak_ptr<AuthController> weak) {
    auto auth = weak.lock();
    if (!auth) co_return std::nullopt;
    co_return co_await auth->getAccessToken();
}

}  // namespace

// An absent argument keeps the old field, so an error is cleared by passing an empty string, not
// by leaving it out.
SpeechRecognitionState SpeechRecognitionState::copyWith(std::optional<ModelStatus> newModelStatus,
                                                        std::optional<bool> newIsListening,
                                                        std::optional<std::vector<TranscriptSegment>> newSegments,
                                                        std::optional<std::string> newErrorMessage) const {
    return {newModelStatus.value_or(modelStatus), newIsListening.value_or(isListening),
            newSegments ? std::move(*newSegments) : segments, newErrorMessage ? std::move(*newErrorMessage) : errorMessage};
}

SpeechRecognitionNotifier::SpeechRecognitionNotifier(SpeechRecognitionService* service)
    : service_(service ? *service : SpeechRecognitionService::instance()) {}

SpeechRecognitionState SpeechRecognitionNotifier::build() {
    // Held weakly because the service stores the suppliers until the next configure(), and must
    // not keep the controller alive that long.
    std::weak_ptr<AuthController> auth = ref().read(authControllerProvider.notifier());
    service_.configure([auth] { return accessTokenOf(auth); },
                       [auth]() -> std::optional<std::string> {
                           const auto controller = auth.lock();
                           const UserPtr user = controller ? controller->currentUser() : nullptr;
                           if (!user) return std::nullopt;
                           return user->id;
                       });
    // Shared so that the dispose callback can own the subscriptions; the listeners capture a raw
    // this and must not outlast the notifier.
    auto subscriptions = std::make_shared<std::vector<engine::Subscription>>();
    subscriptions->push_back(service_.modelStatusStream().listen([this](const ModelStatus& status) {
        // The service writes lastError() before it sends the error status, so the text is current
        // here. Every other status wipes the message.
        setState(state().copyWith(status, std::nullopt, std::nullopt,
                                  status == ModelStatus::error ? service_.lastError() : std::string()));
    }));
    subscriptions->push_back(service_.listeningStream().listen(
        [this](const bool& listening) { setState(state().copyWith(std::nullopt, listening)); }));
    subscriptions->push_back(service_.segmentsStream().listen([this](const std::vector<TranscriptSegment>& segments) {
        setState(state().copyWith(std::nullopt, std::nullopt, segments));
    }));
    ref().onDispose([subscriptions] { subscriptions->clear(); });
    auto checking = service_.checkModelStatus();
    checking.ignoreError();
    return SpeechRecognitionState{};
}

engine::Future<void> SpeechRecognitionNotifier::startSimpleListening() {
    // Keeps the notifier alive while the coroutine waits; mounted() then tells whether its state
    // may still be set.
    auto self = shared_from_this();
    // Clears the last dictation before the service is asked, so a refused start also leaves an
    // empty list.
    setState(state().copyWith(std::nullopt, std::nullopt, std::vector<TranscriptSegment>{}, std::string()));
    std::exception_ptr failure;
    try {
        co_await service_.startSimpleListening();
        if (mounted()) setState(state().copyWith(std::nullopt, true));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    logError("[Speech] startSimpleListening error: " + errorText(failure));
    if (mounted()) setState(state().copyWith(std::nullopt, false, std::nullopt, errorText(failure)));
}

engine::Future<std::vector<TranscriptSegment>> SpeechRecognitionNotifier::stopListening() {
    auto self = shared_from_this();
    std::exception_ptr failure;
    try {
        SpeechStopResult result = co_await service_.stopListening();
        co_return std::move(result.segments);
    } catch (...) {
        failure = std::current_exception();
    }
    // The listening flag is left alone: the service lowers it before any step of the stop that can
    // fail.
    if (mounted()) setState(state().copyWith(std::nullopt, std::nullopt, std::nullopt, errorText(failure)));
    co_return std::vector<TranscriptSegment>{};
}

const engine::NotifierProvider<SpeechRecognitionNotifier> speechRecognitionProvider =
    engine::notifierProvider<SpeechRecognitionNotifier>("speechRecognitionProvider");

}  // namespace vondi
