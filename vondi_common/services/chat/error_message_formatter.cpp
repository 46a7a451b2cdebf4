#include "vondi_common/services/chat/error_message_formatter.h"

#include "vondi_common/config/config.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <initializer_list>

namespace vondi {

namespace {

bool isPatternSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isPatternWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool containsAnyPhrase(std::string_view lower, std::initializer_list<std::string_view> phrases) {
    for (std::string_view phrase : phrases) {
        if (lower.find(phrase) != std::string_view::npos) return true;
    }
    return false;
}

constexpr std::string_view kServiceUnavailableText = "Service temporarily unavailable. Please try again.";
constexpr std::string_view kCannotConnectText =
    "Unable to connect to the service. Please check your connection and try again.";
constexpr std::string_view kSocketText = "Unable to connect. Check your internet connection and try again.";
constexpr std::string_view kClientText = "Connection error. Check your internet connection and try again.";
constexpr std::string_view kHandshakeText = "Secure connection failed. Please try again.";
constexpr std::string_view kInterruptedText = "Connection was interrupted. Please try again.";
constexpr std::string_view kOfflineText = "No internet connection. Check your network settings.";
constexpr std::string_view kServiceErrorText = "A service error occurred. Our team has been notified.";

}  // namespace

bool ErrorMessageFormatter::containsUrlPattern(std::string_view text) {
    for (std::size_t at = text.find("http"); at != std::string_view::npos; at = text.find("http", at + 1)) {
        std::size_t rest = at + 4;
        if (rest < text.size() && text[rest] == 's') ++rest;
        if (text.substr(rest, 3) != "://") continue;
        rest += 3;
        if (rest < text.size() && !isPatternSpace(text[rest])) return true;
    }
    return false;
}

bool ErrorMessageFormatter::containsEofWord(std::string_view text) {
    for (std::size_t at = 0; at + 3 <= text.size(); ++at) {
        if (!equalsIgnoringAsciiCase(text.substr(at, 3), "eof")) continue;
        const bool startsWord = at == 0 || !isPatternWordChar(text[at - 1]);
        const bool endsWord = at + 3 == text.size() || !isPatternWordChar(text[at + 3]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

bool ErrorMessageFormatter::containsStackTrace(std::string_view text) {
    // Our own source files: a named file, its extension, a colon and a digit.
    static constexpr std::array<std::string_view, 5> kSourceExtensions = {".cpp:", ".cc:", ".cxx:", ".hpp:", ".h:"};
    for (std::string_view extension : kSourceExtensions) {
        for (std::size_t at = text.find(extension); at != std::string_view::npos;
             at = text.find(extension, at + 1)) {
            const std::size_t digit = at + extension.size();
            if (at > 0 && isPatternWordChar(text[at - 1]) && digit < text.size() && text[digit] >= '0' &&
                text[digit] <= '9') {
                return true;
            }
        }
    }
    // A trace frame line: "\n    at ".
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
        std::size_t word = at + 1;
        while (word < text.size() && isPatternSpace(text[word])) ++word;
        if (word == at + 1) continue;
        if (text.substr(word, 2) == "at" && word + 2 < text.size() && isPatternSpace(text[word + 2])) return true;
    }
    return false;
}

std::string_view ErrorMessageFormatter::mapNetworkError(std::string_view lower) {
    if (containsAnyPhrase(lower, {"404"})) return kServiceUnavailableText;
    if (containsAnyPhrase(lower, {"timeout"})) return "Request timed out. Please try again.";
    if (containsAnyPhrase(lower, {"connection refused"})) return kCannotConnectText;
    if (containsAnyPhrase(lower, {"500", "502", "503"})) return kServiceUnavailableText;
    if (containsAnyPhrase(lower, {"socketexception", "socket exception"})) return kSocketText;
    if (containsAnyPhrase(lower, {"clientexception", "client exception", "xmlhttprequest"})) return kClientText;
    if (containsAnyPhrase(lower, {"handshakeexception", "handshake", "certificate"})) return kHandshakeText;
    if (containsAnyPhrase(lower, {"connection reset", "broken pipe", "econnreset"})) return kInterruptedText;
    if (containsAnyPhrase(lower, {"no route to host", "network is unreachable", "no address associated"})) {
        return kOfflineText;
    }
    if (containsAnyPhrase(lower, {"dial tcp", "no such host"}) || containsEofWord(lower)) return kCannotConnectText;
    return genericText;
}

std::string ErrorMessageFormatter::format(std::string_view text) {
    if (text.empty()) return std::string(genericText);
    const std::string lower = lowerCaseForMatching(text);
    if (containsUrlPattern(text)) return std::string(mapNetworkError(lower));

    auto matched = [&]() -> std::optional<std::string_view> {
        if (containsAnyPhrase(lower, {"connection refused", "connect: connection refused", "dial tcp", "no such host",
                                  "connection reset", "broken pipe"})) {
            return kCannotConnectText;
        }
        if (containsAnyPhrase(lower, {"socketexception", "socket exception"})) return kSocketText;
        if (containsAnyPhrase(lower, {"clientexception", "client exception", "xmlhttprequest"})) return kClientText;
        if (containsAnyPhrase(lower, {"handshakeexception", "handshake", "certificate"})) return kHandshakeText;
        if (containsAnyPhrase(lower, {"econnreset"})) return kInterruptedText;
        if (containsAnyPhrase(lower, {"no route to host", "network is unreachable", "no address associated"})) {
            return kOfflineText;
        }
        if (containsAnyPhrase(lower, {"timeout", "deadline exceeded", "timed out"})) {
            return "Request timed out before the agent received your message. Please reconnect and try again.";
        }
        if (containsAnyPhrase(lower, {"404", "not found", "500", "502", "503", "internal server error", "bad gateway",
                                  "service unavailable"})) {
            return kServiceUnavailableText;
        }
        if (containsEofWord(text)) return "Connection was closed unexpectedly. Please try again.";
        if (containsAnyPhrase(lower, {"rate limit", "too many requests", "429"})) {
            return "You are facing high demand of AI calls, please try again later.";
        }
        if (containsAnyPhrase(lower, {"401", "403", "unauthorized", "forbidden", "authentication"})) {
            return "Authentication required. Please sign in and try again.";
        }
        if (containsAnyPhrase(lower, {"context canceled", "request was cancelled"})) return "Request was cancelled.";
        if (containsAnyPhrase(lower, {"invalid character", "json", "unmarshal", "marshal", "parse error"})) {
            return kServiceErrorText;
        }
        if (containsStackTrace(text)) return kServiceErrorText;
        return std::nullopt;
    }();
    if (matched) return std::string(*matched);

    // An "Error: " prefix is formatted again without it. No rule can match
    // across the prefix, so a remainder matches none either; what is left to
    // tell is only whether the prefixes hide an empty text. Done in a loop:
    // a long chain of prefixes must not recurse once per prefix.
    if (!Config::isDevelopment()) return std::string(genericText);
    std::string_view rest = text;
    while (rest.starts_with("Error: ")) rest.remove_prefix(7);
    if (rest.empty()) return std::string(genericText);
    return std::string(text);
}

bool isAgentOverloadError(const std::optional<std::string>& error) {
    if (!error) return false;
    return lowerCaseForMatching(*error).find("overload") != std::string::npos;
}

std::string formatAgentErrorForChat(const std::optional<std::string>& error) {
    if (isAgentOverloadError(error)) {
        return "The AI service is temporarily overloaded. We'll retry automatically. Please wait.";
    }
    const std::string_view trimmed = error ? trimWhitespace(*error) : std::string_view();
    if (!trimmed.empty()) return std::string(trimmed);
    return "The agent couldn't complete this request. Please try again in a moment — if it keeps happening, contact "
           "Vondi support.";
}

}  // namespace vondi
