// The tool timeline's texts without a display: titles, details, lanes,
// flags, durations, previews, diff lines, fold titles and answered questions.
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include "chat_tool_parts_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
namespace {

using namespace chat_tools;
using Kind = ToolPreviewKind;
using chat_testing::toolData;
using chat_testing::toolPart;

// A typed empty optional, so that an expected absence has the same type as the optional strings it
// is compared with.
std::optional<std::string> none() { return std::nullopt; }

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Each row's arguments put X where the tool's subject is looked up, so a title must be the words
// for the state, a space and X. The two bash rows show that a description wins over a command and
// that cmd serves when it stands alone.
TEST(ChatToolTitles, EveryKnownToolInEveryState) {
    struct Row {
        const char* name;
        const char* arguments;
        const char* failed;
        const char* completed;
        const char* running;
    };
    const std::vector<Row> rows = {
        {"bash", R"({"description":"X","command":"c"})", "Failed command", "Ran", "Running"},
        {"bash", R"({"cmd":"X"})", "Failed command", "Ran", "Running"},
        {"read", R"({"path":"X"})", "Failed reading", "Read", "Reading"},
        {"edit", R"({"file_path":"X"})", "Failed editing", "Edited", "Editing"},
        {"grep", R"({"query":"X"})", "Failed searching", "Searched", "Searching"},
        {"glob", R"({"pattern":"X"})", "Failed listing files matching", "Listed files matching",
         "Listing files matching"},
        {"do_web_search", R"({"query":"X"})", "Failed web search for", "Searched the web for", "Searching the web for"},
        {"do_rate_search", R"({"search_query":"X"})", "Failed rate search for", "Searched rates for",
         "Searching rates for"},
        {"do_product_search", R"({"query":"X"})", "Failed product search for", "Searched products for",
         "Searching products for"},
        {"search_file_content", R"({"query":"X"})", "Failed document search for", "Searched documents for",
         "Searching documents for"},
        {"tool_search", R"({"query":"X"})", "Failed tool search for", "Searched tools for", "Searching tools for"},
        {"search_tools", R"({"query":"X"})", "Failed tool search for", "Searched tools for", "Searching tools for"},
        {"load_tool_schema", R"({"tool_name":"X"})", "Failed loading schema for", "Loaded schema for",
         "Loading schema for"},
        {"tool_call", R"({"name":"X"})", "Failed", "Completed", "Running"},
        {"delegate_task", R"({"prompt_name":"X"})", "Failed delegating to", "Delegated to", "Delegating to"},
        {"apply_patch", R"({"patch":"*** Begin Patch\n*** Add File: X\n+a"})", "Failed applying patch",
         "Applied patch", "Applying patch"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolPartData data = toolData(row.name, row.arguments);
        // The three flags are blocked, terminal and failed, in that order. Failed decides the
        // words here although the call is also terminal.
        EXPECT_EQ(toolTimelineTitle(data, false, true, true), std::string(row.failed) + " X");
        // A blocked call reads as failed even when its failed flag is off.
        EXPECT_EQ(toolTimelineTitle(data, true, true, false), std::string(row.failed) + " X");
        EXPECT_EQ(toolTimelineTitle(data, false, true, false), std::string(row.completed) + " X");
        // Without the terminal flag the title stays in the running form.
        EXPECT_EQ(toolTimelineTitle(data, false, false, false), std::string(row.running) + " X");
    }
}

TEST(ChatToolTitles, EdgeCases) {
    // Here the flags and the whole title vary by row, unlike the table above, where the subject is
    // fixed.
    struct Row {
        ToolPartData data;
        bool blocked, terminal, failed;
        std::string title;
    };
    // Thirteen times ten characters make 130, ten more than a title's subject may hold, so the
    // read row expects the first 120 and three dots.
    const std::string long130 = repeat("abcdefghij", 13);
    // The rows fix the fallbacks. A grep place goes before "for" only when there is also a
    // pattern; a path alone gives a bare "Searched". With blank arguments, edit takes file_path
    // from JSON output, while plain text output gives no subject. A patch header with a blank file
    // name is passed over for the next one. Values that are not strings are written as compact
    // JSON, and null or blank ones are skipped.
    const std::vector<Row> rows = {
        {toolData("bash", R"({"description":"install packages"})"), true, true, false, "Failed command install packages"},
        {toolData("bash", R"({"description":"install packages"})"), false, true, false, "Ran install packages"},
        {toolData("estimate_roof"), false, false, false, "Running estimate_roof"},
        {toolData("estimate_roof", "[1]"), false, true, true, "Failed estimate_roof"},
        {toolData("grep", R"({"path":"lib","pattern":"gutter"})"), false, true, false, "Searched lib for gutter"},
        {toolData("grep", R"({"include":"*.c","query":"gutter"})"), false, false, false, "Searching *.c for gutter"},
        {toolData("grep", R"({"pattern":"gutter"})"), false, true, false, "Searched gutter"},
        {toolData("grep", R"({"path":"lib"})"), false, true, false, "Searched"},
        {toolData("delegate_task", R"({"prompt_name":"estimator","teammate_id":"t1"})"), false, false, false,
         "Delegating to estimator \u00b7 t1"},
        {toolData("delegate_task"), false, false, false, "Delegating to subagent"},
        {toolData("edit", "", R"({"file_path":"lib/a"})"), false, true, false, "Edited lib/a"},
        {toolData("edit", "", "lib/a"), false, true, false, "Edited"},
        {toolData("edit", "", R"({"file_path":{"x":1}})"), false, true, false, R"(Edited {"x":1})"},
        {toolData("apply_patch", R"({"patch":"*** Begin Patch\n*** Update File:   \n*** Update File: src/x\n"})"), false,
         true, false, "Applied patch src/x"},
        {toolData("apply_patch", R"({"patch":"no files"})"), false, true, false, "Applied patch"},
        {toolData("read", "{\"path\":\"" + long130 + "\"}"), false, true, false, "Read " + long130.substr(0, 120) + "..."},
        {toolData("read", R"({"path":"  two\n\tlines  "})"), false, true, false, "Read two lines"},
        {toolData("read", R"({"path":7})"), false, true, false, "Read 7"},
        {toolData("read", R"({"path":true})"), false, true, false, "Read true"},
        {toolData("read", R"({"path":1.5})"), false, true, false, "Read 1.5"},
        {toolData("read", R"({"path":{"a":[1,2]}})"), false, true, false, R"(Read {"a":[1,2]})"},
        {toolData("read", R"({"path":["a","b"]})"), false, true, false, R"(Read ["a","b"])"},
        {toolData("read", R"({"file_path":null,"path":"  ","x":"y"})"), false, true, false, "Read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(toolTimelineTitle(row.data, row.blocked, row.terminal, row.failed), row.title);
    }
}

TEST(ChatToolTitles, CodePointsAreNeverCut) {
    const std::string wide = repeat("\u00e9", 130);
    const std::string title = toolTimelineTitle(toolData("read", "{\"path\":\"" + wide + "\"}"), false, true, false);
    EXPECT_EQ(title, "Read " + repeat("\u00e9", 120) + "...");
    // Text exactly at the limit stays whole and gets no dots; the next line is one code point over
    // and gets them.
    EXPECT_EQ(collapseToolPreview("\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u00e9");
    EXPECT_EQ(collapseToolPreview("\u00e9\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u00e9...");
}

// The detail is the first of description, task and expected_outcome that is there, with the white
// space around it trimmed. The last expectation shows that a description on another tool gives no
// detail.
TEST(ChatToolDetails, DelegateOnly) {
    EXPECT_EQ(toolTimelineDetail(toolData("delegate_task", R"({"description":" d ","task":"t"})")), "d");
    EXPECT_EQ(toolTimelineDetail(toolData("delegate_task", R"({"task":"t","expected_outcome":"e"})")), "t");
    EXPECT_EQ(toolTimelineDetail(toolData("delegate_task", R"({"expected_outcome":"e"})")), "e");
    EXPECT_EQ(toolTimelineDetail(toolData("delegate_task")), none());
    EXPECT_EQ(toolTimelineDetail(toolData("bash", R"({"description":"d"})")), none());
}

// An identity is put together field by field, so one lane can take its name from the arguments and
// its session from the output. The blocks go through the sources in order of precedence.
TEST(ChatToolLanes, IdentityFromArgumentsDataAndOutput) {
    {
        SCOPED_TRACE("arguments first");
        // Both sides name a prompt and a teammate, and the arguments win. Within one source, agent
        // goes before role and background_task_id before task_id. The session id stands in the
        // output alone and is still found.
        const auto id = delegateLaneIdentity(toolData(
            "delegate_task", R"({"prompt_name":"estimator","agent":"a","role":"r","teammate_id":"t1"})",
            R"({"prompt_name":"other","teammate_id":"t9","subagent_session_id":"s1","background_task_id":"b1","task_id":"k1"})"));
        EXPECT_EQ(id.promptName, "estimator");
        EXPECT_EQ(id.agentType, "a");
        EXPECT_EQ(id.teammateId, "t1");
        EXPECT_EQ(id.subagentSessionId, "s1");
        EXPECT_EQ(id.backgroundTaskId, "b1");
    }
    {
        SCOPED_TRACE("the tool data's teammate, then output fields");
        // The arguments name no prompt here, so it comes from the output, and task_id serves as
        // the background task because background_task_id is absent.
        ToolPartData data = toolData("delegate_task", R"({"role":"r"})", R"({"prompt_name":"p","task_id":"k1"})");
        data.teammateId = "  mate  ";
        auto id = delegateLaneIdentity(data);
        EXPECT_EQ(id.promptName, "p");
        EXPECT_EQ(id.agentType, "r");
        EXPECT_EQ(id.teammateId, "mate");
        EXPECT_EQ(id.backgroundTaskId, "k1");
        // A blank teammate counts as unset. If it were taken as a value, it would hide the t3 that
        // the output supplies.
        data.teammateId = " ";
        data.output = R"({"teammate_id":"t3"})";
        EXPECT_EQ(delegateLaneIdentity(data).teammateId, "t3");
    }
    {
        SCOPED_TRACE("output that does not parse, other tools");
        const auto id = delegateLaneIdentity(toolData("delegate_task", "", "not json {"));
        EXPECT_EQ(id.promptName, none());
        EXPECT_EQ(id.subagentSessionId, none());
        // With nothing to name the lane, the full name falls back to a fixed word and is not
        // empty.
        EXPECT_EQ(id.fullName(), "subagent");
        // The same field names on another tool must give nothing, since a shell command may print
        // such JSON by chance.
        const auto other = delegateLaneIdentity(toolData("bash", R"({"prompt_name":"p"})", R"({"task_id":"k"})"));
        EXPECT_EQ(other.promptName, none());
        EXPECT_EQ(other.backgroundTaskId, none());
    }
    EXPECT_EQ(delegateTargetLabel(toolData("delegate_task", R"({"prompt_name":"t1","teammate_id":"t1"})")), "t1");
    // Without a prompt name the agent type takes its place before the teammate.
    EXPECT_EQ(delegateTargetLabel(toolData("delegate_task", R"({"agent_type":"coder","teammate_id":"t2"})")),
              "coder \u00b7 t2");
}

// Terminal and failed are separate: output can end a call whose stored status is still running,
// and a blocked call is terminal without being failed.
TEST(ChatToolFlags, TerminalAndFailed) {
    struct Row {
        // An absent status is a case of its own: with no output or error it gives neither flag.
        std::optional<ToolPartState> status;
        std::optional<std::string> output;
        std::optional<std::string> error;
        bool terminal, failed;
    };
    // Output ends a call as soon as it is not empty, so two spaces do and "" does not. Failure is
    // read from the fields of a top-level object: success and denied count as flags or as strings,
    // and an error counts unless it is null or blank, so 0, {} and [] all fail. Brackets nested
    // 100 deep are taken as plain output, so the error around them does not count, though a plain
    // [] does. An empty tool error sets failed but not terminal.
    const std::vector<Row> rows = {
        {ToolPartState::running, R"({"success":false})", {}, true, true},
        {ToolPartState::running, R"({"success":"false"})", {}, true, true},
        {ToolPartState::running, R"({"success":true})", {}, true, false},
        {ToolPartState::running, R"({"denied":true})", {}, true, true},
        {ToolPartState::running, R"({"denied":"true"})", {}, true, true},
        {ToolPartState::running, R"({"denied":false})", {}, true, false},
        {ToolPartState::running, R"({"error":"x"})", {}, true, true},
        {ToolPartState::running, R"({"error":"  "})", {}, true, false},
        {ToolPartState::running, R"({"error":null})", {}, true, false},
        {ToolPartState::running, R"({"error":0})", {}, true, true},
        {ToolPartState::running, R"({"error":true})", {}, true, true},
        {ToolPartState::running, R"({"error":{}})", {}, true, true},
        {ToolPartState::running, R"({"error":[]})", {}, true, true},
        {ToolPartState::running, "error: x", {}, true, false},
        {ToolPartState::running, R"([{"error":"x"}])", {}, true, false},
        {ToolPartState::running, "  ", {}, true, false},
        {ToolPartState::running, "", {}, false, false},
        {ToolPartState::running, {}, "", false, true},
        {ToolPartState::pending, {}, "boom", true, true},
        {ToolPartState::error, {}, {}, true, true},
        {ToolPartState::blocked, {}, {}, true, false},
        {ToolPartState::completed, {}, {}, true, false},
        {std::nullopt, {}, {}, false, false},
        {ToolPartState::running, repeat("[", 100) + repeat("]", 100), {}, true, false},
        {ToolPartState::running, "{\"error\":" + repeat("[", 100) + repeat("]", 100) + "}", {}, true, false},
    };
    for (const Row& row : rows) {
        // Output and error may both be absent, and the placeholder keeps an absent value apart
        // from an empty one in a failure message.
        SCOPED_TRACE(row.output.value_or("<none>") + " / " + row.error.value_or("<none>"));
        const Part part = toolPart(toolData("bash", "", row.output, row.error), row.status);
        const ToolPartSummary s = summarizeToolPart(part, *part.tool);
        EXPECT_EQ(s.terminal, row.terminal);
        EXPECT_EQ(s.failed, row.failed);
    }
    // Stored output is recognised by phrases in its text, which may stand anywhere in it: the
    // second case has its marker on the second line.
    EXPECT_TRUE(isStoredToolOutput(toolData("bash", "", "call read_tool_output with id 4")));
    EXPECT_TRUE(isStoredToolOutput(toolData("bash", "", "abc\n[Output truncated: 5 MB]")));
    // This near miss has a small first letter and no colon or size after the words, so it does not
    // count as the marker.
    EXPECT_FALSE(isStoredToolOutput(toolData("bash", "", "[output truncated")));
    EXPECT_FALSE(isStoredToolOutput(toolData("bash")));
}

// Labels exist for positive durations that fit the integer range. Below 1000 they show whole
// milliseconds, and from 1000 on, seconds with one decimal.
TEST(ChatToolDurations, Labels) {
    struct Row {
        Json value;
        std::optional<std::string> label;
    };
    // 850.5 loses its fraction and becomes 850ms. A string is not converted, even when it holds
    // digits. NaN, infinity, 1e300 and the largest unsigned 64-bit value must be rejected before
    // any conversion, because casting a double outside the target's range to an integer is
    // undefined in C++.
    const std::vector<Row> rows = {
        {0, none()},
        {-5, none()},
        {999, "999ms"},
        {1000, "1.0s"},
        {1500, "1.5s"},
        {850.5, "850ms"},
        {"12", none()},
        {Json(std::numeric_limits<double>::quiet_NaN()), none()},
        {Json(std::numeric_limits<double>::infinity()), none()},
        {1e300, none()},
        {Json(std::numeric_limits<std::uint64_t>::max()), none()},
        {nullptr, none()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value.dump());
        EXPECT_EQ(durationLabel(&row.value), row.label);
    }
    // A null pointer stands for a missing value and gives no label, as the JSON null in the table
    // does.
    EXPECT_EQ(durationLabel(nullptr), none());
    // Fractions are dropped towards zero, so -1.9 becomes -1, where rounding down would give -2.
    // This has to be checked on durationMs, since a negative duration has no label.
    const Json fraction(-1.9);
    EXPECT_EQ(durationMs(&fraction), -1);
}

// An empty preview in a row means that the tool's result must give none at all.
struct PreviewRow {
    std::string label;
    ToolPartData data;
    std::optional<ToolPreview> preview;
};

// Compares rows in order. A row whose presence of a preview is wrong ends this helper, so the rows
// after it are not checked, but the calling test goes on.
void checkPreviews(const std::vector<PreviewRow>& rows) {
    for (const PreviewRow& row : rows) {
        SCOPED_TRACE(row.label);
        const auto got = toolResultPreview(row.data);
        ASSERT_EQ(got.has_value(), row.preview.has_value());
        // Both sides are empty here, as the assertion above has shown, and reading through an
        // empty optional would be undefined.
        if (!got) continue;
        // Comparing names makes a failure print the kind as a word.
        EXPECT_EQ(toolPreviewKindName(got->kind), toolPreviewKindName(row.preview->kind));
        EXPECT_EQ(got->text, row.preview->text);
    }
}

// Three limits apply: 240 code points for ordinary text, 800 for a delegate's response and 4000
// for a diff field or a patch. What is cut gets three dots on top of the limit.
TEST(ChatToolPreviews, FieldsAndKinds) {
    // Eleven characters times 27 are 297, and three more make 300, so the preview must cut at 240.
    const std::string line300 = repeat("roof pitch ", 27) + "abc";
    const std::string delegate900 = repeat("r", 900);
    checkPreviews({
        {"blank output", toolData("read", "", "  "), std::nullopt},
        {"300 characters", toolData("read", "", line300),
         ToolPreview{line300.substr(0, 240) + "...", Kind::text}},
        {"runs of white space", toolData("read", "", " a  \t b "), ToolPreview{"a b", Kind::text}},
        {"message before summary", toolData("bash", "", R"({"summary":"s","message":"m"})"), ToolPreview{"m", Kind::text}},
        {"error text", toolData("bash", "", R"({"summary":"s","message":"m","error":"bad"})"),
         ToolPreview{"bad", Kind::error}},
        {"tool error", toolData("bash", "", R"({"message":"m"})", R"({"message":"denied here"})"),
         ToolPreview{"denied here", Kind::error}},
        {"tool error not JSON", toolData("bash", "", {}, "  it broke \n"), ToolPreview{"it broke", Kind::error}},
        {"success false", toolData("bash", "", R"({"success":false,"message":"no  room"})"),
         ToolPreview{"no room", Kind::error}},
        {"five files", toolData("glob", "", R"({"files":["a","b","c","d","e"]})"), ToolPreview{"5 files", Kind::text}},
        {"todos before files", toolData("glob", "", R"({"files":[],"todos":[1,2,3]})"), ToolPreview{"3 todos", Kind::text}},
        {"delegate response", toolData("delegate_task", "", "{\"response\":\"" + delegate900 + "\",\"message\":\"m\"}"),
         ToolPreview{delegate900.substr(0, 800) + "...", Kind::text}},
        {"delegate blank response", toolData("delegate_task", "", R"({"response":" ","output":"o","summary":"s"})"),
         ToolPreview{"s", Kind::text}},
        {"delegate response not text", toolData("delegate_task", "", R"({"response":5,"output":"o"})"),
         ToolPreview{"o", Kind::text}},
        {"patch argument", toolData("apply_patch", R"({"patch":"*** Begin Patch\n+a\n"})", R"({"output":"done"})"),
         ToolPreview{"*** Begin Patch\n+a", Kind::diff}},
        {"patch argument, failed", toolData("apply_patch", R"({"patch":"+a"})", R"({"success":false,"error":"conflict"})"),
         ToolPreview{"conflict", Kind::error}},
        {"two lines", toolData("bash", "", "line one\nline two\n"), ToolPreview{"line one\nline two", Kind::shell}},
        {"multi-line JSON", toolData("bash", "", "{\n  \"x\": 1\n}"), ToolPreview{"{\n  \"x\": 1\n}", Kind::shell}},
        {"hunk", toolData("bash", "", "@@ -1 +1 @@\n" + repeat("-old\n+new\n", 40)),
         ToolPreview{("@@ -1 +1 @@\n" + repeat("-old\n+new\n", 40)).substr(0, 240) + "...", Kind::diff}},
        {"diff field", toolData("bash", "", "{\"diff\":\"" + repeat("+x\\n", 2100) + "\",\"output\":\"o\"}"),
         ToolPreview{repeat("+x\n", 1334).substr(0, 4000) + "...", Kind::diff}},
        {"one-line text in output", toolData("bash", "", R"({"stdout":" ok \t fine ","output":"  "})"),
         ToolPreview{"ok fine", Kind::text}},
        {"text ending in a line feed", toolData("bash", "", R"({"stdout":"ok\n"})"), ToolPreview{"ok", Kind::shell}},
        {"multi-line text in output", toolData("bash", "", R"({"output":"a\nb"})"), ToolPreview{"a\nb", Kind::shell}},
        {"object under output", toolData("bash", "", R"({"output":{"a":1}})"),
         ToolPreview{"{\n  \"a\": 1\n}", Kind::json}},
        {"list under output", toolData("bash", "", R"({"output":[1,2]})"), ToolPreview{"[\n  1,\n  2\n]", Kind::json}},
        {"number under output", toolData("bash", "", R"({"output":42})"), ToolPreview{"42", Kind::text}},
        {"flag under output", toolData("bash", "", R"({"result":false})"), ToolPreview{"false", Kind::text}},
        {"fraction under output", toolData("bash", "", R"({"data":0.25})"), ToolPreview{"0.25", Kind::text}},
        {"object under error", toolData("bash", "", R"({"error":{"code":7}})"),
         ToolPreview{R"({"error":{"code":7}})", Kind::error}},
        {"number under error", toolData("bash", "", R"({"error":7,"message":" m "})"), ToolPreview{"m", Kind::error}},
        {"nothing known", toolData("bash", "", R"({"x":1})"), ToolPreview{"{\n  \"x\": 1\n}", Kind::json}},
        {"a JSON string", toolData("bash", "", R"("just text")"), ToolPreview{"\"just text\"", Kind::text}},
    });
}

// The field's name decides as well as its value: under "error" every value here gives the error
// kind and compact JSON, while under "output" a list is printed over several lines as JSON.
TEST(ChatToolPreviews, OneFieldByItsValue) {
    const Json object = Json::parse(R"({"code":7})");
    const Json list = Json::parse("[1,2]");
    const Json number = 7;
    const Json flag = true;
    const Json blank = " ";
    // A default Json holds JSON null, which is a value that is present, unlike the null pointer in
    // the last expectation. Both give no preview.
    const Json null;
    // The parentheses around the expected preview are needed: without them the preprocessor would
    // split the macro's arguments at the comma inside the braces.
    EXPECT_EQ(toolOutputValuePreview(&object, "error", 240), (ToolPreview{R"({"code":7})", Kind::error}));
    EXPECT_EQ(toolOutputValuePreview(&list, "error", 240), (ToolPreview{"[1,2]", Kind::error}));
    EXPECT_EQ(toolOutputValuePreview(&number, "error", 240), (ToolPreview{"7", Kind::error}));
    EXPECT_EQ(toolOutputValuePreview(&flag, "error", 240), (ToolPreview{"true", Kind::error}));
    EXPECT_EQ(toolOutputValuePreview(&list, "output", 240), (ToolPreview{"[\n  1,\n  2\n]", Kind::json}));
    EXPECT_EQ(toolOutputValuePreview(&flag, "output", 240), (ToolPreview{"true", Kind::text}));
    EXPECT_EQ(toolOutputValuePreview(&blank, "output", 240), std::nullopt);
    EXPECT_EQ(toolOutputValuePreview(&null, "output", 240), std::nullopt);
    EXPECT_EQ(toolOutputValuePreview(nullptr, "output", 240), std::nullopt);
}

// Output of 3000 bytes is parsed and printed with indents, but 5000 bytes is shown as collapsed
// text, so the kind changes from json to text somewhere between the two sizes.
TEST(ChatToolPreviews, LargeObjectsAreNotPrettyPrinted) {
    // Builds a valid JSON object of exactly size bytes. The loop fills up to at least size - 2,
    // the cut brings it to exactly that, and the closing quote and brace add the last two.
    const auto object = [](std::size_t size) {
        std::string text = "{\"k\":\"";
        while (text.size() + 2 < size) text += "v ";
        return text.substr(0, size - 2) + "\"}";
    };
    const std::string big = object(5000);
    const std::string mid = object(3000);
    checkPreviews({
        {"5000", toolData("bash", "", big), ToolPreview{collapseToolPreview(big, 240), Kind::text}},
        {"3000", toolData("bash", "", mid), ToolPreview{cutToCodePoints(Json::parse(mid).dump(2), 240), Kind::json}},
    });
    EXPECT_TRUE(toolResultPreview(toolData("bash", "", big))->text.ends_with("..."));
    // 240 code points of text and three for the dots.
    EXPECT_EQ(codePointCount(toolResultPreview(toolData("bash", "", mid))->text), 243u);
}

// The longer prefixes must be tested before the single signs, or "+++ b" would count as an added
// line and "--- a" as a removed one. The end-of-file marker has to match the whole line: one
// trailing space makes it context.
TEST(ChatToolPreviews, DiffLineClasses) {
    const std::vector<std::pair<std::string, DiffLineClass>> rows = {
        {"+a", DiffLineClass::added},
        {"+++ b", DiffLineClass::header},
        {"-", DiffLineClass::removed},
        {"--- a", DiffLineClass::header},
        {"-x", DiffLineClass::removed},
        {"@@ -1 +1 @@", DiffLineClass::header},
        {"index 1..2", DiffLineClass::header},
        {"diff --git a b", DiffLineClass::header},
        {"*** Begin Patch", DiffLineClass::header},
        {"*** End Patch", DiffLineClass::header},
        {"*** End of File", DiffLineClass::header},
        {"*** End of File ", DiffLineClass::context},
        {"*** Move to: x", DiffLineClass::header},
        {"*** Add File: x", DiffLineClass::header},
        {" ctx", DiffLineClass::context},
        {"", DiffLineClass::context},
    };
    for (const auto& [line, kind] : rows) {
        SCOPED_TRACE(line);
        EXPECT_EQ(diffLineClass(line), kind);
    }
}

// A count of zero leaves its half out, each half has its own plural, and when both are zero a
// general title stands in.
TEST(ChatProcessFolds, Summary) {
    EXPECT_EQ(processFoldSummary(0, 0), "Work steps");
    EXPECT_EQ(processFoldSummary(1, 0), "1 thinking step");
    EXPECT_EQ(processFoldSummary(0, 1), "1 tool call");
    EXPECT_EQ(processFoldSummary(2, 1), "2 thinking steps \u00b7 1 tool call");
    EXPECT_EQ(processFoldSummary(1, 3), "1 thinking step \u00b7 3 tool calls");
}

// An exchange needs an ask_user part with a question that is not blank, an output that is a JSON
// object, at least one answer and no tool error beyond white space. If one of these is missing
// there is no exchange; a blank header is merely left out.
TEST(ChatAskUser, Exchanges) {
    struct Row {
        std::string label;
        ToolPartData data;
        std::optional<AskUserExchange> exchange;
    };
    // The spaces around both values show that the question and the header are trimmed.
    const std::string args = R"({"question":" Go ahead? ","header":" Roof "})";
    // The answers list goes first. Null and blank entries are dropped and the rest joined, so
    // [1,null,"a"] gives "1, a". The single answer is used when the list yields nothing.
    const std::vector<Row> rows = {
        {"answers", toolData("ask_user", args, R"({"answers":["Yes"," "]})"), AskUserExchange{"Roof", "Go ahead?", "Yes"}},
        {"answer", toolData("ask_user", args, R"({"answers":[],"answer":" No "})"), AskUserExchange{"Roof", "Go ahead?", "No"}},
        {"mixed answers", toolData("ask_user", args, R"({"answers":[1,null,"a"]})"),
         AskUserExchange{"Roof", "Go ahead?", "1, a"}},
        {"blank header", toolData("ask_user", R"({"question":"Q","header":"  "})", R"({"answer":"A"})"),
         AskUserExchange{std::nullopt, "Q", "A"}},
        {"blank tool error", toolData("ask_user", args, R"({"answer":"A"})", " "), AskUserExchange{"Roof", "Go ahead?", "A"}},
        {"tool error", toolData("ask_user", args, R"({"answer":"A"})", "failed"), std::nullopt},
        {"not JSON", toolData("ask_user", args, "A"), std::nullopt},
        {"a list", toolData("ask_user", args, R"(["A"])"), std::nullopt},
        {"no answer", toolData("ask_user", args, R"({"answers":[" "],"answer":""})"), std::nullopt},
        {"no question", toolData("ask_user", R"({"header":"H"})", R"({"answer":"A"})"), std::nullopt},
        {"blank question", toolData("ask_user", R"({"question":"  "})", R"({"answer":"A"})"), std::nullopt},
        {"another tool", toolData("bash", args, R"({"answer":"A"})"), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(askUserExchange(toolPart(row.data)), row.exchange);
    }
}

TEST(ChatSubagentParts, TitlesAndDetails) {
    // Builds a part without a tool, so its title can come from the type alone and its detail from
    // the text.
    const auto textPart = [](PartType type, std::optional<std::string> text) {
        Part part;
        part.id = "s";
        part.type = type;
        part.text = std::move(text);
        return part;
    };
    EXPECT_EQ(subagentPartTitle(textPart(PartType::reasoning, "r")), "Reasoning");
    EXPECT_EQ(subagentPartTitle(textPart(PartType::llmRequest, {})), "LLM request");
    EXPECT_EQ(subagentPartTitle(textPart(PartType::llmResponse, {})), "LLM response");
    // A type without a title of its own shows its wire value, which is compared through the type
    // itself so that the test holds no copy of the string.
    EXPECT_EQ(subagentPartTitle(textPart(PartType::stepStart, {})), std::string(PartType(PartType::stepStart).wireValue()));
    // The status alone picks the words here, as the tool data has neither output nor error.
    EXPECT_EQ(subagentPartTitle(toolPart(toolData("read", R"({"path":"a"})"), ToolPartState::error)), "Failed reading a");
    EXPECT_EQ(subagentPartTitle(toolPart(toolData("read", R"({"path":"a"})"), ToolPartState::running)), "Reading a");

    // The white space around the text is ignored when it is tried as JSON; otherwise the detail
    // would be plain text.
    EXPECT_EQ(subagentPartDetail(textPart(PartType::text, R"( {"a":1} )")), (ToolPreview{"{\n  \"a\": 1\n}", Kind::json}));
    EXPECT_EQ(subagentPartDetail(textPart(PartType::text, "one\ntwo")), (ToolPreview{"one\ntwo", Kind::shell}));
    EXPECT_EQ(subagentPartDetail(textPart(PartType::text, "@@ x\n+a")), (ToolPreview{"@@ x\n+a", Kind::diff}));
    // Text in a subagent part may hold 800 code points before it is cut, not the 240 of an
    // ordinary tool preview.
    EXPECT_EQ(subagentPartDetail(textPart(PartType::text, repeat("w", 900))),
              (ToolPreview{repeat("w", 800) + "...", Kind::text}));
    EXPECT_EQ(subagentPartDetail(textPart(PartType::stepFinish, "  ")), std::nullopt);
    // A tool part takes its detail from the tool's result, by the same choice of fields as a
    // preview.
    EXPECT_EQ(subagentPartDetail(toolPart(toolData("bash", "", R"({"message":"m"})"))), (ToolPreview{"m", Kind::text}));
}

// A summary is kept for as long as the part's values stay the same, and the parse counter shows
// whether it was worked out again.
TEST(ChatToolSummaries, OneParsePerPartValue) {
    Part part = toolPart(toolData("edit", "", R"({"file_path":"lib/a","success":true,"output":"ok"})"));
    // An id that the other tests do not use keeps their summaries from being mistaken for this
    // one.
    part.id = "memo_part";
    // The counter runs on across tests in one process, so only differences from this starting
    // value mean anything.
    const std::size_t before = toolJsonParseCount();
    const auto first = memoToolPartSummary(part);
    // The title, the flags and the preview all need the output's JSON, yet it may be parsed just
    // once for all of them.
    EXPECT_EQ(toolJsonParseCount() - before, 1u);
    EXPECT_EQ(first->title, "Edited lib/a");
    // Each round passes a fresh copy of the part, so a summary found by the part's address would
    // miss; it has to be found by the part's values.
    for (int i = 0; i < 100; ++i) EXPECT_EQ(memoToolPartSummary(Part(part)), first);
    EXPECT_EQ(toolJsonParseCount() - before, 1u);
    // The id stays the same and the output changes, so a summary found by id alone would still say
    // lib/a.
    part.tool->output = R"({"file_path":"lib/b"})";
    const auto second = memoToolPartSummary(part);
    EXPECT_EQ(toolJsonParseCount() - before, 2u);
    EXPECT_EQ(second->title, "Edited lib/b");
    // A change in the metadata alone must also bring a new summary, or the duration would never
    // appear once the part had been summarised without it.
    part.metadata = makeSharedJson(Json::object({{"duration_ms", 1500}}));
    EXPECT_EQ(memoToolPartSummary(part)->durationLabel, "1.5s");
}


// A part whose output keeps growing must take up the room of one summary, not of one for each
// value it has had.
TEST(ChatToolSummaries, AStreamingPartDoesNotPushOthersOut) {
    Part kept = toolPart(toolData("bash", "", R"({"output":"ok"})"));
    kept.id = "memo_kept";
    const auto first = memoToolPartSummary(kept);
    Part streaming = toolPart(toolData("bash"), ToolPartState::running);
    streaming.id = "memo_streaming";
    // Each new value of a 1 MB output replaces the one before it.
    for (int i = 0; i < 80; ++i) {
        // The number at the end makes every value differ, so no round can reuse the last summary.
        // Together the 80 values come to more than 80 MB, which would put pressure on a store
        // limited by size if the old ones stayed in it.
        streaming.tool->output = std::string(1 << 20, 'x') + std::to_string(i);
        memoToolPartSummary(streaming);
    }
    // Getting the first result back shows that the kept part's summary outlived all the rounds.
    EXPECT_EQ(memoToolPartSummary(kept), first);
}

}  // namespace
}  // namespace vondi
