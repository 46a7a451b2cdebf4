// The chat's tool timeline: a running, a finished, a failed (open) and a
// blocked tool entry, an opened fold of reasoning and tool steps, a patch
// shown as a diff, an answered question and a subagent's part list.
// DEMO_DARK=1 for the dark theme; DEMO_SHOT=path saves a PNG; quits after DEMO_SECONDS (default 6).
#include "demo_support.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/chat_widgets_tool_entries.h"

#include <gtkmm.h>

using namespace vondi;

namespace {

// Every part gets the same fixed creation time; only the duration varies, and it travels in the
// metadata as duration_ms. arguments must be JSON text, since it is parsed here, while output is
// kept as the plain string and stays nullopt for a call without a result.
Part toolCall(std::string id, std::string name, const char* arguments, std::optional<std::string> output,
              ToolPartState status, std::int64_t durationMs = 0) {
    Part part;
    part.id = std::move(id);
    part.type = PartType::tool;
    part.status = status;
    part.createdAt = DateTime::local(2026, 3, 5, 14, 7);
    part.metadata = makeSharedJson(Json::object({{"duration_ms", durationMs}}));
    ToolPartData data;
    data.name = std::move(name);
    data.arguments = makeSharedJson(Json::parse(arguments));
    data.output = std::move(output);
    part.tool = std::move(data);
    return part;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.chattooltimelinedemo");
    registerIconFonts(CHAT_TOOL_TIMELINE_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);
    // Locals are destroyed in reverse order: the widgets below go first, then the scope whose ref
    // they were built with, then the container under it. Keep these two declared above the window.
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("chat tool timeline");
    window.set_default_size(760, 1260);
    Gtk::ScrolledWindow scroller;
    Gtk::Box rows(Gtk::ORIENTATION_VERTICAL);
    rows.set_border_width(12);
    provideAppTheme(rows, theme);
    // A named local, so it lasts until main returns and covers the widgets created below.
    AppThemeForNewWidgets newWidgets(theme);
    // Hands ownership to rows through Gtk::manage, so callers pass a fresh widget and never delete
    // it.
    const auto add = [&](Gtk::Widget* widget) { rows.pack_start(*Gtk::manage(widget), Gtk::PACK_SHRINK); };
    // Returns an unmanaged widget: pass it to add or wrap it in Gtk::manage, or it leaks. The part
    // id becomes the name, so "run" gives "tool_run"; ids should differ between entries.
    const auto entry = [&](Part part) { return new ChatToolTimelineEntry(scope.ref(), "tool_" + part.id, part); };

    add(entry(toolCall("run", "do_web_search", R"({"query":"roof pitch"})", std::nullopt, ToolPartState::running)));
    add(entry(toolCall("done", "read", R"({"file_path":"plans/east_wall.txt"})", "Boards: 12\nScrews: 400",
                       ToolPartState::completed, 850)));
    // The status is completed, just as for the read above; what sets the failed call apart is
    // "success":false in its output.
    add(entry(toolCall("fail", "bash", R"({"description":"price the skirting"})",
                       R"({"success":false,"message":"rate table missing for skirting"})", ToolPartState::completed,
                       1500)));
    add(entry(toolCall("block", "bash", R"({"description":"install packages"})", std::nullopt,
                       ToolPartState::blocked)));

    // These values are written by hand and must agree with the children below: 2 reasoning
    // entries, 1 tool call, that call's 2300 ms, and the times 14:02 and 14:07 of the first and
    // last reasoning entry.
    ChatProcessFoldInputs fold{2, 1, 2300, DateTime::local(2026, 3, 5, 14, 2), DateTime::local(2026, 3, 5, 14, 7), {}};
    // Makes new widgets on each call and captures locals of main by reference, so it may run only
    // while main does. The children do not pass through add, hence the Gtk::manage around each.
    fold.children = [&]() -> std::vector<Gtk::Widget*> {
        return {Gtk::manage(new ChatReasoningTimelineEntry(
                    scope.ref(), "r1", "The east walls are 7.2 m and 4.8 m long; boards are 2.4 m wide.",
                    DateTime::local(2026, 3, 5, 14, 2))),
                Gtk::manage(entry(toolCall("grep", "grep", R"({"path":"plans","pattern":"skirting"})",
                                           R"({"matches":["a","b","c"]})", ToolPartState::completed, 2300))),
                Gtk::manage(new ChatReasoningTimelineEntry(scope.ref(), "r2", "Three plans mention skirting.",
                                                           DateTime::local(2026, 3, 5, 14, 7)))};
    };
    // fold is moved from here, so its children must be set before this line.
    auto* folded = new ChatProcessFold(scope.ref(), "fold_4", std::move(fold));
    add(folded);
    folded->tile()->setExpanded(true);

    // In the raw literal each \n stays a JSON escape and becomes a line break only when toolCall
    // parses it. The patch then has one removed line (boards,11), one added (boards,12) and one
    // unchanged (screws,400).
    auto* patch = entry(toolCall(
        "patch", "apply_patch",
        R"({"patch":"*** Begin Patch\n*** Update File: estimates/east.csv\n@@ boards @@\n-boards,11\n+boards,12\n screws,400\n*** End Patch"})",
        "Done", ToolPartState::completed, 120));
    add(patch);
    patch->tile()->setExpanded(true);

    add(new ChatAskUserExchangeCard(scope.ref(), "ask", AskUserExchange{"Skirting", "Add skirting to the east walls?",
                                                                      "Yes, 12 m"}));

    std::vector<Part> sub = {
        toolCall("s1", "read", R"({"path":"rates.json"})", R"({"summary":"42 rates"})", ToolPartState::completed),
        toolCall("s2", "bash", R"({"cmd":"sum"})", std::nullopt, ToolPartState::running),
    };
    // Carries no tool data, status or text, so the list also covers a part that has only an id and
    // a type.
    Part request;
    request.id = "s3";
    request.type = PartType::llmRequest;
    sub.push_back(request);
    Part text;
    text.id = "s4";
    text.type = PartType::text;
    // The text is itself JSON, unlike the prose in the reasoning entries above.
    text.text = R"({"boards":12,"screws":400})";
    sub.push_back(text);
    add(new ChatSubagentTimeline(scope.ref(), sub));

    scroller.add(rows);
    window.add(scroller);
    window.show_all();
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    // Blocks until the window is hidden; quit stays in scope for that whole time.
    return app->run(window, argc, argv);
}
