#pragma once

// The signed-in session over a loopback backend, as the files, records,
// property, claim and policy holders are tested.

#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"

#include "engine/state/scopes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory::files_testing {

using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

class SignedInTest : public vondi::session_testing::SessionTest {
protected:
    std::vector<engine::Subscription> keep;
    // The calling screen's handle on the container.
    std::optional<engine::ListenerScope> screen;

    void SetUp() override {
        SessionTest::SetUp();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodBucket = "test-bucket";
        vondi::Config::setDeploymentSettings(settings);
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
    }
    void TearDown() override {
        keep.clear();
        screen.reset();
        SessionTest::TearDown();
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }
    // Bob takes over the session without Ann signing out first.
    void switchToBob() {
        identity->signIn(account("cognito-bob", "bob@example.com"));
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            const auto* user = container->read(vondi::authControllerProvider).valueOrNull();
            return user && *user && (*user)->id == "u-bob";
        }));
    }

    engine::Ref screenRef() {
        if (!screen) screen.emplace(*container);
        return screen->ref();
    }

    template <typename L>
    void watch(const L& listenable) {
        keep.push_back(container->listen(listenable, [](const auto&) {}));
    }
    bool pumpUntil(const std::function<bool()>& done) { return testing_support::pumpUntil(done); }

    // "METHOD path" of every request but the session's own.
    std::vector<std::string> requestLines() const {
        std::vector<std::string> out;
        for (const auto& request : backend.requests()) {
            if (request.path.rfind("/go-api/users", 0) == 0 || request.path.rfind("/go-api/account", 0) == 0 ||
                request.path.rfind("/go-api/logs", 0) == 0) {
                continue;
            }
            out.push_back(request.method + " " + request.path);
        }
        return out;
    }
    // Whether any log record holds the text anywhere.
    bool anyRecordHolds(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace quillory::files_testing
