// The whole browser in a window: what its toolbar, listing, empty state and
// busy layer show for the host's data and capabilities at a measured size.
#include "vondi_common/widgets/files/files_view.h"

#include "engine/state/container.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/files_view_state.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <stdexcept>

namespace {

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using Value = engine::AsyncValue<FilesData>;

FilesEntry viewFileEntry(const std::string& id, const std::string& name, const std::string& key = "") {
    std::optional<S3Object> object;
    if (!key.empty()) object = S3Object("o-" + id, "bucket", key);
    return FilesEntry{AssessmentFilePtr(std::make_shared<AssessmentFile>(id, name, object))};
}

FilesData viewDataOf(std::vector<FilesEntry> entries) {
    FilesData data;
    data.sections.push_back(FilesSection{std::nullopt, std::move(entries)});
    return data;
}

std::string viewText(Gtk::Widget& root, const std::string& name) {
    auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name));
    return label ? std::string(label->get_text()) : "<no " + name + ">";
}

class FilesViewWindow : public ::testing::Test {
protected:
    Gtk::Window window;
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    FilesView* view = nullptr;

    static FilesViewProps props(Value data, std::function<void(FilesViewParams&)> tune = {}) {
        auto params = std::make_shared<FilesViewParams>();
        params->data = std::move(data);
        params->capabilities.showSearch = true;
        params->capabilities.showSort = true;
        params->capabilities.showViewModeToggle = true;
        params->callbacks.onRefresh = [] { return engine::makeReadyFuture(); };
        params->callbacks.onOpen = [](Gtk::Widget&, const FilesEntry&) {};
        if (tune) tune(*params);
        FilesViewProps out;
        out.state = params;
        out.emptyState.title = "No files yet";
        out.emptyState.message = "Upload a drawing to start.";
        return out;
    }

    void show(FilesViewProps p, int width = 1000, int height = 700) {
        view = Gtk::manage(new FilesView(scope.ref(), std::move(p)));
        window.add(*view);
        window.set_default_size(width, height);
        window.resize(width, height);
        window.show_all();
        testing_support::pumpUntil([&] { return view->get_allocated_width() >= width - 1; });
        testing_support::pumpUntilIdle();
        testing_support::pumpUntilIdle();
    }
    void resize(int width) {
        window.resize(width, 700);
        testing_support::pumpUntil([&] { return view->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
        testing_support::pumpUntilIdle();
    }
};

TEST_F(FilesViewWindow, LoadingAndErrorKeepTheToolbarAndShowTheirOwnState) {
    show(props(Value::loading()));
    EXPECT_NE(findByName(*view, "files_loading"), nullptr);
    EXPECT_NE(findByName(*view, "files_toolbar"), nullptr);

    view->setProps(props(Value::error(std::make_exception_ptr(std::runtime_error("server down")))));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(*view, "files_loading"), nullptr);
    EXPECT_NE(viewText(*view, "files_error").find("Failed to load files: "), std::string::npos);
    EXPECT_NE(viewText(*view, "files_error").find("server down"), std::string::npos);
    EXPECT_NE(findByName(*view, "files_toolbar"), nullptr);
}

TEST_F(FilesViewWindow, ARefreshKeepsTheDataAndAReloadShowsTheSpinner) {
    const auto data = Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")}));
    show(props(data));
    ASSERT_NE(findByName(*view, "file_f1"), nullptr);

    view->setProps(props(data.asLoading()));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_NE(findByName(*view, "file_f1"), nullptr);
    EXPECT_EQ(findByName(*view, "files_loading"), nullptr);

    view->setProps(props(data.asReloading()));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_NE(findByName(*view, "files_loading"), nullptr);
}

TEST_F(FilesViewWindow, EmptyDataWithOnlyUploadPutsTheSurfaceInTheEmptyState) {
    show(props(Value::data(FilesData{}), [](FilesViewParams& p) {
        p.capabilities.canUpload = true;
        p.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
    }));
    EXPECT_EQ(findByName(*view, "files_upload_button"), nullptr);
    EXPECT_EQ(findByName(*view, "files_add_menu_button"), nullptr);
    EXPECT_NE(findByName(*view, "files_empty_upload_surface"), nullptr);
    EXPECT_EQ(viewText(*view, "files_empty_title"), "No files yet");
    EXPECT_EQ(viewText(*view, "files_empty_message"), "Upload a drawing to start.");
}

TEST_F(FilesViewWindow, TheToolbarFoldsIntoViewOptionsBelow420) {
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")}))), 419);
    EXPECT_EQ(findByName(*view, "files_refresh_button"), nullptr);
    EXPECT_EQ(findByName(*view, "files_sort_button"), nullptr);
    auto* overflow = dynamic_cast<Gtk::MenuButton*>(findByName(*view, "files_toolbar_overflow_button"));
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->get_tooltip_text(), "View options");
    std::vector<std::string> items;
    for (auto* child : overflow->get_popup()->get_children()) {
        if (dynamic_cast<Gtk::SeparatorMenuItem*>(child)) {
            items.push_back("-");
        } else if (auto* item = dynamic_cast<Gtk::MenuItem*>(child)) {
            items.push_back(item->get_label());
        }
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Refresh", "-", "List", "Gallery  \u2713", "Preview", "-",
                                               "Sort by name  \u2191", "Sort by date", "Sort by size", "Sort by type"}));

    // Wider, the same controls come back as buttons.
    resize(1000);
    EXPECT_NE(findByName(*view, "files_refresh_button"), nullptr);
    EXPECT_NE(findByName(*view, "files_sort_button"), nullptr);
    EXPECT_EQ(findByName(*view, "files_toolbar_overflow_button"), nullptr);
}

TEST_F(FilesViewWindow, SelectingATileShowsTheSelectionToolbar) {
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf", "a/plan.pdf"), viewFileEntry("f2", "Notes.docx")}))));
    EXPECT_EQ(findByName(*view, "files_selection_toolbar"), nullptr);
    view->state().toggleSelected("f1", true);
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(viewText(*view, "files_selection_count"), "1 of 2 selected");
    EXPECT_NE(findByName(*view, "files_select_all"), nullptr);
    EXPECT_NE(findByName(*view, "files_batch_download_button"), nullptr);
    testing_support::click(*view, "files_select_all");
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(viewText(*view, "files_selection_count"), "2 of 2 selected");
    EXPECT_EQ(findByName(*view, "files_select_all"), nullptr);
}

TEST_F(FilesViewWindow, BusyCoversTheBrowserAndTakesNoDrops) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [](FilesViewParams& params) {
        params.capabilities.canUpload = true;
        params.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
        params.callbacks.onDropFiles = [](const std::vector<std::string>&) {};
    });
    show(p);
    EXPECT_NE(findByName(*view, "files_listing_drop_target"), nullptr);
    ASSERT_NE(findByName(*view, "files_upload_button"), nullptr);
    EXPECT_TRUE(findByName(*view, "files_upload_button")->get_sensitive());
    EXPECT_EQ(findByName(*view, "files_busy_overlay"), nullptr);

    p.busy = true;
    view->setProps(p);
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(findByName(*view, "files_listing_drop_target"), nullptr);
    EXPECT_FALSE(findByName(*view, "files_upload_button")->get_sensitive());
    EXPECT_NE(findByName(*view, "files_busy_overlay"), nullptr);
}

}  // namespace
