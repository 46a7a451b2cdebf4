#include "vondi_common/logging/app_logging_service.h"

#include "engine/async/uncaught.h"
#include "vondi_common/utils/date_time.h"

#include <cxxabi.h>
#include <glib.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <typeinfo>

namespace vondi {

namespace {

constexpr const char* kRedacted = "[REDACTED]";

const std::array<const char*, 18> kReservedNames = {
    "_timestamp", "level", "message", "kind", "app_version", "platform", "session_id", "user_id", "exception.type",
    "exception.message", "exception.stack", "dep.name", "dep.type", "dep.duration_ms", "dep.status", "dep.target",
    "repeat.suppressed_count", "repeat.window_seconds"};

bool isReserved(const std::string& name) {
    return std::any_of(kReservedNames.begin(), kReservedNames.end(), [&](const char* r) { return name == r; });
}

std::string encode(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// At most limit characters (code points, never cutting one in half).
// Invalid UTF-8 is replaced first: a record must always encode as JSON.
std::string truncateText(std::string text, std::size_t limit = AppLoggingService::maxFieldLength) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
    }
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == limit) {
            text.resize(i);
            text += "\xE2\x80\xA6[truncated]";
            return text;
        }
        ++chars;
    }
    return text;
}

std::string lowerAlnum(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (g_ascii_isalnum(c)) out += g_ascii_tolower(c);
    }
    return out;
}

GRegex* compile(const char* pattern) {
    GError* error = nullptr;
    GRegex* regex = g_regex_new(pattern, static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_OPTIMIZE),
                                G_REGEX_MATCH_DEFAULT, &error);
    if (!regex) {
        std::string message = error ? error->message : "regex";
        g_clear_error(&error);
        throw std::logic_error(message);
    }
    return regex;
}

// A name that holds a credential word anywhere ("SecretKey", "aws_secret_access_key",
// "X-Amz-Security-Token", "code_verifier", "PRIVATE_KEY").
#define VONDI_CREDENTIAL_NAME                                                                               \
    "[A-Za-z0-9_.-]*(?:token|password|passwd|secret|api[_-]?key|access[_-]?key|private[_-]?key|signature|" \
    "credential|code[_-]?verifier)[A-Za-z0-9_.-]*"

struct SecretPatterns {
    // "Bearer abc…"; "Basic dXNl…" only when the word after it looks encoded
    // (a digit, +, /, = or a capital inside), so prose like "basic approach" stays.
    GRegex* scheme = compile(
        "\\b(bearer|basic(?=\\s+[A-Za-z0-9+/]*?(?:[0-9+/=]|[A-Za-z0-9+/](?-i:[A-Z]))))(\\s+)[A-Za-z0-9._~+/=-]+");
    // An authorization header of any other scheme, or of none: the value after the scheme word.
    GRegex* authorization = compile(
        "\\b((?:proxy-)?authorization[\"']?\\s*[:=]\\s*[\"']?(?:(?!(?:bearer|basic)\\b)[A-Za-z][A-Za-z0-9-]*\\s+)?)"
        "(?!(?:bearer|basic)\\b)(?!\\[REDACTED\\])[^\\s\"',;}]+");
    // A JSON web token: three base64url parts, the first an encoded JSON object.
    GRegex* jwt = compile("\\beyJ[A-Za-z0-9_-]*\\.[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]*");
    // "name": "value" in JSON, the whole quoted value (spaces and escapes too),
    // and the same inside a JSON text that was itself written into JSON (\"name\":\"value\").
    GRegex* quoted = compile("(\"" VONDI_CREDENTIAL_NAME "\"\\s*:\\s*\")(?!\\[REDACTED\\])(?:[^\"\\\\]|\\\\.)*");
    GRegex* escapedQuoted =
        compile("(\\\\\"" VONDI_CREDENTIAL_NAME "\\\\\"\\s*:\\s*\\\\\")(?!\\[REDACTED\\])(?:[^\"\\\\]|\\\\[^\"])*");
    // name=value, name: value, "name":"value" where the name holds a credential
    // word. After a bare "name: " a capitalised word that goes on as a
    // sentence is prose ("access token: Failed to get …"), not a secret.
    GRegex* pair = compile(
        "\\b(" VONDI_CREDENTIAL_NAME
        "(?:\\\\?[\"']\\s*[=:]\\s*\\\\?[\"']?|\\s*=\\s*[\"']?|:\\s*(?!(?-i:[A-Z][A-Za-z]*)[:,.]?\\s+[A-Za-z])))"
        "(?!\\[REDACTED\\])[^\\s&\"',;}\\\\]+");
    // A PEM private key, to its end line or, cut short, to the end of the text.
    GRegex* pem = compile("(?s)-----BEGIN[A-Z ]*PRIVATE KEY-----(?:.*?-----END[A-Z ]*PRIVATE KEY-----|.*)");
    GRegex* cookie = compile("\\b((?:set-)?cookie[\"']?\\s*[:=]\\s*[\"']?)[^\\r\\n\"']+");
    // <SignatureProvided>…</SignatureProvided> and its kin in a storage service's XML reply.
    GRegex* element = compile("<(" VONDI_CREDENTIAL_NAME ")>[^<]+</");
    // "scheme://user:password@host": the user information.
    GRegex* userinfo = compile("\\b([a-z][a-z0-9+.-]*://)[^/?#@\\s\"'<>]+@");
    // An address, also percent-encoded: the first character and the domain stay.
    GRegex* email = compile(
        "(?<![A-Za-z0-9._%+-])([A-Za-z0-9_+-])[A-Za-z0-9._+-]*(@|%40)((?:[A-Za-z0-9-]+\\.)+[A-Za-z]{2,})\\b");
};

#undef VONDI_CREDENTIAL_NAME

const SecretPatterns& patterns() {
    static const SecretPatterns p;
    return p;
}

std::string replaceAll(GRegex* regex, const std::string& text, const char* replacement) {
    GError* error = nullptr;
    gchar* out = g_regex_replace(regex, text.c_str(), static_cast<gssize>(text.size()), 0, replacement,
                                 G_REGEX_MATCH_DEFAULT, &error);
    if (!out) {
        g_clear_error(&error);
        // Better to lose the text than to leak what it might hold.
        return kRedacted;
    }
    std::string result(out);
    g_free(out);
    return result;
}

// A cheap look before the regular expressions: most texts hold none of these words.
bool mayHoldSecret(const std::string& text) {
    static const std::array<const char*, 14> words = {"bearer", "basic", "eyj", "token", "passw", "secret",
                                                       "key", "signature", "credential", "cookie", "verifier",
                                                       "authoriz", "@", "%40"};
    std::string lower(text.size(), ' ');
    std::transform(text.begin(), text.end(), lower.begin(), [](char c) { return g_ascii_tolower(c); });
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lower.find(w) != std::string::npos; });
}

// The value with credential-named members hidden (texts are redacted at the sink).
Json redactTree(const Json& value) {
    if (value.is_string()) return value;
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& item : value) out.push_back(redactTree(item));
        return out;
    }
    if (value.is_object()) {
        Json out = Json::object();
        for (const auto& [key, member] : value.items()) {
            const bool hidden = isCredentialName(key) && (member.is_string() || member.is_structured());
            out[key] = hidden ? Json(kRedacted) : redactTree(member);
        }
        return out;
    }
    return value;
}

// A property value as it is written: numbers, booleans and null unchanged,
// texts truncated, anything else as its truncated JSON text.
Json propertyValue(const std::string& name, const Json& value) {
    if (value.is_null() || value.is_number() || value.is_boolean()) return value;
    if (isCredentialName(name)) return kRedacted;
    if (value.is_string()) return value;
    return encode(redactTree(value));
}

void addProperties(Json& record, const Json& properties) {
    if (!properties.is_object()) return;
    for (const auto& [key, value] : properties.items()) {
        record[isReserved(key) ? "prop_" + key : key] = propertyValue(key, value);
    }
}

std::string demangle(const char* name) {
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable ? readable : name;
    std::free(readable);
    return result;
}

struct Described {
    std::string type;
    std::string text;
    bool isException = false;
};

Described describe(const std::exception_ptr& error) {
    if (!error) return {"null", "null", false};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {demangle(typeid(e).name()), e.what(), true};
    } catch (const std::string& s) {
        return {"std::string", s, false};
    } catch (const char* s) {
        return {"const char*", s ? s : "null", false};
    } catch (long long v) {
        return {"long long", std::to_string(v), false};
    } catch (long v) {
        return {"long", std::to_string(v), false};
    } catch (int v) {
        return {"int", std::to_string(v), false};
    } catch (double v) {
        return {"double", std::to_string(v), false};
    } catch (...) {
        auto* type = abi::__cxa_current_exception_type();
        return {type ? demangle(type->name()) : "unknown", "<unknown object>", false};
    }
}

// The user's home folder as the sink writes it away; none when it names no one.
const std::string& homeFolder() {
    static const std::string home = [] {
        std::string path = g_get_home_dir() ? g_get_home_dir() : "";
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path.size() > 1 ? path : std::string();
    }();
    return home;
}

// The sink's one step: every text of the record redacted, then truncated.
void redactRecord(Json& record) {
    for (auto& value : record) {
        if (value.is_string()) {
            value = truncateText(homeAsTilde(redactSecrets(value.get_ref<const std::string&>()), homeFolder()));
        }
    }
}

std::string randomSessionId() {
    // The kernel's generator: OpenSSL's would be set up at start for these few bytes.
    unsigned char bytes[16];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (unsigned char b : bytes) {
        id += hex[b >> 4];
        id += hex[b & 0xF];
    }
    return id;
}

std::shared_ptr<AppLoggingService>& instanceSlot() {
    // Never destroyed: its timer must not outlive the clock at exit.
    static auto* slot = new std::shared_ptr<AppLoggingService>(std::make_shared<AppLoggingService>());
    return *slot;
}

void logText(LogLevel level, Severity severity, const std::string& message, const Json& properties) {
    try {
        if (!LoggingConfig::current().shouldLog(level)) return;
        auto& service = AppLoggingService::instance();
        if (!service.isInitialized()) return;
        service.trackTrace(message, Json(properties), severity);
    } catch (...) {
    }
}

const char* levelOf(Severity severity) {
    switch (severity) {
        case Severity::verbose: return "debug";
        case Severity::information: return "info";
        case Severity::warning: return "warn";
        case Severity::error: return "error";
        case Severity::critical: return "critical";
    }
    return "info";
}

}  // namespace

const LoggingConfig& LoggingConfig::current() {
    static const LoggingConfig config;
    return config;
}

bool isCredentialName(const std::string& name) {
    static const std::array<const char*, 12> words = {"authorization", "password",   "passwd",    "secret",
                                                       "cookie",        "apikey",     "token",     "credential",
                                                       "signature",     "privatekey", "accesskey", "verifier"};
    const std::string key = lowerAlnum(name);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return key.find(w) != std::string::npos; });
}

std::string redactSecrets(const std::string& input) {
    if (!mayHoldSecret(input)) return input;
    std::string text = input;
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
        text = valid;
        g_free(valid);
    }
    const auto& p = patterns();
    text = replaceAll(p.pem, text, kRedacted);
    text = replaceAll(p.jwt, text, kRedacted);
    text = replaceAll(p.scheme, text, "\\1\\2[REDACTED]");
    text = replaceAll(p.authorization, text, "\\1[REDACTED]");
    text = replaceAll(p.cookie, text, "\\1[REDACTED]");
    text = replaceAll(p.quoted, text, "\\1[REDACTED]");
    text = replaceAll(p.escapedQuoted, text, "\\1[REDACTED]");
    text = replaceAll(p.pair, text, "\\1[REDACTED]");
    text = replaceAll(p.element, text, "<\\1>[REDACTED]</");
    text = replaceAll(p.userinfo, text, "\\1[REDACTED]@");
    text = replaceAll(p.email, text, "\\1***\\2\\3");
    return text;
}

std::string homeAsTilde(std::string text, std::string_view home) {
    if (home.size() < 2 || text.size() < home.size()) return text;
    std::string out;
    std::size_t from = 0;
    for (auto at = text.find(home); at != std::string::npos; at = text.find(home, at)) {
        const std::size_t end = at + home.size();
        // "/home/ann" in "/home/anna" is another folder; a path goes on with "/" or ends.
        const bool whole = end == text.size() || text[end] == '/' ||
                           !(g_ascii_isalnum(text[end]) || text[end] == '_' || text[end] == '-' || text[end] == '.');
        const bool starts = at == 0 || !(g_ascii_isalnum(text[at - 1]) || text[at - 1] == '_' || text[at - 1] == '.');
        if (!whole || !starts) {
            at += 1;
            continue;
        }
        out.append(text, from, at - from);
        out += '~';
        from = at = end;
    }
    if (from == 0) return text;
    out.append(text, from, std::string::npos);
    return out;
}

std::string logExcerpt(const std::string& text, std::size_t maxChars) {
    return truncateText(redactSecrets(text), maxChars);
}

std::string maskEmailForLog(const std::string& email) {
    const auto at = email.rfind('@');
    if (email.empty()) return email;
    // The first character, not its first byte: a split one would end up as U+FFFD.
    const auto lead = static_cast<unsigned char>(email[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string first = email.substr(0, std::min(length, at == 0 ? std::size_t{1} : at));
    if (at == std::string::npos || at == 0) return first + "***";
    return first + "***" + email.substr(at);
}

AppLoggingService::AppLoggingService() = default;
AppLoggingService::~AppLoggingService() = default;

AppLoggingService& AppLoggingService::instance() { return *instanceSlot(); }

std::shared_ptr<AppLoggingService> AppLoggingService::instanceShared() { return instanceSlot(); }

std::shared_ptr<AppLoggingService> AppLoggingService::replaceInstanceForTesting(
    std::shared_ptr<AppLoggingService> service) {
    auto previous = instanceSlot();
    instanceSlot() = service ? std::move(service) : std::make_shared<AppLoggingService>();
    return previous;
}

void AppLoggingService::initialize(const std::string& appVersion) {
    if (initialized_) return;
    appVersion_ = appVersion;
    sessionId_ = randomSessionId();
    initialized_ = true;
    std::weak_ptr<AppLoggingService> weak = weak_from_this();
    flushTimer_ = engine::PeriodicTimer(flushPeriod, [weak](int) {
        if (auto self = weak.lock()) engine::unawaited(self->internalFlush());
    });
}

void AppLoggingService::setAppVersion(const std::string& version) {
    if (version.empty() || version == appVersion_) return;
    appVersion_ = version;
    for (auto& record : buffer_) {
        auto it = record.find("app_version");
        if (it != record.end() && *it == "unknown") *it = version;
    }
}

void AppLoggingService::setDiagnosticsPrinter(DiagnosticsPrinter printer) { printer_ = std::move(printer); }

void AppLoggingService::diagnostics(const std::string& text) {
    const std::string line = homeAsTilde(redactSecrets(text), homeFolder());
    if (printer_) {
        printer_(line);
    } else {
        g_printerr("%s\n", line.c_str());
    }
}

Json AppLoggingService::newRecord(const char* level, const std::string& message, const char* kind) const {
    Json record = Json::object();
    record["_timestamp"] = DateTime::nowUtc().toIso8601String();
    record["level"] = level;
    record["message"] = message;
    record["kind"] = kind;
    record["app_version"] = appVersion_;
    record["platform"] = "linux";
    record["session_id"] = sessionId_;
    return record;
}

void AppLoggingService::trackTrace(const std::string& message, const Json& properties, Severity severity) {
    try {
        if (!initialized_) return;
        Json record = newRecord(levelOf(severity), message, "trace");
        addProperties(record, properties);
        enqueue(std::move(record));
    } catch (...) {
    }
}

void AppLoggingService::trackException(std::exception_ptr error, const std::string& stackTrace,
                                       const Json& properties, bool isFatal) {
    try {
        const Described d = describe(error);
        recordException(d.type, d.text, stackTrace, properties, isFatal);
    } catch (...) {
    }
}

void AppLoggingService::trackException(const std::exception& error, const std::string& stackTrace,
                                       const Json& properties, bool isFatal) {
    try {
        recordException(demangle(typeid(error).name()), error.what(), stackTrace, properties, isFatal);
    } catch (...) {
    }
}

void AppLoggingService::recordException(const std::string& type, const std::string& text,
                                        const std::string& stackTrace, const Json& properties, bool isFatal) {
    if (!initialized_) return;
    Json record = newRecord(isFatal ? "critical" : "error", text, "exception");
    record["exception.type"] = type;
    record["exception.message"] = text;
    record["exception.stack"] = stackTrace;
    addProperties(record, properties);
    enqueue(std::move(record));
    if (isFatal) engine::unawaited(internalFlush());
}

void AppLoggingService::trackDependency(const std::string& name, engine::Duration duration, const Json& properties,
                                        std::optional<int> status, const std::string& target) {
    try {
        if (!initialized_) return;
        Json record = newRecord("info", "HTTP " + name, "dependency");
        record["dep.name"] = name;
        record["dep.type"] = "HTTP";
        record["dep.duration_ms"] = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
        if (status) record["dep.status"] = *status;
        record["dep.target"] = target;
        addProperties(record, properties);
        enqueue(std::move(record));
    } catch (...) {
    }
}

void AppLoggingService::trackEvent(const std::string& name, const Json& properties) {
    try {
        if (!initialized_) return;
        Json record = newRecord("info", name, "event");
        addProperties(record, properties);
        enqueue(std::move(record));
    } catch (...) {
    }
}

void AppLoggingService::enqueue(Json record) {
    if (!initialized_) return;
    redactRecord(record);
    if (suppressedByRepeatFilter(record)) return;
    append(std::move(record), recordOwner_);
}

void AppLoggingService::setRecordOwner(Owner userId) { recordOwner_ = std::move(userId); }

bool AppLoggingService::suppressedByRepeatFilter(const Json& record) {
    const std::string& level = record.at("level").get_ref<const std::string&>();
    if (level != "warn" && level != "error" && level != "critical") return false;

    Json key = record;
    key.erase("_timestamp");
    key.erase("timestamp");
    // One user's repeats never fold into another's.
    std::string signature = (recordOwner_ ? *recordOwner_ : std::string()) + '\n' + encode(key);
    const engine::Duration now = engine::Clock::current().monotonicNow();

    if (auto found = windowIndex_.find(signature); found != windowIndex_.end()) {
        RepeatWindow& window = found->second->second;
        if (now - window.openedAt < repeatWindow) {
            ++window.suppressedCount;
            window.lastSuppressed = record;
            return true;
        }
        closeWindow(found->second);
    }
    if (windows_.size() >= maxRepeatWindows) {
        closeExpiredWindows();
        if (windows_.size() >= maxRepeatWindows) closeWindow(windows_.begin());
    }
    windows_.emplace_back(signature, RepeatWindow{now, 0, std::nullopt, recordOwner_});
    windowIndex_.emplace(std::move(signature), std::prev(windows_.end()));
    return false;
}

void AppLoggingService::closeWindow(WindowList::iterator it) {
    std::optional<Json> summary;
    if (it->second.lastSuppressed) {
        summary = std::move(*it->second.lastSuppressed);
        (*summary)["repeat.suppressed_count"] = it->second.suppressedCount;
        (*summary)["repeat.window_seconds"] = 60;
    }
    Owner owner = std::move(it->second.owner);
    windowIndex_.erase(it->first);
    windows_.erase(it);
    if (summary) append(std::move(*summary), std::move(owner));
}

void AppLoggingService::closeExpiredWindows() {
    const engine::Duration now = engine::Clock::current().monotonicNow();
    // Take them out first: appending a summary may start a flush that comes back here.
    std::vector<std::pair<Json, Owner>> summaries;
    for (auto it = windows_.begin(); it != windows_.end();) {
        if (now - it->second.openedAt < repeatWindow) {
            ++it;
            continue;
        }
        if (it->second.lastSuppressed) {
            Json summary = std::move(*it->second.lastSuppressed);
            summary["repeat.suppressed_count"] = it->second.suppressedCount;
            summary["repeat.window_seconds"] = 60;
            summaries.emplace_back(std::move(summary), std::move(it->second.owner));
        }
        windowIndex_.erase(it->first);
        it = windows_.erase(it);
    }
    for (auto& [summary, owner] : summaries) append(std::move(summary), std::move(owner));
}

void AppLoggingService::append(Json record, Owner owner) {
    while (buffer_.size() >= maxBufferedRecords) {
        buffer_.pop_front();
        owners_.pop_front();
    }
    buffer_.push_back(std::move(record));
    owners_.push_back(std::move(owner));
    if (buffer_.size() >= maxBatchRecords) engine::unawaited(internalFlush());
}

engine::Future<void> AppLoggingService::internalFlush() {
    closeExpiredWindows();
    if (!sender_) return engine::makeReadyFuture();
    if (flushInFlight_ && !flushInFlight_->isDone()) return *flushInFlight_;
    if (buffer_.empty()) return engine::makeReadyFuture();
    engine::Future<void> running = drain();
    if (!running.isDone()) {
        flushInFlight_ = running;
        std::weak_ptr<AppLoggingService> weak = weak_from_this();
        running.onComplete([weak, running] {
            auto self = weak.lock();
            if (self && self->flushInFlight_ && self->flushInFlight_->state() == running.state()) {
                self->flushInFlight_.reset();
            }
        });
    }
    return running;
}

engine::Future<void> AppLoggingService::flush() {
    // The drain may hold the last reference; this frame reads the buffer after it.
    auto self = shared_from_this();
    co_await internalFlush();
    if (!buffer_.empty()) co_await internalFlush();
}

void AppLoggingService::attachRelaySender(RelayLogSender sender, Owner userId) {
    sender_ = std::move(sender);
    senderOwner_ = std::move(userId);
    ++senderGeneration_;
    engine::unawaited(internalFlush());
}

void AppLoggingService::detachRelaySender() {
    sender_ = nullptr;
    senderOwner_.reset();
    ++senderGeneration_;
}

engine::Future<void> AppLoggingService::drain() {
    auto self = shared_from_this();
    // What another user logged goes with that user's token or not at all: their
    // session has ended (one user is signed in at a time).
    std::vector<Json> snapshot;
    std::vector<Owner> owners;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
        if (owners_[i] && owners_[i] != senderOwner_) continue;
        snapshot.push_back(std::move(buffer_[i]));
        owners.push_back(std::move(owners_[i]));
    }
    buffer_.clear();
    owners_.clear();
    const std::uint64_t generation = senderGeneration_;

    std::vector<std::vector<Json>> batches;
    std::vector<std::vector<Owner>> batchOwners;
    for (std::size_t i = 0; i < snapshot.size();) {
        std::vector<Json> batch;
        std::vector<Owner> batchOwner;
        std::size_t estimate = 2;
        while (i < snapshot.size() && batch.size() < maxBatchRecords) {
            const std::size_t size = encode(snapshot[i]).size() + 1;
            if (!batch.empty() && estimate + size > maxBatchBytes) break;
            estimate += size;
            batchOwner.push_back(std::move(owners[i]));
            batch.push_back(std::move(snapshot[i++]));
        }
        batches.push_back(std::move(batch));
        batchOwners.push_back(std::move(batchOwner));
    }

    for (std::size_t b = 0; b < batches.size(); ++b) {
        const RelayLogSendResult result = co_await sendWithRetries(batches[b], generation);
        switch (result) {
            case RelayLogSendResult::success:
                break;
            case RelayLogSendResult::permanentRejection:
                diagnostics("[AppLogging] dropped " + std::to_string(batches[b].size()) +
                            " permanently-rejected record(s)");
                break;
            case RelayLogSendResult::retryableFailure: {
                std::vector<Json> back;
                std::vector<Owner> backOwners;
                for (std::size_t r = b; r < batches.size(); ++r) {
                    for (auto& record : batches[r]) back.push_back(std::move(record));
                    for (auto& owner : batchOwners[r]) backOwners.push_back(std::move(owner));
                }
                putBack(std::move(back), std::move(backOwners));
                co_return;
            }
            case RelayLogSendResult::unsupported:
                co_return;
        }
    }
}

engine::Future<RelayLogSendResult> AppLoggingService::sendWithRetries(std::vector<Json> batch,
                                                                     std::uint64_t generation) {
    auto self = shared_from_this();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // A sender attached meanwhile may be another user's: the batch goes back to be sorted again.
        if (!sender_ || senderGeneration_ != generation) co_return RelayLogSendResult::retryableFailure;
        std::string reason;
        try {
            RelayLogSender sender = sender_;
            const RelayLogSendResult result = co_await sender(batch);
            if (result != RelayLogSendResult::retryableFailure) co_return result;
            reason = "sender returned false";
        } catch (...) {
            reason = describe(std::current_exception()).text;
        }
        if (attempt == 1) {
            co_await engine::delay(engine::milliseconds(200));
        } else if (attempt == 2) {
            co_await engine::delay(engine::seconds(1));
        } else {
            diagnostics("[AppLogging] flush failed: " + reason);
        }
    }
    co_return RelayLogSendResult::retryableFailure;
}

void AppLoggingService::putBack(std::vector<Json> records, std::vector<Owner> owners) {
    for (auto& record : buffer_) records.push_back(std::move(record));
    for (auto& owner : owners_) owners.push_back(std::move(owner));
    if (records.size() > maxBufferedRecords) {
        records.resize(maxBufferedRecords);
        owners.resize(maxBufferedRecords);
    }
    buffer_ = std::deque<Json>(std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
    owners_ = std::deque<Owner>(std::make_move_iterator(owners.begin()), std::make_move_iterator(owners.end()));
}

void logInfo(const std::string& message, const Json& properties) {
    logText(LogLevel::info, Severity::information, message, properties);
}
void logWarning(const std::string& message, const Json& properties) {
    logText(LogLevel::warning, Severity::warning, message, properties);
}
void logError(const std::string& message, const Json& properties) {
    logText(LogLevel::error, Severity::error, message, properties);
}
void logCritical(const std::string& message, const Json& properties) {
    logText(LogLevel::critical, Severity::critical, message, properties);
}

void logError(std::exception_ptr error, const std::string& message, const Json& properties,
              const std::string& stackTrace) {
    try {
        auto& service = AppLoggingService::instance();
        if (!service.isInitialized()) return;
        const Described d = describe(error);
        Json props = Json::object();
        props["objectType"] = "Object";
        props["objectValue"] = d.text;
        if (properties.is_object()) {
            for (const auto& [key, value] : properties.items()) props[key] = value;
        }
        std::exception_ptr tracked =
            d.isException ? error : std::make_exception_ptr(std::runtime_error(message + ": " + d.text));
        service.trackException(tracked, stackTrace, props, false);
    } catch (...) {
    }
}

void logError(const std::exception& error, const std::string& message, const Json& properties,
              const std::string& stackTrace) {
    try {
        // Rethrown from here the dynamic type is lost; keep it by describing the object itself.
        auto& service = AppLoggingService::instance();
        if (!service.isInitialized()) return;
        Json props = Json::object();
        props["objectType"] = "Object";
        props["objectValue"] = error.what();
        if (properties.is_object()) {
            for (const auto& [key, value] : properties.items()) props[key] = value;
        }
        (void)message;  // an exception is recorded as it is
        service.trackException(error, stackTrace, props, false);
    } catch (...) {
    }
}

}  // namespace vondi
