#include "app/models/takeoff_records.h"

#include "app/models/drawing_tool_replies.h"
#include "app/models/record_read.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/tape_scan.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

using vondi::Json;
using vondi::numberOrZero;
using vondi::optionalTruncatedInt;
using vondi::readObjectList;
using vondi::requireObject;
using vondi::requiredText;

namespace {

// A 1024-bit sketch of a set of piece keys, by length and up to eight bytes:
// most marks of other pieces are turned away before their key is hashed.
class PieceKeySketch {
public:
    void add(std::string_view key) {
        const std::size_t at = slot(key);
        bits_[at >> 6] |= std::uint64_t{1} << (at & 63);
    }
    bool mayHold(std::string_view key) const { return holdsSlot(slot(key)); }
    bool holdsSlot(std::size_t at) const { return (bits_[at >> 6] >> (at & 63)) & 1; }

    static std::size_t slot(std::string_view key) {
        // Loads of fixed sizes only: a copy of a varying length is a call.
        const char* p = key.data();
        const std::size_t n = key.size();
        std::uint64_t tail = 0;
        if (n >= 8) {
            std::memcpy(&tail, p + n - 8, 8);
        } else if (n >= 4) {
            std::uint32_t first = 0;
            std::uint32_t last = 0;
            std::memcpy(&first, p, 4);
            std::memcpy(&last, p + n - 4, 4);
            tail = first | static_cast<std::uint64_t>(last) << 32;
        } else if (n > 0) {
            const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
            tail = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
        }
        return static_cast<std::size_t>(((tail ^ n) * 0x9E3779B97F4A7C15ull) >> 54);
    }

private:

    std::array<std::uint64_t, 16> bits_{};
};

// The slot of a mark of no piece.
constexpr std::uint16_t kNoPieceSlot = 0xFFFF;

// A set of piece keys by sketch slot: whether a key is among them is told by
// comparing it with the few keys of its slot, without hashing it.
class PieceKeyTable {
public:
    void add(std::string_view key) {
        const std::size_t slot = PieceKeySketch::slot(key);
        if (holds(key, slot)) return;
        entries_.push_back({key, heads_[slot]});
        heads_[slot] = static_cast<std::uint32_t>(entries_.size());
    }
    bool empty() const { return entries_.empty(); }
    std::optional<std::string_view> only() const {
        return entries_.size() == 1 ? std::optional<std::string_view>(entries_.front().key) : std::nullopt;
    }
    bool holdsSlot(std::size_t slot) const { return heads_[slot] != 0; }
    bool holds(std::string_view key, std::size_t slot) const {
        for (std::uint32_t at = heads_[slot]; at != 0; at = entries_[at - 1].next) {
            if (entries_[at - 1].key == key) return true;
        }
        return false;
    }

private:
    struct Entry {
        std::string_view key;
        // The entry before it in its slot, + 1; 0 ends the chain.
        std::uint32_t next;
    };
    // Per slot the last entry added, + 1; 0 when none.
    std::array<std::uint32_t, 1024> heads_{};
    std::vector<Entry> entries_;
};

}  // namespace

// ---- Readers ----
//
// Each reader is one template over its source: a value, or an element of the
// reply as the parser left it on a tape (fromText). Both take the same steps
// in the same order, so they give the same records and the same first error.

namespace takeoff_read {

using vondi::JsonTapeValue;
using vondi::MemberRef;
using vondi::TapeMemberRef;

std::string text(const MemberRef& member) { return vondi::optionalText(member).value_or(std::string()); }
std::string text(const TapeMemberRef& member) {
    // Built outright: assigning into an empty string costs a replace for each of the schedule's texts.
    if (member.value && member.value.isString()) {
        const std::string_view view = member.value.text();
        return std::string(view.data(), view.size());
    }
    std::string out;
    vondi::readText(out, member);
    return out;
}
template <typename M>
double number(const M& member) {
    return vondi::optionalDouble(member).value_or(0.0);
}
template <typename M>
std::int64_t whole(const M& member) {
    return vondi::optionalTruncatedInt(member).value_or(0);
}

// Members kept for their type alone: the usual form passes without a copy.
void checkText(const MemberRef& member) { (void)vondi::optionalText(member); }
void checkText(const TapeMemberRef& member) {
    if (!member.value || !member.value.isString()) (void)vondi::optionalText(member);
}
template <typename M>
void checkNumber(const M& member) {
    (void)vondi::optionalDouble(member);
}
template <typename M>
void checkBool(const M& member) {
    (void)vondi::optionalBool(member);
}

// The non-empty text elements of a list; a member that is not a list is a TypeError.
std::vector<std::string> nonEmptyTexts(const MemberRef& member) {
    std::vector<std::string> out;
    const Json* list = vondi::presentMember(member);
    if (!list) return out;
    if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", member.key);
    // Mostly all of them: one block rather than one per doubling.
    out.reserve(list->size());
    for (const Json& element : *list) {
        if (element.is_string() && !element.stringRef().empty()) out.push_back(element.stringRef());
    }
    return out;
}
std::vector<std::string> nonEmptyTexts(const TapeMemberRef& member) {
    std::vector<std::string> out;
    if (!vondi::presentOnTape(member)) return out;
    if (!member.value.isArray()) vondi::tape_read_detail::wrongType(member.value, "List<dynamic>?", member.key);
    out.reserve(member.value.size());
    member.value.forEachElement([&](const JsonTapeValue& element) {
        if (element.isString() && !element.text().empty()) out.emplace_back(element.text());
    });
    return out;
}
// The same check, nothing kept.
void checkTexts(const MemberRef& member) {
    const Json* list = vondi::presentMember(member);
    if (list && !list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", member.key);
}
void checkTexts(const TapeMemberRef& member) {
    if (vondi::presentOnTape(member) && !member.value.isArray()) {
        vondi::tape_read_detail::wrongType(member.value, "List<dynamic>?", member.key);
    }
}

// Elements that are lists of two entries or more give (first, second), both
// numbers or TypeError; other elements are skipped. Fewer than three points
// give the empty ring; a non-list fails.
TakeoffRing ring(const MemberRef& member) {
    TakeoffRing out;
    const Json* value = vondi::presentMember(member);
    if (!value) return out;
    if (!value->is_array()) vondi::throwWrongType(*value, "List<dynamic>?", member.key);
    out.reserve(value->size());
    for (const Json& point : *value) {
        if (point.is_array() && point.size() >= 2) out.push_back(pagePointOf(point));
    }
    if (out.size() < 3) out.clear();
    return out;
}
TakeoffRing ring(const TapeMemberRef& member) {
    TakeoffRing out;
    if (!vondi::presentOnTape(member)) return out;
    if (!member.value.isArray()) vondi::tape_read_detail::wrongType(member.value, "List<dynamic>?", member.key);
    out.reserve(member.value.size());
    member.value.forEachElement([&](const JsonTapeValue& point) {
        if (!point.isArray() || point.size() < 2) return;
        const JsonTapeValue x(point.tape(), point.index() + 1);
        const JsonTapeValue y(point.tape(), x.end());
        if (x.isPlainNumber() && y.isPlainNumber()) {
            out.push_back({x.number(), y.number()});
        } else {
            out.push_back(pagePointOf(point.toJson()));
        }
    });
    if (out.size() < 3) out.clear();
    return out;
}

// Empty rings are kept: they hold their place in the list.
std::vector<TakeoffRing> holes(const MemberRef& member) {
    std::vector<TakeoffRing> out;
    const Json* list = vondi::presentMember(member);
    if (!list) return out;
    if (!list->is_array()) vondi::throwWrongType(*list, "List<dynamic>?", member.key);
    out.reserve(list->size());
    for (const Json& hole : *list) out.push_back(ring(MemberRef{&hole, member.key}));
    return out;
}
std::vector<TakeoffRing> holes(const TapeMemberRef& member) {
    std::vector<TakeoffRing> out;
    if (!vondi::presentOnTape(member)) return out;
    if (!member.value.isArray()) vondi::tape_read_detail::wrongType(member.value, "List<dynamic>?", member.key);
    out.reserve(member.value.size());
    member.value.forEachElement(
        [&](const JsonTapeValue& hole) { out.push_back(ring(TapeMemberRef{hole, member.key})); });
    return out;
}

// readIfObject into a record's own member: the record is made in its place,
// not made aside and moved there.
template <typename T, typename F>
void readIfObjectInto(std::optional<T>& to, const MemberRef& member, F read) {
    const Json* value = vondi::presentMember(member);
    if (value && value->is_object()) to.emplace(vondi::MadeInPlace{[&] { return read(*value); }});
}
template <typename T, typename F>
void readIfObjectInto(std::optional<T>& to, const TapeMemberRef& member, F read) {
    if (vondi::presentOnTape(member) && member.value.isObject()) {
        to.emplace(vondi::MadeInPlace{[&] { return read(member.value); }});
    }
}

constexpr auto kSectionLayerKeys =
    vondi::memberKeys({"material", "thickness_mm", "basis", "witness", "reason", "clause_key", "citation"});
constexpr auto kNatureKeys = vondi::memberKeys({"element", "side", "from", "to"});
constexpr auto kFrameKeys = vondi::memberKeys(
    {"width_mm", "height_mm", "depth_mm", "panels", "frame_layer", "basis", "witness", "reason"});
constexpr auto kSectionKeys = vondi::memberKeys({"width_mm", "depth_mm", "diameter_mm", "basis", "witness", "reason",
                                                 "layers", "traced_layer", "reference_line", "override"});
constexpr auto kZKeys = vondi::memberKeys({"base_mm", "height_mm", "basis", "witness", "reason"});
constexpr auto kFactsKeys = vondi::memberKeys({"kind", "mark", "section", "z", "nature", "frame"});
constexpr auto kRepeatKeys = vondi::memberKeys({"id", "name", "layer"});
constexpr auto kDerivedKeys =
    vondi::memberKeys({"id", "item", "value", "unit", "tier", "clause", "contextFact", "basis", "gap", "formula",
                       "componentId", "knowledgeUnitId", "derivedFrom", "lineItemIds"});
constexpr auto kMarkKeys = vondi::memberKeys(
    {"id", "page", "name", "quantity", "value", "unit", "disputed", "disputeReason", "takeoff", "drawingRing",
     "drawingHoles", "drawingAreaM2", "componentId", "componentUID", "lineItemIds", "measurementIds", "derived",
     "repeats", "component"});
constexpr auto kTotalKeys = vondi::memberKeys({"unit", "value", "marks"});
constexpr auto kLayerKeys = vondi::memberKeys({"name", "colour", "marks", "totals"});

template <typename J>
TakeoffSectionLayer sectionLayer(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kSectionLayerKeys>(json);
    TakeoffSectionLayer out;
    out.material = text(in["material"]);
    out.thicknessMm = number(in["thickness_mm"]);
    out.basis = text(in["basis"]);
    out.witness = text(in["witness"]);
    out.reason = text(in["reason"]);
    out.clauseKey = text(in["clause_key"]);
    out.citation = text(in["citation"]);
    return out;
}

template <typename J>
TakeoffComponentNature nature(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kNatureKeys>(json);
    TakeoffComponentNature out;
    out.element = text(in["element"]);
    out.side = text(in["side"]);
    out.from = text(in["from"]);
    out.to = text(in["to"]);
    return out;
}

template <typename J>
TakeoffComponentFrame frame(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kFrameKeys>(json);
    TakeoffComponentFrame out;
    out.widthMm = number(in["width_mm"]);
    out.heightMm = number(in["height_mm"]);
    out.depthMm = number(in["depth_mm"]);
    out.panels = whole(in["panels"]);
    out.frameLayer = text(in["frame_layer"]);
    out.basis = text(in["basis"]);
    out.witness = text(in["witness"]);
    out.reason = text(in["reason"]);
    return out;
}

template <typename J>
TakeoffComponentSection section(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kSectionKeys>(json);
    TakeoffComponentSection out;
    out.widthMm = number(in["width_mm"]);
    out.depthMm = number(in["depth_mm"]);
    out.diameterMm = number(in["diameter_mm"]);
    out.basis = text(in["basis"]);
    out.witness = text(in["witness"]);
    out.reason = text(in["reason"]);
    out.layers = vondi::readObjectListSkipping(in["layers"], [](const auto& layer) { return sectionLayer(layer); });
    checkText(in["traced_layer"]);
    checkText(in["reference_line"]);
    checkBool(in["override"]);
    return out;
}

template <typename J>
TakeoffComponentZ placement(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kZKeys>(json);
    TakeoffComponentZ out;
    out.baseMm = number(in["base_mm"]);
    out.heightMm = number(in["height_mm"]);
    out.basis = text(in["basis"]);
    out.witness = text(in["witness"]);
    out.reason = text(in["reason"]);
    return out;
}

template <typename J>
TakeoffComponentFacts facts(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kFactsKeys>(json);
    TakeoffComponentFacts out;
    out.kind = text(in["kind"]);
    out.mark = text(in["mark"]);
    readIfObjectInto(out.section, in["section"], [](const auto& j) { return section(j); });
    readIfObjectInto(out.z, in["z"], [](const auto& j) { return placement(j); });
    readIfObjectInto(out.nature, in["nature"], [](const auto& j) { return nature(j); });
    readIfObjectInto(out.frame, in["frame"], [](const auto& j) { return frame(j); });
    return out;
}

template <typename J>
TakeoffRepeat repeat(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kRepeatKeys>(json);
    TakeoffRepeat out;
    out.id = text(in["id"]);
    out.name = text(in["name"]);
    out.layer = text(in["layer"]);
    return out;
}

template <typename J>
TakeoffDerivedQuantity derived(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kDerivedKeys>(json);
    TakeoffDerivedQuantity out;
    out.id = text(in["id"]);
    out.item = text(in["item"]);
    out.value = number(in["value"]);
    out.unit = text(in["unit"]);
    out.tier = text(in["tier"]);
    out.clause = text(in["clause"]);
    out.contextFact = text(in["contextFact"]);
    out.basis = text(in["basis"]);
    out.gap = text(in["gap"]);
    out.formula = text(in["formula"]);
    checkText(in["componentId"]);
    checkNumber(in["knowledgeUnitId"]);
    checkTexts(in["derivedFrom"]);
    checkTexts(in["lineItemIds"]);
    return out;
}

template <typename J>
TakeoffScheduleMark mark(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kMarkKeys>(json);
    TakeoffScheduleMark out;
    out.id = text(in["id"]);
    out.page = whole(in["page"]);
    out.name = text(in["name"]);
    out.quantity = text(in["quantity"]);
    out.value = number(in["value"]);
    out.unit = text(in["unit"]);
    out.disputed = vondi::optionalBool(in["disputed"]).value_or(false);
    out.disputeReason = text(in["disputeReason"]);
    out.takeoff = text(in["takeoff"]);
    out.drawingRing = ring(in["drawingRing"]);
    out.drawingHoles = holes(in["drawingHoles"]);
    out.drawingAreaM2 = number(in["drawingAreaM2"]);
    out.componentId = text(in["componentId"]);
    out.componentUID = text(in["componentUID"]);
    out.lineItemIds = nonEmptyTexts(in["lineItemIds"]);
    checkTexts(in["measurementIds"]);
    out.derived = vondi::readObjectList(in["derived"], [](const auto& j) { return derived(j); });
    out.repeats = vondi::readObjectList(in["repeats"], [](const auto& j) { return repeat(j); });
    readIfObjectInto(out.component, in["component"], [](const auto& j) { return facts(j); });
    return out;
}

template <typename J>
TakeoffScheduleTotal total(const J& json) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kTotalKeys>(json);
    TakeoffScheduleTotal out;
    out.unit = text(in["unit"]);
    out.value = number(in["value"]);
    checkNumber(in["marks"]);
    return out;
}

// A layer's marks as the parser hands them over, one at a time, while the
// layer is read. What a mark's reader throws waits for the layer's reader,
// which raises it where its own steps come to the marks.
class MarkSink final : public vondi::JsonElementSink {
public:
    void element(const JsonTapeValue& element) override {
        guarded([&] {
            if (!element.isObject()) vondi::tape_read_detail::wrongType(element, "Map<String, dynamic>", "marks");
            marks_.emplace_back(vondi::MadeInPlace{[&] { return mark(element); }});
        });
    }
    void element(Json& element) override {
        guarded([&] {
            if (!element.is_object()) vondi::throwWrongType(element, "Map<String, dynamic>", "marks");
            marks_.push_back(mark(static_cast<const Json&>(element)));
        });
    }
    void restart() override {
        marks_.clear();
        failed_ = nullptr;
        // The layers of a schedule are mostly of a size.
        marks_.reserve(last_);
    }
    // The marks of the layer's last list of marks, or what reading them threw.
    std::vector<TakeoffScheduleMark> take() {
        if (failed_) std::rethrow_exception(failed_);
        std::vector<TakeoffScheduleMark> out;
        out.swap(marks_);
        last_ = out.size();
        return out;
    }
    // Set once a layer has failed: the schedule's failure is known, later marks are not read.
    bool idle = false;

private:
    template <typename F>
    void guarded(F&& read) {
        if (failed_ || idle) return;
        try {
            read();
        } catch (...) {
            failed_ = std::current_exception();
        }
    }

    std::vector<TakeoffScheduleMark> marks_;
    std::size_t last_ = 0;
    std::exception_ptr failed_;
};

// `handed`, when given, holds the marks the parser handed over for a list of
// marks on the tape (which then stands there empty).
template <typename J>
TakeoffScheduleLayer layer(const J& json, MarkSink* handed = nullptr) {
    vondi::requireObject(json);
    const auto in = vondi::recordMembers<kLayerKeys>(json);
    TakeoffScheduleLayer out;
    out.name = text(in["name"]);
    out.colour = text(in["colour"]);
    if constexpr (std::is_same_v<J, JsonTapeValue>) {
        if (handed && in["marks"].value && in["marks"].value.isArray()) {
            out.marks = handed->take();
        } else {
            out.marks = vondi::readObjectList(in["marks"], [](const auto& j) { return mark(j); });
        }
    } else {
        out.marks = vondi::readObjectList(in["marks"], [](const auto& j) { return mark(j); });
    }
    out.totals = vondi::readObjectList(in["totals"], [](const auto& j) { return total(j); });
    return out;
}

// The schedule from its value, its layers read already when `layers` is given.
TakeoffSchedule schedule(const Json& json, std::vector<TakeoffScheduleLayer>* layers) {
    requireObject(json);
    TakeoffSchedule out;
    if (layers) {
        out.layers = std::move(*layers);
    } else {
        out.layers = readObjectList(json, "layers", [](const Json& j) { return layer(j); });
    }
    if (const Json* pages = vondi::presentMember(json, "pages")) {
        if (!pages->is_array()) vondi::throwWrongType(*pages, "List<dynamic>?", "pages");
        out.pages.reserve(pages->size());
        for (const Json& page : *pages) {
            // A null element is no number either; the truncation refuses numbers past the 64-bit range.
            if (!page.is_number()) vondi::throwWrongType(page, "num", "pages");
            out.pages.push_back(*optionalTruncatedInt(vondi::MemberRef{&page, "pages"}));
        }
    }
    out.marks = wholeOrZero(json, "marks");
    out.disputed = wholeOrZero(json, "disputed");
    out.repeated = wholeOrZero(json, "repeated");
    return out;
}

// The layers as the parser hands them over. What a layer's reader throws
// waits until the whole text is read, so that text that is not JSON fails as
// such, as it does when parsed first; a later "layers" starts afresh.
class LayerSink final : public vondi::JsonElementSink {
public:
    void element(const JsonTapeValue& element) override {
        guarded([&] {
            if (!element.isObject()) vondi::tape_read_detail::wrongType(element, "Map<String, dynamic>", "layers");
            layers.push_back(layer(element, &marks_));
        });
    }
    void element(Json& element) override {
        guarded([&] {
            if (!element.is_object()) vondi::throwWrongType(element, "Map<String, dynamic>", "layers");
            layers.push_back(layer(static_cast<const Json&>(element)));
        });
    }
    void restart() override {
        layers.clear();
        failed_ = nullptr;
        marks_.idle = false;
    }
    // A layer's marks come one at a time rather than the whole layer at once.
    NestedList nestedList() override { return {"marks", &marks_}; }
    void rethrow() const {
        if (failed_) std::rethrow_exception(failed_);
    }

    std::vector<TakeoffScheduleLayer> layers;

private:
    template <typename F>
    void guarded(F&& read) {
        if (failed_) return;
        try {
            read();
        } catch (...) {
            failed_ = std::current_exception();
            marks_.idle = true;
        }
    }

    std::exception_ptr failed_;
    MarkSink marks_;
};

// The schedule read by our own scanner (tape_scan.h), or nothing when the
// text holds anything the scanner leaves to the full parser, a key of the
// layers or of their marks comes twice, or a reader fails: the caller then
// reads the text the usual way, which gives the record or the failure.
std::optional<TakeoffSchedule> scanned(std::string_view text, const vondi::JsonLimits& limits) {
    using vondi::JsonTape;
    using vondi::JsonTapeScanner;
    JsonTapeScanner in(text, limits);
    JsonTape root;
    JsonTape layerTape;
    JsonTape markTape;
    MarkSink marks;
    std::vector<TakeoffScheduleLayer> layers;
    bool layersSeen = false;
    bool more = false;
    try {
        if (!in.beginObject(root)) return std::nullopt;
        while (in.next(more) && more) {
            if (!in.key(root)) return std::nullopt;
            if (JsonTapeScanner::lastText(root) != "layers") {
                if (!in.value(root)) return std::nullopt;
                continue;
            }
            if (layersSeen || !in.beginArray(root)) return std::nullopt;
            layersSeen = true;
            while (in.next(more) && more) {
                layerTape.tokens.clear();
                layerTape.chars.clear();
                if (!in.beginObject(layerTape)) return std::nullopt;
                marks.restart();
                bool marksSeen = false;
                while (in.next(more) && more) {
                    if (!in.key(layerTape)) return std::nullopt;
                    if (JsonTapeScanner::lastText(layerTape) != "marks") {
                        if (!in.value(layerTape)) return std::nullopt;
                        continue;
                    }
                    if (marksSeen || !in.beginArray(layerTape)) return std::nullopt;
                    marksSeen = true;
                    while (in.next(more) && more) {
                        markTape.tokens.clear();
                        markTape.chars.clear();
                        if (in.peek() != '{' || !in.value(markTape)) return std::nullopt;
                        marks.element(JsonTapeValue(&markTape, 0));
                    }
                    if (!in.ok()) return std::nullopt;
                }
                if (!in.ok()) return std::nullopt;
                layers.push_back(layer(JsonTapeValue(&layerTape, 0), &marks));
            }
            if (!in.ok()) return std::nullopt;
        }
        if (!in.finish() || !layersSeen) return std::nullopt;
        return schedule(JsonTapeValue(&root, 0).toJson(), &layers);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace takeoff_read

TakeoffSectionLayer TakeoffSectionLayer::fromJson(const Json& json) { return takeoff_read::sectionLayer(json); }
TakeoffComponentNature TakeoffComponentNature::fromJson(const Json& json) { return takeoff_read::nature(json); }
TakeoffComponentFrame TakeoffComponentFrame::fromJson(const Json& json) { return takeoff_read::frame(json); }
TakeoffComponentSection TakeoffComponentSection::fromJson(const Json& json) { return takeoff_read::section(json); }
TakeoffComponentZ TakeoffComponentZ::fromJson(const Json& json) { return takeoff_read::placement(json); }
TakeoffComponentFacts TakeoffComponentFacts::fromJson(const Json& json) { return takeoff_read::facts(json); }
TakeoffRepeat TakeoffRepeat::fromJson(const Json& json) { return takeoff_read::repeat(json); }
TakeoffDerivedQuantity TakeoffDerivedQuantity::fromJson(const Json& json) { return takeoff_read::derived(json); }
TakeoffScheduleMark TakeoffScheduleMark::fromJson(const Json& json) { return takeoff_read::mark(json); }
TakeoffScheduleTotal TakeoffScheduleTotal::fromJson(const Json& json) { return takeoff_read::total(json); }
TakeoffScheduleLayer TakeoffScheduleLayer::fromJson(const Json& json) { return takeoff_read::layer(json); }
TakeoffSchedule TakeoffSchedule::fromJson(const Json& json) { return takeoff_read::schedule(json, nullptr); }

namespace {

// What `parse` takes at the least; the scanner reads a text within them itself.
constexpr vondi::JsonLimits kScannedLimits{.maxDepth = 64, .maxKeys = 1000};

template <typename Parse>
TakeoffSchedule scheduleFromText(std::string_view text, Parse&& parse) {
    takeoff_read::LayerSink sink;
    bool listRead = false;
    const Json root = parse(text, "layers", sink, listRead);
    if (!listRead) return TakeoffSchedule::fromJson(root);
    sink.rethrow();
    return takeoff_read::schedule(root, &sink.layers);
}

}  // namespace

TakeoffSchedule TakeoffSchedule::fromText(std::string_view text, const vondi::JsonLimits& limits) {
    if (auto read = takeoff_read::scanned(text, limits)) return std::move(*read);
    return scheduleFromText(text, [&limits](std::string_view t, std::string_view key, vondi::JsonElementSink& sink,
                                            bool& listRead) {
        return vondi::readWithListMember(t, limits, key, sink, listRead);
    });
}

TakeoffSchedule TakeoffSchedule::fromText(std::string_view text, ParseWithList parse) {
    if (auto read = takeoff_read::scanned(text, kScannedLimits)) return std::move(*read);
    return scheduleFromText(text, parse);
}

Json TakeoffSectionLayer::toJson() const {
    Json out = Json::object({{"material", material}, {"thickness_mm", thicknessMm}, {"basis", basis}});
    if (!witness.empty()) out["witness"] = witness;
    if (!reason.empty()) out["reason"] = reason;
    if (!clauseKey.empty()) out["clause_key"] = clauseKey;
    if (!citation.empty()) out["citation"] = citation;
    return out;
}

Json TakeoffComponentNature::toJson() const {
    return Json::object({{"element", element}, {"side", side}, {"from", from}, {"to", to}});
}

std::string TakeoffDerivedQuantity::provenance() const {
    std::string out;
    auto add = [&out](std::string_view prefix, const std::string& text) {
        if (text.empty()) return;
        if (!out.empty()) out += '\n';
        out.append(prefix).append(text);
    };
    add("", formula);
    add("", clause);
    add("", contextFact);
    add("", basis);
    add("Gap: ", gap);
    return out;
}

std::string TakeoffScheduleMark::takeoffKey() const {
    const std::string name = vondi::lowerCaseForMatching(vondi::trimWhitespace(takeoff));
    if (name.empty()) return {};
    std::string key = std::to_string(page);
    key.push_back('\0');
    key += name;
    return key;
}

std::vector<std::vector<const TakeoffScheduleMark*>> TakeoffScheduleLayer::takeoffs() const {
    std::vector<std::vector<const TakeoffScheduleMark*>> groups;
    std::unordered_map<std::string, std::size_t> groupOfKey;
    groupOfKey.reserve(marks.size());
    for (const TakeoffScheduleMark& mark : marks) {
        std::string key = mark.takeoffKey();
        if (key.empty()) {
            groups.push_back({&mark});
            continue;
        }
        const auto [at, fresh] = groupOfKey.try_emplace(std::move(key), groups.size());
        if (fresh) groups.emplace_back();
        groups[at->second].push_back(&mark);
    }
    return groups;
}

const TakeoffScheduleMark* TakeoffSchedule::markById(std::string_view id) const {
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            if (mark.id == id) return &mark;
        }
    }
    return nullptr;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::widened_(std::vector<const TakeoffScheduleMark*> given,
                                                                   const std::vector<std::uint16_t>* slots) const {
    std::unordered_set<std::string_view> ids;
    PieceKeySketch idSketch;
    PieceKeyTable keys;
    for (const TakeoffScheduleMark* mark : given) {
        ids.insert(mark->id);
        idSketch.add(mark->id);
        if (!mark->pieceKey().empty()) keys.add(mark->pieceKey());
    }
    if (keys.empty()) return given;
    // Most marks of a piece are not among the given ones: their ids are turned away unhashed.
    auto visit = [&](const TakeoffScheduleMark& mark, std::size_t slot) {
        if (keys.holds(mark.pieceKey(), slot) && !(idSketch.mayHold(mark.id) && ids.contains(mark.id))) {
            given.push_back(&mark);
        }
    };
    if (slots) {
        // The slots were taken in the caller's pass: most marks are turned
        // away here without touching them again.
        std::size_t at = 0;
        for (const TakeoffScheduleLayer& layer : layers) {
            for (const TakeoffScheduleMark& mark : layer.marks) {
                const std::uint16_t slot = (*slots)[at++];
                if (slot != kNoPieceSlot && keys.holdsSlot(slot)) visit(mark, slot);
            }
        }
        return given;
    }
    // One piece (the common case) is a plain comparison per mark.
    const std::optional<std::string_view> only = keys.only();
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            const std::string& key = mark.pieceKey();
            if (only) {
                if (key == *only && !(idSketch.mayHold(mark.id) && ids.contains(mark.id))) given.push_back(&mark);
                continue;
            }
            if (key.empty()) continue;
            const std::size_t slot = PieceKeySketch::slot(key);
            if (keys.holdsSlot(slot)) visit(mark, slot);
        }
    }
    return given;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::samePiece(const TakeoffScheduleMark& mark) const {
    return widened_({&mark});
}

std::vector<std::string> TakeoffSchedule::lineItemIdsForMark(std::string_view id) const {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            if (mark.id != id) continue;
            for (const TakeoffScheduleMark* piece : widened_({&mark})) {
                for (const std::string& lineItemId : piece->lineItemIds) {
                    if (seen.insert(lineItemId).second) out.push_back(lineItemId);
                }
            }
        }
    }
    return out;
}

std::vector<const TakeoffScheduleMark*> TakeoffSchedule::marksForLineItem(std::string_view lineItemId) const {
    std::vector<const TakeoffScheduleMark*> feeding;
    std::size_t count = 0;
    for (const TakeoffScheduleLayer& layer : layers) count += layer.marks.size();
    std::vector<std::uint16_t> slots(count);
    std::uint16_t* slot = slots.data();
    for (const TakeoffScheduleLayer& layer : layers) {
        for (const TakeoffScheduleMark& mark : layer.marks) {
            for (const std::string& id : mark.lineItemIds) {
                if (id == lineItemId) {
                    feeding.push_back(&mark);
                    break;
                }
            }
            const std::string& key = mark.pieceKey();
            *slot++ = key.empty() ? kNoPieceSlot : static_cast<std::uint16_t>(PieceKeySketch::slot(key));
        }
    }
    return widened_(std::move(feeding), &slots);
}

TakeoffType TakeoffType::fromJson(const Json& json) {
    requireObject(json);
    TakeoffType out;
    out.name = requiredText(json, "name");
    out.shape = requiredText(json, "shape");
    out.lineItemId = textOrEmpty(json, "lineItemId");
    out.unit = textOrEmpty(json, "unit");
    out.marks = wholeOrZero(json, "marks");
    out.kind = textOrEmpty(json, "kind");
    out.mark = textOrEmpty(json, "mark");
    out.widthMM = numberOrZero(json, "widthMM");
    out.heightMM = numberOrZero(json, "heightMM");
    checkTexts(json, {"siblingId", "siblingName", "referenceLine"});
    checkBools(json, {"briefed"});
    // The service lists leaves by name.
    (void)vondi::optionalTextList(json, "leaves");
    return out;
}

std::string TakeoffType::summary() const {
    std::vector<std::string> parts;
    if (!kind.empty()) parts.push_back(kind);
    if (!mark.empty()) parts.push_back(mark);
    if (widthMM > 0) parts.push_back(fixedText(widthMM, 0) + " mm thick");
    if (heightMM > 0) parts.push_back(fixedText(heightMM, 0) + " mm high");
    parts.push_back(std::to_string(marks) + (marks == 1 ? " mark" : " marks"));
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " - ") + part;
    return out;
}

FiledComponent FiledComponent::fromJson(const Json& json) {
    requireObject(json);
    FiledComponent out;
    out.key = requiredText(json, "key");
    out.componentId = requiredText(json, "componentId");
    out.name = requiredText(json, "name");
    out.annotationId = textOrEmpty(json, "annotationId");
    checkNumbers(json, {"lengthM", "thicknessMM", "openings"});
    checkBools(json, {"alreadyFiled"});
    return out;
}

std::vector<TwinFaceOpening> TwinFaceOpening::listFromEvent(const Json& value) {
    std::vector<TwinFaceOpening> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        if (!element.is_object()) continue;
        const Json* area = element.findMember("areaM2");
        if (!area || !area->is_number()) continue;
        out.push_back({.areaM2 = area->get<double>(),
                       .guid = vondi::optionalText(element, "guid").value_or(""),
                       .markId = vondi::optionalText(element, "markId").value_or(""),
                       .name = vondi::optionalText(element, "name").value_or(""),
                       .widthM = vondi::numberOrZero(element, "widthM"),
                       .heightM = vondi::numberOrZero(element, "heightM"),
                       .sillM = vondi::numberOrZero(element, "sillM")});
    }
    return out;
}

}  // namespace quillory
