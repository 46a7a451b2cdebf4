#include "vondi_common/widgets/files/file_upload_surface.h"

#include "testing/widgets.h"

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
    FileUploadSurface surface({{}, {}, true, true, "Upload", "Drag here", "Hint"});
    EXPECT_EQ(testing_support::findByName(surface, "file_upload_subtitle"), nullptr);
    EXPECT_EQ(testing_support::findByName(surface, "file_upload_hint"), nullptr);
}

}  // namespace
