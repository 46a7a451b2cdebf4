#include "app/widgets/markdown/markdown_object_reference.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace quillory {

namespace {

struct ReferenceUriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

bool emptyPart(const char* part) { return !part || !*part; }

}  // namespace

std::string_view MarkdownObjectKind::uriHost() const { return v_ == memory ? "memory" : "line-item"; }

std::string_view MarkdownObjectKind::label() const { return v_ == memory ? "Memory" : "Line item"; }

std::optional<MarkdownObjectKind> MarkdownObjectKind::fromUriHost(std::string_view host) {
    for (MarkdownObjectKind kind : {MarkdownObjectKind(memory), MarkdownObjectKind(lineItem)}) {
        if (kind.uriHost() == host) return kind;
    }
    return std::nullopt;
}

bool MarkdownObjectReference::isValidUid(std::string_view text) {
    if (text.size() < 3 || text.substr(0, 2) != "0x") return false;
    return std::all_of(text.begin() + 2, text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::optional<MarkdownObjectReference> MarkdownObjectReference::tryParseUri(std::string_view text) {
    // GLib takes a C string: an embedded NUL would cut the text short.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    std::unique_ptr<GUri, ReferenceUriDeleter> uri(
        g_uri_parse(std::string(text).c_str(), G_URI_FLAGS_ENCODED, nullptr));
    if (!uri) return std::nullopt;
    if (lowerAscii(g_uri_get_scheme(uri.get())) != "quillory") return std::nullopt;
    if (g_uri_get_port(uri.get()) != -1) return std::nullopt;
    if (!emptyPart(g_uri_get_userinfo(uri.get())) || !emptyPart(g_uri_get_query(uri.get())) ||
        !emptyPart(g_uri_get_fragment(uri.get())))
        return std::nullopt;
    const char* host = g_uri_get_host(uri.get());
    if (!host) return std::nullopt;
    auto kind = MarkdownObjectKind::fromUriHost(lowerAscii(host));
    if (!kind) return std::nullopt;
    std::string_view path = g_uri_get_path(uri.get());
    if (path.empty() || path.front() != '/') return std::nullopt;
    path.remove_prefix(1);
    if (path.find('/') != std::string_view::npos || !isValidUid(path)) return std::nullopt;
    return MarkdownObjectReference{*kind, std::string(path)};
}

}  // namespace quillory
