#pragma once

// Short recordings to text through the backend's transcription endpoint.

#include "engine/async/future.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class AudioTranscriptionApi {
public:
    using TokenSupplier = std::function<engine::Future<std::optional<std::string>>()>;
    using UserIdSupplier = std::function<std::optional<std::string>()>;

    AudioTranscriptionApi(TokenSupplier token, UserIdSupplier userId);

    // The trimmed text; empty for no samples or any failed exchange (logged).
    // A failing token supplier, or no user id (StateError), is thrown and
    // nothing is sent.
    engine::Future<std::string> transcribe(std::vector<float> samples);

    static constexpr const char* kPath = "/v1/audio/transcriptions";

private:
    TokenSupplier token_;
    UserIdSupplier userId_;
};

}  // namespace vondi
