// A recording sidecar as it might be found on disk, and a reply or error as
// it might come back: the reader accepts or refuses with UnreadableSidecar
// only; what it accepts names plain files, writes back to the same value, and
// gives a transcript and a summarize body that are JSON objects. Refusals
// come only for their statuses and always start "HTTP <status>: ".
#include "app/services/records/delivery_refusal.h"
#include "app/services/records/pending_recording.h"
#include "app/services/records/pending_recording_uploader.h"
#include "vondi_common/api/api_error.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quillory;
using vondi::Json;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "recq_sidecar_fuzz: %s\n", what);
        std::abort();
    }
}

void sidecar(const std::string& text) {
    PendingRecording recording;
    try {
        recording = PendingRecording::fromJsonText(text);
    } catch (const UnreadableSidecar&) {
        return;
    }
    check(isPlainName(recording.uuid) && isPlainName(recording.audioFileName), "a name that is not plain");
    const PendingRecording again = PendingRecording::fromJsonText(recording.toJsonText());
    check(again == recording, "the sidecar does not read back as written");
    const Json transcript = Json::parse(PendingRecordingUploader::transcriptJson(recording));
    check(transcript.is_object() && transcript["segments"].size() == recording.segments.size(), "transcript");
    check(transcript["speakerCount"].get<std::int64_t>() >= 1, "speaker count");
    const Json body = Json::parse(PendingRecordingUploader::summarizeBody(recording, "bucket", "key"));
    check(body.is_object(), "summarize body");
}

void refusal(int status, const std::string& body) {
    const auto byReply = DeliveryRefusal::fromResponse(status, body);
    const bool refusing = status == 400 || status == 403 || status == 404 || status == 422 || status == 423;
    check(!byReply || refusing, "a refusal for another status");
    if (byReply) check(byReply->message.rfind("HTTP " + std::to_string(status) + ": ", 0) == 0, "refusal text");
    const auto byError = DeliveryRefusal::fromError(
        std::make_exception_ptr(vondi::ApiError(body, "HTTP_" + std::to_string(status), body)));
    check(!byError || refusing, "a refusal from another error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sidecar(text);
    if (size >= 1) refusal(399 + data[0] % 30, text.substr(1));
    return 0;
}
