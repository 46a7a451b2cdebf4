#pragma once

#include <string>
#include <string_view>

namespace vondi {

// Upper case for matching wire texts, the same in every locale: ASCII goes by
// table and every other character is mapped on its own, so no language rule
// (a Turkish dotted capital I, say) can change what matches. Invalid UTF-8 has
// only its ASCII letters upper-cased.
std::string upperCaseForMatching(std::string_view text);

}  // namespace vondi
