#pragma once

// The page around a service HTML fragment: a strict content policy, a style
// sheet from the theme, the application's colour scheme pinned in the page,
// and the scripts that report the content height and hand in-app links over.

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/html_sanitizer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

struct AppThemeData;
struct MarkdownStyleSheet;

inline constexpr const char* kSummaryRootId = "__summary_root";
inline constexpr const char* kSummaryContentHeightHandler = "summaryContentHeight";
inline constexpr const char* kDetailsAppLinkHandler = "detailsAppLink";
inline constexpr double kSummaryHeightBound = 20000;
inline constexpr const char* kSummaryContentSecurityPolicy =
    "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; "
    "media-src data: blob:; font-src data:; connect-src 'none'; form-action 'none'; frame-src 'none'; "
    "child-src 'none'; object-src 'none'; base-uri 'none'";

namespace summary_html {
// "rgba(r,g,b,a)" with a, the given alpha or else the colour's own, to three decimals.
std::string cssColor(Argb color, std::optional<double> alpha = std::nullopt);
}  // namespace summary_html

// The page text; fragment is placed as it is (sanitise it first).
std::string summaryHtmlDocument(const AppThemeData& theme, std::string_view fragment,
                                const std::vector<std::string>& extraScripts, bool measure, double padding);
// One style element.
std::string summaryStylesheet(const AppThemeData& theme, double padding);
// One script element defining installQuilloryColorScheme and calling it with scheme.
std::string htmlColorSchemeScript(std::string_view scheme);
// css with every prefers-color-scheme feature made always true or always false
// for scheme ("dark" or "light"); any other scheme leaves css as it is.
std::string rewritePrefersColorScheme(std::string_view css, std::string_view scheme);
// The extra script bodies of a details page.
std::vector<std::string> detailsAppScripts(bool handlesAppLinks);
const std::string& detailsLinkChannelScript();
MarkdownStyleSheet summaryMarkdownStyleSheet(const AppThemeData& theme);

// What a summary fragment keeps: in-app and web links, data and blob media,
// style, and never the page's own root id.
HtmlSanitizeOptions summaryHtmlSanitizeOptions();
std::string sanitizeSummaryHtml(std::string_view fragment);

}  // namespace vondi
