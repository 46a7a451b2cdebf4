#include "app/screens/records/record_item.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/date_patterns.h"
#include "vondi_common/utils/text.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <string_view>

namespace quillory {

namespace {

std::string stripAudioExtension(std::string_view name) {
    for (std::string_view suffix : {".ogg", ".m4a", ".wav"}) {
        if (name.ends_with(suffix)) return std::string(name.substr(0, name.size() - suffix.size()));
    }
    return std::string(name.substr(0, name.rfind('.')));
}

// The first `count` characters of UTF-8 text, never part of one.
std::string leadingCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

RecordStatus recordStatusOf(const std::optional<vondi::ProcessingStatus>& status) {
    if (!status) return RecordStatus::unknown;
    using S = vondi::ProcessingStatus;
    switch (*status) {
        case S::queued:
        case S::inPreProcessing:
        case S::inProgress:
        case S::indexing:
        case S::preprocessed: return RecordStatus::processing;
        case S::succeeded: return RecordStatus::completed;
        case S::errored:
        case S::cancelled:
        case S::expired: return RecordStatus::failed;
        default: return RecordStatus::unknown;
    }
}

const vondi::AssessmentFilePtr& RecordFileSource::file() const {
    std::call_once(made_, [this] { file_ = make(); });
    return file_;
}

std::string RecordItem::idOfStorageKey(std::string_view key) { return stripAudioExtension(key.substr(key.rfind('/') + 1)); }

RecordItem RecordItem::fromAssessmentFile(const vondi::AssessmentFilePtr& file) {
    RecordItem item;
    if (!file) return item;
    item.assessmentFile = file;
    item.assessmentFileId = file->id;
    if (file->file) {
        item.storageKey = file->file->key;
        item.sizeBytes = file->file->size;
    }
    item.id = idOfStorageKey(item.storageKey);
    item.transcriptJson = SharedText::within(file, file->transcriptJson);
    item.summary = SharedText::within(file, file->summary);
    item.mindmap = SharedText::within(file, file->mindmap);
    item.createdAt = file->createdAt;
    item.status = recordStatusOf(file->status);
    if (file->name && !file->name->empty() && *file->name != "Voice Recording") {
        item.title = SharedText::within(file, file->name);
    }
    item.speakerCount = file->speakerCount;
    item.durationSec = file->durationSec;
    item.errorMessage = SharedText::within(file, file->errorMessage);
    item.speakerLabels = RecordSpeakerLabels::within(file, file->speakerLabels);
    return item;
}

const RecordSpeakerLabels::Labels& RecordSpeakerLabels::held() const {
    static const Labels none;
    return labels_ ? *labels_ : none;
}

const std::string* RecordSpeakerLabels::find(std::int64_t speaker) const {
    const auto found = held().find(speaker);
    return found == held().end() ? nullptr : &found->second;
}

std::map<std::int64_t, std::string> RecordSpeakerLabels::toMap() const {
    return std::map<std::int64_t, std::string>(begin(), end());
}

bool RecordItem::isRecordFile(const vondi::AssessmentFilePtr& file) {
    if (!file || !file->file) return false;
    const std::string& key = file->file->key;
    if (key.find("/records/") == std::string::npos) return false;
    const std::string lower = vondi::lowerAscii(key);
    return endsWith(lower, ".ogg") || endsWith(lower, ".m4a") || endsWith(lower, ".wav");
}

std::string RecordItem::displayTitle() const {
    if (title && !title->empty()) return *title;
    return "Recording " + leadingCharacters(id, 8);
}

std::string formatRecordDate(const vondi::DateTime& time) {
    const vondi::DateTime local = time.toLocal();
    // The local wall clock as a UTC value: every field from one zone lookup.
    const vondi::DateTime wall = vondi::DateTime::fromMicrosecondsSinceEpoch(
        local.microsecondsSinceEpoch() + std::int64_t{local.timeZoneOffsetSeconds()} * 1'000'000, true);
    const vondi::DateTime::Day day = wall.calendarDay();
    const int hour = wall.hour();
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // Formats compiled once: a list formats every record's texts.
    return fmt::format(FMT_COMPILE("{} {}, {} \u00b7 {}:{:02} {}"), vondi::englishMonthAbbreviation(day.month), day.day,
                       vondi::fourDigitYear(day.year), hour12, wall.minute(), hour < 12 ? "AM" : "PM");
}

std::string RecordItem::displayDate() const { return createdAt ? formatRecordDate(*createdAt) : "Unknown date"; }

std::string RecordItem::displayDuration() const {
    if (!durationSec) return "";
    // A negative, infinite or NaN duration from the server has no clock form;
    // neither has one past the 64-bit range.
    if (!(*durationSec >= 0)) return "";
    const double rounded = std::round(*durationSec);
    if (!(rounded < 9223372036854775808.0)) return "";
    const auto total = static_cast<std::int64_t>(rounded);
    return fmt::format(FMT_COMPILE("{:02}:{:02}"), total / 60, total % 60);
}

std::string RecordItem::displaySize() const {
    if (!sizeBytes) return "";
    const double kilobytes = static_cast<double>(*sizeBytes) / 1024.0;
    // + 0.0: a small negative size would round to "-0".
    if (kilobytes < 1024) return fmt::format(FMT_COMPILE("{:.0f} KB"), std::round(kilobytes) + 0.0);
    return fmt::format(FMT_COMPILE("{:.1f} MB"), kilobytes / 1024.0);
}

bool RecordItem::hasMindmap() const { return mindmap && !vondi::trimWhitespace(*mindmap).empty(); }

}  // namespace quillory
