// The photo metadata dialog and the picker of other assessments' photos, in a
// signed-in window over a loopback backend on a virtual clock.
#include "app/screens/assessments/widgets/assessment_image_picker_dialog.h"
#include "app/screens/assessments/widgets/edit_image_metadata_dialog.h"

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "app/services/providers/assessment_list_providers.h"
#include "engine/async/clock.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_image.h"

namespace quillory::dialog_testing {
namespace {

using testing_support::LoggedRequest;
using testing_support::pumpUntil;
using testing_support::Reply;
using testing_support::tap;

// Checks two dialogs from both ends: plain functions are called directly for the rules about
// texts, limits and offered photos, and the dialogs are opened in a window and worked by widget
// name. Two further fixtures add fake HTTP handlers that read their members when a request
// arrives, so a test sets those members first and can change them between openings. Opening a
// dialog stores its future, which a test waits on to learn that the dialog has ended and with what
// result. The pump helpers let queued work run, while timers move when a test advances the virtual
// clock. Request bodies, callbacks and toast texts are collected in vectors that last for the
// whole test, so later steps clear them or count from a known size.
class ImageDialogsTest : public DialogTest {
protected:
    engine::ScopedVirtualClock clock;
    void SetUp() override {
        DialogTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so each derived SetUp has to
        // ask again before it touches the window or the backend.
        if (IsSkipped()) return;
        openWindow();
    }
    // Pumps several times in a row, because work finished in one pass can queue more for the next.
    // Waits on a reply from the backend use pumpUntil with a condition instead.
    void settle() {
        for (int i = 0; i < 4; ++i) testing_support::pumpUntilIdle();
    }
    // Distinct toast texts in the order they were first noted. A text that shows up twice is kept
    // once, so a test that expects the same text again must clear this first.
    std::vector<std::string> seen;
    void noteToasts() {
        for (const auto& text : toastTexts())
            if (std::find(seen.begin(), seen.end(), text) == seen.end()) seen.push_back(text);
    }
    // Reads a suggestion list as the user sees it, top to bottom. A row counts when its direct
    // child is a label; a row built in another way is passed over, so a change of the row's layout
    // shows up here as a shorter list.
    std::vector<std::string> labelsUnder(const std::string& name) {
        std::vector<std::string> out;
        auto& list = named<Gtk::ListBox>(name);
        for (auto* row : list.get_children()) {
            auto* bin = dynamic_cast<Gtk::Bin*>(row);
            if (auto* label = bin ? dynamic_cast<Gtk::Label*>(bin->get_child()) : nullptr) out.push_back(label->get_text());
        }
        return out;
    }
};

// --- the metadata dialog ---

class MetadataDialogTest : public ImageDialogsTest {
protected:
    std::vector<std::string> patches;  // bodies, in order
    // When set, each PATCH is answered with this status and an error message. It is looked at
    // before hold, so a test that wants a held request has to reset it first.
    std::optional<int> failWith;
    // Leaves the PATCH unanswered until the test releases it, which keeps the dialog in its saving
    // state for as long as the checks need.
    bool hold = false;
    std::vector<std::string> updated;  // "id name" of each onUpdated
    // The future of the latest opening. It is empty until open has run, and is replaced by the
    // next opening, so a test that cares about completion waits on it before opening again.
    std::optional<engine::Future<void>> shown;

    void SetUp() override {
        ImageDialogsTest::SetUp();
        if (IsSkipped()) return;
        // Plays the server's part of a save: it sends the received body back with the id from the
        // path, so the image handed to the callback carries the values that were sent. The body is
        // recorded before a reply is chosen, so failed and held requests are in patches too.
        backend.on("PATCH", "/go-api/assessment-images/:id", [this](const LoggedRequest& request) {
            patches.push_back(request.body);
            if (failWith) return Reply::json(*failWith, Json::object({{"message", "The photo is locked"}}));
            if (hold) return Reply::never();
            Json body = Json::parse(request.body);
            body["id"] = request.params.at("id");
            return Reply::json(200, body);
        });
    }
    void open(vondi::AssessmentImagePtr image) {
        shown = EditImageMetadataDialog::show(*content, screenRef(), std::move(image), [this](vondi::AssessmentImagePtr image) {
            // An absent name is written as a marker, which keeps a null name apart from an empty
            // one in the comparison.
            updated.push_back(image->id + " " + image->name.value_or("<null>"));
        });
        settle();
    }
    static vondi::AssessmentImagePtr photo(std::optional<std::string> name = std::nullopt,
                                           std::optional<std::string> location = std::nullopt,
                                           std::optional<std::string> description = std::nullopt) {
        auto image = std::make_shared<vondi::AssessmentImage>("img-1");
        image->name = std::move(name);
        image->location = std::move(location);
        image->description = std::move(description);
        return image;
    }
};

// Calls the dialog's rules without a window. Blank text becomes null and other text loses its
// outer white space, so " Door " is sent as Door and a trailing newline is dropped. The comparison
// is on the dumped text, which makes the order of the keys part of what is expected.
TEST(ImageMetadataRules, BodiesSuggestionsAndTheNameLimit) {
    struct Body {
        const char* name;
        const char* description;
        const char* location;
        const char* expected;
    };
    for (const auto& row : std::vector<Body>{
             {"", "", "", R"({"name":null,"description":null,"location":null})"},
             {"   ", " \t", "  ", R"({"name":null,"description":null,"location":null})"},
             {" Door ", "Crack by the hinge\n", "  Back Porch ",
              R"({"name":"Door","description":"Crack by the hinge","location":"Back Porch"})"},
         }) {
        EXPECT_EQ(imageMetadataBody(row.name, row.description, row.location).dump(), row.expected) << row.name;
    }
    using Names = std::vector<std::string>;
    EXPECT_EQ(locationSuggestionsFor("walk"), (Names{"Walk-in Wardrobe", "Walk-in Pantry"}));
    // Matching ignores case and looks anywhere in the text: "room" finds Bathroom as well as
    // Living Room. The results keep the order of the built-in list, and an empty query gives that
    // whole list of 23.
    EXPECT_EQ(locationSuggestionsFor("room"), (Names{"Living Room", "Master Bedroom", "Bedroom", "Bathroom",
                                                     "Dining Room", "Rumpus Room", "Sun Room"}));
    EXPECT_EQ(locationSuggestionsFor("LAUN"), (Names{"Laundry"}));
    EXPECT_EQ(locationSuggestionsFor("").size(), 23u);
    EXPECT_TRUE(locationSuggestionsFor("Attic").empty());
    EXPECT_EQ(imageNameError(std::string(100, 'a')), std::nullopt);
    // The limit applies to the trimmed name: 104 characters with two spaces at either end count as
    // 100 and pass.
    EXPECT_EQ(imageNameError("  " + std::string(100, 'a') + "  "), std::nullopt);
    EXPECT_EQ(imageNameError(std::string(101, 'a')), "Name must be 100 characters or less");
    // Characters, not bytes.
    std::string accented;
    // The accented letter takes two bytes in UTF-8, so this name is 200 bytes long yet 100
    // characters, right at the limit.
    for (int i = 0; i < 100; ++i) accented += "é";
    EXPECT_EQ(imageNameError(accented), std::nullopt);
}

TEST_F(MetadataDialogTest, SavesTheThreeTextsAsTyped) {
    struct Row {
        const char* name;
        vondi::AssessmentImagePtr image;
        std::function<void()> edit;
        std::string body;  // empty: nothing sent
        std::string error;
    };
    // Each row starts from a stored photo, makes at most one edit and presses save, so the
    // expected body also shows that untouched fields are sent back with their stored values. The
    // last row is the one that sends nothing: its stored name is one character too long and the
    // save stops at the check.
    const std::vector<Row> rows = {
        {"nothing stored, nothing typed", photo(), [] {}, R"({"name":null,"description":null,"location":null})", ""},
        {"a name of spaces", photo("Old"), [&] { setEntry("image_metadata_name", "   "); },
         R"({"name":null,"description":null,"location":null})", ""},
        {"a location of its own, trimmed", photo("Door", "Kitchen", "Crack"),
         [&] { setEntry("image_metadata_location", "  Back Porch "); },
         R"({"name":"Door","description":"Crack","location":"Back Porch"})", ""},
        {"a description emptied", photo("Door", std::nullopt, "Crack"), [&] { setView("image_metadata_description", ""); },
         R"({"name":"Door","description":null,"location":null})", ""},
        {"a stored name of 101 characters", photo(std::string(101, 'n')), [] {}, "",
         "Name must be 100 characters or less"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        patches.clear();
        open(row.image);
        row.edit();
        press("image_metadata_save");
        settle();
        // A refused save leaves the dialog open, so the test closes it by hand. Without that the
        // next row would open a second dialog with the same widget names.
        if (row.body.empty()) {
            EXPECT_TRUE(patches.empty());
            EXPECT_EQ(text("image_metadata_name_error"), row.error);
            EXPECT_TRUE(named("image_metadata_name_error").get_visible());
            layer->closeTop();
            settle();
        } else {
            ASSERT_EQ(patches.size(), 1u);
            // Parsing and dumping again removes differences in spacing, so the comparison is about
            // keys, their order and their values.
            EXPECT_EQ(Json::parse(patches[0]).dump(), row.body);
            ASSERT_TRUE(pumpUntil([&] { return !exists("image_metadata_dialog"); }));
        }
        // The future has to end in both branches, after a successful save as well as after the
        // layer was closed from outside.
        ASSERT_TRUE(shown && pumpUntil([&] { return shown->isDone(); }));
    }
}

TEST_F(MetadataDialogTest, TheFieldsLimitsSuggestionsAndPreview) {
    open(photo("Door"));
    EXPECT_EQ(text("image_metadata_title"), "Edit Image Metadata");
    EXPECT_EQ(entryText("image_metadata_name"), "Door");
    EXPECT_EQ(text("image_metadata_name_counter"), "4/100");
    // No stored object: no preview.
    EXPECT_FALSE(exists("image_metadata_preview"));
    // Text put into the entry is cut at the limit, 120 characters down to 100, and the counter
    // follows the cut text. The error for an overlong name is reached in the test above through a
    // stored name, which is not cut when the dialog opens.
    setEntry("image_metadata_name", std::string(120, 'x'));
    EXPECT_EQ(entryText("image_metadata_name").size(), 100u);
    EXPECT_EQ(text("image_metadata_name_counter"), "100/100");
    setEntry("image_metadata_location", std::string(60, 'y'));
    EXPECT_EQ(entryText("image_metadata_location").size(), 50u);

    // Changing the text opens the popover and filters the list at once. The next entry, LAUN,
    // narrows it again without the popover being closed in between.
    setEntry("image_metadata_location", "walk");
    EXPECT_TRUE(named("image_metadata_location_popover").get_visible());
    EXPECT_EQ(labelsUnder("image_metadata_location_suggestions"),
              (std::vector<std::string>{"Walk-in Wardrobe", "Walk-in Pantry"}));
    setEntry("image_metadata_location", "LAUN");
    EXPECT_EQ(labelsUnder("image_metadata_location_suggestions"), std::vector<std::string>{"Laundry"});
    // Enter takes the highlighted row.
    named<Gtk::Entry>("image_metadata_location").activate();
    settle();
    // The suggestion replaces the typed LAUN completely, capitals included. Setting that text
    // changes the entry once more, so the next check makes sure the popover does not stay open
    // because of it.
    EXPECT_EQ(entryText("image_metadata_location"), "Laundry");
    EXPECT_FALSE(named("image_metadata_location_popover").get_visible());
    setEntry("image_metadata_location", "");
    EXPECT_EQ(labelsUnder("image_metadata_location_suggestions").size(), 23u);
    layer->closeTop();
    settle();

    // A stored object without an address shows none either; with one, the strip.
    auto stored = photo("Door");
    // The same photo is altered between openings, while no dialog is showing it. First it has a
    // stored object with an id and no address, then an address is added, and that second step is
    // what brings the preview in.
    stored->image.emplace();
    stored->image->id = "obj-1";
    open(stored);
    EXPECT_FALSE(exists("image_metadata_preview"));
    layer->closeTop();
    settle();
    stored->image->url = "https://cdn.example.com/door.jpg";
    open(stored);
    EXPECT_TRUE(exists("image_metadata_preview"));
    layer->closeTop();
    settle();
}

TEST_F(MetadataDialogTest, SavingSucceedsFailsOrEndsWithTheDialog) {
    // While the save runs: the ring, and neither button takes a press.
    hold = true;
    open(photo("Door"));
    press("image_metadata_save");
    EXPECT_TRUE(named("image_metadata_saving").get_visible());
    EXPECT_FALSE(named("image_metadata_save_label").is_visible());
    EXPECT_FALSE(named("image_metadata_save").get_sensitive());
    EXPECT_FALSE(named("image_metadata_cancel").get_sensitive());
    // The request must have reached the backend before it is released; otherwise there would be
    // nothing to answer and the dialog would stay in its saving state.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // The reply carries another name than the one in the entry, Front door against Door. Finding
    // Front door in updated shows that the callback gets the image from the server's reply and not
    // the typed values.
    backend.releasePending(Reply::json(200, Json::object({{"id", "img-1"}, {"name", "Front door"}})));
    ASSERT_TRUE(pumpUntil([&] { return !exists("image_metadata_dialog"); }));
    EXPECT_EQ(updated, std::vector<std::string>{"img-1 Front door"});
    noteToasts();
    EXPECT_EQ(seen, std::vector<std::string>{"Image metadata updated successfully"});
    EXPECT_EQ(patches.size(), 1u);

    // A failure keeps the dialog and the values, and the buttons work again.
    hold = false;
    failWith = 500;
    seen.clear();
    // Moves past the time the success toast stays up, so that it is gone before the next save and
    // cannot be taken for a result of it.
    clock->advance(std::chrono::seconds(6));
    settle();
    open(photo("Door"));
    setEntry("image_metadata_name", "Back door");
    press("image_metadata_save");
    // Toasts are noted on each poll, and the newest one has to carry the prefix. Whatever follows
    // the prefix may vary, as long as the server's message is somewhere in it.
    ASSERT_TRUE(pumpUntil([&] {
        noteToasts();
        return !seen.empty() && seen.back().starts_with("Failed to update metadata: ");
    }));
    EXPECT_NE(seen.back().find("The photo is locked"), std::string::npos) << seen.back();
    EXPECT_TRUE(exists("image_metadata_dialog"));
    EXPECT_EQ(entryText("image_metadata_name"), "Back door");
    EXPECT_TRUE(named("image_metadata_save").get_sensitive());
    // Still the one entry from the first save: a failed request must not report an updated photo.
    EXPECT_EQ(updated.size(), 1u);
    layer->closeTop();
    settle();

    // Closed while the save runs: no callback, no toast.
    failWith.reset();
    hold = true;
    clock->advance(std::chrono::seconds(6));
    settle();
    seen.clear();
    open(photo("Door"));
    press("image_metadata_save");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Closes the dialog while its request is held, then lets the reply arrive. The late result
    // must find nobody to tell: updated stays at one entry and no toast is noted.
    layer->closeTop();
    settle();
    backend.releasePending(Reply::json(200, Json::object({{"id", "img-1"}, {"name", "Late"}})));
    settle();
    noteToasts();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(updated.size(), 1u);
}

// --- the picker ---

TEST(ImagePickerRules, WhatIsOfferedAndTheTickOrder) {
    // Builds an assessment for the filter. A deletion time of any value marks it as deleted; here
    // it is simply the current moment.
    auto assessment = [](const std::string& id, bool deleted) {
        auto a = std::make_shared<vondi::Assessment>(id);
        if (deleted) a->deletedAt = vondi::DateTime::now();
        return a;
    };
    // From cur, a, gone and b, the current one and the deleted one drop out. Joining the remaining
    // ids to "ab" checks the order together with the content.
    const auto offered = pickableAssessments({assessment("cur", false), assessment("a", false), assessment("gone", true),
                                              assessment("b", false)},
                                             "cur");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0]->id + offered[1]->id, "ab");

    auto image = [](const std::string& id, std::optional<std::string> object) {
        std::optional<vondi::S3Object> stored;
        if (object) {
            stored.emplace();
            stored->id = *object;
        }
        return std::make_shared<vondi::AssessmentImage>(id, stored);
    };
    // i2 drops out because it has no stored object, and i3 because its object id is in the
    // excluded set. The exclusion looks at the object's id, not at the photo's, so the same stored
    // file cannot be offered through another photo record.
    const auto images = pickableImages({image("i1", "o1"), image("i2", std::nullopt), image("i3", "used"), image("i4", "o4")},
                                       {"used"});
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0]->id + images[1]->id, "i1i4");

    vondi::AssessmentImage blank("x");
    blank.name = "   ";
    blank.location = "  ";
    EXPECT_EQ(pickerImageTitle(blank), "Unnamed image");
    EXPECT_EQ(pickerImageSubtitle(blank), std::nullopt);
    // White space decides whether the fallback title is used, but a real name is shown untouched:
    // " Door " keeps its spaces. A blank location gives no subtitle at all.
    blank.name = " Door ";
    blank.location = "Hall";
    EXPECT_EQ(pickerImageTitle(blank), " Door ");
    EXPECT_EQ(pickerImageSubtitle(blank), "Hall");

    PickedImages picked;
    auto a = image("A", "oa"), b = image("B", "ob");
    // Toggling adds a photo at the end or takes it out. The steps give A, then A B, then B, then B
    // A, so a photo that is ticked again loses its earlier place.
    for (const auto& step : {a, b, a, a}) picked.toggle(step);
    const auto values = picked.values();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0]->id + values[1]->id, "BA");
    EXPECT_EQ(attachButtonText(0), "Attach images");
    EXPECT_EQ(attachButtonText(2), "Attach 2");
    EXPECT_EQ(pickedCountText(2), "2 selected");
}

class PickerTest : public ImageDialogsTest {
protected:
    // What the list request returns. The handler reads it when the request comes in, so a test
    // fills it before open.
    Json assessments = Json::array();
    std::optional<int> listStatus;
    std::map<std::string, Json> filesOf;  // assessment id -> images; absent: 500
    // Ends with the chosen photos, or with nullopt when the dialog is left without attaching. Like
    // the list data, it belongs to the latest opening.
    std::optional<engine::Future<PickedImagesResult>> result;

    void SetUp() override {
        ImageDialogsTest::SetUp();
        if (IsSkipped()) return;
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest&) {
            if (listStatus) return Reply::json(*listStatus, Json::object({{"message", "down"}}));
            return Reply::json(200, assessments);
        });
        backend.on("GET", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            // An assessment with no entry in filesOf gets an error reply. Leaving an id out of the
            // map is how a test makes one row fail while the others load.
            auto it = filesOf.find(request.params.at("id"));
            if (it == filesOf.end()) return Reply::json(403, Json::object({{"message", "not yours"}}));
            return Reply::json(200, Json::object({{"images", it->second}, {"files", Json::array()}}));
        });
    }
    static Json assessment(const std::string& id, const std::string& name, bool deleted = false) {
        Json json = Json::object({{"id", id}, {"name", name}});
        if (deleted) json["deletedAt"] = "2026-11-01T09:00:00Z";
        return json;
    }
    // Without an object the image key is left out entirely, which is the case of a photo with no
    // stored file. Name and location are always present, as empty strings when not given.
    static Json photo(const std::string& id, std::optional<std::string> object, const std::string& name = "",
                      const std::string& location = "") {
        Json json = Json::object({{"id", id}, {"name", name}, {"location", location}});
        if (object) json["image"] = Json::object({{"id", *object}, {"bucket", "b"}, {"key", "k-" + *object}});
        return json;
    }
    // Every opening uses "cur" as the current assessment, so a list entry with that id is expected
    // to be missing from the rows.
    void open(ImageObjectIds excluded = {}) {
        result = AssessmentImagePickerDialog::show(*content, screenRef(), "cur", std::move(excluded));
        settle();
    }
    // Counts from the backend's log of the whole test. Tests compare it with an earlier count to
    // see whether a row has asked again.
    std::size_t filesRequests(const std::string& id) {
        return backend.requestsTo("GET", "/go-api/assessments/" + id + "/files").size();
    }
    // The same tap opens a closed row and closes an open one, so a test has to keep track of the
    // state it left the row in. The same goes for tick below.
    void toggleRow(const std::string& id) {
        tap(named("image_picker_row_toggle_" + id));
        settle();
    }
    void tick(const std::string& imageId) {
        tap(named("image_picker_tick_" + imageId));
        settle();
    }
    // Moves the clock on while waiting: failed requests are tried again after delays.
    bool shownText(const std::string& name, const std::string& expected) {
        return pumpUntil([&] {
            if (exists(name) && text(name) == expected) return true;
            clock->advance(std::chrono::milliseconds(500));
            return false;
        });
    }
};

TEST_F(PickerTest, TheListLeavesOutTheCurrentAndDeletedAndShowsFailures) {
    struct Row {
        const char* name;
        Json list;
        std::optional<int> status;
        std::string label, expected;
    };
    // The first row has entries, but none that may be offered, and expects the empty text. The
    // second fails the request itself, and its error shows once the repeated attempts have been
    // used up.
    const std::vector<Row> rows = {
        {"only the current one and a deleted one",
         Json::array({assessment("cur", "This job"), assessment("old", "Old job", true)}), std::nullopt,
         "image_picker_empty", "No other assessments are available"},
        {"the list fails", Json::array(), 503, "image_picker_error", "Could not load assessments"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        assessments = row.list;
        listStatus = row.status;
        open();
        EXPECT_TRUE(shownText(row.label, row.expected));
        tap(named("image_picker_close"));
        settle();
        ASSERT_TRUE(pumpUntil([&] { return result->isDone(); }));
        // Closing without attaching ends the future with nullopt, not with an empty selection.
        EXPECT_EQ(testing_support::runUntilComplete(*result), std::nullopt);
        // The list is read again for the next case.
        container->invalidate(allAssessmentsProvider);
        settle();
    }
}

TEST_F(PickerTest, RowsLoadWhileOpenAndTheSelectionKeepsItsOrder) {
    // Assessment b has an empty name, which leads to the generic title, and no entry in filesOf,
    // which makes its row fail. The photos of a cover one to show, one already used, one without a
    // stored object and one with blank texts.
    assessments = Json::array({assessment("cur", "This job"), assessment("a", "Harbour flat"), assessment("b", ""),
                               assessment("c", "Hill house")});
    filesOf["a"] = Json::array({photo("a1", "oa1", "Door", "Hall"), photo("a2", "used"), photo("a3", std::nullopt),
                                photo("a4", "oa4", "   ", "   ")});
    filesOf["c"] = Json::array({photo("c1", "oc1", "Roof")});
    open({"used"});
    ASSERT_TRUE(pumpUntil([&] { return exists("image_picker_row_a"); }));
    EXPECT_FALSE(exists("image_picker_row_cur"));
    EXPECT_EQ(text("image_picker_row_title_b"), "Assessment");
    EXPECT_EQ(text("image_picker_title"), "From Assessments");
    EXPECT_EQ(text("image_picker_count"), "0 selected");
    EXPECT_EQ(text("image_picker_attach_label"), "Attach images");
    EXPECT_FALSE(named("image_picker_attach").get_sensitive());
    // Closed rows ask for nothing.
    EXPECT_EQ(filesRequests("a") + filesRequests("b") + filesRequests("c"), 0u);

    toggleRow("a");
    toggleRow("b");
    toggleRow("c");
    ASSERT_TRUE(shownText("image_picker_image_title_a1", "Door"));
    EXPECT_EQ(text("image_picker_image_subtitle_a1"), "Hall");
    EXPECT_FALSE(exists("image_picker_image_a2"));  // its stored object is already used
    EXPECT_FALSE(exists("image_picker_image_a3"));  // no stored object
    EXPECT_EQ(text("image_picker_image_title_a4"), "Unnamed image");
    EXPECT_FALSE(exists("image_picker_image_subtitle_a4"));
    // One row failing leaves the others working.
    EXPECT_TRUE(shownText("image_picker_row_error_b", "Could not load images"));
    ASSERT_TRUE(shownText("image_picker_image_title_c1", "Roof"));

    // Ticked in the opposite order to the list, so that a result in list order would be noticed at
    // the end.
    tick("c1");
    tick("a1");
    // Closing both rows takes their tick boxes away, yet the count stays at two: the selection is
    // kept apart from the rows.
    toggleRow("a");
    toggleRow("c");
    EXPECT_EQ(text("image_picker_count"), "2 selected");
    EXPECT_EQ(text("image_picker_attach_label"), "Attach 2");
    // A closed row stops watching: nothing is asked while it stays closed; reopening loads again.
    const std::size_t asked = filesRequests("a");
    // Half a minute passes with the row closed. An unchanged count shows that no repeated or timed
    // request is left running for it.
    clock->advance(std::chrono::seconds(30));
    settle();
    EXPECT_EQ(filesRequests("a"), asked);
    toggleRow("a");
    ASSERT_TRUE(pumpUntil([&] { return filesRequests("a") == asked + 1; }));
    ASSERT_TRUE(shownText("image_picker_image_title_a1", "Door"));
    // The tick box has been built again after the reload and still has to show the kept selection.
    EXPECT_TRUE(named<Gtk::CheckButton>("image_picker_tick_a1").get_active());
    // Untick a1 and tick it again: it moves after c1 (it already was); untick and tick c1: c1 goes last.
    toggleRow("c");
    ASSERT_TRUE(shownText("image_picker_image_title_c1", "Roof"));
    // The selection starts as c1 a1. Unticking and ticking c1 gives a1 c1, and doing the same with
    // a1 gives c1 a1, which is the order handed over by the attach button.
    tick("c1");
    EXPECT_EQ(text("image_picker_count"), "1 selected");
    tick("c1");
    tick("a1");
    EXPECT_EQ(text("image_picker_attach_label"), "Attach 1");
    tick("a1");
    press("image_picker_attach");
    ASSERT_TRUE(pumpUntil([&] { return result->isDone(); }));
    const PickedImagesResult picked = testing_support::runUntilComplete(*result);
    ASSERT_TRUE(picked);
    std::string order;
    for (const auto& image : *picked) order += image->id + " ";
    EXPECT_EQ(order, "c1 a1 ");
}

TEST_F(PickerTest, UntickingTheLastAndTheWaysToCloseGiveNothing) {
    assessments = Json::array({assessment("a", "Harbour flat")});
    filesOf["a"] = Json::array({photo("a1", "oa1", "Door")});
    // The three ways share one window, so each pass has to end with the dialog gone. In the last
    // two passes a photo is still ticked on leaving, and the result is nullopt all the same.
    for (const std::string way : {"cancel", "close", "outside"}) {
        SCOPED_TRACE(way);
        open();
        ASSERT_TRUE(pumpUntil([&] { return exists("image_picker_row_toggle_a"); }));
        toggleRow("a");
        ASSERT_TRUE(pumpUntil([&] { return exists("image_picker_tick_a1"); }));
        tick("a1");
        EXPECT_TRUE(named("image_picker_attach").get_sensitive());
        if (way == "cancel") {
            // Unticking the last photo brings back the neutral label and disables the attach
            // button, so an empty selection cannot be attached.
            tick("a1");
            EXPECT_EQ(text("image_picker_attach_label"), "Attach images");
            EXPECT_FALSE(named("image_picker_attach").get_sensitive());
            press("image_picker_cancel");
        } else if (way == "close") {
            press("image_picker_close");
        } else {
            // A click close to the window's top left corner, which lies outside the dialog, has to
            // dismiss it.
            testing_support::InputDriver::of(*window).click({4, 4});
        }
        settle();
        ASSERT_TRUE(pumpUntil([&] { return result->isDone(); }));
        EXPECT_EQ(testing_support::runUntilComplete(*result), std::nullopt);
        EXPECT_FALSE(exists("image_picker_dialog"));
    }
}

}  // namespace
}  // namespace quillory::dialog_testing
