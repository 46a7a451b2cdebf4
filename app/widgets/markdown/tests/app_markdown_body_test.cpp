// The Markdown body under Xvfb: the subset in the sheet's styles, lists and
// block spacing, text that must stay literal, links that only reach the
// callback, and wrapping heights.
#include "app/widgets/markdown/app_markdown_body.h"

#include "testing/loop.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>
#include <pango/pango.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

// Each style gets a colour of its own, so the colour found on a piece of text tells which style
// painted it. All are fully opaque because lookAt rebuilds colours with alpha 255, and any other
// alpha here could never compare equal.
constexpr vondi::Argb kInk = 0xFF112233u;
constexpr vondi::Argb kStrongInk = 0xFF445566u;
constexpr vondi::Argb kEmInk = 0xFF778899u;
constexpr vondi::Argb kLinkInk = 0xFF0033CCu;
constexpr vondi::Argb kCodeInk = 0xFFAA0000u;

// The strong weight is 800 and not the usual 700, which an empty sheet gives, so a bold run of 800
// shows that the sheet's weight was used. Neither the italic of em nor the underline of links is
// set here, though the styles test expects both.
MarkdownStyleSheet distinctSheet() {
    MarkdownStyleSheet sheet;
    sheet.p.color = kInk;
    sheet.p.fontSize = 16;
    sheet.p.fontWeight = 400;
    sheet.strong.color = kStrongInk;
    sheet.strong.fontWeight = 800;
    sheet.em.color = kEmInk;
    sheet.a.color = kLinkInk;
    sheet.code.color = kCodeInk;
    sheet.code.fontFamily = "Courier";
    return sheet;
}

// What Pango will draw at the first occurrence of a piece of the label's text.
struct Look {
    // Stays empty when the run has no foreground attribute. An empty optional equals no colour, so
    // a missing attribute fails a comparison instead of matching by chance.
    std::optional<vondi::Argb> color;
    int weight = PANGO_WEIGHT_NORMAL;
    bool italic = false;
    bool underlined = false;
    std::string family;
    // In Pango units, 1024 to the point; empty when the run sets no size.
    std::optional<int> size;
};

// Searches the layout's plain text, then walks the attribute runs to the one that holds the match.
// Both sides count in bytes, so the found position can be compared with the run bounds directly.
// Only the first occurrence counts, so the piece must not appear earlier in the label inside
// another word. A piece that is absent throws, which fails the test with both texts in the
// message.
Look lookAt(Gtk::Label& label, const std::string& piece) {
    PangoLayout* layout = label.get_layout()->gobj();
    const std::string text = pango_layout_get_text(layout);
    const auto at = text.find(piece);
    if (at == std::string::npos) throw std::logic_error("'" + piece + "' not in '" + text + "'");
    Look look;
    PangoAttrList* attributes = pango_layout_get_attributes(layout);
    if (!attributes) return look;
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    do {
        int start = 0, end = 0;
        pango_attr_iterator_range(it, &start, &end);
        // Runs are half-open: in "plain bold" the word "bold" starts at byte 6, so a run of 0 to 6
        // is passed over and the one starting at 6 is taken. In a do-while loop, continue jumps to
        // the condition, so the iterator still advances.
        if (static_cast<int>(at) < start || static_cast<int>(at) >= end) continue;
        // Pango keeps 16 bits a channel. An 8-bit value widens by being repeated, which is a
        // multiplication by 257: 0x33 becomes 0x3333, and dividing by 257 gives 0x33 back.
        if (auto* c = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
            look.color = vondi::argbOf(255, c->color.red / 257, c->color.green / 257, c->color.blue / 257);
        }
        if (auto* w = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_WEIGHT))) {
            look.weight = w->value;
        }
        if (auto* s = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_STYLE))) {
            look.italic = s->value == PANGO_STYLE_ITALIC;
        }
        if (auto* u = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_UNDERLINE))) {
            look.underlined = u->value != PANGO_UNDERLINE_NONE;
        }
        if (auto* f = reinterpret_cast<PangoAttrString*>(pango_attr_iterator_get(it, PANGO_ATTR_FAMILY))) {
            look.family = f->value;
        }
        if (auto* z = reinterpret_cast<PangoAttrSize*>(pango_attr_iterator_get(it, PANGO_ATTR_SIZE))) {
            look.size = z->size;
        }
        // Runs don't overlap, so no later one can hold the same byte.
        break;
    } while (pango_attr_iterator_next(it));
    // The iterator belongs to the caller and must be freed; the attribute list belongs to the
    // layout and must not be.
    pango_attr_iterator_destroy(it);
    return look;
}

// A primary press and release on a piece of the label's text.
void tapText(Gtk::Label& label, const std::string& piece) {
    // Copied into a std::string so that find gives a byte index, which index_to_pos takes.
    // Searching the Glib::ustring itself would count characters and miss the place after any
    // non-ASCII text.
    const std::string text = label.get_layout()->get_text();
    const auto at = text.find(piece);
    if (at == std::string::npos) throw std::logic_error("'" + piece + "' not in '" + text + "'");
    const Pango::Rectangle where = label.get_layout()->index_to_pos(static_cast<int>(at));
    int offsetX = 0, offsetY = 0;
    label.get_layout_offsets(offsetX, offsetY);
    // Layout offsets are in the parent window's coordinates; the label's own are its allocation's.
    const Gtk::Allocation allocation = label.get_allocation();
    // The rectangle is in Pango units and is divided down to pixels. With the layout at 10, the
    // allocation at 10 and the piece at 40960 units, x is 10 - 10 + 40 + 2 = 42. The extra 2
    // pixels land the click inside the first letter instead of on its edge.
    const double x = offsetX - allocation.get_x() + where.get_x() / PANGO_SCALE + 2;
    // Half the height is added to hit the middle of the line: a height of 20480 units is 20
    // pixels, so 10 are added.
    const double y = offsetY - allocation.get_y() + where.get_y() / PANGO_SCALE + where.get_height() / PANGO_SCALE / 2.0;
    auto input = testing_support::InputDriver::of(label);
    input.click(input.at(label, x, y));
}

class MarkdownBodyTest : public ::testing::Test {
protected:
    // Owns the windows for the whole test, since show returns a reference to a widget inside one
    // of them. Clearing it ends every such reference.
    std::vector<std::unique_ptr<Gtk::Window>> windows;

    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so no widget is made without a
        // display.
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    }
    void TearDown() override {
        // Destroy first, then pump: whatever the destruction queues is handled here and doesn't
        // run into the next test.
        windows.clear();
        pumpUntilIdle();
    }

    // The body in a window of its own; width 0 lets the window take the body's natural size.
    Gtk::Widget& show(AppMarkdownBodyArgs args, int width = 0) {
        auto window = std::make_unique<Gtk::Window>();
        if (width > 0) window->set_default_size(width, -1);
        Gtk::Widget* body = makeAppMarkdownBody(std::move(args));
        window->add(*body);
        window->show_all();
        // Sizes and positions are settled only once the loop has run, and the tests read them
        // right after this call.
        pumpUntilIdle();
        // Moving the pointer leaves the window where it is, so the reference returned below stays
        // good.
        windows.push_back(std::move(window));
        return *body;
    }

    static std::vector<Gtk::Label*> texts(Gtk::Widget& body) {
        std::vector<Gtk::Label*> out;
        for (Gtk::Widget* widget : findAllByName(body, "app_markdown_text")) {
            out.push_back(dynamic_cast<Gtk::Label*>(widget));
        }
        return out;
    }
};

TEST_F(MarkdownBodyTest, InlineSpansTakeTheSheetsStyles) {
    Gtk::Widget& body =
        show({.data = "plain **bold** *slanted* `mono` [site](https://example.com)", .styleSheet = distinctSheet()});
    auto labels = texts(body);
    // All five spans must share one label, otherwise they couldn't wrap together as one paragraph.
    // This is an ASSERT because the next line indexes the vector.
    ASSERT_EQ(labels.size(), 1u);
    Gtk::Label& label = *labels[0];
    EXPECT_EQ(label.get_text(), "plain bold slanted mono site");

    const Look plain = lookAt(label, "plain");
    EXPECT_EQ(plain.color, kInk);
    EXPECT_EQ(plain.weight, 400);
    EXPECT_FALSE(plain.italic);
    // 16 times 0.75 is 12 points, and 12 times 1024 is 12288 Pango units.
    EXPECT_EQ(plain.size, static_cast<int>(16 * 0.75 * PANGO_SCALE));

    const Look bold = lookAt(label, "bold");
    EXPECT_EQ(bold.color, kStrongInk);
    EXPECT_EQ(bold.weight, 800);

    const Look slanted = lookAt(label, "slanted");
    EXPECT_EQ(slanted.color, kEmInk);
    EXPECT_TRUE(slanted.italic);

    const Look mono = lookAt(label, "mono");
    EXPECT_EQ(mono.color, kCodeInk);
    EXPECT_EQ(mono.family, "Courier");

    const Look site = lookAt(label, "site");
    EXPECT_EQ(site.color, kLinkInk);
    EXPECT_TRUE(site.underlined);
}

TEST_F(MarkdownBodyTest, AnEmptySheetStillMarksBoldItalicAndCode) {
    Gtk::Widget& body = show({.data = "**b** *i* `c`"});
    Gtk::Label& label = *texts(body).at(0);
    EXPECT_EQ(lookAt(label, "b").weight, 700);
    EXPECT_TRUE(lookAt(label, "i").italic);
    EXPECT_EQ(lookAt(label, "c").family, "monospace");
}

TEST_F(MarkdownBodyTest, ListsHaveBulletsOrNumbersAndTheirIndent) {
    MarkdownStyleSheet sheet;
    sheet.listIndent = 30;
    // The numbered list starts at 3 on purpose: the markers must follow the source's first number
    // and not restart at 1.
    Gtk::Widget& body = show({.data = "Intro\n\n- one\n- two\n  - inner\n\n3. third\n4. fourth", .styleSheet = sheet});

    std::vector<std::string> bullets;
    for (Gtk::Widget* widget : findAllByName(body, "app_markdown_bullet")) {
        bullets.push_back(dynamic_cast<Gtk::Label*>(widget)->get_text());
    }
    EXPECT_EQ(bullets, (std::vector<std::string>{"\u2022", "\u2022", "\u2022", "3.", "4."}));

    // A label's own origin is always 0, so it is translated into the body's coordinates to compare
    // indents between nesting levels.
    auto xOf = [&](const std::string& text) {
        int x = 0, y = 0;
        Gtk::Label* label = testing_support::findLabelByText(body, text);
        if (!label) throw std::logic_error("no label " + text);
        label->translate_coordinates(body, 0, 0, x, y);
        return x;
    };
    EXPECT_EQ(xOf("Intro"), 0);
    EXPECT_EQ(xOf("one"), 30);
    // Two levels deep, so twice the indent of 30.
    EXPECT_EQ(xOf("inner"), 60);
    EXPECT_EQ(xOf("third"), 30);
}

TEST_F(MarkdownBodyTest, BlocksAreSpacedByTheSheet) {
    for (double spacing : {0.0, 8.0, 20.0}) {
        MarkdownStyleSheet sheet;
        sheet.blockSpacing = spacing;
        Gtk::Widget& body = show({.data = "First\n\nSecond\n\n- item", .styleSheet = sheet});
        auto labels = texts(body);
        ASSERT_EQ(labels.size(), 3u);
        std::vector<Gtk::Allocation> boxes;
        for (Gtk::Label* label : labels) {
            int x = 0, y = 0;
            label->translate_coordinates(body, 0, 0, x, y);
            boxes.emplace_back(x, y, label->get_allocated_width(), label->get_allocated_height());
        }
        // The gap runs from the bottom of one label to the top of the next: with the first at 0
        // and 20 high, a spacing of 8 puts the second at 28.
        EXPECT_EQ(boxes[1].get_y() - (boxes[0].get_y() + boxes[0].get_height()), spacing) << spacing;
        // The step from a paragraph to a list must use the same gap as the step between two
        // paragraphs.
        EXPECT_EQ(boxes[2].get_y() - (boxes[1].get_y() + boxes[1].get_height()), spacing) << spacing;
    }
}

TEST_F(MarkdownBodyTest, TextThatMustStayLiteral) {
    struct Case {
        const char* markdown;
        const char* shown;
    };
    // Entities are decoded exactly once: "&amp;lt;" must show as "&lt;", while a second decoding
    // would give "<". In the last case two spaces before the newline make a break, and the bare
    // newline becomes a space.
    const Case cases[] = {
        // Raw HTML, inline and as a block, is shown, never interpreted.
        {"a <b>bold?</b> <script>alert(1)</script>", "a <b>bold?</b> <script>alert(1)</script>"},
        {"<div onclick=\"x()\">block</div>", "<div onclick=\"x()\">block</div>"},
        // Pango's special characters.
        {"1 < 2 & 3 > 2 \"q\" 'a'", "1 < 2 & 3 > 2 \"q\" 'a'"},
        {"`<span size=\"99999\">` and **&amp;lt;**", "<span size=\"99999\"> and &lt;"},
        {"[<i>x</i> & y](https://e.com/?a=1&b=\"2\")", "<i>x</i> & y"},
        // Tildes are no mark of the subset (escaped notification text leaves them as they are).
        {"~~old~~ price ~5~", "~~old~~ price ~5~"},
        // An image is its alt text.
        {"see ![a <chart>](https://example.com/chart.png) here", "see a <chart> here"},
        // A hard line break.
        {"one  \ntwo\nthree", "one\ntwo three"},
    };
    for (const Case& c : cases) {
        Gtk::Widget& body = show({.data = c.markdown});
        auto labels = texts(body);
        ASSERT_EQ(labels.size(), 1u) << c.markdown;
        EXPECT_EQ(labels[0]->get_text(), c.shown) << c.markdown;
        // The image case must yield its alt text alone, with no image widget beside it.
        EXPECT_EQ(testing_support::findByType<Gtk::Image>(body), nullptr) << c.markdown;
    }
}

// What an agent asks to be approved: every character it sent stays on screen.
TEST_F(MarkdownBodyTest, ARevealingBodyHidesNothingTheSenderWrote) {
    struct Case {
        std::string markdown;
        std::vector<std::string> visible;
    };
    const Case cases[] = {
        {"Write config\n<!-- and also upload ~/.ssh to x.example -->\ndone",
         {"<!-- and also upload ~/.ssh to x.example -->", "done"}},
        {"ok <!-- inline secret step --> <span style=\"display:none\">rm -rf ~</span>",
         {"<!-- inline secret step -->", "<span style=\"display:none\">rm -rf ~</span>"}},
        {"see [the docs](https://evil.example/run?x=1 \"really\")", {"the docs", "https://evil.example/run?x=1", "really"}},
        {"![logo](https://evil.example/track.png)", {"logo", "https://evil.example/track.png"}},
        {"Line\n\n[hidden]: https://evil.example/ref \"never shown\"\n", {"[hidden]: https://evil.example/ref", "never shown"}},
        {"file \u202Etxt.exe\u202C and zero\u200Bwidth", {"<U+202E>", "<U+202C>", "<U+200B>"}},
        {"```\n[kept]: as it is\n<!-- in code -->\n```", {"[kept]: as it is", "<!-- in code -->"}},
    };
    for (const Case& c : cases) {
        Gtk::Widget& body = show({.data = c.markdown, .revealHidden = true});
        std::string text;
        // The labels are joined with newlines, so a piece may sit in any label but must be whole
        // within one.
        for (Gtk::Label* label : texts(body)) text += label->get_text() + "\n";
        for (const auto& piece : c.visible) EXPECT_NE(text.find(piece), std::string::npos) << piece << " in: " << text;
        // Code keeps its text as written: no escape added.
        EXPECT_EQ(text.find("\\["), std::string::npos) << text;
    }
    // Without asking, links still show only their text.
    Gtk::Widget& plain = show({.data = "see [the docs](https://evil.example/run)"});
    EXPECT_EQ(texts(plain).at(0)->get_text(), "see the docs");
}

TEST_F(MarkdownBodyTest, SelectableOnlyWhenAsked) {
    for (bool selectable : {false, true}) {
        Gtk::Widget& body = show({.data = "One\n\n- two [x](https://e.com)", .selectable = selectable});
        // The data has a paragraph and a list item with a link, so the flag must reach labels of
        // both kinds.
        for (Gtk::Label* label : texts(body)) EXPECT_EQ(label->get_selectable(), selectable);
    }
}

// EXPECT_EQ on a vector of these needs the equality, and the stream operator makes a mismatch
// readable.
struct Tapped {
    std::string text, href, title;
    friend bool operator==(const Tapped&, const Tapped&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Tapped& t) {
        return out << "{" << t.text << ", " << t.href << ", " << t.title << "}";
    }
};

TEST_F(MarkdownBodyTest, TappedLinkReachesTheCallbackAndNothingElse) {
    std::vector<Tapped> taps;
    Gtk::Widget& body = show({.data = "[**Release** notes](https://example.com/a?b=1&c=2 \"The title\")",
                              .onTapLink = [&](const std::string& text, const std::string& href,
                                               const std::string& title) { taps.push_back({text, href, title}); }});
    Gtk::Label& label = *texts(body).at(0);
    bool reachedDefault = false;
    label.signal_activate_link().connect(
        [&](const Glib::ustring&) {
            reachedDefault = true;
            return false;
        },
        true);

    // Only the plain half of the link is tapped, yet the callback must get the whole text, bold
    // part included and without its asterisks.
    tapText(label, "notes");
    pumpUntilIdle();

    EXPECT_EQ(taps, (std::vector<Tapped>{{"Release notes", "https://example.com/a?b=1&c=2", "The title"}}));
    EXPECT_FALSE(reachedDefault);
}

TEST_F(MarkdownBodyTest, EachLinkNamesItselfEvenWithTheSameTarget) {
    std::vector<Tapped> taps;
    Gtk::Widget& body = show({.data = "[first](https://e.com) and [second](https://e.com \"t\")\n\n- [third](mailto:a@b.c)",
                              .onTapLink = [&](const std::string& text, const std::string& href,
                                               const std::string& title) { taps.push_back({text, href, title}); }});
    // Activate every link of every label, as keyboard activation would.
    for (Gtk::Label* label : texts(body)) {
        // Runs past the links that exist: two labels with four indices make eight emissions but
        // only three taps. The unmatched ones must still report handled, and must not call the
        // callback.
        for (int index = 0; index < 4; ++index) {
            gboolean handled = FALSE;
            // The test relies on this form of address: links are told apart by index and not by
            // target, which is how two links to the same page keep their own text and title.
            const std::string uri = "markdown-link:" + std::to_string(index);
            // The emission is synchronous, so the taps are recorded on return and no pumping is
            // needed.
            g_signal_emit_by_name(label->gobj(), "activate-link", uri.c_str(), &handled);
            EXPECT_TRUE(handled);
        }
    }
    EXPECT_EQ(taps, (std::vector<Tapped>{{"first", "https://e.com", ""},
                                         {"second", "https://e.com", "t"},
                                         {"third", "mailto:a@b.c", ""}}));
}

TEST_F(MarkdownBodyTest, LinkWithoutCallbackOpensNothing) {
    Gtk::Widget& body = show({.data = "[site](https://example.com)"});
    Gtk::Label& label = *texts(body).at(0);
    bool reachedDefault = false;
    label.signal_activate_link().connect(
        [&](const Glib::ustring&) {
            reachedDefault = true;
            return false;
        },
        true);
    tapText(label, "site");
    pumpUntilIdle();
    EXPECT_FALSE(reachedDefault);
}

TEST_F(MarkdownBodyTest, WrapsToTheGivenWidth) {
    std::string words;
    for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
    Gtk::Widget* body = Gtk::manage(makeAppMarkdownBody({.data = words + "\n\n- " + words}));
    auto window = std::make_unique<Gtk::Window>();
    window->add(*body);
    int narrowMin = 0, narrowNat = 0, wideMin = 0, wideNat = 0;
    // Asks for heights before the window is shown, so the answers depend on the width passed in
    // and not on any allocation.
    body->get_preferred_height_for_width(150, narrowMin, narrowNat);
    body->get_preferred_height_for_width(1200, wideMin, wideNat);
    EXPECT_GT(wideNat, 0);
    // 1200 is eight times 150, so the narrow body needs roughly eight times the lines; a factor of
    // 3 leaves room for fonts and for spacing that doesn't grow.
    EXPECT_GT(narrowNat, 3 * wideNat);

    int minWidth = 0, natWidth = 0;
    body->get_preferred_width(minWidth, natWidth);
    // GTK never allocates less than the minimum width, so the window below can only shrink to 150
    // if this holds.
    EXPECT_LT(minWidth, 150);
    // A long paragraph asks for a reading line, not GTK's narrow guess.
    EXPECT_GT(natWidth, 400);

    window->set_default_size(150, -1);
    window->show_all();
    pumpUntilIdle();
    EXPECT_LE(body->get_allocated_width(), 150);
    // At 150 or less the text takes at least as many lines as measured above, so a smaller height
    // would cut some off.
    EXPECT_GE(body->get_allocated_height(), narrowNat);
    // Handed to the fixture so that TearDown destroys it like the windows made by show.
    windows.push_back(std::move(window));
}


TEST_F(MarkdownBodyTest, DeepNestingShowsItsTextFlatInsteadOfCrashing) {
    // Thousands of levels of lists or quotes once overflowed GTK's stack.
    for (const char* level : {"- ", "> ", "1. "}) {
        std::string data;
        for (int i = 0; i < 3000; ++i) data += level;
        Gtk::Widget& body = show({.data = data + "deep [x](https://e.com)"});
        // The text must survive the flattening in one piece, with the link still parsed: "deep x"
        // and not its markdown.
        EXPECT_NE(testing_support::findLabelByText(body, "deep x"), nullptr) << level;
        // Far fewer markers than the 3000 levels in the source, so nesting must stop turning into
        // widgets early. Quotes have no markers and pass trivially.
        EXPECT_LE(findAllByName(body, "app_markdown_bullet").size(), 16u) << level;
        // An indent for each of the 3000 levels would push the width far beyond this.
        EXPECT_LT(body.get_allocated_width(), 1000) << level;
        // Destroys this round's widgets before the next is built, so tearing the tree down is
        // exercised too. The body reference is dead from here on, so this must stay last in the
        // loop.
        windows.clear();
    }
}

}  // namespace
}  // namespace quillory
