#include "app/widgets/cad_viewer/cad_viewer_messages.h"

#include <cmath>
#include <limits>

namespace quillory {

std::optional<int64_t> cadReportedSheet(const vondi::Json& message) {
    const vondi::Json* type = message.is_object() ? message.findMember("type") : nullptr;
    if (type == nullptr || !(*type == "cad-viewer-sheet")) return std::nullopt;
    const vondi::Json* page = message.findMember("page");
    if (page == nullptr || !page->is_number() || page->bigIntegerDigits() != nullptr) return std::nullopt;
    if (page->is_number_unsigned()) {
        const auto value = page->get<uint64_t>();
        if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(value);
    }
    if (page->is_number_integer()) return page->get<int64_t>();
    const double value = std::trunc(page->get<double>());
    // 2^63 is the first double past the range; NaN fails both tests.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(value);
}

}  // namespace quillory
