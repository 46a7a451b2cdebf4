#include "app/models/custom_prompt.h"

#include "vondi_common/models/json_read.h"

namespace quillory {

namespace {

std::optional<vondi::DateTime> optionalTime(const vondi::Json& json, std::string_view key) {
    auto text = vondi::optionalText(json, key);
    return text ? vondi::DateTime::tryParse(*text) : std::nullopt;
}

}  // namespace

CustomPrompt CustomPrompt::fromJson(const vondi::Json& json) {
    vondi::requireObject(json);
    CustomPrompt out;
    out.id = vondi::optionalText(json, "id").value_or("");
    out.name = vondi::optionalText(json, "name").value_or("");
    out.content = vondi::optionalText(json, "content").value_or("");
    out.createdAt = optionalTime(json, "createdAt");
    out.updatedAt = optionalTime(json, "updatedAt");
    return out;
}

}  // namespace quillory
