// Arbitrary texts through the run error message. On texts short enough for a
// backtracking search the result must be what the regular expressions it
// stands for give (white space in them is ASCII white space); on any text it
// must come back, no longer than the input.
#include "app/screens/assessments/widgets/run_assessment_wording.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

// The backtracking search the message stands for (std::regex, ECMAScript: "$"
// is the end of the text).
std::optional<std::string> firstGroup(const std::regex& pattern, const std::string& text) {
    std::smatch match;
    if (!std::regex_search(text, match, pattern)) return std::nullopt;
    return match[1].str();
}

std::string reference(const std::string& s) {
    static const std::regex detail(R"re(\{[^}]*"detail"[ \t\n\v\f\r]*:[ \t\n\v\f\r]*"([^"]+)"[^}]*\})re");
    static const std::regex failedTo(R"re(Failed to [^:]+:[ \t\n\v\f\r]*([^\n]+)$)re");
    if (auto value = firstGroup(detail, s)) return *value;
    if (s.find("Exception: Failed to") != std::string::npos) {
        if (auto rest = firstGroup(failedTo, s)) return *rest;
    }
    if (s.find("ClientException:") != std::string::npos) {
        std::string out = s;
        if (auto at = out.find("ClientException: "); at != std::string::npos) out.erase(at, 17);
        return out;
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string message = quillory::extractRunErrorMessage(text);
    if (message.size() > text.size()) std::abort();
    if (size <= 512) {
        const std::string expected = reference(text);
        if (message != expected) {
            std::fprintf(stderr, "got \"%s\", the expressions give \"%s\"\n", message.c_str(), expected.c_str());
            std::abort();
        }
    }
    return 0;
}
