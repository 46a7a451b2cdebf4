#include "vondi_common/identity/credential_store.h"

#include "testing/loop.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace vondi::identity;
using testing_support::runUntilComplete;

// Against the real Secret Service that scripts/test starts with an unlocked keyring.
TEST(SecretServiceCredentialStoreTest, StoresReadsAndDeletesTheSessionAndTheVersionEntry) {
    GError* error = nullptr;
    GDBusConnection* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error)
                                                                   : nullptr;
    if (!bus) {
        std::string why = error ? error->message : "DBUS_SESSION_BUS_ADDRESS is not set";
        if (error) g_error_free(error);
        GTEST_SKIP() << "No D-Bus session bus (" << why << "); scripts/test runs this under dbus-run-session";
    }
    g_object_unref(bus);

    const std::string scope = credentialScope("eu-west-2_StoreTest", "client-" + std::to_string(g_random_int()));
    SecretServiceCredentialStore store(scope);
    runUntilComplete(store.write(credentialVersionKey, credentialVersionValue), std::chrono::seconds(20));
    runUntilComplete(store.write(credentialSessionKey, R"({"refreshToken":"r"})"));
    EXPECT_FALSE(store.inMemory()) << "the Secret Service did not answer";

    // Another store over the same scope sees what the first one wrote.
    SecretServiceCredentialStore again(scope);
    EXPECT_EQ(runUntilComplete(again.read(credentialVersionKey)), std::optional<std::string>("v1"));
    EXPECT_EQ(runUntilComplete(again.read(credentialSessionKey)), std::optional<std::string>(R"({"refreshToken":"r"})"));
    SecretServiceCredentialStore otherScope(scope + ".other");
    EXPECT_EQ(runUntilComplete(otherScope.read(credentialSessionKey)), std::nullopt);

    runUntilComplete(again.remove(credentialSessionKey));
    runUntilComplete(again.remove(credentialVersionKey));
    runUntilComplete(again.remove(credentialVersionKey));  // absent: still fine
    EXPECT_EQ(runUntilComplete(store.read(credentialSessionKey)), std::nullopt);
    EXPECT_EQ(runUntilComplete(store.read(credentialVersionKey)), std::nullopt);
}

TEST(InMemoryCredentialStoreTest, KeepsEntriesAndCanBeMadeToFail) {
    InMemoryCredentialStore store;
    runUntilComplete(store.write("version", "v1"));
    EXPECT_EQ(runUntilComplete(store.read("version")), std::optional<std::string>("v1"));
    store.setFailing(true);
    EXPECT_THROW(runUntilComplete(store.remove("version")), std::exception);
    store.setFailing(false);
    runUntilComplete(store.remove("version"));
    EXPECT_TRUE(store.entries().empty());
}

}  // namespace
