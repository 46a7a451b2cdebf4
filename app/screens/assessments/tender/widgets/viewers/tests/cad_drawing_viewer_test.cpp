// The CAD viewer's configuration, badges and failures.
#include "app/screens/assessments/tender/widgets/viewers/cad_drawing_viewer.h"
#include "app/screens/assessments/tender/widgets/viewers/tests/stored_files_fixture.h"

#include "app/services/api/drawing_file_clients.h"
#include "testing/demo_session.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm.h>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;

namespace {

TEST(CadConfig, KeysInOrderSheetsLayersAndTheme) {
    CadDrawing drawing;
    drawing.id = "d1";
    drawing.name = "Ground floor";
    drawing.dxfPath = "/drawings/d1.dxf";
    drawing.dxfBytes = 1234;
    CadDrawingSheet bare;
    bare.page = 1;
    bare.name = "Model";
    CadDrawingSheet paper = bare;
    paper.page = 2;
    paper.name = "A1";
    paper.paperWidthMm = 841;
    paper.paperHeightMm = 594;
    paper.scaleDenominator = 100;
    paper.frozenLayers = {"hidden"};
    drawing.sheets = {bare, paper};
    drawing.layers = {{.name = "walls", .entityCount = 5, .plots = true, .colorIndex = 7, .locked = false}};
    auto theme = vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::cupertino, 1);
    theme.colorScheme.surface = 0x330A0B0Cu;
    const vondi::Json config = cadDrawingConfig(drawing, "Bearer t", 1, theme);
    std::vector<std::string> keys;
    for (const auto& [key, value] : config.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "dxfUrl", "dxfBytes", "authorization", "initialSheet", "sheets",
                                              "layers", "theme"}));
    EXPECT_EQ(config["initialSheet"].get<std::int64_t>(), 1);
    EXPECT_FALSE(config["sheets"][0].contains("paperWidthMm"));
    EXPECT_FALSE(config["sheets"][0].contains("scaleDenominator"));
    EXPECT_FALSE(config["sheets"][0].contains("frozenLayers"));
    EXPECT_TRUE(config["sheets"][1].contains("frozenLayers"));
    EXPECT_EQ(config["theme"].value("bg", ""), "#0a0b0c");
    EXPECT_EQ(config["layers"][0].value("name", ""), "walls");
    EXPECT_EQ(cadColorHex(0xFF0A0B0Cu), "#0a0b0c");
    CadDrawing empty;
    EXPECT_TRUE(cadDrawingConfig(empty, "", 1, theme)["sheets"].empty());
}

TEST(CadConfig, Badges) {
    const auto file = [](std::optional<std::string> key) {
        return vondi::AssessmentFile("f1", "plan.dwg",
                                     key ? std::optional<vondi::S3Object>(vondi::S3Object("s", "b", *key)) : std::nullopt);
    };
    EXPECT_EQ(cadExtension(file("k/PLAN.DXF")), "dxf");
    EXPECT_EQ(cadExtension(file("sha256/abc")), "dwg");
    EXPECT_EQ(cadExtension(file(std::nullopt)), "dwg");
}

class CadViewer : public viewer_testing::StoredFiles {};

TEST_F(CadViewer, AFailedDescriptionShowsTheFailureView) {
    testing_support::DemoSession session(backend);
    backend.on("GET", "/go-api/assessment-files/*", [](const viewer_testing::LoggedRequest& request) {
        viewer_testing::Reply reply = viewer_testing::Reply::json(500, vondi::Json::object({{"message", "convert failed"}}));
        if (request.path.find("/slow/") != std::string::npos) reply.after(std::chrono::seconds(2));
        return reply;
    });
    for (const bool download : {false, true}) {
        auto file = std::make_shared<vondi::AssessmentFile>("c1", "plan.dwg", vondi::S3Object("s", "b", "k/plan.dwg"));
        auto* viewer = Gtk::manage(new CadDrawingViewer(
            session.ref(), {.file = file, .onDownload = download ? std::function<void()>([] {}) : nullptr}));
        root->pack_start(*viewer, true, true);
        viewer->show();
        ASSERT_TRUE(pumpUntil([&] {
            clock->advance(std::chrono::milliseconds(100));
            return viewer->error().has_value();
        }));
        EXPECT_EQ(*viewer->error(), "This drawing could not be opened.");
        EXPECT_EQ(findByName(*viewer, "cad_viewer_download") != nullptr, download);
        root->remove(*viewer);
        delete viewer;
    }
    EXPECT_TRUE(logged("Failed to open drawing c1: "));
}

}  // namespace
