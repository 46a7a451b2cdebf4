#pragma once

// What the capture tests stand in with: a signed-in company user, and the
// real recorder whose state a test may also set outright (the queue
// delivering later).

#include "app/services/providers/voice_recording_provider.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"

#include <memory>
#include <optional>
#include <utility>

namespace quillory::capture_test {

class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("user-a", std::nullopt, std::nullopt, std::nullopt,
                                                vondi::UserType::company);
    }
};

class ShownVoice : public VoiceRecordingNotifier {
public:
    using VoiceRecordingNotifier::VoiceRecordingNotifier;
    void show(VoiceRecordingState state) { setState(std::move(state)); }
};

}  // namespace quillory::capture_test
