#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// A location inside the application: "/path?query#fragment". Path and query
// stay percent-encoded here; the accessors decode.
struct Location {
    std::string path;
    std::string query;     // without the '?'
    std::string fragment;  // without the '#'

    // Throws std::invalid_argument unless the text starts with "/" and every escape is well formed.
    static Location parse(std::string_view uri);

    // Decoded name/value pairs in order; '+' reads as a space.
    std::vector<std::pair<std::string, std::string>> queryPairs() const;
    // Decoded, every value of each name in order.
    std::map<std::string, std::vector<std::string>> queryParametersAll() const;
    // Decoded, the first value of each name.
    std::map<std::string, std::string> queryParameters() const;

    std::string toString() const;
};

// Percent-encodes everything but letters, digits and "-._~".
std::string encodeComponent(std::string_view text);
// The same for query names and values, so "&", "=", "?" and "/" survive inside them.
inline std::string encodeQueryComponent(std::string_view text) { return encodeComponent(text); }
// Decodes %XX escapes (and '+' as space when asked); a broken escape throws std::invalid_argument.
std::string decodeComponent(std::string_view text, bool plusIsSpace = false);

}  // namespace engine
