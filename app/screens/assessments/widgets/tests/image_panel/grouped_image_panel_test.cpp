// The grouped photo panel in a signed-in window over a loopback backend, on
// a virtual clock: layout by width, thumbnails, taps, long presses and drags
// through the input driver, the selection bar, bulk deletion and moving.
#include "app/screens/assessments/widgets/grouped_image_panel.h"

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/screens/inspections/site_visit_cards_section.h"
#include "app/widgets/shared/view_context.h"
#include "engine/async/clock.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/log_capture.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <atkmm/stateset.h>

#include <cmath>
#include <deque>

namespace quillory::dialog_testing {
namespace {

using testing_support::findLabelByText;
using testing_support::InputDriver;
using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::tap;

// Drives the grouped photo panel through pointer, keyboard and named controls, and checks what it
// shows, what it asks of its host and which requests reach the backend. A test builds the inputs,
// shows the panel at a chosen window width and acts on it; the callbacks in the inputs note opened
// photos, deletions and update reports in the fixture, and the PATCH route accepts or refuses by
// photo id. Toasts and the selection bar's fade follow the virtual clock, so they need it advanced
// and the main loop pumped. Tables reuse one window, so the notes of one row must be cleared
// before the next.
vondi::AssessmentImagePtr photo(const std::string& id, std::optional<std::string> location,
                                std::optional<std::string> name = std::nullopt) {
    auto image = std::make_shared<vondi::AssessmentImage>(id);
    image->location = std::move(location);
    // Only an unset name gets the default. An empty one stays empty, which the delete confirmation
    // test relies on.
    image->name = name ? name : std::optional<std::string>("Photo " + id);
    return image;
}

// The widgets are held as plain pointers because their GTK containers own them. The panel pointer
// is null before show and after dropPanel, and the frame pointer is replaced by each show.
class ImagePanelTest : public DialogTest {
protected:
    // As a member this is in place before SetUp runs, so the window and all that it starts already
    // see the virtual time.
    engine::ScopedVirtualClock clock;
    testing_support::ScriptedFileSelector picker;
    Gtk::Box* frame = nullptr;
    GroupedImagePanel* panel = nullptr;
    std::vector<std::string> opened;
    std::vector<std::vector<std::string>> updates;  // ids and locations of each report: "id=location"
    // Scripted outcomes, one taken from the front for each delete call. Once the queue is empty, a
    // deletion simply succeeds.
    std::deque<std::function<engine::Future<bool>(vondi::AssessmentImagePtr)>> deletions;
    std::vector<std::string> deleteCalls;
    std::map<std::string, int> patchFailures;  // image id -> status

    void SetUp() override {
        DialogTest::SetUp();
        // A skip in the base SetUp leaves only that function, so the rest of this one has to be
        // left by hand.
        if (IsSkipped()) return;
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
        // The panel's site-visit section loads the assessment's visits: none here.
        backend.on("GET", "/go-api/assessments/:id/inspections", Reply::json(200, Json::object({{"records", Json::array()}})));
        // The answer is the sent body with the id added. The panel therefore gets back the very
        // location it sent, null included, and the update reports can be compared with it. A
        // listed failure answers with the error text "refused", which the toast of a failed move
        // should carry.
        backend.on("PATCH", "/go-api/assessment-images/:id", [this](const LoggedRequest& request) {
            const std::string id = request.params.at("id");
            if (auto it = patchFailures.find(id); it != patchFailures.end())
                return Reply::json(it->second, Json::object({{"error", "refused"}}));
            Json body = Json::parse(request.body);
            body["id"] = id;
            return Reply::json(200, body);
        });
        // The window opens last, after the picker and the routes are in place, so that a request
        // made while it opens finds its answer.
        openWindow();
    }
    void TearDown() override {
        // The selector was built on the messenger of the picker member, so it is taken out before
        // the fixture and that member go.
        vondi::FilePickerLock::setSelectorForTesting(nullptr);
        DialogTest::TearDown();
    }

    // Leaving out a callback is how a host says that it does not offer an action, so the two flags
    // decide whether the delete and edit callbacks are set at all.
    GroupedImagePanelInputs inputs(std::vector<vondi::AssessmentImagePtr> images, bool withDelete = true,
                                   bool withEdit = true) {
        GroupedImagePanelInputs in;
        in.images = std::move(images);
        in.onImageSelected = [this](vondi::AssessmentImagePtr image) { opened.push_back(image->id); };
        in.onImagesUploaded = [](std::vector<vondi::AssessmentImagePtr>) {};
        in.onImagesUpdated = [this](std::vector<vondi::AssessmentImagePtr> images) {
            std::vector<std::string> report;
            for (const auto& image : images) report.push_back(image->id + "=" + image->location.value_or("<null>"));
            updates.push_back(report);
        };
        if (withDelete) {
            in.onDeleteImage = [this](vondi::AssessmentImagePtr image) {
                deleteCalls.push_back(image->id);
                if (deletions.empty()) return engine::makeReadyFuture(true);
                // The step is copied and taken off the queue before it runs, because a step may
                // rebuild the panel while it is being called.
                auto next = deletions.front();
                deletions.pop_front();
                return next(image);
            };
        }
        if (withEdit) in.onEditImage = [](vondi::AssessmentImagePtr) {};
        auto assessment = std::make_shared<vondi::Assessment>("a1");
        assessment->category = "DAMAGE";
        in.assessment = assessment;
        // A managed widget needs a container to own it. The panel takes this one in when the
        // inputs are shown; a test that only hands new inputs to a panel already shown has to
        // delete it.
        in.siteVisitsSection = Gtk::manage(new SiteVisitCardsSection(screenRef(), {"a1", true, "Job", {}}));
        return in;
    }
    // The frame fixes the height and leaves the width open, so the width of the window decides the
    // layout. The panel is returned only after that width has been allocated and has settled.
    GroupedImagePanel& show(GroupedImagePanelInputs in, int width = 420) {
        frame = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        frame->set_size_request(-1, 760);
        panel = Gtk::manage(new GroupedImagePanel(screenRef(), std::move(in)));
        frame->pack_start(*panel, true, true);
        content->pack_start(*frame, false, false);
        content->show_all();
        setWidth(width);
        return *panel;
    }
    // The panel of the case before goes: it ends with the removal.
    void dropPanel() {
        // With no panel there is nothing to do, so a table may call this before its first row.
        if (!panel) return;
        panel->get_parent()->remove(*panel);
        // The container held the managed panel, so its removal ends it and the pointer must not be
        // used again.
        panel = nullptr;
        settle();
    }
    // A new case of a table: no panel, no requests, reports or failing photos of the one before.
    void freshCase() {
        dropPanel();
        // The backend keeps its whole log; this only moves the place from which patchLog reads.
        // Opened photos, delete calls and seen toasts are not reset here, so a test that counts
        // those clears them itself.
        requestBase = backend.requests().size();
        updates.clear();
        patchFailures.clear();
    }
    void setWidth(int width) {
        window->resize(width, 900);
        // A resize is only a request. The new width has to arrive first, or settling could end on
        // the old layout.
        pumpUntil([&] { return window->get_allocated_width() == width; });
        settle();
    }
    // Widths follow allocations on idle turns: pump until they stop changing.
    void settle() {
        for (int i = 0; i < 4; ++i) testing_support::pumpUntilIdle();
    }
    bool visible(const std::string& name) {
        // A widget can be set visible inside a parent that is not shown, so it has to be mapped as
        // well. An unknown name gives false and does not fail the test.
        auto* widget = findByName(*window, name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    std::size_t requestBase = 0;
    // "<image id> <body>" of each PATCH of a photo since requestBase.
    std::vector<std::string> patchLog() {
        std::vector<std::string> out;
        const auto& all = backend.requests();
        for (std::size_t i = requestBase; i < all.size(); ++i)
            if (all[i].method == "PATCH" && all[i].path.starts_with("/go-api/assessment-images/"))
                out.push_back(all[i].params.at("id") + " " + all[i].body);
        return out;
    }
    // Toasts show one at a time and leave with the clock: every text seen, in order.
    std::vector<std::string> seen;
    void noteToasts() {
        // A text is noted once, when first met. A second toast with the same words leaves no trace
        // until the list is cleared.
        for (const auto& text : toastTexts())
            if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
    }
    void clearToasts() {
        // Each round moves on six seconds, so the toast on show leaves and a queued one can
        // follow. The bound keeps a toast that never leaves from looping for ever. The notes are
        // wiped last, so old texts cannot satisfy a later wait.
        for (int i = 0; i < 6 && !toastTexts().empty(); ++i) {
            clock->advance(std::chrono::seconds(6));
            settle();
        }
        seen.clear();
    }
    bool toastShown(const std::string& text) {
        // What is on show now is noted first and then the whole list is searched, so a toast that
        // has already left still counts.
        noteToasts();
        return std::find(seen.begin(), seen.end(), text) != seen.end();
    }
    std::string toastStarting(const std::string& prefix) {
        noteToasts();
        for (const auto& shown : seen)
            if (shown.starts_with(prefix)) return shown;
        return "";
    }
    // Moves the clock on while waiting, so queued toasts get their turn.
    bool waitToast(const std::string& text) {
        // The look comes before the clock moves, in steps of half a second, so each toast on show
        // is noted before time can take it away.
        return pumpUntil([&] {
            if (toastShown(text)) return true;
            clock->advance(std::chrono::milliseconds(500));
            return false;
        });
    }
    bool waitToastStarting(const std::string& prefix) {
        return pumpUntil([&] {
            if (!toastStarting(prefix).empty()) return true;
            clock->advance(std::chrono::milliseconds(500));
            return false;
        });
    }
    // The host's new inputs; the panel keeps its site-visit section.
    void hostRebuild(std::vector<vondi::AssessmentImagePtr> images) {
        // The new inputs carry the default delete and edit callbacks again, with no current photo
        // and no processing states; a test that needs others calls setInputs itself.
        auto next = inputs(std::move(images));
        delete next.siteVisitsSection;  // never shown
        // The pointer is cleared after the delete, so the panel is not handed a section that is
        // gone.
        next.siteVisitsSection = nullptr;
        panel->setInputs(std::move(next));
    }
    InputDriver driver() { return InputDriver::of(*panel); }
    void longPress(const std::string& name) {
        auto input = driver();
        auto& widget = named(name);
        input.press(input.at(widget));
        // The wait ends as soon as anything is selected. This helper therefore suits only a panel
        // with an empty selection; with photos already selected it would let go at once and make
        // no long press.
        ASSERT_TRUE(pumpUntil([&] { return panel->selectedImageIds().size() > 0; }));
        input.release(input.at(widget));
        settle();
    }
    void drag(const std::string& from, const std::string& to, bool drop = true) {
        auto input = driver();
        input.drag(input.at(named(from)), input.at(named(to)), 6, drop);
        settle();
    }
};

TEST_F(ImagePanelTest, EmptyStateKeepsTheSiteVisitsAndTheLegend) {
    show(inputs({}));
    EXPECT_TRUE(visible("image_panel_empty"));
    EXPECT_EQ(text("image_panel_empty_title"), "No Images Yet");
    EXPECT_EQ(text("image_panel_empty_text"), "Click \"Upload\" to add images to this assessment");
    EXPECT_TRUE(exists("site-visits-section"));
    // The section comes from the host, so finding it is not enough: it has to stand in the panel's
    // own place for it.
    EXPECT_EQ(named("site-visits-section").get_parent(), &named("image_panel_site_visits"));
    EXPECT_TRUE(visible("site_visits_header"));  // editable: the header and its actions without visits
    for (const char* label : {"90%+ High confidence", "70-89% Uncertain", "<70% Confirmation recommended"})
        EXPECT_NE(findLabelByText(named("image_authenticity_legend"), label), nullptr) << label;
    EXPECT_FALSE(visible("image_panel_pending_uploads"));
}

TEST_F(ImagePanelTest, HeaderGroupActionsAndGridFollowTheirWidths) {
    show(inputs({photo("k1", "Kitchen"), photo("k2", "Kitchen"), photo("h1", "Hall")}), 420);
    EXPECT_EQ(text("image_group_count_Kitchen"), "2 images");
    EXPECT_EQ(text("image_group_count_Hall"), "1 image");

    // Each part changes its look at a width of its own, and is tried at that width and at one
    // pixel less.
    const struct {
        const char* part;
        int threshold;
    } parts[] = {{"image_panel_header", 220}, {"image_group_header_Kitchen", 110}, {"image_group_grid_Kitchen", 272}};
    for (const auto& part : parts) {
        SCOPED_TRACE(part.part);
        // What lies between the window's edge and the part stays the same as the window narrows,
        // so it is measured once. If a header is 380 wide in a window of 420, the offset is 40,
        // and a window of 260 gives the header its 220.
        const int offset = window->get_allocated_width() - named(part.part).get_allocated_width();
        for (int width : {part.threshold, part.threshold - 1}) {
            setWidth(width + offset);
            // Proves that the offset still held; without this the checks below could run on the
            // wrong side of the threshold.
            ASSERT_EQ(named(part.part).get_allocated_width(), width);
            const bool wide = width == part.threshold;
            if (part.threshold == 220) {
                EXPECT_EQ(visible("image_panel_upload_label"), wide);
                EXPECT_TRUE(visible("image_panel_upload"));
            } else if (part.threshold == 110) {
                EXPECT_EQ(visible("image_group_edit_Kitchen"), wide);
                EXPECT_EQ(visible("image_group_add_Kitchen"), wide);
                EXPECT_EQ(visible("image_group_menu_Kitchen"), !wide);
            } else {
                auto& grid = named<Gtk::FlowBox>("image_group_grid_Kitchen");
                EXPECT_EQ(grid.get_max_children_per_line(), wide ? 2u : 1u);
                // The column limit alone does not show where the tiles landed, so their tops are
                // compared inside the grid: equal tops mean one row.
                auto sideBySide = [&] {
                    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                    named("image_tile_k1").translate_coordinates(grid, 0, 0, x1, y1);
                    named("image_tile_k2").translate_coordinates(grid, 0, 0, x2, y2);
                    return y1 == y2;
                };
                pumpUntil([&] { return sideBySide() == wide; });
                EXPECT_EQ(sideBySide(), wide) << "side by side only with two columns";
            }
            if (part.threshold == 110 && !wide) {
                EXPECT_EQ(named("image_group_menu_Kitchen").get_tooltip_text(), "Location actions");
                press("image_group_menu_Kitchen");
                EXPECT_NE(findLabelByText(named("image_group_menu_list_Kitchen"), "Edit location"), nullptr);
                EXPECT_NE(findLabelByText(named("image_group_menu_list_Kitchen"), "Add images"), nullptr);
                // The menu is closed again, so it does not lie over the part that is tried next.
                layer->closeTop();
                settle();
            }
        }
    }
}

// The upload button's two forms are both kept; the one out of sight takes no focus, is not
// showing to accessibility, and leaves the look-up by name to the shown one.
TEST_F(ImagePanelTest, TheUploadFormOutOfSightIsNeitherFocusedNorShowing) {
    show(inputs({photo("k1", "Kitchen")}), 420);
    const int offset = window->get_allocated_width() - named("image_panel_header").get_allocated_width();
    // Going below, onto and below the threshold again hides each form after it has been shown, so
    // a form that stays in the focus order after the swap is found.
    for (int width : {219, 220, 219}) {
        SCOPED_TRACE(width);
        setWidth(width + offset);
        const bool wide = width >= 220;
        // This search returns both forms, while the search by name used for the next line has to
        // find the mapped one.
        const auto forms = testing_support::findAllByName(*panel, "image_panel_upload");
        ASSERT_EQ(forms.size(), 2u);
        Gtk::Widget& shown = named("image_panel_upload");
        EXPECT_TRUE(shown.get_mapped());
        EXPECT_EQ(findByName(shown, "image_panel_upload_label") != nullptr, wide) << "the wide form has the label";
        for (Gtk::Widget* form : forms) {
            if (form == &shown) continue;
            EXPECT_FALSE(form->get_mapped());
            // Assistive tools read this state and not the mapped flag, so it is checked on its
            // own.
            EXPECT_FALSE(atk_state_set_contains_state(form->get_accessible()->get_state_set()->gobj(), ATK_STATE_SHOWING));
            // Walks the focus on by Tab forty times. Neither the hidden form nor anything inside
            // it may receive it; the assertion ends the test at the first hit.
            for (int step = 0; step < 40; ++step) {
                window->child_focus(Gtk::DIR_TAB_FORWARD);
                Gtk::Widget* focus = window->get_focus();
                ASSERT_FALSE(focus && (focus == form || focus->is_ancestor(*form)));
            }
        }
        // The focus on the control stays with it across the swap.
        shown.grab_focus();
    }
    // The loop ended on the narrow form. Widening must hand its focus over to the wide form, which
    // is a different widget under the same name.
    EXPECT_EQ(window->get_focus(), &named("image_panel_upload"));
    setWidth(220 + offset);
    EXPECT_EQ(window->get_focus(), &named("image_panel_upload"));
}

// A group's grid redraws only its own area: its clip (what a redraw of it takes in) is where it
// stands, not reaching up over the groups above it, at either column count.
TEST_F(ImagePanelTest, AGroupsGridClipsToItsOwnArea) {
    show(inputs({photo("k1", "Kitchen"), photo("k2", "Kitchen"), photo("h1", "Hall"), photo("h2", "Hall")}), 420);
    // At 420 the grids have two columns and at 200 they have one, so both layouts are covered.
    for (int width : {420, 200}) {
        SCOPED_TRACE(width);
        setWidth(width);
        for (const char* name : {"image_group_grid_Kitchen", "image_group_grid_Hall", "image_group_Hall"}) {
            SCOPED_TRACE(name);
            auto& widget = named(name);
            // GTK gives allocation and clip in the same coordinates, so the two can be compared
            // directly.
            const Gtk::Allocation allocation = widget.get_allocation();
            const Gtk::Allocation clip = widget.get_clip();
            // An unplaced widget would make the bounds below mean nothing.
            ASSERT_GT(allocation.get_height(), 0);
            // A card's shadow may reach a little past it.
            EXPECT_GE(clip.get_y(), allocation.get_y() - 16);
            EXPECT_LE(clip.get_y() + clip.get_height(), allocation.get_y() + allocation.get_height() + 16);
            EXPECT_GE(clip.get_x(), allocation.get_x() - 16);
        }
    }
}

// The look a width gives (the upload label, the grid's columns) is in the first frame painted
// at that width, not in a frame that follows on a later turn.
TEST_F(ImagePanelTest, TheFirstFrameAtANewWidthShowsItsLook) {
    show(inputs({photo("k1", "Kitchen"), photo("k2", "Kitchen")}), 420);
    // Holds what the paint handler saw in one frame. It is filled inside the handler, because by
    // the time the test itself goes on, later frames may have changed the widgets.
    struct Seen {
        Gtk::Window* window = nullptr;
        int width = 0;
        bool done = false, label = false, labelInButton = false, sideBySide = false;
        guint columns = 0;
        std::function<void()> look;
    } seen;
    seen.window = window.get();
    seen.look = [&] {
        auto& label = named("image_panel_upload_label");
        auto& button = named("image_panel_upload");
        seen.label = label.get_mapped();
        int x = 0, y = 0;
        label.translate_coordinates(button, 0, 0, x, y);
        // GTK gives a widget one pixel by one until it is laid out, so a width above 1 rules out a
        // label that is mapped but not yet placed. The other two conditions keep it within the
        // sides of the button.
        seen.labelInButton = label.get_allocated_width() > 1 && x >= 0 &&
                             x + label.get_allocated_width() <= button.get_allocated_width();
        auto& grid = named<Gtk::FlowBox>("image_group_grid_Kitchen");
        seen.columns = grid.get_max_children_per_line();
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        named("image_tile_k1").translate_coordinates(grid, 0, 0, x1, y1);
        named("image_tile_k2").translate_coordinates(grid, 0, 0, x2, y2);
        seen.sideBySide = y1 == y2;
    };
    // This is GTK's own frame clock. Within this test its name hides the fixture's virtual clock.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window->gobj()));
    // The signal comes at the end of a frame, when layout and painting are done. The plus sign
    // turns the lambda into a plain function pointer, so its state has to travel through the data
    // argument.
    const gulong painted = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
        auto& s = *static_cast<Seen*>(data);
        // Only the first frame at the wanted width is recorded; frames still at the old width, and
        // those after the first, are passed over.
        if (s.done || s.window->get_allocated_width() != s.width) return;
        s.done = true;
        s.look();
    }), &seen);
    // The panel laid out again in a frame after the one that showed the width: the swap's look
    // came late, or its style report asked the whole window for a second layout and paint.
    int laidOutAfter = 0;
    // The count starts only once the frame has been seen, so the layout that belongs to that frame
    // is not included.
    auto counting = panel->signal_size_allocate().connect([&](Gtk::Allocation&) {
        if (seen.done) ++laidOutAfter;
    });
    for (int width : {200, 420}) {
        SCOPED_TRACE(width);
        seen.width = width;
        seen.done = false;
        laidOutAfter = 0;
        // The window is resized directly, as setWidth would go on pumping through later frames
        // before the test could look.
        window->resize(width, 900);
        ASSERT_TRUE(pumpUntil([&] { return seen.done; }));
        int ticks = 0;
        // Asks for three more frames, so that a late layout has the chance to happen and be
        // counted. The callback writes to a local counter, so the wait below must last until the
        // third tick has removed it.
        gtk_widget_add_tick_callback(GTK_WIDGET(window->gobj()), +[](GtkWidget*, GdkFrameClock*, gpointer data) -> gboolean {
            return ++*static_cast<int*>(data) < 3 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        }, &ticks, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return ticks >= 3; }));
        EXPECT_EQ(laidOutAfter, 0);
        // The expected look follows from the widths the parts really have. The two assertions
        // below make sure that 200 and 420 fall on opposite sides of both thresholds.
        const bool wideHeader = named("image_panel_header").get_allocated_width() >= 220;
        const bool twoColumns = named("image_group_grid_Kitchen").get_allocated_width() >= 272;
        ASSERT_EQ(wideHeader, width == 420);
        ASSERT_EQ(twoColumns, width == 420);
        EXPECT_EQ(seen.label, wideHeader);
        if (wideHeader) EXPECT_TRUE(seen.labelInButton) << "the label laid out inside its button";
        EXPECT_EQ(seen.columns, twoColumns ? 2u : 1u);
        EXPECT_EQ(seen.sideBySide, twoColumns);
        settle();
    }
    // Both handlers point at locals of this test, while the window lives on until TearDown, so
    // they are cut off here.
    counting.disconnect();
    g_signal_handler_disconnect(clock, painted);
}

// Photos decoded for a wide pane must not hold their tiles wider than a narrow one.
TEST_F(ImagePanelTest, TilesAndTheirPhotosShrinkToANarrowPane) {
    // At 640 by 480 the photo is far wider than the narrow pane, so a picture that kept its
    // decoded size would push its tile out.
    auto pixels = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 640, 480);
    pixels->fill(0x808080ff);
    gchar* buffer = nullptr;
    gsize length = 0;
    pixels->save_to_buffer(buffer, length, "png");
    // The bytes are copied before the buffer, which GLib allocated, is given back with g_free.
    const vondi::Bytes png(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + length);
    g_free(buffer);
    std::vector<vondi::AssessmentImagePtr> images;
    for (const std::string id : {"k1", "k2"}) {
        vondi::S3Object object("o-" + id, "b", "photos/" + id + ".png");
        // The object is given its bytes here, as the test sets up no route for downloading them.
        object.holdBytes(png);
        auto image = std::make_shared<vondi::AssessmentImage>(id, object);
        image->location = "Kitchen";
        images.push_back(image);
    }
    show(inputs(images), 640);
    auto picture = [&](const std::string& id) { return findByName(named("image_tile_photo_" + id), "cached-s3-image-picture"); };
    // Both photos shown at the wide width first: the tiles are placed over idle turns.
    ASSERT_TRUE(pumpUntil([&] {
        return picture("k1") && picture("k1")->get_mapped() && picture("k2") && picture("k2")->get_mapped();
    }));
    // Aims at a panel 160 wide by adding what the window takes up around it. The check below lets
    // the panel be up to 172, but no more.
    setWidth(160 + window->get_allocated_width() - panel->get_allocated_width());
    ASSERT_TRUE(pumpUntil([&] { return named<Gtk::FlowBox>("image_group_grid_Kitchen").get_max_children_per_line() == 1; }));
    settle();
    // The widths are compared as a chain: no tile is wider than the grid, and no picture is wider
    // than its tile.
    const int grid = named("image_group_grid_Kitchen").get_allocated_width();
    EXPECT_LE(panel->get_allocated_width(), 172);
    for (const std::string id : {"k1", "k2"}) {
        SCOPED_TRACE(id);
        EXPECT_LE(named("image_tile_" + id).get_allocated_width(), grid);
        ASSERT_NE(picture(id), nullptr);
        EXPECT_LE(picture(id)->get_allocated_width(), named("image_tile_" + id).get_allocated_width());
    }
}

TEST_F(ImagePanelTest, UploadsCheckTheRapidLimitAndPassTheGroupsMetadata) {
    for (int count : {4, 5}) {
        SCOPED_TRACE(count);
        std::vector<vondi::AssessmentImagePtr> images;
        for (int i = 0; i < count; ++i) images.push_back(photo("p" + std::to_string(i), "Kitchen"));
        auto in = inputs(images);
        // The inputs hold the assessment by shared pointer, so the category is changed on the same
        // object that the panel will read.
        in.assessment->category = "BASICASSESSMENT";
        dropPanel();
        show(std::move(in));
        for (const char* control : {"image_panel_upload", "image_group_add_Kitchen"}) {
            const std::size_t before = picker.calls().size();
            // The scripted answer is a cancel, so the picker opens and closes without an upload.
            // With five photos it has to stay unused, as the notice comes before the picker.
            picker.script(testing_support::ScriptedFileSelector::cancelled());
            press(control);
            settle();
            if (count == 5) {
                EXPECT_NE(findLabelByText(*window, "Image limit reached"), nullptr) << control;
                EXPECT_EQ(picker.calls().size(), before) << control;
                // The notice is closed before the next control is pressed, so the second control
                // has to bring up its own.
                press("view-notice-ok");
            } else {
                EXPECT_TRUE(pumpUntil([&] { return picker.calls().size() == before + 1; })) << control;
            }
        }
    }
}

TEST_F(ImagePanelTest, ThumbnailLayersFollowTheImageFields) {
    auto checked = photo("c1", "A");
    checked->isChecked = true;
    auto amber = photo("s8999", "A");
    amber->authenticity = 89.99;
    auto ninety = photo("s90", "A");
    ninety->authenticity = 90;
    auto green = photo("s904", "A");
    green->authenticity = 90.4;
    auto red = photo("s70", "A");
    red->authenticity = 70;
    auto analyzing = photo("an1", "A");
    analyzing->metadataAnalysisStatus = "in_progress";
    analyzing->authenticity = 70.5;
    auto done = photo("dn1", "A");
    done->metadataAnalysisStatus = "COMPLETED";
    auto longId = photo("0123456789abcdef0123456789abcdef0123", "A");
    // Only this photo has a stored object, so it gets a picture layer, while the others show a
    // placeholder.
    longId->image = vondi::S3Object::fromJson(Json::object({{"id", "o1"}, {"bucket", "b"}, {"key", "k.jpg"}}));
    auto in = inputs({longId, checked, amber, ninety, green, red, analyzing, done});
    in.selectedImage = green;
    show(std::move(in));

    EXPECT_TRUE(exists("image_tile_checked_c1"));
    EXPECT_FALSE(exists("image_tile_checked_s90"));
    // The scores lie on both sides of the rounding points: 89.99 still reads 89% and 90.4 reads
    // 90%. The checked photo has no score and so no badge at all, not an empty one.
    const struct {
        const char* id;
        const char* badge;  // empty: none
    } badges[] = {{"s8999", "89%"}, {"s90", "90%"}, {"s904", "90%"}, {"s70", "70%"}, {"an1", "70%"}, {"c1", ""}};
    for (const auto& b : badges) {
        SCOPED_TRACE(b.id);
        const std::string name = std::string("image_tile_authenticity_") + b.id;
        if (*b.badge)
            EXPECT_EQ(text(name), b.badge);
        else
            EXPECT_FALSE(exists(name));
    }
    // The chip sits left of the badge.
    auto& corner = named<Gtk::Box>("image_tile_corner_an1");
    // The order of the children is the order on screen, and the count shows that nothing else
    // stands in this corner.
    auto children = corner.get_children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->get_name(), "image_tile_analyzing_an1");
    EXPECT_EQ(text("image_tile_analyzing_text_an1"), "Analyzing");
    EXPECT_FALSE(exists("image_tile_analyzing_dn1"));
    EXPECT_EQ(text("image_tile_uid_s90"), "UID: s90");
    EXPECT_EQ(text("image_tile_uid_0123456789abcdef0123456789abcdef0123"), "UID: 01234567");
    EXPECT_TRUE(exists("image_tile_placeholder_c1"));
    EXPECT_TRUE(exists("image_tile_photo_0123456789abcdef0123456789abcdef0123"));
    // The current photo is marked by a style class, and its neighbour with nearly the same id must
    // not get it.
    EXPECT_TRUE(named("image_tile_s904").get_style_context()->has_class("image-tile-current"));
    EXPECT_FALSE(named("image_tile_s90").get_style_context()->has_class("image-tile-current"));
}

// A tile's edge lies over its photo, its chips and buttons: one pixel of the outline colour, three
// of the primary colour on the current photo; the photo's place starts inside it.
TEST_F(ImagePanelTest, TheTileEdgeIsDrawnOverThePhoto) {
    auto current = photo("cur", "A");
    auto other = photo("oth", "A");
    auto in = inputs({current, other});
    in.selectedImage = current;
    show(std::move(in));
    const auto& scheme = vondi::appThemeOf(*panel).colorScheme;
    // The colour at (x, the middle line) of the tile's layers, drawn into an image of their own size.
    const auto leftEdge = [&](const std::string& id) {
        auto& layers = named("image_tile_layers_" + id);
        const int width = layers.get_allocated_width();
        const int height = layers.get_allocated_height();
        // The surface has the size of the layers, and gtk_widget_draw puts the widget's own corner
        // at its origin, so column 0 is the outermost pixel of the edge.
        auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
        auto cr = Cairo::Context::create(surface);
        gtk_widget_draw(layers.gobj(), cr->cobj());
        // Cairo may hold drawing back, so the surface is flushed before its memory is read.
        surface->flush();
        // ARGB32 keeps each pixel as one 32-bit word in native byte order, so an opaque colour
        // compares directly with the theme's value. The stride counts bytes, hence the cast comes
        // after the addition. The middle row keeps clear of the corners.
        const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + (height / 2) * surface->get_stride());
        // Four pixels are enough: the current photo gives three of primary and then the
        // placeholder, the other gives one of outline and then three of placeholder.
        return std::vector<std::uint32_t>(row, row + 4);
    };
    const std::uint32_t placeholder = scheme.surfaceContainerHighest;
    EXPECT_EQ(leftEdge("oth"), (std::vector<std::uint32_t>{scheme.outlineVariant, placeholder, placeholder, placeholder}));
    EXPECT_EQ(leftEdge("cur"), (std::vector<std::uint32_t>{scheme.primary, scheme.primary, scheme.primary, placeholder}));
}

TEST_F(ImagePanelTest, TapsOpenLongPressesSelectAndTheToggleFlips) {
    show(inputs({photo("a", "Kitchen"), photo("b", "Kitchen"), photo("c", "Hall")}));
    tap(named("image_tile_a"));
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"a"});

    longPress("image_tile_b");
    EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"b"});
    // With one photo selected, a tap on another adds it and does not open it, even in a different
    // group.
    tap(named("image_tile_c"));
    settle();
    EXPECT_EQ(panel->selectedImageIds(), (std::set<std::string>{"b", "c"}));
    EXPECT_EQ(opened.size(), 1u) << "a tap in selection mode selects";

    EXPECT_EQ(named("image_tile_select_a").get_tooltip_text(), "Select image");
    EXPECT_EQ(named("image_tile_select_b").get_tooltip_text(), "Deselect image");
    // Deselecting one of two photos leaves the other selected; the tooltip has to turn back along
    // with the selection.
    press("image_tile_select_b");
    EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"c"});
    EXPECT_EQ(named("image_tile_select_b").get_tooltip_text(), "Select image");
}

TEST_F(ImagePanelTest, ThumbnailMenuEntriesFollowTheHostsActions) {
    const struct {
        bool withDelete, withEdit;
        std::vector<std::string> entries;
    } cases[] = {
        {true, true, {"Edit Metadata", "Delete", "Move to Location"}},
        {false, true, {"Edit Metadata", "Move to Location"}},
        {true, false, {"Delete", "Move to Location"}},
        {false, false, {"Move to Location"}},
    };
    for (const auto& c : cases) {
        dropPanel();
        show(inputs({photo("a", "Kitchen")}, c.withDelete, c.withEdit));
        press("image_tile_menu_a");
        std::vector<std::string> entries;
        // Each entry is taken to be a button holding a label, and the texts are collected in
        // order, so the order of the menu is checked as well.
        for (auto* child : named<Gtk::Box>("image_tile_menu_list_a").get_children())
            entries.push_back(static_cast<Gtk::Label*>(static_cast<Gtk::Button*>(child)->get_child())->get_text());
        EXPECT_EQ(entries, c.entries);
        // Nothing is selected here, so the delete button of the selection bar must be absent or
        // hidden whatever the host offers.
        EXPECT_EQ(exists("image_selection_delete") && named("image_selection_delete").get_visible(), false);
        layer->closeTop();
        settle();
    }
}

TEST_F(ImagePanelTest, MoveToLocationIsPrefilledOrEmpty) {
    show(inputs({photo("a", "Kitchen"), photo("b", std::nullopt)}));
    // A photo without a location opens on an empty field, not on the heading No Location, which is
    // no place name.
    for (const auto& [id, prefill] : std::vector<std::pair<std::string, std::string>>{{"a", "Kitchen"}, {"b", ""}}) {
        press("image_tile_menu_" + id);
        press("image_tile_menu_move_" + id);
        EXPECT_EQ(entryText("image_location_dialog_entry"), prefill);
        EXPECT_EQ(text("image_location_dialog_count"), "Update location for 1 image(s)");
        press("image_location_dialog_cancel");
    }
}

TEST_F(ImagePanelTest, DeleteConfirmationNamesTheImage) {
    show(inputs({photo("a", "Kitchen", "Sink"), photo("b", "Kitchen", "")}));
    // The second photo has an empty name, so the question falls back to "this image".
    const struct {
        const char* id;
        const char* text;
        bool confirm;
    } cases[] = {
        {"a", "Are you sure you want to delete \"Sink\"? This action cannot be undone.", true},
        {"b", "Are you sure you want to delete \"this image\"? This action cannot be undone.", false},
    };
    for (const auto& c : cases) {
        press(std::string("image_tile_menu_") + c.id);
        press(std::string("image_tile_menu_delete_") + c.id);
        EXPECT_NE(findLabelByText(*window, "Delete Image"), nullptr);
        EXPECT_TRUE(named("image_delete_confirm").get_style_context()->has_class("destructive-action"));
        EXPECT_NE(findLabelByText(*window, c.text), nullptr) << c.id;
        press(c.confirm ? "image_delete_confirm" : "image_delete_cancel");
    }
    // Only the confirmed deletion reached the host; the cancelled one left no call.
    EXPECT_EQ(deleteCalls, std::vector<std::string>{"a"});
}

TEST_F(ImagePanelTest, DraggingOntoAGroup) {
    // Each row drags photo m onto the header of a group. Both target groups exist in every row,
    // because k and n always stand in them.
    const struct {
        const char* why;
        std::optional<std::string> location;
        const char* target;
        bool failing;
        std::string body;   // empty: refused, nothing sent
        std::string toast;
    } cases[] = {
        {"no location onto No Location is refused", std::nullopt, "No Location", false, "", ""},
        {"no location onto Kitchen", std::nullopt, "Kitchen", false, "{\"location\":\"Kitchen\"}",
         "Moved image to Kitchen"},
        {"Kitchen with a space onto Kitchen is refused", "Kitchen ", "Kitchen", false, "", ""},
        {"from Kitchen onto No Location sends null", "Kitchen", "No Location", false, "{\"location\":null}",
         "Moved image to No Location"},
        {"a failing update", std::nullopt, "Kitchen", true, "{\"location\":\"Kitchen\"}",
         "Failed to move image: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        freshCase();
        // The failure is set after freshCase, which clears the list of failures.
        if (c.failing) patchFailures["m"] = 500;
        clearToasts();
        show(inputs({photo("m", c.location), photo("k", "Kitchen"), photo("n", std::nullopt)}), 600);
        // Hold the drag over the target first.
        auto input = driver();
        // The drag is made step by step, because the look during it is checked before the button
        // is let go. The first move takes the pointer away from the press to start the drag, the
        // second brings it over the target.
        input.press(input.at(named("image_tile_m")));
        input.move(input.at(named("image_tile_m"), 30, 30));
        input.move(input.at(named(std::string("image_group_header_") + c.target)));
        settle();
        EXPECT_EQ(panel->draggingImage() ? panel->draggingImage()->id : "", "m");
        EXPECT_NEAR(named("image_tile_layers_m").get_opacity(), 0.35, 0.01);
        EXPECT_TRUE(exists("image_drag_card"));
        const bool accepted = !c.body.empty();
        // The target lights up only if it would take the photo, so a refusal can be seen before
        // the drop.
        EXPECT_EQ(named(std::string("image_group_") + c.target).get_style_context()->has_class("image-group-drop-target"),
                  accepted);
        input.release(input.at(named(std::string("image_group_header_") + c.target)));
        settle();
        EXPECT_FALSE(panel->draggingImage());
        EXPECT_FALSE(panel->dragOverLocation());
        EXPECT_FALSE(named(std::string("image_group_") + c.target).get_style_context()->has_class("image-group-drop-target"));
        EXPECT_DOUBLE_EQ(named("image_tile_layers_m").get_opacity(), 1.0);
        if (!accepted) {
            EXPECT_TRUE(patchLog().empty());
            // Nothing may be said about a refused drop. The toasts were cleared before the drag,
            // so any text here would come from this row.
            EXPECT_TRUE(toastTexts().empty());
            continue;
        }
        ASSERT_TRUE(waitToastStarting(c.toast)) << testing::PrintToString(patchLog());
        // Moving to No Location has to send an explicit null; a body without the field would not
        // say that the location is to be removed.
        EXPECT_EQ(patchLog(), std::vector<std::string>{"m " + c.body});
        if (c.failing) {
            // The prefix is followed by the error text of the backend's answer, not by its status.
            EXPECT_EQ(toastStarting(c.toast), c.toast + "refused");
            // A failed move is not reported to the host, so its list keeps the old location.
            EXPECT_TRUE(updates.empty());
        } else {
            EXPECT_EQ(seen, std::vector<std::string>{c.toast}) << "no progress toast first";
            ASSERT_EQ(updates.size(), 1u);
            EXPECT_EQ(updates[0].size(), 1u);
        }
    }
}

TEST_F(ImagePanelTest, ADragCutShortMovesNothing) {
    for (bool rebuilt : {false, true}) {
        SCOPED_TRACE(rebuilt ? "the host rebuilds the panel" : "another program takes the pointer");
        freshCase();
        // Cleared here because freshCase leaves the opened photos alone, and each row expects
        // exactly one.
        opened.clear();
        show(inputs({photo("m", "Hall"), photo("k", "Kitchen")}), 600);
        auto input = driver();
        input.press(input.at(named("image_tile_m")));
        input.move(input.at(named("image_tile_m"), 30, 30));
        input.move(input.at(named("image_group_header_Kitchen")));
        settle();
        ASSERT_TRUE(panel->draggingImage());
        EXPECT_EQ(panel->dragOverLocation(), "Kitchen");
        if (rebuilt) {
            // The pressed tile goes with the rebuild, and the pointer's grab with it.
            hostRebuild({photo("m", "Hall"), photo("k", "Kitchen")});
            // The rebuild hands over equal photos as new objects, and the drag has to end all the
            // same.
            settle();
            // The pointer is still over Kitchen with the button down. This late move and release
            // must not be taken for a drop.
            input.move(input.at(named("image_group_header_Kitchen")));
            input.release(input.at(named("image_group_header_Kitchen")));
        } else {
            input.breakGrab();
        }
        settle();
        EXPECT_FALSE(panel->draggingImage());
        EXPECT_FALSE(panel->dragOverLocation());
        EXPECT_FALSE(exists("image_drag_card"));
        EXPECT_FALSE(named("image_group_Kitchen").get_style_context()->has_class("image-group-drop-target"));
        EXPECT_DOUBLE_EQ(named("image_tile_layers_m").get_opacity(), 1.0);
        // The next press starts afresh: a tap opens the photo.
        tap(named("image_tile_m"));
        settle();
        EXPECT_EQ(opened, std::vector<std::string>{"m"});
        EXPECT_TRUE(patchLog().empty());
    }
}

TEST_F(ImagePanelTest, AnalysingImagesOpenAndSelectButDoNotDrag) {
    auto in = inputs({photo("m", "Hall"), photo("k", "Kitchen")});
    in.processingStatus = {{"m", vondi::ProcessingStatus::inProgress}};
    show(std::move(in), 600);
    // The pointer goes the whole way and lets go over Kitchen. As the photo cannot be dragged,
    // nothing is sent, and the gesture does not count as a tap either.
    drag("image_tile_m", "image_group_header_Kitchen");
    EXPECT_TRUE(patchLog().empty());
    EXPECT_TRUE(opened.empty());
    tap(named("image_tile_m"));
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"m"});
    press("image_tile_select_m");
    EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"m"});
}

TEST_F(ImagePanelTest, SelectionBarFadesInWithItsActions) {
    for (bool withDelete : {true, false}) {
        dropPanel();
        show(inputs({photo("a", "Kitchen"), photo("b", "Kitchen")}, withDelete));
        EXPECT_FALSE(visible("image-selection-action-bar"));
        press("image_tile_select_a");
        press("image_tile_select_b");
        EXPECT_TRUE(visible("image-selection-action-bar"));
        // The bar is shown at once but starts almost transparent, and it stays so until the clock
        // moves.
        EXPECT_LT(panel->selectionBarOpacity(), 0.1);
        // After 96 milliseconds the fade is under way, and 100 more bring it to its end. The
        // middle is checked between wide bounds, so the exact curve is left open.
        clock->advance(std::chrono::milliseconds(96));
        settle();
        EXPECT_GT(panel->selectionBarOpacity(), 0.3);
        EXPECT_LT(panel->selectionBarOpacity(), 0.8);
        clock->advance(std::chrono::milliseconds(100));
        settle();
        EXPECT_DOUBLE_EQ(panel->selectionBarOpacity(), 1.0);
        EXPECT_EQ(text("image_selection_count"), "2 selected");
        EXPECT_EQ(named("image_selection_clear").get_tooltip_text(), "Clear selection");
        EXPECT_EQ(named("image_selection_move").get_tooltip_text(), "Move selected images");
        EXPECT_EQ(visible("image_selection_delete"), withDelete);
        if (withDelete) EXPECT_EQ(named("image_selection_delete").get_tooltip_text(), "Delete selected images");
        press("image_selection_clear");
        // The selection is empty at once, while the bar still has its fade-out to run and is
        // hidden only after that.
        EXPECT_TRUE(panel->selectedImageIds().empty());
        clock->advance(std::chrono::milliseconds(200));
        settle();
        EXPECT_FALSE(visible("image-selection-action-bar"));
    }
}

TEST_F(ImagePanelTest, BulkDeleteReportsEachOutcome) {
    using Step = std::function<engine::Future<bool>(vondi::AssessmentImagePtr)>;
    const Step yes = [](vondi::AssessmentImagePtr) { return engine::makeReadyFuture(true); };
    // False means that the host refused the deletion: it counts as a failure, but unlike an
    // exception it writes no log line.
    const Step no = [](vondi::AssessmentImagePtr) { return engine::makeReadyFuture(false); };
    // The co_return is never reached, but it makes the lambda a coroutine. The exception then goes
    // to the future's promise and does not leave the call itself.
    const Step throws = [](vondi::AssessmentImagePtr) -> engine::Future<bool> {
        throw std::runtime_error("gone away");
        co_return false;
    };
    const struct {
        const char* why;
        std::vector<Step> results;
        bool confirm;
        std::string toast;  // empty: none
        std::set<std::string> remaining;
        int logged;
    } cases[] = {
        {"both deleted", {yes, yes}, true, "Deleted 2 images", {}, 0},
        {"the second refused", {yes, no}, true, "Deleted 1 image; 1 failed", {"b"}, 0},
        {"both throw", {throws, throws}, true, "Failed to delete 2 images", {"a", "b"}, 2},
        {"dismissed", {}, false, "", {"a", "b"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        dropPanel();
        // Made anew for each row, so the count below covers only this row's messages.
        testing_support::LogCapture log;
        deletions.assign(c.results.begin(), c.results.end());
        deleteCalls.clear();
        show(inputs({photo("a", "Kitchen"), photo("b", "Hall"), photo("c", "Hall")}));
        // Selected in the other order: deletions follow the list.
        press("image_tile_select_b");
        // The script yields its outcomes in call order. In the row with one refusal the second
        // outcome therefore falls on b, though b was selected first.
        press("image_tile_select_a");
        clearToasts();
        press("image_selection_delete");
        EXPECT_NE(findLabelByText(*window, "Delete 2 selected images"), nullptr);
        EXPECT_NE(findLabelByText(*window, "This will permanently delete the selected images and cannot be undone."),
                  nullptr);
        if (!c.confirm) {
            // Closing the question without an answer counts as a no.
            layer->closeTop();
            settle();
            noteToasts();
            EXPECT_TRUE(seen.empty());
            EXPECT_TRUE(deleteCalls.empty());
        } else {
            press("image_bulk_delete_confirm");
            ASSERT_TRUE(waitToast(c.toast)) << testing::PrintToString(seen);
            // The whole list is compared: one progress toast, one summary and nothing for the
            // single photos.
            EXPECT_EQ(seen, (std::vector<std::string>{"Deleting 2 images...", c.toast}));
            EXPECT_EQ(deleteCalls, (std::vector<std::string>{"a", "b"}));
        }
        // Photos whose deletion failed stay selected, and those that are gone leave the selection.
        EXPECT_EQ(panel->selectedImageIds(), c.remaining);
        int logged = 0;
        for (const auto& message : log.messages())
            if (message.starts_with("Failed to delete selected image ")) ++logged;
        EXPECT_EQ(logged, c.logged);
        if (c.logged) EXPECT_TRUE(log.hasMessage("Failed to delete selected image a: gone away"));
    }
}

TEST_F(ImagePanelTest, BulkDeleteSurvivesTheHostRebuildingBetweenDeletions) {
    auto a = photo("a", "Kitchen");
    auto b = photo("b", "Kitchen");
    auto c = photo("c", "Hall");
    std::vector<vondi::AssessmentImagePtr> listed{a, b, c};
    // The host drops each deleted photo from its list and rebuilds the panel at once.
    auto removeAndRebuild = [&](vondi::AssessmentImagePtr image) {
        // The photo is erased by pointer, so the panel has to pass the host the very object it was
        // given.
        std::erase(listed, image);
        // The rebuild happens inside the delete call, while the panel is still working through its
        // list. It must go on to b although its tiles have been replaced and a has left the
        // selection.
        hostRebuild(listed);
        return engine::makeReadyFuture(true);
    };
    deletions = {removeAndRebuild, removeAndRebuild};
    show(inputs(listed));
    press("image_tile_select_a");
    press("image_tile_select_b");
    clearToasts();
    press("image_selection_delete");
    press("image_bulk_delete_confirm");
    ASSERT_TRUE(waitToast("Deleted 2 images")) << testing::PrintToString(seen);
    EXPECT_EQ(deleteCalls, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(panel->selectedImageIds().empty());
    EXPECT_FALSE(exists("image_tile_a"));
    EXPECT_TRUE(exists("image_tile_c"));
}

TEST_F(ImagePanelTest, ActionsTakeThePhotosStillListedOnceConfirmed) {
    // While the confirmation, the sheet or the dialog is open the host drops "b" from its list.
    auto dropB = [&] {
        // Both remaining photos come as new objects, so the action has to go by id and find the
        // current records.
        hostRebuild({photo("a", "Kitchen"), photo("c", "Hall")});
        settle();
    };
    for (const char* action : {"delete", "move", "rename"}) {
        SCOPED_TRACE(action);
        freshCase();
        deleteCalls.clear();
        clearToasts();
        show(inputs({photo("a", "Kitchen"), photo("b", "Kitchen"), photo("c", "Hall")}));
        press("image_tile_select_a");
        press("image_tile_select_b");
        if (std::string(action) == "delete") {
            press("image_selection_delete");
            // The photo leaves after the question was opened for two and before it is answered, so
            // the list has to be taken at the moment of confirming.
            dropB();
            press("image_bulk_delete_confirm");
            ASSERT_TRUE(waitToast("Deleted 1 image")) << testing::PrintToString(seen);
            EXPECT_EQ(deleteCalls, std::vector<std::string>{"a"});
        } else if (std::string(action) == "rename") {
            // Renaming works on the photos of the group, not on the selection; here both hold a
            // and b.
            press("image_group_edit_Kitchen");
            dropB();
            setEntry("image_location_dialog_entry", "Hall");
            press("image_location_dialog_update");
            ASSERT_TRUE(waitToast("Successfully updated location for 1 image(s)")) << testing::PrintToString(seen);
            // One request shows that b was dropped from the action too, not just from the count in
            // the toast.
            EXPECT_EQ(patchLog(), std::vector<std::string>{"a {\"location\":\"Hall\"}"});
        } else {
            press("image_selection_move");
            dropB();
            press("image_move_sheet_location_Hall");
            ASSERT_TRUE(waitToast("Successfully updated location for 1 image(s)")) << testing::PrintToString(seen);
            EXPECT_EQ(patchLog(), std::vector<std::string>{"a {\"location\":\"Hall\"}"});
        }
    }
}

TEST_F(ImagePanelTest, ViewContextFollowsThePanel) {
    show(inputs({}));
    // The context is kept here beyond the life of the panel, as code that waits for an answer
    // would keep it.
    auto context = viewContextOf(*panel);
    EXPECT_TRUE(context->mounted());
    auto notice = context->showNotice("Heads up", "Something to read", "OK");
    settle();
    EXPECT_NE(findLabelByText(*window, "Something to read"), nullptr);
    EXPECT_FALSE(notice.isDone());
    press("view-notice-ok");
    EXPECT_TRUE(notice.isDone());
    dropPanel();
    EXPECT_FALSE(context->mounted());
    auto late = context->showNotice("Late", "Not shown", "OK");
    settle();
    // A notice asked for after the panel has gone is finished at once and shows nothing, so a
    // caller waiting for it is not left hanging.
    EXPECT_TRUE(late.isDone());
    EXPECT_EQ(findLabelByText(*window, "Not shown"), nullptr);
}

TEST_F(ImagePanelTest, MovingTheSelection) {
    // No Location from the sheet: null for each selected image, in panel order.
    show(inputs({photo("a", "Kitchen"), photo("b", "Hall"), photo("c", "Hall")}));
    // Picked in reverse, c before a, so that the order of the requests below can only come from
    // the panel's list.
    press("image_tile_select_c");
    press("image_tile_select_a");
    press("image_selection_move");
    EXPECT_EQ(text("image_move_sheet_title"), "Move 2 images");
    EXPECT_TRUE(exists("image_move_sheet_existing"));
    EXPECT_EQ(text("image_move_sheet_existing"), "Existing locations");
    // The sheet's card is limited in height, whatever the window leaves free.
    EXPECT_LE(named("image_move_sheet_card").get_allocated_height(), 560);
    // Only spaces: the sheet stays.
    setEntry("image_move_sheet_entry", "   ");
    // The attempt is answered by a toast, sends nothing and keeps the sheet open, so the move can
    // go on from there.
    press("image_move_sheet_create");
    EXPECT_TRUE(toastShown("Location name cannot be empty"));
    EXPECT_TRUE(exists("image_move_sheet"));
    EXPECT_TRUE(patchLog().empty());
    // Hall exists from the sheet; a new name would go the same way.
    ASSERT_FALSE(exists("image_move_sheet_location_No Location"));
    clearToasts();
    press("image_move_sheet_location_Hall");
    ASSERT_TRUE(waitToast("Successfully updated location for 2 image(s)")) << testing::PrintToString(seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"Updating location for 2 image(s)...",
                                              "Successfully updated location for 2 image(s)"}));
    EXPECT_EQ(patchLog(), (std::vector<std::string>{"a {\"location\":\"Hall\"}",
                                                    "c {\"location\":\"Hall\"}"}));
    // One report covers the whole move. Photo b is in Hall already and was not selected, so it is
    // neither sent nor reported.
    EXPECT_EQ(updates, (std::vector<std::vector<std::string>>{{"a=Hall", "c=Hall"}}));
    EXPECT_TRUE(panel->selectedImageIds().empty());
}

TEST_F(ImagePanelTest, MovingToNoLocationAndAFailureHalfway) {
    // The updates run one after another and stop at the first failure: when b is refused, c is not
    // sent at all. What had been stored by then, here a, is still reported to the host, so its
    // list agrees with the backend.
    const struct {
        const char* why;
        const char* choice;
        std::optional<std::string> failing;
        std::vector<std::string> bodies;
        std::vector<std::vector<std::string>> reports;
        std::string toast;
    } cases[] = {
        {"No Location sends null", "image_move_sheet_location_No Location", std::nullopt,
         {"a {\"location\":null}", "b {\"location\":null}", "c {\"location\":null}"},
         {{"a=<null>", "b=<null>", "c=<null>"}},
         "Successfully updated location for 3 image(s)"},
        {"the second update fails", "image_move_sheet_location_Kitchen", std::string("b"),
         {"a {\"location\":\"Kitchen\"}", "b {\"location\":\"Kitchen\"}"},
         {{"a=Kitchen"}},
         "Failed to update location: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        freshCase();
        if (c.failing) patchFailures[*c.failing] = 500;
        show(inputs({photo("a", "Hall"), photo("b", "Hall"), photo("c", "Hall"), photo("k", "Kitchen"),
                     photo("n", std::nullopt)}));
        // Selected out of order on purpose; the requests still follow the list.
        for (const char* id : {"c", "a", "b"}) press(std::string("image_tile_select_") + id);
        clearToasts();
        press("image_selection_move");
        press(c.choice);
        ASSERT_TRUE(waitToastStarting(c.toast)) << testing::PrintToString(seen);
        EXPECT_EQ(seen.front(), "Updating location for 3 image(s)...");
        EXPECT_EQ(patchLog(), c.bodies);
        EXPECT_EQ(updates, c.reports);
        // The selection is cleared after a failure as well, unlike in a bulk delete, where the
        // failed photos stay selected.
        EXPECT_TRUE(panel->selectedImageIds().empty());
    }
}

TEST_F(ImagePanelTest, RenamingALocationThroughItsDialog) {
    show(inputs({photo("a", "Kitchen"), photo("b", "kitchen"), photo("h", "Hall")}));
    press("image_group_edit_Kitchen");
    EXPECT_NE(findLabelByText(*window, "Edit Location Name"), nullptr);
    // Kitchen and kitchen form one group, so the dialog counts both.
    EXPECT_EQ(text("image_location_dialog_count"), "Update location for 2 image(s)");
    EXPECT_TRUE(named("image_location_dialog_entry").is_focus());
    // Enter on an empty field: nothing, no toast.
    clearToasts();
    setEntry("image_location_dialog_entry", "");
    // The key goes to whatever has the focus, so this works only because the entry holds it, as
    // checked above.
    driver().key(GDK_KEY_Return);
    settle();
    EXPECT_TRUE(exists("image_location_dialog"));
    EXPECT_TRUE(toastTexts().empty());
    // The same name again still writes every photo.
    setEntry("image_location_dialog_entry", "Kitchen");
    press("image_location_dialog_update");
    ASSERT_TRUE(waitToast("Successfully updated location for 2 image(s)")) << testing::PrintToString(seen);
    // Writing the same name is not pointless: it brings the second photo from kitchen to the
    // spelling of the group.
    EXPECT_EQ(patchLog(), (std::vector<std::string>{"a {\"location\":\"Kitchen\"}",
                                                    "b {\"location\":\"Kitchen\"}"}));
}

TEST_F(ImagePanelTest, ThePhotosGivenAgainUnchangedKeepTheirTilesAndActOnTheNewRecords) {
    show(inputs({photo("a", "Kitchen"), photo("b", "Hall")}));
    press("image_tile_select_b");
    // The address is kept to see whether the same widget is still there after a reload; a rebuilt
    // tile would have another one.
    Gtk::Widget* tile = &named("image_tile_a");
    // A reload hands equal records as new objects, with another current photo.
    auto again = photo("a", "Kitchen");
    std::vector<vondi::AssessmentImagePtr> picked;
    auto next = inputs({again, photo("b", "Hall")});
    delete next.siteVisitsSection;  // never shown
    next.siteVisitsSection = nullptr;
    // The current photo changes although the records are equal, so the mark has to be set on the
    // existing tile without building it again.
    next.selectedImage = again;
    next.onImageSelected = [&](vondi::AssessmentImagePtr image) { picked.push_back(image); };
    panel->setInputs(std::move(next));
    settle();
    EXPECT_EQ(&named("image_tile_a"), tile);
    EXPECT_TRUE(named("image_tile_a").get_style_context()->has_class("image-tile-current"));
    EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"b"});
    press("image_tile_select_b");  // leaves selection mode: the next tap opens
    tap(named("image_tile_a"));
    settle();
    ASSERT_EQ(picked.size(), 1u);
    EXPECT_EQ(picked[0], again) << "the tile acts on the record given last";

    // A menu opened before a reload edits the record given last, not the one it opened on.
    press("image_tile_menu_a");
    auto reloaded = photo("a", "Kitchen");
    // Only the summary differs, and the tile is expected to stay. The new record must reach it
    // even so, or an edit would start from old data.
    reloaded->summary = "Newer";
    std::vector<vondi::AssessmentImagePtr> edited;
    auto withEdit = inputs({reloaded, photo("b", "Hall")});
    delete withEdit.siteVisitsSection;
    withEdit.siteVisitsSection = nullptr;
    // The callback is replaced while the menu is open, so the entry has to look up both the
    // callback and the record when it is pressed.
    withEdit.onEditImage = [&](vondi::AssessmentImagePtr image) { edited.push_back(image); };
    panel->setInputs(std::move(withEdit));
    settle();
    EXPECT_EQ(&named("image_tile_a"), tile);
    press("image_tile_menu_edit_a");
    ASSERT_EQ(edited.size(), 1u);
    EXPECT_EQ(edited[0].get(), reloaded.get());

    // A photo moved to another place: the groups are built again.
    hostRebuild({photo("a", "Hall"), photo("b", "Hall")});
    // A changed location cannot be shown by keeping the tiles as they are: the empty Kitchen group
    // goes and Hall counts both.
    settle();
    EXPECT_FALSE(exists("image_group_Kitchen"));
    EXPECT_EQ(text("image_group_count_Hall"), "2 images");
}

TEST_F(ImagePanelTest, HostRebuildsDropIdsThatLeftTheList) {
    show(inputs({photo("a", "Kitchen"), photo("b", "Kitchen"), photo("c", "Hall")}));
    for (const char* id : {"a", "b", "c"}) press(std::string("image_tile_select_") + id);
    // Photos a and c leave, b stays as a new object and d comes in. The selection keeps only b,
    // and d does not take over a place in it.
    hostRebuild({photo("b", "Kitchen"), photo("d", "Hall")});
    settle();
    EXPECT_EQ(panel->selectedImageIds(), std::set<std::string>{"b"});
    EXPECT_EQ(text("image_selection_count"), "1 selected");
    // The new inputs carry no section, and the panel keeps the one it was first given.
    EXPECT_TRUE(exists("site-visits-section"));
    EXPECT_FALSE(exists("image_tile_a"));
}

// Made before it is placed, the panel takes the theme of the page it is placed in: a dark
// page gets dark location cards, whose light titles then read.
TEST_F(ImagePanelTest, LocationCardsAndTilesTakeTheThemeOfThePageTheyArePlacedIn) {
    const vondi::AppThemeData dark = vondi::AppTheme::getTheme(std::nullopt, vondi::AppStyle::material, true, 1);
    vondi::provideAppTheme(*window, dark);
    show(inputs({photo("p1", "Kitchen")}));
    settle();
    // Reads the background that the style gives the widget in its normal state, as one number that
    // can be compared with the theme's colour.
    auto backgroundOf = [&](const std::string& name) {
        GdkRGBA* rgba = nullptr;
        Gtk::Widget& widget = named(name);
        // GTK allocates the colour for this property, so it is given back with gdk_rgba_free once
        // its parts are read.
        gtk_style_context_get(widget.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &rgba,
                              nullptr);
        // The parts run from 0 to 1 and are rounded, not cut: 0.2 times 255 gives 51 even if the
        // product comes out a hair below it.
        auto part = [](double c) { return static_cast<vondi::Argb>(std::lround(c * 255)); };
        // The alpha is set to full and not read, so this compares only red, green and blue with an
        // opaque theme colour.
        const vondi::Argb argb = 0xFF000000u | (part(rgba->red) << 16) | (part(rgba->green) << 8) | part(rgba->blue);
        gdk_rgba_free(rgba);
        return argb;
    };
    EXPECT_EQ(backgroundOf("image_group_Kitchen"), dark.colorScheme.surface);
    EXPECT_EQ(backgroundOf("image_group_header_Kitchen"), dark.colorScheme.surface);
    EXPECT_EQ(backgroundOf("image_tile_placeholder_p1"), dark.colorScheme.surfaceContainerHighest);
}

}  // namespace
}  // namespace quillory::dialog_testing
