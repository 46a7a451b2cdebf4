/*
 * Decodes the body of a refused image deletion and wraps it in an exception that callers can
 * catch, read and print.
 */
#include "app/services/api/image_delete_conflict.h"

#include "vondi_common/models/json_read.h"

namespace quillory {

ImageDeleteConflict ImageDeleteConflict::fromJson(const Json& json) {
    vondi::requireObject(json);
    ImageDeleteConflict conflict;
    // A missing flag reads as true, so an empty object {} still asks for confirmation, with zero
    // counts and cost.
    conflict.requiresConfirmation = vondi::optionalBool(json, "requiresConfirmation").value_or(true);
    conflict.damageItemCount = vondi::optionalInt(json, "damageItemCount").value_or(0);
    conflict.lineItemCount = vondi::optionalInt(json, "lineItemCount").value_or(0);
    conflict.totalCost = vondi::optionalDouble(json, "totalCost").value_or(0);
    return conflict;
}

// The text is stored, so the pointer from what() stays valid as long as the exception does.
ImageDeleteConflictException::ImageDeleteConflictException(ImageDeleteConflict conflict)
    : conflict_(conflict),
      text_(std::string("ImageDeleteConflictException: requiresConfirmation=") +
            (conflict.requiresConfirmation ? "true" : "false")) {}

}  // namespace quillory
