#pragma once

// Uploading a company's logo image as a stored object, within the logo
// types and size limit, and setting it as the company's avatar.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vondi {

class PlatformFile;
class S3Object;

class CompanyLogoUploadService {
public:
    static constexpr std::int64_t kMaxLogoBytes = 2'097'152;

    // Refuses a file whose extension (any case) is not jpg, jpeg, png, gif,
    // webp or svg with "Invalid file type. Allowed types: …", and one above
    // 2 MiB with "File size exceeds 2MB limit"; otherwise stores it
    // content-addressed with the type of its extension. Other failures pass on.
    static engine::Future<S3Object> uploadCompanyLogo(std::shared_ptr<const PlatformFile> file,
                                                      std::string companyId);
    // The logo uploaded under the user's id, then set as the company's
    // avatar; the account as the server gives it back. Failures pass on.
    static engine::Future<UserPtr> updateUserLogo(std::shared_ptr<const PlatformFile> file, UserPtr user);
};

}  // namespace vondi
