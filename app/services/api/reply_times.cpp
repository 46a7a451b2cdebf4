#include "app/services/api/reply_times.h"

#include "vondi_common/models/skeleton_model.h"

namespace quillory {

std::optional<vondi::DateTime> lenientTime(const vondi::Json& object, std::string_view key) {
    const vondi::Json* value = object.findMember(key);
    if (!value || !value->is_string()) return std::nullopt;
    try {
        return vondi::SkeletonModel::parseDateTime(value->get<std::string>());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quillory
