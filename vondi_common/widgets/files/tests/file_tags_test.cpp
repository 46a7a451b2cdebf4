// Tag cleaning, page-role summaries, the tag chips, the tag filter bar and the tag editor.
#include "vondi_common/widgets/files/file_tags.h"

#include "engine/ui/overlay_layer.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

using Tags = std::vector<std::string>;

// Checks the tag functions against tables of plain values, then drives the chips, the filter bar
// and the editor in a shown GTK window. The FileTagsWidgets fixture puts an overlay layer around
// the content, which the editor needs to appear on, and its helpers find widgets by name and let
// the main loop settle. Chips are read back through fileTagChipPlaces, which gives places only
// once the field has been laid out. The editor answers through a future: a list of tags when saved
// or cleared, no value when cancelled or dismissed.
TEST(NormalizeFileTags, TrimsCollapsesAndKeepsTheFirstOfEachCase) {
    const struct {
        Tags input;
        Tags expected;
    } cases[] = {
        {{" Structural ", "structural", "Fire   rating", "", "   "}, {"Structural", "Fire rating"}},
        {{"b", "A", "a", "B"}, {"b", "A"}},
        {{"\tRoof\u00a0\u2003plan\n"}, {"Roof plan"}},
        {{"ÉTAGE", "étage"}, {"ÉTAGE"}},
        // Invalid UTF-8 is repaired, never thrown on.
        {{std::string("bad\xff"), std::string("BAD\xff")}, {"bad\uFFFD"}},
        {{}, {}},
    };
    // In the first row five inputs give two tags: the second differs from the first only in case,
    // the last two are blank, and the inner spaces shrink to one. The spelling met first wins,
    // non-ASCII spaces count as spaces, and case is ignored beyond ASCII too, as ÉTAGE shows.
    for (const auto& c : cases) EXPECT_EQ(normalizeFileTags(c.input), c.expected);
}

TEST(FormatPageRoleSummary, TableOrderPlansTogetherUnknownIgnored) {
    using Roles = OrderedMap<std::string, std::int64_t>;
    const struct {
        Roles roles;
        std::string expected;
    } cases[] = {
        {{{"storey_plan", 2}, {"roof_plan", 1}, {"section", 1}, {"legend", 4}}, "3 plans · 1 section"},
        {{{"elevation", 2}, {"storey_plan", 1}}, "1 plan · 2 elevations"},
        {{{"schedule", 0}}, ""},
        {{}, ""},
        {{{"other", 1}, {"notes", 2}, {"site_plan", -3}, {"cover", 1}, {"text", 1}},
         "2 notes pages · 1 text page · 1 cover · 1 other page"},
        {{{"detail", 5}, {"schedule", 1}, {"other_plan", 1}}, "1 plan · 5 details · 1 schedule"},
    };
    // In the first row storey_plan 2 and roof_plan 1 add up to "3 plans", and legend has no entry
    // in the summary. The order is fixed, not that of the map: plans lead even where elevation was
    // inserted first. Counts of zero or less are left out, so they never show as "0 schedules".
    for (const auto& c : cases) EXPECT_EQ(formatPageRoleSummary(c.roles), c.expected);
}

TEST(FileTagChips, OverflowIconsAndTooltips) {
    const FileTagChips chips{.tags = {"Roof", "structural", "Civil", "Site", "Other"},
                             .maxVisible = 2,
                             .manualTags = {"roof", "Structural"},
                             .inferredTags = {"ROOF", "Civil"}};
    const auto shown = chips.chips();
    // Five tags with a limit of 2 give two chips and one overflow chip for the remaining three.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].text, "Roof");
    EXPECT_EQ(shown[0].icon, FileTagChips::Icon::manual);
    // Sources are matched without regard to case. A tag in both lists takes the manual icon, and
    // the inferred source is mentioned only in the tooltip.
    EXPECT_EQ(shown[0].tooltip, "Roof · Manual tag · also inferred from document");
    EXPECT_EQ(shown[1].tooltip, "structural · Manual tag");
    EXPECT_EQ(shown[2].text, "+3");
    EXPECT_EQ(shown[2].icon, FileTagChips::Icon::none);
    // A chip without a source repeats its text where the source would stand, as "Site · Site" does
    // below.
    EXPECT_EQ(shown[2].tooltip, "+3 · +3");

    const auto all = FileTagChips{.tags = {"Civil", "Site"}, .inferredTags = {"civil"}}.chips();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].icon, FileTagChips::Icon::inferred);
    EXPECT_EQ(all[0].tooltip, "Civil · Inferred from document");
    EXPECT_EQ(all[1].tooltip, "Site · Site");
    // A limit not below the count shows every chip and no overflow.
    EXPECT_EQ((FileTagChips{.tags = {"a", "b"}, .maxVisible = 2}.chips().size()), 2u);
    EXPECT_TRUE(FileTagChips{}.chips().empty());
}

// A shown window with an overlay layer over the content, as the app has.
class FileTagsWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        window.set_default_size(900, 700);
        layer.setContent(content);
        window.add(layer);
        window.show_all();
        // Layout and synthetic input need a viewable window, so no test body starts before the
        // window system has shown it.
        ASSERT_TRUE(pumpUntil([&] { return window.get_window() && window.get_window()->is_viewable(); }));
        pumpUntilIdle();
    }

    // Adds below what is already there and removes nothing, so a test that places two fields has
    // to keep a pointer to each.
    void place(Gtk::Widget* widget) {
        content.pack_start(*widget, Gtk::PACK_SHRINK);
        content.show_all();
        pumpUntilIdle();
    }

    using Result = std::optional<Tags>;
    // The editor finds its layer through content. The pump lets its widgets appear before the test
    // looks for them by name.
    engine::Future<Result> open(Tags initial) {
        auto future = showFileTagsEditor(content, "plan.pdf", std::move(initial));
        pumpUntilIdle();
        return future;
    }
    // A cancelled editor and one that never finished both return no value, but the second also
    // fails the expectation here.
    Result await(const engine::Future<Result>& future) {
        EXPECT_TRUE(pumpUntil([&] { return future.isDone(); }));
        return future.isDone() ? future.value() : Result();
    }
    // The entry is emptied first, since typing would otherwise add to the text left by an earlier
    // step.
    void type(const std::string& text) {
        auto* input = dynamic_cast<Gtk::Entry*>(findByName(window, "file_tag_input"));
        ASSERT_NE(input, nullptr);
        input->set_text("");
        testing_support::typeInto(*input, text);
    }
    std::string inputText() { return dynamic_cast<Gtk::Entry*>(findByName(window, "file_tag_input"))->get_text(); }
    void choose(const std::string& name) {
        testing_support::click(window, name);
        pumpUntilIdle();
    }
    // False for a chip that is off and also for one that does not exist; tests that care about the
    // difference also call findByName.
    bool selected(const std::string& name) {
        auto* chip = dynamic_cast<Gtk::ToggleButton*>(findByName(window, name));
        return chip && chip->get_active();
    }

    // Members are destroyed in reverse order, so content goes before the layer that holds it, and
    // the layer before the window.
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
};

TEST_F(FileTagsWidgets, ChipsShowTheLimitThenTheOverflowAndMarkTheirSource) {
    place(FileTagChips{.tags = {"Roof", "Civil", "Site", "Wall", "Door"},
                       .maxVisible = 2,
                       .manualTags = {"roof"},
                       .inferredTags = {"Roof", "civil"}}
              .build());
    auto* field = findByName(content, "file_tag_chips");
    ASSERT_NE(field, nullptr);
    // Places are empty until the field has been given a size, so reading them right after place()
    // could find none.
    ASSERT_TRUE(pumpUntil([&] { return !fileTagChipPlaces(*field).empty(); }));
    const auto chips = fileTagChipPlaces(*field);
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0].drawnText, "Roof");
    EXPECT_EQ(chips[0].chip.icon, FileTagChips::Icon::manual);
    EXPECT_EQ(chips[1].chip.icon, FileTagChips::Icon::inferred);
    EXPECT_TRUE(chips[2].overflow);
    EXPECT_EQ(chips[2].drawnText, "+3");
    EXPECT_EQ(chips[2].chip.icon, FileTagChips::Icon::none);
    // Each chip answers the pointer with its own tooltip; the gaps with none.
    EXPECT_EQ(fileTagChipTooltipAt(*field, chips[0].x + 2, chips[0].y + 2),
              "Roof \u00b7 Manual tag \u00b7 also inferred from document");
    EXPECT_EQ(fileTagChipTooltipAt(*field, chips[1].x + 2, chips[1].y + 2), "Civil \u00b7 Inferred from document");
    // Two pixels left of the second chip lies in the gap after the first.
    EXPECT_EQ(fileTagChipTooltipAt(*field, chips[1].x - 2, chips[1].y + 2), std::nullopt);
    for (const auto& chip : chips) EXPECT_FALSE(chip.ellipsized);
    // Tag texts are plain text, never markup.
    auto* markup = FileTagChips{.tags = {"<b>bold</b> & co"}}.build();
    // Two chip fields are now in the window under the same name, so this one is reached through
    // its pointer and not by a lookup.
    place(markup);
    ASSERT_TRUE(pumpUntil([&] { return !fileTagChipPlaces(*markup).empty(); }));
    const auto plain = fileTagChipPlaces(*markup);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].drawnText, "<b>bold</b> & co");
}

TEST_F(FileTagsWidgets, ChipsWrapWithoutALimitAndGiveWayInOneRow) {
    const std::vector<std::string> tags = {"Architectural", "Structural", "Services", "Requirements", "Contract"};
    // Laid out at a given width as its parent would.
    auto allocate = [](Gtk::Widget& field, int width) {
        int minimum = 0;
        int natural = 0;
        // Wrapping makes the height depend on the width, so the height is asked for at this width
        // before the size is given.
        field.get_preferred_height_for_width(width, minimum, natural);
        Gtk::Allocation allocation(0, 0, width, natural);
        field.size_allocate(allocation);
        return natural;
    };
    auto* wrapping = FileTagChips{.tags = tags}.build();
    place(wrapping);
    const int height = allocate(*wrapping, 160);
    const auto lines = fileTagChipPlaces(*wrapping);
    ASSERT_EQ(lines.size(), 5u);
    int rows = 1;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Chips come in reading order, so a larger y than the chip before means that a new row has
        // begun.
        if (lines[i].y > lines[i - 1].y) ++rows;
        EXPECT_LE(lines[i].x + lines[i].width, 160);
    }
    EXPECT_GT(rows, 1);
    // At least, because space between the rows may add to the chips' own heights.
    EXPECT_GE(height, rows * lines[0].height);

    // One row short of room: the tags are cut, the overflow chip keeps "+3" whole.
    auto* row = FileTagChips{.tags = tags, .maxVisible = 2}.build();
    place(row);
    allocate(*row, 120);
    const auto cut = fileTagChipPlaces(*row);
    ASSERT_EQ(cut.size(), 3u);
    // Either tag may be the one that is cut; how the loss is shared between them is left open.
    EXPECT_TRUE(cut[0].ellipsized || cut[1].ellipsized);
    EXPECT_FALSE(cut[2].ellipsized);
    EXPECT_EQ(cut[2].drawnText, "+3");
    for (std::size_t i = 1; i < cut.size(); ++i) {
        EXPECT_EQ(cut[i].y, cut[0].y);
        // A chip may start no earlier than where its neighbour ends, so shrinking must not make
        // them overlap.
        EXPECT_GE(cut[i].x, cut[i - 1].x + cut[i - 1].width);
    }
}

// Fields in fonts of two sizes each cut a long wrapping tag at the width of their own
// font, whichever was measured first.
TEST_F(FileTagsWidgets, ALongWrappingTagIsCutAtTheWidthOfItsOwnFont) {
    const std::string tag = "Mechanical and electrical services coordination drawings, revision C";
    // Builds the same tag under a theme of the given font factor and returns the chip's width. The
    // field goes into the themed box before it is placed, so that it is measured with that theme.
    auto cutWidth = [&](double fontSizeFactor) {
        auto* scope = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        provideAppTheme(*scope, AppTheme::getTheme(0xFF3366CCu, AppStyle::material, false, fontSizeFactor));
        auto* field = FileTagChips{.tags = {tag}}.build();
        scope->pack_start(*field, false, false);
        place(scope);
        int minimum = 0, natural = 0;
        field->get_preferred_height_for_width(2000, minimum, natural);
        // With 2000 pixels to spare, the cut cannot come from lack of room; it comes from the
        // limit on the length of a single chip.
        field->size_allocate(Gtk::Allocation(0, 0, 2000, natural));
        const auto chips = fileTagChipPlaces(*field);
        EXPECT_EQ(chips.size(), 1u);
        EXPECT_TRUE(!chips.empty() && chips[0].ellipsized);
        return chips.empty() ? 0 : chips[0].width;
    };
    // The three are measured from left to right. Repeating the small one after the large one shows
    // that no width remembered for one font is used for the other.
    const int small = cutWidth(1), large = cutWidth(1.5), smallAgain = cutWidth(1);
    // The factor is 1.5, but 1.3 is asked for, which leaves room for rounding and for parts of a
    // chip that need not grow with the font.
    EXPECT_GT(large, small * 1.3);
    EXPECT_EQ(smallAgain, small);
}

TEST_F(FileTagsWidgets, FilterBarSelectsByExactTagAndReselectingClears) {
    std::vector<std::optional<std::string>> picked;
    // The two tags differ only in case, so a filter that folded case would merge them or mark both
    // as selected.
    OrderedMap<std::string, std::int64_t> counts{{"Structural", 4}, {"structural", 1}};
    place(FilesTagFilterBar{.tagCounts = counts,
                            .totalCount = 9,
                            .selectedTag = std::string("Structural"),
                            .onSelectTag = [&](std::optional<std::string> tag) { picked.push_back(tag); }}
              .build());
    EXPECT_NE(testing_support::findLabelByText(content, "All (9)"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(content, "Structural (4)"), nullptr);
    EXPECT_FALSE(selected("files_tag_filter_all"));
    EXPECT_TRUE(selected("files_tag_filter_Structural"));
    EXPECT_FALSE(selected("files_tag_filter_structural"));
    choose("files_tag_filter_Structural");
    choose("files_tag_filter_structural");
    choose("files_tag_filter_all");
    // The first click hits the selected tag and so reports no tag, the same value as the "All"
    // chip gives. The second reports the lower-case tag exactly as spelled.
    EXPECT_EQ(picked, (std::vector<std::optional<std::string>>{std::nullopt, "structural", std::nullopt}));
    // The bar only reports: what it shows stays as given until rebuilt.
    EXPECT_TRUE(selected("files_tag_filter_Structural"));
}

TEST_F(FileTagsWidgets, EditorTypingAddsCleanTagsOnce) {
    auto result = open({" Structural", "Glazing"});
    // The leading space is gone from the widget's name, so the initial tags are cleaned as the
    // editor opens.
    EXPECT_TRUE(selected("file_tag_option_Structural"));
    EXPECT_TRUE(selected("file_tag_option_Glazing"));
    EXPECT_FALSE(selected("file_tag_option_Civil"));
    EXPECT_NE(testing_support::findLabelByText(window, "Tags for plan.pdf"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(window, "Edit your tags. Document-inferred tags remain visible."), nullptr);

    // Already there in another case: nothing added, the field cleared.
    type("structural");
    // The counter follows the typed text: "structural" has 10 characters of the 40 allowed.
    EXPECT_NE(testing_support::findLabelByText(window, "10/40"), nullptr);
    testing_support::InputDriver::of(window).key(GDK_KEY_Return);
    pumpUntilIdle();
    EXPECT_EQ(inputText(), "");
    EXPECT_EQ(findByName(window, "file_tag_option_structural"), nullptr);

    type("  fire   rating ");
    choose("file_tag_add");
    EXPECT_EQ(inputText(), "");
    // The chip is named after the cleaned tag, with single inner spaces and none at the ends.
    EXPECT_TRUE(selected("file_tag_option_fire rating"));

    // A blank text stops and stays.
    type("   ");
    choose("file_tag_add");
    EXPECT_EQ(inputText(), "   ");

    choose("file_tags_save");
    // The saved list keeps the initial order and puts the added tag last; the rejected duplicate
    // has left no trace.
    EXPECT_EQ(await(result), (Result{{"Structural", "Glazing", "fire rating"}}));
    EXPECT_EQ(findByName(window, "file_tags_save"), nullptr);
}

TEST_F(FileTagsWidgets, EditorStopsAtTwentyAndDeselectedCustomTagsLeave) {
    Tags twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back("T" + std::to_string(i));
    auto result = open(twenty);
    // Twenty tags are the limit, so turning on a twenty-first leaves it off.
    choose("file_tag_option_Civil");
    EXPECT_FALSE(selected("file_tag_option_Civil"));
    type("Extra");
    choose("file_tag_add");
    // Unlike a blank text, a tag refused because the list is full is cleared from the field.
    EXPECT_EQ(inputText(), "");
    EXPECT_EQ(findByName(window, "file_tag_option_Extra"), nullptr);

    // Deselecting works; a custom tag's chip goes with it.
    choose("file_tag_option_T3");
    EXPECT_EQ(findByName(window, "file_tag_option_T3"), nullptr);
    // Removing T3 left 19 tags, so there is room for one more and the same click that was refused
    // above now works.
    choose("file_tag_option_Civil");
    EXPECT_TRUE(selected("file_tag_option_Civil"));
    choose("file_tag_option_Civil");
    EXPECT_FALSE(selected("file_tag_option_Civil"));
    // Civil is offered whether chosen or not, so its chip stays when turned off, while that of T3
    // is gone.
    EXPECT_NE(findByName(window, "file_tag_option_Civil"), nullptr);

    choose("file_tags_save");
    const auto saved = await(result);
    ASSERT_TRUE(saved);
    // 20 less T3 is 19; Civil was added and taken off again.
    EXPECT_EQ(saved->size(), 19u);
    EXPECT_EQ(std::count(saved->begin(), saved->end(), "T3"), 0);
}

TEST_F(FileTagsWidgets, ClearCancelAndDismissal) {
    {
        auto result = open({"Roof"});
        choose("file_tags_clear");
        // Clearing ends the editor with an empty list, which a caller must tell apart from no
        // value: the first removes the tags, the second means no edit.
        EXPECT_EQ(await(result), (Result{Tags{}}));
    }
    {
        auto result = open({});
        auto* clear = findByName(window, "file_tags_clear");
        ASSERT_NE(clear, nullptr);
        EXPECT_FALSE(clear->get_sensitive());
        choose("file_tags_cancel");
        EXPECT_EQ(await(result), std::nullopt);
    }
    {
        auto result = open({"Roof"});
        // Closing the layer's top entry from outside must also complete the future, or a caller
        // awaiting it would wait for good.
        layer.closeTop();
        EXPECT_EQ(await(result), std::nullopt);
        EXPECT_EQ(findByName(window, "file_tags_save"), nullptr);
    }
    {
        // The last tag deselected leaves nothing to clear.
        auto result = open({"Roof"});
        ASSERT_TRUE(findByName(window, "file_tags_clear")->get_sensitive());
        choose("file_tag_option_Roof");
        // The button follows the current choice, not the tags the editor was opened with.
        EXPECT_FALSE(findByName(window, "file_tags_clear")->get_sensitive());
        choose("file_tags_save");
        EXPECT_EQ(await(result), (Result{Tags{}}));
    }
    // Without a layer there is nothing to show it on.
    Gtk::Box loose;
    auto none = showFileTagsEditor(loose, "a", {"x"});
    // The future is already complete on return, so no loop has to run for it.
    EXPECT_TRUE(none.isDone());
    EXPECT_EQ(none.value(), std::nullopt);
}

}  // namespace
