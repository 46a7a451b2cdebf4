#include "app/models/custom_prompt.h"

#include <gtest/gtest.h>

using quillory::CustomPrompt;
using vondi::Json;

// A saved prompt missing a text still reads, that text empty: one odd record
// does not cost the user the whole list.
TEST(CustomPrompt, ReadsMissingTextsAsEmpty) {
    const CustomPrompt full = CustomPrompt::fromJson(Json::parse(
        R"({"id":"p1","name":"Roof","content":"Only the roof","createdAt":"2026-03-01T10:00:00Z","updatedAt":"soon"})"));
    EXPECT_EQ(full.id, "p1");
    EXPECT_EQ(full.name, "Roof");
    EXPECT_EQ(full.content, "Only the roof");
    EXPECT_TRUE(full.createdAt.has_value());
    EXPECT_FALSE(full.updatedAt.has_value());

    const CustomPrompt bare = CustomPrompt::fromJson(Json::parse(R"({"name":null})"));
    EXPECT_EQ(bare.id, "");
    EXPECT_EQ(bare.name, "");
    EXPECT_EQ(bare.content, "");
    EXPECT_FALSE(bare.createdAt.has_value());
}
