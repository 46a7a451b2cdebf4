// The chat panel's transcript as the assembly builds it for an administrator:
// a question, an answer with a fold of a thinking step and three tool calls,
// a single tool entry, an answered question, a run of tool messages and the
// newest answer at the bottom, in the keyed transcript list.
// DEMO_DARK=1 for the dark theme; DEMO_SHOT=path saves a PNG; quits after DEMO_SECONDS (default 6).
#include "demo_support.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel_assembly.h"
#include "vondi_common/widgets/chat/floating_chat_panel_content.h"
#include "vondi_common/widgets/chat/floating_chat_panel_transcript.h"

#include <gtkmm.h>

using namespace vondi;
using namespace vondi::chat_assembly;

namespace {

// A fixed day and hour, so at(5) is 14:05 on every run, whatever the clock says.
DateTime at(int minute) { return DateTime::local(2026, 3, 5, 14, minute); }

// Only finished calls are built here: the status is set to completed, and a call that took no
// measured time passes 0 for durationMs.
Part toolCall(std::string callId, std::string name, const char* arguments, std::optional<std::string> output,
              int minute, std::int64_t durationMs) {
    Part part;
    // Must run before callId is moved into the tool data below. The part and the call get related
    // but different ids: "c1" gives part "p_c1" with toolCallId "c1".
    part.id = "p_" + callId;
    part.type = PartType::tool;
    part.status = ToolPartState::completed;
    part.createdAt = at(minute);
    part.metadata = makeSharedJson(Json::object({{"duration_ms", durationMs}}));
    ToolPartData data;
    data.toolCallId = std::move(callId);
    data.name = std::move(name);
    data.arguments = makeSharedJson(Json::parse(arguments));
    data.output = std::move(output);
    part.tool = std::move(data);
    return part;
}

Part textPart(std::string text) {
    Part part;
    // Every text part has the same id, so a message may hold one at most if its part ids are to
    // stay distinct; the seeded messages keep to that. No creation time is set either, unlike the
    // other two kinds of part.
    part.id = "t";
    part.type = PartType::text;
    part.text = std::move(text);
    return part;
}

Part reasoningPart(std::string id, std::string text, int minute) {
    Part part;
    part.id = std::move(id);
    part.type = PartType::reasoning;
    part.text = std::move(text);
    part.createdAt = at(minute);
    return part;
}

ChatMessage message(std::string id, std::string role, std::string content, std::vector<Part> parts, int minute) {
    ChatMessage m;
    m.id = std::move(id);
    m.role = std::move(role);
    m.content = std::move(content);
    m.timestamp = at(minute);
    // An empty list leaves parts unset instead of storing an empty shared list. The two user
    // messages take this path and carry their text in content alone.
    if (!parts.empty()) m.parts = makeSharedList(std::move(parts));
    return m;
}

// Messages stand in time order, from minute 1 to minute 9, and a message's minute is not earlier
// than that of its parts: a1 has parts at 2, 2, 3 and 4 and is itself at 4. Where an answer has
// text, content and its text part hold the same string, so edit both together. a3 has no text,
// only the ask_user call, and the two tool messages have an empty role as well as empty content.
std::vector<ChatMessage> seededMessages() {
    return {
        message("u1", "user", "How many boards do the east walls need?", {}, 1),
        message("a1", "assistant", "Let me check the plans first.",
                {textPart("Let me check the plans first."),
                 reasoningPart("r1", "The east walls are 7.2 m and 4.8 m long.", 2),
                 toolCall("c1", "read", R"({"file_path":"plans/east_wall.txt"})", "Boards: 12", 2, 850),
                 toolCall("c2", "grep", R"({"path":"plans","pattern":"skirting"})", R"({"matches":["a"]})", 3, 400),
                 toolCall("c3", "do_rate_search", R"({"search_query":"pine board 2.4 m"})", "3 rates", 4, 1200)},
                4),
        message("u2", "user", "Add the screws too.", {}, 5),
        message("a2", "assistant", "Screws are **400** at the usual spacing.",
                {textPart("Screws are **400** at the usual spacing."),
                 toolCall("c4", "bash", R"({"description":"count screws"})", "400", 6, 300)},
                6),
        message("a3", "assistant", "",
                {toolCall("q1", "ask_user", R"({"header":"Skirting","question":"Add skirting to the east walls?"})",
                          R"({"answer":"Yes, 12 m"})", 7, 0)},
                7),
        message("tool_c5", "", "", {toolCall("c5", "read", R"({"path":"rates.json"})", "42 rates", 8, 90)}, 8),
        message("tool_c6", "", "", {toolCall("c6", "bash", R"({"cmd":"sum"})", "12", 8, 60)}, 8),
        message("a4", "assistant", "The east walls need **12 boards**, **400 screws** and 12 m of skirting.",
                {textPart("The east walls need **12 boards**, **400 screws** and 12 m of skirting.")}, 9),
    };
}

}  // namespace

// The data takes one path: seeded messages become timeline items, the items become rows, and the
// list shows the rows. The theme is installed and provided before any row is built.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.chattranscriptdemo");
    registerIconFonts(CHAT_TRANSCRIPT_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    // The scope is built on the container and the rows on the scope's ref, so this order of
    // declaration makes the window and its list go first at the end of main.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("chat transcript");
    window.set_default_size(520, 900);
    provideAppTheme(window, theme);
    AppThemeForNewWidgets newWidgets(theme);

    // Shared and const because the vector is used twice: the items are computed from it, and
    // timelineRows takes the pointer together with those items. Both must come from the same
    // vector.
    auto messages = std::make_shared<const std::vector<ChatMessage>>(seededMessages());
    // The session is passed as idle, in line with the data, where every tool call is completed.
    const std::vector<TimelineItem> items = buildHistoricalTimeline(*messages, SessionRuntimeStatus::idle, true);
    // Managed, so the window owns the list once it is added and main does not delete it.
    auto* list = Gtk::manage(new ChatTranscriptList(scope.ref()));
    // The rows are set before the list joins the window, so show_all below already finds them.
    list->setRows(timelineRows(scope.ref(), messages, items));
    window.add(*list);
    window.show_all();
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    // Returns when the window is hidden, whether by the user or by the timed quit.
    return app->run(window, argc, argv);
}
