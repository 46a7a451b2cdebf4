// The whole browser in a window: what its toolbar, listing, empty state and
// busy layer show for the host's data and capabilities at a measured size.
#include "vondi_common/widgets/files/files_view.h"

#include "engine/async/clock.h"
#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "plugins/drop_target/client/drop_target.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/file_icon_badge.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/tile_check.h"
#include "vondi_common/widgets/files/tile_text_field.h"
#include "vondi_common/widgets/files/files_entry_action.h"
#include "vondi_common/widgets/files/files_view_state.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using Value = engine::AsyncValue<FilesData>;

// An empty key leaves the file without a stored object; with "a/plan.pdf" as key, entry "f1"
// carries the object "o-f1" in "bucket". The tests of the batch download and of the summary action
// pass keys, the others get by with a name.
FilesEntry viewFileEntry(const std::string& id, const std::string& name, const std::string& key = "") {
    std::optional<S3Object> object;
    if (!key.empty()) object = S3Object("o-" + id, "bucket", key);
    return FilesEntry{AssessmentFilePtr(std::make_shared<AssessmentFile>(id, name, object))};
}

// Puts the entries into one section with no title, so the listing draws no section header for
// them. Folders, breadcrumb and searchEntries stay as FilesData starts them; a test that needs
// those sets them on the result or builds its own data.
FilesData viewDataOf(std::vector<FilesEntry> entries) {
    FilesData data;
    data.sections.push_back(FilesSection{std::nullopt, std::move(entries)});
    return data;
}

// A label's text, or one a tile draws in its field, by name.
std::string viewText(Gtk::Widget& root, const std::string& name) {
    // A Gtk::Label of that name wins. Without one, each TileTextField under root is asked in turn
    // for a text it draws under the name, since such a text has no widget of its own to find.
    // Visibility plays no part here, so a hidden label's text is returned too.
    if (auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name))) return label->get_text();
    for (auto* widget : testing_support::widgetTree(root)) {
        if (auto* field = dynamic_cast<TileTextField*>(widget)) {
            if (auto text = field->shownText(name)) return *text;
        }
    }
    // A marker rather than an empty string, so a failed comparison tells a missing text from one
    // that is there but blank.
    return "<no " + name + ">";
}

// The named widget when it and everything up to root is shown; hidden controls count as absent.
Gtk::Widget* shownByName(Gtk::Widget& root, const std::string& name) {
    // Goes through all matches because a hidden widget of the same name may come before the shown
    // one. get_visible() is a widget's own flag and says nothing about its parents, hence the walk
    // upwards; it stops at root, whose own flag is not read.
    for (auto* widget : findAllByName(root, name)) {
        bool visible = true;
        for (auto* at = widget; at && at != &root; at = at->get_parent()) visible = visible && at->get_visible();
        if (visible) return widget;
    }
    return nullptr;
}

// Holds one window per test and the container its view reads from. scope is initialised from
// container and must stay declared after it. The usual course is props(), then show(), then a
// change through setProps(), state() or input, then settle() before any widget is read.
class FilesViewWindow : public ::testing::Test {
protected:
    Gtk::Window window;
    engine::ProviderContainer container;
    engine::ListenerScope scope{container};
    FilesView* view = nullptr;
    // Menus and popovers open over a layer, as in the program's windows.
    engine::ui::OverlayLayer* layer = nullptr;

    // Makes new FilesViewParams on each call, so two calls never share state objects, while a
    // copied FilesViewProps still points to the same params. Search, sort, the view mode toggle,
    // refresh and open are on from the start; the rest, such as upload or drops, is for tune to
    // switch on.
    static FilesViewProps props(Value data, std::function<void(FilesViewParams&)> tune = {}) {
        auto params = std::make_shared<FilesViewParams>();
        params->data = std::move(data);
        params->capabilities.showSearch = true;
        params->capabilities.showSort = true;
        params->capabilities.showViewModeToggle = true;
        params->callbacks.onRefresh = [] { return engine::makeReadyFuture(); };
        params->callbacks.onOpen = [](Gtk::Widget&, const FilesEntry&) {};
        // Runs after the defaults are set, so a test can replace one of them, as those do that
        // record opened entries through their own onOpen.
        if (tune) tune(*params);
        FilesViewProps out;
        out.state = params;
        out.emptyState.title = "No files yet";
        out.emptyState.message = "Upload a drawing to start.";
        return out;
    }

    // Builds the view, lays it inside an overlay layer and waits for its first layout. Both are
    // managed widgets owned by their parents, so view and layer are valid only while the window
    // holds them. A Gtk::Window takes one child: a test that calls this twice has to empty the
    // window in between.
    void show(FilesViewProps p, int width = 1000, int height = 700) {
        view = Gtk::manage(new FilesView(scope.ref(), std::move(p)));
        layer = Gtk::manage(new engine::ui::OverlayLayer());
        layer->setContent(*view);
        window.add(*layer);
        window.set_default_size(width, height);
        // The default size counts when a window is first shown; the resize also reaches a window
        // that is already on screen, as in the second round of a test that shows two views.
        window.resize(width, height);
        window.show_all();
        // One pixel less than asked for is accepted, and so is a wider view. The result of the
        // wait is not asserted, so a test that depends on the exact width checks it itself.
        testing_support::pumpUntil([&] { return view->get_allocated_width() >= width - 1; });
        testing_support::pumpUntilIdle();
        testing_support::pumpUntilIdle();
    }
    // Lets queued work and layout run after a change. State calls and clicks are followed by this
    // before widgets are read, because the widgets follow the state later and not within the call.
    void settle() {
        testing_support::pumpUntilIdle();
        testing_support::pumpUntilIdle();
    }
    // Searches from the layer and not from the view, so menus opened over the browser are found as
    // well. shownByName(*view, ...) sees the browser's own widgets alone.
    Gtk::Widget* shown(const std::string& name) { return shownByName(*layer, name); }
    // The height is always 700, whatever show() was given: a window opened at 1000 by 500 is also
    // 200 taller after this call. Unlike show(), it waits for the exact width.
    void resize(int width) {
        window.resize(width, 700);
        testing_support::pumpUntil([&] { return view->get_allocated_width() == width; });
        testing_support::pumpUntilIdle();
        testing_support::pumpUntilIdle();
    }
};

// The error text needs both the fixed prefix and the exception's own what(), here "server down".
// The second setProps() goes to the same view, so it also proves that the spinner is taken down
// when the state changes.
TEST_F(FilesViewWindow, LoadingAndErrorKeepTheToolbarAndShowTheirOwnState) {
    show(props(Value::loading()));
    EXPECT_NE(shownByName(*view, "files_loading"), nullptr);
    EXPECT_NE(shownByName(*view, "files_toolbar"), nullptr);

    view->setProps(props(Value::error(std::make_exception_ptr(std::runtime_error("server down")))));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownByName(*view, "files_loading"), nullptr);
    EXPECT_NE(viewText(*view, "files_error").find("Failed to load files: "), std::string::npos);
    EXPECT_NE(viewText(*view, "files_error").find("server down"), std::string::npos);
    EXPECT_NE(shownByName(*view, "files_toolbar"), nullptr);
}

// Both later values come from the same data value, so what differs on screen follows from
// asLoading() against asReloading() and not from other entries.
TEST_F(FilesViewWindow, ARefreshKeepsTheDataAndAReloadShowsTheSpinner) {
    const auto data = Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")}));
    show(props(data));
    ASSERT_NE(shownByName(*view, "file_f1"), nullptr);

    view->setProps(props(data.asLoading()));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_NE(shownByName(*view, "file_f1"), nullptr);
    EXPECT_EQ(shownByName(*view, "files_loading"), nullptr);

    view->setProps(props(data.asReloading()));
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_NE(shownByName(*view, "files_loading"), nullptr);
}

// With nothing listed, the upload offer moves from the toolbar into the empty state, so it must
// not show up in both places. Once a file is listed the toolbar has its upload button, as the busy
// test expects.
TEST_F(FilesViewWindow, EmptyDataWithOnlyUploadPutsTheSurfaceInTheEmptyState) {
    show(props(Value::data(FilesData{}), [](FilesViewParams& p) {
        p.capabilities.canUpload = true;
        p.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
    }));
    EXPECT_EQ(shownByName(*view, "files_upload_button"), nullptr);
    EXPECT_EQ(shownByName(*view, "files_add_menu_button"), nullptr);
    EXPECT_NE(shownByName(*view, "files_empty_upload_surface"), nullptr);
    EXPECT_EQ(viewText(*view, "files_empty_title"), "No files yet");
    EXPECT_EQ(viewText(*view, "files_empty_message"), "Upload a drawing to start.");
}

// 419 is the widest size that still folds, one pixel under the limit, so a limit that slips by one
// in that direction is noticed here.
TEST_F(FilesViewWindow, TheToolbarFoldsIntoViewOptionsBelow420) {
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")}))), 419);
    EXPECT_EQ(shownByName(*view, "files_refresh_button"), nullptr);
    EXPECT_EQ(shownByName(*view, "files_sort_button"), nullptr);
    auto* overflow = dynamic_cast<Gtk::MenuButton*>(shownByName(*view, "files_toolbar_overflow_button"));
    ASSERT_NE(overflow, nullptr);
    EXPECT_EQ(overflow->get_tooltip_text(), "View options");
    std::vector<std::string> items;
    // The popover is never opened: its child is read straight from the button, so the items have
    // to exist before the first click.
    auto* column = dynamic_cast<Gtk::Container*>(overflow->get_popover()->get_child());
    ASSERT_NE(column, nullptr);
    for (auto* child : column->get_children()) {
        if (dynamic_cast<Gtk::Separator*>(child)) {
            items.push_back("-");
        } else if (auto* item = dynamic_cast<Gtk::Button*>(child)) {
            items.push_back(viewText(*item, "files_menu_item_label"));
            // A closed popover has no useful allocation, so the requested height is checked
            // instead of the allocated one.
            int width = 0, height = 0;
            item->get_size_request(width, height);
            EXPECT_EQ(height, 48);
        }
    }
    // Ten strings: eight items and two separators that part refresh, the view modes and the sort
    // fields. The tick stands on the current mode and the arrow on the current sort field, so this
    // also fixes the starting state as gallery, by name.
    EXPECT_EQ(items, (std::vector<std::string>{"Refresh", "-", "List", "Gallery  \u2713", "Preview", "-",
                                               "Sort by name  \u2191", "Sort by date", "Sort by size", "Sort by type"}));

    // Wider, the same controls come back as buttons.
    resize(1000);
    EXPECT_NE(shownByName(*view, "files_refresh_button"), nullptr);
    EXPECT_NE(shownByName(*view, "files_sort_button"), nullptr);
    EXPECT_EQ(shownByName(*view, "files_toolbar_overflow_button"), nullptr);
}

// "Select all" is offered while something is left to select: at 1 of 2 it shows, at 2 of 2 it is
// gone. The download button is there although f2 has no stored object, since the selected f1 has
// one.
TEST_F(FilesViewWindow, SelectingATileShowsTheSelectionToolbar) {
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf", "a/plan.pdf"), viewFileEntry("f2", "Notes.docx")}))));
    EXPECT_EQ(shownByName(*view, "files_selection_toolbar"), nullptr);
    view->state().toggleSelected("f1", true);
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(viewText(*view, "files_selection_count"), "1 of 2 selected");
    EXPECT_NE(shownByName(*view, "files_select_all"), nullptr);
    EXPECT_NE(shownByName(*view, "files_batch_download_button"), nullptr);
    testing_support::click(*view, "files_select_all");
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(viewText(*view, "files_selection_count"), "2 of 2 selected");
    EXPECT_EQ(shownByName(*view, "files_select_all"), nullptr);
}

// Busy treats the two ways to add files differently: the upload button stays visible but
// insensitive, whereas the drop target is gone. The first half checks the opposite state, so that
// the second cannot pass merely because the parts were never there.
TEST_F(FilesViewWindow, BusyCoversTheBrowserAndTakesNoDrops) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [](FilesViewParams& params) {
        params.capabilities.canUpload = true;
        params.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
        params.callbacks.onDropFiles = [](const std::vector<std::string>&) {};
    });
    show(p);
    EXPECT_NE(shownByName(*view, "files_listing_drop_target"), nullptr);
    ASSERT_NE(shownByName(*view, "files_upload_button"), nullptr);
    EXPECT_TRUE(shownByName(*view, "files_upload_button")->get_sensitive());
    EXPECT_EQ(shownByName(*view, "files_busy_overlay"), nullptr);

    // show() took its own copy of the props, so this change reaches the view only with the
    // setProps() that follows. Data and callbacks stay the same shared params; busy alone differs.
    p.busy = true;
    view->setProps(p);
    testing_support::pumpUntilIdle();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownByName(*view, "files_listing_drop_target"), nullptr);
    EXPECT_FALSE(shownByName(*view, "files_upload_button")->get_sensitive());
    EXPECT_NE(shownByName(*view, "files_busy_overlay"), nullptr);
}


// Sets a label and a count of one item and leaves the other fields at their defaults.
FolderItem viewFolder(const std::string& label) {
    FolderItem folder;
    folder.label = label;
    folder.itemCount = 1;
    return folder;
}

// Every control and three ways to add: the wrapped toolbar still lets the browser shrink.
TEST_F(FilesViewWindow, TheBrowserShrinksWithItsWindowAsItsToolbarWraps) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [](FilesViewParams& params) {
        params.capabilities.canUpload = true;
        params.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
    });
    // Together with the upload these two make three ways to add, the case in which the toolbar
    // needs the most room. At 1000 they stand as separate buttons and there is no add menu.
    p.sourceActions = {{"From another assessment", 0, [](Gtk::Widget&) {}}, {"From records", 0, [](Gtk::Widget&) {}}};
    show(p, 1000);
    EXPECT_EQ(findAllByName(*view, "files_upload_button").size(), 1u);
    EXPECT_EQ(shown("files_add_menu_button"), nullptr);
    // Kept to compare by address after the resize: a field made anew would lose its typed text and
    // focus even if it looked the same.
    auto* search = shown("search");
    ASSERT_NE(search, nullptr);

    resize(600);
    // GTK gives a window no less than its content's minimum width, so reaching exactly 600 shows
    // that nothing in the browser asks for more.
    EXPECT_EQ(view->get_allocated_width(), 600);
    EXPECT_EQ(window.get_allocated_width(), 600);
    // Below 780 the three collapse into "Add"; the field keeps its widget (and what is typed in it).
    EXPECT_NE(shown("files_add_menu_button"), nullptr);
    EXPECT_EQ(shown("files_upload_button"), nullptr);
    EXPECT_EQ(shown("search"), search);
    auto* toolbar = dynamic_cast<Gtk::Box*>(shown("files_toolbar"));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->get_orientation(), Gtk::ORIENTATION_HORIZONTAL);
    // Beside the controls the field keeps room for its hint; the controls wrap instead.
    EXPECT_GE(search->get_allocated_width(), 200);
    // The field moves from beside the controls to a row of its own somewhere between 520 and 500.
    // The same toolbar pointer is read at both widths, so the box has to change its orientation in
    // place and not be replaced.
    resize(520);
    EXPECT_EQ(view->get_allocated_width(), 520);
    EXPECT_EQ(toolbar->get_orientation(), Gtk::ORIENTATION_HORIZONTAL);
    EXPECT_GE(search->get_allocated_width(), 200);
    resize(500);
    EXPECT_EQ(view->get_allocated_width(), 500);
    EXPECT_EQ(toolbar->get_orientation(), Gtk::ORIENTATION_VERTICAL);
}

// Differs from the shrinking test in that the first layout already happens at 600. A minimum taken
// from an unwrapped toolbar would open the window wider than that, which a later resize might not
// reveal.
TEST_F(FilesViewWindow, AWindowOpened600WideStays600Wide) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [](FilesViewParams& params) {
        params.capabilities.canUpload = true;
        params.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
    });
    p.sourceActions = {{"From another assessment", 0, [](Gtk::Widget&) {}}, {"From records", 0, [](Gtk::Widget&) {}}};
    show(p, 600);
    EXPECT_EQ(window.get_allocated_width(), 600);
    EXPECT_NE(shown("files_add_menu_button"), nullptr);
    // The controls wrap beside the field, every one of them inside the window.
    auto* controls = shown("files_toolbar_controls");
    ASSERT_NE(controls, nullptr);
    for (const char* name : {"files_refresh_button", "files_sort_button", "view_mode_toggle", "files_add_menu_button"}) {
        auto* control = shown(name);
        ASSERT_NE(control, nullptr) << name;
        int x = 0, y = 0;
        // Turns the control's top left corner into window coordinates. Adding its width gives the
        // right edge, which may be at most 600: a control of 40 at x 560 just fits, at x 561 it
        // would not.
        ASSERT_TRUE(control->translate_coordinates(window, 0, 0, x, y));
        EXPECT_LE(x + control->get_allocated_width(), 600) << name;
    }
}

// At 1000 the folders live in the side panel, so neither folder tiles nor a breadcrumb row may
// appear in the body. At 600 the panel goes and both return, drawn from the same data.
TEST_F(FilesViewWindow, TheDirectoryPanelTakesTheFoldersAndTheBreadcrumbOutOfTheBody) {
    FilesData data = viewDataOf({viewFileEntry("f1", "Plan.pdf"), viewFileEntry("f2", "Notes.docx")});
    // Two folders beside two files let the selection count tell them apart: "2 of 2 selected" is
    // files alone, where counting the folders would give a total of four.
    data.folders = {viewFolder("Drawings"), viewFolder("Reports")};
    data.breadcrumb = {viewFolder("Site"), viewFolder("Level 1")};
    auto p = props(Value::data(data), [](FilesViewParams& params) {
        params.capabilities.showFolders = true;
        params.callbacks.onBack = [] {};
        params.callbacks.onOpenFolder = [](const FolderItem&) {};
    });
    show(p, 1000);
    EXPECT_NE(shown("files_directory_panel"), nullptr);
    EXPECT_EQ(shown("files_breadcrumb_row"), nullptr);
    EXPECT_EQ(shown("folder_tile_card"), nullptr);
    view->state().toggleSelected("f1", true);
    settle();
    testing_support::click(*view, "files_select_all");
    settle();
    EXPECT_EQ(viewText(*view, "files_selection_count"), "2 of 2 selected");
    // "Select all" takes what the body lists. While the folders are in the panel it must leave
    // their keys alone, or a batch action would reach folders that have no tick to show for it.
    EXPECT_TRUE(view->state().selectedFolderKeys().empty());

    // Too narrow for the panel: the folders are tiles again, under the breadcrumb row.
    resize(600);
    EXPECT_EQ(shown("files_directory_panel"), nullptr);
    EXPECT_EQ(findAllByName(*view, "folder_tile_card").size(), 2u);
    EXPECT_NE(shown("files_back_button"), nullptr);
    EXPECT_EQ(viewText(*view, "files_breadcrumb"), "Site / Level 1");
}

TEST_F(FilesViewWindow, ATapFocusesIntoTheInspectorWhereWideElseOpens) {
    std::vector<std::string> opened;
    // Returns a tuning callback for either case. opened is held by reference and has to outlive
    // the view's use of onOpen; focuses is copied, because the outer lambda's argument is gone by
    // the time the inner one runs.
    auto tune = [&](bool focuses) {
        return [&opened, focuses](FilesViewParams& params) {
            params.capabilities.showInspector = true;
            params.callbacks.onOpen = [&opened](Gtk::Widget&, const FilesEntry& entry) { opened.push_back(entry.id()); };
            // Left unset in the focusing case, so the first half also shows that a tap focuses
            // unless the host says otherwise.
            if (!focuses) params.capabilities.focusesOnTap = [](const FilesEntry&) { return false; };
        };
    };
    const auto data = Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf"), viewFileEntry("f2", "Notes.docx")}));
    show(props(data, tune(true)), 1000);
    // tilesBuilt() is a running count of tiles made. Taken before an action and compared after it,
    // it shows whether tiles were reused or made again, which their looks alone would not reveal.
    const auto built = view->tilesBuilt();
    testing_support::tap(*shown("file_f1"));
    settle();
    EXPECT_NE(shown("files_inspector_panel"), nullptr);
    EXPECT_TRUE(opened.empty());
    // Focus shows the inspector without building the tiles again.
    EXPECT_EQ(view->tilesBuilt(), built);

    // The window is still 1000 wide and the entries are the same: it is focusesOnTap returning
    // false that makes this tap open f2. f1 is missing from opened because its tap only focused
    // it.
    view->setProps(props(data, tune(false)));
    settle();
    testing_support::tap(*shown("file_f2"));
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"f2"});
}

// Both files have a stored object and the host offers the summary callback, so neither can be the
// reason the action is missing for v1. The plan's menu is checked first to show that the action
// appears at all.
TEST_F(FilesViewWindow, AVoiceRecordOffersNoSummary) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf", "site/plan.pdf"),
                                           viewFileEntry("v1", "Visit.ogg", "site/records/visit.ogg")})),
                   [](FilesViewParams& params) {
                       params.callbacks.onGenerateSummary = [](Gtk::Widget&, const AssessmentFilePtr&) {};
                   });
    show(p);
    // The first pair names its type because the element type of the braced list is taken from it;
    // the second pair then converts to that type.
    for (const auto& [id, offered] : {std::pair<std::string, bool>{"file_f1", true}, {"file_v1", false}}) {
        auto* actions = findByName(*shown(id), "file_actions");
        ASSERT_NE(actions, nullptr) << id;
        testing_support::tap(*actions);
        settle();
        EXPECT_EQ(shown("file_action_generate_summary") != nullptr, offered) << id;
        // The menus must be closed before the next round. shown() searches the whole layer, so a
        // menu of f1 left open would still have its summary action found while v1, which should
        // offer none, is being checked. The loop covers further menus of the same name.
        if (auto* menu = dynamic_cast<Gtk::Popover*>(findByName(*layer, "file_actions_menu"))) menu->popdown();
        for (auto* menu : findAllByName(*layer, "file_actions_menu")) static_cast<Gtk::Popover*>(menu)->popdown();
        settle();
    }
}

// Follows one set of six tiles through selecting, clearing and a new width. The build count has to
// stay at 6 through all of them.
TEST_F(FilesViewWindow, ASelectionTogglesCheckboxesInPlaceAndAWidthChangeRegrids) {
    std::vector<FilesEntry> entries;
    for (int i = 0; i < 6; ++i) entries.push_back(viewFileEntry("f" + std::to_string(i), "Sheet " + std::to_string(i)));
    show(props(Value::data(viewDataOf(entries))), 1000);
    const auto built = view->tilesBuilt();
    ASSERT_EQ(built, 6u);
    auto* grid = dynamic_cast<Gtk::FlowBox*>(shown("files_grid"));
    ASSERT_NE(grid, nullptr);
    // The expected number comes from filesGridLayout() itself, so this checks that the grid obeys
    // the layout for the view's width, not that the layout picks a certain number of columns.
    EXPECT_EQ(grid->get_max_children_per_line(), unsigned(filesGridLayout(1000, FilesViewMode::gallery).columns));

    view->state().toggleSelected("f1", true);
    settle();
    testing_support::click(*view, "files_select_all");
    settle();
    auto checks = findAllByName(*view, "tile_checkbox");
    ASSERT_EQ(checks.size(), 6u);
    for (auto* check : checks) EXPECT_TRUE(static_cast<TileCheck*>(check)->get_active());
    testing_support::click(*view, "files_clear_selection");
    settle();
    for (auto* check : findAllByName(*view, "tile_checkbox")) EXPECT_FALSE(static_cast<TileCheck*>(check)->get_active());
    EXPECT_TRUE(view->state().selectedEntryIds().empty());
    EXPECT_EQ(shown("files_selection_toolbar"), nullptr);

    resize(600);
    // A new width changes how many tiles stand in a line, not the tiles. grid is the pointer taken
    // at 1000, so the box itself must have been kept too.
    EXPECT_EQ(view->tilesBuilt(), built);
    EXPECT_EQ(grid->get_max_children_per_line(), unsigned(filesGridLayout(600, FilesViewMode::gallery).columns));
    // A new data set builds its page again.
    view->setProps(props(Value::data(viewDataOf(entries))));
    settle();
    // The entries are equal but come in a new FilesData, which counts as new data: the six tiles
    // are made a second time, 12 in all.
    EXPECT_EQ(view->tilesBuilt(), built + 6);
}

// The tag bar keeps its chips while a search leaves as many tags, each chip
// then standing for the tag it shows; it is made again when the number changes.
TEST_F(FilesViewWindow, ASearchLeavingAsManyTagsShowsThemOnTheTagBarsChips) {
    using namespace std::chrono_literals;
    // Stands in for real time while it lives, so the tests can step over the wait between typing
    // and searching instead of sitting through it.
    engine::ScopedVirtualClock clock;
    auto tagged = [](const std::string& id, const std::string& name, const std::string& tag) {
        auto file = std::make_shared<AssessmentFile>(id, name, std::nullopt);
        file->tags = {tag};
        return FilesEntry{AssessmentFilePtr(file)};
    };
    // The names and tags are chosen so that the counts swap. "north" leaves roof, roof, walls:
    // roof 2, walls 1. "south" leaves roof, walls, walls: walls 2, roof 1. "porch" leaves f2
    // alone, and so a single tag.
    show(props(Value::data(viewDataOf({tagged("f1", "north roof", "roof"), tagged("f2", "north porch", "roof"),
                                       tagged("f3", "north wall", "walls"), tagged("f4", "south roof", "roof"),
                                       tagged("f5", "south wall", "walls"), tagged("f6", "south fence", "walls")}))));
    // Setting the text alone is not enough: the clock has to move on by 300 ms before the listing
    // and the tag bar show the result, and settle() then lets the widgets follow.
    auto search = [&](const std::string& text) {
        view->state().onSearchChanged(text);
        clock->advance(300ms);
        settle();
    };
    auto count = [&](const std::string& chip) {
        // A chip that is missing gives a marker text, so the comparison fails with a readable
        // message and no null pointer is followed.
        auto* widget = shown(chip);
        return widget ? viewText(*widget, "filter_chip_label") : "<no " + chip + ">";
    };
    search("north");
    auto* first = shown("files_tag_filter_roof");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(count("files_tag_filter_all"), "All (3)");
    EXPECT_EQ(count("files_tag_filter_roof"), "roof (2)");
    EXPECT_EQ(count("files_tag_filter_walls"), "walls (1)");
    // "walls" now counts most and comes first: on the chip that showed "roof".
    search("south");
    // Compared by address. A chip's widget name changes with the tag it shows, so the widget found
    // as "roof" before is now found as "walls".
    EXPECT_EQ(shown("files_tag_filter_walls"), first);
    EXPECT_EQ(count("files_tag_filter_all"), "All (3)");
    EXPECT_EQ(count("files_tag_filter_walls"), "walls (2)");
    EXPECT_EQ(count("files_tag_filter_roof"), "roof (1)");
    // The chip picks the tag it shows now.
    testing_support::click(*static_cast<Gtk::Button*>(shown("files_tag_filter_walls")));
    settle();
    EXPECT_EQ(view->state().selectedTag(), std::optional<std::string>("walls"));
    EXPECT_TRUE(static_cast<Gtk::ToggleButton*>(shown("files_tag_filter_walls"))->get_active());
    EXPECT_FALSE(static_cast<Gtk::ToggleButton*>(shown("files_tag_filter_all"))->get_active());
    // The tag filter is lifted first; with "walls" still picked, the next search for "porch" would
    // meet a file tagged "roof" and find nothing to list.
    testing_support::click(*static_cast<Gtk::Button*>(shown("files_tag_filter_all")));
    settle();
    EXPECT_EQ(view->state().selectedTag(), std::nullopt);
    // One tag left: the bar is made again, without the other chip.
    search("porch");
    EXPECT_EQ(shown("files_tag_filter_walls"), nullptr);
    EXPECT_EQ(count("files_tag_filter_all"), "All (1)");
    EXPECT_EQ(count("files_tag_filter_roof"), "roof (1)");
}

// Another count or page keeps the pager: its texts and buttons follow.
TEST_F(FilesViewWindow, ThePagerFollowsASearchAndAPageTurnInPlace) {
    using namespace std::chrono_literals;
    engine::ScopedVirtualClock clock;
    std::vector<FilesEntry> entries;
    // Gives 90 "north" and 40 "south" entries. With 40 to a page that is 4 pages for all 130, 3
    // for "north" and exactly 1 for "south", the edge at which the pager disappears.
    for (int n = 0; n < 130; ++n)
        entries.push_back(viewFileEntry("f" + std::to_string(n), (n < 90 ? "north " : "south ") + std::to_string(n)));
    show(props(Value::data(viewDataOf(entries))));
    auto* pager = shown("pagination_bar");
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(viewText(*pager, "pagination_range"), "Showing 1\u201340 of 130");
    EXPECT_EQ(viewText(*pager, "pagination_page"), "Page 1 of 4");
    view->state().onSearchChanged("north");
    clock->advance(300ms);
    settle();
    // The address has to be the same as before the search: a new pager with the right texts would
    // not do.
    EXPECT_EQ(shown("pagination_bar"), pager);
    EXPECT_EQ(viewText(*pager, "pagination_range"), "Showing 1\u201340 of 90");
    EXPECT_EQ(viewText(*pager, "pagination_page"), "Page 1 of 3");
    EXPECT_FALSE(findByName(*pager, "pagination_previous")->get_sensitive());
    // Two clicks lead from page 1 over 2 to 3. settle() between them lets the pager take in the
    // first turn before the button is used again.
    testing_support::click(*static_cast<Gtk::Button*>(findByName(*pager, "pagination_next")));
    settle();
    testing_support::click(*static_cast<Gtk::Button*>(findByName(*pager, "pagination_next")));
    settle();
    EXPECT_EQ(shown("pagination_bar"), pager);
    // The last page starts at 2 * 40 + 1 = 81 and is cut off at the count: it ends at 90 and not
    // at 120.
    EXPECT_EQ(viewText(*pager, "pagination_range"), "Showing 81\u201390 of 90");
    EXPECT_EQ(viewText(*pager, "pagination_page"), "Page 3 of 3");
    EXPECT_TRUE(findByName(*pager, "pagination_previous")->get_sensitive());
    EXPECT_FALSE(findByName(*pager, "pagination_next")->get_sensitive());
    // One page left: no pager.
    view->state().onSearchChanged("south");
    clock->advance(300ms);
    settle();
    EXPECT_EQ(shown("pagination_bar"), nullptr);
}

TEST_F(FilesViewWindow, AnotherPageOfTheSameSectionsShowsItsEntriesOnTheCardsItHas) {
    // Like viewFileEntry() but with a tag and, for f4, a description. A card with a description is
    // not filled from one without, which the build count at the end depends on.
    auto tagged = [](const std::string& id, const std::string& name, const std::string& tag,
                     std::optional<std::string> description = std::nullopt) {
        auto file = std::make_shared<AssessmentFile>(id, name, std::nullopt);
        file->tags = {tag};
        file->description = std::move(description);
        return FilesEntry{AssessmentFilePtr(file)};
    };
    std::vector<std::string> opened, menuFor;
    auto p = props(Value::data(viewDataOf({tagged("f1", "Plan A.pdf", "roof"), tagged("f2", "Plan B.pdf", "roof"),
                                           tagged("f3", "Walls.docx", "walls"),
                                           tagged("f4", "Roof notes.pdf", "roof", "Checked on site")})),
                   [&](FilesViewParams& params) {
                       params.callbacks.onOpen = [&opened](Gtk::Widget&, const FilesEntry& entry) {
                           opened.push_back(entry.id());
                       };
                       params.callbacks.entryActions = [&menuFor](const FilesEntry& entry) {
                           // The id is copied because entry is only a reference for the length of
                           // this call, while the action runs later, when its menu item is chosen.
                           const std::string id = entry.id();
                           return std::vector<FilesEntryAction>{{"Open", 0, [&menuFor, id] { menuFor.push_back(id); }}};
                       };
                   });
    show(p);
    const auto built = view->tilesBuilt();
    ASSERT_EQ(built, 4u);
    // f1 is ticked before its card is handed to f3, so a tick left behind on the card would show
    // up below.
    view->state().toggleSelected("f1", true);
    settle();

    // f1's card now shows f3: its name, its unticked box, and its tap, box and menu act for f3.
    view->state().selectTag(std::string("walls"));
    settle();
    EXPECT_EQ(view->tilesBuilt(), built);
    // Of the four cards one is kept and three are taken down, as "walls" matches f3 alone.
    ASSERT_EQ(findAllByName(*view, "tile_checkbox").size(), 1u);
    EXPECT_EQ(shown("file_f1"), nullptr);
    ASSERT_NE(shown("file_f3"), nullptr);
    EXPECT_EQ(viewText(*shown("file_f3"), "file_tile_name"), "Walls.docx");
    // Its type chip, tag chips and placeholder badge are f3's, not the PDF's it showed.
    EXPECT_EQ(viewText(*shown("file_f3"), "file_type_chip"), "Word");
    // The rebound card's chips are placed at its next allocation, which can come a frame later.
    testing_support::pumpUntil(
        [&] { return !fileTagChipPlaces(*findByName(*shown("file_f3"), "file_tag_chips")).empty(); });
    const auto tagPlaces = fileTagChipPlaces(*findByName(*shown("file_f3"), "file_tag_chips"));
    ASSERT_EQ(tagPlaces.size(), 1u);
    EXPECT_EQ(tagPlaces[0].drawnText, "walls");
    auto* badge = testing_support::findByType<FileIconBadge>(*findByName(*shown("file_f3"), "file_grid_placeholder"));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->color(), supportedFileTypeTint(SupportedFileType::docx));
    // Looked up under file_f3 after the rebind and used again further down; the tap in between
    // opens the entry and does not replace the card.
    auto* check = static_cast<TileCheck*>(findByName(*shown("file_f3"), "tile_checkbox"));
    EXPECT_FALSE(check->get_active());
    testing_support::tap(*findByName(*shown("file_f3"), "file_tile_texts"));
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"f3"});
    check->set_active(true);
    settle();
    // Just f3 is selected although f1 was ticked earlier: picking a tag does not carry along the
    // selection of an entry it hides. A page turn, by contrast, keeps it.
    const auto& selected = view->state().selectedEntryIds();
    EXPECT_EQ(std::vector<std::string>(selected.begin(), selected.end()), std::vector<std::string>{"f3"});
    auto driver = testing_support::InputDriver::of(*view);
    const auto at = driver.at(*findByName(*shown("file_f3"), "file_tile_texts"));
    // Button 3 is the secondary button. The menu opens on its release, so the press alone would
    // not be enough.
    driver.press(at, 3);
    driver.release(at, 3);
    settle();
    ASSERT_NE(shown("files_entry_action_0"), nullptr);
    testing_support::tap(*shown("files_entry_action_0"));
    settle();
    EXPECT_EQ(menuFor, std::vector<std::string>{"f3"});

    // Back to all four: the card shows f1 again; f4 (with a description) and the others are new.
    view->state().selectTag(std::nullopt);
    settle();
    // One card is left from the filtered page and four are needed, so three are made: 4 + 3 = 7 in
    // total.
    EXPECT_EQ(view->tilesBuilt(), built + 3);
    ASSERT_EQ(findAllByName(*view, "tile_checkbox").size(), 4u);
    EXPECT_EQ(viewText(*shown("file_f1"), "file_tile_name"), "Plan A.pdf");
    EXPECT_EQ(viewText(*shown("file_f4"), "file_tile_name"), "Roof notes.pdf");
}

// A search over every entry lists its own titled section: the cards it has
// show the results, under a header made, retitled or taken down in place.
TEST_F(FilesViewWindow, ASearchShowsItsSectionOnTheCardsItHasUnderItsOwnTitle) {
    using namespace std::chrono_literals;
    // The two rounds cover the header's ways of changing: with "Documents" it is retitled and set
    // back, without a title it is made for the search and taken down after it.
    for (const std::optional<std::string>& title : {std::optional<std::string>("Documents"), std::optional<std::string>()}) {
        SCOPED_TRACE(title.value_or("untitled"));
        engine::ScopedVirtualClock clock;
        std::vector<FilesEntry> entries{viewFileEntry("f1", "north plan.pdf"), viewFileEntry("f2", "south plan.pdf"),
                                        viewFileEntry("f3", "north wall.pdf")};
        FilesData data;
        data.sections.push_back(FilesSection{title, entries});
        // The search goes over these entries and shows its hits as a section of its own. With
        // sections alone, as viewDataOf() builds them, the searches in the other tests filter the
        // listing instead.
        data.searchEntries = entries;
        show(props(Value::data(data)));
        const auto built = view->tilesBuilt();
        ASSERT_EQ(built, 3u);
        // The header's text, and whether it is the one header and stands right above the grid.
        auto header = [&]() -> std::string {
            auto headers = findAllByName(*view, "files_section_header");
            if (headers.empty()) return "<none>";
            if (headers.size() > 1) return "<" + std::to_string(headers.size()) + " headers>";
            auto siblings = headers[0]->get_parent()->get_children();
            auto at = std::find(siblings.begin(), siblings.end(), headers[0]);
            // The end is tested first, so the step to the next sibling is never taken from the
            // last one. A header elsewhere in the box gives a marker instead of its title, which
            // lets a single comparison check number, place and text.
            if (at + 1 == siblings.end() || (*(at + 1))->get_name() != "files_grid") return "<not above the grid>";
            return viewText(*headers[0], "files_section_title");
        };
        // The section is called "Documents"; the header draws its title in capitals.
        EXPECT_EQ(header(), title ? "DOCUMENTS" : "<none>");
        view->state().onSearchChanged("north");
        clock->advance(300ms);
        settle();
        EXPECT_EQ(header(), "SEARCH RESULTS");
        // "north" matches f1 and f3, so two of the three cards are reused and the third is
        // dropped. That is why going back to three entries builds exactly one, 3 + 1 = 4.
        EXPECT_EQ(view->tilesBuilt(), built);
        EXPECT_EQ(shown("file_f2"), nullptr);
        ASSERT_NE(shown("file_f3"), nullptr);
        EXPECT_EQ(viewText(*shown("file_f3"), "file_tile_name"), "north wall.pdf");
        // Back to the section: one card more.
        view->state().onSearchChanged("");
        clock->advance(300ms);
        settle();
        EXPECT_EQ(header(), title ? "DOCUMENTS" : "<none>");
        EXPECT_EQ(view->tilesBuilt(), built + 1);
        ASSERT_EQ(findAllByName(*view, "tile_checkbox").size(), 3u);
        EXPECT_EQ(viewText(*shown("file_f2"), "file_tile_name"), "south plan.pdf");
        // Frees the window's single place for the next round's show(). The layer and the view in
        // it are managed, so they go with it, and both pointers are stale until show() sets them
        // again.
        window.remove();
        settle();
    }
}

// With 41 entries the second page has a single one. The zero in "Sheet 02" keeps the order the
// same whether names are compared as text or as numbers, so f41 is certain to be the one left
// over.
TEST_F(FilesViewWindow, APageTurnShowsEachEntrysOwnSelectionOnTheCardsItHas) {
    std::vector<FilesEntry> entries;
    for (int i = 1; i <= 41; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        entries.push_back(viewFileEntry("f" + n, "Sheet " + n));
    }
    show(props(Value::data(viewDataOf(entries))));
    const auto built = view->tilesBuilt();
    // Tiles are made for the current page alone: 40 of the 41 entries.
    ASSERT_EQ(built, 40u);
    view->state().toggleSelected("f01", true);
    settle();
    auto box = [&](const std::string& id) {
        // Looked up anew on each call, since cards change the entry they stand for between pages.
        // An entry that is not on the page gives null.
        auto* tile = shown("file_" + id);
        return tile ? static_cast<TileCheck*>(findByName(*tile, "tile_checkbox")) : nullptr;
    };

    // Pages count from zero here, while the pager's text counts from one: this is "Page 2 of 2".
    view->state().goToPage(1);
    settle();
    EXPECT_EQ(view->tilesBuilt(), built);
    ASSERT_NE(box("f41"), nullptr);
    EXPECT_FALSE(box("f41")->get_active());
    EXPECT_EQ(viewText(*shown("file_f41"), "file_tile_name"), "Sheet 41");
    box("f41")->set_active(true);
    settle();
    // f01 and f41. The entry on the page that is no longer shown stays selected, although its card
    // now shows another entry.
    EXPECT_EQ(view->state().selectedEntryIds().size(), 2u);

    view->state().goToPage(0);
    settle();
    // The page of one entry kept a single card, so going back to 40 makes the other 39, 79 in all.
    // f01 has to get its tick back from the state, and f02 must not inherit one.
    EXPECT_EQ(view->tilesBuilt(), built + 39);
    ASSERT_NE(box("f01"), nullptr);
    EXPECT_TRUE(box("f01")->get_active());
    EXPECT_FALSE(box("f02")->get_active());
}

TEST_F(FilesViewWindow, CardsFarFromTheViewAreLaidOutOnlyOnceScrolledNear) {
    std::vector<FilesEntry> entries;
    for (int i = 1; i <= 40; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        entries.push_back(viewFileEntry("f" + n, "Sheet " + n));
    }
    show(props(Value::data(viewDataOf(entries))), 1000, 500);
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(findByName(*view, "files_listing_scroll"));
    ASSERT_NE(scroller, nullptr);
    auto adjustment = scroller->get_vadjustment();
    // Laid out once the view's height is known (a first layout before it lays every cell out).
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return adjustment->get_page_size() > 0 && adjustment->get_upper() > 3 * adjustment->get_page_size(); }));
    // Forces a new layout now that the view's height is known; that layout can tell which rows lie
    // near the view.
    resize(990);
    auto* first = findByName(*view, "file_f01");
    auto* last = findByName(*view, "file_f40");
    ASSERT_TRUE(first && last);
    // Both cards exist as widgets, found by name without regard to being shown. Being mapped is
    // what tells a card that has been laid out from one that has been left for later.
    EXPECT_TRUE(first->get_mapped());
    EXPECT_FALSE(last->get_mapped()) << "the last row is pages below the view";

    // An adjustment's highest value is its upper end less one page, so this scrolls to the very
    // bottom.
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    settle();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return last->get_mapped(); }));
    // Laid out where its cell is, at its cell's size.
    const auto cell = last->get_parent()->get_allocation();
    EXPECT_EQ(last->get_allocation().get_y(), cell.get_y());
    EXPECT_EQ(last->get_allocation().get_width(), cell.get_width());
    // Without a height, the two comparisons above could also hold for a cell that had not been
    // given any room yet.
    EXPECT_GT(cell.get_height(), 0);
}

// At 100 the preview mode leaves no room for anything but the rail, so the toolbar goes as well.
// At 400 it is the other way round: no rail, but the toolbar and the tiles, with nothing set
// besides the width.
TEST_F(FilesViewWindow, PreviewBelow120IsTheRailAlone) {
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf"), viewFileEntry("f2", "Notes.docx")})),
                   [](FilesViewParams& params) { params.initialViewMode = FilesViewMode::preview; });
    show(p, 100);
    EXPECT_TRUE(view->layout().railOnly);
    EXPECT_NE(shown("files_preview_rail"), nullptr);
    EXPECT_EQ(shown("files_toolbar"), nullptr);
    resize(400);
    EXPECT_EQ(shown("files_preview_rail"), nullptr);
    EXPECT_NE(shown("files_toolbar"), nullptr);
    EXPECT_NE(shown("file_f1"), nullptr);
}

TEST_F(FilesViewWindow, TheContextMenuOpensOnTheSecondaryReleaseOrALongPress) {
    int chosen = 0;
    std::vector<std::string> opened;
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [&](FilesViewParams& params) {
        params.callbacks.onOpen = [&opened](Gtk::Widget&, const FilesEntry& entry) { opened.push_back(entry.id()); };
        params.callbacks.entryActions = [&chosen](const FilesEntry&) {
            // Menu items are named by their position: files_entry_action_0 is "Open" and
            // files_entry_action_1 is "Rename".
            return std::vector<FilesEntryAction>{{"Open", 0, [&chosen] { ++chosen; }}, {"Rename", 0, [] {}}};
        };
    });
    show(p);
    auto driver = testing_support::InputDriver::of(*view);
    const auto at = driver.at(*findByName(*shown("file_f1"), "file_tile_texts"));
    driver.press(at, 3);
    EXPECT_EQ(shown("files_entry_action_0"), nullptr);
    driver.release(at, 3);
    settle();
    ASSERT_NE(shown("files_entry_action_0"), nullptr);
    // Waits for the height, as the menu can be shown before it has been given its full size.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return shown("files_entry_action_0")->get_allocated_height() >= 48; }));
    // Dismissed, it calls nothing.
    driver.key(GDK_KEY_Escape);
    settle();
    EXPECT_EQ(shown("files_entry_action_0"), nullptr);
    EXPECT_EQ(chosen, 0);

    // A long press opens it, and its release is no tap.
    driver.press(at);
    // The button stays down while the loop runs, until the press has lasted long enough to open
    // the menu. Releasing first would make it a tap, and onOpen would record f1.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shown("files_entry_action_0") != nullptr; }));
    driver.release(at);
    settle();
    EXPECT_TRUE(opened.empty());
    testing_support::tap(*shown("files_entry_action_0"));
    settle();
    // Exactly one: neither the menu dismissed with Escape nor the long press itself counts as a
    // choice.
    EXPECT_EQ(chosen, 1);
}

// Drag events as the plug-in's channel sends them, in the toplevel's coordinates.
class ScriptedViewDrops : public drop_target::DropTargetPlatform {
public:
    // Listeners get what a test adds to the public controller, which is how a drag is played
    // without a real one from the desktop.
    engine::Stream<drop_target::DropEvent> events() override { return controller.stream(); }
    engine::StreamController<drop_target::DropEvent> controller{true};
};

TEST_F(FilesViewWindow, ADropOnTheListingGoesToTheHost) {
    auto drops = std::make_shared<ScriptedViewDrops>();
    // Put in place before show(), so that the drop target made with the view listens to these
    // scripted events.
    drop_target::DropTargetPlatform::setInstance(drops);
    std::vector<std::vector<std::string>> dropped;
    auto p = props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf")})), [&](FilesViewParams& params) {
        params.capabilities.canUpload = true;
        params.callbacks.onUpload = [](Gtk::Widget&) { return engine::makeReadyFuture(); };
        params.callbacks.onDropFiles = [&dropped](const std::vector<std::string>& paths) { dropped.push_back(paths); };
    });
    show(p);
    auto* target = shown("files_listing_drop_target");
    ASSERT_NE(target, nullptr);
    // The point used below lies 40 pixels into the target, so the target must be taller than that
    // before the point is inside it.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return target->get_allocated_height() > 40; }));
    int x = 0, y = 0;
    ASSERT_TRUE(target->translate_coordinates(window, 40, 40, x, y));
    using Type = drop_target::DropEvent::Type;
    // A drag first enters and then drops at the same point, as a real one would. The enter event
    // carries no paths, and the host hears of the drop alone, once, with both paths in their
    // order.
    for (auto event : {drop_target::DropEvent{Type::enter, double(x), double(y), {}},
                       drop_target::DropEvent{Type::drop, double(x), double(y), {"/tmp/plan.pdf", "/tmp/rates.xlsx"}}}) {
        drops->controller.add(std::move(event));
        settle();
    }
    EXPECT_EQ(dropped, (std::vector<std::vector<std::string>>{{"/tmp/plan.pdf", "/tmp/rates.xlsx"}}));
    // The instance is shared by the whole process and outlives this test, so a fresh one takes the
    // place of the one whose events were used here.
    drop_target::DropTargetPlatform::setInstance(std::make_shared<ScriptedViewDrops>());
}

// The browser over a loopback service for its downloads.
class FilesViewDownloads : public FilesViewWindow {
protected:
    testing_support::FakeBackend backend;

    // Points the REST address at the loopback backend before the container is made. The config,
    // the URL cache and the global container are shared by the process, so they are put into a
    // known state here and cleared again in TearDown(). The cache matters because a URL kept from
    // another test could stand in for the request this one waits for.
    void SetUp() override {
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        signedUrlCache().clear();
        // One callable serves as both token sources of the client. Its future is ready at once, so
        // no sign-in delays the requests.
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        engine::ProviderContainerOptions options;
        options.overrides.push_back(
            httpClientProvider.overrideWithValue(std::make_shared<HttpClientWrapper>(token, token)));
        engine::initializeGlobalProviderContainer(std::make_shared<engine::ProviderContainer>(std::move(options)));
    }
    // Pending work runs first, while the container and the settings it may need are still there;
    // after that they are taken down.
    void TearDown() override {
        testing_support::pumpUntilIdle();
        signedUrlCache().clear();
        engine::initializeGlobalProviderContainer(nullptr);
        Config::resetForTesting();
    }
};

TEST_F(FilesViewDownloads, TheBatchDownloadSpinsWhileTheArchiveBuilds) {
    // The request is accepted but left unanswered, which holds the download in its running state
    // for as long as the test looks at it. releasePending() then gives the answer.
    backend.on("POST", "/go-api/s3-objects/download-url", [](const testing_support::LoggedRequest&) {
        return testing_support::Reply::never();
    });
    std::vector<std::pair<std::string, bool>> messages;
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf", "a/plan.pdf"),
                                       viewFileEntry("f2", "Rates.xlsx", "a/rates.xlsx")})),
               [&](FilesViewParams& params) {
                   params.callbacks.onMessage = [&messages](const std::string& text, bool isError) {
                       messages.emplace_back(text, isError);
                   };
               }));
    view->state().toggleSelected("f1", true);
    view->state().toggleSelected("f2", true);
    settle();
    // Selecting alone starts nothing, so a spinner seen later comes from the click.
    EXPECT_EQ(shown("files_batch_download_spinner"), nullptr);
    testing_support::click(*view, "files_batch_download_button");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() > 0; }));
    settle();
    EXPECT_NE(shown("files_batch_download_spinner"), nullptr);
    // Insensitive while it runs, so a second click cannot start the same download again.
    EXPECT_FALSE(shown("files_batch_download_button")->get_sensitive());

    // The download ends in a failure on purpose: the button has to recover from that too, and the
    // host has to be told through a message flagged as an error.
    backend.releasePending(testing_support::Reply::json(500, Json{{"message", "storage down"}}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !view->state().downloadingSelection(); }));
    settle();
    EXPECT_EQ(shown("files_batch_download_spinner"), nullptr);
    EXPECT_TRUE(shown("files_batch_download_button")->get_sensitive());
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().second);
}

TEST_F(FilesViewWindow, TheWindowsNewThemeMakesTheShownPartsAgainInItsColours) {
    const auto light = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, false, 1);
    const auto dark = AppTheme::getTheme(kDefaultSeedColor, AppStyle::material, true, 1);
    // With equal accents the check after the change would pass even if nothing had been redrawn,
    // so the test stops here in that case.
    ASSERT_NE(light.colorScheme.primary, dark.colorScheme.primary);
    // The theme is set on the window before show(), so the first build already takes its colours
    // from it.
    provideAppTheme(window, light);
    FilesData data;
    // The section has a title because the accent is looked up as part of a section's header, and
    // viewDataOf() would give none.
    data.sections.push_back(FilesSection{std::string("Drawings"), {viewFileEntry("f1", "Plan.pdf")}});
    show(props(Value::data(data)));
    // Looked up again on each call: the theme change makes these parts anew, and a pointer kept
    // from before could be stale.
    auto accent = [&] { return dynamic_cast<DocBox*>(shown("files_section_accent")); };
    ASSERT_NE(accent(), nullptr);
    EXPECT_EQ(accent()->look().fill, light.colorScheme.primary);
    const std::size_t built = view->tilesBuilt();

    // A selection alone makes nothing again; the dark theme makes the tiles in its colours.
    view->state().toggleSelected("f1", true);
    settle();
    EXPECT_EQ(view->tilesBuilt(), built);
    provideAppTheme(window, dark);
    settle();
    ASSERT_NE(accent(), nullptr);
    EXPECT_EQ(accent()->look().fill, dark.colorScheme.primary);
    // The single tile is made once more, and the selection is still there after it, since it is
    // held in the view's state and not in the tile.
    EXPECT_EQ(view->tilesBuilt(), built + 1);
    EXPECT_EQ(viewText(*view, "files_selection_count"), "1 of 1 selected");
}

// The strip is hidden at 470 and not destroyed, so at 1000 the very same widget has to come back.
TEST_F(FilesViewWindow, TheStatsStripHidesBelowItsSizeAndComesBackAsItWas) {
    show(props(Value::data(viewDataOf({viewFileEntry("f1", "Plan.pdf"), viewFileEntry("f2", "Rates.xlsx")})),
               [](FilesViewParams& params) { params.capabilities.showStats = true; }));
    auto* strip = shown("files_stats_strip");
    ASSERT_NE(strip, nullptr);
    // Marked, to tell the same strip from a new one.
    g_object_set_data(G_OBJECT(strip->gobj()), "probe", GINT_TO_POINTER(1));
    resize(470);
    EXPECT_EQ(shown("files_stats_strip"), nullptr);
    resize(1000);
    strip = shown("files_stats_strip");
    ASSERT_NE(strip, nullptr);
    // The mark is stored on the GObject itself, so a strip made anew would lack it, even one that
    // happened to get the old address.
    EXPECT_EQ(g_object_get_data(G_OBJECT(strip->gobj()), "probe"), GINT_TO_POINTER(1));
}

}  // namespace
