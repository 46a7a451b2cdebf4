/*
 * Reduces failure texts to plain words through a chain of regular expression deletions, with a
 * fixed sentence when no letter is left. Exceptions are first turned into a raw text according to
 * their type and then go through the same chain.
 */
#include "vondi_common/error/user_error_text.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/error/centralized_error_handler.h"

#include <glib.h>

#include <memory>

namespace vondi {

namespace {

// Deletes every match. If the pattern does not compile or the replacement fails, the text comes
// back unchanged.
std::string replaceAll(const char* pattern, const std::string& text) {
    GRegex* regex = g_regex_new(pattern, G_REGEX_OPTIMIZE, static_cast<GRegexMatchFlags>(0), nullptr);
    if (!regex) return text;
    gchar* replaced = g_regex_replace_literal(regex, text.c_str(), static_cast<gssize>(text.size()), 0, "",
                                              static_cast<GRegexMatchFlags>(0), nullptr);
    g_regex_unref(regex);
    if (!replaced) return text;
    std::string out(replaced);
    g_free(replaced);
    return out;
}

// Bytes with the high bit set count as letters, so text in a non-Latin script is kept; digits and
// punctuation alone are not words.
bool hasWords(const std::string& text) {
    for (const char c : text) {
        if (g_ascii_isalpha(c) || (static_cast<unsigned char>(c) & 0x80)) return true;
    }
    return false;
}

}  // namespace

std::string plainErrorWords(const std::string& text) {
    std::string out = text;
    // Class names as what() and the toolkit's type description put them in front.
    out = replaceAll("(?:[A-Za-z_][A-Za-z0-9_]*::)*[A-Z][A-Za-z0-9]*(?:Error|Exception):\\s*", out);
    // Codes and statuses in brackets, and codes standing on their own.
    out = replaceAll("\\s*\\((?:code|status|error code):\\s*[^)]*\\)", out);
    // Needs at least one underscore: "HTTP_404" goes, but "HTTP" stays.
    out = replaceAll("\\b[A-Z][A-Z0-9]*(?:_[A-Z0-9]+)+\\b", out);
    // From here on the gaps left by the deletions are closed, so these steps must follow them.
    out = replaceAll("\\s+(?=[.,;:!?]|$)", out);
    out = replaceAll("^[\\s:;,.-]+", out);
    out = replaceAll("(?:\\s*[:;,-])+$", out);
    out = replaceAll("(?<=\\s)\\s+", out);
    if (!hasWords(out)) return kSomethingWentWrong;
    return out;
}

std::string userErrorText(const std::exception_ptr& error) {
    if (!error) return kSomethingWentWrong;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& e) {
        return plainErrorWords(CentralizedErrorHandler::userMessageFor(e));
    } catch (const std::exception& e) {
        return plainErrorWords(e.what());
    } catch (...) {
        return kSomethingWentWrong;
    }
}

}  // namespace vondi
