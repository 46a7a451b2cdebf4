// An image file measured like a drawing page: its page record, its saved
// scale, the scale dialog, the bar and the view it hosts.
#include "app/screens/assessments/tender/widgets/image_measurement_content.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content_replies.h"
#include "app/screens/assessments/tender/widgets/image_measurement_content_scale_dialog.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/screens/assessments/widgets/image_measurement_view.h"
#include "engine/ui/image_loader.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/providers/storage_client.h"
#include "engine/async/timer.h"

#include "app/screens/assessments/tender/widgets/tests/png_bytes.h"

#include <cairo.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/togglebutton.h>

using namespace quillory;
using namespace quillory::navigator_testing;

namespace {

// An encoded 40 x 30 picture in one colour, small enough to be made afresh wherever it is needed.
// The surface has to outlive the encoding, so it is released last.
vondi::Bytes smallPng() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 40, 30);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    vondi::Bytes out = navigator_testing::pngBytesOf(surface);
    cairo_surface_destroy(surface);
    return out;
}

// A page record as the backend sends it, with flat keys that carry the "PDFPage." prefix. A scale
// or format that is not given leaves its key out and is not sent as null, which is how a page
// without a saved scale looks.
Json pageReply(std::optional<double> denominator, std::optional<std::string> format) {
    Json page{{"uid", "p-1"},        {"PDFPage.pageNumber", 1}, {"PDFPage.fileName", "site.jpg"},
              {"PDFPage.pageWidth", 0}, {"PDFPage.pageHeight", 0}, {"PDFPage.dpi", 0},
              {"PDFPage.status", "NOT_STARTED"}};
    if (denominator) page["PDFPage.scaleDenominator"] = *denominator;
    if (format) page["PDFPage.paperFormat"] = *format;
    return Json{{"page", page}};
}

// The ids in this path must match the assessment given in open() and the file made by image(), or
// the requests miss the routes set up below.
const char* kPagePath = "/go-api/assessment/a1/file/img-1/page/1";

}  // namespace

// Hosts the content in a window against the loopback backend. The route handlers read pageNow and
// scaleSave at each request, so a test can change an answer between two requests, for instance
// before a retry.
class ImageContentTest : public RailTest {
protected:
    ImageMeasurementContent* content = nullptr;
    std::shared_ptr<ImageMeasurementViewKey> key = std::make_shared<ImageMeasurementViewKey>();
    Reply pageNow = Reply::json(200, pageReply(50, "A3"));
    Reply scaleSave = Reply::empty(200);

    void SetUp() override {
        RailTest::SetUp();
        // A skip in the base set-up returns from that function alone, so it is checked again
        // before the backend is used.
        if (IsSkipped()) return;
        backend.on("GET", kPagePath, [this](const LoggedRequest&) { return pageNow; });
        backend.on("PUT", std::string(kPagePath) + "/scale", [this](const LoggedRequest&) { return scaleSave; });
        backend.on("POST", "/go-api/pdf-pages", [](const LoggedRequest&) {
            return Reply::json(201, Json{{"id", "p-new"}, {"pageNumber", 1}, {"status", "NOT_STARTED"}});
        });
    }
    void TearDown() override {
        // The pointer does not own the widget, which is managed by its GTK parent. It is dropped
        // first so that nothing here refers to the widget once the window is torn down.
        content = nullptr;
        RailTest::TearDown();
    }

    // held: the bytes are in memory already; else the store serves them.
    std::shared_ptr<vondi::AssessmentFile> image(std::optional<std::string> name = "site.jpg", bool stored = true,
                                                 bool held = true) {
        auto file = std::make_shared<vondi::AssessmentFile>("img-1", std::move(name));
        // Without a stored object the file has a name and an id but nothing to load, which is the
        // "No image file attached" case.
        if (stored) {
            vondi::S3Object object("img-1-object", "test-bucket", "site.jpg");
            if (held) object.holdBytes(smallPng());
            file->file = object;
        }
        return file;
    }
    void open(std::shared_ptr<vondi::AssessmentFile> file) {
        content = Gtk::make_managed<ImageMeasurementContent>(
            scope->ref(), ImageMeasurementContentInputs{.assessmentId = "a1",
                                                        .file = std::move(file),
                                                        .unitSystem = "imperial",
                                                        .measurementViewKey = key});
        content->set_size_request(800, 600);
        showInWindow(*content, 900, 700);
    }
    // The loads, the page record and the frame after them.
    bool settled() {
        // Two requests go to the same path, one for the saved scale and one for the page record,
        // so both have to be seen before the content counts as settled. An error in place of the
        // record counts too, which lets failing tests use the same wait.
        return advanceUntil([&] {
            return !content->loading() && (content->pageRecord() || content->pageError()) &&
                   backend.requestsTo("GET", kPagePath).size() >= 2;
        }, std::chrono::milliseconds(50));
    }
    bool dialogShown() { return testing_support::pumpUntil([&] { return shows("image_scale_dialog"); }); }
    // Waits for the dialog to leave the widget tree, which is a stronger check than its merely not
    // being shown.
    bool dialogGone() { return testing_support::pumpUntil([&] { return !find("image_scale_dialog"); }); }
    // Valid just while the dialog is open: with no such widget the cast gives null and the
    // dereference fails. The format box and the chips below have the same condition, so call
    // dialogShown() first.
    Gtk::Entry& field() { return *dynamic_cast<Gtk::Entry*>(find("image_scale_denominator")); }
    Gtk::ComboBoxText& formats() { return *dynamic_cast<Gtk::ComboBoxText*>(find("image_scale_paper_format")); }
    bool chipOn(int value) {
        return dynamic_cast<Gtk::ToggleButton*>(find("image_scale_chip_" + std::to_string(value)))->get_active();
    }
};

// With both a denominator and a format saved, neither the bar nor the dialog appears, and the view
// gets the scale, the page record and the raw bytes as its inputs.
TEST_F(ImageContentTest, ASavedScaleOpensStraightIntoTheViewWithWhatItNeeds) {
    open(image());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return content->measurementView() != nullptr; }));
    clock->advance(std::chrono::milliseconds(100));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(find("image_scale_required_bar"));
    EXPECT_FALSE(find("image_scale_dialog"));
    ImageMeasurementView* view = key->currentView();
    // The view announces itself through the shared key, which is how code outside the content
    // reaches it. Both ways must lead to the same widget.
    ASSERT_EQ(view, content->measurementView());
    const ImageMeasurementViewInputs& given = view->inputs();
    EXPECT_EQ(given.title, "site.jpg");
    EXPECT_EQ(given.assessmentId, "a1");
    EXPECT_EQ(given.scaleDenominator, 50);
    EXPECT_EQ(given.paperFormat, "A3");
    EXPECT_EQ(given.pageNumber, 1);
    EXPECT_EQ(given.unitSystem, "imperial");
    ASSERT_TRUE(given.page);
    EXPECT_EQ(given.page->id, "p-1");
    EXPECT_EQ(given.imageBytes->size(), smallPng().size()) << "handed over undecoded";
    // The record was found, so none may be created.
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/pdf-pages").empty());
    EXPECT_TRUE(loggedContaining("Loaded saved image scale 1:50 (A3)"));
    // The stand-in decodes within the pixel cap.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !view->decodeError().has_value(); }));
    EXPECT_EQ(view->getAnnotationsForChat(), std::nullopt);
    view->refresh();
    EXPECT_EQ(view->refreshCount(), 1);
}

// A 404 for the page record is not an error: it makes the content create the record. As there is
// no scale either, the dialog opens and stays until one is applied.
TEST_F(ImageContentTest, WithoutAPageRecordOneIsCreatedAndTheDialogCannotBeDismissed) {
    pageNow = Reply::text(404, "not found");
    testing_support::DisplayFocusChangesIgnored focus;
    open(image(std::nullopt));
    ASSERT_TRUE(settled());
    // Both reads get a 404, but just one record may be created for them.
    ASSERT_EQ(backend.requestsTo("POST", "/go-api/pdf-pages").size(), 1u);
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/pdf-pages")[0].body),
              (Json{{"pageNumber", 1}, {"assessmentFile", Json{{"id", "img-1"}}}, {"pageWidth", 0}, {"pageHeight", 0},
                    {"dpi", 0}, {"status", "NOT_STARTED"}}));
    EXPECT_TRUE(loggedContaining("Created PDFPage(1) for image file img-1"));
    ASSERT_TRUE(dialogShown());
    EXPECT_EQ(textOf("image_scale_title"), "Set Drawing Scale");
    EXPECT_EQ(textOf("image_scale_hint"), "1mm on paper = scale value in real world.");
    EXPECT_EQ(field().get_placeholder_text(), "100");
    EXPECT_EQ(field().get_text(), "");
    EXPECT_TRUE(field().is_focus());
    EXPECT_FALSE(find("image_scale_cancel"));
    // The file was opened without a name, so the view falls back to a general title.
    EXPECT_EQ(content->measurementView()->inputs().title, "Image");
    EXPECT_TRUE(shows("image_scale_required_bar"));
    // A tap outside and Escape leave it open.
    testing_support::tap(*find("image_scale_dialog_entry-scrim"));
    testing_support::InputDriver(*window).key(GDK_KEY_Escape);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(shows("image_scale_dialog"));

    // Apply without a number or without a format does nothing; with both the scale is set and saved.
    struct Try {
        const char* text;
        const char* format;
        bool closes;
    } tries[] = {{"abc", "A4", false}, {"0", "A4", false}, {"inf", "A4", false}, {"100", nullptr, false},
                 {"100", "A4", true}};
    // The accepted pair has to be the last row. It closes the dialog, and field() and formats()
    // have nothing to refer to after that.
    for (const Try& t : tries) {
        SCOPED_TRACE(t.text);
        field().set_text(t.text);
        // Clears the format left by the row before. Otherwise the row without a format would still
        // have A4 chosen and would be accepted.
        formats().set_active(-1);
        if (t.format) formats().set_active_id(t.format);
        testing_support::click(*window, "image_scale_apply");
        EXPECT_EQ(!find("image_scale_dialog"), t.closes);
    }
    ASSERT_TRUE(dialogGone());
    EXPECT_EQ(content->scaleDenominator(), 100);
    EXPECT_EQ(content->paperFormat(), "A4");
    EXPECT_FALSE(find("image_scale_required_bar"));
    EXPECT_EQ(content->measurementView()->inputs().scaleDenominator, 100);
    // The scale is already applied in the content and the view at this point. The request to save
    // it follows on its own, so it has to be waited for.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requestsTo("PUT", std::string(kPagePath) + "/scale").size() == 1; }));
    EXPECT_EQ(Json::parse(backend.requestsTo("PUT", std::string(kPagePath) + "/scale")[0].body),
              (Json{{"scale_denominator", 100}, {"paper_format", "A4"}}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return loggedContaining("Saved image scale 1:100 (A4)"); }));
}

// A denominator alone does not say what a drawing measures, so it is treated as no scale at all:
// the dialog opens with an empty field and does not offer the 100 that was saved. A complete scale
// is shown with two decimals, so 62.5 reads "62.50".
TEST_F(ImageContentTest, AScaleWithoutAFormatCountsAsNone) {
    struct Case {
        const char* name;
        Json reply;
        const char* fieldText;
        const char* format;
    } cases[] = {
        {"format missing", pageReply(100, std::nullopt), "", ""},
        {"denominator 62.5 on A1", pageReply(62.5, "A1"), "62.50", "A1"},
    };
    testing_support::DisplayFocusChangesIgnored focus;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageNow = Reply::json(200, c.reply);
        open(image());
        ASSERT_TRUE(settled());
        if (std::string(c.format).empty()) {
            ASSERT_TRUE(dialogShown()) << "opens by itself";
            EXPECT_EQ(textOf("image_scale_required_text"), "Scale is required for measurements");
            EXPECT_EQ(field().get_text(), c.fieldText);
            // Escape is tried again here because a denominator was saved: half a scale must not
            // make the dialog dismissible.
            testing_support::InputDriver(*window).key(GDK_KEY_Escape);
            testing_support::pumpUntilIdle();
            ASSERT_TRUE(shows("image_scale_dialog")) << "not dismissible";
            closeWindow();
            continue;
        }
        EXPECT_FALSE(find("image_scale_required_bar"));
        // From the view's toolbar; with a scale the dialog offers Cancel and closes on a tap outside.
        testing_support::click(*window, "image_measurement_view_set_scale");
        // With a complete scale the dialog comes up just on request, filled with the current
        // values, and leaving it changes nothing that is needed to measure.
        ASSERT_TRUE(dialogShown());
        EXPECT_EQ(field().get_text(), c.fieldText);
        EXPECT_EQ(formats().get_active_id(), c.format);
        EXPECT_TRUE(find("image_scale_cancel"));
        testing_support::tap(*find("image_scale_dialog_entry-scrim"));
        EXPECT_TRUE(dialogGone());
        closeWindow();
    }
    // The bar's own button opens the dialog too.
    closeWindow();
    pageNow = Reply::json(200, pageReply(100, std::nullopt));
    open(image());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(dialogShown());
    field().set_text("20");
    formats().set_active_id("A2");
    testing_support::click(*window, "image_scale_apply");
    ASSERT_TRUE(dialogGone());
    // The applied value replaces the incomplete saved one.
    EXPECT_EQ(content->scaleDenominator(), 20);
}

namespace {

// Object storage that answers every download after half a second.
class SlowStorage : public vondi::StorageClient {
public:
    engine::Future<void> uploadData(std::string, std::vector<std::uint8_t>, std::string) override {
        return engine::makeReadyFuture();
    }
    engine::Future<std::vector<std::uint8_t>> downloadData(std::string, std::optional<vondi::StorageBucket>) override {
        // The wait keeps the content in its loading state long enough for a test to read the
        // loading text. Storage that answered at once could skip past it.
        co_await engine::delay(std::chrono::milliseconds(500));
        co_return smallPng();
    }
    engine::Future<std::string> presignedGetUrl(std::string, std::optional<vondi::StorageBucket>,
                                                engine::Duration) override {
        return engine::makeReadyFuture(std::string("http://127.0.0.1:9/none"));
    }
};

}  // namespace

// Each case fails once, shows its message, and is then retried with a backend that answers
// properly. The first recovers and reaches the view. The second keeps its message, since no retry
// can supply a file that was never stored.
TEST_F(ImageContentTest, FailuresShowTheirTextAndRetryRunsEverythingAgain) {
    vondi::StorageClient::setInstance(std::make_shared<SlowStorage>());
    // The storage client is global to the process. The destructor puts it back even when a failed
    // ASSERT leaves the test early, so later tests do not get the slow one.
    struct Restore {
        ~Restore() { vondi::StorageClient::setInstance(nullptr); }
    } restore;
    // The text shown to the user is general, while the log has the status and the start of the
    // reply. A null log text means that the log is not checked for that case.
    struct Case {
        const char* name;
        bool stored;
        Reply page;
        const char* shown;
        const char* logged;
    } cases[] = {
        {"page record refused", true, Reply::text(500, "trouble near Bearer abc.def.ghi"),
         "Could not prepare this image for measurement", "Failed to ensure PDFPage entity for image: HTTP 500: trouble"},
        {"no stored object", false, Reply::text(404, "none"), "No image file attached", nullptr},
    };
    testing_support::DisplayFocusChangesIgnored focus;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageNow = c.page;
        // Without this the bytes fetched by an earlier case could come from the cache, and the
        // loading state would never be seen.
        vondi::FileCacheService::resetForTesting();
        open(image("site.jpg", c.stored, false));
        if (c.stored) EXPECT_EQ(textOf("image_content_loading_text"), "Loading image...");
        ASSERT_TRUE(advanceUntil([&] { return shows("image_content_error"); }));
        EXPECT_EQ(textOf("image_content_error_text"), c.shown);

        EXPECT_TRUE(shows("image_content_retry"));
        if (c.logged) {
            EXPECT_TRUE(loggedContaining(c.logged));
            // The reply body in the first case contains something shaped like a bearer token. The
            // log may quote the body, but that part has to be taken out.
            EXPECT_FALSE(loggedContaining("abc.def.ghi")) << "no token in the log";
        }
        // The dialog opens over the error when there is no scale.
        EXPECT_TRUE(dialogShown());
        dialogs->closeTop();
        // Counted just before the retry, so that requests made by the first attempt are not taken
        // for new ones.
        const std::size_t before = backend.requestsTo("GET", kPagePath).size();
        pageNow = Reply::json(200, pageReply(50, "A3"));
        // Retry behind the dialog: the dialog is modal, so the test presses it directly. The bytes
        // are in memory by now, so the loading view passes within the press.
        auto* retry = dynamic_cast<Gtk::Button*>(find("image_content_retry"));
        // Emits the signal on the button itself, with no pointer event that the window would have
        // to route.
        retry->clicked();
        EXPECT_FALSE(content->pageError()) << "cleared";
        if (c.stored) {
            ASSERT_TRUE(advanceUntil([&] { return content->measurementView() != nullptr; }));
            EXPECT_GT(backend.requestsTo("GET", kPagePath).size(), before);
        } else {
            // There is no view to wait for in this case. Two more requests show that the retry
            // read both the scale and the page record again.
            ASSERT_TRUE(advanceUntil([&] { return backend.requestsTo("GET", kPagePath).size() >= before + 2; }));
            EXPECT_EQ(textOf("image_content_error_text"), "No image file attached");
        }
        closeWindow();
    }
}

// Neither the reads nor the save get an answer here, so each has to end through its own time limit
// and not hang. The clock is moved on in steps of one second and no real time is spent waiting.
TEST_F(ImageContentTest, ThePlainRequestsCarryTheTokenAndGiveUpAfterFifteenSeconds) {
    pageNow = Reply::never();
    scaleSave = Reply::never();
    open(image());
    ASSERT_TRUE(advanceUntil([&] { return content->pageError().has_value(); }, std::chrono::seconds(1),
                             std::chrono::seconds(40)));
    EXPECT_TRUE(loggedContaining("Failed to ensure PDFPage entity for image: "));
    auto gets = backend.requestsTo("GET", kPagePath);
    ASSERT_EQ(gets.size(), 2u);
    // Fatal on purpose: the next check dereferences the header, which must be there.
    for (const auto& get : gets) ASSERT_TRUE(get.header("Authorization"));
    // Searching backwards from position 0 can match just at the very start, so this is a prefix
    // check.
    EXPECT_EQ(gets[0].header("Authorization")->rfind("Bearer ", 0), 0u);
    // The saved-scale read names no content type; the page-record read does.
    int typed = 0;
    // Each comparison adds 0 or 1. A count is used because the test does not depend on which of
    // the two reads went out first.
    for (const auto& get : gets) typed += get.header("Content-Type") == std::optional<std::string>("application/json");
    EXPECT_EQ(typed, 1);

    testing_support::DisplayFocusChangesIgnored focus;
    ASSERT_TRUE(dialogShown());
    field().set_text("50");
    formats().set_active_id("A3");
    testing_support::click(*window, "image_scale_apply");
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requestsTo("PUT", std::string(kPagePath) + "/scale").size() == 1; }));
    const auto put = backend.requestsTo("PUT", std::string(kPagePath) + "/scale")[0];
    EXPECT_TRUE(put.header("Authorization"));
    EXPECT_EQ(put.header("Content-Type"), std::optional<std::string>("application/json"));
    ASSERT_TRUE(advanceUntil([&] { return loggedContaining("Save image scale failed: "); }, std::chrono::seconds(1),
                             std::chrono::seconds(20)));
    // A save that fails is logged and not rolled back, so the user can go on measuring with the
    // scale that was entered.
    EXPECT_EQ(content->scaleDenominator(), 50) << "the scale stays applied";
}

// The chips do not follow the keyboard. Typing 200 lights nothing, choosing a format brings the
// chips in line with the field, and pressing a chip writes its value into the field and moves the
// highlight to itself.
TEST_F(ImageContentTest, TypingLeavesTheChipsUntilAChipOrFormatIsChosen) {
    // With no record there is no saved scale, so the dialog opens by itself with an empty field.
    pageNow = Reply::text(404, "none");
    testing_support::DisplayFocusChangesIgnored focus;
    open(image());
    ASSERT_TRUE(settled());
    ASSERT_TRUE(dialogShown());
    testing_support::typeInto(field(), "200");
    EXPECT_FALSE(chipOn(200));
    formats().set_active_id("A1");
    EXPECT_TRUE(chipOn(200));
    testing_support::click(*window, "image_scale_chip_50");
    EXPECT_EQ(field().get_text(), "50");
    EXPECT_TRUE(chipOn(50));
    EXPECT_FALSE(chipOn(200));
    for (int value : {20, 50, 100, 200, 500}) {
        EXPECT_EQ(dynamic_cast<Gtk::Button*>(find("image_scale_chip_" + std::to_string(value)))->get_label(),
                  "1:" + std::to_string(value));
    }
}

// The sizes are cut to whole millimetres and not rounded. Letter is 8.5 x 11 inches, or 215.9 x
// 279.4 mm, and shows 279 x 215; rounding would give 216. The longer side comes first.
TEST(ImageScaleDialogTexts, TheEighteenPaperEntriesCutTheirSizes) {
    std::vector<std::string> labels;
    for (const auto& [key, label] : imageScalePaperEntries()) labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "A0  (1189 x 841 mm)", "A1  (841 x 594 mm)", "A2  (594 x 420 mm)", "A3  (420 x 297 mm)",
                          "A4  (297 x 210 mm)", "ANSI A  (279 x 215 mm)", "ANSI B  (431 x 279 mm)",
                          "ANSI C  (558 x 431 mm)", "ANSI D  (863 x 558 mm)", "ANSI E  (1117 x 863 mm)",
                          "ARCH A  (304 x 228 mm)", "ARCH B  (457 x 304 mm)", "ARCH C  (609 x 457 mm)",
                          "ARCH D  (914 x 609 mm)", "ARCH E  (1219 x 914 mm)", "ARCH E1  (1066 x 762 mm)",
                          "Letter  (279 x 215 mm)", "Legal  (355 x 215 mm)"}));
    // Spaces around the number are ignored, but the text must be the bare denominator: a ratio
    // such as "1:50" is refused and not read as 1 or 50.
    EXPECT_EQ(parseScaleDenominatorText(" 62.5 "), 62.5);
    EXPECT_EQ(parseScaleDenominatorText("1:50"), std::nullopt);
    EXPECT_EQ(parseScaleDenominatorText(""), std::nullopt);
}

// The two readers treat bad replies differently. The scale reader gives an empty result for
// anything it cannot use, since the user can still enter a scale. The record reader returns null
// just for a missing record and throws for the rest, because measuring cannot start without one.
TEST(ImagePageReplies, StatusAndShapeDecideWhatIsRead) {
    EXPECT_FALSE(savedImageScaleFromReply(200, R"({"page":{"PDFPage.scaleDenominator":0,"PDFPage.paperFormat":"A3"}})"));
    // A number sent as a string is not converted; it counts as no scale.
    EXPECT_FALSE(savedImageScaleFromReply(200, R"({"page":{"PDFPage.scaleDenominator":"50","PDFPage.paperFormat":"A3"}})"));
    EXPECT_FALSE(savedImageScaleFromReply(404, R"({"page":{"PDFPage.scaleDenominator":50,"PDFPage.paperFormat":"A3"}})"));
    EXPECT_FALSE(savedImageScaleFromReply(200, "not json"));
    auto saved = savedImageScaleFromReply(200, R"({"page":{"PDFPage.scaleDenominator":50,"PDFPage.paperFormat":"A3"}})");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->denominator, 50);
    EXPECT_EQ(saved->paperFormat, "A3");

    // Null stands for "not there yet" and is what lets the caller create the record. A 200 reply
    // with the wrong shape throws, so that it is not mistaken for a missing record and answered
    // with a second one.
    EXPECT_EQ(imagePageRecordFromReply(404, "", "f"), nullptr);
    EXPECT_THROW(imagePageRecordFromReply(200, R"({"page":[]})", "f"), std::exception);
    try {
        imagePageRecordFromReply(503, "down", "f");
        ADD_FAILURE();
    } catch (const ImagePageRecordError& e) {
        EXPECT_STREQ(e.what(), "HTTP 503: down");
    }
    // The reply says nothing about the file, so the page's link to it comes from the id passed in
    // as the last argument.
    auto page = imagePageRecordFromReply(200, pageReply(50, "A3").dump(), "img-9");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->id, "p-1");
    EXPECT_EQ(page->pageNumber, 1);
    EXPECT_EQ(page->fileName, "site.jpg");
    ASSERT_TRUE(page->assessmentFile);
    EXPECT_EQ(page->assessmentFile->id, "img-9");
}

namespace {

// The CRC-32 that PNG puts behind each chunk, computed bit by bit without a table. A decoder
// checks it, so the hand-made header below needs correct sums to be read at all.
std::uint32_t crc32Of(const unsigned char* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The low bit decides whether the constant is mixed in: 0 - 1 wraps to all ones and lets
        // it through, 0 - 0 leaves zero and blocks it.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header asks for width x height pixels, cut after the first bytes of its pixel data.
vondi::Bytes pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    // The 13 at the end is the length of the header chunk's data: four bytes of width, four of
    // height and the five that are appended after them. The chunk's name does not count towards
    // it.
    vondi::Bytes out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13};
    // PNG numbers have their highest byte first. 20000 is 0x4E20 and is written as 0, 0, 0x4E,
    // 0x20.
    const auto be = [](vondi::Bytes& into, std::uint32_t v) {
        for (int shift : {24, 16, 8, 0}) into.push_back(static_cast<std::uint8_t>(v >> shift));
    };
    // Name and data are gathered in one buffer because the checksum covers both, but not the
    // length in front of them.
    vondi::Bytes chunk{'I', 'H', 'D', 'R'};
    be(chunk, width);
    be(chunk, height);
    chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
    out.insert(out.end(), chunk.begin(), chunk.end());
    be(out, crc32Of(chunk.data(), chunk.size()));
    // The start of the pixel data: the decoder reads the header once it sees it.
    const vondi::Bytes data{'I', 'D', 'A', 'T', 0x78, 0x9C};
    // The length counts the two data bytes and leaves out the four letters of the name, while the
    // checksum below takes in all six.
    be(out, 2);
    out.insert(out.end(), data.begin(), data.end());
    be(out, crc32Of(data.data(), data.size()));
    return out;
}

}  // namespace

// The file is just 47 bytes long but asks for 400 million pixels, which would take about 1.6 GB at
// four bytes each. The view has to refuse on the size in the header, before memory for the pixels
// is set aside.
TEST_F(ImageContentTest, TheViewRefusesAnImageAboveThePixelCapBeforeDecodingIt) {
    auto huge = std::make_shared<const vondi::Bytes>(pngHeaderOnly(20000, 20000));
    // The view is built directly, with nothing but the bytes, so the refusal is shown to be its
    // own and not the work of the content around it.
    auto* view = Gtk::make_managed<ImageMeasurementView>(scope->ref(), ImageMeasurementViewInputs{.imageBytes = huge});
    view->set_size_request(400, 300);
    showInWindow(*view, 500, 400);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->decodeError().has_value(); }));
    // The exact wording matters: a file cut this short could also fail to decode for other
    // reasons, and that would not show that the cap works. The user sees just the general text
    // checked below.
    EXPECT_NE(view->decodeError()->find("above the limit"), std::string::npos) << *view->decodeError();
    EXPECT_EQ(textOf("image_measurement_view_error"), "The image cannot be shown");
}
