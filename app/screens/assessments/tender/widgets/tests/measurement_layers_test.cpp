// Layers of an assessment's measurements, draw presets, shown shapes and the
// process-wide record of handled request tokens.
#include "app/screens/assessments/tender/widgets/handled_request_tokens.h"
#include "app/screens/assessments/tender/widgets/measurement_layers.h"
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/providers/draw_preset_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "engine/state/state.h"
#include "vondi_common/models/annotation.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

namespace {

AssessmentMeasurementListItem measurement(std::optional<std::string> layer, std::optional<std::string> colour = {}) {
    AssessmentMeasurementListItem item;
    item.layer = std::move(layer);
    item.colour = std::move(colour);
    return item;
}

}  // namespace

TEST(MeasurementLayers, GroupSortAndColourTable) {
    struct Case {
        const char* what;
        std::vector<AssessmentMeasurementListItem> measurements;
        std::vector<MeasurementLayer> layers;
    };
    const std::uint32_t red = 0xFFFF0000, blue = 0xFF0000FF;
    const std::vector<Case> cases{
        {"blanks trimmed, nothing left is unlayered",
         {measurement(" Walls "), measurement("Walls"), measurement(std::nullopt), measurement(""), measurement("   ")},
         {{"Walls", 2, std::nullopt}, {"Unlayered", 3, std::nullopt}}},
        {"lower-case order, unlayered last",
         {measurement("beta"), measurement("Unlayered"), measurement("Alpha"), measurement("gamma")},
         {{"Alpha", 1, std::nullopt}, {"beta", 1, std::nullopt}, {"gamma", 1, std::nullopt}, {"Unlayered", 1, std::nullopt}}},
        {"no-break and ideographic spaces count as blanks",
         {measurement("\u00a0Roof\u3000"), measurement("\u00a0")},
         {{"Roof", 1, std::nullopt}, {"Unlayered", 1, std::nullopt}}},
        {"letters beyond ASCII are lower-cased too",
         {measurement("\u00c9difice"), measurement("\u00e9clairage")},
         {{"\u00e9clairage", 1, std::nullopt}, {"\u00c9difice", 1, std::nullopt}}},
        {"names equal in lower case keep their input order",
         {measurement("walls"), measurement("Walls"), measurement("WALLS")},
         {{"walls", 1, std::nullopt}, {"Walls", 1, std::nullopt}, {"WALLS", 1, std::nullopt}}},
        {"a tie goes to the colour seen first",
         {measurement("A", "#ff0000"), measurement("A", "#0000ff"), measurement("A", "#0000ff"), measurement("A", "#ff0000")},
         {{"A", 4, red}}},
        {"the most frequent colour wins",
         {measurement("A", "#ff0000"), measurement("A", "#0000ff"), measurement("A", "#0000ff")},
         {{"A", 3, blue}}},
        {"five digits or no # count as no colour",
         {measurement("A", "#ff000"), measurement("A", "ff0000"), measurement("A")},
         {{"A", 3, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(measurementLayersOf(c.measurements), c.layers);
    }
    EXPECT_EQ(measurementLayerName(measurement("\tRoof\n")), "Roof");
    EXPECT_EQ(dominantColour({std::nullopt, std::nullopt}), std::nullopt);
}

TEST(DrawPresets, EqualRequestsGetRisingNumbers) {
    engine::ProviderContainer container;
    auto presets = container.read(drawPresetProvider("a1").notifier());
    EXPECT_FALSE(container.read(drawPresetProvider("a1")));
    ArmedFiling filing{MarkFiling{}, "Walls"};
    EXPECT_EQ(presets->request("f1", filing).sequence, 1);
    EXPECT_EQ(presets->request("f1", filing).sequence, 2);
    const auto& latest = container.read(drawPresetProvider("a1"));
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->sequence, 2);
    EXPECT_EQ(latest->fileId, std::optional<std::string>("f1"));
    EXPECT_EQ(latest->filing.targetName, "Walls");
    // Another assessment counts on its own.
    EXPECT_EQ(container.read(drawPresetProvider("a2").notifier())->request(std::nullopt, filing).sequence, 1);
}

TEST(ShownShapes, BecomeTemporaryFreeformMarks) {
    auto plain = PdfShownShape::fromJson(Json::parse(R"({"key":"k","points":[[0.1,0.2],[0.3,0.4],"x"]})"));
    ASSERT_TRUE(plain);
    auto mark = plain->toAnnotation(0xFF112233);
    EXPECT_EQ(mark->id, "shown:k");
    EXPECT_EQ(mark->type, vondi::AnnotationType::freeform);
    EXPECT_EQ(mark->label, std::optional<std::string>("k"));
    EXPECT_EQ(mark->paint, (vondi::AnnotationPaint{0xFF112233, 3.0f, vondi::PaintingStyle::stroke}));
    EXPECT_EQ(mark->points, (std::vector<vondi::MarkPoint>{{0.1, 0.2}, {0.3, 0.4}}));
    EXPECT_EQ(mark->metadata.dump(), "{}");

    auto pieced = PdfShownShape::fromJson(Json::parse(R"({"key":"p","points":[[0,0],[1,1]],"pieces":[{"kind":"line"}]})"));
    ASSERT_TRUE(pieced);
    EXPECT_EQ(pieced->toAnnotation(0xFF000000)->metadata.dump(), R"({"pieces":[{"kind":"line"}]})");

    for (const char* bad : {R"({"key":"k","points":[[0,0]]})", R"({"key":3,"points":[[0,0],[1,1]]})", R"({"points":[[0,0],[1,1]]})"}) {
        EXPECT_FALSE(PdfShownShape::fromJson(Json::parse(bad))) << bad;
    }
}

TEST(HandledRequestTokens, ATokenIsHandledOncePerIssuer) {
    HandledRequestTokens tokens;
    auto first = std::make_shared<int>(1);
    EXPECT_TRUE(tokens.takeIfNew("a1", 1, first));
    EXPECT_FALSE(tokens.takeIfNew("a1", 1, first));
    EXPECT_TRUE(tokens.takeIfNew("a2", 1, first));
    EXPECT_TRUE(tokens.takeIfNew("a1", 2, first));
    // A new issuer numbers from 1 again: its first request is new, also once the old one is gone.
    auto second = std::make_shared<int>(2);
    EXPECT_TRUE(tokens.takeIfNew("a1", 2, second));
    EXPECT_FALSE(tokens.takeIfNew("a1", 2, second));
    second.reset();
    auto third = std::make_shared<int>(3);
    EXPECT_TRUE(tokens.takeIfNew("a1", 2, third));
}
