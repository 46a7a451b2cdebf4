#pragma once

// Whether Pango accepts a label's markup as GTK hands it over: the label
// takes the link tags out before Pango parses the rest.

#include <pango/pango.h>

#include <string>

inline bool pangoAcceptsLabelMarkup(std::string markup) {
    for (std::size_t at = markup.find("<a href="); at != std::string::npos; at = markup.find("<a href=", at)) {
        const std::size_t end = markup.find('>', at);
        if (end == std::string::npos) return false;
        markup.erase(at, end + 1 - at);
    }
    for (std::size_t at = markup.find("</a>"); at != std::string::npos; at = markup.find("</a>", at)) markup.erase(at, 4);
    return pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, nullptr);
}
