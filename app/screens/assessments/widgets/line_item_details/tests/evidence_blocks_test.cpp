// The code compliance list with its details dialog, the sources and the
// grounding block.

#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"
#include "line_item_details_fixture.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gdk/gdkkeysyms.h>

namespace quillory::details_testing {
namespace {

using vondi::CodeCompliance;
using vondi::LineItemCitation;

// Counts the dialogs the layers report open, as the popup route observer hears them.
struct OpenPopups : engine::ui::PopupListener {
    // Signed, so a close reported without its open would show as -1 rather than pass as no popup.
    int open = 0;
    void popupOpened(const void*, std::uint64_t, engine::ui::PopupKind) override { ++open; }
    void popupClosed(const void*, std::uint64_t, engine::ui::PopupKind) override { --open; }
};

// Items are built from JSON and parsed as server data would be, so a field left out of the JSON
// tests the missing case.
class EvidenceBlocksTest : public DetailsBlocksTest {
protected:
    // The code follows the id, so "c0" gives the title "Code c0" and a tile can be matched to its
    // record by text alone.
    static Json compliance(const std::string& id) { return Json::object({{"id", id}, {"code", "Code " + id}}); }
    // The ids run from c0 in list order and the item is i1 whatever the count, so widget names
    // that end in the item id stay the same between calls.
    LineItemPtr withCompliances(int count) {
        Json list = Json::array();
        for (int i = 0; i < count; ++i) list.push_back(compliance("c" + std::to_string(i)));
        return item("i1", Json::object({{"codeCompliances", list}}));
    }
    // Counts only mapped titles, so a record that is built but kept hidden does not appear. The
    // cast is to a reference: a widget of that name that is not a DocText throws and fails the
    // test instead of being skipped.
    static std::vector<std::string> seenTiles(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (Gtk::Widget* title : findAllByName(root, "doc_record_title")) {
            if (title->get_mapped()) out.push_back(dynamic_cast<vondi::DocText&>(*title).visibleText());
        }
        return out;
    }
};

// Each case turns one compliance entry into a record and checks its texts, then builds the tag
// widgets to check what they draw.
TEST_F(EvidenceBlocksTest, ComplianceRecordsTagTheirCategoryAndStatus) {
    const auto& scheme = theme().colorScheme;
    struct Tag {
        std::string label;
        char32_t icon;
        vondi::Argb color;
    };
    // A description is trimmed and a blank one gives no subtitle. With no category the tag reads
    // "General", while a given one is shown in lower case, so "GENERAL" becomes "general". A
    // status adds a second tag with an icon and a colour of its own; without one there is a single
    // tag.
    const struct {
        Json fields;
        std::optional<std::string> subtitle;
        std::vector<Tag> tags;
    } cases[] = {
        {Json::object({{"description", "  Weathertightness "}}), "Weathertightness", {{"General", 0, scheme.primary}}},
        {Json::object({{"description", "   "}, {"category", "SPECIFIC"}}), std::nullopt, {{"specific", 0, scheme.primary}}},
        {Json::object({{"category", "GENERAL"}, {"status", "COMPLIANT"}}), std::nullopt,
         {{"general", 0, scheme.primary}, {"Compliant", 0xE07C, 0xFF10B981u}}},
        {Json::object({{"status", "NON_COMPLIANT"}}), std::nullopt,
         {{"General", 0, scheme.primary}, {"Non-compliant", 0xE084, scheme.error}}},
        {Json::object({{"status", "REQUIRED"}}), std::nullopt,
         {{"General", 0, scheme.primary}, {"Required", 0xE087, 0xFFF59E0Bu}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields.dump());
        // The case table is const, so the shared id and code go into a copy.
        Json json = c.fields;
        json["id"] = "c1";
        json["code"] = "E2/AS1";
        const vondi::DocRecord record = complianceRecord(theme(), CodeCompliance::fromJson(json));
        EXPECT_EQ(record.title, "E2/AS1");
        EXPECT_EQ(record.subtitle, c.subtitle);
        EXPECT_EQ(record.icon, std::optional<char32_t>(0xE212));
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(record.tags.size(), c.tags.size());
        for (std::size_t i = 0; i < c.tags.size(); ++i) {
            // A record holds functions that build its tags, not widgets. The one built here is put
            // in no container, so the unique_ptr has to free it.
            std::unique_ptr<Gtk::Widget> built(record.tags[i]());
            auto& tag = dynamic_cast<vondi::DocTag&>(*built);
            EXPECT_EQ(tag.label().visibleText(), c.tags[i].label);
            // A tag without an icon is read as 0, the value the table uses for none.
            EXPECT_EQ(tag.icon() ? vondi::docIconCodePoint(*tag.icon()) : 0, c.tags[i].icon);
            EXPECT_EQ(tag.foreground(), c.tags[i].color);
        }
    }
}

TEST_F(EvidenceBlocksTest, TheListShowsThreeAndDetailsOpensTheDialogOrTheHostsView) {
    // Five records are given so that the cut to three shows: c3 and c4 must be missing from the
    // list and present in the dialog.
    auto& list = place(buildCodeCompliancesList(context(withCompliances(5))));
    EXPECT_NE(findByName(list, "line_item_details_compliance_i1"), nullptr);
    EXPECT_EQ(seenTiles(list), (std::vector<std::string>{"Code c0", "Code c1", "Code c2"}));

    auto popups = std::make_shared<OpenPopups>();
    // Kept for the whole test, and added before the first press so that the opening is counted.
    const engine::Subscription listening = engine::ui::addPopupListener(popups);
    press("line_item_details_compliance_details");
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(popups->open, 1);
    EXPECT_EQ(text("line_item_details_compliance_dialog_title"), "Code Compliance Details");
    auto& box = named<Gtk::Widget>("line_item_details_compliance_dialog_content");
    // A GTK widget reports a width of 1 until it is first laid out, so the size can be read only
    // after this wait.
    ASSERT_TRUE(pumpUntil([&] { return box.get_allocated_width() > 1; }));
    EXPECT_EQ(box.get_allocated_width(), 500);
    EXPECT_EQ(box.get_allocated_height(), 400);
    // The dialog has no limit of three: all five records are mapped.
    EXPECT_EQ(seenTiles(box).size(), 5u);
    press("line_item_details_compliance_dialog_close");
    EXPECT_FALSE(dialogOpen());
    // Back to 0, so the close was reported as well as the opening.
    EXPECT_EQ(popups->open, 0);

    // The keyboard: Enter on Details opens it, Escape closes it.
    testing_support::DisplayFocusChangesIgnored focus;
    ASSERT_TRUE(tabTo("line_item_details_compliance_details"));
    auto& details = named<Gtk::Button>("line_item_details_compliance_details");
    // One driver serves every key press below, including those meant for the dialog once it is
    // open.
    auto keys = testing_support::InputDriver::of(details);
    keys.key(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return dialogOpen(); }));
    keys.key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !dialogOpen(); }));
    // Close is reached with Tab and pressed with Enter.
    ASSERT_TRUE(tabTo("line_item_details_compliance_details"));
    keys.key(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return dialogOpen(); }));
    ASSERT_TRUE(tabTo("line_item_details_compliance_dialog_close"));
    keys.key(GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] { return !dialogOpen(); }));

    // A host without a dialog layer above it opens nothing.
    Gtk::Window bare;
    // The box sits straight in a plain window, with no overlay layer among its parents for a
    // dialog to go to.
    auto* bareHost = Gtk::manage(new Gtk::Box());
    bare.add(*bareHost);
    auto unlayered = context(withCompliances(1));
    unlayered.dialogParent = bareHost;
    showViewFullDetailsDialog(unlayered);
    settleUi();
    // dialogOpen() asks the fixture's own layer, so this also shows that the dialog did not fall
    // back to that window.
    EXPECT_FALSE(dialogOpen());

    int hostViews = 0;
    auto ctx = context(withCompliances(1));
    // With this callback set, the same Details button calls the host and leaves the built-in
    // dialog closed.
    ctx.onViewComplianceDetails = [&] { ++hostViews; };
    auto& hosted = place(buildLiveCompliance(ctx));
    EXPECT_EQ(labelsNamed(hosted, "line_item_details_heading"), std::vector<std::string>{"Code compliance"});
    testing_support::tap(*findByName(hosted, "line_item_details_compliance_details"));
    settleUi();
    EXPECT_EQ(hostViews, 1);
    EXPECT_FALSE(dialogOpen());
}

// A source needs two things to be tappable: a file to go to and a callback to take it there. The
// document has a file and the note has none, so only the document with the callback set gets an
// onTap.
TEST_F(EvidenceBlocksTest, SourcesAreTappableOnlyWhenTheyCanBeJumpedTo) {
    LineItemCitation file("s1");
    file.type = "document";
    file.label = "Product data sheet";
    file.fileId = "f1";
    LineItemCitation note("s2");
    note.type = "note";
    note.label = "Site note";
    std::vector<std::string> jumped;
    // The first pass has no callback and checks the records only; the second also builds the block
    // and taps it.
    for (bool withJump : {false, true}) {
        SCOPED_TRACE(withJump);
        auto ctx = context(item("i1", Json::object()));
        ctx.nonMeasurementSources = {file, note};
        if (withJump) ctx.onJumpToCitation = [&](const LineItemCitation& c) { jumped.push_back(c.id); };
        EXPECT_EQ(sourceRecord(ctx, file).onTap != nullptr, withJump);
        EXPECT_EQ(sourceRecord(ctx, note).onTap, nullptr);
        EXPECT_EQ(sourceRecord(ctx, file).key, std::optional<std::string>("line_item_details_source_s1"));
        if (!withJump) continue;
        auto& block = place(buildSources(ctx));
        EXPECT_EQ(labelsNamed(block, "line_item_details_heading"), std::vector<std::string>{"Sources · 2"});
        EXPECT_NE(findByName(block, "line_item_details_sources_i1"), nullptr);
        auto* tile = findByName(block, "line_item_details_source_s1");
        ASSERT_NE(tile, nullptr);
        // The note's row is there but has no tap target inside it. That leaves a single
        // "doc_record_tap" in the block, which the search by name and the Tab walk below rely on.
        EXPECT_EQ(findByName(*findByName(block, "line_item_details_source_s2"), "doc_record_tap"), nullptr);
        testing_support::tap(*findByName(*tile, "doc_record_tap"));
        settleUi();
        // The keyboard reaches the same row.
        testing_support::DisplayFocusChangesIgnored focus;
        ASSERT_TRUE(tabTo("doc_record_tap"));
        testing_support::InputDriver::of(block).key(GDK_KEY_Return);
        settleUi();
    }
    // One entry comes from the tap and one from Enter, both for the document.
    EXPECT_EQ(jumped, (std::vector<std::string>{"s1", "s1"}));
}

TEST_F(EvidenceBlocksTest, GroundingShowsTheAxesTheConfidenceAndTheAssumption) {
    const LineItemGroundingAxis rate{LineItemGroundingBand::inferred, "From last quarter"};
    auto rateOnly = context(item("i1", Json::object({{"confidenceScore", 72.6}})));
    // The empty first axis adds no label, so the list below goes from the heading straight to
    // "Rate". The score 72.6 is shown as 73.
    rateOnly.groundingSummary.emplace(std::nullopt, rate, LineItemGroundingBand::inferred);
    auto& block = place(buildGrounding(rateOnly));
    EXPECT_EQ(labels(block),
              (std::vector<std::string>{"Grounding", "Rate", "Inferred", "From last quarter", "Confidence 73 / 100"}));

    auto assumed = context(item("i2", Json::object()));
    assumed.assumptionBlock = AssumptionBlock{"Standard ceiling height", "Drawing A-101", std::nullopt, "Medium"};
    auto& second = place(buildGrounding(assumed));
    EXPECT_EQ(labelsNamed(second, "line_item_details_heading"), std::vector<std::string>{"Grounding"});
    EXPECT_EQ(labelsNamed(second, "line_item_details_assumption_line"),
              (std::vector<std::string>{"Assumption: Standard ceiling height", "Based on: Drawing A-101",
                                        "Confidence: Medium"}));

    // Without a summary, an assumption or a score there is no block at all, not an empty one with
    // a heading.
    EXPECT_EQ(buildGrounding(context(item("i3", Json::object()))), nullptr);

    // Halves round up, and a score far out of range still reads as a number.
    const std::pair<double, const char*> scores[] = {{72.5, "Confidence 73 / 100"}, {1e19, "Confidence 10000000000000000000 / 100"}};
    for (const auto& [score, shown] : scores) {
        auto scored = context(item("i4", Json::object({{"confidenceScore", score}})));
        scored.assumptionBlock = AssumptionBlock{"Height", std::nullopt, std::nullopt, std::nullopt};
        auto& third = place(buildGrounding(scored));
        EXPECT_EQ(labelsNamed(third, "line_item_details_confidence"), std::vector<std::string>{shown}) << score;
    }
}

}  // namespace
}  // namespace quillory::details_testing
