#pragma once

// Why the backend refused to delete an image: it still backs damage items
// and line items, which only a cascading delete removes with it.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <string>

namespace quillory {

using vondi::Json;

struct ImageDeleteConflict {
    bool requiresConfirmation = true;
    std::int64_t damageItemCount = 0;
    std::int64_t lineItemCount = 0;
    double totalCost = 0;

    static ImageDeleteConflict fromJson(const Json& json);
};

class ImageDeleteConflictException : public std::exception {
public:
    explicit ImageDeleteConflictException(ImageDeleteConflict conflict);

    const ImageDeleteConflict& conflict() const { return conflict_; }
    // "ImageDeleteConflictException: requiresConfirmation=true"
    std::string toString() const { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    ImageDeleteConflict conflict_;
    std::string text_;
};

}  // namespace quillory
