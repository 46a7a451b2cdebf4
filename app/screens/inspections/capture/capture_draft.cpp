/*
 * Holds one typed observation as editable text fields and stores a visit's drafts as a single JSON
 * text in the preferences. The texts stay as typed until parsed() and fields() turn them into
 * numbers, units and wire fields. For the device, toMap and fromMap convert one draft, while
 * encode and decode convert the whole set with the open key. Load answers any failure with an
 * empty set and a warning, whereas save lets its errors reach the caller.
 */
#include "app/screens/inspections/capture/capture_draft.h"

#include "engine/async/uncaught.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/utils/text.h"

#include <stdexcept>
#include <vector>

namespace quillory {

namespace {

// Our own format is three levels deep; anything far deeper is not ours.
constexpr int kStoredDraftsDepth = 16;

std::string draftTrimmed(const std::string& text) { return std::string(vondi::trimWhitespace(text)); }

// A typed number; none for an empty, unreadable or out-of-range one.
std::optional<double> draftTypedNumber(const std::string& text) {
    const auto trimmedText = vondi::trimWhitespace(text);
    if (trimmedText.empty()) return std::nullopt;
    auto decimal = vondi::DecimalText::parse(trimmedText);
    if (!decimal) return std::nullopt;
    return decimal->toDouble();
}

vondi::Json draftNumberOrNull(std::optional<double> value) {
    // A number that readingNumberText cannot put into text is sent as null, the same as a missing
    // one.
    if (!value || !readingNumberText(*value)) return nullptr;
    return *value;
}

vondi::Json draftTextOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return *text;
}

// A stored text: absent (or null) is empty; anything else but a text refuses the whole load.
std::optional<std::string> storedDraftText(const vondi::Json& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) throw std::runtime_error(std::string("draft ") + key + " is not a text");
    return found->get<std::string>();
}

}  // namespace

CaptureDraft::CaptureDraft(CaptureDraftOptions options)
    : kind(options.kind),
      label(std::move(options.label)),
      text(std::move(options.text)),
      value(std::move(options.value)),
      unit(std::move(options.unit)),
      reference(std::move(options.reference)),
      separateFields(!value.value().empty() || !unit.value().empty() || !reference.value().empty()) {}

engine::Subscription CaptureDraft::Edits::addListener(std::function<void()> listener) {
    auto shared = std::make_shared<std::function<void()>>(std::move(listener));
    // One subscription stands for four: the closure owns the vector with the field subscriptions,
    // and running it clears them all. The listener is shared, so the four fields call the same
    // function object. Kind and label are not observed.
    auto held = std::make_shared<std::vector<engine::Subscription>>();
    for (auto* field : {&draft_.text, &draft_.value, &draft_.unit, &draft_.reference}) {
        held->push_back(field->addListener([shared] { (*shared)(); }));
    }
    return engine::Subscription([held] { held->clear(); });
}

std::shared_ptr<CaptureDraft> CaptureDraft::edit(const vondi::RecordEntry& entry) {
    CaptureDraftOptions options;
    options.kind = entry.kind.value_or(vondi::EntryKind::note);
    options.label = entry.label;
    if (options.kind == vondi::EntryKind::reading || options.kind == vondi::EntryKind::dimension) {
        // A reading or dimension is written back as one line of text and the separate fields stay
        // empty. parsed() later takes value, unit and reference out of that line again.
        options.text = ParsedReading::format(entry.value, entry.unit, entry.referenceValue, entry.text);
    } else if (options.kind == vondi::EntryKind::choice) {
        options.text = entry.choice.value_or("");
    } else {
        options.text = entry.text.value_or("");
    }
    return std::make_shared<CaptureDraft>(std::move(options));
}

std::shared_ptr<CaptureDraft> CaptureDraft::fromMap(const vondi::Json& map) {
    // Failures have two grades. A map without a known kind gives null, and decode leaves out just
    // that draft; a field of the wrong type throws, which makes load return no drafts at all.
    if (!map.is_object()) return nullptr;
    auto kindValue = map.find("kind");
    if (kindValue == map.end() || !kindValue->is_string()) return nullptr;
    const auto& kindName = kindValue->get_ref<const std::string&>();
    std::optional<vondi::EntryKind> kind;
    for (auto candidate : vondi::EntryKind::values()) {
        // Stored kinds are compared with name(), the form toMap writes. The wire text used in
        // fields() is not tried here.
        if (candidate.name() == kindName) kind = candidate;
    }
    if (!kind) return nullptr;
    CaptureDraftOptions options;
    options.kind = *kind;
    options.label = storedDraftText(map, "label");
    options.text = storedDraftText(map, "text").value_or("");
    options.value = storedDraftText(map, "value").value_or("");
    options.unit = storedDraftText(map, "unit").value_or("");
    options.reference = storedDraftText(map, "reference").value_or("");
    return std::make_shared<CaptureDraft>(std::move(options));
}

vondi::Json CaptureDraft::toMap() const {
    vondi::Json map = vondi::Json::object();
    map["kind"] = std::string(kind.name());
    map["text"] = text.value();
    map["value"] = value.value();
    map["unit"] = unit.value();
    map["reference"] = reference.value();
    if (label) map["label"] = *label;
    return map;
}

bool CaptureDraft::isEmpty() const {
    // The texts are not trimmed: a single space makes a draft non-empty, so it is stored, although
    // canKeep refuses it. A label alone does not count as content.
    return text.value().empty() && value.value().empty() && unit.value().empty() && reference.value().empty();
}

bool CaptureDraft::canKeep() const {
    // A reading needs a number, from the value field or from the text. Words without one cannot be
    // kept under such a kind.
    if (isReadingLike()) return parsed().value.has_value();
    return !vondi::trimWhitespace(text.value()).empty();
}

// Merges two sources: a usable separate field wins, and what is missing comes from the text. If
// the text parses to 18 and "mm" and the value field holds "20", the result is 20 with "mm".
ParsedReading CaptureDraft::parsed() const {
    std::optional<ParsedReading> base;
    if (isReadingLike()) base = ParsedReading::parse(text.value());
    ParsedReading out;
    out.value = draftTypedNumber(value.value());
    // An unreadable number in the separate field counts as missing, so the number from the text
    // takes its place.
    if (!out.value && base) out.value = base->value;
    const std::string typedUnit = draftTrimmed(unit.value());
    if (!typedUnit.empty()) {
        out.unit = typedUnit;
    } else if (base) {
        out.unit = base->unit;
    }
    out.referenceValue = draftTypedNumber(reference.value());
    if (!out.referenceValue && base) out.referenceValue = base->referenceValue;
    // When parsing leaves no remaining text, the whole trimmed text is used.
    out.text = base && base->text ? *base->text : draftTrimmed(text.value());
    return out;
}

// Apart from the label, each key is written whatever the kind, with null where it does not apply.
// typedEntryChanges relies on this to notice that a value the entry holds is gone.
vondi::Json CaptureDraft::fields() const {
    vondi::Json out = vondi::Json::object();
    if (label) out["label"] = *label;
    out["kind"] = std::string(kind.wireText());
    const bool readingLike = isReadingLike();
    const ParsedReading reading = readingLike ? parsed() : ParsedReading{};
    out["text"] = readingLike ? draftTextOrNull(reading.text) : vondi::Json(draftTrimmed(text.value()));
    // A choice is sent twice, as "text" and as "choice", with the same trimmed words.
    out["choice"] = kind == vondi::EntryKind::choice ? vondi::Json(draftTrimmed(text.value())) : vondi::Json(nullptr);
    out["value"] = readingLike ? draftNumberOrNull(reading.value) : vondi::Json(nullptr);
    out["unit"] = readingLike ? draftTextOrNull(reading.unit) : vondi::Json(nullptr);
    // Stricter than value and unit: a dimension gets null here even if parsed() found a reference.
    out["referenceValue"] = kind == vondi::EntryKind::reading ? draftNumberOrNull(reading.referenceValue) : vondi::Json(nullptr);
    return out;
}

InspectionDraftStore::InspectionDraftStore(std::string recordId, std::shared_ptr<vondi::Preferences> preferences)
    : recordId_(std::move(recordId)),
      key_("inspection.drafts." + recordId_),
      preferences_(std::move(preferences)) {}

InspectionDrafts InspectionDraftStore::decode(const std::string& stored) {
    const vondi::Json root = vondi::Json::parse(stored, vondi::JsonLimits{.maxDepth = kStoredDraftsDepth});
    if (!root.is_object()) throw std::runtime_error("stored drafts are not an object");
    InspectionDrafts out;
    auto drafts = root.find("drafts");
    if (drafts != root.end() && !drafts->is_null()) {
        if (!drafts->is_object()) throw std::runtime_error("\"drafts\" is not an object");
        for (const auto& item : drafts->items()) {
            // A draft that fromMap turns down is left out and the others are still loaded.
            if (auto draft = CaptureDraft::fromMap(item.value())) out.drafts[item.key()] = std::move(draft);
        }
    }
    auto openKey = root.find("openKey");
    if (openKey != root.end() && !openKey->is_null()) {
        if (!openKey->is_string()) throw std::runtime_error("\"openKey\" is not a text");
        out.openKey = openKey->get<std::string>();
    }
    return out;
}

std::optional<std::string> InspectionDraftStore::encode(const CaptureDraftMap& drafts,
                                                        const std::optional<std::string>& openKey) {
    vondi::Json kept = vondi::Json::object();
    bool openKept = false;
    for (const auto& [key, draft] : drafts) {
        if (!draft || draft->isEmpty()) continue;
        kept[key] = draft->toMap();
        // The open key is stored only with a draft that is stored too. With text under "s1", an
        // empty "s2" and "s2" open, the result holds "s1" and no open key.
        if (openKey && *openKey == key) openKept = true;
    }
    // None tells save to remove the entry instead of writing an empty object.
    if (kept.empty()) return std::nullopt;
    vondi::Json root = vondi::Json::object();
    root["drafts"] = std::move(kept);
    if (openKept) root["openKey"] = *openKey;
    return root.dump();
}

engine::Future<InspectionDrafts> InspectionDraftStore::load() {
    auto preferences = preferences_ ? preferences_ : vondi::Preferences::instance();
    // Copied before the wait, so the warning below does not read this object afterwards.
    const std::string recordId = recordId_;
    std::exception_ptr failure;
    std::string stack;
    try {
        auto stored = co_await preferences->getString(key_);
        // Nothing stored is the normal first visit and gives an empty set without a warning.
        if (!stored) co_return InspectionDrafts{};
        co_return decode(*stored);
    } catch (...) {
        failure = std::current_exception();
        stack = engine::captureStackText();
    }
    vondi::logWarning("Unreadable inspection drafts for " + recordId + ": " + vondi::errorText(failure) + "\n" + stack);
    co_return InspectionDrafts{};
}

engine::Future<void> InspectionDraftStore::save(const CaptureDraftMap& drafts, std::optional<std::string> openKey) {
    auto preferences = preferences_ ? preferences_ : vondi::Preferences::instance();
    const std::string key = key_;
    // Taken now: the drafts may change, or go, while the write waits.
    std::optional<std::string> text = encode(drafts, openKey);
    if (!text) {
        // Removing the old text matters: otherwise drafts that were kept or discarded would return
        // at the next load.
        co_await preferences->remove(key);
        co_return;
    }
    co_await preferences->setString(key, std::move(*text));
}

}  // namespace quillory
