// The GTK stage under Xvfb: a table in a grid with its column alignments,
// task markers, and formulas where the caller draws none.
#include "vondi_common/widgets/markdown/markdown_view.h"

#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <glibmm/markup.h>
#include <gtkmm.h>

namespace vondi {
namespace {

using testing_support::findAllByName;
using testing_support::findByName;

std::vector<std::string> texts(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : findAllByName(root, "markdown_text")) out.push_back(dynamic_cast<Gtk::Label&>(*widget).get_text());
    return out;
}

TEST(MarkdownViewTest, TablesTasksAndUndrawnFormulas) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownViewOptions options;
    options.syntax.math = true;
    Gtk::Window window;
    Gtk::Widget* body = makeMarkdownView(
        "| Item | Qty |\n|:--|--:|\n| Board | 5 |\n\n- [x] done\n- [ ] open\n\nArea $w h$\n\n$$\nx^2\n$$", options);
    window.add(*body);
    window.show_all();
    testing_support::pumpUntilIdle();

    auto* table = dynamic_cast<Gtk::Grid*>(findByName(*body, "markdown_table"));
    ASSERT_NE(table, nullptr);
    auto* qty = dynamic_cast<Gtk::Label*>(table->get_child_at(1, 2));
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->get_text(), "5");
    EXPECT_EQ(qty->get_xalign(), 1.0f);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(table->get_child_at(0, 2))->get_xalign(), 0.0f);

    std::vector<std::string> bullets;
    for (Gtk::Widget* widget : findAllByName(*body, "markdown_bullet")) bullets.push_back(dynamic_cast<Gtk::Label&>(*widget).get_text());
    EXPECT_EQ(bullets, (std::vector<std::string>{"\u2611", "\u2610"}));

    // Without element builders the TeX shows as code, never dropped.
    const auto shown = texts(*body);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Area w h"), shown.end());
    auto* display = dynamic_cast<Gtk::Label*>(findByName(*body, "markdown_math"));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->get_text(), "x^2");
}



// A paragraph's width request keeps its unwrapped width only while its text
// and attributes stay: a longer text or a wider spacing asks for more.
TEST(MarkdownViewTest, WidthRequestFollowsTextAndAttributes) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    Gtk::Widget* body = makeMarkdownView("Twelve boards", {});
    window.add(*body);
    window.show_all();
    testing_support::pumpUntilIdle();
    auto* label = dynamic_cast<Gtk::Label*>(findByName(*body, "markdown_text"));
    ASSERT_NE(label, nullptr);
    const auto natural = [label] {
        int minimum = 0, natural = 0;
        label->get_preferred_width(minimum, natural);
        return natural;
    };
    const int first = natural();
    EXPECT_EQ(natural(), first);
    label->set_text("Twelve boards for the east wall");
    const int longer = natural();
    EXPECT_GT(longer, first);
    Pango::AttrList spaced;
    auto spacing = Pango::Attribute::create_attr_letter_spacing(5 * PANGO_SCALE);
    spaced.insert(spacing);
    label->set_attributes(spaced);
    EXPECT_GT(natural(), longer);
}

// A long code block is a column of labels of 32 lines each, which together
// hold its text and take the height one label of it would; a short one is one label.
TEST(MarkdownViewTest, LongCodeBlocksAreStackedLabelsOfTheWholeText) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    struct Case {
        int lines;
        std::size_t labels;
    };
    for (const Case c : {Case{32, 1}, Case{33, 2}, Case{70, 3}}) {
        std::string code;
        // Characters the markup escapes, and an empty line inside a label.
        for (int i = 0; i < c.lines; ++i) {
            if (i) code += "\n";
            if (i != 40) code += "+ line <b>" + std::to_string(i) + "</b> & more";
        }
        Gtk::Window window;
        window.set_default_size(400, 300);
        Gtk::Widget* body = makeMarkdownView("```diff\n" + code + "\n```", {});
        window.add(*body);
        window.show_all();
        testing_support::pumpUntilIdle();
        const auto labels = findAllByName(*body, "markdown_text");
        ASSERT_EQ(labels.size(), c.labels) << c.lines;
        std::string shown;
        for (Gtk::Widget* label : labels) shown += (shown.empty() ? "" : "\n") + std::string(dynamic_cast<Gtk::Label&>(*label).get_text());
        EXPECT_EQ(shown, code) << c.lines;
        auto* block = c.labels == 1 ? labels.front() : findByName(*body, "markdown_code");
        ASSERT_NE(block, nullptr);
        EXPECT_TRUE(block->get_style_context()->has_class("markdown-code-block"));

        // As tall as one label of the whole block.
        // The first label's two opening spans around the whole text.
        const std::string first = dynamic_cast<Gtk::Label&>(*labels.front()).get_label().raw();
        const std::string open = first.substr(0, first.find('>', first.find('>') + 1) + 1);
        auto* whole = Gtk::manage(new Gtk::Label());
        whole->set_markup(open + Glib::Markup::escape_text(code).raw() + "</span></span>");
        whole->set_line_wrap(true);
        whole->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        dynamic_cast<Gtk::Box*>(body)->pack_start(*whole, false, false);
        whole->show();
        for (int width : {200, 390}) {
            int stacked = 0, single = 0, ignored = 0;
            block->get_preferred_height_for_width(width, ignored, stacked);
            whole->get_preferred_height_for_width(width, ignored, single);
            EXPECT_NEAR(stacked, single, c.labels) << c.lines << " at " << width;
        }
    }
}

// The text's own measure, kept between questions, answers what GTK's label
// would: the height at each width follows the text, its attributes and its font.
TEST(MarkdownViewTest, HeightForWidthIsTheLabelsOwn) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    Gtk::Window window;
    Gtk::Widget* body = makeMarkdownView("Twelve **boards** for the east wall", {});
    window.add(*body);
    window.show_all();
    testing_support::pumpUntilIdle();
    auto* label = dynamic_cast<Gtk::Label*>(findByName(*body, "markdown_text"));
    ASSERT_NE(label, nullptr);
    auto* reference = Gtk::manage(new Gtk::Label());
    reference->set_line_wrap(true);
    reference->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    reference->set_width_chars(10);
    reference->set_max_width_chars(80);
    dynamic_cast<Gtk::Box*>(body)->pack_start(*reference, false, false);
    reference->show();
    const auto heights = [](Gtk::Widget& widget, int width) {
        int minimum = 0, natural = 0;
        widget.get_preferred_height_for_width(width, minimum, natural);
        return std::pair{minimum, natural};
    };
    const std::string paragraph = "The ceiling lining in the north bedroom shows moisture staining over roughly 2.4 m2, "
                                  "spreading from the junction with the external wall.";
    for (const std::string& markup : {std::string("Twelve <b>boards</b> for the east wall"), paragraph,
                                      paragraph + "\n" + paragraph, std::string("<big>Tall</big> words ") + paragraph}) {
        label->set_markup(markup);
        reference->set_markup(markup);
        for (int width : {90, 140, 300, 2000, 140}) {
            EXPECT_EQ(heights(*label, width), heights(*reference, width)) << markup << " at " << width;
        }
        // Without a width: the height at the natural width, as GTK's label gives it.
        int minimum = 0, natural = 0, referenceMinimum = 0, referenceNatural = 0;
        label->get_preferred_height(minimum, natural);
        reference->get_preferred_height(referenceMinimum, referenceNatural);
        EXPECT_EQ(std::pair(minimum, natural), std::pair(referenceMinimum, referenceNatural)) << markup;
    }
    Pango::AttrList spaced;
    auto spacing = Pango::Attribute::create_attr_letter_spacing(4 * PANGO_SCALE);
    spaced.insert(spacing);
    label->set_attributes(spaced);
    reference->set_attributes(spaced);
    EXPECT_EQ(heights(*label, 300), heights(*reference, 300));
}

// Joined paragraphs: a run of plain paragraphs is one label as tall as the
// labels apart with their spacing; a paragraph with a link, a heading or a
// list breaks the run and keeps its own widgets.
TEST(MarkdownViewTest, JoinedParagraphsShowWhatSeparateLabelsShow) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const std::string source =
        "The ceiling lining in the **north bedroom** shows moisture staining over roughly 2.4 m2.\n\n"
        "Spreading from the junction with the *external wall*, with `2.4 m` studs.\n\n"
        "Short.\n\n"
        "See [the roof](https://example.test/roof) first.\n\n"
        "After the link.\n\nAnd more.\n\n# Heading\n\n- a\n- b\n\nLast one.";
    MarkdownViewOptions apart;
    MarkdownViewOptions joined;
    joined.styleSheet.joinParagraphs = true;
    Gtk::Window window;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    Gtk::Widget* one = makeMarkdownView(source, joined);
    Gtk::Widget* many = makeMarkdownView(source, apart);
    column->pack_start(*one, false, false);
    column->pack_start(*many, false, false);
    window.add(*column);
    window.show_all();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(texts(*one), (std::vector<std::string>{
                               "The ceiling lining in the north bedroom shows moisture staining over roughly 2.4 m2.\n\n"
                               "Spreading from the junction with the external wall, with 2.4 m studs.\n\nShort.",
                               "See the roof first.", "After the link.\n\nAnd more.", "Heading", "a", "b", "Last one."}));
    EXPECT_EQ(findAllByName(*one, "markdown_bullet").size(), 2u);
    // Same heights, at a width that wraps and one that does not.
    for (int width : {160, 320, 2000}) {
        int ignored = 0, joinedHeight = 0, apartHeight = 0;
        one->get_preferred_height_for_width(width, ignored, joinedHeight);
        many->get_preferred_height_for_width(width, ignored, apartHeight);
        EXPECT_NEAR(joinedHeight, apartHeight, 1) << width;
    }
    int ignored = 0, joinedWidth = 0, apartWidth = 0;
    one->get_preferred_width(ignored, joinedWidth);
    many->get_preferred_width(ignored, apartWidth);
    EXPECT_EQ(joinedWidth, apartWidth);
}

// A body that fills its width asks for a reading line whatever its text, and
// its heights at each width are the measured label's.
TEST(MarkdownViewTest, AFillingBodyAsksForAReadingLineAndKeepsItsHeights) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownViewOptions filling;
    filling.styleSheet.fillsWidth = true;
    Gtk::Window window;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    window.add(*column);
    const auto natural = [](Gtk::Widget& widget) {
        int minimum = 0, natural = 0;
        widget.get_preferred_width(minimum, natural);
        return natural;
    };
    const std::string paragraph = "The ceiling lining in the north bedroom shows moisture staining over roughly 2.4 m2, "
                                  "spreading from the junction with the external wall.";
    std::vector<int> naturals;
    for (const std::string& source : {std::string("Short."), paragraph, paragraph + "\n\n" + paragraph}) {
        Gtk::Widget* filled = makeMarkdownView(source, filling);
        Gtk::Widget* measured = makeMarkdownView(source, {});
        column->pack_start(*filled, false, false);
        column->pack_start(*measured, false, false);
        window.show_all();
        testing_support::pumpUntilIdle();
        naturals.push_back(natural(*filled));
        EXPECT_GE(naturals.back(), natural(*measured)) << source;
        for (int width : {120, 300, 2000}) {
            int ignored = 0, filledHeight = 0, measuredHeight = 0;
            filled->get_preferred_height_for_width(width, ignored, filledHeight);
            measured->get_preferred_height_for_width(width, ignored, measuredHeight);
            EXPECT_EQ(filledHeight, measuredHeight) << source << " at " << width;
        }
    }
    EXPECT_EQ(naturals.front(), naturals.back());
}

// Asked for its height without a width (a scrolled window does, each frame), a
// filling body answers for the width it fills: the one it was given, or before
// that its container's.
TEST(MarkdownViewTest, AFillingBodyWithoutAWidthIsAsTallAsWhereItStands) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownViewOptions filling;
    filling.styleSheet.fillsWidth = true;
    Gtk::Window window;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    // Narrower than a reading line.
    window.set_default_size(260, -1);
    window.add(*column);
    std::string text;
    for (int i = 0; i < 6; ++i) text += "The lining shows **moisture staining** over roughly 2.4 m2 from the *external* wall. ";
    const auto heights = [](Gtk::Widget& widget, int width) {
        int minimum = 0, plain = 0, forWidth = 0;
        widget.get_preferred_height(minimum, plain);
        widget.get_preferred_height_for_width(width, minimum, forWidth);
        return std::pair{plain, forWidth};
    };
    Gtk::Widget* first = makeMarkdownView(text, filling);
    column->pack_start(*first, false, false);
    window.show_all();
    testing_support::pumpUntilIdle();
    const int width = first->get_allocated_width();
    ASSERT_GT(width, 1);
    ASSERT_LT(width, 400);
    const auto [allocatedPlain, allocatedForWidth] = heights(*first, width);
    EXPECT_EQ(allocatedPlain, allocatedForWidth);
    // Packed into the laid-out column, asked before any frame gives it a width.
    Gtk::Widget* second = makeMarkdownView(text, filling);
    column->pack_start(*second, false, false);
    second->show_all();
    int minimum = 0, plain = 0;
    second->get_preferred_height(minimum, plain);
    EXPECT_EQ(plain, allocatedPlain);
    // A reading line is wider than the column: it would be shorter.
    Gtk::Widget* measured = makeMarkdownView(text, {});
    column->pack_start(*measured, false, false);
    measured->show_all();
    int measuredPlain = 0;
    measured->get_preferred_height(minimum, measuredPlain);
    EXPECT_LT(measuredPlain, plain);
}

// A document added a few blocks at a time shows what the whole one shows, its
// references and notes resolved over the whole text; a range past the end adds
// nothing.
TEST(MarkdownViewTest, BlocksAddedInRangesMatchTheWholeDocument) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    MarkdownViewOptions options;
    options.syntax.math = true;
    const MarkdownDocument document = parseMarkdown(
        "See [the roof][r] and a note[^n].\n\n- a\n- b\n\n| A |\n|---|\n| 1 |\n\n$$\nx^2\n$$\n\n"
        "[r]: https://example.test/roof\n\n[^n]: The note.\n",
        options.syntax, options.styleSheet);
    ASSERT_GT(document.blocks.size(), 4u);
    Gtk::Widget* whole = makeMarkdownView(document, options);
    Gtk::Widget* body = makeMarkdownView(MarkdownDocument{}, options);
    appendMarkdownBlocks(*body, document, 0, 2, options);
    appendMarkdownBlocks(*body, document, 2, 3, options);
    appendMarkdownBlocks(*body, document, 3, 1000, options);
    const auto children = dynamic_cast<Gtk::Box*>(body)->get_children().size();
    appendMarkdownBlocks(*body, document, document.blocks.size(), document.blocks.size() + 5, options);
    EXPECT_EQ(dynamic_cast<Gtk::Box*>(body)->get_children().size(), children);
    EXPECT_EQ(texts(*body), texts(*whole));
    EXPECT_EQ(findAllByName(*body, "markdown_math").size(), 1u);
    delete whole;
    delete body;
}

}  // namespace
}  // namespace vondi
