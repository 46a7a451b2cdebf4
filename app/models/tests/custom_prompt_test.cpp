#include "app/models/custom_prompt.h"

#include "engine/async/clock.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <memory>

using quillory::CustomPrompt;
using vondi::Json;

namespace {

// Puts a virtual clock in place for one test and takes it away after.
struct VirtualTime {
    VirtualTime() { engine::Clock::setCurrent(clock); }
    ~VirtualTime() { engine::Clock::setCurrent(nullptr); }
    std::shared_ptr<engine::VirtualClock> clock = std::make_shared<engine::VirtualClock>();
};

}  // namespace

// A saved prompt missing a text still reads, that text empty: one odd record
// does not cost the user the whole list.
TEST(CustomPrompt, ReadsMissingTextsAsEmpty) {
    const CustomPrompt full = CustomPrompt::fromJson(Json::parse(
        R"({"id":"p1","name":"Roof","content":"Only the roof","createdAt":"2026-03-01T10:00:00Z","updatedAt":"2026-03-02T10:00:00Z"})"));
    EXPECT_EQ(full.id, "p1");
    EXPECT_EQ(full.name, "Roof");
    EXPECT_EQ(full.content, "Only the roof");
    EXPECT_EQ(full.createdAt, vondi::DateTime::utc(2026, 3, 1, 10));
    EXPECT_EQ(full.updatedAt, vondi::DateTime::utc(2026, 3, 2, 10));

    const CustomPrompt bare = CustomPrompt::fromJson(Json::parse(R"({"name":null})"));
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.content, "");
}

TEST(CustomPrompt, MissingTimesReadAsNowAndWriteAsIsoTexts) {
    VirtualTime time;
    const CustomPrompt prompt = CustomPrompt::fromJson(Json::parse(R"({"id":"p1","updatedAt":null})"));
    const auto now = vondi::DateTime::fromMicrosecondsSinceEpoch(time.clock->wallNowMicros());
    EXPECT_EQ(prompt.createdAt, now);
    EXPECT_EQ(prompt.updatedAt, now);
    EXPECT_FALSE(prompt.createdAt.isUtc());

    const Json written = prompt.toJson();
    EXPECT_EQ(written["createdAt"].get<std::string>(), now.toIso8601String());
    EXPECT_EQ(CustomPrompt::fromJson(written), prompt);
    EXPECT_EQ(written.size(), 5u);
}

TEST(CustomPrompt, TimesOfAnotherFormFail) {
    EXPECT_THROW(CustomPrompt::fromJson(Json::parse(R"({"createdAt":12})")), vondi::TypeError);
    EXPECT_THROW(CustomPrompt::fromJson(Json::parse(R"({"updatedAt":"soon"})")), vondi::FormatException);
    EXPECT_THROW(CustomPrompt::fromJson(Json::parse(R"({"id":5})")), vondi::TypeError);
}
