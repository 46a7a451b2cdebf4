#pragma once

// The text form of an enumeration value: its type name, a point and the
// value's name ("UpdateNoticeStatus.requiredUpdate"). Enumerations with a
// C++ type give it by their own toString; this is for the rest.

#include <string>
#include <string_view>

namespace quillory {

std::string enumText(std::string_view typeName, std::string_view valueName);

}  // namespace quillory
