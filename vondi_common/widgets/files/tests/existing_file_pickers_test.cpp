// Picking files the user already holds: the rules of both pickers, and the
// dialogs over the user's listings on a loopback backend.
#include "vondi_common/widgets/files/assessment_file_picker_dialog.h"
#include "vondi_common/widgets/files/existing_file_picker_rules.h"
#include "vondi_common/widgets/files/existing_file_source_actions.h"
#include "vondi_common/widgets/files/record_file_picker_dialog.h"

#include "engine/state/container.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

namespace {

using namespace vondi;
using namespace vondi::session_testing;

// Only a given key creates the stored object, with the id "o-" plus the file's id and no size or
// content type yet. A test that goes on to write through file->file must therefore pass a key.
AssessmentFilePtr fileOf(const std::string& id, std::optional<std::string> name, std::optional<std::string> assessmentId,
                         std::optional<std::string> assessmentName = std::nullopt,
                         std::optional<std::string> key = std::nullopt) {
    std::optional<S3Object> object;
    if (key) object = S3Object("o-" + id, "bucket", *key);
    auto file = std::make_shared<AssessmentFile>(id, std::move(name), std::move(object));
    file->assessmentId = std::move(assessmentId);
    file->assessmentName = std::move(assessmentName);
    return file;
}

// Keeps the order of the input, so comparing the result checks the sorting as well as the
// membership.
std::vector<std::string> idsOf(const std::vector<AssessmentFilePtr>& files) {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file->id);
    return out;
}

// "<group>: <file ids>" per group, in order.
std::vector<std::string> shapeOf(const std::vector<AssessmentFileGroup>& groups) {
    // A group left without files would still give a line such as "Kitchen:", so the comparisons
    // also catch empty groups that should have been dropped.
    std::vector<std::string> out;
    for (const auto& group : groups) {
        std::string line = group.assessmentName + ":";
        for (const auto& file : group.files) line += " " + file->id;
        out.push_back(line);
    }
    return out;
}

TEST(ExistingFilePickerRules, DisplayNameFallsBackToTheKeyThenUntitled) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> key;
        const char* shown;
    };
    // A name is trimmed and wins over the key, and a blank name counts as missing. From the key
    // only the part after the last slash is used, also trimmed: "a/b/ sheet.pdf " gives
    // "sheet.pdf", while "a/b/" leaves nothing after the slash and ends at the untitled text.
    for (const Case& c : {Case{"  Plan.pdf ", "k/other.pdf", "Plan.pdf"}, Case{"   ", "a/b/ sheet.pdf ", "sheet.pdf"},
                          Case{std::nullopt, "flat.pdf", "flat.pdf"}, Case{std::nullopt, "a/b/", "Untitled file"},
                          Case{std::nullopt, std::nullopt, "Untitled file"}})
        EXPECT_EQ(assessmentFileDisplayName(*fileOf("f", c.name, "a", {}, c.key)), c.shown);
}

TEST(ExistingFilePickerRules, GroupsByAssessmentUnderTheSearch) {
    // Each entry stands for one rule. The id " a1 " is trimmed, so f2 joins f1, and the group
    // keeps the name that f1 brought. f5 has no assessment id and f6 a blank one, so neither is
    // listed, whatever its name. f7 has an id but an empty assessment name and falls under
    // "Assessment". f8 would match the search but is passed as excluded.
    const std::vector<AssessmentFilePtr> files = {
        fileOf("f1", "Roof.pdf", "a1", "Plan review"),
        fileOf("f2", "walls.pdf", " a1 ", "Another name for a1"),
        fileOf("f3", "Floor plan.pdf", "a2", "Kitchen"),
        fileOf("f4", "tiles.pdf", "a2", "Kitchen"),
        fileOf("f5", "plan.pdf", std::nullopt, "Loose"),
        fileOf("f6", "plan b.pdf", "  ", "Blank id"),
        fileOf("f7", "plans.pdf", "a3", ""),
        fileOf("f8", "excluded plan.pdf", "a2", "Kitchen"),
    };
    struct Case {
        const char* search;
        std::vector<std::string> shape;
    };
    // Groups come out by name, not in input order. The search is trimmed and ignores case, and it
    // matches either the group's name or a file's name. "  PLAN " keeps both f1 and f2 because
    // their group is "Plan review", though neither file name contains the word; in "Kitchen" it
    // keeps only f3, whose own name matches. A search that matches nothing gives no groups at all.
    for (const Case& c : {Case{"", {"Assessment: f7", "Kitchen: f3 f4", "Plan review: f1 f2"}},
                          Case{"  PLAN ", {"Assessment: f7", "Kitchen: f3", "Plan review: f1 f2"}},
                          Case{"tiles", {"Kitchen: f4"}}, Case{"nothing", {}}})
        EXPECT_EQ(shapeOf(groupAssessmentFiles(files, {"f8"}, c.search)), c.shape) << c.search;
}

TEST(ExistingFilePickerRules, AttachReturnsTheSelectedInTheListsOrderAndNamesTheButton) {
    // f1 is in the list twice, yet it must come back once. The selection names f3 first, but the
    // result follows the list: f1, then f3.
    const std::vector<AssessmentFilePtr> files = {fileOf("f1", "b", "a"), fileOf("f2", "a", "a"),
                                                  fileOf("f3", "c", "b"), fileOf("f1", "b", "a")};
    EXPECT_EQ(idsOf(selectedAssessmentFiles(files, {"f3", "f1"})), (std::vector<std::string>{"f1", "f3"}));
    // With nothing selected the button keeps its general wording instead of showing a zero.
    EXPECT_EQ(attachSelectedText(0), "Attach files");
    EXPECT_EQ(attachSelectedText(3), "Attach 3");
    EXPECT_EQ(assessmentGroupCountText(1), "1 file");
    EXPECT_EQ(assessmentGroupCountText(2), "2 files");
}

TEST(ExistingFilePickerRules, SubtitlesJoinThePartsThatExist) {
    auto file = fileOf("f", "a", "x", {}, "k/a.pdf");
    // The stored object exists here but has neither size nor type, so there is no part to show and
    // no stray separator either.
    EXPECT_EQ(assessmentFileSubtitle(*file), "");
    // Sizes are counted in units of 1024: 1536 / 1024 = 1.5.
    file->file->size = 1536;
    EXPECT_EQ(assessmentFileSubtitle(*file), "1.5 KB");
    file->file->contentType = " application/pdf ";
    EXPECT_EQ(assessmentFileSubtitle(*file), "1.5 KB | application/pdf");
    EXPECT_EQ(assessmentFileSubtitle(*fileOf("g", "a", "x")), "");

    // The subtitle shows a local date, so the zone is fixed to make the expected day the same on
    // every machine. The setting outlives the test body, which is why it is cleared again at the
    // end.
    DateTime::setLocalTimeZoneForTesting("UTC");
    auto record = fileOf("r", "walk", std::nullopt, {}, "u/records/walk.m4a");
    record->createdAt = DateTime::utc(2025, 3, 5, 9, 30);
    record->file->size = 2048;
    record->summary = " Spoken notes ";
    EXPECT_EQ(recordSubtitle(*record), "Wed, Mar 5 | 2.0 KB | Summary");
    // Without a date and with a summary of spaces only, both parts go along with their separators,
    // and the size stands alone.
    record->createdAt.reset();
    record->summary = "  ";
    EXPECT_EQ(recordSubtitle(*record), "2.0 KB");
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

TEST(ExistingFilePickerRules, CompletedRecordsAreNewestFirstWithTheUndatedLast) {
    // A record built without a day keeps createdAt unset, which is the undated case; the others
    // fall in March 2025.
    auto record = [](const std::string& id, std::optional<std::string> transcript, std::optional<int> day) {
        auto file = fileOf(id, id, std::nullopt);
        file->transcriptJson = std::move(transcript);
        if (day) file->createdAt = DateTime::utc(2025, 3, *day);
        return file;
    };
    // A record counts as completed when its transcript is more than whitespace, so "{}" is enough.
    // "blank" and "none" carry the latest day and "excluded" the next one, so any of them slipping
    // through would show up ahead of "new". "undated" comes first in the input and must still end
    // last.
    const std::vector<AssessmentFilePtr> records = {
        record("undated", "{}", std::nullopt), record("old", "{}", 1), record("blank", "  ", 9),
        record("none", std::nullopt, 9), record("new", "{\"t\":1}", 5), record("excluded", "{}", 7)};
    EXPECT_EQ(idsOf(completedRecords(records, {"excluded"})), (std::vector<std::string>{"new", "old", "undated"}));
    EXPECT_TRUE(completedRecords({records[2], records[3]}, {}).empty());
}

// The dialogs over the signed-in user's listings.
class ExistingFilePickers : public SessionTest {
protected:
    // Members are destroyed in reverse order: the opener goes before the layer that holds it, and
    // the layer before the window.
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box opener{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<engine::ListenerScope> scope;
    // The backend handlers read these four fields at every request, so a test can change a listing
    // or a status while a dialog is open and see the change on the next load.
    Json assessmentFiles = Json::array();
    Json records = Json::array();
    int assessmentStatus = 200;
    int recordsStatus = 200;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        backend.on("GET", "/go-api/user/assessment-files", [this](const LoggedRequest&) {
            if (assessmentStatus != 200) return Reply::json(assessmentStatus, Json::object({{"error", "down"}}));
            return Reply::json(200, Json::object({{"files", assessmentFiles}}));
        });
        backend.on("GET", "/go-api/user/records", [this](const LoggedRequest&) {
            if (recordsStatus != 200) return Reply::json(recordsStatus, Json::object({{"error", "down"}}));
            return Reply::json(200, Json::object({{"records", records}}));
        });
        // The listing routes are registered before signing in, so they are already answered for
        // anything that loads once the session exists.
        signIn(account("cognito-ann", "ann@example.com"));
        scope = std::make_unique<engine::ListenerScope>(*container);
        opener.set_size_request(800, 600);
        layer.setContent(opener);
        // Dialogs opened from the opener land in this layer, inside the window. That lets the name
        // lookups below reach them and lets closeTop dismiss them.
        window.add(layer);
        window.set_default_size(900, 700);
        window.show_all();
        pumpLoop();
    }
    void TearDown() override {
        // A test that stops at a failed assertion can leave a dialog open. Dialogs are closed and
        // the loop is run while the scope and the session still exist; the scope then goes before
        // the base class tears down the container it was built on.
        layer.closeTop();
        layer.closeTop();
        pumpLoop();
        scope.reset();
        SessionTest::TearDown();
    }

    // Alternates between running the loop and moving the test clock, five seconds in total, so a
    // timer started in one round can come due in a later one. The last run handles what the final
    // advance released.
    void pumpLoop() {
        for (int i = 0; i < 5; ++i) {
            testing_support::pumpUntilIdle();
            clock->advance(std::chrono::seconds(1));
        }
        testing_support::pumpUntilIdle();
    }
    // Each of the 60 rounds waits up to 50 ms for the condition and then moves the test clock by
    // 500 ms, so up to 30 seconds of delays on that clock can pass. The condition is tested once
    // more after the last advance.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 60; ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(50))) return true;
            clock->advance(std::chrono::milliseconds(500));
        }
        return done();
    }
    Gtk::Widget* find(const std::string& name) { return testing_support::findByName(window, name); }
    // A missing label gives a marker text instead of a null pointer. A failed comparison then
    // names the widget, and a wait can poll the text before the label exists.
    std::string text(const std::string& name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<no " + name + ">";
    }
    void tap(const std::string& name) {
        auto* widget = find(name);
        // A fatal assertion leaves only this helper, not the test that called it; the test goes on
        // with the failure recorded.
        ASSERT_NE(widget, nullptr) << name;
        testing_support::tap(*widget);
        testing_support::pumpUntilIdle();
    }
    static Json fileJson(const std::string& id, const std::string& name, const std::string& assessmentId,
                         const std::string& assessmentName) {
        return Json::object({{"id", id},
                             {"name", name},
                             {"assessmentId", assessmentId},
                             {"assessmentName", assessmentName},
                             {"file", Json::object({{"id", "o-" + id},
                                                    {"bucket", "b"},
                                                    {"key", "assessments/" + id + ".pdf"},
                                                    {"size", 1536},
                                                    {"contentType", "application/pdf"}})}});
    }
    // A null createdAt leaves the field out of the JSON, which makes the record undated. No stored
    // file is included, so a row's subtitle has no size to show.
    static Json recordJson(const std::string& id, const std::string& transcript, const char* createdAt) {
        Json record = Json::object({{"id", id}, {"name", "Record " + id}, {"transcriptJson", transcript}});
        if (createdAt) record["createdAt"] = createdAt;
        return record;
    }
    std::size_t listings(const std::string& path) const { return requests("GET", path).size(); }
};

TEST_F(ExistingFilePickers, AttachingReturnsTheTickedFilesAlsoThoseASearchHides) {
    assessmentFiles = Json::array({fileJson("f1", "Roof plan.pdf", "a1", "Smith house"),
                                   fileJson("f2", "Walls.pdf", "a1", "Smith house"),
                                   fileJson("f3", "Tiles.pdf", "a2", "Kitchen"),
                                   fileJson("f4", "Gone.pdf", "a2", "Kitchen")});
    std::vector<std::vector<std::string>> attached;
    auto actions = existingFileSourceActions(scope->ref(), {"f4"}, [&](std::vector<AssessmentFilePtr> files) {
        attached.push_back(idsOf(files));
    });
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].label, "From Assessments");
    EXPECT_EQ(actions[1].label, "From Records");
    actions[0].action(opener);
    ASSERT_TRUE(waitFor([&] { return find("assessment_group_a2") != nullptr; }));
    EXPECT_EQ(text("existing_file_picker_title"), "From Assessments");
    EXPECT_EQ(find("assessment_file_row_f4"), nullptr);
    // Two groups: both start closed.
    EXPECT_EQ(find("assessment_file_row_f1"), nullptr);
    EXPECT_EQ(text("assessment_file_picker_attach_label"), "Attach files");
    EXPECT_FALSE(find("assessment_file_picker_attach")->get_sensitive());
    tap("assessment_group_toggle_a1");
    tap("assessment_group_toggle_a2");
    // f3 is ticked before f1, while the callback is expected to receive f1 first: the order of
    // ticking does not matter.
    tap("assessment_file_row_f3");
    tap("assessment_file_row_f1");
    EXPECT_EQ(text("assessment_file_picker_attach_label"), "Attach 2");
    EXPECT_TRUE(find("assessment_file_picker_attach")->get_sensitive());
    testing_support::typeInto(window, "assessment_file_picker_search", "tiles");
    // The row of f1 vanishing is the sign that the search has taken effect. Attaching before that
    // would not prove that a hidden file stays ticked.
    ASSERT_TRUE(waitFor([&] { return find("assessment_file_row_f1") == nullptr; }));
    EXPECT_NE(find("assessment_file_row_f3"), nullptr);
    testing_support::click(window, "assessment_file_picker_attach");
    ASSERT_TRUE(waitFor([&] { return !attached.empty(); }));
    // The single inner list also shows that the callback ran once, with both files together.
    EXPECT_EQ(attached, (std::vector<std::vector<std::string>>{{"f1", "f3"}}));
    EXPECT_EQ(find("assessment_file_picker"), nullptr);
}

TEST_F(ExistingFilePickers, ALongSectionBuildsOnlyTheRowsInView) {
    for (int i = 0; i < 400; ++i)
        assessmentFiles.push_back(fileJson("f" + std::to_string(1000 + i), "Sheet " + std::to_string(1000 + i) + ".pdf",
                                           "a1", "Tower"));
    auto pick = AssessmentFilePickerDialog::show(opener, scope->ref(), {});
    // The only group starts open.
    ASSERT_TRUE(waitFor([&] { return find("assessment_file_row_f1000") != nullptr; }));
    EXPECT_EQ(text("assessment_group_count"), "400 files");
    // The count covers the row widgets that exist, not the files. The header already reports all
    // 400, so a small number here shows that rows are built for the visible part only.
    const auto rows = testing_support::findAllByName(window, "assessment_file_name").size();
    EXPECT_GT(rows, 0u);
    EXPECT_LT(rows, 100u);
    layer.closeTop();
    ASSERT_TRUE(waitFor([&] { return pick.isDone(); }));
    // Dismissing the dialog finishes the pick without a value, which keeps it distinct from an
    // attached list.
    EXPECT_FALSE(pick.value().has_value());
}

TEST_F(ExistingFilePickers, CloseCancelAndDismissalRunNoCallback) {
    assessmentFiles = Json::array({fileJson("f1", "Roof.pdf", "a1", "Smith house")});
    records = Json::array({recordJson("r1", "{}", "2025-03-05T09:30:00Z")});
    int calls = 0;
    auto actions = existingFileSourceActions(scope->ref(), {}, [&](std::vector<AssessmentFilePtr>) { ++calls; });
    // An empty control stands for dismissal through the layer instead of a button. The same two
    // actions serve all five cases, so each must be able to open its dialog again.
    struct Case {
        int action;
        const char* dialog;
        const char* control;
    };
    for (const Case& c : {Case{0, "assessment_file_picker", "existing_file_picker_close"},
                          Case{0, "assessment_file_picker", "assessment_file_picker_cancel"},
                          Case{1, "record_file_picker", "existing_file_picker_close"},
                          Case{1, "record_file_picker", "record_file_picker_cancel"},
                          Case{1, "record_file_picker", ""}}) {
        actions[std::size_t(c.action)].action(opener);
        ASSERT_TRUE(waitFor([&] { return find(c.dialog) != nullptr; })) << c.dialog;
        if (std::string(c.control).empty())
            layer.closeTop();
        else
            testing_support::click(window, c.control);
        // The next case may wait for a dialog of the same name, and would find this one at once if
        // it were still open.
        ASSERT_TRUE(waitFor([&] { return find(c.dialog) == nullptr; })) << c.control;
    }
    // Gives a late callback the chance to run before the count is checked.
    pumpLoop();
    EXPECT_EQ(calls, 0);
}

TEST_F(ExistingFilePickers, AFailingListShowsTheErrorViewAndRetryReloads) {
    assessmentStatus = 500;
    recordsStatus = 500;
    auto assessmentPick = AssessmentFilePickerDialog::show(opener, scope->ref(), {});
    ASSERT_TRUE(waitFor([&] { return find("existing_file_picker_error") != nullptr; }));
    EXPECT_EQ(text("existing_file_picker_error_message"), "Could not load assessment files");
    // The error view is already showing before the retry, so only a new request in the backend's
    // log proves that the tap reloaded the list.
    const std::size_t before = listings("/go-api/user/assessment-files");
    // A failing retry stays on the error view.
    tap("existing_file_picker_retry");
    ASSERT_TRUE(waitFor([&] { return listings("/go-api/user/assessment-files") > before; }));
    ASSERT_TRUE(waitFor([&] { return find("existing_file_picker_error") != nullptr; }));
    assessmentStatus = 200;
    tap("existing_file_picker_retry");
    ASSERT_TRUE(waitFor([&] { return find("existing_file_picker_empty") != nullptr; }));
    EXPECT_EQ(text("existing_file_picker_empty_message"), "No assessment files available");
    testing_support::click(window, "assessment_file_picker_cancel");
    ASSERT_TRUE(waitFor([&] { return assessmentPick.isDone(); }));
    EXPECT_FALSE(assessmentPick.value().has_value());

    auto recordPick = RecordFilePickerDialog::show(opener, scope->ref(), {});
    // Both dialogs use the same widget names for their error view, so the wait goes by the
    // message, which differs between them.
    ASSERT_TRUE(waitFor([&] { return text("existing_file_picker_error_message") == "Could not load records"; }));
    recordsStatus = 200;
    // The load succeeds and returns two records, but both transcripts are blank. A listing with
    // nothing completed ends in the empty view, just like an empty listing.
    records = Json::array({recordJson("r1", "  ", "2025-03-05T09:30:00Z"), recordJson("r2", "", nullptr)});
    tap("existing_file_picker_retry");
    ASSERT_TRUE(waitFor([&] { return find("existing_file_picker_empty") != nullptr; }));
    EXPECT_EQ(text("existing_file_picker_empty_message"), "No completed records available");
    testing_support::click(window, "record_file_picker_cancel");
    ASSERT_TRUE(waitFor([&] { return recordPick.isDone(); }));
}

TEST_F(ExistingFilePickers, ATappedRecordIsAttachedAlone) {
    DateTime::setLocalTimeZoneForTesting("UTC");
    // The backend sends the undated record first and the dated ones oldest first, so the expected
    // order r3, r2, r1 can only come from sorting. r4 is the newest but is excluded.
    records = Json::array({recordJson("r1", "{}", nullptr), recordJson("r2", "{}", "2025-03-05T09:30:00Z"),
                           recordJson("r3", "{}", "2025-03-06T09:30:00Z"), recordJson("r4", "{}", "2025-03-07T09:30:00Z")});
    std::vector<std::vector<std::string>> attached;
    auto actions = existingFileSourceActions(scope->ref(), {"r4"}, [&](std::vector<AssessmentFilePtr> files) {
        attached.push_back(idsOf(files));
    });
    actions[1].action(opener);
    // If the wait fails, the streamed text tells which view was on screen instead.
    ASSERT_TRUE(waitFor([&] { return find("record_row_r1") != nullptr; }))
        << (find("record_file_picker_list") ? "list" : "no list") << " "
        << (find("record_file_picker_loading") ? "loading" : "") << (find("existing_file_picker_empty") ? "empty" : "")
        << (find("existing_file_picker_error") ? "error" : "");
    EXPECT_EQ(find("record_row_r4"), nullptr);
    std::vector<std::string> names;
    for (auto* widget : testing_support::findAllByName(window, "record_row_name"))
        names.push_back(static_cast<Gtk::Label*>(widget)->get_text());
    EXPECT_EQ(names, (std::vector<std::string>{"Record r3", "Record r2", "Record r1"}));
    // The rows share this name and the lookup gives the first one, r3. Its record has only a date,
    // so the subtitle is the date alone.
    EXPECT_EQ(text("record_row_subtitle"), "Thu, Mar 6");
    // No attach button is pressed here: one tap on a row both chooses the record and ends the
    // dialog.
    tap("record_row_r2");
    ASSERT_TRUE(waitFor([&] { return !attached.empty(); }));
    EXPECT_EQ(attached, (std::vector<std::vector<std::string>>{{"r2"}}));
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

}  // namespace
