// The message bubble: which form a message takes, what its bubble holds,
// copying, the compaction summary, and attachment images decoded once.

#include "vondi_common/widgets/chat/chat_widgets_bubble.h"

#include "vondi_common/widgets/chat/chat_widgets_bubble_frame.h"
#include "vondi_common/widgets/chat/chat_widgets_drawn_text.h"

#include "testing/media_samples.h"
#include "vondi_common/widgets/chat/chat_widgets_images.h"
#include "vondi_common/widgets/chat/connection_status_banner.h"
#include "vondi_common/widgets/chat/tests/chat_widgets_fixture.h"

#include "testing/input_steps.h"

#include <atkmm/object.h>
#include <glib.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/image.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>


namespace vondi {
namespace {

using chat_testing::ChatViewTest;
using chat_testing::labelTexts;
using testing_support::findByName;

// Each message starts with the id m1, which is why many widget names looked up below contain m1.
// The metadata defaults to an empty object and not to null.
ChatMessage message(std::string role, std::string content, Json metadata = Json::object()) {
    ChatMessage m;
    m.id = "m1";
    m.role = std::move(role);
    m.content = std::move(content);
    m.metadata = makeSharedJson(std::move(metadata));
    return m;
}

// The length is passed along with the bytes, so a picture with zero bytes in it is encoded whole.
// GLib allocates the encoded text, which is therefore released with g_free once url holds its own
// copy.
std::string dataUrl(const std::string& bytes, const std::string& type = "image/png") {
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string url = "data:" + type + ";base64," + encoded;
    g_free(encoded);
    return url;
}

// The third field marks the attachment as a picture. With false there, as for notes.pdf further
// down, it is listed by name only, even when it does have bytes.
ChatAttachment image(std::string uid, std::optional<std::string> full, std::optional<std::string> preview = {}) {
    return ChatAttachment{std::move(uid), "plan.png", true, std::move(full), std::move(preview)};
}

TEST(ChatMessageFormTest, FirstMatchingFormWins) {
    struct Case {
        ChatMessage message;
        ChatMessageForm form;
    };
    // The order of the checks decides: a message marked both compaction and turn_error is a
    // compaction notice. The marks in the metadata are looked at before the assistant form is
    // chosen, and that form is also the fallback for a role without one of its own, such as tool.
    const Case cases[] = {
        {message("assistant", "x", Json::object({{"compaction", true}, {"turn_error", true}})),
         ChatMessageForm::compactionNotice},
        {message("assistant", "x", Json::object({{"turn_error", true}})), ChatMessageForm::turnError},
        {message("system", "x"), ChatMessageForm::system},
        {message("user", "x"), ChatMessageForm::user},
        {message("assistant", "x"), ChatMessageForm::assistant},
        {message("tool", "x"), ChatMessageForm::assistant},
    };
    for (const Case& c : cases) EXPECT_EQ(chatMessageForm(c.message), c.form) << c.message.role;
}

// A payload that is not one complete Base64 text gives no bytes at all, not the part that could be
// decoded up to the fault.
TEST(ChatImageBytesTest, DataUrlsDecodeStrictly) {
    struct Case {
        std::optional<std::string> full, preview;
        std::optional<std::string> bytes;
    };
    // The four payloads refused near the end have, in turn, a character outside the alphabet, a
    // length of 3 that is no multiple of 4, padding before the last place, and a second text after
    // the padding. YWI= is accepted because its padding stands last, and it gives two bytes. Its
    // header names neither a type nor base64, so the header need not say how the payload is
    // encoded.
    const Case cases[] = {
        {"data:image/png;base64,YWJj", "data:image/png;base64,eHl6", "xyz"},  // the preview first
        {"data:image/png;base64,YWJj", std::nullopt, "abc"},
        {"data:image/pngYWJj", std::nullopt, std::nullopt},                   // no comma
        {"data:,YWI=", std::nullopt, "ab"},                                   // empty media type
        {"data:image/png;base64,abc$", std::nullopt, std::nullopt},
        {"data:image/png;base64,abc", std::nullopt, std::nullopt},
        {"data:image/png;base64,ab=c", std::nullopt, std::nullopt},
        {"data:image/png;base64,YQ==YQ==", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chatAttachmentImageBytes(image("a", c.full, c.preview)), c.bytes) << c.full.value_or("none");
}

TEST(ChatTimestampTest, LocalTimeWithEnglishMonths) {
    const char* old = std::getenv("TZ");
    // Copied right away, since the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The sign in these zone names runs the other way round: Etc/GMT-10 lies ten hours ahead of
    // UTC. So 23:59 on the 4th becomes 09:59 on the 5th, and the date has to roll over together
    // with the hour.
    setenv("TZ", "Etc/GMT-10", 1);
    // The C library keeps the zone it has read, so it must be told to read the variable again,
    // here and after it has been put back.
    tzset();
    EXPECT_EQ(formatChatTimestamp(DateTime::parse("2026-03-04T23:59:00Z")), "5 Mar 2026, 09:59");
    // The zone belongs to the whole process, so it is restored for the tests that follow. A
    // variable that was absent is removed again.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

// Gives the tests a shown bubble and one way to read its texts, whether a label holds them or the
// bubble's frame paints them.
class ChatBubbleTest : public ChatViewTest {
protected:
    // Showing a view replaces the one shown before, so a test has to finish with one bubble before
    // it asks for the next.
    ChatMessageBubble& bubble(ChatMessage m, ChatNotify notify = {}) {
        ChatMessageBubbleInputs inputs;
        inputs.message = std::move(m);
        inputs.onNotify = std::move(notify);
        return show(new ChatMessageBubble(ref(), std::move(inputs)));
    }
    // A label's text, or what the bubble paints under that name.
    static std::string text(Gtk::Widget& root, const std::string& name) {
        if (auto* label = dynamic_cast<Gtk::Label*>(findByName(root, name))) return label->get_text();
        auto* frame = testing_support::findByType<ChatBubbleFrame>(root);
        const std::optional<std::string> painted = frame ? frame->shownText(name) : std::nullopt;
        return painted ? *painted : "<none>";
    }
    static ChatBubbleFrame& frameOf(Gtk::Widget& root) {
        auto* frame = testing_support::findByType<ChatBubbleFrame>(root);
        // A helper that returns a reference cannot answer with null, so a missing frame ends the
        // test with a reason.
        if (!frame) throw std::logic_error("no bubble frame");
        return *frame;
    }
};

TEST_F(ChatBubbleTest, FormsShowTheirViews) {
    auto& error = bubble(message("assistant", "Turn failed", Json::object({{"turn_error", true}})));
    EXPECT_NE(testing_support::findByType<ChatErrorMessage>(error), nullptr);
    EXPECT_EQ(text(bubble(message("system", "Model changed")), "chat_system_text"), "Model changed");
    auto& user = bubble(message("user", "hi"));
    EXPECT_EQ(text(user, "chat_avatar_user"), "");
    EXPECT_EQ(text(user, "chat_avatar_assistant"), "<none>");
    // The role other has no form of its own and must take the assistant's side.
    auto& assistant = bubble(message("other", "hi"));
    EXPECT_EQ(text(assistant, "chat_avatar_assistant"), "");
}

// The painted chrome places the bubble beside its avatar, on the user's side or the assistant's,
// no wider than the row leaves it, with its contents inside its padding and the time under them.
TEST_F(ChatBubbleTest, TheBubbleSitsBesideItsAvatarAndHoldsItsContents) {
    std::string longText;
    while (longText.size() < 600) longText += "Twelve boards for the east wall of the kitchen. ";
    struct Case {
        std::string role, content;
    };
    // The short text leaves the bubble narrower than its row; the long one, at least 600
    // characters, makes it wrap. Both are tried on both sides, since the sides are placed by
    // different rules.
    const Case cases[] = {{"user", "hi"}, {"assistant", "hi"}, {"user", longText}, {"assistant", longText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role + " " + c.content.substr(0, 12));
        auto m = message(c.role, c.content);
        m.timestamp = DateTime::parse("2026-03-05T14:07:00");
        auto& view = bubble(m);
        ASSERT_TRUE(testing_support::letFramesPass(view));
        ChatBubbleFrame& frame = frameOf(view);
        const int width = frame.get_allocated_width();
        const Gdk::Rectangle box = frame.bubbleArea();
        const bool user = c.role == "user";
        // The two sides are no mirror images of each other. The user's bubble stops 28 + 4 = 32
        // short of the right edge, and the assistant's begins at 28 + 8 = 36. In a row 400 wide
        // the user's bubble would end at 368.
        if (user) EXPECT_EQ(box.get_x() + box.get_width(), width - 28 - 4);
        else EXPECT_EQ(box.get_x(), 28 + 8);
        EXPECT_GE(box.get_x(), 0);
        EXPECT_LE(box.get_x() + box.get_width(), width);
        // The frame is exactly as tall as its bubble. The vertical checks below rely on that when
        // they measure from the frame's top and not from the bubble's.
        EXPECT_EQ(frame.get_allocated_height(), box.get_height());
        // The text's place: its widget's, or where the bubble draws it.
        Gdk::Rectangle body;
        // A widget's origin is translated into the frame's coordinates, so that both branches give
        // a rectangle that can be compared with bubbleArea.
        if (Gtk::Widget* widget = findByName(view, "chat_markdown_text")) {
            int x = 0, y = 0;
            ASSERT_TRUE(widget->translate_coordinates(frame, 0, 0, x, y));
            body = Gdk::Rectangle(x, y, widget->get_allocated_width(), widget->get_allocated_height());
        } else {
            // partArea has no value when nothing of that name is painted, so this is checked
            // before it is dereferenced.
            ASSERT_TRUE(frame.partArea("chat_markdown_text"));
            body = *frame.partArea("chat_markdown_text");
        }
        const int x = body.get_x(), y = body.get_y();
        // Sideways the text only has to stay inside the padding of 12, as it may be narrower than
        // the room it has; its top is fixed exactly.
        EXPECT_GE(x, box.get_x() + 12);
        EXPECT_EQ(y, 12);
        EXPECT_LE(x + body.get_width(), box.get_x() + box.get_width() - 12);
        const Gdk::Rectangle time = frame.partArea("chat_message_timestamp_m1").value();
        // From top to bottom the heights must add up to the bubble's: 12, the text, 6, the time,
        // 12. A text 20 tall with a time 14 tall makes a bubble of 64.
        EXPECT_EQ(time.get_y(), y + body.get_height() + 6);
        EXPECT_EQ(time.get_y() + time.get_height() + 12, box.get_height());
        // The time lines up with the side the bubble belongs to: its right end for the user, its
        // left end for the assistant.
        if (user) EXPECT_EQ(time.get_x() + time.get_width(), box.get_x() + box.get_width() - 12);
        else EXPECT_EQ(time.get_x(), box.get_x() + 12);
        // The time takes a single line, so a text more than twice as tall has surely wrapped. This
        // avoids a fixed line count, which would depend on the font.
        if (c.content.size() > 100) EXPECT_GT(body.get_height(), time.get_height() * 2) << "it wraps";
    }
}

TEST_F(ChatBubbleTest, BubbleContentFollowsMetadataAndFields) {
    const std::string png = dataUrl(testing_support::solidPicture(8, 6));
    struct Case {
        ChatMessage message;
        std::vector<std::pair<std::string, std::string>> texts;  // name → text; "<none>" for absent
    };
    // These helpers take the message by value and return the changed copy, so that the table below
    // can nest them around message().
    auto withAttachments = [](ChatMessage m, std::vector<ChatAttachment> list) {
        m.attachments = makeSharedList(std::move(list));
        return m;
    };
    // The reasoning goes into the parts list while the content keeps the answer, so a bubble can
    // be asked for the one without the other.
    auto withReasoning = [](ChatMessage m) {
        Part part;
        part.type = PartType::reasoning;
        part.text = "Weighing options";
        m.parts = makeSharedList(std::vector<Part>{part});
        return m;
    };
    auto at = [](ChatMessage m) {
        // The text names no zone, and 14:07 is expected back just as written, unlike the UTC time
        // in the timestamp test.
        m.timestamp = DateTime::parse("2026-03-05T14:07:00");
        return m;
    };
    // The side answer's header and note need btw in the metadata, while the question may be
    // missing. Reasoning is shown for the assistant only and the delivery state for the user only,
    // and an unknown state reads as Sending. For a picture either data URL is enough to make an
    // inline image; a picture without any, or a file that is no picture, is listed by name
    // instead.
    std::vector<Case> cases = {
        {message("assistant", "a", Json::object({{"btw", true}, {"question", "why?"}})),
         {{"chat_btw_header", "/btw why?"}, {"chat_btw_note", "Side answer \u2014 not saved to the conversation"}}},
        {message("assistant", "a", Json::object({{"btw", true}})), {{"chat_btw_header", "/btw "}}},
        {message("assistant", "a"), {{"chat_btw_header", "<none>"}, {"chat_btw_note", "<none>"}}},
        {withReasoning(message("assistant", "a")), {{"chat_reasoning_title", "Thinking"}}},
        {withReasoning(message("user", "a")), {{"chat_reasoning_title", "<none>"}}},
        {message("user", "a", Json::object({{"delivery_state", "accepted"}})), {{"chat_message_delivery_m1", "Accepted"}}},
        {message("user", "a", Json::object({{"delivery_state", "failed"}})), {{"chat_message_delivery_m1", "Failed to send"}}},
        {message("user", "a", Json::object({{"delivery_state", "x"}})), {{"chat_message_delivery_m1", "Sending\u2026"}}},
        {message("user", "a"), {{"chat_message_delivery_m1", "<none>"}}},
        {message("assistant", "a", Json::object({{"delivery_state", "failed"}})), {{"chat_message_delivery_m1", "<none>"}}},
        {at(message("user", "a")), {{"chat_message_timestamp_m1", "5 Mar 2026, 14:07"}}},
        {message("user", "a"), {{"chat_message_timestamp_m1", "<none>"}}},
        {withAttachments(message("assistant", ""), {image("p", std::nullopt, png)}), {{"chat_inline_image_name", "plan.png"}}},
        {withAttachments(message("assistant", ""), {image("f", png)}), {{"chat_inline_image_name", "plan.png"}}},
        {withAttachments(message("assistant", ""), {image("n", std::nullopt)}),
         {{"chat_inline_image_name", "<none>"}, {"chat_attachment_name", "plan.png"}}},
        {withAttachments(message("assistant", ""), {ChatAttachment{"d", "notes.pdf", false, png, {}}}),
         {{"chat_inline_image_name", "<none>"}, {"chat_attachment_name", "notes.pdf"}}},
    };
    for (Case& c : cases) {
        auto& view = bubble(c.message);
        for (const auto& [name, expected] : c.texts)
            EXPECT_EQ(text(view, name), expected) << name << " of " << c.message.content << " " << c.message.role;
    }
    // Collapsed first: the reasoning text is there but not shown.
    auto& thinking = bubble(withReasoning(message("assistant", "a")));
    auto* reasoning = dynamic_cast<ChatReasoningBlock*>(findByName(thinking, "chat_reasoning_block"));
    ASSERT_NE(reasoning, nullptr);
    EXPECT_FALSE(findByName(thinking, "chat_reasoning_text")->get_visible());
    // The title carries its own weight; the chevron shows the compaction notice's glyphs.
    PangoWeight weight = PANGO_WEIGHT_NORMAL;
    // The function writes through the pointer it is given, so the variable must have the type of
    // the property, here Pango's weight enum. The closing null ends the argument list. The
    // expected 600 is Pango's semibold.
    gtk_style_context_get(findByName(thinking, "chat_reasoning_title")->get_style_context()->gobj(),
                          GTK_STATE_FLAG_NORMAL, "font-weight", &weight, nullptr);
    EXPECT_EQ(weight, 600);
    // Looks the icon up afresh at each call, so the check after the toggle also holds if the
    // chevron was replaced.
    auto chevron = [&] {
        auto* image = dynamic_cast<Gtk::Image*>(findByName(thinking, "chat_reasoning_chevron"));
        return image ? image->property_icon_name().get_value() : Glib::ustring("<none>");
    };
    EXPECT_EQ(chevron(), "pan-down-symbolic");
    reasoning->toggle();
    EXPECT_TRUE(findByName(thinking, "chat_reasoning_text")->get_visible());
    EXPECT_EQ(chevron(), "pan-up-symbolic");
    // Only text gets a copy mark, and only a timestamp under shown content gets its gap.
    auto& attached = bubble(withAttachments(message("assistant", ""), {image("n", std::nullopt)}));
    EXPECT_FALSE(frameOf(attached).partArea("chat_copy_button").has_value());
    auto& bare = bubble(at(message("user", "")));
    ASSERT_TRUE(testing_support::letFramesPass(bare));
    // With no content above it the time starts right at the padding, 12 from the top, without the
    // 6 that otherwise part it from the text.
    EXPECT_EQ(frameOf(bare).partArea("chat_message_timestamp_m1").value().get_y(), 12);
}

TEST_F(ChatBubbleTest, CopyFadesInOnHoverAndCopiesTheRawText) {
    std::vector<std::pair<ChatNotifyLevel, std::string>> notices;
    auto& view = bubble(message("assistant", "**raw** text"),
                        [&](ChatNotifyLevel level, const std::string& text) { notices.emplace_back(level, text); });
    ChatBubbleFrame& frame = frameOf(view);
    ASSERT_TRUE(testing_support::letFramesPass(view));
    EXPECT_EQ(frame.copyOpacity(), 0.0);
    auto driver = testing_support::InputDriver::of(frame);
    // The mark has its place even while it cannot be seen, which is why its area is known before
    // the first hover. Fading changes its opacity and not its place, so both rectangles serve for
    // the whole test.
    const Gdk::Rectangle mark = frame.partArea("chat_copy_button").value();
    const Gdk::Rectangle box = frame.bubbleArea();
    // A press where the faded mark would be is the text's, not a copy.
    driver.click(driver.at(frame, mark.get_x() + mark.get_width() / 2.0, mark.get_y() + mark.get_height() / 2.0));
    EXPECT_TRUE(clipboard_->texts.empty());
    // The pointer over the bubble brings the mark in; beside the bubble it is not over it.
    driver.move(driver.at(frame, box.get_x() + box.get_width() + 20, box.get_height() / 2.0));
    EXPECT_FALSE(view.hovered());
    // This point lies in the padding near the lower left corner, away from both the text and the
    // mark, so it is the bubble as a whole that must count as hovered.
    driver.move(driver.at(frame, box.get_x() + 2, box.get_height() - 2));
    EXPECT_TRUE(view.hovered());
    // The fade runs over several frames; the click below waits for its end, since a mark that has
    // not come in does not take the press.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return frame.copyOpacity() == 1.0; }));
    driver.click(driver.at(frame, mark.get_x() + mark.get_width() / 2.0, mark.get_y() + mark.get_height() / 2.0));
    testing_support::pumpUntil([&] { return !notices.empty(); });
    // The stars are included: the clipboard gets the Markdown source and not the text as it is
    // painted.
    EXPECT_EQ(clipboard_->texts, std::vector<std::string>{"**raw** text"});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, ChatNotifyLevel::info);
    EXPECT_EQ(notices[0].second, "Copied to clipboard");
    driver.move(driver.at(frame, box.get_x() + box.get_width() + 20, box.get_height() / 2.0));
    EXPECT_FALSE(view.hovered());
    EXPECT_TRUE(testing_support::pumpUntil([&] { return frame.copyOpacity() == 0.0; }));

    // A bubble that leaves the screen under the pointer (a scroll, a rebuild) gets no leave; it must
    // not come back with its mark.
    driver.move(driver.at(frame, box.get_x() + 2, box.get_height() - 2));
    ASSERT_TRUE(view.hovered());
    view.hide();
    EXPECT_FALSE(view.hovered());
    view.show();
    ASSERT_TRUE(testing_support::letFramesPass(view));
    EXPECT_FALSE(view.hovered());
    // Checked only after frames have passed, so that a fade started by showing the view again
    // would have begun by now.
    EXPECT_EQ(frame.copyOpacity(), 0.0);

    // No callback was given to this bubble, so copying has nobody to report to and must still fill
    // the clipboard.
    auto& silent = bubble(message("user", "plain"));
    silent.copy();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(clipboard_->texts.back(), "plain");
}

// A message that is one text is drawn by its bubble, with no widget of its own: it must still
// read, select, copy, offer its menu and open its links as the text widget did.
TEST_F(ChatBubbleTest, AOneTextMessageIsDrawnByItsBubbleAndStillSelectsCopiesAndOpensLinks) {
    const std::string whole = "See the plan for twelve boards.";
    auto& view = bubble(message("user", "See [the plan](https://plan.example/) for **twelve** boards."));
    ASSERT_TRUE(testing_support::letFramesPass(view));
    ChatBubbleFrame& frame = frameOf(view);
    // There is no text widget and the frame has no child at all, so the texts read below can only
    // come from what the frame paints.
    EXPECT_EQ(testing_support::findByType<ChatMarkdownText>(view), nullptr);
    EXPECT_EQ(frame.get_children().size(), 0u) << "the painted avatar, and no content child";
    EXPECT_EQ(frame.shownText("chat_markdown_text"), whole);
    EXPECT_EQ(testing_support::shownText(view), whole);
    // With no label present, the frame itself has to give assistive technology the text, as its
    // accessible name.
    EXPECT_EQ(frame.get_accessible()->get_name(), whole);
    const Gdk::Rectangle text = frame.partArea("chat_markdown_text").value();

    // The points over the link, found as a pointer would, in the bubble's own coordinates.
    std::vector<std::pair<int, int>> overLink;
    // The negative x stands for not found yet, which works because the points probed lie inside
    // the frame.
    std::pair<int, int> plain{-1, -1};
    // Probes every second pixel, so the test need not know how wide the font sets the words. The
    // first point in the leftmost 12 pixels that is off the link becomes the plain one; the text
    // begins with See, which lies outside the link, so such a point exists.
    for (int y = text.get_y() + 1; y < text.get_y() + text.get_height(); y += 2) {
        for (int x = text.get_x() + 1; x < text.get_x() + text.get_width(); x += 2) {
            if (const MarkdownLink* link = frame.linkAt(x, y)) {
                EXPECT_EQ(link->href, "https://plan.example/");
                overLink.emplace_back(x, y);
            } else if (plain.first < 0 && x < text.get_x() + 12) {
                plain = {x, y};
            }
        }
    }
    ASSERT_FALSE(overLink.empty());
    ASSERT_GE(plain.first, 0);
    // Taken at the height of a link point, so that only the place left of the text makes the
    // difference.
    EXPECT_EQ(frame.linkAt(text.get_x() - 6, overLink.front().second), nullptr) << "the padding holds no link";
    auto driver = testing_support::InputDriver::of(frame);
    driver.click(driver.at(frame, plain.first, plain.second));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(launcher_->urls.empty());
    driver.click(driver.at(frame, overLink.front().first, overLink.front().second));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls, std::vector<std::string>{"https://plan.example/"});

    // Tab reaches the link and Enter opens it; past it the focus moves on.
    ASSERT_TRUE(frame.is_focus()) << "a click on a text with links focuses it";
    // Drawn links are no widgets that GTK could walk, so the frame has to do it: child_focus
    // returns true as long as it has a link to move to, and false when the focus should leave the
    // bubble.
    EXPECT_TRUE(frame.child_focus(Gtk::DIR_TAB_FORWARD));
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    // The click opened the first, Enter the second.
    EXPECT_EQ(launcher_->urls.size(), 2u);
    EXPECT_FALSE(frame.child_focus(Gtk::DIR_TAB_FORWARD));

    // A drag across the text selects it and Ctrl+C copies it; a press in the padding starts none.
    const double middle = text.get_y() + text.get_height() / 2.0;
    // A drag at middle height can take in the whole text because it stands on a single line. It
    // ends one pixel inside the right edge, so the release is still over the text.
    driver.drag(driver.at(frame, text.get_x(), middle), driver.at(frame, text.get_x() + text.get_width() - 1, middle));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(frame.selectedText(), whole);
    frame.grab_focus();
    driver.key(GDK_KEY_c, Gdk::CONTROL_MASK);
    // This copy goes to GTK's own clipboard, while the text from the copy mark is looked for in
    // the fixture's clipboard_.
    EXPECT_EQ(Gtk::Clipboard::get()->wait_for_text(), whole);
    const Gdk::Rectangle box = frame.bubbleArea();
    // The press is 3 inside the bubble and so still in its padding of 12, while the release is
    // over the text. Where the drag began decides, not where it went.
    driver.drag(driver.at(frame, box.get_x() + 3, middle), driver.at(frame, text.get_x() + 20, middle));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(frame.selectedText(), whole) << "kept: the press was not on the text";

    // The right button offers Copy and Select All over the text, as the text widget's menu did.
    driver.click(driver.at(frame, text.get_x() + 2, middle));
    testing_support::pumpUntilIdle();
    // The selection has to be empty at this point, so that the whole text found selected at the
    // end can only be the work of Select All.
    EXPECT_EQ(frame.selectedText(), "");
    driver.click(driver.at(frame, plain.first, plain.second), 3);
    testing_support::pumpUntilIdle();
    // Asks GTK for the menus attached to the frame, so the bubble need not give access to its own.
    // The list belongs to GTK and must not be freed here.
    GList* attached = gtk_menu_get_for_attach_widget(GTK_WIDGET(frame.gobj()));
    ASSERT_EQ(g_list_length(attached), 1u);
    auto* menu = Glib::wrap(GTK_MENU(attached->data));
    std::vector<std::string> items;
    Gtk::MenuItem* all = nullptr;
    for (Gtk::Widget* child : menu->get_children()) {
        auto* item = dynamic_cast<Gtk::MenuItem*>(child);
        if (!item) continue;
        items.push_back(item->get_label());
        if (item->get_label() == "Select _All") all = item;
    }
    // The underscores are mnemonic marks, which get_label returns as they were written.
    EXPECT_EQ(items, (std::vector<std::string>{"_Copy", "Select _All"}));
    ASSERT_NE(all, nullptr);
    all->activate();
    // An open menu holds the input grab, so it is closed before the test goes on.
    menu->popdown();
    EXPECT_EQ(frame.selectedText(), whole);
}

// An answer of several drawn blocks is drawn by its bubble too: each block reads, selects and
// takes the focus on its links as its own widget did, in order, the gaps between them none's.
TEST_F(ChatBubbleTest, AnAnswerOfSeveralBlocksIsDrawnByItsBubbleBlockByBlock) {
    auto& view = bubble(message("assistant",
                                "Intro [a](https://a.example/).\n\n| Item | Qty |\n|--|--:|\n| Board | 12 |\n\n"
                                "```\ntotal = 12\n```\n\nSee [b](https://b.example/)."));
    ASSERT_TRUE(testing_support::letFramesPass(view));
    ChatBubbleFrame& frame = frameOf(view);
    EXPECT_EQ(frame.get_children().size(), 0u);
    // Paragraphs and the code block are read under one name in their order; the fences around the
    // code are not part of the text.
    EXPECT_EQ(labelTexts(view, "chat_markdown_text"), (std::vector<std::string>{"Intro a.", "total = 12", "See b."}));
    // The table is a part of its own, with a tab between cells and a line break between rows. The
    // row of dashes only sets the alignment and does not show up in the text.
    EXPECT_EQ(labelTexts(view, "chat_markdown_table"), std::vector<std::string>{"Item\tQty\nBoard\t12"});
    // The text blocks are joined with bars and the table is left out here, whereas the accessible
    // name checked at the end has all four blocks.
    EXPECT_EQ(testing_support::shownText(view), "Intro a. | total = 12 | See b.") << "as the labels read";

    // After a click on the table, Tab goes through the first block's link, then the last's, then on.
    auto driver = testing_support::InputDriver::of(frame);
    const Gdk::Rectangle table = frame.partArea("chat_markdown_table").value();
    // The table stands between the two links, but the click chooses neither of them. The first Tab
    // therefore goes to the link above the table and not on from the place that was clicked.
    driver.click(driver.at(frame, table.get_x() + 2, table.get_y() + 2));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(frame.is_focus());
    ASSERT_TRUE(frame.child_focus(Gtk::DIR_TAB_FORWARD));
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(frame.child_focus(Gtk::DIR_TAB_FORWARD));
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls, (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
    EXPECT_FALSE(frame.child_focus(Gtk::DIR_TAB_FORWARD));
    // The focus walked off the end just before, so going backwards must enter at the last link and
    // not at the first.
    EXPECT_TRUE(frame.child_focus(Gtk::DIR_TAB_BACKWARD)) << "back in at the last link";
    driver.key(GDK_KEY_Return);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(launcher_->urls.back(), "https://b.example/");

    // A drag over the table selects its cells alone; a press in the gap below it selects nothing.
    const Gdk::Rectangle intro = frame.partArea("chat_markdown_text").value();
    EXPECT_GT(table.get_y(), intro.get_y() + intro.get_height()) << "a gap apart";
    // Runs from corner to corner, one pixel inside the far edges, so the selection crosses both
    // rows and still ends within the table.
    driver.drag(driver.at(frame, table.get_x(), table.get_y() + 1),
                driver.at(frame, table.get_x() + table.get_width() - 1, table.get_y() + table.get_height() - 1));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(frame.selectedText(), "Item\tQty\nBoard\t12");
    // This is one pixel below the table, in the gap. A click on a text clears its selection, as
    // the one-text test shows, so the unchanged selection proves that no block took the press.
    driver.click(driver.at(frame, table.get_x() + 2, table.get_y() + table.get_height() + 1));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(frame.selectedText(), "Item\tQty\nBoard\t12");
    EXPECT_EQ(frame.get_accessible()->get_name(), "Intro a.\n\nItem\tQty\nBoard\t12\n\ntotal = 12\n\nSee b.");
}

// The label of a streaming text sizes itself without GTK's own measure: it must
// come out as tall and as wide as the label of the same text once it has settled.
TEST_F(ChatBubbleTest, AStreamingTextIsSizedAsTheSettledTextWouldBe) {
    std::string longRun;
    while (longRun.size() < 3000) longRun += "The boards for the east wall come to twelve sheets.\n";
    // The same sentences without their line breaks, cut to 1000 characters, so that lines end only
    // where the wrapping puts them.
    std::string prose = longRun.substr(0, 1000);
    std::replace(prose.begin(), prose.end(), '\n', ' ');
    // The texts differ in how their lines come to an end: a short one, a longer sentence, 300
    // letters with nowhere to break between words, many lines with breaks of their own, and one
    // long paragraph.
    const std::string texts[] = {"Short reply", "Twelve boards at 18.50 each, and two coats on the east wall of the kitchen",
                                 std::string(300, 'x'), longRun, prose};
    for (const std::string& text : texts) {
        // Both shown at once: showing a view replaces the one shown before.
        auto* box = new Gtk::Box(Gtk::ORIENTATION_VERTICAL);
        auto label = [&](bool streaming) {
            // The inputs are filled by position with the streaming flag last, so a field added
            // before it would quietly shift the value.
            auto* view = Gtk::manage(
                new ChatMessageBubble(ref(), {message("assistant", text), false, {}, {}, {}, streaming}));
            box->pack_start(*view, Gtk::PACK_SHRINK);
            return findByName(*view, "chat_message_text");
        };
        Gtk::Widget* streamed = label(true);
        Gtk::Widget* settled = label(false);
        show(box);
        ASSERT_NE(streamed, nullptr);
        ASSERT_NE(settled, nullptr);
        // GTK returns a minimum together with each natural size; only the natural sizes are
        // compared.
        int minimum = 0, streamedWidth = 0, settledWidth = 0;
        streamed->get_preferred_width(minimum, streamedWidth);
        settled->get_preferred_width(minimum, settledWidth);
        // A text wider than the reading line takes the whole line; GTK's label takes its widest
        // wrapped line, up to a word narrower.
        if (text.size() < 80) EXPECT_EQ(streamedWidth, settledWidth) << text;
        // The streamed label may come out wider, but by a tenth at most. A settled width of 405
        // allows up to 445, as the integer division drops the half.
        EXPECT_GE(streamedWidth, settledWidth) << text.substr(0, 20);
        EXPECT_LE(streamedWidth, settledWidth * 11 / 10) << text.substr(0, 20);
        // Heights get no tolerance, unlike widths: a difference would shift the messages around
        // the bubble at the moment the text settles. The narrow 90 makes for many lines, where a
        // small error in the line height adds up.
        for (int width : {90, 240, 600}) {
            int streamedHeight = 0, settledHeight = 0;
            streamed->get_preferred_height_for_width(width, minimum, streamedHeight);
            settled->get_preferred_height_for_width(width, minimum, settledHeight);
            EXPECT_EQ(streamedHeight, settledHeight) << text.substr(0, 20) << " at " << width;
        }
    }
}

TEST_F(ChatBubbleTest, CompactionSummaryTogglesAndCollapsesForAnotherMessage) {
    auto notice = message("assistant", "Conversation compacted",
                          Json::object({{"compaction", true}, {"compaction_summary", "  Kept the totals. "}}));
    auto& view = bubble(notice);
    // While collapsed, the summary is not there at all, unlike the reasoning text, which exists
    // but is invisible.
    EXPECT_EQ(text(view, "chat_compaction_summary"), "<none>");
    testing_support::tap(*findByName(view, "chat_compaction_toggle"));
    testing_support::pumpUntilIdle();
    // The blanks around the summary in the metadata are trimmed for display.
    EXPECT_EQ(text(view, "chat_compaction_summary"), "Kept the totals.");
    // The open state goes with the message's id. New inputs with the same id keep it, while m2
    // drops it even though its text is the same, so a view reused for another message does not
    // start out expanded.
    view.setInputs({.message = notice});
    EXPECT_TRUE(view.summaryExpanded());
    auto other = notice;
    other.id = "m2";
    view.setInputs({.message = other});
    EXPECT_FALSE(view.summaryExpanded());
    EXPECT_EQ(text(view, "chat_compaction_summary"), "<none>");

    auto& plain = bubble(message("assistant", "Compacted", Json::object({{"compaction", true}})));
    // Without a summary in the metadata there is nothing to unfold, so no toggle is offered.
    EXPECT_EQ(findByName(plain, "chat_compaction_toggle"), nullptr);
}

TEST_F(ChatBubbleTest, TilesDecodeOncePerDataUrlAndRefuseWhatIsNoImage) {
    const std::string png = dataUrl(testing_support::solidPicture(8, 6));
    auto m = message("assistant", "");
    m.attachments = makeSharedList(std::vector<ChatAttachment>{image("a", png)});
    auto& view = bubble(m);
    // The tile's name is made of the message id and the attachment's uid, here m1 and a.
    auto* tile = dynamic_cast<ChatInlineImageTile*>(findByName(view, "chat_inline_image_m1_a"));
    ASSERT_NE(tile, nullptr);
    // The picture may arrive after the view was built, so it is waited for; a count taken earlier
    // could miss the first decode and blame it on the updates below.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return tile->hasImage(); }));
    // The count is not tied to one tile and may include earlier decodes, so only the difference
    // from here on is meaningful.
    const std::size_t before = chatAttachmentDecodeCount();
    for (int i = 0; i < 10; ++i) view.setInputs({.message = m});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(chatAttachmentDecodeCount(), before);
    // Neither the decode nor the widget is repeated: the updates leave the very same tile in
    // place.
    EXPECT_EQ(findByName(view, "chat_inline_image_m1_a"), tile);
    // The uid stays the same and only the bytes change. The decoded picture must be kept by data
    // URL and not by uid, or the old picture would stay; exactly one more decode is due.
    m.attachments = makeSharedList(std::vector<ChatAttachment>{image("a", dataUrl(testing_support::solidPicture(4, 4)))});
    view.setInputs({.message = m});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(chatAttachmentDecodeCount(), before + 1);
    EXPECT_NE(findByName(view, "chat_inline_image_m1_a_button"), nullptr);

    // The first is plain text in a picture's data URL. The second is a PNG header that claims
    // 20000 by 20000 pixels, which at 4 bytes each would take 1.6 GB, so it must be refused before
    // memory for the pixels is asked for.
    for (const std::string& bad : {dataUrl("no image here"), dataUrl(testing_support::pngHeaderOnly(20000, 20000))}) {
        m.attachments = makeSharedList(std::vector<ChatAttachment>{image("b", bad)});
        auto& refused = bubble(m);
        // No picture is expected, so there is no change to wait for; the loop runs until idle
        // before its absence is checked.
        testing_support::pumpUntilIdle();
        auto* badTile = dynamic_cast<ChatInlineImageTile*>(findByName(refused, "chat_inline_image_m1_b"));
        ASSERT_NE(badTile, nullptr);
        EXPECT_FALSE(badTile->hasImage());
        EXPECT_EQ(findByName(refused, "chat_inline_image_m1_b_button"), nullptr);
        // A refused picture keeps its tile, with a placeholder and the file's name, but without
        // the button that a decoded one has.
        EXPECT_NE(findByName(refused, "chat_inline_image_placeholder"), nullptr);
        EXPECT_EQ(text(refused, "chat_inline_image_name"), "plan.png");
    }
}

}  // namespace
}  // namespace vondi
