/*
 * Checks how Config turns a stored choice of environment and a set of deployment settings into
 * addresses, flags and an identity document. Preferences and Config both hold process-wide state,
 * so the fixture puts known settings and an in-memory store in place before each test and clears
 * them afterwards. A test then writes a key or calls a setter, drives the returned future to its
 * end with runUntilComplete, and reads the result through Config's getters. Text written straight
 * to the store stays unseen until loadBackendOverride has run. The last tests replace the settings
 * with those made from a local-service description.
 */
#include "vondi_common/config/config.h"
#include "vondi_common/utils/preferences.h"
#include "testing/loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using testing_support::runUntilComplete;
using vondi::Config;
using vondi::ConfigEnvironment;
using vondi::Preferences;

namespace {

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { freshStart(); }
    // Both the preferences instance and Config's settings outlive the fixture, so whatever a test
    // left there would leak into the next one.
    void TearDown() override {
        Preferences::setInstance(nullptr);
        Config::resetForTesting();
    }

    // Empty store, settings pointed at known addresses, nothing loaded.
    void freshStart(bool keepStore = false) {
        // The reset must come before the settings are read below, so that each start edits the
        // build's settings and not those of an earlier case. It also forgets the loaded override
        // and selector flag, which makes keepStore behave like a restart: memory is lost, stored
        // keys remain.
        Config::resetForTesting();
        if (!keepStore) store_ = Preferences::inMemory();
        // Plain auto makes a copy of the returned const reference; the edits below take effect
        // only once setDeploymentSettings installs them.
        auto settings = Config::deploymentSettings();
        settings.testWebAppUrl = "https://app.test.example";
        settings.testRestUrl = "https://api.test.example";
        settings.prodWebAppUrl = "https://app.example";
        settings.prodRestUrl = "https://api.example/";  // a trailing slash is dropped
        settings.testBucket = "test-bucket";
        settings.prodBucket = "prod-bucket";
        settings.developerMachines[1].host = "box-two.localhost";
        Config::setDeploymentSettings(settings);
        Preferences::setInstance(store_);
    }

    // Writes raw text past setBackendOverride, which accepts only known environments. This is how
    // a case can plant "Prod" or an empty text.
    void persistOverride(const std::string& text) {
        runUntilComplete(store_->setString(Config::backendOverrideKey, text));
    }

    // Shared with the installed Preferences instance, so a test can look at the very keys Config
    // reads and writes.
    std::shared_ptr<Preferences> store_ = Preferences::inMemory();
};

TEST_F(ConfigTest, PersistedOverrideSelectsTheEnvironment) {
    struct Case {
        std::optional<std::string> persisted;
        std::optional<ConfigEnvironment> loaded;
        std::string restUrl;
        std::string webAppUrl;
        bool isTest;
        bool isProduction;
        bool isDevelopment;
        std::string bucket;
    };
    // Text that names no environment loads as no override and ends at production, just like a
    // missing key. The devbox2 case mixes sources: its REST base is the machine's own, while its
    // web address and bucket are those of test, and it counts as test and not as development.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "https://api.example", "https://app.example", false, true, false, "prod-bucket"},
        {"prod", ConfigEnvironment::prod, "https://api.example", "https://app.example", false, true, false,
         "prod-bucket"},
        {"Prod", std::nullopt, "https://api.example", "https://app.example", false, true, false, "prod-bucket"},
        {"", std::nullopt, "https://api.example", "https://app.example", false, true, false, "prod-bucket"},
        {"dev", ConfigEnvironment::dev, "http://127.0.0.1:28082", "http://127.0.0.1:48000", false, false, true,
         "test-bucket"},
        {"test", ConfigEnvironment::test, "https://api.test.example", "https://app.test.example", true, false, false,
         "test-bucket"},
        {"devbox2", ConfigEnvironment::devbox2, "http://box-two.localhost:28082", "https://app.test.example", true,
         false, false, "test-bucket"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.persisted.value_or("<no key>"));
        // Each case needs an empty store, or a key written by the case before could be loaded in
        // its place.
        freshStart();
        if (c.persisted) persistOverride(*c.persisted);
        runUntilComplete(Config::loadBackendOverride());

        EXPECT_EQ(Config::backendOverride(), c.loaded);
        EXPECT_EQ(Config::goRestUrl(), c.restUrl);
        EXPECT_EQ(Config::webAppUrl(), c.webAppUrl);
        EXPECT_EQ(Config::updateMetadataUrl(), c.restUrl + "/go-api/update-metadata");
        EXPECT_EQ(Config::isTest(), c.isTest);
        EXPECT_EQ(Config::isProduction(), c.isProduction);
        EXPECT_EQ(Config::isDevelopment(), c.isDevelopment);
        EXPECT_EQ(Config::bucket(), c.bucket);
    }
}

TEST_F(ConfigTest, SettingTheOverridePersistsItAndNoneRemovesTheKey) {
    runUntilComplete(Config::setBackendOverride(ConfigEnvironment::dev));
    // Read from the store itself, since the getters would show the new value even if only memory
    // had changed.
    EXPECT_EQ(runUntilComplete(store_->getString(Config::backendOverrideKey)), "dev");
    EXPECT_EQ(Config::goRestUrl(), "http://127.0.0.1:28082");
    EXPECT_EQ(Config::startupLine(),
              "[Startup] goRestUrl=http://127.0.0.1:28082 isProduction=false isTest=false backendOverride=dev");

    runUntilComplete(Config::setBackendOverride(std::nullopt));
    // No value here means the key is gone; a key left with an empty text would come back as "".
    EXPECT_EQ(runUntilComplete(store_->getString(Config::backendOverrideKey)), std::nullopt);
    // Loading again proves that the cleared state comes from the store and not just from what the
    // setter left in memory.
    runUntilComplete(Config::loadBackendOverride());
    EXPECT_EQ(Config::backendOverride(), std::nullopt);
    EXPECT_EQ(Config::startupLine(),
              "[Startup] goRestUrl=https://api.example isProduction=true isTest=false backendOverride=default");
}

TEST_F(ConfigTest, SelectorVisibilityIsPersistedAndLoaded) {
    runUntilComplete(Config::loadBackendOverride());
    EXPECT_FALSE(Config::backendSelectorVisible());
    runUntilComplete(Config::setBackendSelectorVisible());
    EXPECT_TRUE(Config::backendSelectorVisible());
    EXPECT_EQ(runUntilComplete(store_->getBool(Config::backendSelectorVisibleKey)), true);

    // Same store, memory cleared: the true value expected below can only have come from the
    // persisted key.
    freshStart(/*keepStore=*/true);
    runUntilComplete(Config::loadBackendOverride());
    EXPECT_TRUE(Config::backendSelectorVisible());
}

TEST_F(ConfigTest, TheBuildTimeEnvironmentWinsOverTheOverride) {
    auto settings = Config::deploymentSettings();
    settings.buildEnvironment = "test";
    Config::setDeploymentSettings(settings);
    // The setter still accepts and keeps an override while a build-time environment is in force;
    // it just has no effect on the selection yet.
    runUntilComplete(Config::setBackendOverride(ConfigEnvironment::dev));
    EXPECT_EQ(Config::selectedEnvironment(), ConfigEnvironment::test);
    EXPECT_EQ(Config::goRestUrl(), "https://api.test.example");

    // A build-time name that matches nothing leaves the choice to the override.
    settings.buildEnvironment = "staging";
    // Installing new settings leaves the override in memory untouched, so dev, set earlier, takes
    // over without another load.
    Config::setDeploymentSettings(settings);
    EXPECT_EQ(Config::selectedEnvironment(), ConfigEnvironment::dev);
}

TEST_F(ConfigTest, StoreFailuresReachTheCallerAndLeaveTheStateAlone) {
    // GLib replaces the six X's with a unique suffix and hands back an allocated string, which
    // must be released with g_free once the path has copied it.
    gchar* raw = g_dir_make_tmp("config-XXXXXX", nullptr);
    const std::filesystem::path dir = raw;
    g_free(raw);
    // A regular file stands where the preferences path needs a directory, so the write fails
    // whatever rights the user running the tests has.
    std::ofstream(dir / "blocker") << "x";
    Preferences::setInstance(std::make_shared<Preferences>(dir / "blocker" / "preferences.json"));

    EXPECT_THROW(runUntilComplete(Config::setBackendOverride(ConfigEnvironment::dev)), vondi::PreferencesException);
    // The override becomes current only after a successful write, so the failed one must leave
    // none set and the production address in use.
    EXPECT_EQ(Config::backendOverride(), std::nullopt);
    EXPECT_EQ(Config::goRestUrl(), "https://api.example");
    EXPECT_THROW(runUntilComplete(Config::setBackendSelectorVisible()), vondi::PreferencesException);
    EXPECT_FALSE(Config::backendSelectorVisible());

    // An unclosed array is not valid JSON, and the load must report that instead of treating the
    // store as empty. The temporary stream closes at the end of the statement, so the text is on
    // disk before it is read.
    std::ofstream(dir / "broken.json") << "[1,";
    Preferences::setInstance(std::make_shared<Preferences>(dir / "broken.json"));
    EXPECT_THROW(runUntilComplete(Config::loadBackendOverride()), vondi::PreferencesException);
    std::filesystem::remove_all(dir);
}

TEST_F(ConfigTest, EachClassOfEnvironmentGetsItsIdentityDocument) {
    auto settings = Config::deploymentSettings();
    settings.prodIdentity.userPoolId = "eu-west-2_Prod";
    settings.testIdentity.userPoolId = "eu-west-2_Test";
    settings.prodStorage.data = {"prod-data", "ap-southeast-2"};
    settings.testStorage.data = {"test-data", "ap-southeast-2"};
    Config::setDeploymentSettings(settings);
    using Document = vondi::IdentityConfiguration::Document;
    struct Case {
        std::optional<ConfigEnvironment> selected;
        Document document;
        std::string pool;
        std::vector<std::string> social;
        std::optional<std::string> webCallback;
        std::string dataBucket;
    };
    const std::vector<std::string> both{"GOOGLE", "APPLE"};
    const Case cases[] = {
        {std::nullopt, Document::production, "eu-west-2_Prod", both, "https://app.example/auth/callback", "prod-data"},
        {ConfigEnvironment::prod, Document::production, "eu-west-2_Prod", both, "https://app.example/auth/callback",
         "prod-data"},
        {ConfigEnvironment::test, Document::test, "eu-west-2_Test", {}, "https://app.test.example/auth/callback",
         "test-data"},
        {ConfigEnvironment::devbox2, Document::test, "eu-west-2_Test", {}, "https://app.test.example/auth/callback",
         "test-data"},
        {ConfigEnvironment::dev, Document::development, "eu-west-2_Test", both, std::nullopt, "test-data"},
    };
    for (const auto& c : cases) {
        // No load is needed, because the setter makes the choice current as soon as its write
        // succeeds. Passing none clears the previous choice.
        runUntilComplete(Config::setBackendOverride(c.selected));
        const auto document = Config::identityConfiguration();
        SCOPED_TRACE(c.pool + (c.selected ? std::string(c.selected->value()) : "none"));
        EXPECT_EQ(document.document, c.document);
        EXPECT_EQ(document.pools.userPoolId, c.pool);
        EXPECT_EQ(document.socialProviders, c.social);
        EXPECT_EQ(document.loopbackCallback(), "http://127.0.0.1:48000/auth/callback");
        const auto& redirects = document.signInRedirects;
        // The custom scheme address comes from the build's settings, so it is compared with them
        // and not with a literal; its place in the list is left open.
        EXPECT_NE(std::find(redirects.begin(), redirects.end(), settings.customSchemeSignIn), redirects.end());
        // Three redirects are common to all the cases; a web callback makes four and must come
        // last, which the next check relies on.
        EXPECT_EQ(redirects.size(), c.webCallback ? 4u : 3u);
        if (c.webCallback) EXPECT_EQ(redirects.back(), *c.webCallback);
        EXPECT_EQ(document.scopes,
                  (std::vector<std::string>{"openid", "email", "profile", "aws.cognito.signin.user.admin"}));
        EXPECT_EQ(document.passwordMinLength, 8);
        // Storage follows the pools; the client's bucket is the configured bucket.
        EXPECT_EQ(document.storage.data.bucket, c.dataBucket);
        EXPECT_EQ(document.storageBucket, Config::bucket());
        EXPECT_EQ(document.storageAccessLevel, "private");
    }
}

TEST(ConfigEnvironmentValues, FromValueMatchesExactly) {
    EXPECT_EQ(ConfigEnvironment::fromValue("test"), ConfigEnvironment::test);
    EXPECT_EQ(ConfigEnvironment::fromValue("devbox3"), ConfigEnvironment::devbox3);
    EXPECT_EQ(ConfigEnvironment::fromValue("TEST"), std::nullopt);
    EXPECT_EQ(ConfigEnvironment::fromValue(""), std::nullopt);
    EXPECT_EQ(ConfigEnvironment::fromValue(std::nullopt), std::nullopt);
    EXPECT_EQ(ConfigEnvironment(ConfigEnvironment::prod).label(), "Production");
    // A new environment changes this count, and values() keeps declaration order, so dev stays
    // first.
    ASSERT_EQ(ConfigEnvironment::values().size(), 6u);
    EXPECT_EQ(ConfigEnvironment::values()[0], ConfigEnvironment::dev);
}

}  // namespace

namespace {

// A complete, valid description that the tests below alter one key at a time. Most services have a
// port of their own, so an address landing in the wrong field would show. It names no
// "environment", which leaves the default, test.
vondi::Json localService() {
    return vondi::Json::object({{"name", "Local demo service"},
                                {"restUrl", "http://127.0.0.1:41000/"},
                                {"identityUrl", "http://127.0.0.1:41001/"},
                                {"hostedDomain", "http://127.0.0.1:41001"},
                                {"identityPoolUrl", "http://127.0.0.1:41002"},
                                {"storageUrl", "http://127.0.0.1:41003"},
                                {"userPoolId", "eu-west-2_Local"},
                                {"appClientId", "local-client"},
                                {"identityPoolId", "eu-west-2:local"},
                                {"bucket", "local-files"}});
}

// Every environment, whatever was stored, goes to the local service; its name is the window's.
TEST_F(ConfigTest, ALocalServiceTakesEveryEnvironment) {
    // On its own this choice would send REST calls to box-two.localhost:28082, so the checks below
    // show that the local service overrides it.
    runUntilComplete(Config::setBackendOverride(ConfigEnvironment::devbox2));
    // withLocalService leaves the current settings as they are and returns new ones, which count
    // only once installed.
    Config::setDeploymentSettings(Config::deploymentSettings().withLocalService(localService()));
    EXPECT_EQ(Config::localServiceName(), "Local demo service");
    EXPECT_EQ(Config::goRestUrl(), "http://127.0.0.1:41000");
    const vondi::IdentityConfiguration identity = Config::identityConfiguration();
    EXPECT_EQ(identity.pools.serviceUrl, "http://127.0.0.1:41001/");
    // The description gives this address without a final slash and the result has one, while the
    // REST base above goes the other way and loses its slash.
    EXPECT_EQ(identity.pools.identityPoolServiceUrl, "http://127.0.0.1:41002/");
    EXPECT_EQ(identity.pools.userPoolId, "eu-west-2_Local");
    EXPECT_EQ(identity.storage.endpoint, "http://127.0.0.1:41003");
    EXPECT_EQ(Config::bucket(), "local-files");
    EXPECT_TRUE(Config::isTest()) << "a test service unless it says otherwise";
    vondi::Json production = localService();
    production["environment"] = "prod";
    // Applied on top of settings that already point at a local service: the class of environment
    // changes to production, the address stays.
    Config::setDeploymentSettings(Config::deploymentSettings().withLocalService(production));
    EXPECT_TRUE(Config::isProduction());
    EXPECT_EQ(Config::goRestUrl(), "http://127.0.0.1:41000");
    Config::resetForTesting();
    EXPECT_EQ(Config::localServiceName(), "");
}

// Only this machine's addresses: a description cannot send the token elsewhere.
TEST_F(ConfigTest, ALocalServiceOffThisMachineIsRefused) {
    struct Case {
        const char* key;
        // Held as Json so that a case can supply a wrong type, such as the number 41000, as well
        // as text. Null marks a key to leave out.
        vondi::Json value;
    };
    // Two of these begin with the loopback address yet name another host: in the first it is
    // merely the start of a longer name, in the second it is the user part before the @. Comparing
    // prefixes would therefore accept both. "devbox1" is a valid ConfigEnvironment, but a
    // description may say only "test" or "prod".
    for (const Case& c : std::vector<Case>{{"restUrl", "https://api.example"},
                                           {"restUrl", "http://127.0.0.1.evil.example:80"},
                                           {"identityUrl", "http://127.0.0.1@evil.example/"},
                                           {"storageUrl", "ftp://127.0.0.1:21"},
                                           {"hostedDomain", "127.0.0.1:41001"},
                                           {"identityPoolUrl", ""},
                                           {"restUrl", 41000},
                                           {"environment", "devbox1"},
                                           {"restUrl", nullptr}}) {
        // A fresh copy for every case, so exactly one entry is wrong and the exception can be put
        // down to it.
        vondi::Json description = localService();
        if (c.value.is_null()) description.erase(c.key);
        else description[c.key] = c.value;
        EXPECT_THROW(Config::deploymentSettings().withLocalService(description), std::invalid_argument)
            << c.key << " = " << c.value.dump();
    }
    // The loopback host may also be written as localhost or as a bracketed IPv6 address, with http
    // or https, and with or without a final slash.
    for (const char* host : {"http://localhost:41000", "https://[::1]:41000/"}) {
        vondi::Json description = localService();
        description["restUrl"] = host;
        EXPECT_NO_THROW(Config::deploymentSettings().withLocalService(description)) << host;
    }
    // An empty array is well-formed JSON but not an object, so it is refused with the same
    // exception type as a bad address.
    EXPECT_THROW(Config::deploymentSettings().withLocalService(vondi::Json::array()), std::invalid_argument);
}

}  // namespace
