#include "engine/router/location.h"

namespace engine {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string encodeComponent(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string decodeComponent(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                throw std::invalid_argument("broken percent escape in \"" + std::string(text) + "\"");
            }
            int h = hexValue(text[i + 1]);
            int l = hexValue(text[i + 2]);
            if (h < 0 || l < 0) throw std::invalid_argument("broken percent escape in \"" + std::string(text) + "\"");
            out += static_cast<char>(h * 16 + l);
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

Location Location::parse(std::string_view uri) {
    if (uri.empty() || uri.front() != '/') {
        throw std::invalid_argument("location must start with \"/\": \"" + std::string(uri) + "\"");
    }
    Location loc;
    auto hash = uri.find('#');
    if (hash != std::string_view::npos) {
        loc.fragment = std::string(uri.substr(hash + 1));
        uri = uri.substr(0, hash);
    }
    auto question = uri.find('?');
    if (question != std::string_view::npos) {
        loc.query = std::string(uri.substr(question + 1));
        uri = uri.substr(0, question);
    }
    loc.path = std::string(uri);
    // Validate escapes once, so later decoding cannot fail half-way.
    decodeComponent(loc.path);
    loc.queryPairs();
    return loc;
}

std::vector<std::pair<std::string, std::string>> Location::queryPairs() const {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::string_view rest = query;
    while (!rest.empty()) {
        auto amp = rest.find('&');
        auto part = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view{} : rest.substr(amp + 1);
        if (part.empty()) continue;
        auto eq = part.find('=');
        auto name = decodeComponent(part.substr(0, eq), true);
        auto value = eq == std::string_view::npos ? std::string{} : decodeComponent(part.substr(eq + 1), true);
        pairs.emplace_back(std::move(name), std::move(value));
    }
    return pairs;
}

std::map<std::string, std::vector<std::string>> Location::queryParametersAll() const {
    std::map<std::string, std::vector<std::string>> all;
    for (auto& [name, value] : queryPairs()) all[name].push_back(value);
    return all;
}

std::map<std::string, std::string> Location::queryParameters() const {
    std::map<std::string, std::string> first;
    for (auto& [name, value] : queryPairs()) first.emplace(name, value);
    return first;
}

std::string Location::toString() const {
    std::string out = path;
    if (!query.empty()) out += "?" + query;
    if (!fragment.empty()) out += "#" + fragment;
    return out;
}

}  // namespace engine
