#include "app/models/mark_filing.h"

#include "testing/locales.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

using namespace quillory;
using vondi::Json;

TEST(MarkFiling, WritesTheBodyByMode) {
    MarkFiling into;
    into.mode = MarkFilingMode::intoItem;
    into.lineItemId = "li-1";
    EXPECT_EQ(into.toJson().dump(), R"({"mode":"into_item","lineItemId":"li-1"})");

    MarkFiling heightOnly = into;
    heightOnly.height = 2400;
    EXPECT_EQ(heightOnly.toJson().dump(),
              R"({"mode":"into_item","lineItemId":"li-1","component":{"z":{"height_mm":2400.0,"basis":"person"}}})");

    MarkFiling sibling;
    sibling.mode = MarkFilingMode::likeSibling;
    sibling.kind = MarkKind::opening;
    sibling.width = 89.5;
    sibling.placement = MarkPlacement::edge;
    EXPECT_EQ(sibling.toJson().dump(),
              R"({"mode":"like_sibling","siblingId":null,"component":{"kind":"opening",)"
              R"("section":{"width_mm":89.5,"basis":"person"}},"placement":"edge"})");

    MarkFiling fresh;
    fresh.mode = MarkFilingMode::newItem;
    fresh.name = "Wall framing";
    fresh.unit = "m";
    EXPECT_EQ(fresh.toJson().dump(), R"({"mode":"new_item","name":"Wall framing","parentId":null,"unit":"m"})");
}

TEST(MarkFilingResult, ReadsTheReplyAndRefusesWrongTypes) {
    const MarkFilingResult result = MarkFilingResult::fromJson(Json::parse(R"({
      "message": "Filed", "reading": {"value": 3, "unit": "m2"}, "notes": ["n"],
      "rows": [{"lineItemName": "Wall", "item": "Stud", "unit": "m", "value": null, "formula": "a*b",
                "heightWritten": ["2.4"], "lineItemId": "li"}],
      "removed": [{"item": "Old", "lineItemNames": ["x"]}],
      "annotationId": "0x1", "groupName": "G", "preview": true
    })"));
    EXPECT_EQ(result.message, "Filed");
    ASSERT_TRUE(result.reading);
    EXPECT_EQ(result.reading->value, 3.0);
    EXPECT_EQ(result.reading->unit, "m2");
    EXPECT_TRUE(result.lineItemIds.empty());
    EXPECT_EQ(result.rows[0].value, std::nullopt);
    EXPECT_EQ(result.rows[0].formula, "a*b");
    EXPECT_EQ(result.removed[0].value, 0.0);
    EXPECT_EQ(result.removed[0].lineItemNames, std::vector<std::string>{"x"});

    EXPECT_FALSE(MarkFilingResult::fromJson(Json::parse(R"({"reading": 3})")).reading);
    EXPECT_EQ(MarkFilingResult::fromJson(Json::object()).message, "");

    const char* typeErrors[] = {
        R"({"notes": ["a", 1]})",
        R"({"lineItemIds": "li"})",
        R"({"reading": {"unit": "m"}})",
        R"({"reading": {"value": "3"}})",
        R"({"message": 1})",
        R"({"preview": "yes"})",
        R"({"groupName": 2})",
        R"({"rows": [{"value": "1"}]})",
        R"({"rows": ["r"]})",
        R"({"removed": [{"value": true}]})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(MarkFilingResult::fromJson(Json::parse(json)), vondi::TypeError) << json;
    }
}

TEST(MarkFiling, KindsAndPlacementsCarryTheirWordsLabelsAndDefaults) {
    struct KindRow {
        MarkKind kind;
        const char* wire;
        const char* label;
        MarkPlacement placement;
    };
    const KindRow kinds[] = {
        {MarkKind::wall, "wall", "Wall", MarkPlacement::centre},
        {MarkKind::member, "member", "Framing", MarkPlacement::centre},
        {MarkKind::footing, "footing", "Footing", MarkPlacement::centre},
        {MarkKind::opening, "opening", "Window / door", MarkPlacement::edge},
        {MarkKind::slab, "slab", "Slab", MarkPlacement::centre},
        {MarkKind::pipe, "pipe", "Pipe", MarkPlacement::centre},
        {MarkKind::fixture, "fixture", "Fixture", MarkPlacement::edge},
        {MarkKind::fitting, "fitting", "Fitting", MarkPlacement::edge},
    };
    for (const KindRow& row : kinds) {
        EXPECT_EQ(row.kind.wireText(), row.wire);
        EXPECT_EQ(row.kind.label(), row.label) << row.wire;
        EXPECT_EQ(row.kind.defaultPlacement(), row.placement) << row.wire;
    }
    EXPECT_EQ(MarkPlacement(MarkPlacement::centre).wireText(), "centre");
    EXPECT_EQ(MarkPlacement(MarkPlacement::centre).label(), "Centre line");
    EXPECT_EQ(MarkPlacement(MarkPlacement::edge).wireText(), "edge");
    EXPECT_EQ(MarkPlacement(MarkPlacement::edge).label(), "Edge to edge");
}

TEST(MarkFiling, DescribesTheTargetThenTheSetParts) {
    struct Row {
        const char* target;
        std::optional<double> width;
        std::optional<double> height;
        std::optional<MarkPlacement> placement;
        const char* text;
    };
    const Row rows[] = {
        {"Wall framing", std::nullopt, std::nullopt, std::nullopt, "Wall framing"},
        {"Wall framing", 89.6, 2400, MarkPlacement::centre, "Wall framing · 90 mm · 2.40 m · Centre line"},
        {"Stud", 89.5, std::nullopt, std::nullopt, "Stud · 90 mm"},
        {"Stud", 0.125, 1005, std::nullopt, "Stud · 0 mm · 1.00 m"},
        {"Stud", 12.5, 125, std::nullopt, "Stud · 13 mm · 0.13 m"},
        {"Stud", -0.4, std::nullopt, std::nullopt, "Stud · 0 mm"},
        {"Sill", std::nullopt, 600, MarkPlacement::edge, "Sill · 0.60 m · Edge to edge"},
        {"", 45, std::nullopt, std::nullopt, " · 45 mm"},
    };
    for (const Row& row : rows) {
        MarkFiling filing;
        filing.width = row.width;
        filing.height = row.height;
        filing.placement = row.placement;
        EXPECT_EQ(filing.describe(row.target), row.text);
    }
}

TEST(MarkFiling, NumberTextsIgnoreTheProcessLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    if (!testing_support::providePrivateLocale("de_DE") || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE locale";
    MarkFiling filing;
    filing.height = 2400;
    const std::string description = filing.describe("Wall");
    const std::string instruction = describeMarkFilingForOxa("m1", {}, "A", MarkReading{1.5, "m"});
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(description, "Wall · 2.40 m");
    EXPECT_NE(instruction.find("1.50 m"), std::string::npos) << instruction;
}

TEST(MarkFiling, IntoItemKeepsTheComponentAndDropsTheOtherTargets) {
    MarkFiling fresh;
    fresh.mode = MarkFilingMode::newItem;
    fresh.siblingId = "s";
    fresh.name = "Lining";
    fresh.parentId = "g1";
    fresh.unit = "m2";
    fresh.kind = MarkKind::wall;
    fresh.width = 90;
    fresh.height = 2400;
    fresh.placement = MarkPlacement::centre;
    const MarkFiling into = fresh.intoItem("li9");
    EXPECT_EQ(into.mode, MarkFilingMode::intoItem);
    EXPECT_EQ(into.lineItemId, "li9");
    EXPECT_EQ(into.siblingId, std::nullopt);
    EXPECT_EQ(into.name, std::nullopt);
    EXPECT_EQ(into.parentId, std::nullopt);
    EXPECT_EQ(into.unit, std::nullopt);
    EXPECT_EQ(into.toJson().dump(),
              R"({"mode":"into_item","lineItemId":"li9","component":{"kind":"wall",)"
              R"("section":{"width_mm":90.0,"basis":"person"},"z":{"height_mm":2400.0,"basis":"person"}},)"
              R"("placement":"centre"})");

    MarkFilingOutcome outcome{MarkFilingResult::fromJson(Json::parse(R"({"lineItemIds":["li9","li10"]})")), fresh,
                              "Lining", true};
    EXPECT_EQ(outcome.repeated().toJson(), into.toJson());
    const ArmedFiling armed = outcome.armed();
    EXPECT_EQ(armed.targetName, "Lining");
    EXPECT_EQ(armed.filing.lineItemId, "li9");
    EXPECT_EQ(armed.description(), "Lining · 90 mm · 2.40 m · Centre line");

    outcome.result.lineItemIds.clear();
    EXPECT_EQ(outcome.repeated().toJson(), fresh.toJson()) << "nothing made: the new-item filing stays";

    MarkFiling sibling;
    sibling.mode = MarkFilingMode::likeSibling;
    sibling.siblingId = "g2";
    const MarkFilingOutcome likeSibling{MarkFilingResult::fromJson(Json::parse(R"({"lineItemIds":["li3"]})")),
                                        sibling, "Studs", false};
    EXPECT_EQ(likeSibling.repeated().toJson(), sibling.toJson());
    EXPECT_EQ(likeSibling.armed().description(), "Studs");
}

TEST(MarkFiling, IsCompleteWhenTheModesTargetsAreSet) {
    auto filing = [](MarkFilingMode mode) {
        MarkFiling out;
        out.mode = mode;
        out.siblingId = "s";
        out.lineItemId = "li";
        out.name = "New";
        out.parentId = "g";
        out.unit = "m";
        return out;
    };
    struct Row {
        MarkFilingMode mode;
        std::optional<std::string> MarkFiling::*field;
    };
    const Row rows[] = {
        {MarkFilingMode::likeSibling, &MarkFiling::siblingId}, {MarkFilingMode::intoItem, &MarkFiling::lineItemId},
        {MarkFilingMode::newItem, &MarkFiling::name},          {MarkFilingMode::newItem, &MarkFiling::parentId},
        {MarkFilingMode::newItem, &MarkFiling::unit},
    };
    for (const Row& row : rows) {
        const std::string mode(row.mode.wireText());
        EXPECT_TRUE(filing(row.mode).isComplete()) << mode;
        MarkFiling missing = filing(row.mode);
        missing.*row.field = std::nullopt;
        EXPECT_FALSE(missing.isComplete()) << mode;
        MarkFiling empty = filing(row.mode);
        empty.*row.field = "";
        EXPECT_FALSE(empty.isComplete()) << mode;
    }
    MarkFiling onlyItsTarget;
    onlyItsTarget.mode = MarkFilingMode::intoItem;
    onlyItsTarget.lineItemId = "li";
    EXPECT_TRUE(onlyItsTarget.isComplete()) << "other modes' targets are not needed";
    MarkFiling blankName = filing(MarkFilingMode::newItem);
    blankName.name = " ";
    EXPECT_TRUE(blankName.isComplete()) << "a blank text is not trimmed away";
}

TEST(MarkFiling, TellsTheAgentWhatToFile) {
    EXPECT_EQ(describeMarkFilingForOxa("m1", {"Frame", "Lining"}, "Wall A", MarkReading{3, "m2"}),
              "File mark m1 (\"Wall A\", 3.00 m2) into the line items it counts for, with file_mark. "
              "It is linked to: Frame, Lining. Read the drawing around it first, and file it like an existing "
              "sibling group where one matches.");
    EXPECT_EQ(describeMarkFilingForOxa("m2", {}, "", std::nullopt),
              "File mark m2 (\"\") into the line items it counts for, with file_mark. Read the drawing around it "
              "first, and file it like an existing sibling group where one matches.");
    EXPECT_EQ(describeMarkFilingForOxa("m3", {"Frame"}, "Say \"hi\"", MarkReading{0.125, "m"}),
              "File mark m3 (\"Say \"hi\"\", 0.13 m) into the line items it counts for, with file_mark. "
              "It is linked to: Frame. Read the drawing around it first, and file it like an existing sibling "
              "group where one matches.");
}

TEST(UncountedReason, WireTextsAndTextForms) {
    EXPECT_EQ(UncountedReason::fromWire("linked_to_nothing"), UncountedReason::linkedToNothing);
    EXPECT_EQ(UncountedReason::fromWire("headings_only"), UncountedReason::headingsOnly);
    EXPECT_EQ(UncountedReason::fromWire("leaves_locked"), UncountedReason::leavesLocked);
    EXPECT_EQ(UncountedReason::fromWire("locked"), std::nullopt);
    EXPECT_EQ(UncountedReason::fromWire(""), std::nullopt);
    EXPECT_EQ(UncountedReason(UncountedReason::leavesLocked).wireText(), "leaves_locked");
    EXPECT_EQ(UncountedReason(UncountedReason::linkedToNothing).toString(), "UncountedReason.linkedToNothing");
    EXPECT_FALSE(UncountedReason(UncountedReason::headingsOnly).label().empty());
}
