#include "app/models/quantity_source.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

TEST(QuantitySource, MapsOnlyExactWireWords) {
    const auto sources =
        QuantitySource::mapFromJson(Json::parse(R"({"a":"formula","b":"Formula","c":"none","d":null,"e":3})"));
    EXPECT_EQ(sources, (std::map<std::string, QuantitySource>{{"a", QuantitySource::formula},
                                                              {"c", QuantitySource::none}}));
    EXPECT_TRUE(QuantitySource::mapFromJson(Json::parse(R"(["formula"])")).empty());
    EXPECT_TRUE(QuantitySource::mapFromJson(Json()).empty());
    EXPECT_EQ(QuantitySource(QuantitySource::none).label(), "No source");
}
