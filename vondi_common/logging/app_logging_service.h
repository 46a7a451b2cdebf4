#pragma once

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/timer.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vondi {

// What callers pass; each maps to a record level.
enum class Severity { verbose, information, warning, error, critical };

// The filter's scale, value 0 to 4 in this order.
enum class LogLevel { debug, info, warning, error, critical };

constexpr int logLevelValue(LogLevel level) { return static_cast<int>(level); }

// The one logging configuration: entries below its minimum level are dropped.
struct LoggingConfig {
    LogLevel minimumLevel = LogLevel::info;

    bool shouldLog(LogLevel level) const { return logLevelValue(level) >= logLevelValue(minimumLevel); }
    static const LoggingConfig& current();
};

// The outcome of handing one batch to the relay.
enum class RelayLogSendResult { success, retryableFailure, permanentRejection, unsupported };

// Delivers one batch of flat records; may fail.
using RelayLogSender = std::function<engine::Future<RelayLogSendResult>(const std::vector<Json>& batch)>;

// The program's structured log. Entries become flat records (ordered maps),
// bursts of identical warnings and errors are folded into summaries, and the
// newest records wait in a bounded buffer until a relay sender takes them in
// batches. Credentials never reach a record: credential-like property values
// are hidden, and every text of every record passes one redaction step
// (redactSecrets) on its way into the buffer, whatever its caller did.
//
// Nothing here throws to the caller; a record that cannot be built is lost.
class AppLoggingService : public std::enable_shared_from_this<AppLoggingService> {
public:
    static constexpr std::size_t maxBufferedRecords = 1000;
    static constexpr std::size_t maxBatchRecords = 100;
    static constexpr std::size_t maxBatchBytes = 786432;
    static constexpr std::size_t maxFieldLength = 12000;
    static constexpr std::size_t maxRepeatWindows = 200;
    static constexpr engine::Duration repeatWindow = engine::seconds(60);
    static constexpr engine::Duration flushPeriod = engine::seconds(5);

    using DiagnosticsPrinter = std::function<void(const std::string& line)>;

    AppLoggingService();
    ~AppLoggingService();
    AppLoggingService(const AppLoggingService&) = delete;
    AppLoggingService& operator=(const AppLoggingService&) = delete;

    // The process-wide service.
    static AppLoggingService& instance();
    static std::shared_ptr<AppLoggingService> instanceShared();
    // Replaces the process-wide service (tests); returns the previous one.
    static std::shared_ptr<AppLoggingService> replaceInstanceForTesting(std::shared_ptr<AppLoggingService> service);

    // First call only: sets the version, draws the session id, accepts records
    // from now on and starts the periodic flush on engine::Clock.
    void initialize(const std::string& appVersion = "unknown");
    // Also corrects buffered records still marked "unknown".
    void setAppVersion(const std::string& version);

    bool isInitialized() const { return initialized_; }
    const std::string& appVersion() const { return appVersion_; }
    const std::string& sessionId() const { return sessionId_; }

    void trackTrace(const std::string& message, const Json& properties = Json::object(),
                    Severity severity = Severity::information);
    void trackException(std::exception_ptr error, const std::string& stackTrace = {},
                        const Json& properties = Json::object(), bool isFatal = false);
    void trackException(const std::exception& error, const std::string& stackTrace = {},
                        const Json& properties = Json::object(), bool isFatal = false);
    void trackDependency(const std::string& name, engine::Duration duration, const Json& properties = Json::object(),
                         std::optional<int> status = std::nullopt, const std::string& target = {});
    void trackEvent(const std::string& name, const Json& properties = Json::object());

    // Whose records are made from now on: the signed-in user's id. A sign-out
    // leaves it, so what the sign-out logs is still that user's.
    using Owner = std::optional<std::string>;
    void setRecordOwner(Owner userId);

    // Delivers what is buffered (twice when records remain after the first pass).
    engine::Future<void> flush();
    // The sender delivers records made with no owner and those of userId;
    // another user's records are dropped at its next delivery, never sent
    // with this user's token.
    void attachRelaySender(RelayLogSender sender, Owner userId = std::nullopt);
    void detachRelaySender();
    bool hasRelaySender() const { return static_cast<bool>(sender_); }

    // Where the two delivery diagnostics lines go (stderr unless replaced).
    void setDiagnosticsPrinter(DiagnosticsPrinter printer);

    // Records waiting for delivery, oldest first.
    const std::deque<Json>& bufferedRecords() const { return buffer_; }
    std::size_t openRepeatWindows() const { return windows_.size(); }

private:
    struct RepeatWindow {
        engine::Duration openedAt;
        int suppressedCount = 0;
        std::optional<Json> lastSuppressed;
        Owner owner;
    };
    using WindowList = std::list<std::pair<std::string, RepeatWindow>>;

    Json newRecord(const char* level, const std::string& message, const char* kind) const;
    void recordException(const std::string& type, const std::string& text, const std::string& stackTrace,
                         const Json& properties, bool isFatal);
    void enqueue(Json record);
    bool suppressedByRepeatFilter(const Json& record);
    void closeWindow(WindowList::iterator it);
    void closeExpiredWindows();
    void append(Json record, Owner owner);
    engine::Future<void> internalFlush();
    engine::Future<void> drain();
    engine::Future<RelayLogSendResult> sendWithRetries(std::vector<Json> batch, std::uint64_t generation);
    void putBack(std::vector<Json> records, std::vector<Owner> owners);
    void diagnostics(const std::string& line);

    std::string appVersion_ = "unknown";
    std::string sessionId_;
    bool initialized_ = false;
    RelayLogSender sender_;
    Owner senderOwner_;
    // Bumped by every attach and detach.
    std::uint64_t senderGeneration_ = 0;
    Owner recordOwner_;
    std::optional<engine::Future<void>> flushInFlight_;
    std::deque<Json> buffer_;
    std::deque<Owner> owners_;  // beside buffer_, one for each record
    WindowList windows_;
    std::unordered_map<std::string, WindowList::iterator> windowIndex_;
    engine::PeriodicTimer flushTimer_;
    DiagnosticsPrinter printer_;
};

// One-line entries through the process-wide service. They return at once and never throw.
void logInfo(const std::string& message, const Json& properties = Json::object());
void logWarning(const std::string& message, const Json& properties = Json::object());
void logError(const std::string& message, const Json& properties = Json::object());
void logCritical(const std::string& message, const Json& properties = Json::object());

// An exception record for a caught object. A std::exception is recorded as it
// is; anything else (a thrown text, say) is wrapped in an exception whose text
// is message + ": " + the object's text.
void logError(std::exception_ptr error, const std::string& message, const Json& properties = Json::object(),
              const std::string& stackTrace = {});
void logError(const std::exception& error, const std::string& message, const Json& properties = Json::object(),
              const std::string& stackTrace = {});

// The one redaction step of log texts: bearer tokens, JWT-shaped strings,
// cookies and credential key=value pairs become "[REDACTED]" (a prose
// sentence after "token: " stays), user information in URLs too, and e-mail
// addresses are masked as maskEmailForLog does.
std::string redactSecrets(const std::string& text);
// The text with every path under home written from "~" ("/home/ann/x" as
// "~/x"): the sink does this to every record, so no record names the login.
std::string homeAsTilde(std::string text, std::string_view home);
// At most maxChars characters of a text from elsewhere (a reply body, a
// server's error), redacted, for a log line.
std::string logExcerpt(const std::string& text, std::size_t maxChars = 300);
// "a***@example.com": the first character and the domain.
std::string maskEmailForLog(const std::string& email);
// Whether a property of this name holds a credential (token, password, cookie…).
bool isCredentialName(const std::string& name);

}  // namespace vondi
