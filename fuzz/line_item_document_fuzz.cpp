// Arbitrary JSON read as a line item, then through its document datasets,
// their regrouping and the reference resolver over it. Nothing may crash,
// every dataset is there, and every id the resolver registered resolves.
#include "app/screens/assessments/document/assessment_references.h"
#include "app/screens/assessments/line_item_document_data.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/currency_format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzzing::require;
using vondi::Json;

void run(const vondi::LineItemPtr& item, const std::string& text) {
    const vondi::CurrencyFormat currency{std::nullopt, "$"};
    const auto flat = vondi::sanitizeRemoteUiMap(quillory::lineItemRemoteUiData(*item, currency));
    // The count is taken after sanitizing, so a dataset lost in that step fails as well. A change
    // in the number of datasets built needs this number, or the 2 below, changed with it.
    require(flat.size() == 7, "a dataset missing", text);
    const auto grouped = vondi::sanitizeRemoteUiMap(quillory::lineItemDocumentData(*item, currency));
    require(grouped.size() == 2, "a top-level dataset missing", text);
    int taps = 0;
    // The tap handler holds a reference to the local counter, so the resolver and its results must
    // not be used after this function returns.
    const auto resolve = quillory::remoteUiAssessmentReferences(
        std::nullopt, {item}, [&taps](const std::string&, const vondi::RemoteUiMap&) { ++taps; },
        quillory::assessmentReferenceEvents());
    const auto self = (*resolve)(item->id);
    // An item without an id is exempt. Any other must both resolve and carry a tap action, whereas
    // citations and measurements below need only resolve.
    require(item->id.empty() || (self && self->onTap), "the item's own id does not resolve", text);
    if (self && self->onTap) self->onTap();
    for (const auto& citation : item->citations) {
        require(citation.id.empty() || (*resolve)(citation.id).has_value(), "a citation does not resolve", text);
    }
    for (const auto& ref : item->sourceMeasurementRefs()) {
        require(ref.annotationId.empty() || (*resolve)(ref.annotationId).has_value(), "a measurement does not resolve",
                text);
        (void)quillory::remoteUiMeasurementById({item}, ref.annotationId);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vondi::JsonLimits limits;
    limits.maxDepth = 256;
    limits.maxKeys = 20000;
    Json json;
    try {
        json = Json::parse(text, limits);
    } catch (const std::exception&) {
        return 0;
    }
    vondi::LineItemPtr item;
    // The item stays null unless fromJson returns normally, so text rejected as a line item skips
    // the run. The run itself is outside the guard: an exception from the document code is not
    // expected and ends the fuzzer.
    fuzzing::guarded("LineItem::fromJson", [&] { item = vondi::LineItem::fromJson(json); });
    if (item) run(item, text);
    return 0;
}
