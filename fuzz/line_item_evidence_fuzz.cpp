// Arbitrary input through the line-item evidence readers. The first byte
// picks the kind: 0 the rest as grounding fields and explanation texts of a
// small tree; 1 the rest through records, the assumption block, the rate
// source class, the take-off tier and the tags with their colours; anything
// else JSON read as a citation, and as line items, through labels, details,
// tooltips, keys, the displayed citations, tags and grounding. Nothing may
// crash, and every summary must keep its rules.
#include "app/screens/assessments/widgets/line_items/line_item_citations.h"
#include "app/screens/assessments/widgets/line_items/line_item_explanation_records.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/takeoff_tier.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

using fuzzing::require;
using namespace quillory;
using vondi::Json;
using vondi::LineItem;
using vondi::LineItemPtr;

// No summary is a valid result, but one that exists needs at least one axis and a tooltip.
void checkSummary(const std::optional<LineItemGroundingSummary>& summary, const std::string& text) {
    if (!summary) return;
    require(summary->quantity || summary->cost, "a summary without an axis", text);
    // The loop holds pointers to the optionals, so the test below asks whether the axis has a
    // value, not whether the pointer is null.
    for (const auto* axis : {&summary->quantity, &summary->cost}) {
        if (!*axis) continue;
        // A higher rank is weaker, and the overall band must be at least as weak as each axis.
        // With axes ranked 1 and 2, a band of rank 1 fails on the second axis and a band of rank 2
        // passes.
        require(groundingRank((*axis)->band) <= groundingRank(summary->band), "an axis weaker than the band", text);
        require(!(*axis)->note || !(*axis)->note->empty(), "an empty note", text);
    }
    require(!groundingTooltip(*summary).empty(), "an empty tooltip", text);
}

void grounding(std::string_view text) {
    const std::string all(text);
    // The split counts bytes: "abcde" gives "ab" and "cde", and a multi-byte character may be cut
    // in two. A single byte leaves the first half empty.
    const std::size_t half = text.size() / 2;
    // This line gets only explanation texts and the next one only grounding fields, so each source
    // is also resolved without the other.
    auto leaf = std::make_shared<LineItem>("leaf");
    leaf->explanation = all;
    leaf->costExplanation = std::string(text.substr(half));
    auto fields = std::make_shared<LineItem>("fields");
    fields->qtyGrounding = std::string(text.substr(0, half));
    fields->costGrounding = std::string(text.substr(half));
    auto root = std::make_shared<LineItem>("root");
    root->lineItemType = "GROUP";
    root->explanation = all;
    // The same leaf object is listed twice, so the recursive walk meets a repeated child.
    root->childLineItems = {leaf, fields, leaf};
    for (const LineItemPtr& line : {leaf, fields, root}) {
        checkSummary(resolveLineItemGrounding(*line), all);
        checkSummary(resolveLineItemGroundingRecursive(*line), all);
    }
}

void texts(std::string_view text) {
    const std::string all(text);
    std::unordered_set<std::string> keys;
    for (const auto& [key, value] : parseExplanationRecords(all)) {
        require(keys.insert(key).second, "a record key twice", all);
    }
    if (auto block = parseAssumptionBlock(all)) require(!block->assumption.empty(), "an empty assumption", all);
    (void)rateSourceLabel(classifyRateSource(all));
    (void)toString(takeoffTierOf(all));
    // The set is reused, and a tag may share its key with a record. Without the clear that would
    // count as a repeat.
    keys.clear();
    for (const LineItemTag& tag : parseLineItemTags(all)) {
        // The empty test comes first, so an empty key fails without being inserted.
        require(!tag.key.empty() && keys.insert(tag.key).second, "an empty or repeated tag key", all);
        (void)lineItemTagColor(false, tag.key);
    }
    (void)lineItemTagColor(true, all);
    (void)normalizeTag(all);
}

void citation(const vondi::LineItemCitation& c) {
    const std::string label = labelForLineItemCitation(c);
    require(!label.empty(), "an empty citation label", c.id);
    (void)iconForLineItemCitation(c);
    (void)detailPartsForLineItemCitation(c, label);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // for the label "Plan", "Plan, page 2" passes and "See Plan" fails.
    require(tooltipForLineItemCitation(c, label).rfind(label, 0) == 0, "a tooltip not led by its label", label);
    require(keyForLineItemCitation(c).rfind("line_item_citation_", 0) == 0, "a key without its prefix", label);
}

void records(std::string_view text) {
    vondi::JsonLimits limits;
    limits.maxDepth = 256;
    limits.maxKeys = 20000;
    Json json;
    try {
        json = Json::parse(text, limits);
    } catch (const std::exception&) {
        return;
    }
    // The same JSON is read as a citation and then as a line item, each in its own guard, so text
    // unfit for the first still reaches the second.
    fuzzing::guarded("LineItemCitation::fromJson", [&] { citation(vondi::LineItemCitation::fromJson(json)); });
    fuzzing::guarded("LineItem::fromJson", [&] {
        LineItemPtr line = LineItem::fromJson(json);
        const DisplayedCitations shown = lineItemCitationsForDisplay(*line);
        // Citation and label are fetched separately by index, and the label must equal the one
        // worked out from the citation at that index.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const vondi::LineItemCitation made = shown.citation(i);
            citation(made);
            require(shown.label(i) == labelForLineItemCitation(made), "a shown label unlike its citation's", std::string(text));
        }
        (void)lineItemTagsForDisplay(*line);
        checkSummary(resolveLineItemGroundingRecursive(*line), line->id);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // This must come first: an empty input has no byte to pick the kind, and size - 1 would wrap
    // round to a huge length.
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder maps every byte to a kind, so a sample can start with a readable digit: '0' is
    // 48 and gives 0, '1' gives 1 and '2' gives 2.
    switch (data[0] % 3) {
    case 0: grounding(rest); break;
    case 1: texts(rest); break;
    default: records(rest); break;
    }
    return 0;
}
