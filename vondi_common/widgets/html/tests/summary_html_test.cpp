#include "vondi_common/widgets/html/summary_html.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using vondi::AppThemeData;
using vondi::Brightness;

AppThemeData theme(Brightness brightness, vondi::Argb primary = 0xFF39BF97u) {
    AppThemeData t = vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
    t.colorScheme.primary = primary;
    t.colorScheme.error = 0xFFB3261Eu;
    t.textTheme.bodyLarge.fontSize = 15;
    return t;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The rule of selector in the style sheet, "" when absent.
std::string ruleOf(const std::string& css, const std::string& selector) {
    const std::string open = "}" + selector + "{";
    size_t at = css.find(open);
    if (at == std::string::npos) return "";
    at += open.size();
    return css.substr(at, css.find('}', at) - at);
}

TEST(SummaryHtmlDocument, WritesThePageLineByLineAroundTheFragment) {
    const std::string page = vondi::summaryHtmlDocument(theme(Brightness::dark), "<p>x</p>", {}, false, 0);
    const auto l = lines(page);
    ASSERT_GT(l.size(), 8u);
    EXPECT_EQ(l[0], "<!DOCTYPE html>");
    EXPECT_EQ(l[1], "<html>");
    EXPECT_EQ(l[2], "<head>");
    EXPECT_EQ(l[3], "<meta charset=\"utf-8\">");
    EXPECT_EQ(l[4], "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    EXPECT_EQ(l[5], "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
                    "'unsafe-inline'; style-src 'unsafe-inline'; img-src data: blob:; media-src data: blob:; "
                    "font-src data:; connect-src 'none'; form-action 'none'; frame-src 'none'; child-src 'none'; "
                    "object-src 'none'; base-uri 'none'\">");
    EXPECT_TRUE(l[6].starts_with("<style>html{color-scheme:dark;}")) << l[6];
    EXPECT_TRUE(l[7].starts_with("<script>function installQuilloryColorScheme(scheme) {")) << l[7];
    const size_t head = page.find("</head>");
    ASSERT_NE(head, std::string::npos);
    EXPECT_NE(page.find("installQuilloryColorScheme('dark');</script>\n</head>\n<body>\n"), std::string::npos);
    // No measure script and no extra scripts: the body has no script element.
    EXPECT_EQ(page.find("<script", head), std::string::npos);
    EXPECT_NE(page.find("<body>\n<div id=\"__summary_root\"><p>x</p></div>\n</body>\n</html>\n"), std::string::npos);
    EXPECT_NE(vondi::summaryHtmlDocument(theme(Brightness::light), "", {}, false, 0)
                  .find("installQuilloryColorScheme('light');"),
              std::string::npos);
}

TEST(SummaryHtmlDocument, CollectsMeasureAndExtraScriptsIntoOneFunctionInTheBody) {
    const struct {
        bool measure;
        std::vector<std::string> extras;
        std::vector<std::string> inOrder;
    } cases[] = {
        {true, {}, {"<body>\n<script>(function () {\n", "summaryContentHeight", "\n})();</script>\n<div id="}},
        {false, {"var a = 1;", "var b = 2;"}, {"<body>\n<script>(function () {\nvar a = 1;\nvar b = 2;\n})();"}},
        {true, {"var extra = 1;"}, {"<body>\n<script>", "lastReportedHeight", "\nvar extra = 1;\n})();</script>"}},
    };
    for (const auto& c : cases) {
        const std::string page = vondi::summaryHtmlDocument(theme(Brightness::light), "<p>x</p>", c.extras, c.measure, 0);
        const size_t body = page.find("<body>");
        size_t at = body;
        for (const auto& part : c.inOrder) {
            at = page.find(part, at);
            ASSERT_NE(at, std::string::npos) << part;
        }
        size_t scripts = 0;
        for (size_t s = page.find("<script", body); s != std::string::npos; s = page.find("<script", s + 1)) ++scripts;
        EXPECT_EQ(scripts, 1u);
    }
}

TEST(SummaryStylesheet, PaddingSizesAndColoursFollowTheTheme) {
    const std::string light = vondi::summaryStylesheet(theme(Brightness::light), 0);
    EXPECT_EQ(light.find("#__summary_root{"), std::string::npos);
    EXPECT_EQ(ruleOf(vondi::summaryStylesheet(theme(Brightness::light), 12), "#__summary_root"), "padding:12px;");
    EXPECT_EQ(ruleOf(vondi::summaryStylesheet(theme(Brightness::light), 11.6), "#__summary_root"), "padding:12px;");

    const struct {
        const char* selector;
        const char* part;
    } lightParts[] = {
        {"body", "font-size:15.0px;line-height:1.55;"},
        {"table", "font-size:14.0px;"},
        {"th", "font-size:12.0px;"},
        {".scope-index", "width:20.0px;height:20.0px;line-height:20.0px;"},
        {".scope-index", "font-size:11.0px;"},
        {".scope-root", "font-size:20.0px;"},
        {"h2", "border-bottom:2px solid rgba(57,191,151,0.450);"},
        {".scope-overview", "background:rgba(33,110,87,1.000);background-image:linear-gradient(120deg, "
                            "rgba(33,110,87,1.000), rgba(42,141,112,1.000));"},
        {".scope-caption", "color:rgba(255,255,255,0.800);"},
        {".deal-breakers", "background:rgba(179,38,30,0.070);border:1px solid rgba(179,38,30,0.350);"
                           "border-left:4px solid rgba(179,38,30,1.000);"},
        {".risk-flags", "background:rgba(255,247,234,1.000);border:1px solid rgba(240,196,138,1.000);"
                        "border-left:4px solid rgba(180,83,9,1.000);"},
    };
    for (const auto& p : lightParts) {
        EXPECT_NE(ruleOf(light, p.selector).find(p.part), std::string::npos) << p.selector << ": " << ruleOf(light, p.selector);
    }

    const std::string dark = vondi::summaryStylesheet(theme(Brightness::dark, 0xFF1E3A8Au), 0);
    const struct {
        const char* selector;
        const char* part;
    } darkParts[] = {
        {".scope-overview", "background:rgba(26,49,117,1.000);background-image:linear-gradient(120deg, "
                            "rgba(26,49,117,1.000), rgba(33,63,151,1.000));"},
        {".deal-breakers", "background:rgba(179,38,30,0.160);"},
        {".risk-flags", "background:rgba(232,168,76,0.130);border:1px solid rgba(232,168,76,0.400);"
                        "border-left:4px solid rgba(232,168,76,1.000);"},
    };
    for (const auto& p : darkParts) {
        EXPECT_NE(ruleOf(dark, p.selector).find(p.part), std::string::npos) << p.selector << ": " << ruleOf(dark, p.selector);
    }
    EXPECT_TRUE(dark.starts_with("<style>html{color-scheme:dark;}"));

    // A theme without a body size uses 15; another size keeps its fraction.
    AppThemeData unsized = theme(Brightness::light);
    unsized.textTheme.bodyLarge.fontSize.reset();
    EXPECT_NE(ruleOf(vondi::summaryStylesheet(unsized, 0), "body").find("font-size:15.0px;"), std::string::npos);
    AppThemeData larger = theme(Brightness::light);
    larger.textTheme.bodyLarge.fontSize = 16.5;
    EXPECT_NE(ruleOf(vondi::summaryStylesheet(larger, 0), "body").find("font-size:16.5px;"), std::string::npos);
}

TEST(SummaryCssColor, WritesRgbaWithThreeDecimals) {
    const struct {
        vondi::Argb color;
        std::optional<double> alpha;
        const char* out;
    } cases[] = {
        {0xFF102030u, 0.45, "rgba(16,32,48,0.450)"},
        {0xFF102030u, std::nullopt, "rgba(16,32,48,1.000)"},
        {0x80FFFFFFu, std::nullopt, "rgba(255,255,255,0.502)"},
        {0x00000000u, 0.0, "rgba(0,0,0,0.000)"},
    };
    for (const auto& c : cases) EXPECT_EQ(vondi::summary_html::cssColor(c.color, c.alpha), c.out);
    // The theme's own stylesheet colour stays as it was.
    EXPECT_EQ(vondi::cssColor(0xFF102030u), "#102030");
}

TEST(RewritePrefersColorScheme, PinsTheFeatureToTheScheme) {
    const struct {
        const char* css;
        const char* scheme;
        const char* out;
    } cases[] = {
        {"@media (prefers-color-scheme: dark) {a{}}", "dark", "@media (min-width: 0px) {a{}}"},
        {"@media (prefers-color-scheme:light){a{}}", "dark", "@media (not (min-width: 0px)){a{}}"},
        {"(prefers-color-scheme)", "dark", "(min-width: 0px)"},
        {"( PREFERS-COLOR-SCHEME : DARK )", "dark", "(min-width: 0px)"},
        {"screen and (Prefers-Color-Scheme: Light), (prefers-color-scheme: dark)", "light",
         "screen and (min-width: 0px), (not (min-width: 0px))"},
        {"(prefers-color-scheme: dark)", "sepia", "(prefers-color-scheme: dark)"},
        {"(prefers-color-scheme: dark)", "", "(prefers-color-scheme: dark)"},
        {"(prefers-color-scheme: blue)", "dark", "(prefers-color-scheme: blue)"},
        {"(min-width: 10px)", "dark", "(min-width: 10px)"},
    };
    for (const auto& c : cases) EXPECT_EQ(vondi::rewritePrefersColorScheme(c.css, c.scheme), c.out) << c.css;
    // Text from a stored document need not be UTF-8, and nothing after a NUL is lost.
    using namespace std::string_literals;
    EXPECT_EQ(vondi::rewritePrefersColorScheme("p{content:'\xe9\xff'}\0@media (prefers-color-scheme: dark){}"s, "dark"),
              "p{content:'\xe9\xff'}\0@media (min-width: 0px){}"s);
}

TEST(DetailsAppScripts, GiveTheLinkChannelOnlyWhenTheHostTakesLinks) {
    EXPECT_TRUE(vondi::detailsAppScripts(false).empty());
    EXPECT_EQ(vondi::detailsAppScripts(true), std::vector<std::string>{vondi::detailsLinkChannelScript()});
    EXPECT_NE(vondi::detailsLinkChannelScript().find("[\"citation\",\"quillory\"]"), std::string::npos);
}

TEST(SummaryMarkdownStyleSheet, UsesTheBodyAndTitleRolesWithItsSpacing) {
    const AppThemeData t = theme(Brightness::light);
    const vondi::MarkdownStyleSheet sheet = vondi::summaryMarkdownStyleSheet(t);
    EXPECT_EQ(sheet.p, t.textTheme.bodyLarge);
    EXPECT_EQ(sheet.strong.fontWeight, 600);
    ASSERT_EQ(sheet.headings.size(), 3u);
    EXPECT_EQ(sheet.headings[0].fontSize, t.textTheme.titleLarge.fontSize);
    EXPECT_EQ(sheet.headings[2].fontWeight, 600);
    EXPECT_EQ(sheet.blockSpacing, 12);
    EXPECT_EQ(sheet.listIndent, 20);
}

}  // namespace
