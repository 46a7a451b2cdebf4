/*
 * Checks a logo's extension and then its size, stores it through BaseUploadService, and patches
 * the company record with the stored object's id. updateUserLogo awaits uploadCompanyLogo first,
 * because the patch body needs the id that the store gives back. A failed check or upload
 * therefore leaves the company record untouched.
 */
#include "vondi_common/uploads/company_logo_upload_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace vondi {

namespace {

constexpr std::array<std::string_view, 6> kLogoExtensions = {"jpg", "jpeg", "png", "gif", "webp", "svg"};

}  // namespace

engine::Future<S3Object> CompanyLogoUploadService::uploadCompanyLogo(std::shared_ptr<const PlatformFile> file,
                                                                     std::string companyId) {
    // The store names the object by its content's hash, so the company does
    // not change where it lands.
    (void)companyId;
    // Lower-casing lets "PNG" match "png". A file without an extension becomes the empty string,
    // which is not in the list and is refused.
    const std::string extension = lowerAscii(file->extension().value_or(""));
    if (std::find(kLogoExtensions.begin(), kLogoExtensions.end(), extension) == kLogoExtensions.end()) {
        std::string allowed;
        // The separator goes before each type but the first, giving "jpg, jpeg, png, gif, webp,
        // svg".
        for (std::string_view type : kLogoExtensions) allowed += (allowed.empty() ? "" : ", ") + std::string(type);
        throw ArgumentError("Invalid file type. Allowed types: " + allowed);
    }
    // The limit is inclusive: 2,097,152 bytes pass and 2,097,153 are refused.
    if (co_await file->length() > kMaxLogoBytes) throw ArgumentError("File size exceeds 2MB limit");
    co_return co_await BaseUploadService::uploadToS3(BaseUploadService::getContentType(extension), std::move(file));
}

engine::Future<UserPtr> CompanyLogoUploadService::updateUserLogo(std::shared_ptr<const PlatformFile> file,
                                                                 UserPtr user) {
    const std::string userId = user->id;
    S3Object stored = co_await uploadCompanyLogo(std::move(file), userId);
    std::shared_ptr<HttpClientWrapper> http = co_await readSharedHttpClient();
    PatchOptions options;
    options.operationName = "updateCompanyLogo";
    // Only the object's id is sent as the avatar, so the object must already be stored when this
    // request goes out.
    HttpResponse reply = co_await http->patch(apiUrl({"companies", userId}),
                                              HttpBody(Json::object({{"avatar", Json::object({{"id", stored.id}})}})),
                                              std::move(options));
    co_return User::fromJson(reply.json());
}

}  // namespace vondi
