// The voice record as the screens derive it from its file, and the diarized
// transcript read from its JSON.
#include "app/screens/records/diarized_transcript.h"
#include "app/screens/records/record_item.h"

#include "testing/locales.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

using namespace quillory;
using vondi::Json;

namespace {

vondi::AssessmentFilePtr fileWithKey(const std::string& key, std::optional<std::string> name = std::nullopt) {
    return std::make_shared<vondi::AssessmentFile>("f1", std::move(name), vondi::S3Object("o1", "b", key));
}

vondi::AssessmentFilePtr fileFromJson(const std::string& text) { return vondi::AssessmentFile::fromJson(Json::parse(text)); }

TEST(RecordItemFields, IdTitleAndRecordFileFromTheKey) {
    struct Case {
        std::string key;
        std::string id;
        bool recordFile;
    };
    for (const auto& c : std::vector<Case>{
             {"files/u1/records/3f2a9c1e-77aa.m4a", "3f2a9c1e-77aa", true},
             // Suffixes match with case, so only the last extension is cut; the record test lower-cases.
             {"files/u1/records/note.M4A", "note", true},
             {"files/u1/records/take.2.ogg", "take.2", true},
             {"files/u1/records/archive.tar.gz", "archive.tar", false},
             {"files/u1/records/plain", "plain", false},
             {"files/u1/records/MEMO.WAV", "MEMO", true},
             {"files/u1/records/talk.mp3", "talk", false},
             {"files/u1/notes/talk.m4a", "talk", false},
             {"files/u1/Records/talk.m4a", "talk", false},
             {"talk.wav", "talk", false},
         }) {
        const auto file = fileWithKey(c.key);
        const RecordItem item = RecordItem::fromAssessmentFile(file);
        EXPECT_EQ(item.id, c.id) << c.key;
        EXPECT_EQ(item.storageKey, c.key);
        EXPECT_EQ(RecordItem::isRecordFile(file), c.recordFile) << c.key;
    }
    EXPECT_FALSE(RecordItem::isRecordFile(nullptr));
    EXPECT_FALSE(RecordItem::isRecordFile(std::make_shared<vondi::AssessmentFile>("f2", "x.m4a")));

    // No stored object: empty key and id, never a failure.
    const RecordItem bare = RecordItem::fromAssessmentFile(std::make_shared<vondi::AssessmentFile>("f3", "Walk"));
    EXPECT_EQ(bare.storageKey, "");
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.assessmentFileId, "f3");
    EXPECT_FALSE(bare.sizeBytes);
    EXPECT_EQ(RecordItem::fromAssessmentFile(nullptr).displayTitle(), "Recording ");

    for (const auto& [name, title] : std::vector<std::pair<std::optional<std::string>, std::string>>{
             {"Voice Recording", "Recording 3f2a9c1e"},
             {"", "Recording 3f2a9c1e"},
             {std::nullopt, "Recording 3f2a9c1e"},
             {"voice recording", "voice recording"},
             {"Site walk <b>3</b>", "Site walk <b>3</b>"}}) {
        const RecordItem item = RecordItem::fromAssessmentFile(fileWithKey("files/u1/records/3f2a9c1e-77aa.m4a", name));
        EXPECT_EQ(item.displayTitle(), title);
        EXPECT_EQ(item.title.has_value(), name && !name->empty() && *name != "Voice Recording");
    }
}

TEST(RecordItemFields, EveryFieldComesFromTheRecordJson) {
    const RecordItem item = RecordItem::fromAssessmentFile(fileFromJson(R"({
        "id": "af-9", "name": "Kitchen walk", "createdAt": "2025-03-05T02:07:00Z", "status": "SUCCEEDED",
        "file": {"id": "o1", "bucket": "b", "key": "files/u1/records/abc.ogg", "size": 2048},
        "transcriptJson": "{\"segments\":[]}", "summary": "## Notes", "mindmap": "  \n\t",
        "speakerCount": 2, "durationSec": 61.4, "errorMessage": "late",
        "speakerLabels": "{\"0\":\"Ann\",\"1\":\"\"}"})"));
    EXPECT_EQ(item.assessmentFileId, "af-9");
    EXPECT_EQ(item.id, "abc");
    ASSERT_TRUE(item.assessmentFile);
    EXPECT_EQ(item.status, RecordStatus::completed);
    EXPECT_EQ(item.sizeBytes, 2048);
    EXPECT_EQ(item.speakerCount, 2);
    EXPECT_EQ(item.errorMessage, "late");
    EXPECT_EQ(item.speakerLabels, (std::map<std::int64_t, std::string>{{0, "Ann"}, {1, ""}}));
    EXPECT_TRUE(item.hasDiarizedTranscript());
    EXPECT_TRUE(item.hasTranscript());
    EXPECT_TRUE(item.hasSummary());
    // White space only is no mind map.
    EXPECT_FALSE(item.hasMindmap());
    EXPECT_EQ(item.displayDuration(), "01:01");
    EXPECT_EQ(item.displaySize(), "2 KB");

    RecordItem empty;
    empty.transcriptJson = "";
    empty.summary = "";
    empty.mindmap = "\u00a0graph TD";
    EXPECT_FALSE(empty.hasTranscript());
    EXPECT_FALSE(empty.hasSummary());
    EXPECT_TRUE(empty.hasMindmap());
}

TEST(RecordItemFields, StatusesMapWithoutRegardToCase) {
    const std::vector<std::pair<std::string, RecordStatus>> cases = {
        {R"("QUEUED")", RecordStatus::processing},     {R"("pending")", RecordStatus::processing},
        {R"("IN_PREPROCESSING")", RecordStatus::processing}, {R"("In_Progress")", RecordStatus::processing},
        {R"("PROCESSING")", RecordStatus::processing}, {R"("INDEXING")", RecordStatus::processing},
        {R"("PREPROCESSED")", RecordStatus::processing}, {R"("SUCCEEDED")", RecordStatus::completed},
        {R"("ERRORED")", RecordStatus::failed},        {R"("failed")", RecordStatus::failed},
        {R"("CANCELLED")", RecordStatus::failed},      {R"("EXPIRED")", RecordStatus::failed},
        {R"("NOT_STARTED")", RecordStatus::unknown},   {R"("ARCHIVED")", RecordStatus::unknown},
        {R"("whatever")", RecordStatus::unknown},      {"null", RecordStatus::unknown},
    };
    for (const auto& [status, expected] : cases) {
        const auto file = fileFromJson(R"({"id":"f","status":)" + status + "}");
        EXPECT_EQ(RecordItem::fromAssessmentFile(file).status, expected) << status;
    }
    EXPECT_EQ(RecordItem::fromAssessmentFile(fileFromJson(R"({"id":"f"})")).status, RecordStatus::unknown);
}

TEST(RecordItemTexts, DurationsRoundToWholeSecondsWithUncappedMinutes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<std::optional<double>, std::string>> cases = {
        {59.5, "01:00"}, {0, "00:00"},   {std::nullopt, ""}, {-3, ""},      {nan, ""},
        {inf, ""},       {-inf, ""},     {3725, "62:05"},    {59.4, "00:59"}, {-0.4, ""},
        {1e300, ""},     {6000, "100:00"},
    };
    for (const auto& [seconds, text] : cases) {
        RecordItem item;
        item.durationSec = seconds;
        EXPECT_EQ(item.displayDuration(), text) << (seconds ? *seconds : -1);
    }
}

TEST(RecordItemTexts, SizesInKilobytesThenMegabytes) {
    const std::vector<std::pair<std::optional<std::int64_t>, std::string>> cases = {
        {std::nullopt, ""},       {0, "0 KB"},          {511, "0 KB"},         {512, "1 KB"},
        {1'536, "2 KB"},          {1'048'575, "1024 KB"}, {1'048'576, "1.0 MB"}, {2'621'440, "2.5 MB"},
        {-100, "0 KB"},           {std::numeric_limits<std::int64_t>::max(), "8796093022208.0 MB"},
    };
    for (const auto& [bytes, text] : cases) {
        RecordItem item;
        item.sizeBytes = bytes;
        EXPECT_EQ(item.displaySize(), text) << (bytes ? *bytes : -1);
    }
}

class RecordDates : public ::testing::Test {
protected:
    void TearDown() override { vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST_F(RecordDates, EnglishTwelveHourClockInLocalTimeWhateverTheLocale) {
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = testing_support::providePrivateLocale("de_DE") && std::setlocale(LC_ALL, "de_DE.UTF-8");
    RecordItem item;
    EXPECT_EQ(item.displayDate(), "Unknown date");
    // 15:07 on 5 March in Auckland (daylight time, +13:00).
    item.createdAt = vondi::DateTime::utc(2025, 3, 5, 2, 7);
    const std::string afternoon = item.displayDate();
    const std::string midnight = formatRecordDate(vondi::DateTime::utc(2025, 6, 30, 12, 5));
    const std::string noon = formatRecordDate(vondi::DateTime::utc(2025, 12, 9, 23, 0));
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(afternoon, "Mar 5, 2025 \u00b7 3:07 PM");
    // Winter (+12:00): midnight is 12 AM; summer noon is 12 PM.
    EXPECT_EQ(midnight, "Jul 1, 2025 \u00b7 12:05 AM");
    EXPECT_EQ(noon, "Dec 10, 2025 \u00b7 12:00 PM");
    if (!german) GTEST_SKIP() << "no de_DE locale: checked under the C locale only";
}

TEST(DiarizedTranscriptJson, SegmentsSpeakersAndStrictTypes) {
    struct Case {
        const char* json;
        std::vector<TranscriptSegment> segments;
    };
    const std::vector<Case> cases = {
        {R"({})", {}},
        {R"({"segments":null,"speakerCount":null})", {}},
        {R"({"segments":[],"speakerCount":2,"durationSec":12.5})", {}},
        {R"({"segments":[{"speakerId":1,"start":1.5,"end":3,"text":"hi"}]})", {{1, 1.5, "hi"}}},
        {R"({"segments":[{"speaker":2,"text":"a"}]})", {{2, 0, "a"}}},
        {R"({"segments":[{"speakerId":null,"speaker":1}]})", {{1, 0, ""}}},
        {R"({"segments":[{"speakerId":3,"speaker":"ignored"}]})", {{3, 0, ""}}},
        {R"({"segments":[{"speakerId":-1,"text":null,"end":null}]})", {{-1, 0, ""}}},
        {R"({"segments":[{"speakerId":2.9},{"speakerId":-2.9}]})", {{2, 0, ""}, {-2, 0, ""}}},
        {R"({"segments":[{"speakerId":1e300},{"speaker":-1e300},{"speakerId":18446744073709551615}]})",
         {{0, 0, ""}, {0, 0, ""}, {0, 0, ""}}},
        {R"({"segments":[{"speakerId":123456789012345678901234567890}]})", {{0, 0, ""}}},
        {R"({"segments":[{"text":"first"},{"start":2,"text":"second"}]})", {{0, 0, "first"}, {0, 2, "second"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiarizedTranscript::fromJson(Json::parse(c.json)).segments, c.segments) << c.json;
    }
    for (const char* bad : {R"({"speakerCount":"two"})", R"({"durationSec":true})", R"({"segments":{}})",
                            R"({"segments":"none"})", R"({"segments":[{"text":5}]})", R"({"segments":[7]})",
                            R"({"segments":[null]})", R"({"segments":[{"speakerId":"1"}]})",
                            R"({"segments":[{"speaker":"1"}]})", R"({"segments":[{"start":"0"}]})",
                            R"({"segments":[{"end":"9"}]})", R"([])", R"("text")"}) {
        EXPECT_THROW(DiarizedTranscript::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

TEST(DiarizedTranscriptJson, SpeakerNames) {
    const std::map<std::int64_t, std::string> labels = {{0, "Ann"}, {1, ""}, {-1, "Nobody"}};
    EXPECT_EQ(speakerDisplayName(0, labels), "Ann");
    EXPECT_EQ(speakerDisplayName(1, labels), "Speaker 1");
    EXPECT_EQ(speakerDisplayName(2, labels), "Speaker 2");
    EXPECT_EQ(speakerDisplayName(-1, labels), "Unknown");
    EXPECT_EQ(speakerDisplayName(0, {}), "Speaker 0");
    const auto transcript = DiarizedTranscript::fromJson(Json::parse(R"({"segments":[{"speakerId":-1}]})"));
    EXPECT_EQ(speakerDisplayName(transcript.segments.at(0).speakerId, labels), "Unknown");
}

}  // namespace
