// Its own program: it points the session bus nowhere before anything in the
// process has connected to it.
#include "vondi_common/identity/credential_store.h"

#include "testing/loop.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace {

using namespace vondi::identity;
using testing_support::runUntilComplete;

TEST(SecretServiceFallbackTest, WithoutASecretServiceTheSessionLivesInMemoryForTheRun) {
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillory-test-bus", TRUE);
    SecretServiceCredentialStore store(credentialScope("eu-west-2_Fallback", "client"));
    runUntilComplete(store.write(credentialSessionKey, "session-text"), std::chrono::seconds(20));
    EXPECT_TRUE(store.inMemory());
    EXPECT_EQ(runUntilComplete(store.read(credentialSessionKey)), std::optional<std::string>("session-text"));
    runUntilComplete(store.remove(credentialSessionKey));
    EXPECT_EQ(runUntilComplete(store.read(credentialSessionKey)), std::nullopt);
}

}  // namespace
