#pragma once

// ECMAScript's \s as a GRegex (PCRE, UTF-8) class, which PCRE's own \s falls
// short of (no-break space, the U+2000 range, line and paragraph separators,
// byte-order mark). A macro, so that patterns can be spliced from literals:
//   compile(VONDI_ES_SPACE "+([,.;:)])")
#define VONDI_ES_SPACE "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]"
