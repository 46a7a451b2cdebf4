// Arbitrary text as what the CAD page posts: a sheet comes only from a
// "cad-viewer-sheet" object whose "page" is a number in range, and it is that
// number truncated toward zero.

#include "app/widgets/cad_viewer/cad_viewer_messages.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::Json message;
    try {
        message = vondi::Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    const auto sheet = quillory::cadReportedSheet(message);
    if (!sheet) return 0;
    require(message.is_object(), "a sheet from a non-object");
    const vondi::Json* type = message.findMember("type");
    require(type && type->is_string() && type->stringRef() == "cad-viewer-sheet", "a sheet from another type");
    const vondi::Json* page = message.findMember("page");
    require(page && page->is_number(), "a sheet without a number");
    if (page->is_number_unsigned()) {
        require(static_cast<uint64_t>(*sheet) == page->get<uint64_t>(), "unsigned page changed");
    } else if (page->is_number_integer()) {
        require(*sheet == page->get<int64_t>(), "integer page changed");
    } else {
        require(static_cast<double>(*sheet) == std::trunc(page->get<double>()), "real page not truncated");
    }
    return 0;
}
