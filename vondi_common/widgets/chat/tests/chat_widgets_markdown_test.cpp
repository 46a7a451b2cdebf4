// The chat's markdown: what each construct becomes, what survives escaping,
// what a link does, and that rendering fetches and opens nothing.

#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include "testing/fake_backend.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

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
    std::vector<std::string> texts(Gtk::Widget& root) { return labelTexts(root, "chat_markdown_text"); }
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
        {"- [x] done\n- [ ] open", {"done", "open"}, "chat_markdown_list"},
        {"Note[^1]\n\n[^1]: The source.", {}, nullptr},
        {"see www.example.com", {"see www.example.com"}},
        {"- a\n  - b", {"a", "b"}, "chat_markdown_list"},
        {"<b>x</b><script>alert(1)</script>", {"<b>x</b><script>alert(1)</script>"}},
        {"a &lt; b < c & \"d\" 'e'", {"a < b < c & \"d\" 'e'"}},
        {"![alt](https://example.com/x.png)", {"alt"}},
    };
    for (const Case& c : cases) {
        auto& view = render(c.markdown);
        auto shown = texts(view);
        auto expected = c.texts;
        // A grid lists its cells in no reading order.
        if (c.widget && std::string(c.widget) == "chat_markdown_table") {
            std::sort(shown.begin(), shown.end());
            std::sort(expected.begin(), expected.end());
        }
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
