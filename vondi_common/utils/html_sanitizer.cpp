#include "vondi_common/utils/html_sanitizer.h"

#include <gumbo.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace vondi {

namespace {

bool isVoidElement(std::string_view tag) {
    static const std::set<std::string, std::less<>> kVoid = {"area", "base", "br",    "col",   "embed",
                                                             "hr",   "img",  "input", "link",  "meta",
                                                             "param", "source", "track", "wbr"};
    return kVoid.contains(tag);
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string tagName(const GumboElement& element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
    GumboStringPiece piece = element.original_tag;
    gumbo_tag_from_original_text(&piece);
    return lowerAscii(std::string_view(piece.data, piece.length));
}

// Attribute names we write back: anything else could read differently when parsed again.
bool plainAttributeName(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// Lower case with white space and control characters gone: how a browser reads a scheme.
std::string squeezed(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        if (c <= 0x20 || c == 0x7F) continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    }
    return out;
}

// Whether word appears in value read as squeezed() reads it, without a copy.
bool containsSqueezed(std::string_view value, std::string_view word) {
    for (size_t start = 0; start < value.size(); ++start) {
        size_t at = start;
        size_t matched = 0;
        while (matched < word.size() && at < value.size()) {
            const unsigned char c = static_cast<unsigned char>(value[at++]);
            if (c <= 0x20 || c == 0x7F) {
                if (matched == 0) break;
                continue;
            }
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            if (lower != word[matched]) break;
            ++matched;
        }
        if (matched == word.size()) return true;
    }
    return false;
}

bool runsScript(std::string_view value) {
    // Most values hold no colon at all.
    if (value.find(':') == std::string_view::npos) return false;
    return containsSqueezed(value, "javascript:") || containsSqueezed(value, "vbscript:");
}

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    const std::string_view special = attribute ? std::string_view("&<>\"") : std::string_view("&<>");
    size_t from = 0;
    for (size_t at = text.find_first_of(special); at != std::string_view::npos; at = text.find_first_of(special, from)) {
        out.append(text.data() + from, at - from);
        switch (text[at]) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += "&quot;"; break;
        }
        from = at + 1;
    }
    out.append(text.data() + from, text.size() - from);
}

// Style text cannot end its element early.
void appendStyleText(std::string& out, std::string_view css) {
    size_t start = 0;
    while (start < css.size()) {
        size_t lt = css.find('<', start);
        if (lt == std::string_view::npos) {
            out.append(css.substr(start));
            break;
        }
        out.append(css.substr(start, lt - start));
        // "<\/" is the same text to CSS and closes nothing in HTML.
        if (lt + 1 < css.size() && css[lt + 1] == '/') {
            out += "<\\";
        } else if (css.substr(lt, 4) == "<!--") {
            out += "\\3c ";
            start = lt + 1;
            continue;
        } else {
            out.push_back('<');
        }
        start = lt + 1;
    }
}

class Writer {
public:
    explicit Writer(const HtmlSanitizeOptions& options) : options_(options) {}

    std::string run(const GumboNode* root, size_t sizeHint) {
        struct Frame {
            const GumboNode* node;
            size_t next = 0;
            // The end tag written when the children are done; empty for none.
            std::string_view closing;
            bool styleText = false;
            int depth = 0;
        };
        out_.reserve(sizeHint);
        std::vector<Frame> stack;
        stack.push_back({root, 0, {}, false, 0});
        while (!stack.empty()) {
            Frame& top = stack.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.next >= children.length) {
                if (!top.closing.empty()) {
                    out_ += "</";
                    out_ += top.closing;
                    out_ += '>';
                }
                stack.pop_back();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            const bool styleText = top.styleText;
            const int depth = top.depth;
            switch (child->type) {
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA: {
                    std::string_view text = child->v.text.text;
                    if (styleText) {
                        appendStyleText(out_, text);
                    } else {
                        appendEscaped(out_, text, false);
                    }
                    break;
                }
                case GUMBO_NODE_ELEMENT: {
                    Frame frame{child, 0, {}, false, depth + 1};
                    if (!openElement(child->v.element, depth, frame)) break;
                    stack.push_back(frame);
                    break;
                }
                default:  // comments, templates
                    break;
            }
        }
        return std::move(out_);
    }

private:
    enum class Fate : unsigned char { unknown, dropped, unwrapped, kept };

    // What the policy does with a tag, whatever its depth; known tags are
    // decided once per run.
    Fate fateOf(const GumboElement& element, std::string_view tag) {
        const bool known = element.tag < GUMBO_TAG_UNKNOWN;
        if (known && fates_[element.tag] != Fate::unknown) return fates_[element.tag];
        const std::string name(tag);
        Fate fate = Fate::kept;
        if (options_.droppedElements.contains(name) || (name == "style" && !options_.keepStyle)) {
            fate = Fate::dropped;
        } else if (!options_.allowedElements.contains(name)) {
            // The tags go; the content stays, as text under a style element stays out.
            fate = name == "style" ? Fate::dropped : Fate::unwrapped;
        }
        if (known) fates_[element.tag] = fate;
        return fate;
    }

    // Writes the start tag when the element is kept; false when it is left out with its content.
    bool openElement(const GumboElement& element, int depth, auto& frame) {
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
        std::string_view tag;
        if (element.tag != GUMBO_TAG_UNKNOWN) {
            tag = gumbo_normalized_tagname(element.tag);
        } else {
            // Unknown names live as long as the run does, for the end tag.
            unknownTags_.push_back(tagName(element));
            tag = unknownTags_.back();
        }
        const Fate fate = fateOf(element, tag);
        if (fate == Fate::dropped) return false;
        if (fate == Fate::unwrapped || depth >= options_.maxDepth) return tag != "style";
        out_ += '<';
        out_ += tag;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
            const std::string name = lowerAscii(attribute->name);
            const std::string_view value = attribute->value;
            if (!keepAttribute(tag, name, value)) continue;
            out_ += ' ';
            out_ += name;
            out_ += "=\"";
            appendEscaped(out_, value, true);
            out_ += '"';
        }
        out_ += '>';
        frame.closing = isVoidElement(tag) ? std::string_view() : tag;
        frame.styleText = tag == "style";
        return true;
    }

    bool keepAttribute(std::string_view tag, const std::string& name, std::string_view value) const {
        if (!plainAttributeName(name) || name.starts_with("on")) return false;
        // A named image becomes a property of the document, over its own methods.
        if (name == "name" && tag != "a") return false;
        if (runsScript(value)) return false;
        if (name == "style") return options_.keepStyle;
        if (name == "id" && options_.reservedIds.contains(std::string(value))) return false;
        if (auto schemes = options_.urlSchemes.find(name); schemes != options_.urlSchemes.end()) {
            const std::string address = squeezed(value);
            if (address.starts_with("#")) return schemes->second.contains("#");
            const std::string scheme = htmlUrlScheme(value);
            return !scheme.empty() && schemes->second.contains(scheme);
        }
        return options_.allowedAttributes.contains(name) || name.starts_with("data-") || name.starts_with("aria-");
    }

    const HtmlSanitizeOptions& options_;
    std::string out_;
    Fate fates_[GUMBO_TAG_UNKNOWN + 1] = {};
    std::deque<std::string> unknownTags_;
};

}  // namespace

std::set<std::string> HtmlSanitizeOptions::defaultAllowedElements() {
    return {"a",      "abbr",    "address", "article", "aside",   "audio",  "b",       "bdi",   "bdo",
            "big",    "blockquote", "br",   "caption", "center",  "cite",   "code",    "col",   "colgroup",
            "dd",     "del",     "details", "dfn",     "div",     "dl",     "dt",      "em",    "figcaption",
            "figure", "font",    "footer",  "h1",      "h2",      "h3",     "h4",      "h5",    "h6",
            "header", "hgroup",  "hr",      "i",       "img",     "ins",    "kbd",     "li",    "main",
            "mark",   "nav",     "ol",      "p",       "picture", "pre",    "q",       "rp",    "rt",
            "ruby",   "s",       "samp",    "section", "small",   "source", "span",    "strike", "strong",
            "style",  "sub",     "summary", "sup",     "table",   "tbody",  "td",      "tfoot", "th",
            "thead",  "time",    "tr",      "tt",      "u",       "ul",     "var",     "video", "wbr"};
}

std::set<std::string> HtmlSanitizeOptions::defaultAllowedAttributes() {
    return {"id",     "class",   "title",    "lang",    "dir",       "role",        "alt",    "width",
            "height", "colspan", "rowspan",  "span",    "scope",     "headers",     "align",  "valign",
            "start",  "reversed", "type",    "open",    "datetime",  "abbr",        "border", "cellpadding",
            "cellspacing", "bgcolor", "color", "size", "face",      "nowrap",      "controls", "loop",
            "muted",  "hidden",  "value",    "name",    "translate", "summary"};
}

std::string htmlUrlScheme(std::string_view url) {
    const std::string s = squeezed(url);
    const size_t colon = s.find(':');
    if (colon == std::string::npos || colon == 0) return "";
    const std::string_view scheme(s.data(), colon);
    if (!(scheme[0] >= 'a' && scheme[0] <= 'z')) return "";
    for (char c : scheme) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!ok) return "";
    }
    return std::string(scheme);
}

std::string sanitizeHtml(std::string_view fragment, const HtmlSanitizeOptions& options) {
    GumboOptions parse = kGumboDefaultOptions;
    parse.fragment_context = GUMBO_TAG_DIV;
    parse.fragment_namespace = GUMBO_NAMESPACE_HTML;
    parse.max_errors = 0;
    std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&parse, fragment.data(), fragment.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    if (!output || output->root == nullptr || output->root->type != GUMBO_NODE_ELEMENT) return "";
    return Writer(options).run(output->root, fragment.size());
}

}  // namespace vondi
