// Arbitrary bytes as pooled overlay changes through the overlay pool panel's
// texts, with arbitrary edits: the first part read as a proposal record, the
// rest as the fields of a change and the user's edit. No text may fail.
#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/overlay_pool_texts.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::OverlayPoolTexts;
using quillory::PooledOverlayChange;

std::vector<std::string> parts(const uint8_t* data, size_t size, std::size_t count) {
    std::vector<std::string> out(count);
    std::size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part + 1 < count) {
            ++part;
            continue;
        }
        out[part].push_back(static_cast<char>(data[i]));
    }
    return out;
}

void throughTheTexts(const PooledOverlayChange& change, const std::optional<std::string>& edit,
                     const quillory::OverlayPoolLineItemNames& names) {
    const std::string summary = OverlayPoolTexts::summarize(change, names, edit);
    (void)OverlayPoolTexts::impact(change, names);
    (void)OverlayPoolTexts::decodedText(change, edit);
    const std::vector<std::string> staged = OverlayPoolTexts::stagedLineItemIds(change, edit);
    if (!edit) fuzzing::require(staged == change.proposedLineItemIds(), "staged ids differ from the proposed", change.proposedValue);
    if (change.field == "lineItems")
        fuzzing::require((summary == "Leaves this mark backing no line item") == staged.empty(), "line-item summary",
                         summary);
    (void)OverlayPoolTexts::displayValue(change.proposedValue);
    if (edit) (void)OverlayPoolTexts::displayValue(*edit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> in = parts(data, size, 8);
    quillory::OverlayPoolLineItemNames names;
    names.byId = {{"a", "Alpha"}, {"b", "Beta"}};
    const std::optional<std::string> edit = in[7].empty() ? std::nullopt : std::optional<std::string>(in[7]);

    if (auto record = vondi::parseBoundedJson(in[0], 64, 10000)) {
        try {
            if (auto change = PooledOverlayChange::fromJson(*record)) throughTheTexts(*change, edit, names);
        } catch (const vondi::TypeError&) {
            // A record of the wrong shape is refused before the panel sees it.
        }
    }

    static const char* const kFields[] = {"lineItems", "label", "quantity"};
    PooledOverlayChange change;
    change.id = "c1";
    change.subjectUid = "m1";
    change.field = in[1].empty() ? kFields[0] : in[1].size() == 1 ? kFields[static_cast<unsigned char>(in[1][0]) % 3] : in[1];
    change.proposedValue = in[2];
    if (!in[3].empty()) change.beforeValue = in[3];
    change.reasoning = in[4];
    if (!in[5].empty()) change.unit = in[5];
    if (!in[6].empty()) change.directLineItemIds = {in[6], "a"};
    throughTheTexts(change, edit, names);
    return 0;
}
