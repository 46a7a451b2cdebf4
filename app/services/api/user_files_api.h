#pragma once

// The product's own user-file calls: renaming a file, and registering an
// uploaded object as a file of the user.

#include "engine/async/future.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

class UserFilesApi {
public:
    explicit UserFilesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // The name the server now holds.
    engine::Future<std::string> updateName(std::string fileId, std::string name) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

// Sent on its own with the caller's access token: no retry, no cookies, no
// time limit. Never fails: any failure is logged and gives none.
engine::Future<std::optional<std::string>> registerUserFile(std::string accessToken, std::string contentType,
                                                            std::int64_t fileSize, std::string displayName,
                                                            std::string bucket, std::string key);

}  // namespace quillory
