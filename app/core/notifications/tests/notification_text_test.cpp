// The notification's Markdown, the link rules and the age label.
#include "app/core/notifications/notification_text.h"

#include "engine/async/clock.h"
#include "engine/embedding/method_channel.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using vondi::SystemNotification;
using vondi::SystemNotificationSource;

// Table-driven checks of how a notification becomes Markdown, how link text becomes an address to
// open, how that address is opened, and how a notification's age is worded. The Markdown rows
// build their input through note(), whose source defaults to adminManual, so only rows that pass
// shareGranted take the escaping path. The link-opening test runs against a launcher and a log
// service placed in process-wide slots and compares what reached each of them. The age test fixes
// the local zone and the clock first, and resets both at its end.
SystemNotification note(std::string title, std::string message,
                        SystemNotificationSource source = SystemNotificationSource::adminManual) {
    SystemNotification n("n1");
    n.title = std::move(title);
    n.message = std::move(message);
    n.source = source;
    return n;
}

TEST(NotificationMarkdown, TitleAndMessage) {
    // In these rows this is the source whose message is trimmed and escaped to plain text; an
    // adminManual message stays Markdown and gets its bare addresses turned into links.
    const auto share = SystemNotificationSource::shareGranted;
    struct Case {
        const char* what;
        SystemNotification notification;
        std::string markdown;
    };
    // The title goes in bold, then one space, then the message; a blank title drops both the bold
    // and the space. An untrimmed message keeps its own spaces, so one that starts with a space
    // ends up two spaces from the title. In a generated link the label is escaped but the target
    // is not: a_b_c is shown as a\_b\_c and opened as a_b_c. Closing punctuation stays behind the
    // link, so "incidents/42." links up to 42.
    const Case cases[] = {
        {"existing link unchanged", note("Docs", "Read [the guide](https://example.com/guide) first"),
         "**Docs** Read [the guide](https://example.com/guide) first"},
        {"existing link whose text is a domain",
         note("Docs", "See [example.com](https://example.com) and [x](https://a.io/p?q=1)"),
         "**Docs** See [example.com](https://example.com) and [x](https://a.io/p?q=1)"},
        {"www gets https", note("Site", "Visit www.example.com today"),
         "**Site** Visit [www.example.com](https://www.example.com) today"},
        {"bare domain, path and a full stop", note("Status", "Details at status.example.com/incidents/42."),
         "**Status** Details at [status.example.com/incidents/42](https://status.example.com/incidents/42)."},
        {"scheme kept, punctuation run after the link", note("T", "Go to http://example.org/a?b=1&c=2?!"),
         "**T** Go to [http://example.org/a?b=1&c=2](http://example.org/a?b=1&c=2)?!"},
        {"two links and a comma", note("T", "https://a.example.com, then b.example.net"),
         "**T** [https://a.example.com](https://a.example.com), then [b.example.net](https://b.example.net)"},
        {"parentheses end a link", note("T", "(see example.com/x)"),
         "**T** (see [example.com/x](https://example.com/x))"},
        {"underscores in a link show literally", note("T", "www.example.com/a_b_c"),
         "**T** [www.example.com/a\\_b\\_c](https://www.example.com/a_b_c)"},
        {"autolink left alone", note("T", "<https://example.com>"), "**T** <https://example.com>"},
        {"no domain, no link", note("T", "Version 1.2.3 is out, e.g. today"), "**T** Version 1.2.3 is out, e.g. today"},
        {"message not trimmed", note("T", " www.example.com "), "**T**  [www.example.com](https://www.example.com) "},
        {"share grant escaped and trimmed", note("Shared", "  Open www.example.com/my_file now  ", share),
         "**Shared** Open www\\.example\\.com/my\\_file now"},
        {"share grant keeps markdown literal", note("Shared", "[x](https://a.io) *y*", share),
         "**Shared** \\[x\\]\\(https://a\\.io\\) \\*y\\*"},
        {"title with emphasis characters", note("5 * 3 _x_ [y]", "m"), "**5 \\* 3 \\_x\\_ \\[y\\]** m"},
        {"title trimmed so the bold closes", note(" Heads up ", "m"), "**Heads up** m"},
        {"no title, no empty bold", note("", "Just the message"), "Just the message"},
        {"blank title, share grant", note("  ", "a_b", share), "a\\_b"},
    };
    for (const Case& c : cases) {
        // EXPECT carries on after a mismatch, so one run reports all wrong rows, and the row's
        // description tells them apart.
        EXPECT_EQ(systemNotificationMarkdown(c.notification), c.markdown) << c.what;
    }
}

TEST(NotificationMarkdown, EscapeEveryMarkdownCharacter) {
    // The literals double their backslashes. The input is 17 characters and the result 34, one
    // backslash before each.
    EXPECT_EQ(escapeMarkdownInline("\\`*_{}[]()#+-.!|>"), "\\\\\\`\\*\\_\\{\\}\\[\\]\\(\\)\\#\\+\\-\\.\\!\\|\\>");
    EXPECT_EQ(escapeMarkdownInline("plain text, 100% ok?"), "plain text, 100% ok?");
    // The ü takes two bytes in UTF-8; a backslash put between them would break the character.
    EXPECT_EQ(escapeMarkdownInline("über"), "über");
}

TEST(NotificationLinks, ParseKeepsWebAndMailOnly) {
    struct Case {
        const char* text;
        // Empty when the text must not be opened at all.
        std::optional<std::string> url;
    };
    // Text without a scheme is trimmed and gets https, and an upper-case scheme comes back in
    // lower case. A scheme with nothing behind it is refused, as are port 99999 (the highest is
    // 65535), a %zz that is no hex escape, and a space in the host, plain or encoded. A host with
    // %2541 is refused too: %25 decodes to a percent sign, which would leave a second escape, %41.
    const Case cases[] = {
        {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
        {"http://example.com", "http://example.com"},
        {"HTTPS://example.com/x", "https://example.com/x"},
        {"mailto:help@example.com", "mailto:help@example.com"},
        {"  example.com/docs  ", "https://example.com/docs"},
        {"www.example.com", "https://www.example.com"},
        {"ftp://example.com/file", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"data:text/html,hi", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"https://", std::nullopt},
        {"mailto:", std::nullopt},
        {"https://example.com:99999", std::nullopt},
        {"https://exa mple.com", std::nullopt},
        {"https://example.com/%zz", std::nullopt},
        {"%0D", std::nullopt},
        {"https://ex%20ample.com", std::nullopt},
        {"https://example.com%2541/x", std::nullopt},
        {"yqq~.]%251", std::nullopt},
    };
    for (const Case& c : cases) {
        // The quotes make the empty and the blank input visible in a failure message.
        EXPECT_EQ(parseSystemNotificationUri(c.text), c.url) << "'" << c.text << "'";
    }
}

// Opens what it is asked to, or answers as told.
class ScriptedLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // notOpened completes with false and refused completes with an error, the two ways a launch
    // can fail.
    enum class Answer { opened, notOpened, refused };
    Answer answer = Answer::opened;
    std::vector<std::string> launched;

    engine::Future<bool> launch(std::string url) override {
        // Recorded before the answer is chosen, so a refused address still counts as one the
        // launcher was asked for.
        launched.push_back(url);
        if (answer == Answer::refused) {
            // The refusal travels in the future and is not thrown by the call, so the code under
            // test has to handle it on completion.
            return engine::makeErrorFuture<bool>(engine::PlatformException("refused_url", "refused", {}));
        }
        return engine::makeReadyFuture(answer == Answer::opened);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

class NotificationLinkOpening : public ::testing::Test {
protected:
    void SetUp() override {
        // The real launcher needs the application's messenger; the fake stays in place afterwards.
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        // The service that was active is kept so that TearDown can put it back; other tests in the
        // process share the slot.
        previousLog = vondi::AppLoggingService::replaceInstanceForTesting(log);
        // Silenced before initialize, so that nothing logged from there on is printed among the
        // test results.
        log->setDiagnosticsPrinter([](const std::string&) {});
        log->initialize("test");
    }
    void TearDown() override {
        vondi::AppLoggingService::replaceInstanceForTesting(previousLog);
    }
    // Picks the warn records out of the log's buffer in their order. Nothing empties that buffer
    // between rows, so a caller has to compare against an earlier count.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const vondi::Json& record : log->bufferedRecords()) {
            if (record["level"] == "warn") out.push_back(record["message"].get<std::string>());
        }
        return out;
    }

    std::shared_ptr<ScriptedLauncher> launcher = std::make_shared<ScriptedLauncher>();
    std::shared_ptr<vondi::AppLoggingService> log = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLog;
};

TEST_F(NotificationLinkOpening, OpensParsedAddressesAndLogsTheRest) {
    using Answer = ScriptedLauncher::Answer;
    struct Case {
        std::optional<std::string> text;
        Answer answer;
        std::vector<std::string> launched;
        std::vector<std::string> warnings;
    };
    // No text and empty text do nothing and log nothing. An unusable link is logged without
    // reaching the launcher. A refused launch is logged with the text as given, not with the https
    // form that was launched.
    const Case cases[] = {
        {std::nullopt, Answer::opened, {}, {}},
        {"", Answer::opened, {}, {}},
        {"example.com/help", Answer::opened, {"https://example.com/help"}, {}},
        {"mailto:help@example.com", Answer::opened, {"mailto:help@example.com"}, {}},
        {"ftp://example.com", Answer::opened, {}, {"Invalid system notification link: ftp://example.com"}},
        {"https://example.com", Answer::notOpened, {"https://example.com"},
         {"Failed to open system notification link: https://example.com"}},
        {"www.example.com", Answer::refused, {"https://www.example.com"},
         {"Failed to open system notification link: www.example.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>"));
        launcher->answer = c.answer;
        launcher->launched.clear();
        // The launcher's list is cleared for each row but the log is not, so this count marks
        // where the row's own warnings begin.
        const std::size_t before = warnings().size();
        // The refused row must complete normally too: the launch error has to end as a warning,
        // not reach the caller.
        EXPECT_NO_THROW(testing_support::runUntilComplete(openSystemNotificationLink(c.text)));
        EXPECT_EQ(launcher->launched, c.launched);
        const auto all = warnings();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.warnings);
    }
}

TEST(NotificationTimestamp, AgeLabelsOnTheVirtualClock) {
    // Set before any local date is built, because DateTime::local and the date labels read this
    // zone.
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    // 2026-03-12 10:00 local; the dates below are read in the same zone.
    engine::Clock::setCurrent(
        std::make_shared<engine::VirtualClock>(vondi::DateTime::local(2026, 3, 12, 10).microsecondsSinceEpoch()));
    const vondi::DateTime now = vondi::DateTime::now();
    using std::chrono::days;
    using std::chrono::hours;
    using std::chrono::minutes;
    using std::chrono::seconds;
    struct Case {
        std::optional<vondi::DateTime> createdAt;
        std::optional<std::string> label;
    };
    // Ages round down and each limit belongs to the larger unit: 59 s is "Just now", 60 s is "1m
    // ago", 59 min 59 s is still "59m ago". A time slightly in the future also reads "Just now".
    // From seven days on the label is a day-first local date, so 12 March less 7 days gives
    // 5/3/2026. Noon UTC on 30 November is 01:00 on 1 December in Auckland, hence 1/12/2025.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {now.add(seconds(30)), "Just now"},
        {now, "Just now"},
        {now.subtract(seconds(59)), "Just now"},
        {now.subtract(seconds(60)), "1m ago"},
        {now.subtract(minutes(59) + seconds(59)), "59m ago"},
        {now.subtract(minutes(61)), "1h ago"},
        {now.subtract(hours(23) + minutes(59)), "23h ago"},
        {now.subtract(hours(24)), "1d ago"},
        {now.subtract(days(6) + hours(23)), "6d ago"},
        {now.subtract(days(7)), "5/3/2026"},
        {vondi::DateTime::utc(2025, 11, 30, 12), "1/12/2025"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemNotificationTimestampLabel(c.createdAt, now), c.label)
            << (c.createdAt ? c.createdAt->toIso8601String() : "none");
    }
    // Clock and zone are process-wide. The loop uses EXPECT, which does not leave the test, so
    // these resets are reached after a failed row as well.
    engine::Clock::setCurrent(nullptr);
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

}  // namespace
}  // namespace quillory
