// The viewer list, the names viewers are asked under and where a viewer's
// page may go: no network and no widgets, so the fuzz target takes them alone.
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/files/office/office_viewers.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

namespace vondi {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes above 127 would be where char is signed.
std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string trimmed(std::string_view text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

// The scheme and host are lower-cased, so callers compare them with plain equality. userInfo
// records only that a user part was present, not what it held.
struct ParsedUri {
    std::string scheme;
    std::string host;
    bool userInfo = false;
};

// Lenient: GLib's non-strict parse, as a browser reads an address.
std::optional<ParsedUri> parseUri(std::string_view url) {
    GUri* uri = g_uri_parse(std::string(url).c_str(), G_URI_FLAGS_PARSE_RELAXED, nullptr);
    if (!uri) return std::nullopt;
    // lower() copies what it is given, so nothing here points into the GUri once it is released
    // below. A missing scheme or host becomes an empty string.
    ParsedUri out{.scheme = lower(g_uri_get_scheme(uri) ? g_uri_get_scheme(uri) : ""),
                  .host = lower(g_uri_get_host(uri) ? g_uri_get_host(uri) : ""),
                  .userInfo = g_uri_get_userinfo(uri) != nullptr};
    g_uri_unref(uri);
    return out;
}

// A function-local static is built on first use, and the reference handed out is what lets the
// setter replace the list.
std::vector<std::string>& extraViewerHosts() {
    static std::vector<std::string> hosts;
    return hosts;
}

// The dot check keeps the match on a label boundary. For "google.com" (10 characters),
// "docs.google.com" has a dot at 15 - 10 - 1 = 4 and passes, while "notgoogle.com" has "t" at 2
// and fails.
bool underDomain(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() + 1 && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// A string, or absent (null counts as absent); any other kind fails the list.
std::string stringMember(const Json& entry, const char* name) {
    if (!entry.contains(name) || entry[name].is_null()) return {};
    if (!entry[name].is_string()) throw TypeError(std::string("Office viewer '") + name + "' is not a string");
    return entry[name].get<std::string>();
}

}  // namespace

// For a type named "docx", " Report.DOCX " becomes "Report.DOCX" and "report.doc" becomes
// "report.doc.docx". Only the name is lower-cased for the check, so it relies on the type's name
// being lower case already.
std::string officeViewerFilename(std::string_view name, SupportedFileType type) {
    std::string out = trimmed(name);
    const std::string suffix = "." + std::string(supportedFileTypeName(type));
    if (!lower(out).ends_with(suffix)) out += suffix;
    return out;
}

bool hostedViewerUrlAllowed(std::string_view url) {
    const auto uri = parseUri(url);
    // A user part can make an address read as if it led to another host, so it is refused whatever
    // the scheme.
    if (!uri || uri->host.empty() || uri->userInfo) return false;
    if (uri->scheme == "https") return true;
    const std::string& host = uri->host;
    return uri->scheme == "http" && (host == "127.0.0.1" || host == "localhost" || host == "::1" || host == "[::1]");
}

// Order and duplicates are kept. An entry that is not an object, has an unknown provider or has a
// refused address is skipped, but a member of the wrong kind throws and loses the whole list.
std::vector<OfficeViewer> OfficeViewer::listFromJson(const Json& value) {
    std::vector<OfficeViewer> viewers;
    if (!value.is_array()) return viewers;
    for (const Json& entry : value) {
        if (!entry.is_object()) continue;
        const std::string provider = stringMember(entry, "provider");
        const std::string url = stringMember(entry, "url");
        const auto known = officeViewerProviderFromWire(provider);
        // Only https pages (http on loopback for local stand-ins) carry a signed link safely.
        if (!known || !hostedViewerUrlAllowed(url)) continue;
        viewers.push_back({.provider = *known, .url = url});
    }
    return viewers;
}

const std::vector<std::string>& officeViewerDomains() {
    // Matched to the viewer services the backend issues addresses for.
    static const std::vector<std::string> domains{"officeapps.live.com", "google.com", "googleusercontent.com"};
    return domains;
}

bool isOfficeViewerHost(std::string_view host) {
    const std::string h = lower(host);
    if (h.empty()) return false;
    for (const auto& domain : officeViewerDomains()) {
        if (underDomain(h, domain)) return true;
    }
    for (const auto& domain : extraViewerHosts()) {
        if (underDomain(h, domain)) return true;
    }
    return false;
}

// Replaces the earlier list rather than adding to it. The hosts are lower-cased here because
// underDomain compares exactly against a lower-cased host.
void setExtraOfficeViewerHostsForTesting(std::vector<std::string> hosts) {
    for (auto& host : hosts) host = lower(host);
    extraViewerHosts() = std::move(hosts);
}

bool officeViewerKeepsNavigation(std::string_view url, bool isLinkActivation, bool isUserGesture) {
    // This test comes first, so a redirect or script navigation stays in the frame whatever its
    // scheme or host.
    if (!isLinkActivation && !isUserGesture) return true;
    if (url.empty()) return true;
    const std::string text(url);
    // Interned and lower-cased by GLib.
    const char* peeked = g_uri_peek_scheme(text.c_str());
    const std::string scheme = peeked ? peeked : "";
    if (scheme == "mailto") return false;
    const auto uri = parseUri(url);
    // An http or https address that does not parse has no host to check and goes to the desktop.
    // Other schemes, such as "about", fall through and stay.
    if (scheme == "http" || scheme == "https") return uri && isOfficeViewerHost(uri->host);
    return true;
}

}  // namespace vondi
