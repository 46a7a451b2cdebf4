// A seeded chat transcript: a user message, an assistant answer with markdown
// and a table, a side answer, a failed send, a compaction notice, an image
// attachment, a pending delay trigger and the thinking indicator.
// DEMO_DARK=1 for the dark theme; DEMO_SHOT=path saves a PNG; quits after DEMO_SECONDS (default 6).
#include "demo_support.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_indicators.h"
#include "vondi_common/widgets/chat/chat_widgets_trigger.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm.h>

using namespace vondi;

namespace {

// Builds a scrolling column of chat rows and shows it in a GTK window until a timer hides it.
// message() turns plain strings and a JSON object into a ChatMessage, and main's add lambda wraps
// that in a bubble; the trigger and thinking rows are packed straight into the same column. The
// container, listener scope and theme are set up first, because the rows are built with references
// taken from that scope. Locals are destroyed in reverse order, so the column and its managed
// children go before the scope and the container.
ChatMessage message(std::string id, std::string role, std::string content, Json metadata = Json::object()) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    m.metadata = makeSharedJson(std::move(metadata));
    // A fixed time, so the messages carry the same timestamp whenever the demo runs.
    m.timestamp = DateTime::parse("2026-03-05T14:07:00");
    return m;
}

std::string pictureDataUrl() {
    auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 160, 120);
    // The fill value is read as RGBA: red 0x33, green 0x66, blue 0xcc. The pixbuf has no alpha
    // channel, so the final ff has no effect.
    pixbuf->fill(0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf->gobj(), &buffer, &size, "png", nullptr, nullptr);
    // Both C buffers belong to this function. They can be freed once url holds its own copy of the
    // encoded text.
    gchar* encoded = g_base64_encode(reinterpret_cast<guchar*>(buffer), size);
    std::string url = std::string("data:image/png;base64,") + encoded;
    g_free(encoded);
    g_free(buffer);
    return url;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.chatwidgetsdemo");
    registerIconFonts(CHAT_WIDGETS_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("chat widgets");
    window.set_default_size(720, 1180);
    Gtk::ScrolledWindow scroller;
    Gtk::Box rows(Gtk::ORIENTATION_VERTICAL);
    rows.set_border_width(16);
    provideAppTheme(rows, theme);
    AppThemeForNewWidgets newWidgets(theme);
    const auto add = [&](ChatMessage m) {
        rows.pack_start(*Gtk::manage(new ChatMessageBubble(scope.ref(), {.message = std::move(m)})), Gtk::PACK_SHRINK);
    };
    add(message("u1", "user", "How many boards do the east walls need?",
                Json::object({{"delivery_state", "accepted"}})));
    add(message("a1", "assistant",
                "## East walls\nThe **east walls** need `12` boards:\n\n| Wall | Boards |\n|:--|--:|\n| E1 | 7 |\n| E2 | "
                "5 |\n\n- [x] measured\n- [ ] ordered\n\nSee [the plan](citation://x?file=plan&page=2)."));
    // The role stays "assistant" for the answer, the side answer and the compaction notice; the
    // metadata keys are what tell them apart.
    add(message("a2", "assistant", "Board size is 2400 x 1200.", Json::object({{"btw", true}, {"question", "what size?"}})));
    add(message("u2", "user", "Add the skirting too", Json::object({{"delivery_state", "failed"}})));
    add(message("c1", "assistant", "Conversation compacted",
                Json::object({{"compaction", true}, {"compaction_summary", "Kept the wall totals."}})));
    auto photo = message("u3", "user", "Here is the site photo");
    // message() takes no attachments, so they are set afterwards. The image carries its bytes in a
    // data URL and needs no network, while the PDF entry has no URL.
    photo.attachments = makeSharedList(std::vector<ChatAttachment>{
        ChatAttachment{"p1", "site.png", true, pictureDataUrl(), {}}, ChatAttachment{"f1", "notes.pdf", false, {}, {}}});
    add(photo);
    AgentSessionTrigger trigger;
    trigger.id = "t1";
    trigger.message.content = "Check the totals again";
    trigger.createdAt = DateTime::now();
    // 3,630,000,000 microseconds are 3,630 seconds, so the trigger is due 1 hour and 30 seconds
    // from now.
    trigger.runAt = DateTime::fromMicrosecondsSinceEpoch(DateTime::now().microsecondsSinceEpoch() + 3'630'000'000LL);
    rows.pack_start(*Gtk::manage(new ChatPendingTriggerBubble(scope.ref(), {trigger, false, [] {}, [] {}})),
                    Gtk::PACK_SHRINK);
    ChatThinkingInputs thinking;
    thinking.currentTool = "upsert_line_items";
    thinking.toolContext = "East walls";
    thinking.reasoning = "Comparing the **two** wall lengths.";
    rows.pack_start(*Gtk::manage(new ChatThinkingIndicator(scope.ref(), thinking)), Gtk::PACK_SHRINK);
    scroller.add(rows);
    window.add(scroller);
    window.show_all();
    // The shot is taken 1.5 s later from the window's GDK window, so the window must still be
    // showing then; with DEMO_SECONDS=1 the run ends first.
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}
