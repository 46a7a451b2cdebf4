#pragma once

// The program's one HTML sanitiser: an allow-list over gumbo's parse of a
// fragment, written back as HTML. Every caller passes the policy its view
// needs; what is not allowed is left out, never escaped into view.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct HtmlSanitizeOptions {
    // Left out together with everything inside them. Elements neither here nor
    // in the allowed set lose their tags and keep their content.
    std::set<std::string> droppedElements = {
        "script", "noscript", "iframe", "frame", "frameset", "object", "embed", "applet", "template",
        "form", "input", "button", "select", "textarea", "option", "optgroup", "datalist", "output",
        "keygen", "base", "meta", "link", "svg", "math", "title", "head", "portal", "param"};
    // Elements written with their tags (lower-case names).
    std::set<std::string> allowedElements = defaultAllowedElements();
    // Attributes kept on any allowed element; "data-*" attributes are kept too.
    std::set<std::string> allowedAttributes = defaultAllowedAttributes();
    // Address attributes and the schemes each keeps (lower case, no colon).
    // "#" keeps an in-page address; an attribute not listed here is dropped
    // when its value looks like an address.
    std::map<std::string, std::set<std::string>> urlSchemes = {
        {"href", {"http", "https", "mailto", "#"}},
        {"src", {"data", "blob"}},
    };
    // "style" attributes and style elements.
    bool keepStyle = true;
    // An element carrying one of these ids loses it (the page's own anchors).
    std::set<std::string> reservedIds;
    // Deeper elements lose their tags and keep their text.
    int maxDepth = 256;

    static std::set<std::string> defaultAllowedElements();
    static std::set<std::string> defaultAllowedAttributes();
};

// The fragment, as it would be parsed inside a div, with only what options allow.
std::string sanitizeHtml(std::string_view fragment, const HtmlSanitizeOptions& options = {});

// The scheme of an address as a browser reads it (control characters and
// white space ignored, lower case); "" when it has none.
std::string htmlUrlScheme(std::string_view url);

}  // namespace vondi
