#include "vondi_common/widgets/html/summary_html.h"

#include "vondi_common/theme/app_theme.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace summary_html {

std::string cssColor(Argb color, std::optional<double> alpha) {
    const double a = alpha ? *alpha : alphaOf(color) / 255.0;
    return fmt::format("rgba({},{},{},{:.3f})", redOf(color), greenOf(color), blueOf(color), a);
}

}  // namespace summary_html

namespace {


// A size with its decimal point, as the page has always written them (15 is 15.0).
std::string cssNumber(double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

double fontSizeOr(const TextStyle& style, double fallback) { return style.fontSize.value_or(fallback); }

struct Hsl {
    double h, s, l;
};

Hsl toHsl(Argb color) {
    const double r = redOf(color) / 255.0, g = greenOf(color) / 255.0, b = blueOf(color) / 255.0;
    const double max = std::max({r, g, b}), min = std::min({r, g, b});
    const double l = (max + min) / 2;
    const double d = max - min;
    if (d == 0) return {0, 0, l};
    const double s = d / (1 - std::fabs(2 * l - 1));
    double h;
    if (max == r) {
        h = 60 * std::fmod((g - b) / d, 6.0);
    } else if (max == g) {
        h = 60 * ((b - r) / d + 2);
    } else {
        h = 60 * ((r - g) / d + 4);
    }
    if (h < 0) h += 360;
    return {h, s, l};
}

Argb fromHsl(Hsl hsl, int alpha) {
    const double c = (1 - std::fabs(2 * hsl.l - 1)) * hsl.s;
    const double hp = hsl.h / 60;
    const double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    double r = 0, g = 0, b = 0;
    if (hp < 1) {
        r = c, g = x;
    } else if (hp < 2) {
        r = x, g = c;
    } else if (hp < 3) {
        g = c, b = x;
    } else if (hp < 4) {
        g = x, b = c;
    } else if (hp < 5) {
        r = x, b = c;
    } else {
        r = c, b = x;
    }
    const double m = hsl.l - c / 2;
    auto channel = [m](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
    return argbOf(alpha, channel(r), channel(g), channel(b));
}

// Page side: reports the root's height through the bridge and lets the page
// scroll by itself above the bound.
constexpr const char* kMeasureScript = R"JS(var summaryRoot = null;
var lastReportedHeight = -1;
var sendHeight = function (height) {
  var bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.summaryContentHeight;
  if (!bridge) return false;
  try { bridge.postMessage(height); return true; } catch (e) { return false; }
};
var reportHeight = function () {
  if (!summaryRoot) return;
  var height = Math.ceil(summaryRoot.getBoundingClientRect().height);
  document.body.style.overflowY = height > 20000 ? 'auto' : 'hidden';
  if (height <= 0 || height === lastReportedHeight) return;
  if (sendHeight(height)) lastReportedHeight = height;
};
var initHeight = function () {
  summaryRoot = document.getElementById('__summary_root');
  if (!summaryRoot) return;
  if (typeof ResizeObserver !== 'undefined') new ResizeObserver(function () { reportHeight(); }).observe(summaryRoot);
  reportHeight();
};
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', initHeight); else initHeight();
window.addEventListener('load', reportHeight);
window.addEventListener('resize', reportHeight);
window.addEventListener('webkitmessagehandlersready', reportHeight);)JS";

constexpr const char* kColorSchemeFunction = R"JS(function installQuilloryColorScheme(scheme) {
  if (scheme !== 'dark' && scheme !== 'light') return;
  var rewrite = function (text) {
    if (typeof text !== 'string') return text;
    return text.replace(/\(\s*prefers-color-scheme\s*(?::\s*(dark|light)\s*)?\)/gi, function (match, value) {
      return (!value || value.toLowerCase() === scheme) ? '(min-width: 0px)' : '(not (min-width: 0px))';
    });
  };
  var mentionsScheme = function (text) { return typeof text === 'string' && /prefers-color-scheme/i.test(text); };
  var root = document.documentElement;
  try { root.setAttribute('data-quillory-color-scheme', scheme); root.style.colorScheme = scheme; } catch (e) {}
  var initialConditions = new WeakMap();
  var rewriteMediaRule = function (rule) {
    var condition = null;
    try { condition = initialConditions.has(rule) ? initialConditions.get(rule) : rule.conditionText; } catch (e) { condition = null; }
    if (typeof condition === 'string') {
      var next = rewrite(condition);
      if (next === condition) return;
      try {
        rule.media.mediaText = next;
        if (rule.conditionText === next || rule.media.mediaText === next) { initialConditions.set(rule, condition); return; }
      } catch (e) {}
    }
    var text;
    try { text = rule.cssText; } catch (e) { return; }
    if (typeof text !== 'string') return;
    var brace = text.indexOf('{');
    if (brace < 0) return;
    var head = text.slice(0, brace);
    var nextHead = rewrite(head);
    if (nextHead === head) return;
    var parent = rule.parentRule || rule.parentStyleSheet;
    if (!parent) return;
    try {
      var index = Array.prototype.indexOf.call(parent.cssRules, rule);
      if (index < 0) return;
      parent.deleteRule(index);
      parent.insertRule(nextHead + ' ' + text.slice(brace), index);
    } catch (e) {}
  };
  var rewriteRules = function (rules) {
    if (!rules) return;
    for (var i = 0; i < rules.length; i++) {
      var rule = rules[i];
      var nested = null;
      try { nested = rule.cssRules; } catch (e) { nested = null; }
      if (nested) rewriteRules(nested);
      if (typeof CSSMediaRule !== 'undefined' && rule instanceof CSSMediaRule) rewriteMediaRule(rule);
    }
  };
  var rewriteSheetOf = function (element) {
    var rules = null;
    try { rules = element.sheet ? element.sheet.cssRules : null; } catch (e) { rules = null; }
    rewriteRules(rules);
  };
  var sweep = function () {
    var sheets = document.styleSheets;
    for (var i = 0; i < sheets.length; i++) {
      var rules = null;
      try { rules = sheets[i].cssRules; } catch (e) { continue; }
      rewriteRules(rules);
    }
  };
  sweep();
  document.addEventListener('DOMContentLoaded', sweep);
  try {
    new MutationObserver(function (records) {
      records.forEach(function (record) {
        record.addedNodes.forEach(function (node) {
          if (node.nodeType !== 1) return;
          if (node.tagName === 'STYLE') rewriteSheetOf(node);
          if (node.querySelectorAll) Array.prototype.forEach.call(node.querySelectorAll('style'), rewriteSheetOf);
        });
      });
    }).observe(root, {childList: true, subtree: true});
  } catch (e) {}
  var patchInsertRule = function (proto) {
    if (!proto) return;
    var original = proto.insertRule;
    if (typeof original !== 'function' || original.__quillorySchemePatched === true) return;
    var patched = function (text) {
      var args = Array.prototype.slice.call(arguments);
      if (mentionsScheme(text)) args[0] = rewrite(text);
      return original.apply(this, args);
    };
    patched.__quillorySchemePatched = true;
    try { proto.insertRule = patched; } catch (e) {}
  };
  if (typeof CSSStyleSheet !== 'undefined') patchInsertRule(CSSStyleSheet.prototype);
  if (typeof CSSGroupingRule !== 'undefined') patchInsertRule(CSSGroupingRule.prototype);
  try {
    var originalMatchMedia = window.matchMedia;
    if (typeof originalMatchMedia === 'function' && originalMatchMedia.__quillorySchemePatched !== true) {
      var matchMedia = function (query) {
        return originalMatchMedia.call(window, mentionsScheme(query) ? rewrite(query) : query);
      };
      matchMedia.__quillorySchemePatched = true;
      window.matchMedia = matchMedia;
    }
  } catch (e) {}
})JS";

std::string summaryDocumentScript(bool measure, const std::vector<std::string>& extraScripts) {
    std::vector<std::string> bodies;
    if (measure) bodies.emplace_back(kMeasureScript);
    bodies.insert(bodies.end(), extraScripts.begin(), extraScripts.end());
    if (bodies.empty()) return "";
    std::string joined;
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (i) joined += '\n';
        joined += bodies[i];
    }
    return "<script>(function () {\n" + joined + "\n})();</script>";
}

std::string lowerAsciiCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = g_ascii_tolower(c);
    return out;
}

GRegex* prefersColorSchemeAtom() {
    static GRegex* atom = g_regex_new(R"(\(\s*prefers-color-scheme\s*(?::\s*(dark|light)\s*)?\))",
                                      static_cast<GRegexCompileFlags>(G_REGEX_CASELESS | G_REGEX_OPTIMIZE | G_REGEX_RAW),
                                      static_cast<GRegexMatchFlags>(0), nullptr);
    return atom;
}

}  // namespace

std::string rewritePrefersColorScheme(std::string_view css, std::string_view scheme) {
    if (scheme != "dark" && scheme != "light") return std::string(css);
    // Byte-wise: stored documents need not be UTF-8, and may hold NULs.
    std::string out;
    out.reserve(css.size());
    GMatchInfo* info = nullptr;
    size_t copied = 0;
    g_regex_match_full(prefersColorSchemeAtom(), css.data(), static_cast<gssize>(css.size()), 0,
                       static_cast<GRegexMatchFlags>(0), &info, nullptr);
    while (info && g_match_info_matches(info)) {
        int start = 0, end = 0, valueStart = -1, valueEnd = -1;
        g_match_info_fetch_pos(info, 0, &start, &end);
        g_match_info_fetch_pos(info, 1, &valueStart, &valueEnd);
        std::string value;
        if (valueStart >= 0) value = lowerAsciiCopy(css.substr(valueStart, valueEnd - valueStart));
        out.append(css.substr(copied, start - copied));
        out += value.empty() || value == scheme ? "(min-width: 0px)" : "(not (min-width: 0px))";
        copied = static_cast<size_t>(end);
        if (!g_match_info_next(info, nullptr)) break;
    }
    if (info) g_match_info_free(info);
    out.append(css.substr(copied));
    return out;
}

std::string htmlColorSchemeScript(std::string_view scheme) {
    return fmt::format("<script>{}\ninstallQuilloryColorScheme('{}');</script>", kColorSchemeFunction, scheme);
}

std::string summaryStylesheet(const AppThemeData& theme, double padding) {
    const ColorScheme& c = theme.colorScheme;
    const bool dark = theme.brightness == Brightness::dark;
    const double b = fontSizeOr(theme.textTheme.bodyLarge, 15);
    const double h1 = fontSizeOr(theme.textTheme.headlineSmall, 24);
    const double h2 = fontSizeOr(theme.textTheme.titleMedium, 16);
    const double h3 = fontSizeOr(theme.textTheme.titleSmall, 14);
    const std::string on = summary_html::cssColor(c.onSurface);
    const std::string variant = summary_html::cssColor(c.onSurfaceVariant);
    const std::string primary = summary_html::cssColor(c.primary);
    const std::string outline = summary_html::cssColor(c.outlineVariant);
    const std::string surface = summary_html::cssColor(c.surface);

    Hsl start = toHsl(c.primary);
    start.s = std::clamp(start.s, 0.3, 0.8);
    start.l = std::clamp(start.l, 0.22, 0.28);
    Hsl end = start;
    end.l = std::min(start.l + 0.08, 0.38);
    const std::string bannerStart = summary_html::cssColor(fromHsl(start, alphaOf(c.primary)));
    const std::string bannerEnd = summary_html::cssColor(fromHsl(end, alphaOf(c.primary)));

    const Argb accent = dark ? 0xFFE8A84Cu : 0xFFB45309u;
    const std::string cautionFill = dark ? summary_html::cssColor(accent, 0.13) : summary_html::cssColor(0xFFFFF7EAu);
    const std::string cautionBorder = dark ? summary_html::cssColor(accent, 0.4) : summary_html::cssColor(0xFFF0C48Au);

    std::string css;
    auto rule = [&css](std::string_view selector, const std::string& body) {
        css += fmt::format("{}{{{}}}", selector, body);
    };
    rule("html", fmt::format("color-scheme:{};", dark ? "dark" : "light"));
    rule("html, body", "margin:0;padding:0;background:transparent;");
    rule("body", fmt::format("font-family:-apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, 'Helvetica Neue', "
                             "Arial, sans-serif;font-size:{}px;line-height:1.55;color:{};"
                             "-webkit-text-size-adjust:100%;-webkit-user-select:text;user-select:text;"
                             "overflow-wrap:break-word;",
                             cssNumber(b), on));
    rule("#__summary_root > *:first-child", "margin-top:0;");
    rule("#__summary_root > *:last-child", "margin-bottom:0;");
    if (padding > 0) rule("#__summary_root", fmt::format("padding:{}px;", std::lround(padding)));
    rule("h1", fmt::format("font-size:{}px;font-weight:700;letter-spacing:-0.3px;color:{};margin-top:0;"
                           "margin-bottom:14px;",
                           cssNumber(h1), on));
    rule("h2", fmt::format("font-size:{}px;font-weight:700;color:{};margin-top:30px;margin-bottom:12px;"
                           "padding-bottom:6px;border-bottom:2px solid {};",
                           cssNumber(h2), primary, summary_html::cssColor(c.primary, 0.45)));
    rule("h3", fmt::format("font-size:{}px;font-weight:600;color:{};margin-top:16px;margin-bottom:6px;", cssNumber(h3),
                           variant));
    rule("p", "margin-top:0;margin-bottom:10px;");
    rule("ul", "margin-top:6px;margin-bottom:14px;padding-left:18px;");
    rule("ol", "margin-top:6px;margin-bottom:14px;padding-left:18px;");
    rule("li", "margin-bottom:6px;");
    rule("strong", fmt::format("font-weight:700;color:{};", on));
    rule("em", "font-style:italic;");
    rule("a", fmt::format("color:{};", primary));
    rule("img", "max-width:100%;height:auto;");
    rule("table", fmt::format("width:100%;border-collapse:collapse;margin:8px 0 18px;font-size:{}px;background:{};",
                              cssNumber(b - 1), surface));
    rule("th, td", fmt::format("border:1px solid {};padding:7px 10px;text-align:left;vertical-align:top;", outline));
    rule("th", fmt::format("background:{};font-weight:700;font-size:{}px;text-transform:uppercase;"
                           "letter-spacing:0.5px;color:{};",
                           summary_html::cssColor(c.surfaceContainerHighest, 0.55), cssNumber(b - 3), variant));
    rule("tbody tr:nth-child(even)", fmt::format("background:{};", summary_html::cssColor(c.surfaceContainerHighest, 0.3)));
    rule(".scope-overview", fmt::format("display:block;background:{0};background-image:linear-gradient(120deg, {0}, "
                                        "{1});border-radius:14px;padding:18px 20px 12px;margin-top:2px;"
                                        "margin-bottom:24px;",
                                        bannerStart, bannerEnd));
    rule(".scope-caption", fmt::format("display:block;font-size:{}px;font-weight:700;text-transform:uppercase;"
                                       "letter-spacing:1.5px;color:{};margin-bottom:3px;",
                                       cssNumber(b - 3), summary_html::cssColor(kWhite, 0.8)));
    rule(".scope-root", fmt::format("display:block;font-size:{}px;font-weight:700;letter-spacing:-0.2px;"
                                    "color:#ffffff;margin-bottom:14px;",
                                    cssNumber(b + 5)));
    rule(".scope-branch", fmt::format("display:block;background:{};border:1px solid {};border-radius:10px;"
                                      "box-shadow:0 1px 2px rgba(16,24,40,0.08);padding:10px 14px 11px;"
                                      "margin-bottom:8px;",
                                      surface, summary_html::cssColor(c.outlineVariant, 0.6)));
    rule(".scope-branch-name",
         fmt::format("display:block;font-size:{}px;font-weight:700;color:{};margin-bottom:3px;", cssNumber(b), on));
    rule(".scope-index", fmt::format("display:inline-block;width:{0}px;height:{0}px;line-height:{0}px;"
                                     "text-align:center;border-radius:50%;background:{1};color:{2};"
                                     "font-size:{3}px;font-weight:700;margin-right:8px;",
                                     cssNumber(b + 5), primary, summary_html::cssColor(c.onPrimary), cssNumber(b - 4)));
    rule(".scope-branch-items",
         fmt::format("display:block;font-size:{}px;line-height:1.5;color:{};", cssNumber(b - 1), variant));
    rule(".deal-breakers", fmt::format("display:block;background:{};border:1px solid {};border-left:4px solid {};"
                                       "border-radius:10px;padding:12px 16px;margin-top:6px;margin-bottom:14px;",
                                       summary_html::cssColor(c.error, dark ? 0.16 : 0.07), summary_html::cssColor(c.error, 0.35),
                                       summary_html::cssColor(c.error)));
    rule(".risk-flags", fmt::format("display:block;background:{};border:1px solid {};border-left:4px solid {};"
                                    "border-radius:10px;padding:12px 16px;margin-top:6px;margin-bottom:14px;",
                                    cautionFill, cautionBorder, summary_html::cssColor(accent)));
    rule(".deal-breakers ul, .risk-flags ul", "margin-top:2px;margin-bottom:2px;");
    rule(".deal-breakers li, .risk-flags li", "margin-bottom:4px;");
    return "<style>" + css + "</style>";
}

std::string summaryHtmlDocument(const AppThemeData& theme, std::string_view fragment,
                                const std::vector<std::string>& extraScripts, bool measure, double padding) {
    const bool dark = theme.brightness == Brightness::dark;
    std::string page;
    page.reserve(fragment.size() + 24 * 1024);
    page += "<!DOCTYPE html>\n<html>\n<head>\n";
    page += "<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += fmt::format("<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">\n",
                        kSummaryContentSecurityPolicy);
    page += summaryStylesheet(theme, padding) + "\n";
    page += htmlColorSchemeScript(dark ? "dark" : "light") + "\n";
    page += "</head>\n<body>\n";
    if (std::string script = summaryDocumentScript(measure, extraScripts); !script.empty()) page += script + "\n";
    page += fmt::format("<div id=\"{}\">", kSummaryRootId);
    page += fragment;
    page += "</div>\n</body>\n</html>\n";
    return page;
}

const std::string& detailsLinkChannelScript() {
    static const std::string script = R"JS(var findClosest = typeof Element !== 'undefined' ? Element.prototype.closest : null;
var appLinkSchemes = ["citation","quillory"];
var appLinkOf = function (target) {
  if (!target || !findClosest) return null;
  var element = target.nodeType === 1 ? target : target.parentElement;
  if (!element) return null;
  var anchor = findClosest.call(element, 'a[href]');
  if (!anchor) return null;
  var href = anchor.getAttribute('href') || '';
  var colon = href.indexOf(':');
  if (colon < 0) return null;
  return appLinkSchemes.indexOf(href.slice(0, colon).toLowerCase()) >= 0 ? href : null;
};
window.addEventListener('click', function (event) {
  if (!event.isTrusted) return;
  var href = appLinkOf(event.target);
  if (!href) return;
  event.preventDefault();
  var bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.detailsAppLink;
  if (bridge) bridge.postMessage(href);
}, true);)JS";
    return script;
}

std::vector<std::string> detailsAppScripts(bool handlesAppLinks) {
    if (!handlesAppLinks) return {};
    return {detailsLinkChannelScript()};
}

HtmlSanitizeOptions summaryHtmlSanitizeOptions() {
    HtmlSanitizeOptions options;
    options.urlSchemes["href"] = {"http", "https", "mailto", "citation", "quillory", "#"};
    options.urlSchemes["src"] = {"data", "blob"};
    options.keepStyle = true;
    options.reservedIds = {kSummaryRootId};
    return options;
}

std::string sanitizeSummaryHtml(std::string_view fragment) {
    static const HtmlSanitizeOptions options = summaryHtmlSanitizeOptions();
    return sanitizeHtml(fragment, options);
}

}  // namespace vondi
