// The page's scripts in a real web view, read back with evaluateJavascript.
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/html/summary_html.h"
#include "vondi_common/widgets/html/tests/summary_test_support.h"

#include <string>

namespace {

using summary_testing::SummaryWebViewTest;
using Type = web_view::WebViewEvent::Type;

vondi::AppThemeData themeOf(vondi::Brightness brightness) {
    return vondi::AppTheme::build(std::nullopt, brightness, vondi::AppStyle::cupertino, 1);
}

constexpr const char* kSchemeStyles =
    "<style id='s'>@media (prefers-color-scheme: dark){.d{color:rgb(1,1,1)}}"
    "@media (PREFERS-COLOR-SCHEME: LIGHT){.l{color:rgb(2,2,2)}}"
    "@media (prefers-color-scheme){.n{color:rgb(3,3,3)}}</style>"
    "<p class='d'>d</p><p class='l'>l</p><p class='n'>n</p>";

// Condition texts of a sheet's rules, joined with "|".
std::string conditionsOf(const std::string& sheet) {
    return "Array.prototype.map.call(" + sheet + ".cssRules, function (r) { return r.conditionText; }).join('|')";
}

std::string colourOf(const char* selector) {
    return std::string("getComputedStyle(document.querySelector('") + selector + "')).color";
}

TEST_F(SummaryWebViewTest, TheSchemeInstallerPinsEveryMediaRuleAndMatchMedia) {
    const std::string page =
        vondi::summaryHtmlDocument(themeOf(vondi::Brightness::dark), kSchemeStyles, {}, false, 0);
    const int64_t id = showPage(page, {});
    EXPECT_EQ(eval(id, "document.documentElement.getAttribute('data-quillory-color-scheme')"), "dark");
    const std::string conditions = eval(id, conditionsOf("document.getElementById('s').sheet"));
    EXPECT_EQ(conditions.find("prefers-color-scheme"), std::string::npos) << conditions;
    EXPECT_EQ(eval(id, colourOf(".d")), "rgb(1, 1, 1)");
    EXPECT_NE(eval(id, colourOf(".l")), "rgb(2, 2, 2)");
    EXPECT_EQ(eval(id, colourOf(".n")), "rgb(3, 3, 3)");
    EXPECT_EQ(eval(id, "matchMedia('(prefers-color-scheme: dark)').matches"), "true");
    EXPECT_EQ(eval(id, "matchMedia('(prefers-color-scheme: light)').matches"), "false");

    // A style element added later, and a rule inserted through the sheet.
    eval(id,
         "var late = document.createElement('style'); late.id = 'late';"
         "late.textContent = '@media (prefers-color-scheme: light){.late{color:rgb(4,4,4)}}';"
         "document.body.appendChild(late);"
         "document.getElementById('s').sheet.insertRule('@media (Prefers-Color-Scheme: Dark){.ins{color:red}}', 0);"
         "1");
    testing_support::pumpUntilIdle();
    const std::string late = eval(id, conditionsOf("document.getElementById('late').sheet"));
    EXPECT_EQ(late.find("prefers-color-scheme"), std::string::npos) << late;
    EXPECT_NE(late.find("not"), std::string::npos) << late;
    const std::string inserted = eval(id, "document.getElementById('s').sheet.cssRules[0].conditionText");
    EXPECT_EQ(inserted.find("prefers-color-scheme"), std::string::npos) << inserted;
    EXPECT_EQ(eval(id, "CSSStyleSheet.prototype.insertRule.__quillorySchemePatched"), "true");

    // The light page turns the same rules the other way.
    const int64_t light =
        showPage(vondi::summaryHtmlDocument(themeOf(vondi::Brightness::light), kSchemeStyles, {}, false, 0), {});
    EXPECT_EQ(eval(light, "document.documentElement.getAttribute('data-quillory-color-scheme')"), "light");
    EXPECT_NE(eval(light, colourOf(".d")), "rgb(1, 1, 1)");
    EXPECT_EQ(eval(light, colourOf(".l")), "rgb(2, 2, 2)");
    EXPECT_EQ(eval(light, "matchMedia('(prefers-color-scheme: dark)').matches"), "false");
}

TEST_F(SummaryWebViewTest, TheMeasureScriptReportsEachNewHeightOnceAndRetriesAFailedSend) {
    const std::string page = vondi::summaryHtmlDocument(themeOf(vondi::Brightness::light),
                                                        "<div id='tall' style='height:30000px'></div>", {}, true, 0);
    const int64_t id = showPage(page, {vondi::kSummaryContentHeightHandler});
    auto first = waitFor(is(id, Type::scriptMessage, vondi::kSummaryContentHeightHandler));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, "30000");
    EXPECT_TRUE(first->bodyIsJson);
    EXPECT_EQ(eval(id, "document.body.style.overflowY"), "auto");
    // Resizes that leave the height alone send nothing more.
    eval(id, "window.dispatchEvent(new Event('resize')); 1");
    eval(id, "1");
    EXPECT_EQ(count(id, Type::scriptMessage, vondi::kSummaryContentHeightHandler), 1u);

    // A send that fails is tried again at the next report.
    const std::string handler = "window.webkit.messageHandlers.summaryContentHeight";
    eval(id, "var h = " + handler + "; h.postMessage = function () { throw new Error('down'); };"
             "document.getElementById('tall').style.height = '500px'; 1");
    testing_support::pumpUntil([&] { return eval(id, "document.body.style.overflowY") == "hidden"; });
    EXPECT_EQ(count(id, Type::scriptMessage, vondi::kSummaryContentHeightHandler), 1u);
    const size_t from = events_.size();
    eval(id, "delete " + handler + ".postMessage; window.dispatchEvent(new Event('resize')); 1");
    auto retried = waitFor(is(id, Type::scriptMessage, vondi::kSummaryContentHeightHandler), from);
    ASSERT_TRUE(retried);
    EXPECT_EQ(retried->body, "500");
}

TEST_F(SummaryWebViewTest, NamedElementsOfTheFragmentCannotHideWhatThePageScriptsUse) {
    // Named images become properties of the document, over its own methods.
    const std::string fragment = "<img name='getElementById' alt='a'><img name='body' alt='b'>"
                                 "<img name='styleSheets' id='readyState' alt='c'><p id='webkit'>w</p><div style='height:300px'></div>";
    const std::string page = vondi::summaryHtmlDocument(themeOf(vondi::Brightness::dark),
                                                        vondi::sanitizeSummaryHtml(fragment), {}, true, 0);
    const int64_t id = showPage(page, {vondi::kSummaryContentHeightHandler});
    auto reported = waitFor(is(id, Type::scriptMessage, vondi::kSummaryContentHeightHandler));
    ASSERT_TRUE(reported);
    EXPECT_GE(std::stoi(reported->body), 300);
    EXPECT_EQ(eval(id, "typeof document.getElementById"), "function");
}

TEST_F(SummaryWebViewTest, TheLinkChannelHandsOverOnlyTheUsersClicksOnInAppLinks) {
    const std::string fragment =
        "<p style='font-size:40px'><a id='c' href='citation:c1'>cite</a> <a id='q' href='QUILLORY://x'>open</a></p>";
    const std::string page = vondi::summaryHtmlDocument(themeOf(vondi::Brightness::light), fragment,
                                                        vondi::detailsAppScripts(true), false, 0);
    const int64_t id = showPage(page, {vondi::kDetailsAppLinkHandler});

    // A script's click is not the user's.
    eval(id, "document.getElementById('c').click(); 1");
    eval(id, "1");
    EXPECT_EQ(count(id, Type::scriptMessage, vondi::kDetailsAppLinkHandler), 0u);

    clickElement(id, "#c");
    auto cite = waitFor(is(id, Type::scriptMessage, vondi::kDetailsAppLinkHandler));
    ASSERT_TRUE(cite);
    EXPECT_EQ(cite->body, "citation:c1");
    EXPECT_FALSE(cite->bodyIsJson);
    const size_t from = events_.size();
    clickElement(id, "#q");
    auto app = waitFor(is(id, Type::scriptMessage, vondi::kDetailsAppLinkHandler), from);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->body, "QUILLORY://x");
    // Handed-over links are not followed.
    EXPECT_EQ(eval(id, "location.href"), "about:blank");
}

TEST_F(SummaryWebViewTest, NoSanitisedFragmentRunsScriptAndHarmlessMarkupSurvives) {
    const char* const attacks[] = {
        "<script>window.__xss = 1</script>",
        "<img src=x onerror=\"window.__xss = 1\">",
        "<svg onload=\"window.__xss = 1\"><circle r=1 /></svg>",
        "<a id=x href=\"javascript:window.__xss = 1\">j</a><script>document.getElementById('x').click()</script>",
        "<a href=\"data:text/html,<script>parent.__xss = 1</script>\">d</a>",
        "<iframe srcdoc=\"<script>parent.__xss = 1</script>\"></iframe>",
        "<meta http-equiv=\"refresh\" content=\"0;url=javascript:window.__xss = 1\">",
        "<base href=\"javascript:window.__xss = 1//\"><a href=\"x\">rel</a>",
        "<form action=\"javascript:window.__xss = 1\"><button id=go>go</button></form>",
        "<div id=\"__summary_root\" onmouseover=\"window.__xss = 1\">inner</div>",
        "<div><p><b><script>window.__xss = 1</script></div></p>",
        "<scr<script>ipt>window.__xss = 1</scr</script>ipt>",
        "<<img src=x onerror=window.__xss=1//>",
        "<style>@import 'javascript:window.__xss=1';</style><p style=\"background:url(javascript:window.__xss=1)\">",
        "<details open ontoggle=\"window.__xss = 1\"><summary>s</summary></details>",
    };
    const auto theme = themeOf(vondi::Brightness::light);
    const int64_t id = showPage(vondi::summaryHtmlDocument(theme, "", {}, true, 0), {});
    for (const char* attack : attacks) {
        SCOPED_TRACE(attack);
        const std::string fragment = std::string("<h2 class='scope-root'>Keep</h2>") + attack + "<b>ok</b>";
        const size_t from = events_.size();
        testing_support::runUntilComplete(
            client_->loadHtml(id, vondi::summaryHtmlDocument(theme, vondi::sanitizeSummaryHtml(fragment), {}, true, 0)));
        ASSERT_TRUE(waitFor(is(id, Type::loadFinished), from));
        eval(id, "var go = document.getElementById('go'); if (go) go.click(); 1");
        testing_support::pumpUntilIdle();
        EXPECT_EQ(eval(id, "typeof window.__xss"), "undefined");
        EXPECT_EQ(eval(id, "document.querySelector('#__summary_root h2.scope-root').textContent"), "Keep");
        EXPECT_EQ(eval(id, "Array.prototype.map.call(document.querySelectorAll('#__summary_root b'), "
                           "function (b) { return b.textContent; }).pop()"),
                  "ok");
        EXPECT_EQ(eval(id, "document.querySelectorAll('[id=__summary_root]').length"), "1");
    }
}

}  // namespace
