#pragma once

// Readers the component builders share.

#include "vondi_common/remote_ui/remote_ui_runtime.h"
#include "vondi_common/theme/tokens/app_colors.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi::remote_ui {

// The real at path; else the integer there as a real; else nothing.
std::optional<double> numberValue(const RemoteUiDataSource& source, const RemoteUiPath& path);
// Element i of "data": for each key, the text there or else its number as
// text, trimmed; blank ones skipped; joined with " · ". Nothing when none is kept.
std::optional<std::string> rowText(const RemoteUiDataSource& source, std::size_t i,
                                           const std::vector<std::string>& keys);
// 'unit_price' gives 'Unit price', 'damageType' 'Damage type'; a key that
// trims to nothing is returned as it is.
std::string humanizeKey(std::string_view key);
// The Lucide code point of one of twelve names (trimmed, case kept).
std::optional<char32_t> namedIcon(std::optional<std::string_view> name);
// The tag colour of a status or priority word (compared in upper case).
std::optional<Argb> statusTone(const AppSemanticColors& palette, std::string_view status);
std::optional<Argb> priorityTone(const AppSemanticColors& palette, std::string_view priority);
// Succeeded, completed, done, accepted or cancelled: shown muted.
bool isSettledStatus(std::string_view status);

}  // namespace vondi::remote_ui
