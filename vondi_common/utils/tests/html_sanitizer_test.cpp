#include "vondi_common/utils/html_sanitizer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

vondi::HtmlSanitizeOptions summaryPolicy() {
    vondi::HtmlSanitizeOptions options;
    options.urlSchemes["href"] = {"http", "https", "mailto", "citation", "quillory", "#"};
    options.reservedIds = {"__summary_root"};
    return options;
}

// A policy may allow a name the parser does not know; its end tag matches.
TEST(HtmlSanitizer, AllowedUnknownElementsKeepTheirOwnEndTags) {
    auto options = summaryPolicy();
    options.allowedElements.insert("x-note");
    EXPECT_EQ(vondi::sanitizeHtml("<X-Note><x-note>a</x-note><b>b</b></X-Note><x-other>c</x-other>", options),
              "<x-note><x-note>a</x-note><b>b</b></x-note>c");
}

TEST(HtmlSanitizer, KeepsHarmlessMarkupAndDropsWhatCouldRunOrLoad) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<h2 class=\"scope-root\">Roof</h2><p>a &amp; b</p>", "<h2 class=\"scope-root\">Roof</h2><p>a &amp; b</p>"},
        {"<p>x<script>window.t=1</script>y</p>", "<p>xy</p>"},
        {"<img src=x onerror=\"window.t=1\">ok", "<img>ok"},
        {"<img src=\"data:image/png;base64,AA\" alt=a>", "<img src=\"data:image/png;base64,AA\" alt=\"a\">"},
        {"<svg onload=\"window.t=1\"><circle/></svg>after", "after"},
        {"<math><mi>x</mi></math>m", "m"},
        {"<a href=\"javascript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\" JaVa\tScRiPt:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\"&#x6A;avascript:alert(1)\">j</a>", "<a>j</a>"},
        {"<a href=\"data:text/html,<script>x</script>\">d</a>", "<a>d</a>"},
        {"<a href=\"https://example.test/?a=1&b=2\">w</a>", "<a href=\"https://example.test/?a=1&amp;b=2\">w</a>"},
        {"<a href=\"citation:c1\">c</a><a href=\"QUILLORY://x\">q</a>",
         "<a href=\"citation:c1\">c</a><a href=\"QUILLORY://x\">q</a>"},
        {"<a href=\"#top\">t</a><a href=\"page.html\">r</a><a href=\"ftp://x\">f</a>",
         "<a href=\"#top\">t</a><a>r</a><a>f</a>"},
        {"<iframe srcdoc=\"<script>window.t=1</script>\">in</iframe>i", "i"},
        {"<meta http-equiv=\"refresh\" content=\"0;url=https://x\">m", "m"},
        {"<base href=\"https://evil.test/\">b", "b"},
        {"<form action=\"https://x\"><input name=q><button>go</button></form>f", "f"},
        {"<div id=\"__summary_root\" class=\"k\">r</div><p id=\"keep\">k</p>",
         "<div class=\"k\">r</div><p id=\"keep\">k</p>"},
        {"<b><i>nested</b> tail</i>", "<b><i>nested</i></b><i> tail</i>"},
        {"<p>unclosed <em>em", "<p>unclosed <em>em</em></p>"},
        {"</div></div><p>escape</p>", "<p>escape</p>"},
        {"<custom-tag data-x=\"1\">kept text</custom-tag>", "kept text"},
        {"<p style=\"color:red\" onclick=\"x()\" data-k=\"v\">s</p>", "<p style=\"color:red\" data-k=\"v\">s</p>"},
        {"<p style=\"background:url(javascript:x)\">s</p>", "<p>s</p>"},
        {"<style>@media (prefers-color-scheme: dark){p{color:red}}</style>",
         "<style>@media (prefers-color-scheme: dark){p{color:red}}</style>"},
        {"<style>p{}</style><script>x</script>", "<style>p{}</style>"},
        {"<template><script>x</script></template><noscript>n</noscript>t", "t"},
        {"<!-- comment --><table><tr><td colspan=2>c</td></tr></table>",
         "<table><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
        {"x < y > z \"q\"", "x &lt; y &gt; z \"q\""},
        {"<p title='a\"b'>t</p>", "<p title=\"a&quot;b\">t</p>"},
        {"<img name=\"body\" alt=\"i\"><a name=\"part\">p</a>", "<img alt=\"i\"><a name=\"part\">p</a>"},
        {"<p title=\"java java script:x\" class=\"k\">t</p>", "<p class=\"k\">t</p>"},
        {"<p title=\"VB\nScript:x\">t</p><p title=\"a: javascript\">u</p>", "<p>t</p><p title=\"a: javascript\">u</p>"},
        // Script schemes hidden by character references, white space, control
        // characters or case, in attributes no scheme list checks.
        {"<p data-x=\"javascript&#58;x\" title=\"javascript&colon;x\" lang=\"vbscript&#x3A;x\">t</p>", "<p>t</p>"},
        {"<p title=\"javascript&#58x\" data-a=\"java\tscript:x\" data-b=\"\x01JavaScript:x\">t</p>", "<p>t</p>"},
        {"<p title=\"java&#x09;script&#x3a;x\" data-c=\"v&#10;b&#13;script:x\">t</p>", "<p>t</p>"},
        {"<p title=\"jav&NewLine;ascript&colon;x\" class=\"k\">t</p>", "<p class=\"k\">t</p>"},
        {"<x-a title=\"javascript&colon;1\"><b title=\"JAVASCRIPT :x\">t</b></x-a>", "<b>t</b>"},
        {"<p title=\"javascript%3Ax\" data-k=\"java script\">t</p>", "<p title=\"javascript%3Ax\" data-k=\"java script\">t</p>"},
        {"<svg><foreignObject><p>in</p></foreignObject></svg><math><mtext><img src=x></mtext></math>o", "o"},
        {"<p>a<br>b<img alt=i><wbr><hr></p><image alt=j>", "<p>a<br>b<img alt=\"i\"><wbr></p><hr><p></p><img alt=\"j\">"},
    };
    const auto options = summaryPolicy();
    for (const auto& c : cases) EXPECT_EQ(vondi::sanitizeHtml(c.in, options), c.out) << c.in;
}

TEST(HtmlSanitizer, OptionsChooseSchemesAndStylePerCaller) {
    vondi::HtmlSanitizeOptions plain;
    plain.keepStyle = false;
    plain.urlSchemes = {{"href", {"https"}}, {"src", {}}};
    EXPECT_EQ(vondi::sanitizeHtml("<style>p{}</style><p style=\"x\">a</p>", plain), "<p>a</p>");
    EXPECT_EQ(vondi::sanitizeHtml("<a href=\"http://x\">h</a><a href=\"https://x\">s</a><a href=\"#t\">f</a>", plain),
              "<a>h</a><a href=\"https://x\">s</a><a>f</a>");
    EXPECT_EQ(vondi::sanitizeHtml("<img src=\"data:image/png,AA\">", plain), "<img>");
    // The default policy keeps no in-app scheme and no reserved id.
    EXPECT_EQ(vondi::sanitizeHtml("<a href=\"citation:c1\" id=\"__summary_root\">c</a>"),
              "<a id=\"__summary_root\">c</a>");
}

TEST(HtmlSanitizer, StyleTextCannotCloseItsElement) {
    const std::string out = vondi::sanitizeHtml("<style>p{content:'</style><script>x()</script>'}</style>");
    EXPECT_EQ(out.find("<script"), std::string::npos) << out;
    EXPECT_EQ(out.find("</style><"), std::string::npos) << out;
}

TEST(HtmlSanitizer, DeepNestingKeepsTheTextWithoutTheTags) {
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<div>";
    deep += "bottom";
    vondi::HtmlSanitizeOptions options;
    options.maxDepth = 10;
    const std::string out = vondi::sanitizeHtml(deep, options);
    EXPECT_NE(out.find("bottom"), std::string::npos);
    size_t opened = 0;
    for (size_t at = out.find("<div>"); at != std::string::npos; at = out.find("<div>", at + 1)) ++opened;
    EXPECT_EQ(opened, 10u);
}

TEST(HtmlUrlScheme, ReadsTheSchemeAsABrowserWould) {
    const struct {
        const char* url;
        const char* scheme;
    } cases[] = {{"HTTPS://x", "https"}, {" java\nscript:x", "javascript"}, {"citation:c1", "citation"},
                 {"/a:b", ""},           {"a/b:c", ""},                     {":x", ""},
                 {"1a:x", ""},           {"#frag", ""}};
    for (const auto& c : cases) EXPECT_EQ(vondi::htmlUrlScheme(c.url), c.scheme) << c.url;
}

}  // namespace
