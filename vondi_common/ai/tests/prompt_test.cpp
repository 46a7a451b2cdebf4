/*
 * Takes Prompt records through JSON parsing and back out, both as JSON text and as an ordered map.
 * One test follows a single valid record through field access and the two writers, and the other
 * feeds in records that must be refused.
 */
#include "vondi_common/ai/prompt.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

TEST(PromptRecordTest, ReadsAndWritesItsWireForm) {
    const std::string text =
        R"({"id":"p1","name":"claim_summary","content":"Summarise","modelSetting":{"id":"m1","name":"fast",)"
        R"("modelName":"gpt-x","modelType":"chat","useAzure":false,"inputCostPerMillionTokens":2},)"
        R"("temperature":0,"maxTokens":512,"createdAt":"2026-01-02T03:04:05.000Z"})";
    PromptPtr prompt = Prompt::fromJson(Json::parse(text));
    EXPECT_EQ(prompt->temperature, std::optional<double>(0.0));
    EXPECT_EQ(prompt->thinkingBudget, std::nullopt);
    ASSERT_TRUE(prompt->modelSetting);
    EXPECT_EQ(prompt->modelSetting->inputCostPerMillionTokens, std::optional<double>(2.0));
    // Input 0 and 2 come back as 0.0 and 2.0 because both fields hold doubles. The absent
    // thinkingBudget, updatedAt and deletedAt are left out, not written as null.
    EXPECT_EQ(prompt->toJson().dump(),
              R"({"id":"p1","name":"claim_summary","content":"Summarise","modelSetting":{"id":"m1","name":"fast",)"
              R"("modelName":"gpt-x","modelType":"chat","useAzure":false,"inputCostPerMillionTokens":2.0},)"
              R"("temperature":0.0,"maxTokens":512,"createdAt":"2026-01-02T03:04:05.000Z"})");

    AnyMap map = prompt->toMap();
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) keys.push_back(key);
    // Unlike the JSON text, the map keeps a key for absent fields too, with a null value, and the
    // order is part of the contract.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "content", "modelSetting", "temperature", "thinkingBudget",
                                              "maxTokens", "createdAt", "updatedAt", "deletedAt"}));
    EXPECT_TRUE(map.find("updatedAt")->isNull());
    EXPECT_EQ(prompt->modelSetting->toMap().size(), 12u);
}

TEST(PromptRecordTest, WrongTypesFailTheRead) {
    for (const char* text : {R"({"id":"p","name":"n","temperature":"hot"})", R"({"id":"p","name":"n","maxTokens":1.5})",
                             R"({"id":"p","name":"n","modelSetting":"fast"})", R"({"id":"p"})", R"({"id":"p","name":"n",
                             "modelSetting":{"id":"m","name":"a","modelName":"b"}})"}) {
        EXPECT_THROW(Prompt::fromJson(Json::parse(text)), TypeError) << text;
    }
    // An explicit null counts as an absent setting, whereas the string "fast" above is a type
    // error.
    EXPECT_FALSE(Prompt::fromJson(Json::parse(R"({"id":"p","name":"n","modelSetting":null})"))->modelSetting);
}

}  // namespace
