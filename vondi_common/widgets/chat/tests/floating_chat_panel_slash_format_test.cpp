// Reply texts of slash commands, without a display.

#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/chat/floating_chat_panel_slash_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace vondi::chat_slash {
namespace {

// Turns JSON replies into the text shown in the chat and compares the whole text, line breaks
// included. A reply's command and data decide whether its message is shown as it stands, extended
// with details, or replaced by a usage or status block. The tables fix two different rules for bad
// input: an unusable number is treated as absent, while a text field of the wrong type makes the
// formatting throw. Number grouping and non-finite numbers have tests of their own.
struct ReplyCase {
    const char* name;
    const char* reply;
    const char* text;
};

TEST(SlashReplyText, FormatsEachCommand) {
    // The two jobs show that "uid" and "cronExpr" are read as well as "id" and "cron_expr", that
    // an empty status adds no part to the line, and that a list item which is not an object is
    // skipped. In the context case 50,000 of 200,000 gives 25.0%; without the last input the line
    // shows "?" and no percentage. A count of 12.9 is cut to 12, while 1e300 does not fit a 64-bit
    // integer and the text "lots" is no number, so both are left out.
    const ReplyCase cases[] = {
        {"plain message", R"({"success":true,"command":"model","message":"Model set."})", "Model set."},
        {"no message, success", R"({"success":true,"command":"model"})", "/model complete."},
        {"no message, failure", R"({"success":false,"command":"model"})", "/model failed."},
        {"no command", R"({"success":false})", "/command failed."},
        {"loop with two jobs",
         R"({"success":true,"command":"loop","message":"Cron tasks:","data":{"jobs":[
            {"id":"j1","status":"active","cron_expr":"0 9 * * *","timezone":"Europe/London","prompt":"Check"},
            {"uid":"u2","cronExpr":"*/5 * * * *","status":""},"not a job"]}})",
         "Cron tasks:\n\nj1 · active · 0 9 * * * · Europe/London · Check\nu2 · */5 * * * *"},
        {"loop empty", R"({"success":true,"command":"loop","message":"Cron tasks:","data":{"jobs":[]}})",
         "Cron tasks:\n\nNo cron tasks."},
        {"loop without a list", R"({"success":true,"command":"loop","message":"m","data":{"jobs":3}})", "m"},
        {"goal not existing", R"({"success":true,"command":"goal","message":"No goal.","data":{"exists":false,"objective":"x"}})",
         "No goal."},
        {"goal full",
         R"({"success":true,"command":"goal","message":"Goal","data":{"exists":true,"objective":"Ship it",
            "status":"active","completed":2,"total":5,"blocker":"waiting on quote"}})",
         "Goal\nShip it\nactive · 2/5\nblocked: waiting on quote"},
        {"goal without total", R"({"success":true,"command":"goal","message":"Goal","data":{"exists":true,"completed":2}})",
         "Goal"},
        {"context empty", R"({"success":true,"command":"context","message":"ctx","data":{}})",
         "Context usage\nTokens: no usage data yet"},
        {"context usage",
         R"({"success":true,"command":"context","message":"ctx","data":{"model_name":"m1","model_override":"m1",
            "message_count":12,"last_input_tokens":50000,"context_limit":200000,"total_tokens":1234567,
            "input_tokens":1000000,"compaction_threshold":160000,"compaction_count":2,"cost_usd":1.5}})",
         "Context usage\nModel: m1 (override)\nMessages: 12\nContext: 50,000 / 200,000 (25.0%)\n"
         "Input: 1,000,000 tokens (cumulative)\nOutput: ? tokens (cumulative)\nTotal: 1,234,567 tokens (cumulative)\n"
         "Compact at: 160,000 tokens\nCompactions: 2\nCost: $1.5000"},
        {"context without last input",
         R"({"success":true,"command":"context","message":"ctx","data":{"context_limit":200000,"cost_usd":0}})",
         "Context usage\nContext: ? / 200,000\nTokens: no usage data yet"},
        {"floating counts",
         R"({"success":true,"command":"context","message":"ctx","data":{"message_count":12.9,"context_limit":1e300,
            "total_tokens":"lots"}})",
         "Context usage\nMessages: 12\nTokens: no usage data yet"},
        {"status without worker", R"({"success":true,"command":"status","message":"st","data":{"status":"idle","agent_type":"build","model_name":"m1","model_override":"x"}})",
         "Session status\nStatus: idle\nAgent: build\nModel: m1"},
        {"status worker false", R"({"success":true,"command":"status","message":"st","data":{"worker_connected":false}})",
         "Session status\nWorker: disconnected"},
        {"status worker true", R"({"success":true,"command":"status","message":"st","data":{"worker_connected":true,"total_tokens":1000}})",
         "Session status\nWorker: connected\nTotal tokens: 1,000"},
        {"status worker yes", R"({"success":true,"command":"status","message":"st","data":{"worker_connected":"yes"}})",
         "Session status\nWorker: disconnected"},
        {"status nothing", R"({"success":true,"command":"status","message":"st","data":{}})", "st"},
        {"status data not an object", R"({"success":true,"command":"status","message":"st","data":[1]})", "st"},
    };
    for (const ReplyCase& c : cases) {
        // The name is added to the failure text because the loop sets no trace, and several cases
        // share the same expected words.
        EXPECT_EQ(formatSlashCommandResult(Json::parse(c.reply)), c.text) << c.name;
    }
}

TEST(SlashReplyText, WrongTypesFailTheFormatting) {
    // These are all valid JSON, so the parser accepts them and the error has to come from the
    // formatter. Text fields holding a number, a list or a boolean are refused, also inside a job
    // or the data object, and so is a reply that is not an object at all. Keep new entries valid
    // JSON, or the exception might come from the parser instead.
    const char* replies[] = {
        R"({"success":true,"command":5,"message":"m"})",
        R"({"success":true,"command":"x","message":["m"]})",
        R"({"success":true,"command":"goal","message":"m","data":{"exists":true,"objective":3}})",
        R"({"success":true,"command":"status","message":"m","data":{"model_name":1}})",
        R"({"success":true,"command":"loop","message":"m","data":{"jobs":[{"prompt":false}]}})",
        R"([1,2])",
        R"("text")",
    };
    for (const char* reply : replies) {
        EXPECT_THROW(formatSlashCommandResult(Json::parse(reply)), std::runtime_error) << reply;
    }
}

TEST(SlashReplyText, GroupsThousands) {
    // The sign takes no part in the grouping, so -1234 becomes "-1,234" and not "-,1,234" or the
    // like. The smallest value matters because its magnitude is one more than the largest int64_t:
    // negating it in that type would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
        {std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatThousands(value), text) << value;
}

// JSON text has no way to write NaN or infinity, so the data is built in code and passed to
// formatSessionInfo directly, without a reply around it.
TEST(SlashReplyText, NaNAndInfinityCountAsAbsent) {
    Json data = Json::object();
    data["message_count"] = std::numeric_limits<double>::quiet_NaN();
    data["context_limit"] = std::numeric_limits<double>::infinity();
    data["total_tokens"] = -std::numeric_limits<double>::infinity();
    EXPECT_EQ(formatSessionInfo("context", "fallback", data), "Context usage\nTokens: no usage data yet");
    // With its one usable number gone, the status block has no line left and the fallback text is
    // returned. The context block differs: it still prints its heading and the note that there is
    // no usage yet.
    EXPECT_EQ(formatSessionInfo("status", "fallback", data), "fallback");
}

}  // namespace
}  // namespace vondi::chat_slash
