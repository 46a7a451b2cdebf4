#pragma once

#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

// A backend environment. Wraps the enumeration so that values read like
// `ConfigEnvironment::dev` and still carry their persisted text and label.
class ConfigEnvironment {
public:
    enum Value : int { dev, test, prod, devbox1, devbox2, devbox3 };

    constexpr ConfigEnvironment(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }

    // What is persisted and compared ("dev", "test", "prod", "devbox1"…).
    std::string_view value() const;
    // What the environment selector shows.
    std::string_view label() const;
    bool isDeveloperMachine() const { return v_ >= devbox1; }

    // All values in declaration order.
    static const std::array<ConfigEnvironment, 6>& values();
    // The first value whose text equals the given one exactly; none otherwise.
    static std::optional<ConfigEnvironment> fromValue(std::optional<std::string_view> text);

private:
    Value v_;
};

// The identity service of one class of environment: its pools and addresses.
struct IdentityDeployment {
    std::string region;
    std::string userPoolId;
    std::string appClientId;
    std::string identityPoolId;
    // The user pool's JSON endpoint ("https://…/"); plain http only to loopback.
    std::string serviceUrl;
    // Origin of the hosted sign-in page (authorize and token endpoints).
    std::string hostedDomain;
    // The identity pool (storage credentials): its region and JSON endpoint
    // ("https://…/"); plain http only to loopback.
    std::string identityPoolRegion;
    std::string identityPoolServiceUrl;
};

// A named transfer target: a bucket and its region.
struct StorageTarget {
    std::string bucket;
    std::string region;

    bool operator==(const StorageTarget&) const = default;
};

// The object storage of one class of environment.
struct StorageDeployment {
    StorageTarget defaultTarget;  // "Default"
    StorageTarget data;           // "data"
    // The storage client's region.
    std::string region;
    // Empty: the service's own address per bucket and region; otherwise the
    // base address buckets are paths under (https, plain http only to loopback).
    std::string endpoint;
};

// The addresses that depend on the deployment, filled from the build's cache
// variables (see config/CMakeLists.txt). Tests replace them to point every
// environment at a loopback server.
struct DeploymentSettings {
    struct DeveloperMachine {
        std::string host;  // the machine's host name; the REST base is http://host:28082
    };

    std::string testWebAppUrl;
    std::string testRestUrl;
    std::string prodWebAppUrl;
    std::string prodRestUrl;
    std::string testBucket;
    std::string prodBucket;
    std::array<DeveloperMachine, 3> developerMachines;
    // The environment fixed when the program is built; empty in the standard build.
    std::string buildEnvironment;
    // Production pools; the test pools serve the test, development and developer-machine environments.
    IdentityDeployment prodIdentity;
    IdentityDeployment testIdentity;
    // Object storage, paired with the pools above.
    StorageDeployment prodStorage;
    StorageDeployment testStorage;
    // The program's own redirect addresses of the hosted page (custom scheme).
    std::string customSchemeSignIn;
    std::string customSchemeSignOut;
    // Port of the loopback "/auth/callback" the hosted page returns to; the
    // identity service knows it by this number. 0 listens on any free port
    // (the loopback fakes accept any).
    int signInCallbackPort = 48000;

    // The product web site (scheme and host, no trailing slash) and the path
    // of its privacy page, which every sign-in page links to.
    std::string websiteUrl;
    std::string privacyPolicyPath;
    // The help wiki the shell's "Wiki" entries open.
    std::string wikiUrl;
    // Hosts (lower case, no scheme) an update feed's links may point at: the
    // product's web domain, its production and test API hosts, and the web
    // hosts of the two stores.
    std::string updateWebHost;
    std::string updateProdApiHost;
    std::string updateTestApiHost;
    std::string playStoreHost;
    std::string appStoreHost;

    // A service on this machine that every environment goes to in place of
    // a deployment (the local demo service), named as the window shows it;
    // empty for a deployment.
    std::string localServiceName;
    // What the local service says to sign in with, for the sign-in page; empty for none.
    std::string localServiceSignIn;

    static DeploymentSettings fromBuild();
    // These settings with every environment sent to the loopback service a
    // local-service description names (the loopback fakes write one when
    // they serve on their own): its REST base, identity pools and storage,
    // and the class of environment it stands for ("environment": "test",
    // the default, or "prod"), which no stored choice overrides.
    // Throws std::invalid_argument for a description that is not an object,
    // lacks an address, or names an address off the loopback host or of
    // another scheme than http and https: the token never leaves the machine.
    DeploymentSettings withLocalService(const Json& description) const;
};

// The identity document of the selected environment.
struct IdentityConfiguration {
    enum class Document { production, test, development };

    Document document = Document::production;
    IdentityDeployment pools;
    std::string authenticationFlow = "USER_SRP_AUTH";
    std::string mfa = "OFF";
    std::vector<std::string> mfaTypes{"SMS"};
    int passwordMinLength = 8;
    std::string usernameAttribute = "EMAIL";
    std::string verification = "EMAIL";
    std::vector<std::string> signInRedirects;
    std::vector<std::string> signOutRedirects;
    std::vector<std::string> scopes{"openid", "email", "profile", "aws.cognito.signin.user.admin"};
    // "GOOGLE", "APPLE" where the document offers them.
    std::vector<std::string> socialProviders;
    // Object storage: the transfer targets, and the storage client's bucket
    // (Config::bucket()) in the storage region.
    StorageDeployment storage;
    std::string storageBucket;
    std::string storageAccessLevel = "private";

    // The loopback "/auth/callback" of the sign-in list, where the desktop program listens.
    std::optional<std::string> loopbackCallback() const;
};

// Which backend environment is in use and its addresses. Class-level only.
class Config {
public:
    static constexpr const char* backendOverrideKey = "quillory_backend_environment_override";
    static constexpr const char* backendSelectorVisibleKey = "quillory_backend_environment_selector_visible";
    static constexpr int devRestPort = 28082;
    static constexpr int devWebAppPort = 48000;

    Config() = delete;

    // REST base of the selected environment (scheme, host, port; no trailing
    // slash). Read on every call so a switch applies to the next request.
    static std::string goRestUrl();
    static std::string webAppUrl();
    static std::string updateMetadataUrl();
    static bool isTest();
    static bool isProduction();
    static bool isDevelopment();
    static std::string bucket();
    // The help wiki of the deployment (the same for every environment).
    static std::string wikiUrl();
    // The three hosts an update download may come from (web domain, production
    // and test API hosts), the same for every environment.
    static std::array<std::string, 3> trustedUpdateHosts();
    static std::string playStoreHost();
    static std::string appStoreHost();
    // Production document for production (or nothing configured), test for
    // test-flagged environments, development otherwise.
    static IdentityConfiguration identityConfiguration();

    // The build-time environment if it names one, else the override.
    static std::optional<ConfigEnvironment> configuredBackend();
    static ConfigEnvironment selectedEnvironment();
    static std::optional<ConfigEnvironment> backendOverride();
    static bool backendSelectorVisible();
    // The local service's name when one is in use, else empty.
    static const std::string& localServiceName();
    // The local service's own sign-in hint ("Sign in as ..."), else empty.
    static const std::string& localServiceSignIn();
    // The environment variable naming a local-service description file.
    static constexpr const char* localServiceVariable = "QUILLORY_LOCAL_SERVICE";

    // Reads both persisted keys into memory; store errors reach the caller.
    static engine::Future<void> loadBackendOverride();
    // Persists or clears the override; it becomes current only after the write.
    static engine::Future<void> setBackendOverride(std::optional<ConfigEnvironment> environment);
    static engine::Future<void> setBackendSelectorVisible();

    // "[Startup] goRestUrl=… isProduction=… isTest=… backendOverride=…",
    // which start-up writes with logInfo.
    static std::string startupLine();

    static const DeploymentSettings& deploymentSettings();
    static void setDeploymentSettings(DeploymentSettings settings);
    // Back to the build's settings, no override, selector hidden (tests).
    static void resetForTesting();
};

}  // namespace vondi
