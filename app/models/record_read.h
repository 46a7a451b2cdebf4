#pragma once

// Reading rules the product's own records share, beside the common ones in
// vondi_common/models/json_read.h.

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <string>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace quillory {

// The text elements of a list member, in order; other elements are skipped.
// A member that is absent, null or not a list gives an empty list.
std::vector<std::string> textElements(const vondi::Json& map, std::string_view key);
// The non-empty text elements of a list member; a member that is not a list is a TypeError.
std::vector<std::string> nonEmptyTextElements(const vondi::Json& map, std::string_view key);

// Members the record does not keep but whose type it vouches for: each must
// be absent, null or of the named kind, else TypeError.
void checkTexts(const vondi::Json& map, std::initializer_list<std::string_view> keys);
void checkNumbers(const vondi::Json& map, std::initializer_list<std::string_view> keys);
void checkBools(const vondi::Json& map, std::initializer_list<std::string_view> keys);
void checkLists(const vondi::Json& map, std::initializer_list<std::string_view> keys);
void checkObjects(const vondi::Json& map, std::initializer_list<std::string_view> keys);

// True only for a member that is the boolean true; anything else, of any type, is false.
bool memberIsTrue(const vondi::Json& map, std::string_view key);

// A text that must be a text when present; absent or null gives "".
using vondi::textOrEmpty;
// Any number, truncated toward zero; 0 when absent or null.
std::int64_t wholeOrZero(const vondi::Json& map, std::string_view key);

// Fixed-point text with the given decimals, the same in every locale. The
// double's exact value is rounded, halves away from zero, so 0.125 gives
// "0.13" while 1.005 (just below in binary) gives "1.00".
std::string fixedText(double value, int decimals);

}  // namespace quillory
