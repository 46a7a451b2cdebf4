#pragma once

// Short user texts for raw error texts of the agent service and the network,
// and the chat text of an agent's turn error.

#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class ErrorMessageFormatter {
public:
    ErrorMessageFormatter() = delete;

    static constexpr std::string_view genericText = "Something went wrong. Please try again.";

    // Never fails. A text holding a web address never comes back raw; an
    // unrecognised text does only in a development environment.
    static std::string format(std::string_view text);

private:
    // lower is the whole text lower-cased; only for texts with a web address.
    static std::string_view mapNetworkError(std::string_view lower);
    // "http://" or "https://" followed by at least one non-space character.
    static bool containsUrlPattern(std::string_view text);
    // A source file of ours with a line number ("session.cpp:42"), or a line
    // break, white space, "at" and white space.
    static bool containsStackTrace(std::string_view text);
    // "eof" as a whole word, in any letter case.
    static bool containsEofWord(std::string_view text);
};

// Whether the text reports an overloaded AI service ("overload" in any case).
bool isAgentOverloadError(const std::optional<std::string>& error);

// The chat text of an agent error: the overload notice, the trimmed text, or
// a generic notice for none or blank.
std::string formatAgentErrorForChat(const std::optional<std::string>& error);

}  // namespace vondi
