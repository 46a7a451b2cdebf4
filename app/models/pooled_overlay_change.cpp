#include "app/models/pooled_overlay_change.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"

#include <unordered_set>

namespace quillory {

using vondi::Json;

struct DecodedReasoningCache::Entry {
    std::string text;
    // None when the text is not a JSON object.
    std::optional<Json> object;
};

namespace {

// The texts come from the agent: nesting this deep, or objects this wide,
// count as not JSON.
constexpr int kChangeJsonDepth = 64;
constexpr std::size_t kChangeJsonEntries = 10000;

// The compact JSON text of a value; never fails, not even on a text that is not UTF-8.
std::string encoded(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::vector<std::string> textsOf(const Json* list) {
    std::vector<std::string> out;
    if (!list || !list->is_array()) return out;
    for (const Json& element : *list) {
        if (element.is_string()) out.push_back(element.stringRef());
    }
    return out;
}

// The text elements of a list value, each once, in first-seen order.
std::vector<std::string_view> distinctIds(const Json* value) {
    std::vector<std::string_view> out;
    if (!value || !value->is_array()) return out;
    std::unordered_set<std::string_view> seen;
    for (const Json& element : *value) {
        if (element.is_string() && seen.insert(element.stringRef()).second) out.push_back(element.stringRef());
    }
    return out;
}

// The ids of `from` that `other` lacks, in order.
std::vector<std::string> idsMissingFrom(const std::vector<std::string_view>& from,
                                        const std::vector<std::string_view>& other) {
    const std::unordered_set<std::string_view> present(other.begin(), other.end());
    std::vector<std::string> out;
    for (std::string_view id : from) {
        if (!present.contains(id)) out.emplace_back(id);
    }
    return out;
}

// The text decoded into `decoded`; JSON null is no value.
const Json* decodedInto(std::optional<Json>& decoded, std::string_view text) {
    decoded = decodeChangeValue(text);
    return decoded->is_null() ? nullptr : &*decoded;
}

// A value found by beforeJson or afterJson, as its own copy.
std::optional<Json> valueOf(const Json* value, std::optional<Json>& decoded) {
    if (!value) return std::nullopt;
    if (decoded) return std::move(*decoded);
    return *value;
}

}  // namespace

Json decodeChangeValue(std::string_view text) {
    if (std::optional<Json> parsed = vondi::parseBoundedJson(text, kChangeJsonDepth, kChangeJsonEntries)) {
        return std::move(*parsed);
    }
    return Json(std::string(text));
}

std::optional<PooledOverlayChange> PooledOverlayChange::fromJson(const Json& json) {
    vondi::requireObject(json);
    const Json* subjectType = json.findMember("subjectType");
    if (!subjectType || !(*subjectType == "OVERLAY")) return std::nullopt;
    std::optional<std::string> subjectUid = vondi::optionalText(json, "subjectUid");
    std::optional<std::string> id = vondi::optionalText(json, "id");
    if (!id || !subjectUid || subjectUid->empty()) return std::nullopt;

    PooledOverlayChange out;
    out.id = std::move(*id);
    out.subjectUid = std::move(*subjectUid);
    if (const Json* sources = json.findMember("sources"); sources && sources->is_array()) {
        for (const Json& source : *sources) {
            if (!source.is_object()) continue;
            const Json* type = source.findMember("documentType");
            if (!type || !(*type == "PDF_PAGE")) continue;
            out.documentUid = vondi::optionalText(source, "documentUid");
            out.locator = vondi::optionalText(source, "locator");
            break;
        }
    }
    out.field = textOrEmpty(json, "field");
    out.proposedValue = textOrEmpty(json, "proposedValue");
    out.state = textOrEmpty(json, "state");
    out.reasoning = textOrEmpty(json, "reasoning");
    out.beforeValue = vondi::optionalText(json, "beforeValue");
    out.unit = vondi::optionalText(json, "unit");
    out.directLineItemIds = textElements(json, "directLineItemIds");
    out.indirectLineItemIds = textElements(json, "indirectLineItemIds");
    checkTexts(json, {"baseRevision"});
    return out;
}

const Json* PooledOverlayChange::reasoningValue(std::string_view key) const {
    std::shared_ptr<const DecodedReasoningCache::Entry> entry = decodedReasoning.entry_;
    if (!entry || entry->text != reasoning) {
        auto fresh = std::make_shared<DecodedReasoningCache::Entry>();
        fresh->text = reasoning;
        std::optional<Json> parsed = vondi::parseBoundedJson(reasoning, kChangeJsonDepth, kChangeJsonEntries);
        if (parsed && parsed->is_object()) fresh->object = std::move(parsed);
        entry = std::move(fresh);
        decodedReasoning.entry_ = entry;
    }
    return entry->object ? vondi::presentMember(*entry->object, key) : nullptr;
}

std::optional<std::string> PooledOverlayChange::effectiveUnit() const {
    if (unit) return unit;
    const Json* value = reasoningValue("unit");
    if (!value) return std::nullopt;
    if (!value->is_string()) vondi::throwWrongType(*value, "String?", "unit");
    return value->stringRef();
}

std::vector<std::string> PooledOverlayChange::effectiveDirectLineItemIds() const {
    if (!directLineItemIds.empty()) return directLineItemIds;
    return textsOf(reasoningValue("directLineItemIds"));
}

std::vector<std::string> PooledOverlayChange::effectiveIndirectLineItemIds() const {
    if (!indirectLineItemIds.empty()) return indirectLineItemIds;
    return textsOf(reasoningValue("indirectLineItemIds"));
}

std::string PooledOverlayChange::proposedText() const {
    Json decoded = decodeChangeValue(proposedValue);
    if (decoded.is_string()) return decoded.stringRef();
    return proposedValue;
}

std::vector<std::string> PooledOverlayChange::proposedLineItemIds() const {
    if (!changesLineItems()) return {};
    const Json decoded = decodeChangeValue(proposedValue);
    return textsOf(&decoded);
}

std::string PooledOverlayChange::effectiveBeforeValue() const {
    if (beforeValue) return *beforeValue;
    const Json* value = reasoningValue("beforeValue");
    return value ? encoded(*value) : std::string();
}

std::string PooledOverlayChange::effectiveAfterValue() const {
    const Json* value = reasoningValue("afterValue");
    return value ? encoded(*value) : proposedValue;
}

const Json* PooledOverlayChange::beforeJson(std::optional<Json>& decoded) const {
    if (beforeValue) return decodedInto(decoded, *beforeValue);
    return reasoningValue("beforeValue");
}

const Json* PooledOverlayChange::afterJson(std::optional<Json>& decoded) const {
    if (const Json* value = reasoningValue("afterValue")) return value;
    return decodedInto(decoded, proposedValue);
}

std::optional<Json> PooledOverlayChange::effectiveBeforeJson() const {
    std::optional<Json> decoded;
    const Json* value = beforeJson(decoded);
    return valueOf(value, decoded);
}

std::optional<Json> PooledOverlayChange::effectiveAfterJson() const {
    std::optional<Json> decoded;
    const Json* value = afterJson(decoded);
    return valueOf(value, decoded);
}

std::vector<std::string> PooledOverlayChange::addedLineItemIds() const {
    if (!changesLineItems()) return {};
    std::optional<Json> before;
    std::optional<Json> after;
    return idsMissingFrom(distinctIds(afterJson(after)), distinctIds(beforeJson(before)));
}

std::vector<std::string> PooledOverlayChange::removedLineItemIds() const {
    if (!changesLineItems()) return {};
    std::optional<Json> before;
    std::optional<Json> after;
    return idsMissingFrom(distinctIds(beforeJson(before)), distinctIds(afterJson(after)));
}

}  // namespace quillory
