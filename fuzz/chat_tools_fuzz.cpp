// Tool calls built from arbitrary bytes (name, arguments as JSON text, output,
// error, status) through every text of the chat's tool timeline: nothing may
// crash, every preview stays within its limit plus "...", and what comes out
// is valid UTF-8 when what went in was.
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace vondi;
using namespace vondi::chat_tools;

// Invalid sequences become "?": the records the timeline reads are decoded JSON.
std::string validUtf8(std::string_view in) {
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = n > 0 && i + n <= in.size();
        for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80;
        if (ok && n > 1) {
            std::uint32_t cp = c & (0x7F >> n);
            for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
            const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= least[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

void require(bool condition, const char* what, std::string_view text) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(std::min<std::size_t>(text.size(), 400)), text.data());
    std::abort();
}

void checkText(std::string_view text, const char* what) { require(validUtf8(text) == text, what, text); }

void checkPreview(const std::optional<ToolPreview>& preview, std::size_t limit, const char* what) {
    if (!preview) return;
    checkText(preview->text, what);
    require(codePointCount(preview->text) <= limit + 3, what, preview->text);
}

constexpr std::array<const char*, 20> kNames = {
    "bash", "read", "edit", "grep", "glob", "do_web_search", "do_rate_search", "do_product_search",
    "search_file_content", "tool_search", "search_tools", "load_tool_schema", "tool_call", "delegate_task",
    "apply_patch", "ask_user", "read_tool_output", "x", "", "estimate_roof"};
constexpr std::array<const char*, 20> kKeys = {
    "output", "stdout", "error", "message", "summary", "response", "diff", "patch", "files", "success",
    "denied", "answers", "answer", "question", "file_path", "path", "prompt_name", "teammate_id", "task_id", "data"};

// Raw bytes, or an object around them so the key lookups are reached.
std::string shaped(FuzzedDataProvider& in) {
    const int mode = in.ConsumeIntegralInRange(0, 3);
    const std::string key = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
    std::string body = validUtf8(in.ConsumeRandomLengthString(4096));
    if (mode == 0) return body;
    if (mode == 1) return Json::object({{key, body}}).dump();
    if (mode == 2) return "{\"" + key + "\":" + body + "}";
    const std::string second = kKeys[in.ConsumeIntegralInRange<std::size_t>(0, kKeys.size() - 1)];
    return Json::object({{key, body}, {second, in.ConsumeBool()}}).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Part part;
    part.id = "fuzz";
    part.type = in.ConsumeBool() ? PartType::tool : PartType::text;
    const int status = in.ConsumeIntegralInRange(0, 5);
    if (status < 5) part.status = static_cast<ToolPartState::Value>(status);
    ToolPartData tool;
    tool.name = in.ConsumeBool() ? std::string(kNames[in.ConsumeIntegralInRange<std::size_t>(0, kNames.size() - 1)])
                                 : validUtf8(in.ConsumeRandomLengthString(24));
    const std::string arguments = shaped(in);
    try {
        Json parsed = Json::parse(arguments, JsonLimits{.maxDepth = 64});
        if (parsed.is_object()) tool.arguments = makeSharedJson(std::move(parsed));
    } catch (const std::exception&) {
    }
    if (in.ConsumeBool()) tool.output = shaped(in);
    if (in.ConsumeBool()) tool.error = shaped(in);
    if (in.ConsumeBool()) tool.teammateId = validUtf8(in.ConsumeRandomLengthString(32));
    if (in.ConsumeBool()) part.text = shaped(in);
    if (in.ConsumeBool()) {
        const std::string duration = validUtf8(in.ConsumeRandomLengthString(32));
        try {
            part.metadata = makeSharedJson(Json::object({{"duration_ms", Json::parse(duration)}}));
        } catch (const std::exception&) {
        }
    }
    part.tool = tool;

    const ToolPartSummary summary = summarizeToolPart(part, tool);
    checkText(summary.title, "title");
    require(summary.title == toolTimelineTitle(tool, summary.blocked, summary.terminal, summary.failed),
            "summary title differs", summary.title);
    if (summary.detail) checkText(*summary.detail, "detail");
    checkPreview(summary.preview, kDiffLimit, "preview");
    if (summary.preview && summary.preview->kind != ToolPreviewKind::diff)
        checkPreview(summary.preview, kErrorPreviewLimit, "preview beyond 800");
    require(summary.preview == toolResultPreview(tool), "summary preview differs", summary.title);
    if (summary.durationLabel) checkText(*summary.durationLabel, "duration");

    const DelegateLaneIdentity lane = delegateLaneIdentity(tool);
    checkText(lane.fullName(), "lane");
    for (const auto* field : {&lane.promptName, &lane.agentType, &lane.subagentSessionId, &lane.backgroundTaskId})
        if (*field) require(codePointCount(**field) <= kArgumentLimit + 3, "lane field", **field);

    if (const auto exchange = askUserExchange(part)) {
        checkText(exchange->question, "question");
        checkText(exchange->answer, "answer");
        require(!exchange->question.empty() && !exchange->answer.empty(), "empty exchange", exchange->question);
    }
    checkText(subagentPartTitle(part), "subagent title");
    Part plain = part;
    plain.tool.reset();
    checkPreview(subagentPartDetail(plain), kSubagentTextLimit, "subagent text");

    const std::string output = tool.output.value_or("");
    const std::size_t limit = in.ConsumeIntegralInRange<std::size_t>(0, 300);
    const std::string collapsed = collapseToolPreview(output, limit);
    checkText(collapsed, "collapsed");
    require(codePointCount(collapsed) <= limit + 3, "collapsed limit", collapsed);
    checkPreview(prettyToolPreview(output, limit, std::nullopt, in.ConsumeBool()), limit, "pretty");
    checkPreview(errorToolPreview(output, limit), limit, "error preview");
    (void)diffLineClass(output);
    return 0;
}
