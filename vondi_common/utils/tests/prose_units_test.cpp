// Quantity prose, unit systems and line-item units.
#include "vondi_common/utils/prose.h"
#include "vondi_common/utils/units.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vondi;

TEST(TidyProse, CleansTheAgentsQuantityText) {
    struct Case {
        std::string text;
        std::string tidy;
    };
    const Case cases[] = {
        {"Wall area 12.3456789 m2 × (1 - 0) * 2 ", "Wall area 12.35 m2 × 2"},
        {"Volume 0.0123456 m3 .", "Volume 0.0123 m3."},
        {"Length 2.1234 m", "Length 2.1234 m"},  // four decimals stay
        {"Height 3.000001 m", "Height 3 m"},
        {"Rate 0.99999999", "Rate 1"},
        {"Area 4 x(1-0.00) / ( 1 - 0 )", "Area 4"},
        {"from {0x1a}", "from measurement"},
        {"see 0x00ab12 for details", "see for details"},
        {"value [0x1234].", "value."},
        {"a 0xbeef1b", "a"},
        {"0xbeef1b then", "then"},
        {"put 0xbeef1bthere", "put there"},
        {"10x1234 and 0x1f", "10x1234 and 0x1f"},
        {"**Total**", "**Total**"},
        {"a\n* b", "a\n* b"},
        {"2*3", "2 × 3"},
        {"2 ** 3", "2 ** 3"},
        {"* lead", "* lead"},
        {"  many    spaces\there  ", "many spaces\there"},
        {"Total\xC2\xA0: 5 ;\xE2\x80\xAF)", "Total: 5;)"},  // no-break spaces close up too
        {"one  \n  two  ", "one\ntwo"},
        {"   ", "   "},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tidyProse(c.text), c.tidy);
    }
}

TEST(TidyProse, LabelsReferencesThroughTheResolver) {
    const std::map<std::string, std::string> labels{{"0x1a", " Wall A "}, {"0x00ab12", "Roof"}, {"0xffff", "  "}};
    TidyProseOptions options;
    options.measurementLabel = [&](const std::string& id) -> std::optional<std::string> {
        auto it = labels.find(id);
        return it == labels.end() ? std::nullopt : std::optional(it->second);
    };
    EXPECT_EQ(tidyProse("from {0x1a} and 0x00ab12.", options), "from Wall A and Roof.");
    EXPECT_EQ(tidyProse("from {0xffff} and {0x2b}", options), "from measurement and measurement");
    EXPECT_EQ(tidyProse("blank 0xffff here", options), "blank here");
    EXPECT_EQ(tidyProse("keep {0x1a} 0x00ab12", {.keepInternalIds = true}), "keep {0x1a} 0x00ab12");
    EXPECT_EQ(rewriteInternalIds("x [0x00ab12] y", [](const std::string& id) { return "<" + id + ">"; }),
              "x <0x00ab12> y");
}

TEST(InternalIdPieces, HandPiecesInOrderThatJoinToTheRewrite) {
    std::vector<std::string> asked;
    const IdLabelResolver resolver = [&](const std::string& id) -> std::optional<std::string> {
        asked.push_back(id);
        if (id == "0xab12") return "North wall";
        return std::nullopt;
    };
    using P = InternalIdPiece;
    const struct {
        std::string text;
        std::vector<P> pieces;
        std::vector<std::string> asked;
    } cases[] = {
        {"Wall 0xab12 area", {{"Wall ", "", false}, {"North wall", "0xab12", true}, {" area", "", false}}, {"0xab12"}},
        {"Wall 0xcd34 area", {{"Wall", "", false}, {"", "0xcd34", false}, {" area", "", false}}, {"0xcd34"}},
        {"Wall 0xcd34zone", {{"Wall", "", false}, {" ", "0xcd34", false}, {"zone", "", false}}, {"0xcd34"}},
        {"see {0x1a2b}", {{"see ", "", false}, {"measurement", "0x1a2b", false}}, {"0x1a2b"}},
        {"10x1234", {{"10x1234", "", false}}, {}},
        {"[0xab12]", {{"North wall", "0xab12", true}}, {"0xab12"}},
        {"", {}, {}},
    };
    for (const auto& c : cases) {
        asked.clear();
        EXPECT_EQ(internalIdPieces(c.text, resolver), c.pieces) << c.text;
        EXPECT_EQ(asked, c.asked) << c.text;
        asked.clear();
        std::string joined;
        for (const auto& piece : internalIdPieces(c.text, resolver)) joined += piece.text;
        EXPECT_EQ(rewriteInternalIds(c.text, resolver), joined) << c.text;
    }
}

// A dropped id takes itself and the white space before it, never a word or
// the space an earlier dropped id left between two words.
TEST(RewriteInternalIds, DroppedIdsKeepEveryOtherCharacter) {
    const IdLabelResolver none = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    const IdLabelResolver roof = [](const std::string& id) -> std::optional<std::string> {
        if (id == "0xab12") return "Roof";
        return std::nullopt;
    };
    const struct {
        const char* text;
        const IdLabelResolver& resolver;
        const char* rewritten;
    } cases[] = {
        // "0xcd34a" is the id: its hex digits run on into the word.
        {"Wall 0xab12 0xcd34area", none, "Wall rea"},
        {"Wall 0xab12 0xcd34 area", none, "Wall area"},
        {"Wall 0xab12 0xcd34 0xef56 area", none, "Wall area"},
        {"Wall 0xab12 0xcd34zone", none, "Wall zone"},
        {"Wall [0xab12] [0xcd34]zone", none, "Wall zone"},
        {"Wall 0xab12 0xcd34, then", none, "Wall, then"},
        {"0xab12 0xcd34 Wall", none, " Wall"},
        {"Wall 0xcd34 0xab12 0xef56 area", roof, "Wall Roof area"},
        {"Wall 0xab12 0xcd34 area", roof, "Wall Roof area"},
        {"Wall {0xab} 0xcd34 area", none, "Wall measurement area"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rewriteInternalIds(c.text, c.resolver), c.rewritten) << c.text;
        for (const auto& piece : internalIdPieces(c.text, c.resolver)) {
            EXPECT_TRUE(piece.isId() || !piece.text.empty()) << c.text;
        }
    }
}

TEST(TidyProse, SurvivesInvalidUtf8) {
    const std::string broken = "Area \xFF 2*3";
    const std::string tidy = tidyProse(broken);
    EXPECT_NE(tidy.find("2 × 3"), std::string::npos);
}

TEST(UnitSystems, ResolveFromSystemCountryAndFallbacks) {
    EXPECT_EQ(unitSystemForCountry(" us "), "imperial");
    EXPECT_EQ(unitSystemForCountry("mm"), "imperial");
    EXPECT_EQ(unitSystemForCountry("NZ"), "metric");
    EXPECT_EQ(unitSystemForCountry(" "), std::nullopt);
    EXPECT_EQ(unitSystemForCountry(std::nullopt), std::nullopt);

    EXPECT_EQ(resolveUnitSystem(" us ", std::nullopt), "imperial");
    EXPECT_EQ(resolveUnitSystem("NZ", " Imperial "), "imperial");
    EXPECT_EQ(resolveUnitSystem("US", "METRIC"), "metric");
    EXPECT_EQ(resolveUnitSystem(std::nullopt, "feet", {std::nullopt, " ", "mm"}), "imperial");
    EXPECT_EQ(resolveUnitSystem(" ", "feet", {std::nullopt, "au", "us"}), "metric");
    EXPECT_EQ(resolveUnitSystem(std::nullopt, std::nullopt, {std::nullopt, ""}), std::nullopt);

    EXPECT_TRUE(isImperialUnitSystemName("IMPERIAL"));
    EXPECT_FALSE(isImperialUnitSystemName(" imperial"));
    EXPECT_FALSE(isImperialUnitSystemName(std::nullopt));
}

TEST(LineItemUnits, DefaultsAndOptions) {
    EXPECT_EQ(defaultLineItemUnitForType("labour"), "hours");
    EXPECT_EQ(defaultLineItemUnitForType("OVERHEAD"), "%");
    EXPECT_EQ(defaultLineItemUnitForType("MATERIAL"), "each");
    EXPECT_EQ(defaultLineItemUnitForType(std::nullopt), "each");
    EXPECT_EQ(lineItemUnitOptionsForSystem("Imperial"),
              (std::vector<std::string>{"each", "ft", "sqft", "in", "yd", "cuft", "lb", "gal", "hours", "section",
                                        "sum", "%", "no"}));
    EXPECT_EQ(lineItemUnitOptionsForSystem(std::nullopt),
              (std::vector<std::string>{"each", "m", "m2", "lm", "m3", "kg", "L", "hours", "section", "sum", "%",
                                        "no"}));
}
