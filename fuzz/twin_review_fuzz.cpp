// Arbitrary bytes in four parts: an overlay pool reply, a review items reply,
// an answer reply and a 3D model selection. Whatever decodes goes through the
// pending links, the review texts, the page groups, a card's answer and
// picks, the preview summary and the measured lines; none of them may fail.
#include "app/models/pooled_overlay_change.h"
#include "app/screens/assessments/tender/widgets/review_items_texts.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover_texts.h"
#include "app/screens/assessments/tender/widgets/twin_line_item_link_rules.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quillory;
using vondi::Json;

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

// The reply decoder's limits.
std::optional<Json> decoded(const std::string& text) { return vondi::parseBoundedJson(text, 512, 100000); }

std::vector<PooledOverlayChange> poolOf(const std::string& text) {
    std::vector<PooledOverlayChange> pool;
    const auto json = decoded(text);
    if (!json || !json->is_array()) return pool;
    for (const Json& entry : *json) {
        fuzzing::guarded("pool entry", [&] {
            if (auto change = PooledOverlayChange::fromJson(entry)) pool.push_back(std::move(*change));
        });
    }
    return pool;
}

void throughTheCard(const ReviewItem& item) {
    for (const auto& fact : item.facts) {
        (void)reviewFactText(fact.path);
        (void)reviewValueText(fact.chosen);
        for (const auto& option : fact.options) {
            (void)reviewOptionLabel(option, fact.chosen);
            (void)reviewOptionTip(option);
        }
    }
    for (const auto* marks : {&item.marks, &item.alternatives}) {
        std::size_t grouped = 0;
        for (const auto& page : ReviewMarkPage::of(*marks)) grouped += page.marks.size();
        fuzzing::require(grouped == marks->size(), "page groups lost a mark", item.id);
    }
    ReviewCardState state;
    for (const auto& fact : item.facts) {
        for (const auto& option : fact.options) state.pick(fact, option.value);
        state.pick(fact, fact.chosen);
        fuzzing::require(!state.pickFor(fact.path) || !reviewSameValue(*state.pickFor(fact.path), fact.chosen),
                         "a pick of the value in use stayed", fact.path);
    }
    (void)state.answer(item);
    (void)state.complete(item);
    (void)state.changed(item);
    (void)reviewMoney(item.cost, "$");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> in = parts(data, size, 4);
    const std::vector<PooledOverlayChange> pool = poolOf(in[0]);
    fuzzing::mustNotThrow("pending links", [&] {
        for (const auto& [mark, links] : twinPendingLinks(pool)) {
            fuzzing::require(!links.added().empty() || !links.removed().empty(), "an empty entry", mark);
        }
    });

    if (const auto reply = decoded(in[1])) {
        const Json* items = reply->is_object() ? reply->findMember("items") : nullptr;
        if (items && items->is_array()) {
            for (const Json& entry : *items) {
                std::optional<ReviewItem> item;
                fuzzing::guarded("review item", [&] { item = ReviewItem::fromJson(entry); });
                if (item) fuzzing::mustNotThrow("review card", [&] { throughTheCard(*item); });
            }
        }
        fuzzing::mustNotThrow("value text", [&] { (void)reviewValueText(*reply); });
    }
    if (const auto reply = decoded(in[2])) {
        std::optional<ReviewAnswerResult> result;
        fuzzing::guarded("answer", [&] { result = ReviewAnswerResult::fromJson(*reply); });
        if (result) {
            fuzzing::mustNotThrow("preview", [&] {
                const auto summary = reviewPreviewLines(*result);
                fuzzing::require(!summary.lines.empty() || !summary.errors.empty(), "an empty preview", in[2]);
            });
        }
    }
    if (const auto event = decoded(in[3])) {
        std::optional<TwinElementSelection> selection;
        fuzzing::guarded("selection", [&] { selection = TwinElementSelection::fromEvent(*event); });
        if (selection) {
            fuzzing::mustNotThrow("element texts", [&] {
                (void)twinMeasuredLines(*selection);
                (void)twinPopoverSubtitle(*selection);
                (void)twinPopoverChips(*selection);
                (void)twinPopoverProvenance(*selection);
                (void)twinPricedCountLabel(selection->lineItemIds);
                (void)twinAwaitingReview(*selection, pool);
                for (const auto& row : twinMarkChoiceRows(selection->marks, selection->unit)) {
                    fuzzing::require(row.key.rfind("twin_mark_", 0) == 0, "a chooser key", row.key);
                }
                (void)twinMarkChooserMessage(selection->marks, selection->unit, "this line item");
                if (selection->value) (void)twinFigureText(*selection->value);
            });
        }
    }
    if (size >= sizeof(double)) {
        double value = 0;
        std::memcpy(&value, data, sizeof value);
        fuzzing::mustNotThrow("figure", [&] {
            (void)twinFigureText(value);
            (void)reviewMoney(value, "$");
            (void)reviewPercent(value);
        });
    }
    return 0;
}
