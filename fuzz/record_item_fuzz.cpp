// Arbitrary bytes as a records reply, read as the records holders read it and
// then shown as the records screens show it (every derived text and flag);
// the reply read from its text as the parser goes must give what the parsed
// reply gives; and as a transcript text, decoded and read as the record
// screen reads it.
// Readers may reject input only with the records' failure kinds; the derived
// texts and speaker names must not fail at all.
#include "app/screens/records/diarized_transcript.h"
#include "app/screens/records/record_item.h"
#include "app/services/providers/record_lists.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"

#include "vondi_common/models/assessment_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <typeinfo>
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

// The records' fields, their texts and their whole files in order, or the failure.
template <typename Read>
std::string outcome(Read read) {
    std::vector<quillory::RecordItem> records;
    try {
        records = read();
    } catch (const std::exception& e) {
        return std::string("failed ") + typeid(e).name() + ": " + e.what();
    }
    std::string out;
    for (const auto& r : records) {
        out += r.id + "|" + r.storageKey + "|" + r.assessmentFileId + "|" + r.transcriptJson.value_or("-") + "|" +
               r.summary.value_or("-") + "|" + r.mindmap.value_or("-") + "|" + r.errorMessage.value_or("-") + "|" +
               r.displayTitle() + "|" + r.displayDate() + "|" + r.displayDuration() + "|" + r.displaySize() + "|" +
               std::to_string(static_cast<int>(r.status)) + "|" +
               (r.speakerCount ? std::to_string(*r.speakerCount) : "-") + "|";
        for (const auto& [speaker, label] : r.speakerLabels) out += std::to_string(speaker) + "=" + label + ",";
        if (const vondi::AssessmentFilePtr& file = r.assessmentFile) {
            out += "|" + file->toJson().dump();
            if (file->file) out += "|" + file->file->assessmentFileId.value_or("-");
        }
        out += "\n";
    }
    return out;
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
    const std::string parsed = outcome([&] { return quillory::decodeRecordList(vondi::HttpResponse::parseJson(text)); });
    const std::string streamed = outcome([&] { return quillory::decodeRecordListText(text); });
    if (parsed != streamed) {
        std::fprintf(stderr, "the reply's text and its parsed value read differently:\n%s\n--\n%s\n", parsed.c_str(),
                     streamed.c_str());
        std::abort();
    }
    transcript(text, {{0, "Ann"}, {1, ""}});
    return 0;
}
