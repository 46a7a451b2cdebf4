// The included list, the advanced block and the four edit actions, with the
// dialogs driven through the window's dialog layer.

#include "app/screens/assessments/widgets/line_item_details/line_item_evidence_blocks.h"
#include "app/screens/assessments/widgets/line_item_details/line_item_prose_blocks.h"
#include "line_item_details_fixture.h"
#include "engine/ui/frame_wait.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gdk/gdkkeysyms.h>

namespace quillory::details_testing {
namespace {

using vondi::DateTime;

// Each test builds a block or opens a dialog for an item made from JSON, then reads the result
// back by widget name. The fixture carries the shared state: `content` holds the placed widgets,
// `updates` records the saves as JSON text, and `holdUpdates` with `releaseUpdate()` decides when
// a save finishes. Tests compare `updates` as a whole, so a test that loops over saves must clear
// it after each case. Blocks that are placed only for one case are removed and deleted before the
// next one is built.
class ProseBlocksTest : public DetailsBlocksTest {};

TEST_F(ProseBlocksTest, TheIncludedListShowsBulletLinesOrFallsBackToMarkdown) {
    // A bullet needs a marker, a space and some text. Once one line qualifies, the other lines are
    // dropped: "Grout by others" and "-word" give no row. With no qualifying line, as in "-    ",
    // the whole text goes to markdown instead. Spaces around a bullet's text are trimmed, so "  -
    // one  " reads "one".
    const struct {
        const char* inclusions;
        std::vector<std::string> rows;  // empty: the whole text as markdown
    } cases[] = {
        {"- Supply tiles\n* Fix tiles\nGrout by others", {"Supply tiles", "Fix tiles"}},
        {"Everything on the drawings", {}},
        {"-    ", {}},
        {"-word\n- word\n• dot", {"word", "dot"}},
        {"  - one  \n-  \n", {"one"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inclusions);
        Gtk::Widget* block = buildIncluded(context(item("i1", Json::object({{"inclusions", c.inclusions}}))));
        ASSERT_NE(block, nullptr);
        place(block);
        EXPECT_EQ(block->get_name(), "line_item_details_included");
        EXPECT_EQ(labelsNamed(*block, "line_item_details_heading"), std::vector<std::string>{"Included"});
        EXPECT_EQ(labelsNamed(*block, "line_item_details_included_text"), c.rows);
        for (Gtk::Widget* check : findAllByName(*block, "line_item_details_included_check")) {
            EXPECT_EQ(vondi::docIconCodePoint(*check), 0xE06Cu);
            EXPECT_EQ(inkOf(*check), 0xFF10B981u);
        }
        // Rows and markdown exclude each other: the markdown body exists exactly when no row was
        // expected.
        EXPECT_EQ(findByName(*block, "app_markdown_body") != nullptr, c.rows.empty());
        if (c.rows.empty()) {
            const auto shown = labels(*findByName(*block, "app_markdown_body"));
            ASSERT_FALSE(shown.empty());
        }
        content->remove(*block);
        delete block;
    }
    // Text of nothing but white space yields no block at all, not even a heading. This differs
    // from "-    " above, which still has a character to show.
    EXPECT_EQ(buildIncluded(context(item("i2", Json::object({{"inclusions", "  \n "}})))), nullptr);
}

TEST_F(ProseBlocksTest, PencilsOpenTheTextDialogAndSaveOnlyTheirOwnField) {
    const Json fields = Json::object({{"description", "Old description"},
                                      {"explanation", "Old explanation"},
                                      {"exclusions", "Old exclusions"}});
    // The read-only pass goes first and takes its block away. The editable block of the second
    // pass stays in place, because the dialog cases below tap its pencils.
    for (bool readOnly : {true, false}) {
        auto ctx = context(item("i1", fields));
        ctx.readOnly = readOnly;
        auto& block = place(buildAdvanced(ctx));
        EXPECT_EQ(labelsNamed(block, "line_item_details_subheading"),
                  (std::vector<std::string>{"Description", "Explanation", "Exclusions"}));
        // The subheadings are the same in both passes; only the pencils depend on `readOnly`.
        for (const char* key : {"description", "explanation", "exclusions"}) {
            EXPECT_EQ(findByName(block, std::string("line_item_details_edit_") + key) != nullptr, !readOnly) << key;
        }
        if (readOnly) {
            content->remove(block);
            delete &block;
        }
    }
    const struct {
        const char* key;
        const char* title;
        const char* initial;
    } cases[] = {
        {"description", "Edit Description", "Old description"},
        {"explanation", "Edit Explanation", "Old explanation"},
        {"exclusions", "Edit Exclusions", "Old exclusions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto& pencil = named<Gtk::Button>(std::string("line_item_details_edit_") + c.key);
        // Checks the size given by layout, which is the area a tap can hit, so the block has to be
        // placed before this is read.
        EXPECT_GE(pencil.get_allocated_width(), 28);
        EXPECT_GE(pencil.get_allocated_height(), 28);
        EXPECT_EQ(vondi::docIconCodePoint(*pencil.get_child()), 0xE12Fu);
        // Cancel first: nothing is called.
        testing_support::tap(pencil);
        settleUi();
        ASSERT_TRUE(dialogOpen());
        EXPECT_EQ(text("edit_text_title"), c.title);
        EXPECT_EQ(viewText("edit_text_field"), c.initial);
        press("edit_text_cancel");
        EXPECT_FALSE(dialogOpen());
        // Relies on the previous case having cleared `updates`; a leftover save would fail here as
        // if Cancel had sent it.
        EXPECT_TRUE(updates.empty());

        testing_support::tap(pencil);
        settleUi();
        setView("edit_text_field", "New text");
        press("edit_text_confirm");
        EXPECT_FALSE(dialogOpen());
        // Comparing the whole list with one dumped object catches both a second call and a second
        // key. Editing the description must not send the explanation or the exclusions along.
        EXPECT_EQ(updates, std::vector<std::string>{Json::object({{c.key, "New text"}}).dump()});
        updates.clear();
    }
}

TEST_F(ProseBlocksTest, KeyboardOpensAPencilsDialogAndEscapeCancelsIt) {
    testing_support::DisplayFocusChangesIgnored focus;
    auto& block = place(buildAdvanced(context(item("i1", Json::object({{"description", "Text"}})))));
    ASSERT_TRUE(tabTo("line_item_details_edit_description"));
    auto keys = testing_support::InputDriver::of(block);
    keys.key(GDK_KEY_Return);
    // Waits on the dialog's state after each key, since the key press is handled by the main loop
    // and the dialog may not be open, or closed, on the next line.
    ASSERT_TRUE(pumpUntil([&] { return dialogOpen(); }));
    EXPECT_EQ(text("edit_text_title"), "Edit Description");
    keys.key(GDK_KEY_Escape);
    ASSERT_TRUE(pumpUntil([&] { return !dialogOpen(); }));
    EXPECT_TRUE(updates.empty());
}

TEST_F(ProseBlocksTest, AnAbsentDescriptionOpensEmpty) {
    // Calls the action directly, with no block or pencil. The item has no "description" key at
    // all, and the dialog must show that as empty text.
    editDescription(context(item("i1", Json::object())));
    settleUi();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(viewText("edit_text_field"), "");
}

TEST_F(ProseBlocksTest, TheAdvancedBlockShowsWhatTheItemHolds) {
    // Pins the zone so that 14:05Z reads "2:05 PM" on every machine. The setting is static and
    // would outlast this test, hence the reset once the label has been read.
    DateTime::setLocalTimeZoneForTesting("UTC");
    LineItemPtr approved = item("i1", Json::object());
    auto log = std::make_shared<vondi::EditLog>("log");
    log->user = std::make_shared<vondi::User>();
    log->user->firstName = "Ann";
    log->user->lastName = "Lee";
    log->createdAt = DateTime::parse("2025-05-03T14:05:00Z");
    approved->approvedBy = {log};
    auto ctx = context(approved);
    EXPECT_TRUE(hasAdvancedContent(ctx));
    auto& block = place(buildAdvanced(ctx));
    // The list covers every label in the block, so an item that holds only an approval shows that
    // one line and no subheading.
    EXPECT_EQ(labels(block), std::vector<std::string>{"Approved by Ann Lee · May 3, 2025 2:05 PM"});
    DateTime::setLocalTimeZoneForTesting(std::nullopt);

    LineItemPtr rich = item("i2", Json::object({{"costExplanation", "**Rate source:** company rates\nline two"},
                                                {"codeCompliances", Json::array({Json::object({{"id", "c1"},
                                                                                               {"code", "NZBC E2"}})})}}));
    auto& second = place(buildAdvanced(context(rich)));
    EXPECT_EQ(labelsNamed(second, "line_item_details_subheading"),
              (std::vector<std::string>{"Code compliance", "Rate provenance"}));
    EXPECT_NE(findByName(second, "line_item_details_compliance_i2"), nullptr);
    const auto provenance = labels(named<Gtk::Widget>("line_item_details_rate_provenance"));
    ASSERT_FALSE(provenance.empty());
    // Both lines of the explanation have to land in the first label; the line break must not cut
    // the second one off.
    EXPECT_NE(provenance.front().find("line two"), std::string::npos);
    for (Gtk::Widget* widget : testing_support::widgetTree(named<Gtk::Widget>("line_item_details_rate_provenance"))) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) EXPECT_TRUE(label->get_selectable());
    }

    // White space alone does not count as content, so a caller that asks first gets no empty
    // section.
    EXPECT_FALSE(hasAdvancedContent(context(item("i3", Json::object({{"description", "  "}})))));
    auto authored = context(item("i4", Json::object({{"description", "Words"}})));
    EXPECT_TRUE(hasAdvancedContent(authored));
    // The same context flips from true to false: once there is an authored document, a description
    // by itself is no longer a reason to show the block.
    authored.hasAuthoredDocument = true;
    EXPECT_FALSE(hasAdvancedContent(authored));
}

// Prose of many screens comes a screenful a frame, in its order, all of it;
// a block that goes first takes the rest of its work with it.
TEST_F(ProseBlocksTest, LongProseComesAScreenfulAFrame) {
    // Thirty paragraphs numbered 0 to 29, each with bold, italic and code. The topic and number
    // let the checks below recognise the last paragraph of each field, which proves that nothing
    // was cut off.
    const auto prose = [](const std::string& topic) {
        std::string text;
        for (int i = 0; i < 30; ++i) {
            text += "**" + topic + " " + std::to_string(i) + ".** The work covers the *north* and south walls, with " +
                    "`2.4 m` studs at 600 centres, fixings and stopping to level 4.\n\n";
        }
        return text;
    };
    const Json fields = Json::object({{"description", prose("Description")},
                                      {"explanation", prose("Explanation")},
                                      {"exclusions", prose("Exclusions")},
                                      {"costExplanation", prose("Rate")}});
    // Lets `place()` do its waiting on an empty label, so that the long block can be added
    // afterwards without a frame passing.
    place(Gtk::manage(new Gtk::Label("")));
    // Shown in the turn it is built, before any frame: place() would wait for some.
    const auto show = [&](Gtk::Widget* built) -> Gtk::Widget& {
        content->pack_start(*built, Gtk::PACK_SHRINK);
        built->show();
        return *built;
    };
    Gtk::Widget& block = show(buildAdvanced(context(item("i1", fields))));
    // Read before the main loop runs again: the block has begun, in order, with "Description", but
    // fewer than its four sections are there.
    EXPECT_FALSE(advancedBlockComplete(block));
    const auto early = labelsNamed(block, "line_item_details_subheading");
    ASSERT_FALSE(early.empty());
    EXPECT_EQ(early.front(), "Description");
    EXPECT_LT(early.size(), 4u);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return advancedBlockComplete(block); }));
    settleUi();
    EXPECT_EQ(labelsNamed(block, "line_item_details_subheading"),
              (std::vector<std::string>{"Description", "Explanation", "Exclusions", "Rate provenance"}));
    for (const char* key : {"description", "explanation", "exclusions"}) {
        const auto shown = labels(named<Gtk::Widget>(std::string("line_item_details_entry_") + key));
        ASSERT_FALSE(shown.empty()) << key;
        // The source has "29.** The work", so finding " 29. The work" in the last label shows both
        // that the end arrived and that the bold markers were turned into formatting.
        EXPECT_NE(shown.back().find(" 29. The work"), std::string::npos) << key;
    }
    EXPECT_NE(findByName(block, "line_item_details_edit_exclusions"), nullptr);
    Gtk::Widget& provenance = named<Gtk::Widget>("line_item_details_rate_provenance");
    ASSERT_TRUE(provenance.get_mapped());
    EXPECT_NE(labels(provenance).back().find("Rate 29."), std::string::npos);
    for (Gtk::Widget* widget : testing_support::widgetTree(provenance)) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) EXPECT_TRUE(label->get_selectable());
    }
    // Built in parts, an entry shows what it shows whole: the same texts, as tall.
    Gtk::Widget& whole = show(advancedTextEntry(theme(), "Description", [] {}, prose("Description")));
    // `show()` makes only the entry itself visible; its children need this call before they take
    // part in the height comparison.
    whole.show_all();
    settleUi();
    Gtk::Widget& parts = named<Gtk::Widget>("line_item_details_entry_description");
    // Makes sure the entry really was split. With a single body the comparison with `whole` would
    // prove nothing.
    EXPECT_GT(findAllByName(parts, "app_markdown_body").size(), 1u);
    // Labels join paragraphs up to a size, so the parts may group them otherwise.
    const auto reads = [](const std::vector<std::string>& texts) {
        // Joins the labels with blank lines, so the grouping drops out: {"a\n\nb", "c"} and {"a",
        // "b\n\nc"} both read "a\n\nb\n\nc".
        std::string all;
        for (const auto& text : texts) all += (all.empty() ? "" : "\n\n") + text;
        return all;
    };
    EXPECT_EQ(reads(labels(parts)), reads(labels(whole)));
    // Wrapped text changes height with width, so a narrow and a wide layout are both tried. Extra
    // spacing between the parts would show as a difference of more than 2 pixels.
    for (int width : {300, 600}) {
        int minimum = 0, inParts = 0, inOne = 0;
        parts.get_preferred_height_for_width(width, minimum, inParts);
        whole.get_preferred_height_for_width(width, minimum, inOne);
        EXPECT_NEAR(inParts, inOne, 2) << width;
    }
    content->remove(whole);
    delete &whole;
    content->remove(block);
    delete &block;

    // Prose that is not plain paragraphs is one text: a cut could change what it reads as.
    const std::string listed = prose("Exclusions") + "- first\n\n- second\n\n" + prose("More");
    Gtk::Widget& kept = show(buildAdvanced(context(item("i3", Json::object({{"exclusions", listed}})))));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return advancedBlockComplete(kept); }));
    // The paragraphs around the list are long enough to be split on their own, yet the list keeps
    // the whole text in one body.
    EXPECT_EQ(findAllByName(kept, "app_markdown_body").size(), 1u);
    content->remove(kept);
    delete &kept;

    Gtk::Widget& gone = show(buildAdvanced(context(item("i2", fields))));
    // The block must still have work pending here, otherwise deleting it would not test what
    // happens to the rest.
    ASSERT_FALSE(advancedBlockComplete(gone));
    content->remove(gone);
    delete &gone;
    // Two frames pass, where its rest would have come.
    int frames = 0;
    // Declared outside the callback that fills it, so the second subscription is still alive when
    // its frame comes. The waits hang on `content`, since `gone` has been deleted.
    engine::Subscription second;
    auto first = engine::ui::afterNextPaint(GTK_WIDGET(content->gobj()), [&] {
        ++frames;
        second = engine::ui::afterNextPaint(GTK_WIDGET(content->gobj()), [&] { ++frames; });
        // Asks for another frame. An idle window need not paint again by itself, and the wait for
        // the second frame could then run out.
        content->queue_draw();
    });
    content->queue_draw();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return frames == 2; }));
}

TEST_F(ProseBlocksTest, TheQuantityDialogKeepsTheCurrencyAndWaitsForTheSave) {
    // Keeps each save unfinished until `releaseUpdate()`, which lets the test look at the dialog
    // while a save is pending.
    holdUpdates = true;
    auto ctx = context(item("i1", Json::object({{"name", "Tiles"}, {"lineItemType", "MATERIAL"}, {"quantity", 2}, {"unit", "m2"}, {"unitPrice", 10}})));
    editQuantity(ctx);
    settleUi();
    ASSERT_TRUE(dialogOpen());
    EXPECT_EQ(text("edit_item_unit_price_prefix"), "€ ");
    // Nothing changed: it closes without a call.
    press("edit_item_confirm");
    EXPECT_FALSE(dialogOpen());
    // The streamed `updates.front()` is evaluated only when the check fails, so it is not called
    // on the empty list.
    EXPECT_TRUE(updates.empty()) << updates.front();

    // Cancelled after an edit: nothing is called.
    editQuantity(ctx);
    settleUi();
    setEntry("edit_item_quantity", "5");
    press("edit_item_cancel");
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(updates.empty());

    editQuantity(ctx);
    settleUi();
    setEntry("edit_item_quantity", "3");
    press("edit_item_confirm");
    // Only the changed field is sent, and as a double: the entry's "3" becomes 3.0, while name,
    // unit and price stay out of the call.
    EXPECT_EQ(updates, std::vector<std::string>{Json::object({{"quantity", 3.0}}).dump()});
    // Confirming does not close the dialog while the save is pending. It closes only after the
    // release, and through the main loop, hence the wait.
    EXPECT_TRUE(dialogOpen());
    releaseUpdate();
    EXPECT_TRUE(pumpUntil([&] { return !dialogOpen(); }));
}

TEST_F(ProseBlocksTest, DialogsCloseWithTheHostViewAndCallNothingAfter) {
    holdUpdates = true;
    const auto fields = Json::object({{"description", "Text"}, {"quantity", 2}, {"unit", "m2"}, {"unitPrice", 10},
                                      {"codeCompliances", Json::array({Json::object({{"id", "c1"}, {"code", "E2"}})})}});
    // The order matters: the `i == 1` branch below relies on `editQuantity` being the second
    // entry.
    const std::function<void(const LineItemDetailsContext&)> opens[] = {
        editDescription, editQuantity, showViewFullDetailsDialog};
    for (std::size_t i = 0; i < std::size(opens); ++i) {
        SCOPED_TRACE(i);
        auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        place(host);
        auto ctx = context(item("i1", fields));
        // Ties the dialog to a host made for this case alone, so deleting the host leaves the
        // fixture's own widgets in place.
        ctx.dialogParent = host;
        opens[i](ctx);
        settleUi();
        ASSERT_TRUE(dialogOpen());
        if (i == 1) {
            // A save in flight when the host goes.
            setEntry("edit_item_quantity", "3");
            press("edit_item_confirm");
            ASSERT_EQ(updates.size(), 1u);
        }
        content->remove(*host);
        delete host;
        settleUi();
        EXPECT_FALSE(dialogOpen());
        // The held save finishes after both host and dialog are gone. That late result must
        // neither touch the deleted widgets nor start another call, so the quantity case stays at
        // one update and the others at none.
        releaseUpdate();
        EXPECT_LE(updates.size(), 1u);
        updates.clear();
    }
}

}  // namespace
}  // namespace quillory::details_testing
