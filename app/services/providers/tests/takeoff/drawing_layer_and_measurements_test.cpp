// The drawing layer of new marks, its remembered choice, the measurement
// counter and list, the left panel and the shapes the agent asks to show.
#include "app/services/providers/current_drawing_layer_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/tests/takeoff/takeoff_fixture.h"

#include <filesystem>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

using Layers = std::vector<std::string>;
using Chosen = std::optional<std::string>;

TEST(EffectiveDrawingLayer, Table) {
    struct Case {
        const char* name;
        Layers layers;
        Chosen chosen;
        Chosen expected;
    } cases[] = {
        {"first named layer", {"Unlayered", "A", "B"}, std::nullopt, "A"},
        {"only unlayered", {"Unlayered"}, std::nullopt, std::nullopt},
        {"no layers", {}, std::nullopt, std::nullopt},
        {"chose no layer", {"A", "B"}, "", std::nullopt},
        {"chosen name without marks", {"A"}, "New", "New"},
        {"chosen existing", {"A", "B"}, "B", "B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(effectiveDrawingLayer(c.layers, c.chosen), c.expected);
    }
}

class DrawingLayer : public takeoff_testing::TakeoffStateTest {
protected:
    Chosen layer(const std::string& id = "a1") { return container->read(currentDrawingLayerProvider(id)); }
    std::shared_ptr<CurrentDrawingLayerNotifier> notifier(const std::string& id = "a1") {
        return container->read(currentDrawingLayerProvider(id).notifier());
    }
    void storeLayer(const std::string& value, const std::string& id = "a1") {
        runUntilComplete(store->setString(CurrentDrawingLayerNotifier::preferenceKey(id), value));
    }
};

TEST_F(DrawingLayer, RestoresTheStoredChoiceOfItsAssessment) {
    storeLayer("", "a1");
    storeLayer("Walls", "a2");
    EXPECT_EQ(layer("a1"), std::nullopt);
    testing_support::pumpUntilIdle();
    // "" is a choice: no layer, even though layers exist.
    EXPECT_EQ(layer("a1"), Chosen(""));
    EXPECT_EQ(effectiveDrawingLayer({"Unlayered", "A"}, layer("a1")), std::nullopt);
    EXPECT_EQ(layer("a2"), std::nullopt);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer("a2"), Chosen("Walls"));
    EXPECT_EQ(layer("a3"), std::nullopt);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer("a3"), std::nullopt);
}

TEST_F(DrawingLayer, AChoiceMadeBeforeTheStoreAnswersStays) {
    storeLayer("Old");
    (void)layer();
    notifier()->choose("Fresh");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer(), Chosen("Fresh"));
    EXPECT_EQ(runUntilComplete(store->getString("current_drawing_layer_a1")), Chosen("Fresh"));
    EXPECT_TRUE(logged("warn").empty());
}

TEST_F(DrawingLayer, FailingStoreIsLoggedAndTheStateKept) {
    // A directory where the store's file should be: reads and writes fail.
    const auto dir = std::filesystem::temp_directory_path() / ("drawing-layer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(dir));
    (void)layer();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer(), std::nullopt);
    notifier()->choose("A");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(layer(), Chosen("A"));
    const auto warnings = logged("warn");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_TRUE(warnings[0].starts_with("CurrentDrawingLayer: could not read the saved layer: ")) << warnings[0];
    EXPECT_TRUE(warnings[1].starts_with("CurrentDrawingLayer: could not save the layer: ")) << warnings[1];
    std::filesystem::remove_all(dir);
}

class Measurements : public takeoff_testing::TakeoffStateTest {
protected:
    void SetUp() override {
        TakeoffStateTest::SetUp();
        backend.on("GET", "/go-api/assessments/:id/objects/measurements", [this](const LoggedRequest&) {
            ++served;
            return Reply::json(200, Json{{"objects", Json::array({Json{{"id", "m" + std::to_string(served)},
                                                                        {"label", "Wall"},
                                                                        {"value", 2.5},
                                                                        {"unit", "m"}}})}});
        });
    }
    std::vector<AssessmentMeasurementListItem> list() {
        return runUntilComplete(container->read(assessmentMeasurementsProvider("a1").future()));
    }
    int served = 0;
};

TEST_F(Measurements, EveryNotificationRaisesTheCounterAndRefetches) {
    auto keep = container->listen(assessmentMeasurementsProvider("a1"), [](const auto&) {});
    engine::ListenerScope scope{*container};
    EXPECT_EQ(list().at(0).id, "m1");
    EXPECT_EQ(container->read(measurementVersionProvider), 0);
    notifyMeasurementsChanged(scope.ref());
    EXPECT_EQ(list().at(0).id, "m2");
    notifyMeasurementsChangedFromWidget(scope.ref());
    EXPECT_EQ(list().at(0).id, "m3");
    EXPECT_EQ(container->read(measurementVersionProvider), 2);
    const std::string line = "GET /go-api/assessments/a1/objects/measurements?limit=10000";
    EXPECT_EQ(requestLines(), (std::vector<std::string>{line, line, line}));
}

TEST_F(Measurements, TheListIsDroppedWhenUnwatched) {
    {
        auto keep = container->listen(assessmentMeasurementsProvider("a1"), [](const auto&) {});
        (void)list();
        EXPECT_TRUE(container->exists(assessmentMeasurementsProvider("a1")));
        keep.close();
    }
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(container->exists(assessmentMeasurementsProvider("a1")));
}

TEST_F(Measurements, LeftPanelStartsAtSummaryAndShowReplacesIt) {
    EXPECT_EQ(container->read(takeoffLeftPanelProvider("a1")), TakeoffLeftPanelMode::summary);
    container->read(takeoffLeftPanelProvider("a1").notifier())->show(TakeoffLeftPanelMode::todos);
    container->read(takeoffLeftPanelProvider("a1").notifier())->show(TakeoffLeftPanelMode::files);
    EXPECT_EQ(container->read(takeoffLeftPanelProvider("a1")), TakeoffLeftPanelMode::files);
    EXPECT_EQ(container->read(takeoffLeftPanelProvider("a2")), TakeoffLeftPanelMode::summary);
}

TEST_F(Measurements, AShapesRequestReachesItsAssessmentOnly) {
    std::vector<std::string> seen;
    auto mine = container->listen(pdfShownShapesRequestProvider("a1"), [&](const auto&, const auto& next) {
        if (next) seen.push_back("a1:" + next->fileUid);
    });
    auto other = container->listen(pdfShownShapesRequestProvider("a2"), [&](const auto&, const auto& next) {
        if (next) seen.push_back("a2:" + next->fileUid);
    });
    container->read(pdfShownShapesRequestProvider("a1").notifier())
        ->setState(PdfShownShapes{.fileUid = "f1", .pageNum = 2, .shapes = {Json::object()}});
    EXPECT_EQ(seen, (std::vector<std::string>{"a1:f1"}));
    EXPECT_EQ(container->read(pdfShownShapesRequestProvider("a1"))->pageNum, 2);
}

}  // namespace
