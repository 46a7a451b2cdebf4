#pragma once

// A signed-in session against a loopback backend that lists assessments per
// user (by the "userEmail" of the request), with holders watched the way the
// dashboard watches them.

#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quillory::lists_testing {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// The records' ids, in order.
template <typename T>
std::vector<std::string> idsOf(const std::vector<std::shared_ptr<T>>& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record->id);
    return ids;
}

// One assessment as the server lists it.
inline Json assessmentJson(const std::string& id, const std::string& status = "SUCCEEDED",
                           const std::string& createdAt = "2026-01-01T00:00:00Z",
                           std::vector<std::string> reportIds = {}) {
    Json assessment = Json::object({{"id", id}, {"status", status}, {"createdAt", createdAt}});
    if (!reportIds.empty()) {
        Json reports = Json::array();
        for (const auto& reportId : reportIds) {
            reports.push_back(Json::object({{"id", reportId}, {"assessment", Json::object({{"id", id}})}}));
        }
        assessment["reports"] = std::move(reports);
    }
    return assessment;
}

// count assessments "<prefix>1".. with creation times one minute apart.
inline std::vector<Json> numberedAssessments(const std::string& prefix, int count) {
    std::vector<Json> out;
    for (int i = 1; i <= count; ++i) {
        char created[32];
        std::snprintf(created, sizeof created, "2026-01-01T%02d:%02d:00Z", (i / 60) % 24, i % 60);
        out.push_back(assessmentJson(prefix + std::to_string(i), "SUCCEEDED", created));
    }
    return out;
}

class ListsTest : public vondi::session_testing::SessionTest {
protected:
    // The assessments of each user, by e-mail.
    std::map<std::string, std::vector<Json>> assessmentsOf;
    // A server that ignores "offset" and always answers the first page.
    bool ignoreOffset = false;
    // Listings for these e-mails are held until released.
    std::set<std::string> holdListingsFor;
    // Every listing answers 500 while set.
    bool failListings = false;
    std::vector<engine::Subscription> keep;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            const std::string email = body.value("userEmail", std::string());
            if (holdListingsFor.count(email)) return Reply::never();
            if (failListings) return Reply::json(500, Json::object({{"message", "listing down"}}));
            const auto& all = assessmentsOf[email];
            const std::size_t first = static_cast<std::size_t>(body["first"].get<std::int64_t>());
            const std::size_t offset = ignoreOffset ? 0 : static_cast<std::size_t>(body["offset"].get<std::int64_t>());
            Json page = Json::array();
            for (std::size_t i = offset; i < all.size() && i < offset + first; ++i) page.push_back(all[i]);
            return Reply::json(200, page);
        });
    }

    void TearDown() override {
        keep.clear();
        SessionTest::TearDown();
    }

    void signInAnn() { signIn(account("cognito-ann", "ann@example.com")); }

    // Another user signs in over the current one; waits for their record.
    void switchTo(const std::string& cognitoId, const std::string& email, const std::string& userId) {
        identity->signIn(account(cognitoId, email));
        ASSERT_TRUE(testing_support::pumpUntil([&] {
            const vondi::UserPtr* user = container->read(vondi::authControllerProvider).valueOrNull();
            return user && *user && (*user)->id == userId;
        }));
    }

    template <typename P>
    void watch(const P& provider) {
        keep.push_back(container->listen(provider, [](const auto&) {}));
    }

    // Offsets of the listing requests, in order.
    std::vector<long> listingOffsets() const {
        std::vector<long> offsets;
        for (const auto& request : requests("POST", "/go-api/assessments")) {
            offsets.push_back(Json::parse(request.body)["offset"].get<long>());
        }
        return offsets;
    }

    // Waits until the holder has settled with a value (not loading).
    template <typename P>
    auto settledValue(const P& provider) {
        EXPECT_TRUE(testing_support::pumpUntil([&] {
            const auto& state = container->read(provider);
            return !state.isLoading() && (state.hasValue() || state.hasError());
        }));
        return container->read(provider);
    }
};

}  // namespace quillory::lists_testing
