#pragma once

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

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
};

}  // namespace vondi
