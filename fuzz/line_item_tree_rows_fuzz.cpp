// The line-item tree's paste planning and row texts on arbitrary input: a
// sibling list (keys missing or at the 64-bit ends), a parent that may be
// missing, an anchor that may have left, and pasted rows whose cells are any
// text (numbers extreme, non-finite or unreadable). A plan either fails with
// a refusal or holds strictly increasing sibling keys, finite numbers only
// and one body per row; signed overflow would stop the run under the
// sanitizer. Arbitrary items also go through the row status and the ruler tooltip.
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_rows.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_table.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <bit>
#include <cmath>
#include <map>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using fuzzing::require;
using vondi::Json;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::int64_t wide() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i) value = (value << 8) | next();
        return static_cast<std::int64_t>(value);
    }
    std::string text(std::size_t most) {
        const std::size_t length = next() % (most + 1);
        std::string out;
        for (std::size_t i = 0; i < length; ++i) out.push_back(static_cast<char>(next()));
        return out;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::optional<std::int64_t> keyFrom(Bytes& in) {
    switch (in.next() % 5) {
        case 0: return std::nullopt;
        case 1: return std::numeric_limits<std::int64_t>::min() + in.next();
        case 2: return std::numeric_limits<std::int64_t>::max() - in.next();
        case 3: return in.wide();
        default: return static_cast<std::int64_t>(in.next()) * 1000;
    }
}

std::string cellFrom(Bytes& in) {
    static const char* const kCells[] = {"inf", "-inf", "nan", "1e308", "-1e308", "1e-320", "0", "1", "0.999999",
                                         "1,000.5", "", "x", "2", "-5", "1e999"};
    if (in.next() % 3 == 0) return in.text(12);
    return kCells[in.next() % (sizeof(kCells) / sizeof(kCells[0]))];
}

void checkNumbers(const Json& value) {
    if (value.is_number()) require(std::isfinite(value.get<double>()), "a non-finite number is sent", "");
    if (value.is_object()) {
        for (const auto& member : value.items()) checkNumbers(member.value());
    }
}

void checkPaste(Bytes& in) {
    const std::size_t count = in.next() % 10;
    std::vector<vondi::LineItemPtr> siblings;
    for (std::size_t i = 0; i < count; ++i) {
        auto item = std::make_shared<vondi::LineItem>("s" + std::to_string(i));
        item->orderKey = keyFrom(in);
        siblings.push_back(item);
    }
    const std::uint8_t shape = in.next();
    std::vector<vondi::LineItemPtr> roots = siblings;
    if (shape & 1) {
        auto parent = std::make_shared<vondi::LineItem>("p");
        parent->childLineItems = siblings;
        for (auto& sibling : siblings) sibling->parentLineItem = std::make_shared<vondi::LineItem>("p");
        roots = {parent};
    }
    vondi::LineItemPtr anchor = siblings.empty() || (shape & 2) ? std::make_shared<vondi::LineItem>("gone")
                                                                : siblings[in.next() % siblings.size()];
    if (shape & 4) anchor->parentLineItem = std::make_shared<vondi::LineItem>("left");
    std::vector<quillory::LineItemPastedRow> rows(in.next() % 6);
    static const char* const kFields[] = {"name", "unit", "quantity", "unitPrice", "margin", "cost", "other"};
    for (auto& row : rows) {
        const std::uint8_t present = in.next();
        for (std::size_t f = 0; f < 7; ++f) {
            if (present & (1u << f)) row[kFields[f]] = cellFrom(in);
        }
    }
    quillory::LineItemPastePlan plan;
    try {
        plan = quillory::planLineItemPaste(roots, anchor, rows, (shape & 8) ? "" : "a1", (shape & 16) != 0);
    } catch (const vondi::StateError&) {
        return;
    }
    require(plan.creates.size() == rows.size(), "one body per pasted row", std::to_string(rows.size()));
    for (const auto& body : plan.creates) checkNumbers(body);
    for (const auto& edit : plan.orderEdits) {
        require(edit["orderKey"].get<std::int64_t>() > 0, "a positive key", edit["uid"].get<std::string>());
    }
    for (std::size_t i = 1; i < plan.creates.size(); ++i) {
        require(plan.creates[i]["orderKey"].get<std::int64_t>() > plan.creates[i - 1]["orderKey"].get<std::int64_t>(), "rising keys", std::to_string(i));
    }
}

void checkRowTexts(Bytes& in) {
    vondi::LineItem item("li");
    const auto& values = vondi::ProcessingStatus::values();
    if (in.next() & 1) item.status = values[in.next() % values.size()];
    std::map<std::string, vondi::ProcessingStatus> statuses;
    if (in.next() & 1) {
        item.assessmentImage = std::make_shared<vondi::AssessmentImage>(in.text(3));
        statuses.emplace(item.assessmentImage->id, values[in.next() % values.size()]);
    }
    (void)quillory::_statusForLineItem(item, statuses);
    std::vector<vondi::MeasurementRef> sources;
    const std::size_t count = in.next() % 4;
    for (std::size_t i = 0; i < count; ++i) {
        vondi::MeasurementRef ref(in.text(6));
        if (in.next() & 1) ref.label = in.text(8);
        if (in.next() & 1) ref.value = std::bit_cast<double>(static_cast<std::uint64_t>(in.wide()));
        if (in.next() & 1) ref.unit = in.text(4);
        sources.push_back(std::move(ref));
    }
    const std::string tooltip = quillory::lineItemMeasuredSourcesTooltip(sources);
    std::size_t lines = sources.empty() ? 0 : 1;
    for (const char c : tooltip) lines += c == '\n' ? 1 : 0;
    // A label may hold a line break of its own: never fewer lines than sources.
    require(lines >= sources.size(), "one line per source", tooltip);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    checkPaste(in);
    checkRowTexts(in);
    return 0;
}
