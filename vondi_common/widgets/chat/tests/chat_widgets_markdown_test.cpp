// The chat's markdown: what each construct becomes, what survives escaping,
// what a link does, and that rendering fetches and opens nothing.

#include "vondi_common/widgets/chat/chat_widgets_markdown.h"
#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown_table.h"

#include "testing/fake_backend.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

#include <atkmm/object.h>
#include <gtkmm/clipboard.h>

#include <algorithm>

namespace vondi {
namespace {

using chat_testing::ChatViewTest;
using chat_testing::labelTexts;
using testing_support::findAllByName;

TEST(ChatLinkActionTest, OnlyCitationsAndWebOrMailTargetsDoAnything) {
    struct Case {
        std::string href;
        ChatLinkKind kind;
    };
    const Case cases[] = {
        {"citation://x?file=f&page=2", ChatLinkKind::citation},
        {"https://example.com", ChatLinkKind::external},
        {"HTTP://example.com", ChatLinkKind::external},
        {"mailto:a@b.c", ChatLinkKind::external},
        {"javascript:alert(1)", ChatLinkKind::ignored},
        {"file:///etc/passwd", ChatLinkKind::ignored},
        {"data:text/html,x", ChatLinkKind::ignored},
        {"relative/path", ChatLinkKind::ignored},
        {"quillory://memory/1", ChatLinkKind::ignored},
        {"", ChatLinkKind::ignored},
        {"http://[bad", ChatLinkKind::ignored},
    };
    for (const Case& c : cases) EXPECT_EQ(chatLinkAction(c.href).kind, c.kind) << c.href;
}

TEST(ChatLinkActionTest, CitationsReachTheirHandlerParsedAndNothingElseDoes) {
    std::vector<ChatCitation> citations;
    std::vector<std::string> opened;
    auto open = [&](std::string url) { opened.push_back(std::move(url)); };
    activateChatLink({"Plan p.2", "citation://x?file=f&page=2", ""},
                     [&](const ChatCitation& c) { citations.push_back(c); }, open);
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0].host, "x");
    EXPECT_EQ(citations[0].query, "file=f&page=2");
    EXPECT_EQ(citations[0].text, "Plan p.2");
    // Without a handler a citation does nothing, and never goes to the launcher.
    activateChatLink({"c", "citation://x", ""}, {}, open);
    for (const char* href : {"javascript:alert(1)", "file:///etc/passwd", "relative/path", "http://[bad", ""})
        activateChatLink({"t", href, ""}, {}, open);
    EXPECT_TRUE(opened.empty());
    activateChatLink({"t", "mailto:a@b.c", ""}, {}, open);
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:a@b.c"});
}

class ChatMarkdownTest : public ChatViewTest {
protected:
    ChatMarkdownContent& render(const std::string& markdown, ChatCitationHandler onCitation = {}) {
        return show(new ChatMarkdownContent(ref(), markdown, std::nullopt, std::move(onCitation)));
    }
    // The texts a reader sees, a paragraph or list item each: a run of prose is one label.
    std::vector<std::string> texts(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (const std::string& text : labelTexts(root, "chat_markdown_text")) {
            std::size_t from = 0;
            for (std::size_t at = text.find("\n\n"); ; at = text.find("\n\n", from)) {
                out.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
                if (at == std::string::npos) break;
                from = at + 2;
            }
        }
        // A drawn table's cells, row by row.
        for (Gtk::Widget* widget : findAllByName(root, "chat_markdown_table")) {
            if (auto* table = dynamic_cast<ChatMarkdownTable*>(widget)) {
                for (const std::string& cell : table->cellTexts()) out.push_back(cell);
            }
        }
        return out;
    }
};

TEST_F(ChatMarkdownTest, ConstructsBecomeTheirWidgetsAndTexts) {
    struct Case {
        std::string markdown;
        std::vector<std::string> texts;
        const char* widget = nullptr;
    };
    const Case cases[] = {
        {"# One\n## Two\n### Three", {"One", "Two", "Three"}},
        {"**bold** *em* ~~gone~~ `code`", {"bold em gone code"}},
        {"```\nlet x = 1;\n```", {"let x = 1;"}},
        {"| A | B |\n|---|---|\n| 1 | 2 |", {"A", "B", "1", "2"}, "chat_markdown_table"},
        {"- [x] done\n- [ ] open", {"\u2002\u2611 done", "\u2002\u2610 open"}},
        {"Note[^1]\n\n[^1]: The source.", {}, nullptr},
        {"see www.example.com", {"see www.example.com"}},
        {"- a\n  - b", {"\u2002\u2022 a", "\u2002\u2003\u2003\u2022 b"}},
        {"- a\n\n  ```\n  x\n  ```", {"a", "x"}, "chat_markdown_list"},
        {"<b>x</b><script>alert(1)</script>", {"<b>x</b><script>alert(1)</script>"}},
        {"a &lt; b < c & \"d\" 'e'", {"a < b < c & \"d\" 'e'"}},
        {"![alt](https://example.com/x.png)", {"alt"}},
    };
    for (const Case& c : cases) {
        auto& view = render(c.markdown);
        auto shown = texts(view);
        auto expected = c.texts;
        if (!expected.empty()) EXPECT_EQ(shown, expected) << c.markdown;
        if (c.widget) EXPECT_FALSE(findAllByName(view, c.widget).empty()) << c.markdown;
    }
    // The footnote's text is there, below a rule.
    const auto footnote = texts(render("Note[^1]\n\n[^1]: The source."));
    EXPECT_NE(std::find(footnote.begin(), footnote.end(), "The source."), footnote.end());
}

TEST_F(ChatMarkdownTest, AnAutolinkAndLinkTargetsKeepTheirAddressesOnActivation) {
    std::vector<ChatCitation> citations;
    auto& view = render("www.example.com and [q](https://e.com/?a=1&b=\"2\") and [c](citation://x?file=f&page=2)",
                        [&](const ChatCitation& c) { citations.push_back(c); });
    EXPECT_TRUE(launcher_->urls.empty()) << "rendering opens nothing";
    auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(view, "chat_markdown_text"));
    ASSERT_NE(label, nullptr);
    for (int i = 0; i < 3; ++i) chat_testing::activateLink(*label, "markdown-link:" + std::to_string(i));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls, (std::vector<std::string>{"http://www.example.com", "https://e.com/?a=1&b=\"2\""}));
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0].query, "file=f&page=2");
    EXPECT_EQ(citations[0].text, "c");
}

// Paragraphs and lists between code, tables and other widgets are one text each, spaced as
// apart blocks would be, and each link of the run opens its own target.
TEST_F(ChatMarkdownTest, ProseRunsAreOneTextThatKeepsItsLinksAndGaps) {
    std::vector<ChatCitation> citations;
    auto& view = render("First [a](https://a.example/) line.\n\n- item [b](https://b.example/)\n- two\n\n```\ncode\n```\n\n"
                        "After [c](citation://x?file=f) it.",
                        [&](const ChatCitation& c) { citations.push_back(c); });
    const auto labels = findAllByName(view, "chat_markdown_text");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(texts(view),
              (std::vector<std::string>{"First a line.", "\u2002\u2022 item b", "\u2002\u2022 two", "code", "After c it."}));
    auto* run = dynamic_cast<Gtk::Label*>(labels[0]);
    chat_testing::activateLink(*run, "markdown-link:1");
    chat_testing::activateLink(*run, "markdown-link:0");
    chat_testing::activateLink(*dynamic_cast<Gtk::Label*>(labels[2]), "markdown-link:0");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls, (std::vector<std::string>{"https://b.example/", "https://a.example/"}));
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0].text, "c");

    // Two one-line paragraphs take two lines and the block spacing between them.
    auto height = [&](const std::string& markdown) {
        auto& shown = render(markdown);
        int minimum = 0, natural = 0;
        testing_support::findByName(shown, "chat_markdown_text")->get_preferred_height_for_width(400, minimum, natural);
        return natural;
    };
    const int line = height("One");
    EXPECT_EQ(height("One\n\nTwo"), 2 * line + 8);
}

// A table is one drawn widget: its cells sit in columns under a rule, its links open
// their own targets, and its text selects and copies as the cells' labels did.
TEST_F(ChatMarkdownTest, ADrawnTableLaysOutOpensSelectsAndCopiesItsCells) {
    std::vector<ChatCitation> citations;
    auto& view = render("Rooms:\n\n| Room | Area | Source |\n|---|---:|---|\n| Kitchen | 12 m² | [plan](citation://x?file=k) |\n"
                        "| Hall | 4 m² | [web](https://w.example/) |",
                        [&](const ChatCitation& c) { citations.push_back(c); });
    auto* table = dynamic_cast<ChatMarkdownTable*>(testing_support::findByName(view, "chat_markdown_table"));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(findAllByName(view, "chat_markdown_rule").empty());
    EXPECT_EQ(table->cellTexts(), (std::vector<std::string>{"Room", "Area", "Source", "Kitchen", "12 m²", "plan", "Hall",
                                                           "4 m²", "web"}));
    ASSERT_TRUE(testing_support::letFramesPass(view));
    // Columns apart by the grid's gap, rows below the header's rule; a right-aligned column ends level.
    const Gdk::Rectangle room = table->cellArea(0, 0), area = table->cellArea(0, 1), kitchen = table->cellArea(1, 0);
    EXPECT_EQ(area.get_x(), room.get_x() + room.get_width() + 16);
    EXPECT_GE(kitchen.get_y(), room.get_y() + room.get_height() + 9);
    EXPECT_EQ(table->cellArea(2, 0).get_y(), kitchen.get_y() + kitchen.get_height() + 4);
    EXPECT_LE(table->get_allocated_width(), view.get_allocated_width());

    auto driver = testing_support::InputDriver::of(*table);
    auto centre = [&](std::size_t row, std::size_t column) {
        const Gdk::Rectangle cell = table->cellArea(row, column);
        return driver.at(*table, cell.get_x() + 4, cell.get_y() + cell.get_height() / 2.0);
    };
    // Text that is not a link opens nothing; each link opens its own target.
    driver.click(centre(1, 0));
    driver.click(centre(1, 2));
    driver.click(centre(2, 2));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0].query, "file=k");
    EXPECT_EQ(launcher_->urls, std::vector<std::string>{"https://w.example/"});

    // A drag from the first cell's start into the next row selects across cells.
    const Gdk::Rectangle hall = table->cellArea(2, 0);
    driver.drag(driver.at(*table, room.get_x(), room.get_y() + 2),
                driver.at(*table, hall.get_x() + hall.get_width() + 2, hall.get_y() + 2));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(table->selectedText(), "Room\tArea\tSource\nKitchen\t12 m²\tplan\nHall");
    table->selectAll();
    table->grab_focus();
    driver.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), "Room\tArea\tSource\nKitchen\t12 m²\tplan\nHall\t4 m²\tweb");
    EXPECT_EQ(table->get_accessible()->get_name(), "Room\tArea\tSource\nKitchen\t12 m²\tplan\nHall\t4 m²\tweb");

    // Narrow, a long cell wraps: the table grows taller and stays in the width it is given.
    auto& wide = render("| Item | Note |\n|---|---|\n| a | " + std::string(30, 'w') + " " + std::string(30, 'v') + " |");
    auto* long_ = dynamic_cast<ChatMarkdownTable*>(testing_support::findByName(wide, "chat_markdown_table"));
    ASSERT_NE(long_, nullptr);
    int minimum = 0, natural = 0, narrowHeight = 0, wideHeight = 0, naturalWidth = 0;
    long_->get_preferred_width(minimum, naturalWidth);
    long_->get_preferred_height_for_width(naturalWidth, minimum, wideHeight);
    long_->get_preferred_height_for_width(minimum + 40, natural, narrowHeight);
    EXPECT_GT(narrowHeight, wideHeight);
    long_->get_preferred_width(minimum, natural);
    EXPECT_LT(minimum, naturalWidth);
}

// A run of prose is one drawn text: it wraps at the width it is given (not at its natural
// width), each link opens its own target on a click or from the keyboard, plain text opens
// nothing, and a drag selects and copies across its blocks.
TEST_F(ChatMarkdownTest, ADrawnProseRunWrapsOpensItsLinksAndSelects) {
    std::vector<ChatCitation> citations;
    auto& view = render("First [a](https://a.example/) line.\n\n- item [b](citation://x?file=b)\n- two",
                        [&](const ChatCitation& c) { citations.push_back(c); });
    auto* run = dynamic_cast<ChatMarkdownText*>(testing_support::findByName(view, "chat_markdown_text"));
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(testing_support::letFramesPass(view));
    const std::string whole = "First a line.\n\n\u2002\u2022 item b\n\n\u2002\u2022 two";
    EXPECT_EQ(run->get_text(), whole);

    // The points of the run over each link, found as a pointer would.
    std::vector<std::pair<int, int>> overLink[2];
    std::pair<int, int> plain{-1, -1};
    for (int y = 1; y < run->get_allocated_height(); y += 2) {
        for (int x = 1; x < run->get_allocated_width(); x += 2) {
            const MarkdownLink* link = run->linkAt(x, y);
            if (link && link->href == "https://a.example/") overLink[0].emplace_back(x, y);
            else if (link) overLink[1].emplace_back(x, y);
            else if (plain.first < 0 && y > 4 && x > 4 && x < 20) plain = {x, y};
        }
    }
    ASSERT_FALSE(overLink[0].empty());
    ASSERT_FALSE(overLink[1].empty());
    EXPECT_LT(overLink[0].front().second, overLink[1].front().second) << "the first link is on the first line";
    auto driver = testing_support::InputDriver::of(*run);
    driver.click(driver.at(*run, plain.first, plain.second));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(launcher_->urls.empty());
    EXPECT_TRUE(citations.empty());
    driver.click(driver.at(*run, overLink[1].front().first, overLink[1].front().second));
    driver.click(driver.at(*run, overLink[0].front().first, overLink[0].front().second));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(citations.size(), 1u);
    EXPECT_EQ(citations[0].query, "file=b");
    EXPECT_EQ(launcher_->urls, std::vector<std::string>{"https://a.example/"});

    // Tab reaches the links in order, and Enter opens the one in focus.
    ASSERT_TRUE(run->is_focus()) << "a click on a text with links focuses it";
    EXPECT_TRUE(run->child_focus(Gtk::DIR_TAB_FORWARD));
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls.size(), 2u);
    EXPECT_TRUE(run->child_focus(Gtk::DIR_TAB_FORWARD));
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(citations.size(), 2u);
    EXPECT_FALSE(run->child_focus(Gtk::DIR_TAB_FORWARD)) << "past the last link the focus moves on";

    // A drag from the start past the end takes every block, apart as the reader sees them.
    driver.drag(driver.at(*run, 0, 1), driver.at(*run, run->get_allocated_width() - 1, run->get_allocated_height() - 1));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(run->selectedText(), whole);
    run->grab_focus();
    driver.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), whole);
    EXPECT_EQ(run->get_accessible()->get_name(), whole);

    // A long paragraph wraps at the width it is given: one line as wide as it, more when narrower.
    const std::string words = "The east wall needs twelve boards at the quoted rate and two coats of paint over them all.";
    auto& paragraph = render(words + " " + words);
    auto* text = testing_support::findByName(paragraph, "chat_markdown_text");
    ASSERT_NE(text, nullptr);
    int minimum = 0, natural = 0, oneLine = 0, wide = 0, narrow = 0;
    text->get_preferred_height_for_width(4000, minimum, oneLine);
    text->get_preferred_width(minimum, natural);
    text->get_preferred_height_for_width(natural, minimum, wide);
    text->get_preferred_height_for_width(natural / 3, minimum, narrow);
    text->get_preferred_width(minimum, natural);
    EXPECT_GT(wide, oneLine) << "a reading line wide it wraps";
    EXPECT_GT(narrow, wide);
    EXPECT_LT(minimum, natural);
    int single = 0;
    testing_support::findByName(render("One"), "chat_markdown_text")->get_preferred_height_for_width(4000, minimum, single);
    EXPECT_EQ(oneLine, single) << "unwrapped where the room holds it";
}

TEST_F(ChatMarkdownTest, ARemoteImageIsNeverFetched) {
    testing_support::FakeBackend foreign;
    auto& view = render("![alt](" + foreign.baseUrl() + "/x.png)");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(texts(view), std::vector<std::string>{"alt"});
    EXPECT_TRUE(foreign.requests().empty());
}

TEST_F(ChatMarkdownTest, DeepNestingIsBoundedAndKeepsTheText) {
    std::string deep(40, '>');
    deep += " bottom";
    auto& view = render(deep);
    EXPECT_LE(findAllByName(view, "chat_markdown_quote").size(), 17u);
    const auto shown = texts(view);
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("bottom"), std::string::npos);
}

}  // namespace
}  // namespace vondi
