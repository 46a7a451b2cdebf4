#include "app/services/records/recording_draft.h"

#include "app/services/records/queue_files.h"

#include <cmath>
#include <limits>
#include <utility>

namespace quillory {

using vondi::Json;

CaptureFiles CaptureFiles::named(const std::filesystem::path& directory, std::string uuid,
                                 sonvelle::CaptureFormat format) {
    CaptureFiles files;
    const std::string stem = "recording_" + uuid;
    files.capturePath = directory / (stem + std::string(sonvelle::captureExtension(format)));
    files.outputPath = directory / (stem + std::string(sonvelle::outputExtension(format)));
    files.uuid = std::move(uuid);
    files.format = format;
    return files;
}

std::filesystem::path CaptureFiles::partialEncodePath() const { return outputPath.string() + ".part"; }

std::optional<sonvelle::CaptureFormat> captureFormatNamed(std::string_view name) {
    for (auto format : {sonvelle::CaptureFormat::aacAdts, sonvelle::CaptureFormat::wav}) {
        if (sonvelle::captureFormatName(format) == name) return format;
    }
    return std::nullopt;
}

std::int64_t draftWholeNumber(const Json& value) {
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        return n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? 0 : static_cast<std::int64_t>(n);
    }
    if (value.is_number_float()) {
        if (value.bigIntegerDigits() != nullptr) return 0;
        const double d = value.get<double>();
        // 2^63 itself does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return 0;
        return static_cast<std::int64_t>(d);
    }
    return 0;
}

std::vector<vondi::TranscriptSegment> decodeDraftSegments(const Json& value) {
    std::vector<vondi::TranscriptSegment> segments;
    if (!value.is_array()) return segments;
    for (const Json& item : value) segments.push_back(vondi::TranscriptSegment::fromMap(item));
    return segments;
}

namespace {

// A text member, none when absent or null; another type is a DraftTypeError.
std::optional<std::string> draftText(const Json& object, const char* key) {
    if (!object.contains(key) || object[key].is_null()) return std::nullopt;
    if (!object[key].is_string()) throw DraftTypeError(std::string("draft \"") + key + "\" is not a text");
    return object[key].get<std::string>();
}

}  // namespace

DraftReading readRecordingDraft(std::string_view text, const std::filesystem::path& directory) {
    DraftReading reading;
    Json object;
    try {
        object = Json::parse(text);
    } catch (const std::exception& e) {
        reading.outcome = DraftReading::Outcome::corrupt;
        reading.error = e.what();
        return reading;
    }
    if (!object.is_object()) {
        reading.outcome = DraftReading::Outcome::corrupt;
        reading.error = "the draft is not a JSON object";
        return reading;
    }
    const auto uuid = draftText(object, "uuid");
    const auto formatName = draftText(object, "format");
    const auto capturePath = draftText(object, "capturePath");
    const auto outputPath = draftText(object, "outputPath");
    const auto format = formatName ? captureFormatNamed(*formatName) : std::nullopt;
    if (!uuid || !format || !capturePath || !outputPath) {
        reading.outcome = DraftReading::Outcome::incomplete;
        return reading;
    }
    // A damaged draft must not make any other file the capture.
    if (!isPlainName(*uuid)) {
        reading.outcome = DraftReading::Outcome::foreign;
        reading.error = "its uuid is not a plain name";
        return reading;
    }
    RecordingDraft draft;
    draft.files = CaptureFiles::named(directory, *uuid, *format);
    if (std::filesystem::path(*capturePath) != draft.files.capturePath ||
        std::filesystem::path(*outputPath) != draft.files.outputPath) {
        reading.outcome = DraftReading::Outcome::foreign;
        reading.error = "its paths are not the files of capture " + *uuid;
        return reading;
    }
    if (object.contains("durationAtLastTick") && !object["durationAtLastTick"].is_null()) {
        if (!object["durationAtLastTick"].is_number()) throw DraftTypeError("draft \"durationAtLastTick\" is not a number");
        draft.durationAtLastTick = draftWholeNumber(object["durationAtLastTick"]);
    }
    if (object.contains("persistedAtMs") && !object["persistedAtMs"].is_null()) {
        if (!object["persistedAtMs"].is_number()) throw DraftTypeError("draft \"persistedAtMs\" is not a number");
        draft.persistedAtMs = draftWholeNumber(object["persistedAtMs"]);
    }
    draft.status = draftText(object, "status").value_or("");
    draft.discarded = object.contains("discarded") && object["discarded"].is_boolean() && object["discarded"].get<bool>();
    draft.targets.assessmentUid = draftText(object, "assessmentUid");
    draft.targets.inspectionRecordUid = draftText(object, "inspectionRecordUid");
    draft.targets.recordEntryUid = draftText(object, "recordEntryUid");
    draft.targets.inspectionBriefing = object.contains("inspectionBriefing") && object["inspectionBriefing"].is_boolean() &&
                                       object["inspectionBriefing"].get<bool>();
    if (object.contains("newEntry") && object["newEntry"].is_object()) draft.targets.newEntry = object["newEntry"];
    if (object.contains("owner") && object["owner"].is_object()) {
        const Json& owner = object["owner"];
        auto userId = draftText(owner, "userId");
        auto environment = draftText(owner, "environment");
        if (userId && !userId->empty() && environment) draft.owner = RecordingOwnerId{*userId, *environment};
    }
    try {
        draft.segments = decodeDraftSegments(object.contains("segments") ? object["segments"] : Json());
    } catch (const std::exception& e) {
        reading.segmentsError = e.what();
        draft.segments.clear();
    }
    reading.outcome = DraftReading::Outcome::ok;
    reading.draft = std::move(draft);
    return reading;
}

std::string encodeRecordingDraft(const RecordingDraft& draft) {
    Json object = Json::object();
    object["uuid"] = draft.files.uuid;
    object["format"] = std::string(sonvelle::captureFormatName(draft.files.format));
    object["capturePath"] = draft.files.capturePath.string();
    object["outputPath"] = draft.files.outputPath.string();
    if (draft.targets.assessmentUid) object["assessmentUid"] = *draft.targets.assessmentUid;
    if (draft.targets.inspectionRecordUid) object["inspectionRecordUid"] = *draft.targets.inspectionRecordUid;
    if (draft.targets.recordEntryUid) object["recordEntryUid"] = *draft.targets.recordEntryUid;
    if (draft.targets.inspectionBriefing) object["inspectionBriefing"] = true;
    if (draft.targets.newEntry) object["newEntry"] = *draft.targets.newEntry;
    if (draft.owner) object["owner"] = Json::object({{"userId", draft.owner->userId}, {"environment", draft.owner->environment}});
    object["persistedAtMs"] = draft.persistedAtMs.value_or(0);
    object["durationAtLastTick"] = draft.durationAtLastTick;
    object["status"] = draft.status;
    if (draft.discarded) object["discarded"] = true;
    Json segments = Json::array();
    for (const auto& segment : draft.segments) segments.push_back(segment.toMap());
    object["segments"] = std::move(segments);
    return object.dump();
}

std::string wavCapturePathFor(std::string_view outputPath) {
    const auto dot = outputPath.rfind('.');
    std::string head(dot == std::string_view::npos ? outputPath : outputPath.substr(0, dot));
    return head + ".tmp.wav";
}

std::optional<std::string> migrateWavDraft(std::string_view text) {
    const Json old = Json::parse(text);
    if (!old.is_object()) throw std::invalid_argument("the older draft is not a JSON object");
    const auto textOf = [&](const char* key) -> std::optional<std::string> {
        if (old.contains(key) && old[key].is_string()) return old[key].get<std::string>();
        return std::nullopt;
    };
    auto outputPath = textOf("m4aPath");
    if (!outputPath) outputPath = textOf("path");
    if (!outputPath) return std::nullopt;
    auto capturePath = textOf("wavPath");
    if (!capturePath) capturePath = wavCapturePathFor(*outputPath);
    Json converted = Json::object();
    converted["uuid"] = old.contains("uuid") ? old["uuid"] : Json();
    converted["format"] = "wav";
    converted["capturePath"] = *capturePath;
    converted["outputPath"] = *outputPath;
    converted["durationAtLastTick"] = old.contains("durationAtLastTick") ? old["durationAtLastTick"] : Json();
    converted["status"] = old.contains("status") ? old["status"] : Json();
    converted["segments"] = old.contains("segments") ? old["segments"] : Json::array();
    return converted.dump();
}

}  // namespace quillory
