// The memory views' rules that need no display: columns, the preview's
// place, the search filter, the review rows and the link chips' texts.
#include "vondi_common/memory/widgets/memory_view_layout.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

Memory memory(std::string id, std::string name, std::string content, std::string description = "") {
    Memory m;
    m.id = std::move(id);
    m.name = std::move(name);
    m.content = std::move(content);
    m.description = std::move(description);
    return m;
}

TEST(MemoryGrid, ColumnsFollowTheUsableWidth) {
    const struct {
        double width;
        int columns;
    } cases[] = {{0, 1}, {731, 1}, {732, 2}, {1060, 3}, {1460, 4}, {3000, 4}};
    for (const auto& c : cases) EXPECT_EQ(memoryGridColumns(c.width), c.columns) << c.width;
    // One card gets the width less 32: 731 - 32 = 699. Two cards share what is left after a
    // further 12 between them: (732 - 32 - 12) / 2 = 344. At a width of 10 the result would be
    // negative and is held at 0.
    EXPECT_DOUBLE_EQ(memoryCardWidth(731, 1), 699);
    EXPECT_DOUBLE_EQ(memoryCardWidth(732, 2), 344);
    EXPECT_DOUBLE_EQ(memoryCardWidth(10, 1), 0);
}

TEST(MemoryGrid, TheFilterDropsHiddenNamesAndMatchesNameOrContentOnly) {
    const std::vector<Memory> memories = {memory("1", "Roof Pitch", "Thirty degrees"),
                                          memory("2", "memory-fingerprints", "roof"),
                                          memory("3", "Gutters", "Check the ROOF drains"),
                                          memory("4", "Tiles", "Clay", "roof material")};
    const std::set<std::string> hidden = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};
    EXPECT_EQ(memorySearchQuery("  RooF \t"), "roof");
    // The results are indexes into the list, not ids: 0 and 2 stand for memories "1" and "3".
    // Memory "2" has "roof" as its content but is dropped for its name.
    EXPECT_EQ(filterMemories(memories, hidden, "roof"), (std::vector<std::size_t>{0, 2}));
    // An empty query matches everything that is not hidden.
    EXPECT_EQ(filterMemories(memories, hidden, ""), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_TRUE(filterMemories(memories, hidden, "material").empty());
}

TEST(MemoryGrid, CardTextsNameTheOriginAndDateOnlyTheJobBrief) {
    const struct {
        const char* name;
        const char* origin;
        bool refreshed;
        const char* originLabel;
        bool asOf;
    } cases[] = {{"JOB_BRIEF", "SYSTEM", true, "System", true}, {"JOB_BRIEF", "DREAM", false, "Inferred", false},
                 {"Job brief", "HUMAN", true, "You", false}, {"Rates", "AGENT_V2", true, "Agent", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + c.origin);
        Memory m = memory("1", c.name, "<b>not markup</b>");
        m.origin = c.origin;
        m.updatedAt = DateTime::utc(2026, 1, 6, 10);
        if (c.refreshed) m.refreshedThrough = DateTime::utc(2026, 1, 9, 4, 45);
        const MemoryCardTexts texts = memoryCardTexts(m);
        EXPECT_EQ(texts.origin, c.originLabel);
        EXPECT_EQ(texts.asOf.empty(), !c.asOf);
        if (c.asOf) EXPECT_EQ(texts.asOf, "As of " + memoryDateText(*m.refreshedThrough));
        EXPECT_EQ(texts.updated, "Updated " + memoryDateText(m.updatedAt));
        // The content is passed on unchanged, so whatever shows it must not take it for markup.
        EXPECT_EQ(texts.content, "<b>not markup</b>");
    }
}

TEST(MemoryPreview, OpensBelowUnlessTheRoomBelowIsTheSmaller) {
    const struct {
        const char* what;
        MemoryPreviewRect card;
        double overlayWidth, overlayHeight;
        MemoryPreviewPlacement expected;
    } cases[] = {
        {"narrow card near the top", {100, 50, 150, 100}, 1200, 800, {100, 280, 350, true, 154}},
        {"near the bottom", {100, 600, 300, 150}, 1200, 800, {100, 300, 350, false, 596}},
        {"little room either side goes below when below is at least 200",
         {100, 300, 300, 292}, 1200, 800, {100, 300, 200, true, 596}},
        {"wide card capped at 500 and pulled left", {900, 50, 600, 100}, 1200, 800, {692, 500, 350, true, 154}},
        {"window narrower than 296", {0, 10, 100, 40}, 250, 800, {8, 234, 350, true, 54}},
    };
    // In the third case 208 px are free under the card and 300 above, yet it opens below, with a
    // height limit of 200. The wide card's preview is moved left to keep 8 px from the right edge:
    // 1200 - 500 - 8 = 692. In the 250 px window 8 px are kept on both sides, which leaves 250 -
    // 16 = 234, less than the usual minimum.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryPreviewPlacement p = placeMemoryPreview(c.card, c.overlayWidth, c.overlayHeight);
        EXPECT_DOUBLE_EQ(p.left, c.expected.left);
        EXPECT_DOUBLE_EQ(p.width, c.expected.width);
        EXPECT_DOUBLE_EQ(p.maxHeight, c.expected.maxHeight);
        EXPECT_EQ(p.below, c.expected.below);
        EXPECT_DOUBLE_EQ(p.edge, c.expected.edge);
    }
}

TEST(MemoryReviewRows, TextsDecisionsAndOrder) {
    MemoryReviewQueue queue;
    Memory board = memory("m1", "Site access", "Gate code at the office");
    board.origin = "DREAM";
    board.reviewState = "NEEDS_REVIEW";
    board.boardUid = "b1";
    // Has fractions of a second and an offset, and the row must hand back this very text, so it
    // cannot be rebuilt from a parsed date.
    board.updatedAtText = "2026-01-06T10:00:00.123456+13:00";
    Memory company = memory("m2", "Margins", "Keep 12 %");
    company.origin = "SOMETHING";
    queue.memories = {board, company};
    MemoryFragment fragment;
    fragment.id = "f1";
    fragment.memoryName = "Site access";
    fragment.origin = "AGENT";
    fragment.content = "Also the side gate";
    fragment.createdAt = DateTime::utc(2026, 3, 4, 15, 7);
    queue.fragments = {fragment};
    MemoryClaim claim;
    claim.id = "c1";
    claim.record = "Client";
    claim.heading = "Prefers";
    claim.claim = "Quotes by mail";
    claim.support = 3;
    queue.claims = {claim};

    // Fixes the zone so that 15:07 UTC reads as 3:07 PM on any machine. It is put back before the
    // first assertion, because a failed ASSERT leaves the test at once.
    DateTime::setLocalTimeZoneForTesting("UTC");
    const std::vector<MemoryReviewRow> rows = memoryReviewRows(queue, /*canReview=*/false);
    DateTime::setLocalTimeZoneForTesting(std::nullopt);
    // Rows come in a fixed order: memories, then fragments, then claims.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].subtitle, "Inferred · needs_review");
    // Even with canReview false, this memory, which has a boardUid and needs review, takes
    // decisions. The second memory has neither and takes none.
    EXPECT_TRUE(rows[0].decisions);
    EXPECT_EQ(rows[0].expectedUpdatedAt, board.updatedAtText);
    // The origin "SOMETHING" is not a known one and falls back to "Agent".
    EXPECT_EQ(rows[1].subtitle, "Agent · active");
    EXPECT_FALSE(rows[1].decisions);
    EXPECT_EQ(rows[2].title, "Site access");
    EXPECT_EQ(rows[2].subtitle, "Merge proposal · agent · Mar 4, 2026 3:07 PM");
    EXPECT_TRUE(rows[2].decisions);
    EXPECT_EQ(rows[2].kind, MemoryReviewKind::fragment);
    // A fragment's row has no expected update time, unlike the row of a memory.
    EXPECT_FALSE(rows[2].expectedUpdatedAt);
    EXPECT_EQ(rows[3].title, "Client: Prefers");
    EXPECT_EQ(rows[3].subtitle, "Inferred · 3 observations");
    EXPECT_FALSE(rows[3].decisions);
    // The same claim takes decisions once canReview is true, so for claims that flag decides.
    EXPECT_TRUE(memoryReviewRows(queue, true)[3].decisions);
}

TEST(MemoryLinkChip, LabelsKeysAndTooltips) {
    MemoryLink link;
    link.kind = MemoryLinkKind::supersedes;
    link.otherUid = "m7";
    link.otherName = "Old rates";
    // The link starts as incoming, so the label is read from the other memory's side. Setting
    // outgoing turns it round.
    EXPECT_STREQ(memoryLinkLabel(link), "Superseded by");
    link.outgoing = true;
    EXPECT_STREQ(memoryLinkLabel(link), "Supersedes");
    // The key is built from the other memory's uid and the kind.
    EXPECT_EQ(memoryLinkChipKey(link), "memory-link-m7-SUPERSEDES");
    EXPECT_EQ(memoryLinkTooltip(link), "");
    // A single piece of evidence adds no line to the tooltip; a count of 3 does.
    link.evidenceCount = 1;
    link.otherDescription = "Rates of 2025";
    EXPECT_EQ(memoryLinkTooltip(link), "Rates of 2025");
    link.evidenceCount = 3;
    link.reason = "Newer schedule";
    // The parts come as reason, description and count, with a blank line between them. Parts that
    // are empty leave no gap, as the shorter tooltips above show.
    EXPECT_EQ(memoryLinkTooltip(link), "Newer schedule\n\nRates of 2025\n\nAsserted 3 times independently.");
}

}  // namespace
