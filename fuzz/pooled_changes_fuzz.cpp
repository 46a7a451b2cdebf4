// Arbitrary texts as a pooled overlay change's reasoning, proposed and before
// values through every derived value, and arbitrary mark ids, labels, names
// and figures through the filing descriptions. Only effectiveUnit may fail,
// with a TypeError, and only when the reasoning's "unit" is not a text.
#include "app/models/mark_filing.h"
#include "app/models/pooled_overlay_change.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillory::describeMarkFilingForOxa;
using quillory::PooledOverlayChange;
using vondi::Json;

// The input's parts, split at NUL bytes.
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

double figureFrom(const std::string& text) {
    double value = 0;
    if (text.size() >= sizeof value) std::memcpy(&value, text.data(), sizeof value);
    return value;
}

// Whether effectiveUnit may fail: no unit of its own, and a reasoning object
// whose "unit" is there but no text.
bool unitMayFail(const PooledOverlayChange& change) {
    if (change.unit) return false;
    const std::optional<Json> reasoning = [&]() -> std::optional<Json> {
        try {
            return Json::parse(change.reasoning);
        } catch (const Json::exception&) {
            return std::nullopt;
        }
    }();
    if (!reasoning || !reasoning->is_object()) return false;
    const Json* unit = reasoning->findMember("unit");
    return unit && !unit->is_null() && !unit->is_string();
}

void requireDistinct(const std::vector<std::string>& ids, const char* what) {
    fuzzing::require(std::set<std::string>(ids.begin(), ids.end()).size() == ids.size(), what, "repeated id");
}

void derivedValues(const PooledOverlayChange& change) {
    try {
        (void)change.effectiveUnit();
    } catch (const vondi::TypeError&) {
        fuzzing::require(unitMayFail(change), "effectiveUnit failed on", change.reasoning);
    }
    (void)change.effectiveDirectLineItemIds();
    (void)change.effectiveIndirectLineItemIds();
    (void)change.proposedText();
    const std::vector<std::string> proposed = change.proposedLineItemIds();
    (void)change.effectiveBeforeValue();
    (void)change.effectiveAfterValue().size();
    const std::optional<Json> before = change.effectiveBeforeJson();
    const std::optional<Json> after = change.effectiveAfterJson();
    if (before) (void)before->dump(-1, ' ', false, Json::error_handler_t::replace);
    const std::vector<std::string> added = change.addedLineItemIds();
    const std::vector<std::string> removed = change.removedLineItemIds();
    requireDistinct(added, "added");
    requireDistinct(removed, "removed");
    for (const std::string& id : added) {
        fuzzing::require(std::find(removed.begin(), removed.end(), id) == removed.end(), "added and removed", id);
    }
    if (!change.changesLineItems()) {
        fuzzing::require(added.empty() && removed.empty() && proposed.empty(), "ids of another field", change.field);
    }
    (void)after;
}

void filingTexts(const std::vector<std::string>& input) {
    const std::string& markId = input[0];
    const std::string& label = input[1];
    const std::vector<std::string> names(input.begin() + 2, input.end());
    const double figure = figureFrom(label);
    const std::string instruction = describeMarkFilingForOxa(markId, names, label, quillory::MarkReading{figure, markId});
    fuzzing::require(std::string_view(instruction).starts_with("File mark " + markId), "instruction", markId);
    (void)describeMarkFilingForOxa(markId, {}, label, std::nullopt);

    quillory::MarkFiling filing;
    filing.width = figure;
    filing.height = figureFrom(markId);
    filing.placement = quillory::MarkPlacement::edge;
    const std::string described = filing.describe(label);
    fuzzing::require(std::string_view(described).starts_with(label), "description", label);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    try {
        if (data[0] % 4 == 0) {
            filingTexts(parts(data + 1, size - 1, 4));
            return 0;
        }
        const std::vector<std::string> input = parts(data + 1, size - 1, 3);
        PooledOverlayChange change;
        change.id = "p";
        change.subjectUid = "m";
        change.field = data[0] % 4 == 3 ? "label" : "lineItems";
        change.reasoning = input[0];
        change.proposedValue = input[1];
        if (data[0] % 4 != 2) change.beforeValue = input[2];
        derivedValues(change);
        // With its own unit and lists the record never looks at the reasoning's.
        change.unit = "m";
        change.directLineItemIds = {"d"};
        fuzzing::require(change.effectiveUnit() == "m", "own unit", change.reasoning);
        fuzzing::require(change.effectiveDirectLineItemIds().size() == 1, "own ids", change.reasoning);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected failure: %s\n", e.what());
        std::abort();
    }
    return 0;
}
