#pragma once

// The texts of the chat's tool timeline, worked out from tool parts without a
// display: titles, detail lines, delegated lane identities, failure and
// finish flags, durations, result previews, answered questions and the rows
// of subagent timelines. Everything here is plain text: tool output comes from
// the agent and is never read as markup, a link or a path.

#include "vondi_common/models/chat/chat_message.h"
#include "vondi_common/providers/chat/subagent_runtime.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

std::string toolTimelineTitle(const ToolPartData& tool, bool blocked, bool terminal, bool failed);
std::optional<std::string> toolTimelineDetail(const ToolPartData& tool);
DelegateLaneIdentity delegateLaneIdentity(const ToolPartData& tool);

struct AskUserExchange {
    std::optional<std::string> header;
    std::string question;
    std::string answer;
    friend bool operator==(const AskUserExchange&, const AskUserExchange&) = default;
};
std::optional<AskUserExchange> askUserExchange(const Part& part);

namespace chat_tools {

inline constexpr std::size_t kArgumentLimit = 120;
inline constexpr std::size_t kPreviewLimit = 240;
inline constexpr std::size_t kErrorPreviewLimit = 800;
inline constexpr std::size_t kDiffLimit = 4000;
inline constexpr std::size_t kPrettyParseLimit = 4000;
inline constexpr std::size_t kSubagentTextLimit = 800;
inline constexpr std::size_t kReasoningLineLimit = 160;
// Tool output nested deeper than this counts as text that is not JSON.
inline constexpr int kToolJsonMaxDepth = 64;

// Code points, never bytes; a cut never splits a character.
std::size_t codePointCount(std::string_view text);
// The first limit code points and "..." when the text is longer.
std::string cutToCodePoints(std::string_view text, std::size_t limit);

// Trimmed, every run of white space one space, cut to limit code points.
std::string collapseToolPreview(std::string_view text, std::size_t limit);
std::optional<std::string> nonEmpty(const std::optional<std::string>& value);
std::string withDetail(std::string label, const std::optional<std::string>& detail);
// The first key whose value gives a non-blank text, collapsed to 120.
std::optional<std::string> firstArg(const Json& map, std::initializer_list<std::string_view> keys);

std::optional<std::string> patchToolPath(const Json& arguments);
std::optional<std::string> editToolPath(const ToolPartData& tool);
std::string delegateTargetLabel(const ToolPartData& tool);
std::optional<std::string> delegateOutputField(const ToolPartData& tool, std::initializer_list<std::string_view> keys);

std::optional<std::int64_t> durationMs(const Json* value);
std::optional<std::string> durationLabel(const Json* value);
// The label of a whole number of milliseconds; none for 0 and below.
std::optional<std::string> durationLabelOf(std::int64_t ms);

bool isTerminalToolPart(const Part& part, const ToolPartData& tool);
bool toolOutputReportsFailure(const std::optional<std::string>& output);
bool isStoredToolOutput(const ToolPartData& tool);

enum class ToolPreviewKind { text, json, shell, diff, error };
std::string_view toolPreviewKindName(ToolPreviewKind kind);

struct ToolPreview {
    std::string text;
    ToolPreviewKind kind = ToolPreviewKind::text;
    bool isNotEmpty() const;
    friend bool operator==(const ToolPreview&, const ToolPreview&) = default;
};

std::optional<ToolPreview> toolResultPreview(const ToolPartData& tool);
std::optional<ToolPreview> toolOutputValuePreview(const Json* value, std::string_view key, std::size_t limit);
ToolPreview prettyToolPreview(std::string_view text, std::size_t limit, std::optional<ToolPreviewKind> kind = {},
                              bool preferStructured = false);
ToolPreview errorToolPreview(std::string_view text, std::size_t limit);
ToolPreview boundedPreview(std::string_view text, std::size_t limit, ToolPreviewKind kind);
bool looksLikeStructuredText(std::string_view text);
ToolPreviewKind kindForStructuredText(std::string_view text);

enum class DiffLineClass { added, removed, header, context };
DiffLineClass diffLineClass(std::string_view line);

// "2 thinking steps · 1 tool call", "Work steps" with neither.
std::string processFoldSummary(int reasoningCount, int toolCount);

std::optional<std::string> askUserAnswerText(const Json& output);

std::string subagentPartTitle(const Part& part);
std::optional<ToolPreview> subagentPartDetail(const Part& part);

// What a tool entry shows, worked out once per part value.
struct ToolPartSummary {
    bool blocked = false;
    bool failed = false;
    bool terminal = false;
    bool storedOutput = false;
    std::string title;
    std::optional<std::string> detail;
    std::optional<ToolPreview> preview;
    std::optional<std::string> durationLabel;
};
ToolPartSummary summarizeToolPart(const Part& part, const ToolPartData& tool);

// Whether two parts show the same tool entry (their summaries are equal).
bool sameToolPartInputs(const Part& a, const Part& b);

// A summary kept across rebuilds: the same part value (by id) gives the
// summary worked out before; another value works it out anew.
std::shared_ptr<const ToolPartSummary> memoToolPartSummary(const Part& part);

// Tool output parses so far (a seam for checks that rebuilds do not parse again).
std::size_t toolJsonParseCount();

}  // namespace chat_tools

}  // namespace vondi
