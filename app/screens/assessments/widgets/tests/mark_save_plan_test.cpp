#include "app/screens/assessments/widgets/measurement_result_inputs.h"
#include "app/screens/assessments/widgets/tests/photo_mark_fixtures.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vondi;
using namespace photo_marks_test;


std::vector<MarkSaveInput> inputsOf(const std::vector<AnnotationPtr>& marks) {
    return buildMarkSaveInputs(marks, {}, kPhoto, "A4", 100, std::nullopt);
}

// The marks as the server holds them after a save of exactly these marks.
std::vector<HeldMark> heldFrom(const std::vector<AnnotationPtr>& marks) {
    const std::vector<MarkSaveInput> inputs = inputsOf(marks);
    std::vector<HeldMark> held;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        held.push_back({marks[i]->id, markGeometryKey(*marks[i]), inputs[i].fingerprint, {}});
    }
    return held;
}

std::vector<std::string> idsOf(const std::vector<HeldMark>& marks) {
    std::vector<std::string> ids;
    for (const HeldMark& m : marks) ids.push_back(m.id);
    return ids;
}

std::vector<std::string> keysOf(const Json& object) {
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
    return keys;
}

AnnotationPtr recoloured(AnnotationPtr mark, std::uint32_t color) {
    mark->paint.color = color;
    return mark;
}

using Ids = std::vector<std::optional<std::string>>;
using Indices = std::vector<std::size_t>;

struct PlanCase {
    const char* name;
    std::vector<AnnotationPtr> marks;
    std::vector<HeldMark> held;
    Ids serverIds;
    Indices upserts;
    std::vector<std::string> deletions;
};

std::vector<PlanCase> planCases() {
    const auto line = [](std::string id, double x = 0.1) { return lineMark(std::move(id), {x, 0.1}, {0.5, 0.5}); };
    const auto deck = [](std::string id, double left) {
        return rectMark(std::move(id), {left, 0, left + 0.1, 0.1}, Json::parse(R"({"group":"Deck"})"));
    };
    std::vector<PlanCase> cases;
    cases.push_back({"no held marks: every mark is new", {line("a"), line("b", 0.2), line("c", 0.3)}, {},
                     Ids(3), {0, 1, 2}, {}});
    cases.push_back({"all marks removed: every held mark is deleted", {}, heldFrom({line("0xa"), line("0xb", 0.2)}),
                     {}, {}, {"0xa", "0xb"}});
    cases.push_back({"a label change is sent with the server id",
                     {labelled(line("0xa"), "Ridge"), line("0xb", 0.2)},
                     heldFrom({labelled(line("0xa"), "Eave"), line("0xb", 0.2)}),
                     {"0xa", "0xb"}, {0}, {}});
    cases.push_back({"an unchanged mark that shares a figure with a sent one is sent",
                     {recoloured(deck("0xr1", 0), 0xFF00FF00u), deck("0xr2", 0.5), line("0xl")},
                     heldFrom({deck("0xr1", 0), deck("0xr2", 0.5), line("0xl")}),
                     {"0xr1", "0xr2", "0xl"}, {0, 1}, {}});
    cases.push_back({"a move within four decimals keeps the identity",
                     {line("0xa", 0.10001)}, heldFrom({line("0xa")}), {"0xa"}, {0}, {}});
    cases.push_back({"a larger move is a new mark and a deletion",
                     {line("0xa", 0.1002)}, heldFrom({line("0xa")}), Ids(1), {0}, {"0xa"}});
    cases.push_back({"three identical marks over two held marks",
                     {line("x1"), line("x2"), line("x3")},
                     [&] {
                         std::vector<HeldMark> held = heldFrom({line("0xh1"), line("0xh2")});
                         return held;
                     }(),
                     {"0xh1", "0xh2", std::nullopt}, {0, 1, 2}, {}});
    cases.push_back({"a line and an arrow with equal ends are different marks",
                     {lineMark("0xa", {0.1, 0.1}, {0.5, 0.5}, Json::object(), AnnotationType::arrow)},
                     heldFrom({line("0xa")}), Ids(1), {0}, {"0xa"}});
    return cases;
}

TEST(MarkSavePlanning, PlansSendDeleteAndKeepTheseMarks) {
    for (PlanCase& c : planCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<MarkSaveInput> inputs = inputsOf(c.marks);
        const MarkSavePlan plan = planMarkSave(c.marks, inputs, c.held);
        EXPECT_EQ(plan.serverIds, c.serverIds);
        EXPECT_EQ(plan.upsertIndices, c.upserts);
        EXPECT_EQ(idsOf(plan.deletions), c.deletions);
        EXPECT_EQ(plan.isEmpty(), c.upserts.empty() && c.deletions.empty());
        const std::vector<std::optional<HeldMark>> matched = matchHeldMarks(c.marks, c.held);
        ASSERT_EQ(matched.size(), c.marks.size());
        for (std::size_t i = 0; i < matched.size(); ++i) {
            EXPECT_EQ(matched[i] ? std::optional(matched[i]->id) : std::nullopt, c.serverIds[i]) << i;
        }
    }
}

TEST(MarkSavePlanning, UpsertsSetTheServerIdInPlaceOrLast) {
    // A mark rebuilt from the painter has a local id; the server's sits first in a server mark's payload.
    const std::vector<AnnotationPtr> marks{labelled(lineMark("annotation_0_1", {0.1, 0.1}, {0.5, 0.5}), "Ridge"),
                                           labelled(lineMark("0xb", {0.2, 0.1}, {0.5, 0.5}), "Eave")};
    std::vector<HeldMark> held = heldFrom({lineMark("0xa", {0.1, 0.1}, {0.5, 0.5}), lineMark("0xold", {0.2, 0.1}, {0.5, 0.5})});
    const std::vector<MarkSaveInput> inputs = inputsOf(marks);
    const MarkSavePlan plan = planMarkSave(marks, inputs, held);
    const std::vector<Json> upserts = plan.upserts(inputs);
    ASSERT_EQ(upserts.size(), 2u);
    EXPECT_EQ(keysOf(upserts[0]), (std::vector<std::string>{"type", "label", "metadata", "figures", "id"}));
    EXPECT_EQ(upserts[0]["id"], "0xa");
    EXPECT_EQ(keysOf(upserts[1]), (std::vector<std::string>{"id", "type", "label", "metadata", "figures"}));
    EXPECT_EQ(upserts[1]["id"], "0xold");
    EXPECT_FALSE(inputs[0].payload.contains("id")) << "the inputs are left as they were";
}

TEST(MarkSavePlanning, FingerprintsIgnoreIdsAndMeasurementIdsOnly) {
    const std::vector<AnnotationPtr> marks{rectMark("r", {0, 0, 0.1, 0.1}, Json::parse(R"({"group":"G"})")),
                                           rectMark("0xs", {0.2, 0, 0.3, 0.1}, Json::parse(R"({"group":"G"})"))};
    const MarkSaveInput input = inputsOf(marks)[0];
    ASSERT_EQ(figureIdsOf(input.payload), (std::vector<std::string>{"new-G:m2"}));
    Json other = input.payload;
    other["figures"][0]["measurementId"] = "0xm7";
    other["id"] = "0xelse";
    EXPECT_EQ(markFingerprint(other), input.fingerprint);
    other["label"] = "Renamed";
    EXPECT_NE(markFingerprint(other), input.fingerprint);
    // The text is the writer's text of the payload with ids blanked.
    Json blanked = input.payload;
    blanked["id"] = nullptr;
    Json metadata = Json::parse(blanked["metadata"].get<std::string>());
    metadata.erase("id");
    blanked["metadata"] = metadata;
    for (Json& figure : blanked["figures"]) figure.erase("measurementId");
    EXPECT_EQ(input.fingerprint, blanked.dump());
    const Json fingerprint = Json::parse(input.fingerprint);
    EXPECT_TRUE(fingerprint["id"].is_null());
    EXPECT_TRUE(fingerprint["metadata"].is_object());
    EXPECT_FALSE(fingerprint["metadata"].contains("id"));
    EXPECT_EQ(keysOf(fingerprint).back(), "id") << "a payload without id gets it appended";
    EXPECT_EQ(keysOf(Json::parse(inputsOf({rectMark("0xr", {0, 0, 0.1, 0.1})})[0].fingerprint)).front(), "id");

    for (const Json& metadata : {Json("[1, 2]"), Json("not json"), Json("\"text\"")}) {
        Json bad = input.payload;
        bad["metadata"] = metadata;
        EXPECT_THROW((void)markFingerprint(bad), FormatException) << metadata.dump();
    }
    Json notText = input.payload;
    notText["metadata"] = Json::object();
    EXPECT_THROW((void)markFingerprint(notText), TypeError);
}

// A shape this code base does not know: only its own toJson writes it.
class TaggedLine final : public LinearAnnotation {
public:
    using LinearAnnotation::LinearAnnotation;
    Json toJson() const override {
        Json json = LinearAnnotation::toJson();
        json["tag"] = "extra";
        return json;
    }
};

TEST(MarkSavePlanning, PayloadsCarryEachMarksWireFormAndFingerprintsFollowIt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<AnnotationPtr> marks;
    marks.push_back(lineMark("l1", {0.1, 0.2}, {0.5, 0.25}));
    auto everything = std::static_pointer_cast<LinearAnnotation>(
        lineMark("0x\"q\"\u00e9", {-0.0, 1e-320}, {1e300, 0.123456789012345678},
                 Json::parse(R"({"id":"meta","group":"G","nested":{"list":[1,2.5,"t\n",null,true]},"e":"\u2028"})"),
                 AnnotationType::doubleArrow));
    everything->expectedLength = 12.5;
    everything->unit = "m";
    everything->referenceSize = MarkSize{2384, 1684.5};
    everything->label = "Wall \"A\"\t\u00e9";
    everything->paint = {0x80FF00AAu, 0.1f, PaintingStyle::fill};
    everything->createdAt = DateTime::utc(2026, 1, 2, 3, 4, 5);
    everything->updatedAt = DateTime::fromMicrosecondsSinceEpoch(1767323045123456, true);
    everything->deletedAt = DateTime::local(2025, 12, 31);
    marks.push_back(everything);
    auto rectangle = std::static_pointer_cast<RectangleAnnotation>(rectMark("0xr", {0.1, 0.1, 0.3, 0.2}));
    rectangle->expectedWidth = nan;
    rectangle->expectedHeight = inf;
    marks.push_back(rectangle);
    marks.push_back(rectMark("r2", {0.5, 0.5, 0.6, 0.6}, Json::parse(R"({"group":"G"})")));
    auto oval = std::static_pointer_cast<OvalAnnotation>(ovalMark("o1", {0.2, 0.2, 0.4, 0.3}));
    oval->expectedRadius = -3;
    marks.push_back(oval);
    marks.push_back(freeformMark("f0", {}, false));
    marks.push_back(freeformMark("0xf1", {{0, 0}, {0.2, 0}, {0.2, 0.2}}, true, Json::parse(R"({"type":"polygon"})")));
    auto run = std::static_pointer_cast<FreeformAnnotation>(
        freeformMark("f2", {{0.1, 0.1}, {0.4, 0.1}, {0.4, 0.5}}, false, Json::object(), std::string("Run")));
    run->expectedPerimeter = 4;
    run->expectedArea = -inf;
    marks.push_back(run);
    marks.push_back(std::make_shared<TaggedLine>("0xt", kRedPaint, MarkPoint{0, 0}, MarkPoint{1, 1},
                                                 AnnotationType::line));
    marks.push_back(lineMark("", {0.3, 0.3}, {0.3, 0.3}));

    for (const auto& [scale, units] : {std::pair<std::optional<double>, std::optional<std::string>>{100.0, "metric"},
                                       {std::nullopt, std::nullopt}}) {
        const std::vector<MarkSaveInput> inputs = buildMarkSaveInputs(marks, {}, kPhoto, "A4", scale, units);
        const MarkFigures figures =
            buildFiguresInput(marks, customNamesFromLabels(marks), {}, kPhoto, "A4", std::nullopt, scale, units);
        const std::vector<Json> payloads = buildAnnotationsInput(marks, figures);
        ASSERT_EQ(inputs.size(), marks.size());
        for (std::size_t i = 0; i < marks.size(); ++i) {
            EXPECT_EQ(inputs[i].annotationId, marks[i]->id);
            EXPECT_EQ(inputs[i].payload.at("metadata").get<std::string>(), marks[i]->toJson().dump()) << i;
            EXPECT_EQ(inputs[i].payload.dump(), payloads[i].dump()) << i;
            EXPECT_EQ(inputs[i].fingerprint, markFingerprint(payloads[i])) << i;
        }
    }
    // Ill-formed UTF-8 fails the inputs as it fails the wire form.
    for (AnnotationPtr bad : {labelled(lineMark("l", {0, 0}, {1, 1}), "\xff"),
                              lineMark("l", {0, 0}, {1, 1}, Json::object({{"note", std::string("\xc3")}}))}) {
        EXPECT_THROW((void)bad->toJson().dump(), Json::exception);
        EXPECT_THROW((void)buildMarkSaveInputs({bad}, {}, kPhoto, "A4", 100, std::nullopt), Json::exception);
    }
}

TEST(MarkSavePlanning, AutomaticNamesCountPerKindInMarkOrder) {
    const std::vector<AnnotationPtr> marks{
        rectMark("r1", {0, 0, 0.1, 0.1}),
        lineMark("l1", {0, 0}, {1, 1}),
        rectMark("r2", {0.2, 0, 0.3, 0.1}),
        freeformMark("run", {{0, 0}, {0.1, 0}, {0.2, 0.1}, {0.3, 0}, {0.4, 0.1}}, false),
        labelled(lineMark("a", {0, 0}, {1, 1}, Json::object(), AnnotationType::arrow), ""),
        freeformMark("poly", {{0, 0}, {0.1, 0}, {0.1, 0.1}}, true, Json::parse(R"({"type":"polygon"})")),
        ovalMark("o", {0, 0, 1, 1}),
    };
    const std::vector<Json> payloads = buildAnnotationsInput(marks, {});
    std::vector<Json> labels;
    for (const Json& payload : payloads) labels.push_back(payload["label"]);
    EXPECT_EQ(Json(labels).dump(), R"(["Rectangle 1","Line 1","Rectangle 2","Run 1",null,"Polygon 1",null])");
    EXPECT_EQ(keysOf(payloads[0]), (std::vector<std::string>{"type", "label", "metadata"}));
    EXPECT_EQ(Json::parse(payloads[0]["metadata"].get<std::string>()), marks[0]->toJson());

    const std::vector<AnnotationPtr> named{labelled(rectMark("r1", {0, 0, 0.1, 0.1}), "Deck"),
                                           labelled(lineMark("a", {0, 0}, {1, 1}, Json::object(), AnnotationType::arrow), "Note")};
    EXPECT_EQ(customNamesFromLabels(named), (CustomFigureNames{{"Rectangle 1", "Deck"}}));
}

TEST(MarkSavePlanning, FiguresNeedAScaleAndAPageSize) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        std::optional<std::string> paper;
        std::optional<double> scale;
        std::optional<MarkSize> physical;
        bool measurable;
    };
    const Row rows[] = {
        {"A4", 100, std::nullopt, true},      {"A4", 0, std::nullopt, false},
        {"A4", std::nullopt, std::nullopt, false}, {"A4", nan, std::nullopt, false},
        {"A4", inf, std::nullopt, false},     {"Napkin", 100, std::nullopt, false},
        {std::nullopt, 100, MarkSize{297, 210}, true}, {"A4", 100, MarkSize{0, 210}, false},
        {"A4", 100, MarkSize{inf, 210}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(canMeasureFigures(row.paper, row.scale, row.physical), row.measurable)
            << row.paper.value_or("none") << " " << row.scale.value_or(-1);
    }

    // Changed server marks wait for a scale; never-saved marks and, on a usable page, marks with figures do not.
    std::vector<MarkSaveInput> changed{{"0xa", Json::object(), ""},
                                       {"local", Json::object(), ""},
                                       {"0xc", Json::parse(R"({"figures":[{"label":"Count","value":1,"unit":"ea"}]})"), ""},
                                       {"0xd", Json::parse(R"({"figures":[]})"), ""}};
    EXPECT_TRUE(editsHeldForWantOfScale(changed, "A4", std::nullopt, 100).empty());
    EXPECT_EQ(editsHeldForWantOfScale(changed, "A4", std::nullopt, std::nullopt), (std::set<std::string>{"0xa", "0xc", "0xd"}));
    EXPECT_EQ(editsHeldForWantOfScale(changed, std::nullopt, MarkSize{297, 210}, 0), (std::set<std::string>{"0xa", "0xd"}));
}

TEST(MarkSavePlanning, SharedFiguresSpreadOneStepFromTheChangedMarks) {
    const auto input = [](const char* id, const char* figures) {
        return MarkSaveInput{id, Json::parse(std::string(R"({"figures":)") + figures + "}"), ""};
    };
    const std::vector<MarkSaveInput> inputs{input("a", R"([{"measurementId":"m1"}])"),
                                            input("b", R"([{"measurementId":"m1"},{"measurementId":"m2"}])"),
                                            input("c", R"([{"measurementId":"m2"}])"),
                                            input("d", R"([{"measurementId":7}])")};
    EXPECT_EQ(marksWithSharedFigures(inputs, {0}), (Indices{0, 1}));
    EXPECT_EQ(marksWithSharedFigures(inputs, {3, 2}), (Indices{1, 2, 3}));
}

}  // namespace
