#pragma once

// One site visit as the backend returns it: its sections, the observations
// captured in them and who was there. Read-only values, built from JSON.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class InspectionStatus {
public:
    static constexpr std::size_t count = 2;
    enum Value : std::uint8_t { inProgress, signedOff };

    constexpr InspectionStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "IN_PROGRESS", "SIGNED_OFF"
    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    // Exact wire text, case included; anything else gives none.
    static std::optional<InspectionStatus> fromString(const std::optional<std::string>& text);
    static const std::array<InspectionStatus, count>& values();

private:
    Value v_;
};

class EntryKind {
public:
    static constexpr std::size_t count = 5;
    enum Value : std::uint8_t { photo, reading, dimension, note, choice };

    constexpr EntryKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    static std::optional<EntryKind> fromString(const std::optional<std::string>& text);
    static const std::array<EntryKind, count>& values();

private:
    Value v_;
};

class EntryStatus {
public:
    static constexpr std::size_t count = 4;
    enum Value : std::uint8_t { open, done, dismissed, notDone };

    constexpr EntryStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    static std::optional<EntryStatus> fromString(const std::optional<std::string>& text);
    static const std::array<EntryStatus, count>& values();

private:
    Value v_;
};

class SectionOrigin {
public:
    static constexpr std::size_t count = 5;
    enum Value : std::uint8_t { suggested, typed, spoken, fromPhoto, saved };

    constexpr SectionOrigin(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    std::string_view wireText() const;
    std::string_view name() const;
    Json toJson() const { return std::string(wireText()); }

    static std::optional<SectionOrigin> fromString(const std::optional<std::string>& text);
    static const std::array<SectionOrigin, count>& values();

private:
    Value v_;
};

// The signed-in user's rights on a visit; only manage may change who else has access.
class InspectionAccess {
public:
    static constexpr std::size_t count = 3;
    enum Value : std::uint8_t { read, write, manage };

    constexpr InspectionAccess(Value v = read) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // "read", "write", "manage"
    std::string_view wireText() const;
    std::string_view name() const { return wireText(); }
    Json toJson() const { return std::string(wireText()); }

    // "manage" and "write" exactly; anything else gives read.
    static InspectionAccess fromString(const std::optional<std::string>& text);
    static const std::array<InspectionAccess, count>& values();

private:
    Value v_;
};

// A reference (id and name) to another record.
struct InspectionRef {
    std::string id;
    std::string name;

    // None unless an object with a text "id"; a present "name" that is not text raises TypeError.
    static std::optional<InspectionRef> fromJson(const Json& json);
    // The references of an array, skipping items that give none; anything else gives an empty list.
    static std::vector<InspectionRef> listFromJson(const Json& json);
};

struct RecordSection {
    std::string id;
    std::string title;
    std::int64_t position = 0;
    bool sensitive = false;
    std::optional<std::string> savedSectionId;
    std::optional<DateTime> deletedAt;

    static RecordSection fromJson(const Json& json);
};

struct RecordEntry {
    std::string id;
    std::optional<std::string> sectionId;
    std::optional<std::string> label;
    std::optional<std::string> text;
    std::optional<std::string> unit;
    std::optional<std::string> choice;
    std::optional<std::string> notDoneReason;
    std::optional<std::string> captureKey;
    std::optional<EntryKind> kind;
    std::optional<EntryStatus> status;
    bool suggested = false;
    bool audioPending = false;
    std::optional<double> value;
    std::optional<double> referenceValue;
    std::vector<AssessmentImagePtr> images;
    std::vector<AssessmentFilePtr> audio;
    std::optional<DateTime> deletedAt;
    // Sent back unchanged as the expected revision, so never reparsed.
    std::optional<std::string> updatedAt;

    static RecordEntry fromJson(const Json& json);

    // Whether the entry still waits for audio to be uploaded or transcribed.
    bool audioInFlight() const;
    // A clip is done once it failed, was cancelled or expired, or succeeded with a transcript.
    static bool clipTranscribing(const AssessmentFile& clip);
    // What a change of the named field sends; ArgumentError for any other name.
    Json wireValue(const std::string& field) const;
};

struct InspectionRecord {
    std::string id;
    std::vector<InspectionRef> assessments;
    std::optional<InspectionRef> property;
    std::optional<InspectionRef> inspector;
    std::optional<InspectionRef> recordReport;
    std::string title;
    InspectionAccess access;
    std::optional<InspectionStatus> status;
    std::string briefing;
    std::vector<std::string> peoplePresent;
    // Intervals of the insured person's presence; an open one ends with "/".
    std::vector<std::string> insuredPresentLog;
    bool insuredPresent = false;
    // By position, smallest first; deleted sections included.
    std::vector<RecordSection> sections;
    // As received; deleted entries included.
    std::vector<RecordEntry> entries;
    AssessmentFilePtr briefingRecording;
    std::optional<DateTime> startedAt;
    std::optional<DateTime> finishedAt;

    static InspectionRecord fromJson(const Json& json);

    std::vector<RecordSection> activeSections() const;
    std::vector<RecordEntry> liveEntries() const;
    // Deleted ones included.
    const RecordSection* sectionById(std::string_view id) const;
    const RecordEntry* entryById(std::string_view id) const;
    const RecordEntry* entryByCaptureKey(std::string_view key) const;
    bool isOn(std::string_view assessmentId) const;
    // A copy in which every entry with the given entry's id is replaced by it.
    InspectionRecord withEntry(const RecordEntry& entry) const;
    bool audioInFlight() const;
};

}  // namespace vondi
