#pragma once

// Paths that the server hands out (a drawing outline, a DXF download) are
// joined to the REST base piece by piece, never pasted, so they stay on its
// origin and below "/go-api".

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The path part of a URI reference (scheme, authority, query and fragment
// cut), split at "/", each piece percent-decoded; empty, "." and ".." pieces
// are dropped. A malformed escape is std::invalid_argument.
std::vector<std::string> serverPathSegments(std::string_view reference);

}  // namespace quillory
