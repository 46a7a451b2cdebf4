// Arbitrary bytes read as a quote request reply and laid out in full as the
// comparison shows it. The reader may reject a body only with the records'
// failure kinds; the comparison must not fail at all, however deep the scope.
#include "app/screens/quotes/quote_comparison_model.h"
#include "app/screens/quotes/quote_texts.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/quote_request.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

void layOut(const vondi::QuoteRequest& request) {
    const auto columns = quillory::comparedQuotes(request);
    const quillory::QuoteLineLookup lookup(columns);
    const auto rows = quillory::comparisonRows(request, lookup, columns.size());
    std::size_t length = 0;
    for (const auto& row : rows) {
        if (row.item->quantity) length += quillory::quoteQuantityText(*row.item->quantity).size();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            length += quillory::quoteMoneyText(row.totals[c], "$").size();
            (void)row.isLowest(c);
            if (row.group) continue;
            if (const auto* line = lookup.line(c, row.item->id)) {
                length += quillory::quoteMoneyText(line->unitPrice, "NZ$").size();
                if (line->quantity) length += quillory::quoteQuantityText(*line->quantity).size();
            }
        }
    }
    if (auto footer = quillory::comparisonFooter(columns)) {
        for (const auto& cell : *footer) {
            for (const auto& line : cell.adHoc) length += line.name.size() + quillory::quoteMoneyText(line.total, "$").size();
        }
    }
    for (const auto* quote : columns) length += quillory::applyQuestion(request, *quote).message.size();
    if (length == SIZE_MAX) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    std::optional<vondi::QuoteRequest> request;
    fuzzing::guarded("QuoteRequest", [&] {
        const vondi::Json json = reply.json();
        if (json.is_object()) request = vondi::QuoteRequest::fromJson(json);
    });
    if (request) fuzzing::mustNotThrow("comparison", [&] { layOut(*request); });
    return 0;
}
