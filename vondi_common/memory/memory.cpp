#include "vondi_common/memory/memory.h"

namespace vondi {

namespace {

std::string textOf(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

Memory Memory::fromJson(const Json& json) {
    if (!json.is_object()) return {};
    return Memory{.name = textOf(json, "name"), .content = textOf(json, "content")};
}

}  // namespace vondi
