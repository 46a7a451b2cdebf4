// Arbitrary bytes as a records reply, read as the records holders read it and
// then shown as the records screens show it (every derived text and flag);
// and as a transcript text, decoded and read as the record screen reads it.
// Readers may reject input only with the records' failure kinds; the derived
// texts and speaker names must not fail at all.
#include "app/screens/records/diarized_transcript.h"
#include "app/screens/records/record_item.h"
#include "app/services/providers/record_lists.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using fuzzing::guarded;
using fuzzing::mustNotThrow;
using vondi::Json;

void transcript(std::string_view text, const std::map<std::int64_t, std::string>& labels) {
    guarded("transcript", [&] {
        const Json json = vondi::HttpResponse::parseJson(text);
        const auto read = quillory::DiarizedTranscript::fromJson(json);
        mustNotThrow("speakerDisplayName", [&] {
            for (const auto& segment : read.segments) (void)quillory::speakerDisplayName(segment.speakerId, labels);
        });
    });
}

void derivedTexts(const quillory::RecordItem& record) {
    mustNotThrow("derived texts", [&] {
        (void)record.displayTitle();
        (void)record.displayDate();
        (void)record.displayDuration();
        (void)record.displaySize();
        (void)record.hasTranscript();
        (void)record.hasSummary();
        (void)record.hasMindmap();
        (void)quillory::RecordItem::isRecordFile(record.assessmentFile);
        const auto labels = record.speakerLabels.toMap();
        for (const auto& [speaker, label] : record.speakerLabels) (void)quillory::speakerDisplayName(speaker, labels);
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<quillory::RecordItem> records;
    guarded("decodeRecordList", [&] { records = quillory::decodeRecordList(vondi::HttpResponse::parseJson(text)); });
    for (const auto& record : records) {
        derivedTexts(record);
        if (record.transcriptJson) transcript(*record.transcriptJson, record.speakerLabels.toMap());
    }
    transcript(text, {{0, "Ann"}, {1, ""}});
    return 0;
}
