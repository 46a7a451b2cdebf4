#pragma once

// The size text of the file views.

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// None for no count; else as the upload services write it ("1.5 KB").
std::optional<std::string> formatFileSize(std::optional<std::int64_t> bytes);

}  // namespace vondi
