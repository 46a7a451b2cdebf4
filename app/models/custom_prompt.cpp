#include "app/models/custom_prompt.h"

#include "engine/async/clock.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

namespace {

vondi::DateTime timeOrNow(const vondi::Json& json, std::string_view key) {
    if (auto text = vondi::optionalText(json, key)) return vondi::DateTime::parse(*text);
    return vondi::DateTime::fromMicrosecondsSinceEpoch(engine::Clock::current().wallNowMicros());
}

}  // namespace

CustomPrompt CustomPrompt::fromJson(const vondi::Json& json) {
    vondi::requireObject(json);
    CustomPrompt out;
    out.id = vondi::optionalText(json, "id").value_or("");
    out.name = vondi::optionalText(json, "name").value_or("");
    out.content = vondi::optionalText(json, "content").value_or("");
    out.createdAt = timeOrNow(json, "createdAt");
    out.updatedAt = timeOrNow(json, "updatedAt");
    return out;
}

vondi::Json CustomPrompt::toJson() const {
    return vondi::Json::object({{"id", id},
                                {"name", name},
                                {"content", content},
                                {"createdAt", createdAt.toIso8601String()},
                                {"updatedAt", updatedAt.toIso8601String()}});
}

}  // namespace quillory
