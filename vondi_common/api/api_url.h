#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// How query names and values are written: every byte but the unreserved ones
// percent-encoded, or the form way, where a space becomes "+".
enum class QueryEncoding { percent, form };

// The one builder of backend addresses: Config::goRestUrl() + "/go-api/" + the
// segments, each percent-encoded on its own, so an id holding "/", "?" or "#"
// stays one segment. Query names and values are encoded too; pairs keep their
// order. Throws std::invalid_argument for a segment that is empty, "." or
// "..": however encoded, those would address the enclosing collection or a
// parent.
std::string apiUrl(const std::vector<std::string>& segments, const QueryParameters& query = {},
                   QueryEncoding encoding = QueryEncoding::percent);

// Percent-encodes every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string percentEncode(std::string_view text);
// The same, but a space becomes "+" ("Unit Price,Name" → "Unit+Price%2CName").
std::string formEncode(std::string_view text);

// "scheme://host:port" with the scheme and host in lower case and the
// scheme's default port filled in; none for a URL without scheme or host.
std::optional<std::string> urlOrigin(std::string_view url);

// The URL for logs: the values of query members whose names look like
// credentials (token, key, secret, password, signature, auth…) and any user
// information become "REDACTED".
std::string redactUrl(std::string_view url);

// Whether the URL carries a credential: user information, or a query member
// whose name looks like one (a signed or tokened address).
bool urlCarriesCredentials(std::string_view url);

// The stored object a signed address reads: "scheme://host[:port]/path" with
// the query, fragment and user information left out. Other URLs unchanged.
std::string signedUrlObject(std::string_view url);

}  // namespace vondi
