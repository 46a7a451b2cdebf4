#pragma once

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct HttpResponse;

// A crop in fractions of the image's width and height: the whole image is
// left 0, top 0, right 1, bottom 1.
struct BrandLogoCropRect {
    double left = 0;
    double top = 0;
    double right = 1;
    double bottom = 1;
};

// A company's logo for report letterheads.
class BrandLogo {
public:
    std::string id;
    std::optional<std::string> name;
    // Where the logo image is shown from.
    std::optional<std::string> imageUrl;

    explicit BrandLogo(std::string id, std::optional<std::string> name = std::nullopt,
                       std::optional<std::string> imageUrl = std::nullopt)
        : id(std::move(id)), name(std::move(name)), imageUrl(std::move(imageUrl)) {}

    // JSON null and a missing or null "id" raise ArgumentError; a non-object
    // or a non-text "id", "name" or "imageUrl" raises TypeError.
    static BrandLogo fromJson(const Json& json);
    // "id", then "name" and "imageUrl" when set.
    Json toJson() const;

    bool operator==(const BrandLogo&) const = default;

    // The backend calls. Each reads the shared HTTP client through the
    // process-wide container: without one they fail with StateError and send
    // nothing. HTTP failures are ApiErrors.

    // GET /go-api/user/brand-logos.
    static engine::Future<std::vector<BrandLogo>> list();
    // POST /go-api/user/brand-logos with {"name", "imageId"}; imageId names a stored image.
    static engine::Future<BrandLogo> create(std::string imageId, std::string name);
    // POST /go-api/user/brand-logos/<id>/crop with {"x", "y", "width", "height"}.
    static engine::Future<BrandLogo> crop(BrandLogoCropRect rect, std::string logoId);
    // DELETE /go-api/user/brand-logos/<id>; the reply body is ignored.
    static engine::Future<void> del(std::string logoId);

    // A list reply: an empty body or null is no logos; otherwise it must be a
    // JSON list (else TypeError), whose non-objects are skipped.
    static std::vector<BrandLogo> readListReply(const HttpResponse& reply);
    // A create or crop reply: it must be a JSON object (else TypeError).
    static BrandLogo readLogoReply(const HttpResponse& reply);
};

}  // namespace vondi
