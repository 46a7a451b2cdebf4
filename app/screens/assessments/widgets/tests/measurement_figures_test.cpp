#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/screens/assessments/widgets/tests/photo_mark_fixtures.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

using namespace vondi;
using namespace photo_marks_test;


Json meta(const char* text) { return Json::parse(text); }

struct FigureCase {
    FigureCase(const char* name, std::vector<AnnotationPtr> marks, std::map<std::string, const char*> expected,
               std::optional<double> scale = 1, std::optional<std::string> paper = "A4",
               std::optional<MarkSize> physical = std::nullopt, std::optional<std::string> units = std::nullopt,
               MeasurementsByMark measurements = {})
        : name(name), marks(std::move(marks)), expected(std::move(expected)), scale(scale), paper(std::move(paper)),
          physical(physical), units(std::move(units)), measurements(std::move(measurements)) {}

    const char* name;
    std::vector<AnnotationPtr> marks;
    std::map<std::string, const char*> expected;  // mark id -> its figure list; others have none
    std::optional<double> scale;
    std::optional<std::string> paper;
    std::optional<MarkSize> physical;
    std::optional<std::string> units;
    MeasurementsByMark measurements;
};

MarkMeasurement measurement(std::string id, std::string label, std::string unit) {
    MarkMeasurement m;
    m.id = std::move(id);
    m.label = std::move(label);
    m.unit = std::move(unit);
    return m;
}

const char* kDeck =
    R"([{"label":"Group 1","value":165.391875,"unit":"m2","pieces":2,"measurementId":"new-Deck:m2"}])";
const char* kDeckOnServer =
    R"([{"label":"Group 1","value":165.391875,"unit":"m2","pieces":2,"measurementId":"0xm2"}])";
const char* kQuarterRect = "0.0165391875";

std::vector<FigureCase> figureCases() {
    const auto fullWidth = [](std::string id, Json metadata = Json::object()) {
        return lineMark(std::move(id), {0, 0.5}, {1, 0.5}, std::move(metadata));
    };
    const auto quarter = [](std::string id, Json metadata = Json::object()) {
        return rectMark(std::move(id), {0, 0, 0.5, 0.5}, std::move(metadata));
    };
    const auto count = [](std::string id, Json metadata, std::optional<std::string> label = std::nullopt) {
        return freeformMark(std::move(id), {{0.5, 0.5}}, false, std::move(metadata), std::move(label));
    };
    static const std::string quarterRect = std::string(R"([{"label":"Rectangle 2","value":)") + kQuarterRect + R"(,"unit":"m2"}])";
    std::vector<FigureCase> cases;
    cases.push_back({"scale 0 gives nothing", {fullWidth("l")}, {}, 0});
    cases.push_back({"a negative scale gives nothing", {fullWidth("l")}, {}, -100});
    cases.push_back({"no scale: self-calibrated marks and counts only",
                     {fullWidth("plain"), fullWidth("calibrated", meta(R"({"calibration":{"scale_denominator":50,"view_id":"v"}})")),
                      count("c1", meta(R"({"countIndex":1})")), count("c2", meta(R"({"countIndex":2})"))},
                     {{"calibrated", R"([{"label":"Line 1","value":14850,"unit":"mm"}])"},
                      {"c1", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"}])"},
                      {"c2", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"}])"}},
                     std::nullopt});
    cases.push_back({"an unknown paper format gives nothing", {fullWidth("l")}, {}, 1, "B7"});
    cases.push_back({"a full-width line on A4 measures 297 mm",
                     {fullWidth("l")},
                     {{"l", R"([{"label":"Line 1","value":297,"unit":"mm"}])"}}});
    cases.push_back({"a line and a rectangle grouped share one area figure",
                     {quarter("r", meta(R"({"group":" Deck "})")), lineMark("l", {0, 0}, {1, 0}, meta(R"({"group":"Deck"})"))},
                     {{"r", kDeck}, {"l", kDeck}},
                     100});
    cases.push_back({"a group continues the server's measurement of its name and unit",
                     {quarter("r", meta(R"({"group":"Deck"})")), lineMark("l", {0, 0}, {1, 0}, meta(R"({"group":"Deck"})"))},
                     {{"r", kDeckOnServer}, {"l", kDeckOnServer}},
                     100,
                     "A4",
                     std::nullopt,
                     std::nullopt,
                     {{"r", {measurement("0xm1", "Other", "m2")}},
                      {"l", {measurement("0xm3", "Group 1", "mm"), measurement("0xm2", "Group 1", "m2")}}}});
    cases.push_back({"two lines grouped enclose nothing, but the group counter still rises",
                     {lineMark("a1", {0, 0}, {1, 0}, meta(R"({"group":"A"})")),
                      lineMark("a2", {0, 0}, {0, 1}, meta(R"({"group":"A"})")), quarter("b1", meta(R"({"group":"B"})")),
                      lineMark("b2", {0, 0}, {0.5, 0}, meta(R"({"group":"B"})"))},
                     {{"a1", R"([{"label":"Line 1","value":297,"unit":"mm"}])"},
                      {"a2", R"([{"label":"Line 2","value":222.75,"unit":"mm"}])"},
                      {"b1", R"([{"label":"Group 2","value":0.0165391875,"unit":"m2","pieces":2,"measurementId":"new-B:m2"}])"},
                      {"b2", R"([{"label":"Group 2","value":0.0165391875,"unit":"m2","pieces":2,"measurementId":"new-B:m2"}])"}}});
    cases.push_back({"a one-mark group is measured after the ungrouped marks",
                     {quarter("solo", meta(R"({"group":"solo"})")), rectMark("whole", {0, 0, 1, 1})},
                     {{"whole", R"([{"label":"Rectangle 1","value":0.06615675,"unit":"m2"}])"},
                      {"solo", quarterRect.c_str()}}});
    cases.push_back({"a closed freeform of two points is a run",
                     {freeformMark("f", {{0, 0}, {0.5, 0}}, true)},
                     {{"f", R"([{"label":"Run 1","value":148.5,"unit":"mm"}])"}}});
    cases.push_back({"an open freeform whose ends are 20 page units apart is an outline",
                     {freeformMark("f", {{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}, {0.005, 0}}, false)},
                     {{"f", R"([{"label":"Freeform 1","value":0.0164564915625,"unit":"m2"}])"}}});
    cases.push_back({"a zero-length run takes a run number",
                     {freeformMark("zero", {{0.1, 0.1}, {0.1, 0.1}}, false),
                      freeformMark("ten", {{0, 0.2}, {10.0 / 297, 0.2}}, false)},
                     {{"ten", R"([{"label":"Run 2","value":10,"unit":"mm"}])"}}});
    cases.push_back({"a repeat count multiplies an area, never a count",
                     {quarter("r", meta(R"({"repeatCount":3})")), count("c", meta(R"({"countIndex":1,"repeatCount":3})")),
                      quarter("huge", meta(R"({"repeatCount":4294967296})"))},
                     {{"c", R"([{"label":"Count","value":1,"unit":"ea"}])"},
                      {"r", R"([{"label":"Rectangle 1","value":0.0496175625,"unit":"m2"}])"},
                      {"huge", R"([{"label":"Rectangle 2","value":0.0165391875,"unit":"m2"}])"}}});
    cases.push_back({"count names drop a multiplier, and \"count\" or nothing names Count",
                     {count("d1", meta(R"({"countIndex":1,"layer":"Lights"})"), "Downlight x 12"),
                      count("d2", meta(R"({"countIndex":2,"layer":"Lights"})"), "Downlight"),
                      count("s1", meta(R"({"countTotal":2,"symbolIdentity":" S1 ","layer":"Lights"})"), "COUNT"),
                      count("s2", meta(R"({"countTotal":2,"symbolIdentity":"S1"})"), ""),
                      count("p", meta(R"({"countIndex":1,"symbolIdentity":"S2"})"), "Socket\u00D73")},
                     {{"d1", R"([{"label":"Downlight","value":2,"unit":"ea","measurementId":"new-Lights:ea"}])"},
                      {"d2", R"([{"label":"Downlight","value":2,"unit":"ea","measurementId":"new-Lights:ea"}])"},
                      {"s1", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-S1:ea"}])"},
                      {"s2", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-S1:ea"}])"},
                      {"p", R"([{"label":"Socket","value":1,"unit":"ea"}])"}}});
    cases.push_back({"counts add the members' run lengths without a physical page size",
                     {count("c1", meta(R"({"countIndex":1,"memberLengthMM":400})")),
                      count("c2", meta(R"({"countIndex":2,"memberLengthMM":600})"))},
                     {{"c1", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"},{"label":"Count","value":1000,"unit":"mm","measurementId":"new-count:mm"}])"},
                      {"c2", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"},{"label":"Count","value":1000,"unit":"mm","measurementId":"new-count:mm"}])"}}});
    cases.push_back({"count marks without pieces on a physical page: only the count",
                     {count("c1", meta(R"({"countIndex":1,"memberLengthMM":400})")),
                      count("c2", meta(R"({"countIndex":2,"memberLengthMM":600})"))},
                     {{"c1", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"}])"},
                      {"c2", R"([{"label":"Count","value":2,"unit":"ea","measurementId":"new-count:ea"}])"}},
                     1,
                     std::nullopt,
                     MarkSize{297, 210}});
    cases.push_back({"an arc piece takes its radius from radius_pts",
                     {count("c", meta(R"({"countIndex":1,"pieces":[{"kind":"arc","start":[0,0],"end":[0.1,0],"centre":[0.05,0],"sweep_degrees":-90,"radius_pts":72}]})"))},
                     {{"c", R"([{"label":"Count","value":1,"unit":"ea"},{"label":"Count","value":39.89822670059037,"unit":"mm"}])"}},
                     1,
                     std::nullopt,
                     MarkSize{297, 210}});
    // The arc's stated radius (200) is the distance of its ends from its centre in photo pixels.
    static const char* kHalfCircle =
        R"({"type":"polygon","pieces":[{"kind":"line","start":[0,0],"end":[0.1,0]},{"kind":"arc","start":[0.1,0],"end":[0,0],"centre":[0.05,0],"sweep_degrees":180,"radius_pts":200}]})";
    cases.push_back({"a run's and an outline's arc radius is in page units, as their ends are",
                     {freeformMark("run", {{0, 0}, {0.1, 0}}, false,
                                   meta(R"({"pieces":[{"kind":"arc","start":[0,0],"end":[0.1,0],"centre":[0.05,0],"sweep_degrees":180,"radius_pts":200}]})")),
                      freeformMark("half", {{0, 0}, {0.1, 0}, {0.05, 0.05}}, true, meta(kHalfCircle))},
                     {{"run", R"([{"label":"Run 1","value":46.65265090580843,"unit":"mm"}])"},
                      {"half", R"([{"label":"Polygon 1","value":0.0003463959329756275,"unit":"m2"}])"}}});
    cases.push_back({"imperial figures are feet and square feet",
                     {fullWidth("l"), quarter("r")},
                     {{"l", R"([{"label":"Line 1","value":0.9744094488188978,"unit":"ft"}])"},
                      {"r", R"([{"label":"Rectangle 1","value":0.17802633261516523,"unit":"sqft"}])"}},
                     1,
                     "A4",
                     std::nullopt,
                     "Imperial"});
    cases.push_back({"holes larger than the outline leave an area of 0",
                     {freeformMark("p", {{0.1, 0.1}, {0.2, 0.1}, {0.2, 0.2}}, true,
                                   meta(R"({"type":"polygon","holes":[[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1},{"x":0,"y":1}]]})"))},
                     {{"p", R"([{"label":"Polygon 1","value":0,"unit":"m2"}])"}}});
    cases.push_back({"custom names replace automatic ones",
                     {fullWidth("l"), count("c", meta(R"({"countIndex":1})"), "Tap")},
                     {{"l", R"([{"label":"Ridge","value":297,"unit":"mm"}])"},
                      {"c", R"([{"label":"Taps","value":1,"unit":"ea"}])"}}});
    return cases;
}

TEST(MeasurementFigures, EdgeCasesGiveTheseFigureRecords) {
    for (const FigureCase& c : figureCases()) {
        SCOPED_TRACE(c.name);
        const CustomFigureNames custom =
            std::string_view(c.name).starts_with("custom") ? CustomFigureNames{{"Line 1", "Ridge"}, {"Tap", "Taps"}}
                                                           : CustomFigureNames{};
        const MarkFigures figures =
            buildFiguresInput(c.marks, custom, c.measurements, kPhoto, c.paper, c.physical, c.scale, c.units);
        for (const AnnotationPtr& mark : c.marks) {
            const auto found = figures.find(mark->id);
            const auto wanted = c.expected.find(mark->id);
            if (wanted == c.expected.end()) {
                EXPECT_EQ(found, figures.end()) << mark->id << " has figures " << Json(found->second).dump();
                continue;
            }
            ASSERT_NE(found, figures.end()) << mark->id << " has no figures";
            EXPECT_TRUE(sameJson(Json(found->second), Json::parse(wanted->second)))
                << mark->id << ": " << Json(found->second).dump() << "\n wanted " << wanted->second;
        }
    }
}

TEST(MeasurementFigures, NonFiniteFiguresAreLeftOutWithOneWarningAndPayloadsStayJson) {
    auto logs = std::make_shared<AppLoggingService>();
    const auto previous = AppLoggingService::replaceInstanceForTesting(logs);
    logs->initialize("test");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<AnnotationPtr> marks{
        rectMark("g1", {0, 0, nan, 0.5}, meta(R"({"group":"G"})")),
        rectMark("g2", {0, 0, 0.5, 0.5}, meta(R"({"group":"G"})")),
        freeformMark("run", {{0, 0}, {nan, 0.5}}, false),
        lineMark("fine", {0, 0.5}, {1, 0.5}),
    };
    const std::size_t before = logs->bufferedRecords().size();
    const std::vector<MarkSaveInput> inputs = buildMarkSaveInputs(marks, {}, kPhoto, "A4", 1, std::nullopt);
    std::size_t warnings = 0;
    for (std::size_t i = before; i < logs->bufferedRecords().size(); ++i) {
        if (logs->bufferedRecords()[i].dump().find("left out") != std::string::npos) ++warnings;
    }
    AppLoggingService::replaceInstanceForTesting(previous);
    EXPECT_EQ(warnings, 1u);
    ASSERT_EQ(inputs.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(inputs[i].payload.contains("figures")) << i;
    EXPECT_TRUE(inputs[3].payload.contains("figures"));
    for (const MarkSaveInput& input : inputs) {
        EXPECT_NO_THROW((void)Json::parse(input.payload.dump()));
        EXPECT_NO_THROW((void)Json::parse(input.fingerprint));
    }
}

TEST(MeasurementFigures, CountGroupsAreKeyedBySymbolThenLayer) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"countIndex":1,"symbolIdentity":" S ","layer":"L"})", "S"},
        {R"({"countTotal":1,"symbolIdentity":"  ","layer":" L "})", "L"},
        {R"({"countIndex":1,"layer":7})", "count"},
        {R"({"layer":"L"})", std::nullopt},
    };
    for (const auto& [metadata, key] : cases) {
        EXPECT_EQ(countGroupOf(*freeformMark("c", {{0, 0}}, false, meta(metadata))), key) << metadata;
    }
}

}  // namespace
