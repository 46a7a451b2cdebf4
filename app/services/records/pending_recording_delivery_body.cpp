/*
 * Derives the outgoing texts of a delivery from one PendingRecording, without touching files or
 * the network. summarizeBody picks a single kind of target and, when there are segments, embeds
 * the output of transcriptJson, which in turn reduces speaker labels to numbers with
 * speakerNumber. storageKey is computed separately, and the caller passes a key to summarizeBody.
 */
#include "app/services/records/pending_recording_uploader.h"

// What a delivery sends: the storage key, the summarize body and the
// transcript built from the sidecar's segments.

#include <algorithm>
#include <set>

namespace quillory {

using vondi::Json;

// Numbers go through sidecarInteger; other values are reduced to the digits at the end of their
// text. "speaker_12" gives 12, "S01" gives 1, and null or a label without trailing digits gives 0.
std::int64_t PendingRecordingUploader::speakerNumber(const Json& speaker) {
    if (speaker.is_number()) return sidecarInteger(speaker);
    std::string text;
    if (speaker.is_string()) {
        text = speaker.get<std::string>();
    } else if (!speaker.is_null()) {
        text = speaker.dump();
    }
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    const std::size_t digits = text.size() - start;
    // Eighteen digits always fit in 64 bits, so stoll cannot overflow; longer runs fall back to 0.
    if (digits == 0 || digits > 18) return 0;
    return std::stoll(text.substr(start));
}

std::string PendingRecordingUploader::transcriptJson(const PendingRecording& recording) {
    Json segments = Json::array();
    std::set<std::int64_t> speakers;
    // This loop builds the segments if they are still sidecar text.
    for (const Json& segment : recording.segments) {
        const Json* speakerValue = segment.findMember("speaker");
        const std::int64_t speaker = speakerValue ? speakerNumber(*speakerValue) : 0;
        // Speakers are counted by number, so "A1" and "B1" are one speaker, as are all labels that
        // fall back to 0.
        speakers.insert(speaker);
        const Json* text = segment.findMember("text");
        Json start = 0;
        // "startTime" wins over "start". One that is not a number is passed over as if absent, and
        // with neither usable the start is 0.
        if (const Json* value = segment.findMember("startTime"); value && value->is_number()) {
            start = *value;
        } else if (const Json* other = segment.findMember("start"); other && other->is_number()) {
            start = *other;
        }
        segments.push_back(Json{{"speaker", speaker},
                                {"text", text && text->is_string() ? text->get<std::string>() : std::string()},
                                {"start", std::move(start)}});
    }
    Json out = Json::object();
    out["version"] = 1;
    out["segments"] = std::move(segments);
    // A transcript without segments still reports one speaker.
    out["speakerCount"] = static_cast<std::int64_t>(std::max<std::size_t>(speakers.size(), 1));
    out["durationSec"] = recording.durationSec;
    return out.dump();
}

std::string PendingRecordingUploader::storageKey(const PendingRecording& recording, const std::string& userId) {
    // Only recordEntryUid decides the middle part: user "u1" and uuid "abc" give
    // "files/u1/records/abc.m4a", or "files/u1/inspection/abc.m4a" once an entry is set.
    return "files/" + userId + "/" + (recording.recordEntryUid ? "inspection" : "records") + "/" + recording.uuid +
           "." + recording.extension();
}

std::string PendingRecordingUploader::summarizeBody(const PendingRecording& recording, const std::string& bucket,
                                                    const std::string& key) {
    Json body = Json::object();
    body["s3_bucket"] = bucket;
    body["s3_key_audio"] = key;
    // At most one kind of target is sent. A briefing outranks the rest, and an inspection record
    // outranks an assessment when both are set. An entry uid without either partner adds nothing.
    if (recording.inspectionBriefing) {
        body["inspection_briefing"] = true;
    } else if (recording.recordEntryUid && recording.inspectionRecordUid) {
        body["inspection_record_uid"] = *recording.inspectionRecordUid;
        body["record_entry_uid"] = *recording.recordEntryUid;
    } else if (recording.recordEntryUid && recording.assessmentUid) {
        body["assessment_uid"] = *recording.assessmentUid;
        body["record_entry_uid"] = *recording.recordEntryUid;
    }
    // The transcript goes in as a string holding JSON, not as a nested object. The emptiness test
    // uses the stored count and builds nothing.
    if (!recording.segments.empty()) body["transcript_json"] = transcriptJson(recording);
    return body.dump();
}

}  // namespace quillory
