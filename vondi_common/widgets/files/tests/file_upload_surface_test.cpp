#include "vondi_common/widgets/files/file_upload_surface.h"

#include "engine/async/clock.h"
#include "engine/async/stream.h"
#include "plugins/drop_target/client/drop_target.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using vondi::FileUploadSurface;
using vondi::FileUploadSurfaceOptions;

std::string titleOf(FileUploadSurface& surface) {
    return dynamic_cast<Gtk::Label*>(testing_support::findByName(surface, "file_upload_title"))->get_text();
}

TEST(FileUploadSurface, TakesDropsOnlyWhileEnabledWithADropAction) {
    struct Row {
        const char* name;
        bool enabled;
        bool withDropAction;
        bool accepts;
    };
    for (auto row : {Row{"enabled", true, true, true}, Row{"disabled", false, true, false},
                     Row{"no drop action", true, false, false}}) {
        std::vector<std::string> dropped;
        FileUploadSurfaceOptions options{{}, {}, row.enabled, false, "Upload files", "Drag here", "Hint"};
        if (row.withDropAction)
            options.onFilesDropped = [&](const std::vector<std::string>& paths) { dropped = paths; };
        FileUploadSurface surface(std::move(options));
        EXPECT_EQ(surface.acceptsDrops(), row.accepts) << row.name;
        surface.setDragHovering(true);
        EXPECT_EQ(titleOf(surface), row.accepts ? "Drop files here" : "Upload files") << row.name;
        EXPECT_EQ(surface.dropFiles({"/tmp/a.pdf"}), row.accepts) << row.name;
        EXPECT_EQ(titleOf(surface), "Upload files") << row.name;
        EXPECT_EQ(dropped, row.accepts ? std::vector<std::string>{"/tmp/a.pdf"} : std::vector<std::string>{})
            << row.name;
    }
}

TEST(FileUploadSurface, CompactFormShowsOnlyTheTitle) {
    FileUploadSurface surface({{}, [](const std::vector<std::string>&) {}, true, true, "Upload", "Drag here", "Hint"});
    EXPECT_EQ(testing_support::findByName(surface, "file_upload_subtitle"), nullptr);
    EXPECT_EQ(testing_support::findByName(surface, "file_upload_hint"), nullptr);
    EXPECT_NE(testing_support::findByName(surface, "file_upload_icon"), nullptr);
    // Its smaller corners; hovering tints it but keeps the title.
    EXPECT_EQ(surface.restingLook(false).radius, 12);
    surface.setDragHovering(true);
    EXPECT_EQ(titleOf(surface), "Upload");
    EXPECT_EQ(surface.restingLook(true).radius, 12);
    FileUploadSurface full({{}, {}, true, false, "Upload", "Drag here", std::nullopt});
    EXPECT_EQ(full.restingLook(false).radius, 16);
    EXPECT_EQ(testing_support::findByName(full, "file_upload_hint"), nullptr);
}

// Drag events as the plug-in's channel would send them, in the toplevel's coordinates.
class ScriptedSurfaceDrops : public drop_target::DropTargetPlatform {
public:
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

class MountedSurface : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    std::shared_ptr<ScriptedSurfaceDrops> drops = std::make_shared<ScriptedSurfaceDrops>();
    Gtk::Window window;
    Gtk::Box holder{Gtk::ORIENTATION_VERTICAL};
    std::vector<std::vector<std::string>> dropped;
    int browsed = 0;

    void SetUp() override {
        drop_target::DropTargetPlatform::setInstance(drops);
        window.add(holder);
        window.set_default_size(500, 300);
    }
    void TearDown() override { drop_target::DropTargetPlatform::setInstance(std::make_shared<ScriptedSurfaceDrops>()); }

    FileUploadSurface& mount(bool enabled) {
        auto* surface = Gtk::manage(new FileUploadSurface(
            {[this] { ++browsed; }, [this](const std::vector<std::string>& paths) { dropped.push_back(paths); },
             enabled, false, "Upload files", "Drag and drop files here, or click to browse", std::nullopt}));
        holder.pack_start(*surface, false, false);
        window.show_all();
        testing_support::pumpUntilIdle();
        return *surface;
    }
    void send(drop_target::DropEvent event) {
        drops->controller.add(std::move(event));
        testing_support::pumpUntilIdle();
    }
    void pointAt(FileUploadSurface& surface, double& x, double& y) {
        int wx = 0, wy = 0;
        ASSERT_TRUE(surface.translate_coordinates(window, 20, 20, wx, wy));
        x = wx;
        y = wy;
    }
};

TEST_F(MountedSurface, DraggingOverTintsItOverATransitionAndADropEndsIt) {
    auto& surface = mount(true);
    double x = 0, y = 0;
    pointAt(surface, x, y);
    using Type = drop_target::DropEvent::Type;
    const auto resting = surface.restingLook(false), lit = surface.restingLook(true);
    ASSERT_NE(resting.fill, lit.fill);
    EXPECT_EQ(surface.look().fill, resting.fill);
    send({Type::enter, x, y, {}});
    EXPECT_TRUE(surface.hovering());
    EXPECT_EQ(titleOf(surface), "Drop files here");
    clock->advance(std::chrono::milliseconds(48));
    testing_support::pumpUntilIdle();
    EXPECT_NE(surface.look().fill, resting.fill);
    EXPECT_NE(surface.look().fill, lit.fill);
    clock->advance(std::chrono::milliseconds(120));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(surface.look().fill, lit.fill);
    EXPECT_EQ(surface.look().border, lit.border);
    send({Type::leave, 0, 0, {}});
    EXPECT_EQ(titleOf(surface), "Upload files");
    clock->advance(std::chrono::milliseconds(200));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(surface.look().fill, resting.fill);
    send({Type::enter, x, y, {}});
    send({Type::drop, x, y, {"/tmp/plan.pdf", "/tmp/rates.xlsx"}});
    EXPECT_FALSE(surface.hovering());
    EXPECT_EQ(titleOf(surface), "Upload files");
    EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{{"/tmp/plan.pdf", "/tmp/rates.xlsx"}}));
    testing_support::tap(surface);
    EXPECT_EQ(browsed, 1);
}

TEST_F(MountedSurface, DisabledItIgnoresClicksAndDropsAndNeverHighlights) {
    auto& surface = mount(false);
    double x = 0, y = 0;
    pointAt(surface, x, y);
    using Type = drop_target::DropEvent::Type;
    send({Type::enter, x, y, {}});
    EXPECT_FALSE(surface.hovering());
    EXPECT_EQ(titleOf(surface), "Upload files");
    send({Type::drop, x, y, {"/tmp/plan.pdf"}});
    clock->advance(std::chrono::milliseconds(200));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(surface.look().fill, surface.restingLook(false).fill);
    GdkEventButton release{};
    release.type = GDK_BUTTON_RELEASE;
    release.button = 1;
    surface.event(reinterpret_cast<GdkEvent*>(&release));
    EXPECT_EQ(browsed, 0);
    EXPECT_TRUE(dropped.empty());
}

}  // namespace
