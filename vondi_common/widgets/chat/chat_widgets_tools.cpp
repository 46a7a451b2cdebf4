/*
 * Turns tool parts of a chat into plain-text titles, previews, flags and durations for a timeline.
 * A tool's output is wrapped in a ParsedText that is handed down through the title, failure and
 * preview helpers, so the raw string is parsed at most once per wrapper and not at all when no
 * helper asks for it. Arguments are consulted before the output wherever both can supply a value.
 * summarizeToolPart gathers the results for one part, and memoToolPartSummary keeps them in a
 * function-level table keyed by part id, with sameToolPartInputs deciding whether a kept result
 * still holds. Lengths are counted in code points throughout, and a cut adds "..." on top of the
 * limit.
 */
#include "vondi_common/widgets/chat/chat_widgets_tools.h"

#include "vondi_common/utils/text.h"

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace vondi {

namespace chat_tools {

namespace {

// Counts parse attempts, failed ones included. It is shared by all callers and read back through
// toolJsonParseCount.
std::atomic<std::size_t> toolParseCount{0};

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool isCollapsedSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A static object, so toolArguments can return a reference that outlives the call.
const Json& emptyToolMap() {
    static const Json empty = Json::object();
    return empty;
}

// Arguments that are absent or not an object read as an empty map, so callers can look up keys
// without checking first. Otherwise the reference points into the tool's own data and is good as
// long as that data is.
const Json& toolArguments(const ToolPartData& tool) {
    return tool.arguments && tool.arguments->is_object() ? *tool.arguments : emptyToolMap();
}

// Malformed input and input past the depth limit both end as nullopt; the exception does not leave
// this function.
std::optional<Json> parseToolJson(std::string_view text) {
    ++toolParseCount;
    try {
        return Json::parse(text, JsonLimits{.maxDepth = kToolJsonMaxDepth});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// One parse of a text, on first use.
class ParsedText {
public:
    // Keeps a view, not a copy: the text must outlive this object and must not change before the
    // first parse.
    explicit ParsedText(std::string_view text) : text_(text) {}
    const Json* value() {
        if (!done_) {
            // Set before parsing, so a text that is blank or fails to parse is not tried again.
            // Blank text is skipped without touching the parse count.
            done_ = true;
            if (!trimWhitespace(text_).empty()) value_ = parseToolJson(text_);
        }
        return value_ ? &*value_ : nullptr;
    }
    // Null for arrays and scalars as well as for text that is not JSON, so callers can go straight
    // to member lookups.
    const Json* object() {
        const Json* v = value();
        return v && v->is_object() ? v : nullptr;
    }

private:
    std::string_view text_;
    bool done_ = false;
    std::optional<Json> value_;
};

std::string_view outputText(const ToolPartData& tool) { return tool.output ? std::string_view(*tool.output) : std::string_view(); }

bool isBlank(std::string_view text) { return trimWhitespace(text).empty(); }

bool containsText(std::string_view haystack, std::string_view needle) {
    // An empty view may have no data at all, which memmem must never see.
    if (haystack.size() < needle.size() || needle.empty()) return needle.empty();
    return memmem(haystack.data(), haystack.size(), needle.data(), needle.size()) != nullptr;
}

// A line feed directly followed by mark, found line by line.
bool hasLineStartingWith(std::string_view text, char mark) {
    // The first line itself is not tested: for mark '+', "a\n+b" matches but "+a\nb" does not.
    // Callers that care about the first line check it separately.
    if (text.empty()) return false;
    const char* at = text.data();
    const char* end = at + text.size();
    while (at < end) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
        if (!feed || feed + 1 >= end) return false;
        if (feed[1] == mark) return true;
        at = feed + 1;
    }
    return false;
}

// Measures the leading white space by the distance between the two views, which needs
// trimWhitespace to return a view into the same buffer. "  a b " gives "a b ", with the trailing
// space kept.
std::string_view trimLeading(std::string_view text) {
    const std::string_view both = trimWhitespace(text);
    return both.empty() ? both : text.substr(static_cast<std::size_t>(both.data() - text.data()));
}

// Compact JSON with invalid UTF-8 replaced, flags and numbers as their digits.
std::string jsonTextForm(const Json& value) {
    // Strings come back as they are, without quotes or escapes; other values take their JSON form.
    if (value.is_string()) return value.stringRef();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* memberOf(const Json& object, std::string_view key) {
    return object.is_object() ? object.findMember(key) : nullptr;
}

// Points into the object, so the result must not be used after the object is changed or destroyed.
// Numbers, booleans and null count as no text.
const std::string* textMember(const Json& object, std::string_view key) {
    const Json* v = memberOf(object, key);
    return v && v->is_string() ? &v->stringRef() : nullptr;
}

// An error that is present but empty still counts here, while isTerminalToolPart asks for a
// non-empty one.
bool toolHasError(const ToolPartData& tool) { return tool.error.has_value(); }

// Looks for a failure in the output's top-level members. success counts when it is false or the
// string "false", denied when it is true or the string "true". Output that is not a JSON object
// reports no failure.
bool reportsFailure(ParsedText& output) {
    const Json* object = output.object();
    if (!object) return false;
    if (const Json* success = object->findMember("success"))
        if ((success->is_boolean() && !success->get<bool>()) || *success == "false") return true;
    if (const Json* denied = object->findMember("denied"))
        if ((denied->is_boolean() && denied->get<bool>()) || *denied == "true") return true;
    if (const Json* error = object->findMember("error")) {
        // A blank error string means no failure; for other types, anything but null does.
        // {"error": ""} passes, {"error": {"code": 1}} fails.
        if (error->is_string()) return !isBlank(error->stringRef());
        return !error->is_null();
    }
    return false;
}

std::optional<std::string> editPath(const ToolPartData& tool, ParsedText& output) {
    // The output is touched only when the arguments give no path, which saves a parse in the usual
    // case.
    if (auto path = firstArg(toolArguments(tool), {"file_path", "path"})) return path;
    if (const Json* object = output.object()) return firstArg(*object, {"file_path", "path"});
    return std::nullopt;
}

std::optional<std::string> outputField(ParsedText& output, std::initializer_list<std::string_view> keys) {
    if (const Json* object = output.object()) return firstArg(*object, keys);
    return std::nullopt;
}

DelegateLaneIdentity laneIdentity(const ToolPartData& tool, ParsedText& output) {
    DelegateLaneIdentity identity;
    // Other tools get an empty identity, and their output is not parsed for it.
    if (tool.name != "delegate_task") return identity;
    const Json& args = toolArguments(tool);
    identity.promptName = firstArg(args, {"prompt_name"});
    if (!identity.promptName) identity.promptName = outputField(output, {"prompt_name"});
    identity.agentType = firstArg(args, {"agent_type", "agent", "role"});
    identity.teammateId = firstArg(args, {"teammate_id"});
    // The order sets the priority: the argument first, then the id stored on the part, then the
    // output.
    if (!identity.teammateId) identity.teammateId = nonEmpty(tool.teammateId);
    if (!identity.teammateId) identity.teammateId = outputField(output, {"teammate_id"});
    // These two ids are read from the output alone, so a delegate_task lane stays without them
    // until its output is a JSON object that carries them.
    identity.subagentSessionId = outputField(output, {"subagent_session_id"});
    identity.backgroundTaskId = outputField(output, {"background_task_id", "task_id"});
    return identity;
}

struct ToolVerbs {
    std::string_view name;
    std::string_view failed, completed, running;
};

// The rows fill ToolVerbs by position: name, failed, completed, running. Keep the array size equal
// to the number of rows, since a spare row would have an empty name and empty verbs and would
// match a tool with an empty name.
constexpr std::array<ToolVerbs, 15> kToolVerbs = {{
    {"bash", "Failed command", "Ran", "Running"},
    {"read", "Failed reading", "Read", "Reading"},
    {"edit", "Failed editing", "Edited", "Editing"},
    {"grep", "Failed searching", "Searched", "Searching"},
    {"glob", "Failed listing files matching", "Listed files matching", "Listing files matching"},
    {"do_web_search", "Failed web search for", "Searched the web for", "Searching the web for"},
    {"do_rate_search", "Failed rate search for", "Searched rates for", "Searching rates for"},
    {"do_product_search", "Failed product search for", "Searched products for", "Searching products for"},
    {"search_file_content", "Failed document search for", "Searched documents for", "Searching documents for"},
    {"tool_search", "Failed tool search for", "Searched tools for", "Searching tools for"},
    {"search_tools", "Failed tool search for", "Searched tools for", "Searching tools for"},
    {"load_tool_schema", "Failed loading schema for", "Loaded schema for", "Loading schema for"},
    {"tool_call", "Failed", "Completed", "Running"},
    {"delegate_task", "Failed delegating to", "Delegated to", "Delegating to"},
    {"apply_patch", "Failed applying patch", "Applied patch", "Applying patch"},
}};

std::string title(const ToolPartData& tool, bool blocked, bool terminal, bool failed, ParsedText& output) {
    // The fallback for names not in the table. With the last return below, a finished tool "foo"
    // reads "Completed foo".
    ToolVerbs verbs{tool.name, "Failed", "Completed", "Running"};
    for (const ToolVerbs& known : kToolVerbs)
        if (known.name == tool.name) verbs = known;
    // Failed and blocked share one wording and win over terminal, so a bash call that finished
    // with an error reads "Failed command" and not "Ran".
    const std::string verb(failed || blocked ? verbs.failed : terminal ? verbs.completed : verbs.running);
    const Json& args = toolArguments(tool);
    const std::string& name = tool.name;
    // A description is preferred to the raw command. With {"description": "List files", "command":
    // "ls"} a running call reads "Running List files".
    if (name == "bash") return withDetail(verb, firstArg(args, {"description", "command", "cmd"}));
    if (name == "read") return withDetail(verb, firstArg(args, {"file_path", "path"}));
    if (name == "edit") return withDetail(verb, editPath(tool, output));
    if (name == "grep") {
        const auto path = firstArg(args, {"path", "include"});
        const auto pattern = firstArg(args, {"pattern", "query"});
        // With path "src" and pattern "main" a finished search reads "Searched src for main".
        // Without a path it reads "Searched main", and a path without a pattern is dropped.
        if (path && pattern) return verb + " " + *path + " for " + *pattern;
        return withDetail(verb, pattern);
    }
    if (name == "glob") return withDetail(verb, firstArg(args, {"pattern"}));
    if (name == "do_web_search" || name == "do_rate_search" || name == "do_product_search" ||
        name == "search_file_content")
        return withDetail(verb, firstArg(args, {"query", "search_query"}));
    if (name == "tool_search" || name == "search_tools") return withDetail(verb, firstArg(args, {"query"}));
    if (name == "load_tool_schema") return withDetail(verb, firstArg(args, {"name", "tool_name"}));
    if (name == "tool_call") return withDetail(verb, firstArg(args, {"name"}));
    if (name == "delegate_task") return withDetail(verb, laneIdentity(tool, output).fullName());
    if (name == "apply_patch") return withDetail(verb, patchToolPath(args));
    return withDetail(verb, name);
}

// Picks the form of a preview: a given kind other than json is used as it stands, then structured
// text if asked for, then indented JSON, then a single collapsed line. When parsed is passed it
// must wrap this same text, because its value is shown in place of the text.
ToolPreview pretty(std::string_view text, std::size_t limit, std::optional<ToolPreviewKind> kind, bool preferStructured,
                   ParsedText* parsed) {
    const std::string_view trimmed = trimWhitespace(text);
    if (trimmed.empty()) return {};
    if (kind && *kind != ToolPreviewKind::json) return boundedPreview(trimmed, limit, *kind);
    // Comes before the JSON branch, so JSON that already spans several lines keeps its own layout
    // and is shown as shell text, while JSON on one line goes on to be indented.
    if (preferStructured && looksLikeStructuredText(trimmed))
        return boundedPreview(trimmed, limit, kindForStructuredText(trimmed));
    // The first character is a cheap test that keeps plain text away from the parser. Longer texts
    // skip the indented form and fall through to the collapsed line.
    if ((trimmed.front() == '{' || trimmed.front() == '[') && codePointCount(trimmed) <= kPrettyParseLimit) {
        std::optional<Json> own;
        const Json* value = nullptr;
        if (parsed) {
            value = parsed->value();
        } else {
            own = parseToolJson(trimmed);
            value = own ? &*own : nullptr;
        }
        if (value && value->is_structured())
            return {cutToCodePoints(value->dump(2, ' ', false, Json::error_handler_t::replace), limit),
                    ToolPreviewKind::json};
    }
    return {collapseToolPreview(trimmed, limit), ToolPreviewKind::text};
}

ToolPreview errorPreview(std::string_view text, std::size_t limit, ParsedText& parsed) {
    if (const Json* object = parsed.object()) {
        // The first non-blank string in this order wins and is folded to one line: {"error": " ",
        // "message": "no\nfile"} gives "no file".
        for (std::string_view key : {"error", "message", "summary", "output"}) {
            const std::string* field = textMember(*object, key);
            if (field && !isBlank(*field)) return {collapseToolPreview(*field, limit), ToolPreviewKind::error};
        }
    }
    // An explicit error kind returns before any parsing in pretty, so no ParsedText is needed. The
    // whole text is shown, line breaks kept.
    return pretty(text, limit, ToolPreviewKind::error, false, nullptr);
}

// Tries sources from most to least specific: the tool's error, a failure told in the output, the
// patch in the arguments, named members of the output, a list count, and last the whole output.
// The output passed in must wrap this tool's own output.
std::optional<ToolPreview> resultPreview(const ToolPartData& tool, ParsedText& output) {
    const bool hasError = toolHasError(tool);
    const std::string_view source = hasError ? std::string_view(*tool.error) : outputText(tool);
    // Decided before the patch is looked at, so a tool with blank output and no error shows no
    // preview even when its arguments hold a patch. An error that is present but blank hides the
    // output in the same way.
    if (isBlank(source)) return std::nullopt;
    const bool delegate = tool.name == "delegate_task";
    // A failure found only inside the output keeps the tool's ordinary limit: 240, or 800 for
    // delegate_task.
    const std::size_t limit = hasError || delegate ? kErrorPreviewLimit : kPreviewLimit;
    if (hasError) {
        // The error is a different text from the output and needs its own parse.
        ParsedText error(source);
        return errorPreview(source, limit, error);
    }
    if (reportsFailure(output)) return errorPreview(source, limit, output);
    // The patch that was sent says more than the reply to it, so it is preferred, with the larger
    // diff limit.
    if (const std::string* patch = textMember(toolArguments(tool), "patch"); patch && !isBlank(*patch))
        return boundedPreview(*patch, kDiffLimit, ToolPreviewKind::diff);
    if (const Json* object = output.object()) {
        for (std::string_view key : {"diff", "patch"})
            if (auto preview = toolOutputValuePreview(object->findMember(key), key, kDiffLimit)) return preview;
        static constexpr std::array<std::string_view, 5> delegateKeys = {"response", "error", "message", "summary",
                                                                         "output"};
        static constexpr std::array<std::string_view, 10> otherKeys = {
            "output", "stdout", "stderr", "content", "message", "summary", "response", "result", "data", "error"};
        // Generic because the two key lists are arrays of different sizes and so of different
        // types.
        const auto run = [&](const auto& keys) -> std::optional<ToolPreview> {
            for (std::string_view key : keys) {
                const Json* value = object->findMember(key);
                // A delegate's response keeps its line breaks and is shown as text, without the
                // guess at diff or shell that other members go through. A response that is not a
                // string is passed over for the next key.
                if (delegate && key == "response") {
                    if (value && value->is_string() && !isBlank(value->stringRef()))
                        return boundedPreview(value->stringRef(), limit, ToolPreviewKind::text);
                    continue;
                }
                if (auto preview = toolOutputValuePreview(value, key, limit)) return preview;
            }
            return std::nullopt;
        };
        if (auto preview = delegate ? run(delegateKeys) : run(otherKeys)) return preview;
        // Reached when no member above gave a preview. {"matches": [1, 2, 3]} becomes "3 matches",
        // and an empty list "0 matches".
        for (std::string_view key : {"todos", "files", "matches", "results"}) {
            const Json* value = object->findMember(key);
            if (value && value->is_array())
                return ToolPreview{std::to_string(value->size()) + " " + std::string(key), ToolPreviewKind::text};
        }
    }
    // Passing the same ParsedText reuses the parse made for the failure check.
    return pretty(source, limit, std::nullopt, true, &output);
}

}  // namespace

// Counts the bytes that begin a character: a two-byte letter has one lead and one continuation
// byte and counts once.
std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += isContinuationByte(c) ? 0 : 1;
    return count;
}

std::string cutToCodePoints(std::string_view text, std::size_t limit) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(text[i])) continue;
        // Tested before the character is counted, so a text of exactly limit characters stays
        // whole. With limit 3, "abc" is unchanged and "abcd" becomes "abc...".
        if (seen == limit) return std::string(text.substr(0, i)) + "...";
        ++seen;
    }
    return std::string(text);
}

// A run of white space counts as one character toward the limit, in line with what is written out.
// "a  bc" with limit 3 counts a, space and b, then meets c and returns "a b...".
std::string collapseToolPreview(std::string_view text, std::size_t limit) {
    const std::string_view trimmed = trimWhitespace(text);
    if (trimmed.empty()) return {};
    const char* data = trimmed.data();
    const std::size_t size = trimmed.size();
    std::string out;
    // Copied a run at a time; long outputs stop at the cut, never looked at beyond it.
    std::size_t seen = 0, runStart = 0;
    for (std::size_t i = 0; i < size;) {
        const char c = data[i];
        if (isContinuationByte(c)) {
            ++i;
            continue;
        }
        if (seen == limit) {
            // Flushes the pending run up to the cut; without it the characters since the last
            // white space would be lost.
            out.append(data + runStart, i - runStart);
            return out + "...";
        }
        ++seen;
        if (!isCollapsedSpace(c)) {
            ++i;
            continue;
        }
        out.append(data + runStart, i - runStart);
        out += ' ';
        while (i < size && isCollapsedSpace(data[i])) ++i;
        // The next run starts after the white space, which the single space above has already
        // stood in for.
        runStart = i;
    }
    out.append(data + runStart, size - runStart);
    return out;
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const std::string_view trimmed = trimWhitespace(*value);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

// A missing or blank detail leaves the label alone, with no trailing space.
std::string withDetail(std::string label, const std::optional<std::string>& detail) {
    if (const auto text = nonEmpty(detail)) label += " " + *text;
    return label;
}

// Key order is priority order. Null and blank values are passed over for the next key, while
// numbers and booleans are accepted: 42 gives "42". A map that is not an object gives nothing.
std::optional<std::string> firstArg(const Json& map, std::initializer_list<std::string_view> keys) {
    for (std::string_view key : keys) {
        const Json* value = memberOf(map, key);
        if (!value || value->is_null()) continue;
        const std::string text = jsonTextForm(*value);
        if (!isBlank(text)) return collapseToolPreview(text, kArgumentLimit);
    }
    return std::nullopt;
}

std::optional<std::string> patchToolPath(const Json& arguments) {
    const std::string* patch = textMember(arguments, "patch");
    if (!patch) return std::nullopt;
    static constexpr std::array<std::string_view, 4> prefixes = {"*** Add File:", "*** Update File:",
                                                                 "*** Delete File:", "*** Move to:"};
    std::string_view rest = *patch;
    // Walks the patch line by line, so the earliest file line decides, whatever the order of the
    // prefixes. "*** Begin Patch\n*** Update File: src/a.cpp" skips the first line and gives
    // "src/a.cpp". A file line with a blank path does not end the search.
    while (true) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        for (std::string_view prefix : prefixes) {
            if (line.substr(0, prefix.size()) != prefix) continue;
            const std::string_view path = line.substr(prefix.size());
            if (!isBlank(path)) return collapseToolPreview(path, kArgumentLimit);
        }
        // No line feed was found, so this was the last line. It must be checked before the removal
        // below, which would otherwise add one to npos.
        if (end == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(end + 1);
    }
}

std::optional<std::string> editToolPath(const ToolPartData& tool) {
    ParsedText output(outputText(tool));
    return editPath(tool, output);
}

std::string delegateTargetLabel(const ToolPartData& tool) { return delegateLaneIdentity(tool).fullName(); }

std::optional<std::string> delegateOutputField(const ToolPartData& tool, std::initializer_list<std::string_view> keys) {
    ParsedText output(outputText(tool));
    return outputField(output, keys);
}

std::optional<std::int64_t> durationMs(const Json* value) {
    if (!value) return std::nullopt;
    // Comes before the signed case so that values above the signed maximum are turned away instead
    // of wrapping to negative.
    if (value->is_number_unsigned()) {
        const auto v = value->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        // Fractions are dropped toward zero: 1500.9 gives 1500. The range test below must come
        // before the cast, as converting an out-of-range double to an integer is undefined.
        const double v = std::trunc(value->get<double>());
        // 2^63 is exactly representable; anything from it on (and NaN) has no 64-bit value.
        if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

std::optional<std::string> durationLabelOf(std::int64_t ms) {
    if (ms <= 0) return std::nullopt;
    char buffer[48];
    // From one second on, the label has one decimal and stays in seconds: 999 gives "999ms", 1500
    // gives "1.5s" and 90000 gives "90.0s".
    if (ms >= 1000)
        std::snprintf(buffer, sizeof buffer, "%.1fs", static_cast<double>(ms) / 1000.0);
    else
        std::snprintf(buffer, sizeof buffer, "%lldms", static_cast<long long>(ms));
    return std::string(buffer);
}

std::optional<std::string> durationLabel(const Json* value) {
    const auto ms = durationMs(value);
    return ms ? durationLabelOf(*ms) : std::nullopt;
}

// A part with non-empty output or error text counts as finished even when its status has not
// caught up or is absent.
bool isTerminalToolPart(const Part& part, const ToolPartData& tool) {
    if (part.status && part.status->isFinished()) return true;
    return (tool.output && !tool.output->empty()) || (tool.error && !tool.error->empty());
}

bool toolOutputReportsFailure(const std::optional<std::string>& output) {
    ParsedText parsed(output ? std::string_view(*output) : std::string_view());
    return reportsFailure(parsed);
}

// Searches the raw text for the two markers without parsing, so it works on JSON and plain output
// alike.
bool isStoredToolOutput(const ToolPartData& tool) {
    const std::string_view output = outputText(tool);
    return containsText(output, "read_tool_output") || containsText(output, "[Output truncated");
}

std::string_view toolPreviewKindName(ToolPreviewKind kind) {
    switch (kind) {
        case ToolPreviewKind::text: return "text";
        case ToolPreviewKind::json: return "json";
        case ToolPreviewKind::shell: return "shell";
        case ToolPreviewKind::diff: return "diff";
        case ToolPreviewKind::error: return "error";
    }
    // Reached only by a value outside the enumerators. Leaving default out of the switch lets
    // compilers warn when a new kind is not handled.
    return "text";
}

bool ToolPreview::isNotEmpty() const { return !isBlank(text); }

std::optional<ToolPreview> toolResultPreview(const ToolPartData& tool) {
    ParsedText output(outputText(tool));
    return resultPreview(tool, output);
}

// Turns one member of the output into a preview, using its key as a hint: diff and patch force a
// diff, error forces an error, and other strings are judged by their content. Null and blank
// values give nothing, so callers can try the next key.
std::optional<ToolPreview> toolOutputValuePreview(const Json* value, std::string_view key, std::size_t limit) {
    if (!value || value->is_null()) return std::nullopt;
    const bool isError = key == "error";
    if (value->is_string()) {
        const std::string& text = value->stringRef();
        if (isBlank(text)) return std::nullopt;
        ToolPreviewKind kind = ToolPreviewKind::text;
        if (key == "diff" || key == "patch")
            kind = ToolPreviewKind::diff;
        else if (isError)
            kind = ToolPreviewKind::error;
        else if (looksLikeStructuredText(text))
            kind = kindForStructuredText(text);
        // Only plain text is folded to one line. Diff, shell and error strings keep their line
        // breaks, which carry their meaning.
        if (kind == ToolPreviewKind::text) return ToolPreview{collapseToolPreview(text, limit), kind};
        return boundedPreview(text, limit, kind);
    }
    if (value->is_structured()) {
        // A nested value is encoded and then parsed again by prettyToolPreview if it is short
        // enough, so it can add to the parse count beyond the parse of the whole output.
        const std::string encoded = jsonTextForm(*value);
        if (isError) return boundedPreview(encoded, limit, ToolPreviewKind::error);
        return prettyToolPreview(encoded, limit);
    }
    return ToolPreview{collapseToolPreview(jsonTextForm(*value), limit),
                       isError ? ToolPreviewKind::error : ToolPreviewKind::text};
}

ToolPreview prettyToolPreview(std::string_view text, std::size_t limit, std::optional<ToolPreviewKind> kind,
                              bool preferStructured) {
    return pretty(text, limit, kind, preferStructured, nullptr);
}

ToolPreview errorToolPreview(std::string_view text, std::size_t limit) {
    ParsedText parsed(text);
    return errorPreview(text, limit, parsed);
}

// Trims only the end, so the indentation of the first line survives.
ToolPreview boundedPreview(std::string_view text, std::size_t limit, ToolPreviewKind kind) {
    return {cutToCodePoints(trimTrailingWhitespace(text), limit), kind};
}

// Only leading white space is ignored, so a trailing line feed counts: "ok\n" is structured, "ok"
// is not. Callers that trim first, as pretty does, therefore get a different answer from those
// that pass the raw string.
bool looksLikeStructuredText(std::string_view text) {
    const std::string_view t = trimLeading(text);
    return (!t.empty() && std::memchr(t.data(), '\n', t.size()) != nullptr) || t.starts_with("diff --git") || t.starts_with("@@") ||
           t.starts_with("+") || t.starts_with("-");
}

// Expects text that already looks structured, and chooses between diff and shell. A lone "-5" has
// no later line starting with a mark and becomes shell, while "a\n+b" becomes a diff.
ToolPreviewKind kindForStructuredText(std::string_view text) {
    const std::string_view t = trimLeading(text);
    if (t.starts_with("diff --git") || t.starts_with("@@") || hasLineStartingWith(t, '+') ||
        hasLineStartingWith(t, '-'))
        return ToolPreviewKind::diff;
    return ToolPreviewKind::shell;
}

DiffLineClass diffLineClass(std::string_view line) {
    // Three marks are left to the header list below: "+x" is added, "+++ b/x" is a header.
    if (line.starts_with("+") && !line.starts_with("+++")) return DiffLineClass::added;
    if (line.starts_with("-") && !line.starts_with("---")) return DiffLineClass::removed;
    for (std::string_view prefix : {"diff --git", "index ", "@@", "+++", "---", "*** Add File:", "*** Update File:",
                                    "*** Delete File:", "*** Move to:"})
        if (line.starts_with(prefix)) return DiffLineClass::header;
    // These must match the whole line, unlike the prefixes above; with anything after them they
    // are context.
    if (line == "*** Begin Patch" || line == "*** End Patch" || line == "*** End of File") return DiffLineClass::header;
    return DiffLineClass::context;
}

std::string processFoldSummary(int reasoningCount, int toolCount) {
    std::string out;
    if (reasoningCount > 0)
        out = std::to_string(reasoningCount) + " thinking step" + (reasoningCount == 1 ? "" : "s");
    if (toolCount > 0) {
        // The separator goes in only when both counts are shown; 0 and 3 give "3 tool calls".
        if (!out.empty()) out += " \u00b7 ";
        out += std::to_string(toolCount) + " tool call" + (toolCount == 1 ? "" : "s");
    }
    return out.empty() ? "Work steps" : out;
}

std::optional<std::string> askUserAnswerText(const Json& output) {
    // The list is preferred, with null and blank items left out: ["a", null, " b "] gives "a, b".
    // If nothing remains, the single answer member is tried.
    if (const Json* answers = memberOf(output, "answers"); answers && answers->is_array()) {
        std::string joined;
        for (const Json& item : *answers) {
            if (item.is_null()) continue;
            const std::string text(trimWhitespace(jsonTextForm(item)));
            if (text.empty()) continue;
            if (!joined.empty()) joined += ", ";
            joined += text;
        }
        if (!joined.empty()) return joined;
    }
    if (const std::string* answer = textMember(output, "answer")) return nonEmpty(*answer);
    return std::nullopt;
}

std::string subagentPartTitle(const Part& part) {
    if (part.type == PartType::tool && part.tool) {
        const ToolPartData& tool = *part.tool;
        // Failure here rests on the status and the error alone; the output is not asked, whereas
        // summarizeToolPart also counts a failure reported inside it. A part without a status
        // matches neither state.
        return toolTimelineTitle(tool, part.status == ToolPartState::blocked, isTerminalToolPart(part, tool),
                                 part.status == ToolPartState::error || toolHasError(tool));
    }
    switch (part.type) {
        case PartType::reasoning: return "Reasoning";
        case PartType::llmRequest: return "LLM request";
        case PartType::llmResponse: return "LLM response";
        // Also covers a tool part that carries no tool data, which shows its wire name.
        default: return std::string(part.type.wireValue());
    }
}

std::optional<ToolPreview> subagentPartDetail(const Part& part) {
    if (part.type == PartType::tool && part.tool) return toolResultPreview(*part.tool);
    if (!part.text || isBlank(*part.text)) return std::nullopt;
    return prettyToolPreview(*part.text, kSubagentTextLimit, std::nullopt, true);
}

// Works out all fields over one shared ParsedText. The flags must be set before the title, whose
// wording depends on them. Any new input read here must also be compared in sameToolPartInputs, or
// memoToolPartSummary will return an outdated summary.
ToolPartSummary summarizeToolPart(const Part& part, const ToolPartData& tool) {
    ParsedText output(outputText(tool));
    ToolPartSummary summary;
    summary.blocked = part.status == ToolPartState::blocked;
    summary.failed = part.status == ToolPartState::error || toolHasError(tool) || reportsFailure(output);
    summary.terminal = isTerminalToolPart(part, tool);
    summary.storedOutput = isStoredToolOutput(tool);
    summary.title = title(tool, summary.blocked, summary.terminal, summary.failed, output);
    summary.detail = toolTimelineDetail(tool);
    summary.preview = resultPreview(tool, output);
    summary.durationLabel = durationLabel(sharedMember(part.metadata, "duration_ms"));
    return summary;
}

bool sameToolPartInputs(const Part& a, const Part& b) {
    const auto sameJson = [](const SharedJson& x, const SharedJson& y) {
        // Compares pointers first, which spares a deep comparison when both parts share one value.
        // Missing arguments and a JSON null count as equal, since toolArguments reads both as an
        // empty map.
        return x == y || (x && y && *x == *y) || (!x && y && y->is_null()) || (x && !y && x->is_null());
    };
    const auto sameMember = [](const SharedJson& x, const SharedJson& y, std::string_view key) {
        const Json* mx = sharedMember(x, key);
        const Json* my = sharedMember(y, key);
        return mx == my || (mx && my && *mx == *my);
    };
    // Of the metadata only duration_ms is compared, because the summary uses nothing else from it;
    // other metadata can change without a rebuild.
    if (a.id != b.id || a.type != b.type || a.status != b.status || a.createdAt != b.createdAt || a.text != b.text ||
        !sameMember(a.metadata, b.metadata, "duration_ms") || a.tool.has_value() != b.tool.has_value())
        return false;
    if (!a.tool) return true;
    const ToolPartData& x = *a.tool;
    const ToolPartData& y = *b.tool;
    return x.name == y.name && x.output == y.output && x.error == y.error && x.teammateId == y.teammateId &&
           sameJson(x.arguments, y.arguments);
}

// Returns the kept summary when the inputs match and otherwise replaces it. Callers share
// ownership, so a summary they hold stays valid after its entry is dropped. The table and its byte
// count are unguarded statics and need all calls to come from one thread.
std::shared_ptr<const ToolPartSummary> memoToolPartSummary(const Part& part) {
    struct Kept {
        // A copy of the inputs, needed to compare a later value with the same id.
        Part part;
        std::shared_ptr<const ToolPartSummary> summary;
    };
    // The views live on the main loop; a bounded table of the latest value per part.
    static std::unordered_map<std::string, Kept> kept;
    // Stands in for a part without tool data, so such parts can be summarized and kept too.
    static const ToolPartData noTool;
    if (auto found = kept.find(part.id); found != kept.end() && sameToolPartInputs(found->second.part, part))
        return found->second.summary;
    auto summary = std::make_shared<const ToolPartSummary>(summarizeToolPart(part, part.tool ? *part.tool : noTool));
    // Bounded by count and by the bytes of the outputs kept.
    static std::size_t keptBytes = 0;
    // Measures the output alone; arguments, errors and part text do not count toward the byte
    // limit.
    const auto outputBytes = [](const Part& p) { return p.tool && p.tool->output ? p.tool->output->size() : 0; };
    // A part that streams replaces its own older value rather than adding to the table.
    if (auto older = kept.find(part.id); older != kept.end()) {
        // Must come before the erase, which destroys the part being measured. The erase is needed
        // as well, because emplace leaves an existing key untouched.
        keptBytes -= outputBytes(older->second.part);
        kept.erase(older);
    }
    const std::size_t bytes = outputBytes(part);
    // At 2048 entries, or when the new output would take the total past 64 MiB (67108864 bytes),
    // the whole table is emptied instead of dropping single entries. The new part is then added
    // regardless, so one output larger than the limit is still kept until the next insertion.
    if (kept.size() >= 2048 || keptBytes + bytes > (std::size_t{64} << 20)) {
        kept.clear();
        keptBytes = 0;
    }
    keptBytes += bytes;
    kept.emplace(part.id, Kept{part, summary});
    return summary;
}

std::size_t toolJsonParseCount() { return toolParseCount.load(); }

}  // namespace chat_tools


// The flags are taken as given. The output is parsed only if the title needs it, as for an edit
// without a path in its arguments or a delegate_task.
std::string toolTimelineTitle(const ToolPartData& tool, bool blocked, bool terminal, bool failed) {
    chat_tools::ParsedText output(chat_tools::outputText(tool));
    return chat_tools::title(tool, blocked, terminal, failed, output);
}

std::optional<std::string> toolTimelineDetail(const ToolPartData& tool) {
    if (tool.name != "delegate_task") return std::nullopt;
    return chat_tools::firstArg(chat_tools::toolArguments(tool), {"description", "task", "expected_outcome"});
}

DelegateLaneIdentity delegateLaneIdentity(const ToolPartData& tool) {
    chat_tools::ParsedText output(chat_tools::outputText(tool));
    return chat_tools::laneIdentity(tool, output);
}

// Gives an exchange only when an ask_user part has no error text, its output is a JSON object with
// a usable answer, and its arguments hold a question. If one of these is missing the result is
// nullopt, not a partly filled exchange.
std::optional<AskUserExchange> askUserExchange(const Part& part) {
    if (part.type != PartType::tool || !part.tool || part.tool->name != "ask_user") return std::nullopt;
    const ToolPartData& tool = *part.tool;
    // A blank error is let through here, unlike in toolHasError, where its presence is enough.
    if (tool.error && !trimWhitespace(*tool.error).empty()) return std::nullopt;
    const std::string_view output = trimWhitespace(tool.output ? std::string_view(*tool.output) : std::string_view());
    if (output.empty()) return std::nullopt;
    const std::optional<Json> decoded = chat_tools::parseToolJson(output);
    if (!decoded || !decoded->is_object()) return std::nullopt;
    auto answer = chat_tools::askUserAnswerText(*decoded);
    if (!answer) return std::nullopt;
    const Json& args = chat_tools::toolArguments(tool);
    // Must be a string: a number or an object here is treated as no question.
    const std::string* question = chat_tools::textMember(args, "question");
    auto trimmedQuestion = question ? chat_tools::nonEmpty(*question) : std::nullopt;
    if (!trimmedQuestion) return std::nullopt;
    const std::string* header = chat_tools::textMember(args, "header");
    // The header is optional, and a blank one is stored as none.
    return AskUserExchange{header ? chat_tools::nonEmpty(*header) : std::nullopt, std::move(*trimmedQuestion), std::move(*answer)};
}

}  // namespace vondi
