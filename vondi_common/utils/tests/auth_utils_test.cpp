#include "vondi_common/utils/auth_utils.h"
#include "testing/locales.h"
#include "vondi_common/utils/text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using vondi::AuthProvider;
using vondi::normalizeAuthEmail;
using vondi::socialProvidersFromCloudConfig;

namespace {

// A configuration whose provider list is `providers` (raw JSON text).
std::string configWith(const std::string& providers) {
    return R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{"Auth":{"Default":{"authenticationFlowType":"USER_SRP_AUTH",)"
           R"("socialProviders":)" +
           providers + "}}}}}}";
}

TEST(SocialProviders, ReadTheListAppleFirst) {
    using enum AuthProvider;
    const struct {
        std::string config;
        std::vector<AuthProvider> expected;
    } cases[] = {
        {configWith(R"(["GOOGLE", "APPLE"])"), {apple, google}},
        {configWith(R"(["facebook", "Google", "SIGN_IN_WITH_APPLE", "LOGIN_WITH_AMAZON"])"),
         {apple, facebook, google, amazon}},
        {configWith(R"(["amazon", "apple", "google", "apple"])"), {apple, apple, amazon, google}},
        {configWith(R"(["GITHUB", "", "google"])"), {google}},
        // Elements that are no text are read in their text form and match nothing.
        {configWith(R"([1, null, true, {"name":"google"}, ["apple"], "FACEBOOK"])"), {facebook}},
        {configWith("[]"), {}},
        {configWith("null"), {}},
        {configWith(R"("GOOGLE")"), {}},
        {configWith(R"({"0":"GOOGLE"})"), {}},
        {R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{"Auth":{"Default":{}}}}}})", {}},
        {R"({"auth":{"plugins":{"awsCognitoAuthPlugin":{"Auth":null}}}})", {}},
        {R"({"auth":{"plugins":[{"awsCognitoAuthPlugin":{}}]}})", {}},
        {R"({"auth":"none"})", {}},
        {R"(["GOOGLE"])", {}},
        {"{", {}},
        {"", {}},
        {"not json at all", {}},
        {configWith(R"(["GOOGLE"])") + "trailing", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(socialProvidersFromCloudConfig(c.config), c.expected);
    }
}

TEST(SocialProviders, ADeeplyNestedDocumentGivesNoneWithoutFailing) {
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_TRUE(socialProvidersFromCloudConfig(deep).empty());
}

TEST(NormalizeAuthEmail, TrimsAndLowerCasesOnly) {
    const struct {
        std::string typed;
        std::string expected;
    } cases[] = {
        {"  Ann.Lee@Example.COM \t\n", "ann.lee@example.com"},
        {"ann@example.com", "ann@example.com"},
        {"An n@Ex ample.com", "an n@ex ample.com"},  // inner blanks stay
        {"no-at-sign", "no-at-sign"},                // no check of the form
        {"\xC2\xA0JÖRG@EXAMPLE.DE\xE3\x80\x80", "j\xC3\xB6rg@example.de"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(normalizeAuthEmail(c.typed), c.expected);
    }
}

TEST(LowerCaseForMatching, IsTheSameInATurkishLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(testing_support::providePrivateLocale("tr_TR"));
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr);
    EXPECT_EQ(vondi::lowerCaseForMatching("INFO@IBM.COM"), "info@ibm.com");
    EXPECT_EQ(vondi::lowerCaseForMatching("\xC4\xB0"), "i\xCC\x87");  // capital I with dot above
    EXPECT_EQ(vondi::lowerCaseForMatching("\xCE\xA3\xCE\x9F"), "\xCF\x83\xCE\xBF");
    // Invalid UTF-8 keeps its bytes; only ASCII letters change.
    EXPECT_EQ(vondi::lowerCaseForMatching("AB\xFF\xC4"), "ab\xFF\xC4");
    std::setlocale(LC_ALL, before.c_str());
}

}  // namespace
