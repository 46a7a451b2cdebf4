#include "vondi_common/models/measurement_read.h"

#include "vondi_common/models/json_read.h"

namespace vondi::measurement_read {

std::vector<std::string> textElements(const Json& map, const std::string& key) {
    return textElements(MemberRef{map.findMember(key), key});
}

std::vector<std::string> textElements(MemberRef member) {
    std::vector<std::string> out;
    const Json* value = presentMember(member);
    if (!value) return out;
    if (!value->is_array()) throwWrongType(*value, "List<dynamic>?", member.key);
    for (const Json& element : *value) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

}  // namespace vondi::measurement_read
