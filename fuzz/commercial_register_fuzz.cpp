// Arbitrary reply bodies read as an assessment's commercial register, then
// every entry labelled, summarised and detailed, and the register filtered
// and its status list made. The reader may reject a body only with the
// records' failure kinds; the presentation and the filters must not fail.
#include "app/screens/assessments/commercial/commercial_presentation.h"
#include "app/screens/assessments/commercial/commercial_register_filters.h"
#include "app/services/api/api_reply.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void present(const quillory::CommercialRegister& reg, const std::string& search) {
    std::size_t length = 0;
    const std::optional<std::string> currency("NZD");
    for (const auto& d : reg.documents) {
        length += quillory::commercialKindLabel(d.documentType).size() + quillory::commercialKindIcon(d.documentType).size();
        length += quillory::commercialDisplayTitle(d).size();
        length += quillory::commercialRowSubtitle(d, currency).size();
        length += quillory::commercialRowTotal(d, currency).value_or("").size();
        length += quillory::commercialStatusChip(d).text.size();
        for (const auto& [label, value] : quillory::commercialInspectorFacts(d, std::nullopt)) length += label.size() + value.size();
        length += quillory::commercialPrettyLabel(d.status).size();
    }
    const auto statuses = quillory::commercialStatusOptions(reg.documents);
    for (const auto& s : statuses) length += quillory::commercialPrettyLabel(s).size();
    quillory::CommercialRegisterFilters filters{.search = search};
    length += quillory::commercialApplyFilters(reg.documents, filters).size();
    if (!statuses.empty()) {
        filters.status = statuses.front();
        filters.type = quillory::CommercialDocumentType::invoice;
        for (std::size_t i : quillory::commercialApplyFilters(reg.documents, filters)) {
            if (i >= reg.documents.size() || reg.documents[i].status != statuses.front()) std::abort();
        }
    }
    if (length == SIZE_MAX) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first line is the search text, the rest the reply.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = newline == std::string::npos ? input : input.substr(newline + 1);
    const std::string search = newline == std::string::npos ? std::string() : input.substr(0, newline);
    std::optional<quillory::CommercialRegister> reg;
    fuzzing::guarded("CommercialRegister", [&] {
        reg = quillory::CommercialRegister::fromJson(quillory::replyObject(reply));
    });
    if (reg) fuzzing::mustNotThrow("commercial register", [&] { present(*reg, search); });
    return 0;
}
