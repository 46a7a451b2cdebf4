// The uncounted-marks chip with its tray and the decisions on Oxa's filings,
// and the unsourced-items chip with its list.
#include "engine/state/scopes.h"
#include "app/screens/assessments/tender/widgets/tests/navigator_fixture.h"
#include "app/screens/assessments/tender/widgets/uncounted_marks_chip.h"
#include "app/screens/assessments/tender/widgets/unsourced_items_chip.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/uncounted_marks_provider.h"

#include <gtkmm/button.h>

using namespace quillory;
using namespace quillory::navigator_testing;

namespace {

// The reading and reason are the same for each mark, so tests vary the id, label and proposal.
// Without a proposal the key is left out altogether rather than set to null.
Json markJson(const std::string& id, const std::string& label, std::optional<std::string> proposal = std::nullopt) {
    Json mark{{"annotationId", id}, {"label", label}, {"fileName", "plan.pdf"}, {"page", 2},
              {"reason", "headings_only"}, {"reading", Json{{"value", 12.5}, {"unit", "m"}}}};
    if (proposal) mark["stagedProposalId"] = *proposal;
    return mark;
}

// Two top-level items; the first holds an unsourced group holding an unsourced line.
Json treeJson() {
    // Built from the inside out, because each parent takes a copy of its children when it is made.
    Json leaf{{"id", "li-3"}, {"name", "Skirting"}, {"quantity", 4}, {"unit", "ea"}};
    Json group{{"id", "li-2"}, {"name", "Walls"}, {"quantity", 2.5}, {"childLineItems", Json::array({leaf})}};
    Json top{{"id", "li-1"}, {"name", "Ground floor"}, {"childLineItems", Json::array({group})}};
    // This item has no entry in quantitySources, and that is not the same as "none": it must not
    // be reported.
    Json unlisted{{"id", "li-4"}, {"name", "Roof"}};
    Json nameless{{"id", "li-5"}};
    // Three ids are "none", so the chip counts 3. The top item li-1 has a formula and is not
    // counted, though it still lends its name to the group below it.
    return Json{{"allItems", Json::array({top, unlisted, nameless})},
                {"quantitySources", Json{{"li-1", "formula"}, {"li-2", "none"}, {"li-3", "none"}, {"li-5", "none"}}}};
}

// The request handlers capture the fixture and read its fields when a request arrives. Changing a
// field therefore affects the next request, not an answer already delivered.
class FilingChipsTest : public RailTest {
protected:
    Json marks = Json::array();
    Reply marksReply = Reply::json(200, Json::object());
    bool marksFail = false;
    // A result entry without an "error" key counts as success; a refusal adds that key to the same
    // 200 answer.
    Reply decisionReply = Reply::json(200, Json{{"results", Json::array({Json{{"proposalId", "p1"}}})}});
    engine::Duration decisionDelay{0};
    std::vector<std::string> filedMarks;
    int refreshes = 0;
    std::vector<std::string> opened;

    void SetUp() override {
        RailTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // stop by itself before using the backend.
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:id/uncounted-marks", [this](const LoggedRequest&) {
            if (marksFail) return Reply::json(500, Json{{"error", "down"}});
            return Reply::json(200, Json{{"marks", marks}});
        });
        backend.on("POST", "/go-api/pm/projects/:id/proposals/decisions",
                   [this](const LoggedRequest&) { return decisionReply.after(decisionDelay); });
        backend.on("GET", "/go-api/assessments/:id/line-items-tree",
                   [](const LoggedRequest&) { return Reply::json(200, treeJson()); });
    }

    // The first callback records which mark was chosen for filing, the second counts refreshes, so
    // tests can tell filing from deciding.
    UncountedMarksChip* showMarksChip() {
        auto* chip = Gtk::make_managed<UncountedMarksChip>(
            scope->ref(), "a1", [this](const UncountedMark& mark) { filedMarks.push_back(mark.annotationId); },
            [this] { ++refreshes; });
        showInWindow(*chip, 900, 700);
        return chip;
    }
    // Waits for both the chip and its exact label, found under the chip's name plus "_label",
    // because the count arrives with an asynchronous answer.
    bool chipReads(std::string_view name, const std::string& text) {
        return advanceUntil([&] { return shows(name) && textOf(std::string(name) + "_label") == text; });
    }
    // Returns void because ASSERT_TRUE needs that. The chip must already be on screen, since the
    // lookup is dereferenced unchecked.
    void openTray() {
        testing_support::tap(*find("uncounted_marks_chip"));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("uncounted_marks_tray"); }));
    }
    // The assessment id "a1" stands in the project position of the path, so this also checks which
    // id the chip sends.
    std::vector<Json> decisionBodies() {
        std::vector<Json> out;
        for (const auto& request : backend.requestsTo("POST", "/go-api/pm/projects/a1/proposals/decisions")) {
            out.push_back(Json::parse(request.body));
        }
        return out;
    }
    bool toasted(const std::string& text) {
        return testing_support::pumpUntil([&] {
            for (const auto& shown : toastTexts()) {
                if (shown == text) return true;
            }
            return false;
        });
    }
};

TEST_F(FilingChipsTest, UncountedRowsSayWhereWhatAndWhyOfEachMark) {
    UncountedMark mark = UncountedMark::fromJson(markJson("m1", "Bedroom 2"));
    // The reason code "headings_only" becomes readable wording, and 12.5 is shown with two
    // decimals.
    EXPECT_EQ(uncountedMarkSubtitle(mark), "plan.pdf p2 · 12.50 m · Linked to headings only");
    // A reason with no wording of its own is shown as it stands instead of being dropped.
    mark.reasonText = "gone_fishing";
    mark.stagedProposalId = "p1";
    EXPECT_EQ(uncountedMarkSubtitle(mark), "plan.pdf p2 · 12.50 m · gone_fishing · Oxa proposed a filing for review");
    // An empty reason loses its separator as well, so the line ends cleanly after the reading.
    mark.reasonText = "";
    mark.stagedProposalId.reset();
    EXPECT_EQ(uncountedMarkSubtitle(mark), "plan.pdf p2 · 12.50 m");
    mark.label = "";
    // An unlabelled mark is named by its annotation id, which is why later tests see "m1" or "m2"
    // as a title.
    EXPECT_EQ(uncountedMarkName(mark), "m1");
    EXPECT_EQ(toString(UncountedMarkAction::approveOxasFiling), "UncountedMarkAction.approveOxasFiling");
}

TEST_F(FilingChipsTest, TheMarksChipCountsHidesWhenEmptyAndKeepsItsListOnAFailure) {
    marks = Json::array();
    // The chip is hidden while loading too, so its absence proves nothing until the provider holds
    // a value.
    showMarksChip();
    // An empty list once loaded, not merely the load still under way.
    ASSERT_TRUE(advanceUntil([&] { return container->read(uncountedMarksProvider("a1")).hasValue(); }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(find("uncounted_marks_chip")) << "empty";
    closeWindow();

    marks = Json::array({markJson("m1", "A"), markJson("m2", "B"), markJson("m3", "")});
    // Drops the loaded empty list, so the next chip starts from loading rather than from a stale
    // value.
    container->invalidate(uncountedMarksProvider("a1"));
    EXPECT_FALSE(find("uncounted_marks_chip"));
    showMarksChip();
    EXPECT_FALSE(find("uncounted_marks_chip")) << "still loading";
    ASSERT_TRUE(chipReads("uncounted_marks_chip", "3 not counted yet"));

    // Set before the version change so that the reload it triggers gets the 500 answer.
    marksFail = true;
    notifyLineItemsVersionChanged(scope->ref());
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(advanceUntil([&] { return backend.requestsTo("GET", "/go-api/assessments/a1/uncounted-marks").size() >= 2; }));
    testing_support::pumpUntilIdle();
    // A failed reload must leave the last good count of 3 in place.
    EXPECT_TRUE(chipReads("uncounted_marks_chip", "3 not counted yet"));
}

TEST_F(FilingChipsTest, ARowTapFilesAndItsButtonsDecideOxasFiling) {
    // One mark has a proposal and a label, the other has neither, so a single tray covers both
    // kinds of row.
    marks = Json::array({markJson("m1", "Bedroom 2", "p1"), markJson("m2", "")});
    showMarksChip();
    ASSERT_TRUE(chipReads("uncounted_marks_chip", "2 not counted yet"));
    openTray();
    EXPECT_EQ(textOf("uncounted_marks_tray_title"), "Not counted yet");
    EXPECT_EQ(textOf("uncounted_mark_m2_title"), "m2");
    EXPECT_EQ(textOf("uncounted_mark_m2_trailing"), "File");
    EXPECT_TRUE(find("uncounted_mark_approve_m1"));
    EXPECT_FALSE(find("uncounted_mark_approve_m2"));

    // The row of a mark with a proposal still files through the card.
    testing_support::tap(*find("uncounted_mark_m1"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return filedMarks.size() == 1; }));
    EXPECT_EQ(filedMarks[0], "m1");
    // Tapping the row must not decide the proposal, so no decision request may have been sent yet.
    EXPECT_TRUE(decisionBodies().empty());

    openTray();
    testing_support::tap(*find("uncounted_mark_approve_m1"));
    ASSERT_TRUE(toasted("Filed Bedroom 2 as Oxa proposed"));
    EXPECT_EQ(refreshes, 1);
    // The backend still serves m1 with proposal p1 after the approval, so the same row can be used
    // for the discard.
    openTray();
    testing_support::tap(*find("uncounted_mark_discard_m1"));
    ASSERT_TRUE(toasted("Discarded Oxa's filing for Bedroom 2"));
    EXPECT_EQ(refreshes, 2);
    const auto bodies = decisionBodies();
    ASSERT_EQ(bodies.size(), 2u);
    // Comparing the dumped text fixes the whole body, including key order and the absence of extra
    // fields.
    EXPECT_EQ(bodies[0].dump(), R"({"decisions":[{"proposalId":"p1","gesture":"APPROVE"}]})");
    EXPECT_EQ(bodies[1].dump(), R"({"decisions":[{"proposalId":"p1","gesture":"REJECT"}]})");
}

TEST_F(FilingChipsTest, RefusedAndFailedDecisionsToastAndRefreshNothing) {
    marks = Json::array({markJson("m1", "", "p7")});
    UncountedMarksChip* chip = showMarksChip();
    ASSERT_TRUE(chipReads("uncounted_marks_chip", "1 not counted yet"));
    // Parsed from the same JSON the chip loaded, so the decision can be called directly without
    // going through the tray.
    const UncountedMark mark = UncountedMark::fromJson(markJson("m1", "", "p7"));

    // A refusal arrives as a 200 answer with an error in its result entry, so the HTTP status
    // alone does not tell success.
    decisionReply = Reply::json(200, Json{{"results", Json::array({Json{{"proposalId", "p7"}, {"error", "stale"}}})}});
    auto refused = chip->decideOxasFiling(mark, true);
    ASSERT_TRUE(toasted("Oxa's filing for m1: stale"));

    // This time the request itself fails, which takes a different toast wording and also writes a
    // log line.
    decisionReply = Reply::json(500, Json{{"error", "boom"}});
    auto failed = chip->decideOxasFiling(mark, false);
    ASSERT_TRUE(advanceUntil([&] { return failed.isDone(); }));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        for (const auto& text : toastTexts()) {
            // Calling rfind with position 0 tests for a prefix; the error detail after it is left
            // open.
            if (text.rfind("Could not decide Oxa's filing for m1: ", 0) == 0) return true;
        }
        return false;
    }));
    // The log names the proposal, p7, while the toast names the mark, m1.
    EXPECT_TRUE(loggedContaining("Deciding Oxa's filing p7 failed: "));
    EXPECT_EQ(refreshes, 0);
}

TEST_F(FilingChipsTest, ADecisionAnsweringAfterTheChipWentStillRefreshes) {
    marks = Json::array({markJson("m1", "A", "p1")});
    UncountedMarksChip* chip = showMarksChip();
    ASSERT_TRUE(chipReads("uncounted_marks_chip", "1 not counted yet"));
    // Keeps the answer pending long enough for the chip to be removed in between.
    decisionDelay = std::chrono::seconds(2);
    engine::unawaited(chip->decideOxasFiling(UncountedMark::fromJson(markJson("m1", "A", "p1")), true));
    // The request must have gone out before the chip is deleted, or the test would not cover an
    // answer that arrives late.
    ASSERT_TRUE(advanceUntil([&] { return !decisionBodies().empty(); }));
    holder->remove(*chip);
    delete chip;
    testing_support::pumpUntilIdle();
    // The decision changed data on the backend, so the refresh must run without the chip, and the
    // callback must not depend on the chip being alive.
    ASSERT_TRUE(advanceUntil([&] { return refreshes == 1; }));
    // With the chip gone, the outcome is not announced.
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(FilingChipsTest, UnsourcedItemsFollowTheTreeParentFirst) {
    // The walk visits a parent before its children and carries the direct parent's name: li-3 sits
    // under "Walls", not "Ground floor". The top-level li-5 has no parent name.
    const auto items = unsourcedItems(LineItemsGroupedData::fromJson(treeJson()));
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].lineItem->id, "li-2");
    EXPECT_EQ(items[0].parentName, "Ground floor");
    EXPECT_EQ(items[1].lineItem->id, "li-3");
    EXPECT_EQ(items[1].parentName, "Walls");
    EXPECT_EQ(items[2].lineItem->id, "li-5");
    EXPECT_EQ(items[2].parentName, std::nullopt);
    // Without a unit 2.5 reads "2.50", while 4 with the unit "ea" reads "4 ea" without decimals.
    EXPECT_EQ(unsourcedItemSubtitle(items[0]), "Ground floor · 2.50");
    EXPECT_EQ(unsourcedItemSubtitle(items[1]), "Walls · 4 ea");
    // Neither parent nor quantity is present, so the subtitle is empty and has no stray separator.
    EXPECT_EQ(unsourcedItemSubtitle(items[2]), "");
}

TEST_F(FilingChipsTest, TheUnsourcedChipOpensTheListAndARowOpensItsItem) {
    auto* chip = Gtk::make_managed<UnsourcedItemsChip>(
        scope->ref(), "a1", [this](const vondi::LineItemPtr& item) { opened.push_back(item->id); });
    showInWindow(*chip, 900, 700);
    // Checked before any answer is processed, so the chip must not appear early with a count of
    // zero.
    EXPECT_FALSE(find("unsourced_items_chip")) << "still loading";
    ASSERT_TRUE(chipReads("unsourced_items_chip", "3 with no source"));
    testing_support::tap(*find("unsourced_items_chip"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shows("unsourced_items_list"); }));
    EXPECT_EQ(textOf("unsourced_items_list_title"), "No source");
    // A nameless item is titled by its id.
    EXPECT_EQ(textOf("unsourced_item_li-5_title"), "li-5");
    EXPECT_EQ(textOf("unsourced_item_li-3_subtitle"), "Walls · 4 ea");
    EXPECT_EQ(textOf("unsourced_item_li-3_trailing"), "Open");
    testing_support::tap(*find("unsourced_item_li-3"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], "li-3");
    // Choosing a row closes the list as well as reporting the item.
    EXPECT_FALSE(find("unsourced_items_list"));
}

}  // namespace
