#include "app/core/widgets/enum_text.h"

namespace quillory {

std::string enumText(std::string_view typeName, std::string_view valueName) {
    std::string text;
    text.reserve(typeName.size() + 1 + valueName.size());
    text.append(typeName).append(1, '.').append(valueName);
    return text;
}

}  // namespace quillory
