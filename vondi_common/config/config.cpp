/*
 * Decides which backend the program talks to and derives its addresses, buckets and sign-in data
 * from that choice. One process-wide state holds the deployment settings, the stored choice of
 * environment and a flag for the selector. An environment fixed in the settings wins over the
 * stored choice, and with neither the answer is production. Addresses are worked out afresh on
 * each call, so new settings or a new choice show at the next read. A stored choice counts only
 * once loadBackendOverride has finished, and settings made by withLocalService only once passed to
 * setDeploymentSettings.
 */
#include "vondi_common/config/config.h"

#include <stdexcept>

#include "deployment_settings.h"
#include "vondi_common/utils/preferences.h"

#include <fmt/format.h>

namespace vondi {

namespace {

// The resolved addresses of one environment. Both flags false means development; makeConfig's
// callers never set both.
struct EnvironmentConfig {
    std::string webAppUrl;
    std::string goRestUrl;
    std::string updateMetadataUrl;
    bool isTest = false;
    bool isProduction = false;
};

struct ConfigState {
    DeploymentSettings settings = DeploymentSettings::fromBuild();
    // Empty means that no choice is stored. configuredBackend looks at it only when the settings
    // fix no environment.
    std::optional<ConfigEnvironment> backendOverride;
    bool backendSelectorVisible = false;
};

// A function-local static is built on first use, so code that runs during static initialisation
// elsewhere still finds the settings filled. Some getters return references into it, and those see
// the new values after setDeploymentSettings.
ConfigState& state() {
    static ConfigState s;
    return s;
}

std::string withoutTrailingSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

EnvironmentConfig makeConfig(std::string webAppUrl, std::string goRestUrl, bool isTest, bool isProduction) {
    // Built before the return statement moves goRestUrl away; afterwards the string could no
    // longer be relied on.
    std::string update = goRestUrl + "/go-api/update-metadata";
    return {std::move(webAppUrl), std::move(goRestUrl), std::move(update), isTest, isProduction};
}

// The desktop program has no base URI of its own (empty host), so dev is the loopback host.
EnvironmentConfig devConfig() {
    return makeConfig(fmt::format("http://127.0.0.1:{}", Config::devWebAppPort),
                      fmt::format("http://127.0.0.1:{}", Config::devRestPort), false, false);
}

EnvironmentConfig selectedConfig() {
    const auto& s = state().settings;
    const ConfigEnvironment env = Config::selectedEnvironment();
    switch (env) {
        case ConfigEnvironment::dev:
            return devConfig();
        case ConfigEnvironment::test:
            return makeConfig(s.testWebAppUrl, s.testRestUrl, true, false);
        case ConfigEnvironment::prod:
            return makeConfig(s.prodWebAppUrl, s.prodRestUrl, false, true);
        case ConfigEnvironment::devbox1:
        case ConfigEnvironment::devbox2:
        case ConfigEnvironment::devbox3: {
            // The distance from devbox1 is the index: devbox3 gives 2. The three enumerators must
            // stay consecutive and in the same order as developerMachines.
            const auto& machine = s.developerMachines[env - ConfigEnvironment::devbox1];
            // A devbox replaces only the REST address. The web app is the test one and the test
            // flag is set, so identity and bucket are the test ones as well.
            return makeConfig(s.testWebAppUrl, fmt::format("http://{}:{}", machine.host, Config::devRestPort), true,
                              false);
        }
    }
    return makeConfig(s.prodWebAppUrl, s.prodRestUrl, false, true);
}

}  // namespace

// These texts are what setBackendOverride stores and fromValue reads back, so changing one makes
// choices already stored under the old text unreadable.
std::string_view ConfigEnvironment::value() const {
    switch (v_) {
        case dev: return "dev";
        case test: return "test";
        case prod: return "prod";
        case devbox1: return "devbox1";
        case devbox2: return "devbox2";
        case devbox3: return "devbox3";
    }
    return "prod";
}

// Wording for display; nothing in this code parses it, so it can change without touching stored
// choices.
std::string_view ConfigEnvironment::label() const {
    switch (v_) {
        case dev: return "Development";
        case test: return "Test";
        case prod: return "Production";
        case devbox1: return "Devbox 1";
        case devbox2: return "Devbox 2";
        case devbox3: return "Devbox 3";
    }
    return "Production";
}

// fromValue searches this list, so an environment left out of it could be stored but not read
// back.
const std::array<ConfigEnvironment, 6>& ConfigEnvironment::values() {
    static const std::array<ConfigEnvironment, 6> all{dev, test, prod, devbox1, devbox2, devbox3};
    return all;
}

// The match is exact and case-sensitive: "test" is found, "Test" is not. Missing, empty and
// unknown text all give nullopt, which callers treat as no choice.
std::optional<ConfigEnvironment> ConfigEnvironment::fromValue(std::optional<std::string_view> text) {
    if (!text || text->empty()) return std::nullopt;
    for (const auto env : values()) {
        if (env.value() == *text) return env;
    }
    return std::nullopt;
}

// Copies the values compiled in through the QUILLORY_ macros. Fields not assigned here, such as
// signInCallbackPort and the local service texts, keep their defaults.
DeploymentSettings DeploymentSettings::fromBuild() {
    DeploymentSettings s;
    s.testWebAppUrl = QUILLORY_TEST_WEB_APP_URL;
    s.testRestUrl = QUILLORY_TEST_REST_URL;
    s.prodWebAppUrl = QUILLORY_PROD_WEB_APP_URL;
    s.prodRestUrl = QUILLORY_PROD_REST_URL;
    s.testBucket = QUILLORY_TEST_BUCKET;
    s.prodBucket = QUILLORY_PROD_BUCKET;
    // The position matters: the first host belongs to devbox1, as selectedConfig indexes this
    // array by the distance from it.
    s.developerMachines = {{{QUILLORY_DEVBOX1_HOST}, {QUILLORY_DEVBOX2_HOST}, {QUILLORY_DEVBOX3_HOST}}};
    s.buildEnvironment = QUILLORY_BACKEND_ENVIRONMENT;
    // Filled by position, so the order must follow the fields of IdentityDeployment. Several of
    // them are plain texts, and swapping two would still compile.
    s.prodIdentity = {QUILLORY_PROD_IDENTITY_REGION,        QUILLORY_PROD_USER_POOL_ID,
                      QUILLORY_PROD_APP_CLIENT_ID,          QUILLORY_PROD_IDENTITY_POOL_ID,
                      QUILLORY_PROD_IDENTITY_SERVICE_URL,   QUILLORY_PROD_HOSTED_DOMAIN,
                      QUILLORY_PROD_IDENTITY_POOL_REGION,   QUILLORY_PROD_IDENTITY_POOL_SERVICE_URL};
    s.testIdentity = {QUILLORY_TEST_IDENTITY_REGION,        QUILLORY_TEST_USER_POOL_ID,
                      QUILLORY_TEST_APP_CLIENT_ID,          QUILLORY_TEST_IDENTITY_POOL_ID,
                      QUILLORY_TEST_IDENTITY_SERVICE_URL,   QUILLORY_TEST_HOSTED_DOMAIN,
                      QUILLORY_TEST_IDENTITY_POOL_REGION,   QUILLORY_TEST_IDENTITY_POOL_SERVICE_URL};
    // Also by position: default bucket with region, data bucket with region, then the storage
    // region and endpoint. withLocalService builds its StorageDeployment in the same order.
    s.prodStorage = {{QUILLORY_PROD_STORAGE_DEFAULT_BUCKET, QUILLORY_PROD_STORAGE_DEFAULT_REGION},
                     {QUILLORY_PROD_STORAGE_DATA_BUCKET, QUILLORY_PROD_STORAGE_DATA_REGION},
                     QUILLORY_PROD_STORAGE_REGION,
                     QUILLORY_PROD_STORAGE_ENDPOINT};
    s.testStorage = {{QUILLORY_TEST_STORAGE_DEFAULT_BUCKET, QUILLORY_TEST_STORAGE_DEFAULT_REGION},
                     {QUILLORY_TEST_STORAGE_DATA_BUCKET, QUILLORY_TEST_STORAGE_DATA_REGION},
                     QUILLORY_TEST_STORAGE_REGION,
                     QUILLORY_TEST_STORAGE_ENDPOINT};
    s.customSchemeSignIn = QUILLORY_CUSTOM_SCHEME_SIGN_IN;
    s.customSchemeSignOut = QUILLORY_CUSTOM_SCHEME_SIGN_OUT;
    s.websiteUrl = QUILLORY_WEBSITE_URL;
    s.privacyPolicyPath = QUILLORY_PRIVACY_POLICY_PATH;
    s.wikiUrl = QUILLORY_WIKI_URL;
    s.updateWebHost = QUILLORY_UPDATE_WEB_HOST;
    s.updateProdApiHost = QUILLORY_UPDATE_PROD_API_HOST;
    s.updateTestApiHost = QUILLORY_UPDATE_TEST_API_HOST;
    s.playStoreHost = QUILLORY_PLAY_STORE_HOST;
    s.appStoreHost = QUILLORY_APP_STORE_HOST;
    return s;
}

std::string Config::goRestUrl() { return selectedConfig().goRestUrl; }
std::string Config::webAppUrl() { return selectedConfig().webAppUrl; }
std::string Config::updateMetadataUrl() { return selectedConfig().updateMetadataUrl; }

// With nothing configured the answer is false here and true in isProduction, in line with
// selectedEnvironment falling back to production. A devbox answers true.
bool Config::isTest() {
    if (!configuredBackend()) return false;
    return selectedConfig().isTest;
}

bool Config::isProduction() {
    if (!configuredBackend()) return true;
    return selectedConfig().isProduction;
}

// What is left over: only the dev environment has both flags false.
bool Config::isDevelopment() { return !isProduction() && !isTest(); }

std::string Config::wikiUrl() { return state().settings.wikiUrl; }
std::array<std::string, 3> Config::trustedUpdateHosts() {
    const auto& s = state().settings;
    return {s.updateWebHost, s.updateProdApiHost, s.updateTestApiHost};
}
std::string Config::playStoreHost() { return state().settings.playStoreHost; }
std::string Config::appStoreHost() { return state().settings.appStoreHost; }
// Everything but production shares the test bucket, development included.
std::string Config::bucket() { return isProduction() ? state().settings.prodBucket : state().settings.testBucket; }

// Returns the first match, so the order of signInRedirects matters. The custom scheme fails the
// prefix test and the plain local web address the suffix test, which leaves the address with
// signInCallbackPort. A web app address on the loopback host could match too, but it is appended
// later.
std::optional<std::string> IdentityConfiguration::loopbackCallback() const {
    for (const auto& address : signInRedirects) {
        if (address.starts_with("http://127.0.0.1:") && address.ends_with("/auth/callback")) return address;
    }
    return std::nullopt;
}

IdentityConfiguration Config::identityConfiguration() {
    const auto& s = state().settings;
    IdentityConfiguration out;
    const std::string localWeb = fmt::format("http://127.0.0.1:{}", devWebAppPort);
    // These three apply in every environment; the branches below only append, so the loopback
    // callback keeps its place ahead of the web app's.
    out.signInRedirects = {s.customSchemeSignIn, localWeb,
                           fmt::format("http://127.0.0.1:{}/auth/callback", s.signInCallbackPort)};
    out.signOutRedirects = {s.customSchemeSignOut, localWeb};
    if (isProduction()) {
        out.document = IdentityConfiguration::Document::production;
        out.pools = s.prodIdentity;
        out.storage = s.prodStorage;
        out.socialProviders = {"GOOGLE", "APPLE"};
        out.signInRedirects.push_back(s.prodWebAppUrl + "/auth/callback");
        out.signOutRedirects.push_back(s.prodWebAppUrl);
    } else if (isTest()) {
        out.document = IdentityConfiguration::Document::test;
        out.pools = s.testIdentity;
        out.storage = s.testStorage;
        out.signInRedirects.push_back(s.testWebAppUrl + "/auth/callback");
        out.signOutRedirects.push_back(s.testWebAppUrl);
    } else {
        // Development borrows the test pools and storage, offers the same social providers as
        // production, and adds no redirects of its own.
        out.document = IdentityConfiguration::Document::development;
        out.pools = s.testIdentity;
        out.storage = s.testStorage;
        out.socialProviders = {"GOOGLE", "APPLE"};
    }
    out.storageBucket = bucket();
    return out;
}

namespace {

// Reads an address from the description and throws invalid_argument unless it is http or https on
// this machine. The messages name the key, so a faulty description can be corrected.
std::string loopbackAddress(const Json& description, std::string_view key, bool trailingSlash) {
    const Json* value = description.findMember(key);
    if (!value || !value->is_string() || value->get<std::string>().empty()) {
        throw std::invalid_argument("the local service names no " + std::string(key));
    }
    std::string url = value->get<std::string>();
    const auto scheme = url.find("://");
    // An address without "://" gives an empty protocol and is refused just below, so scheme is a
    // real position when scheme + 3 is used. The comparison is case-sensitive.
    const std::string protocol = scheme == std::string::npos ? std::string() : url.substr(0, scheme);
    if (protocol != "http" && protocol != "https") {
        throw std::invalid_argument("the local service's " + std::string(key) + " is not an http address");
    }
    const std::string rest = url.substr(scheme + 3);
    std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.find('@') != std::string::npos) throw std::invalid_argument("the local service's " + std::string(key) + " names a user");
    if (host.starts_with("[")) {
        // An IPv6 host contains colons itself, so it is cut after the bracket: "[::1]:9000" gives
        // "[::1]". Without a closing bracket, npos + 1 wraps to 0, the host becomes empty and the
        // next check refuses it.
        host = host.substr(0, host.find(']') + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host != "127.0.0.1" && host != "localhost" && host != "[::1]") {
        throw std::invalid_argument("the local service's " + std::string(key) + " is not on this machine: " + host);
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    return trailingSlash ? url + "/" : url;
}

// A missing member, a value that is not a string and an empty string all give the fallback, unlike
// loopbackAddress, which throws.
std::string textOf(const Json& description, std::string_view key, std::string fallback) {
    const Json* value = description.findMember(key);
    return value && value->is_string() && !value->get<std::string>().empty() ? value->get<std::string>() : fallback;
}

}  // namespace

// Works on a copy and leaves the running configuration alone, so a description that throws halfway
// changes nothing.
DeploymentSettings DeploymentSettings::withLocalService(const Json& description) const {
    if (!description.is_object()) throw std::invalid_argument("the local service description is not an object");
    DeploymentSettings out = *this;
    const std::string rest = loopbackAddress(description, "restUrl", false);
    // Starts from the production identity, so what the description does not name, such as the
    // regions, keeps the production value.
    IdentityDeployment pools = prodIdentity;
    pools.serviceUrl = loopbackAddress(description, "identityUrl", true);
    pools.hostedDomain = loopbackAddress(description, "hostedDomain", false);
    pools.identityPoolServiceUrl = loopbackAddress(description, "identityPoolUrl", true);
    pools.userPoolId = textOf(description, "userPoolId", pools.userPoolId);
    pools.appClientId = textOf(description, "appClientId", pools.appClientId);
    pools.identityPoolId = textOf(description, "identityPoolId", pools.identityPoolId);
    const std::string storage = loopbackAddress(description, "storageUrl", false);
    const std::string bucket = textOf(description, "bucket", prodBucket);
    const std::string region = textOf(description, "storageRegion", prodStorage.region);
    // Without a dataBucket of its own, the data files go to the main bucket; both use the one
    // region.
    StorageDeployment files{{bucket, region}, {textOf(description, "dataBucket", bucket), region}, region, storage};
    // Production and test get the same local values here and below, so the environment chosen
    // further down changes the flags but not where requests go.
    out.prodRestUrl = out.testRestUrl = rest;
    out.prodWebAppUrl = out.testWebAppUrl = rest;
    out.prodIdentity = out.testIdentity = pools;
    out.prodStorage = out.testStorage = files;
    out.prodBucket = out.testBucket = bucket;
    // The class of environment it stands for (a test service unless it says
    // otherwise), fixed: a stored choice of another never leaves the machine.
    const std::string environment = textOf(description, "environment", "test");
    // The other names would lead past the local service: dev makes selectedConfig use its fixed
    // loopback ports, and a devbox would look up a host in developerMachines, which is emptied
    // below.
    if (environment != "test" && environment != "prod") {
        throw std::invalid_argument("the local service's environment is neither test nor prod: " + environment);
    }
    out.buildEnvironment = environment;
    out.developerMachines = {};
    out.localServiceName = textOf(description, "name", "Local service");
    out.localServiceSignIn = textOf(description, "signIn", "");
    return out;
}

const std::string& Config::localServiceName() { return state().settings.localServiceName; }
const std::string& Config::localServiceSignIn() { return state().settings.localServiceSignIn; }

// The environment in the settings comes first: with "test" there and "prod" stored, the result is
// test. If the settings' text is empty or unknown, the stored choice decides, and that may be
// empty too.
std::optional<ConfigEnvironment> Config::configuredBackend() {
    if (auto fixed = ConfigEnvironment::fromValue(state().settings.buildEnvironment)) return fixed;
    return state().backendOverride;
}

ConfigEnvironment Config::selectedEnvironment() { return configuredBackend().value_or(ConfigEnvironment::prod); }

std::optional<ConfigEnvironment> Config::backendOverride() { return state().backendOverride; }

bool Config::backendSelectorVisible() { return state().backendSelectorVisible; }

// Both reads are awaited before either field is set, so a read that throws leaves the state as it
// was.
engine::Future<void> Config::loadBackendOverride() {
    auto store = Preferences::instance();
    auto text = co_await store->getString(backendOverrideKey);
    auto visible = co_await store->getBool(backendSelectorVisibleKey);
    // Stored text that names no known environment counts as no choice, rather than as an error.
    state().backendOverride = text ? ConfigEnvironment::fromValue(*text) : std::nullopt;
    state().backendSelectorVisible = visible.value_or(false);
}

// Writes the preference first and the memory after it, so a write that throws leaves the running
// choice unchanged. With an environment fixed in the settings the choice is still stored, but
// configuredBackend does not use it.
engine::Future<void> Config::setBackendOverride(std::optional<ConfigEnvironment> environment) {
    auto store = Preferences::instance();
    if (environment) {
        co_await store->setString(backendOverrideKey, std::string(environment->value()));
    } else {
        // No choice is stored as an absent key, which loadBackendOverride reads back as nullopt.
        co_await store->remove(backendOverrideKey);
    }
    state().backendOverride = environment;
}

// Goes one way: it stores true and offers no value to hide the selector again.
engine::Future<void> Config::setBackendSelectorVisible() {
    co_await Preferences::instance()->setBool(backendSelectorVisibleKey, true);
    state().backendSelectorVisible = true;
}

// Prints the stored choice next to the resolved flags, so the two can differ: settings fixed to
// test with nothing stored give isTest=true and backendOverride=default.
std::string Config::startupLine() {
    const auto override = backendOverride();
    return fmt::format("[Startup] goRestUrl={} isProduction={} isTest={} backendOverride={}", goRestUrl(),
                       isProduction(), isTest(), override ? std::string(override->value()) : std::string("default"));
}

const DeploymentSettings& Config::deploymentSettings() { return state().settings; }

// Strips trailing slashes from the four base addresses, since "/go-api/update-metadata" and
// "/auth/callback" are joined on directly. The settings then replace the old ones as a whole.
void Config::setDeploymentSettings(DeploymentSettings settings) {
    settings.testWebAppUrl = withoutTrailingSlash(std::move(settings.testWebAppUrl));
    settings.testRestUrl = withoutTrailingSlash(std::move(settings.testRestUrl));
    settings.prodWebAppUrl = withoutTrailingSlash(std::move(settings.prodWebAppUrl));
    settings.prodRestUrl = withoutTrailingSlash(std::move(settings.prodRestUrl));
    state().settings = std::move(settings);
}

// Resets memory only. Stored preferences stay, so a later loadBackendOverride brings a stored
// choice back.
void Config::resetForTesting() {
    state().settings = DeploymentSettings::fromBuild();
    state().backendOverride.reset();
    state().backendSelectorVisible = false;
}

}  // namespace vondi
