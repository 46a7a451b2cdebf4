// Arbitrary header values through the export file-name reader, and arbitrary
// JSON metadata through the success dialog's rows and the Dizaredezed
// summary: nothing throws, a saved name is one plain file name, every
// metadata entry is listed once and the summary always has its two rows.

#include "app/screens/assessments/widgets/integrations/export_options.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition, const char* what, std::string_view detail) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void fileNames(std::string_view header) {
    for (auto format : {quillory::LineItemExportFormat::csv, quillory::LineItemExportFormat::materialListXlsx}) {
        const std::string name = quillory::exportFileName(std::string(header), format);
        require(!name.empty(), "empty file name", header);
        require(name.find('/') == std::string::npos && name.find('\\') == std::string::npos, "path in name", name);
        require(name != "." && name != "..", "dot name", name);
    }
    if (auto raw = quillory::contentDispositionFileName(header)) {
        require(!raw->empty() && raw->find('"') == std::string::npos, "quote in raw name", *raw);
    }
}

void metadata(std::string_view text) {
    vondi::Json parsed = vondi::Json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return;
    for (const char* id : {"fergus", "xero", "primeeco", "dizaredezed", "quickbooks"}) {
        vondi::FergusExportResponse response;
        response.metadata = parsed;
        const auto content = quillory::exportSuccessContent(id, response);
        const std::size_t entries = parsed.is_object() ? parsed.size() : 0;
        require(content.details.size() == entries, "details per entry", text);
    }
    const auto summary = quillory::dizaredezedSummary(parsed);
    require(summary.size() >= 2 && summary.size() <= 4, "summary rows", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        metadata(text);
    } else {
        fileNames(text);
    }
    return 0;
}
