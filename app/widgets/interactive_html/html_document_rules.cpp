#include "app/widgets/interactive_html/html_document_rules.h"

#include "vondi_common/utils/html_sanitizer.h"

#include <glib.h>

namespace quillory {

namespace {

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

std::string_view skipBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n\f");
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace

bool isStandaloneHtmlDocument(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (;;) {
        text = skipBlanks(text);
        if (text.substr(0, 4) == "<!--") {
            const auto end = text.find("-->", 4);
            if (end == std::string_view::npos) return false;
            text.remove_prefix(end + 3);
        } else if (text.substr(0, 2) == "<?") {
            const auto end = text.find('>', 2);
            if (end == std::string_view::npos) return false;
            text.remove_prefix(end + 1);
        } else {
            break;
        }
    }
    if (startsWithCaseless(text, "<!doctype")) return true;
    if (!startsWithCaseless(text, "<html")) return false;
    return text.size() == 5 || std::string_view(" \t\r\n\f/>").find(text[5]) != std::string_view::npos;
}

const vondi::HtmlSanitizeOptions& htmlFileSanitizePolicy() {
    static const vondi::HtmlSanitizeOptions policy = [] {
        vondi::HtmlSanitizeOptions options;
        // Only web and mail links, in-page jumps and inline pictures survive.
        options.urlSchemes = {{"href", {"http", "https", "mailto", "#"}}, {"src", {"data"}}};
        options.keepStyle = true;
        return options;
    }();
    return policy;
}

}  // namespace quillory
