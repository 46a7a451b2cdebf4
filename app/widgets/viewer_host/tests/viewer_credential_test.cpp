#include "app/widgets/viewer_host/tests/host_test_support.h"
#include "app/widgets/viewer_host/viewer_credential.h"
#include "engine/async/clock.h"
#include "testing/jwt_text.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Duration;
using quillory::ViewerCredential;

struct RecordingScope : quillory::ViewerOriginScope {
    void allowOnlyOrigins(std::vector<std::string> otherOrigins) override { origins.push_back(std::move(otherOrigins)); }
    std::vector<std::vector<std::string>> origins;
};

class ViewerCredentialTest : public ::testing::Test {
protected:
    // A token that expires `in` from the virtual clock's now.
    std::string token(const std::string& subject, Duration in) {
        const int64_t exp = (clock_->wallNowMicros() + in.count()) / 1000000;
        return testing_support::unsignedJwt(vondi::Json::object({{"sub", subject}, {"exp", exp}}));
    }

    // A token of "fail" makes that read fail, with the text it was given.
    std::shared_ptr<ViewerCredential> attach(std::deque<std::string> tokens) {
        tokens_ = std::move(tokens);
        credential_ = std::make_shared<ViewerCredential>(
            [this]() -> engine::Future<std::optional<std::string>> {
                ++reads_;
                if (tokens_.empty()) co_return std::nullopt;
                std::string next = tokens_.front();
                tokens_.pop_front();
                if (next == "fail") throw std::runtime_error("refresh refused for " + lastHanded());
                co_return next;
            },
            "https://api.example.test/");
        testing_support::settleOnVirtualClock(*clock_, credential_->attach(scope_, [this](const std::string& value) {
            handed_.push_back(value);
        }));
        return credential_;
    }

    std::string lastHanded() const { return handed_.empty() ? std::string() : handed_.back(); }

    void settle() {
        for (int i = 0; i < 5; ++i) testing_support::pumpUntilIdle();
    }

    host_testing::CapturedLog log_;
    engine::ScopedVirtualClock clock_;
    RecordingScope scope_;
    std::deque<std::string> tokens_;
    int reads_ = 0;
    std::vector<std::string> handed_;
    std::shared_ptr<ViewerCredential> credential_;
};

TEST_F(ViewerCredentialTest, ScopesTheViewToTheRestOriginAndRenewsFiveMinutesBeforeExpiry) {
    const std::string t1 = token("one", std::chrono::hours(1));
    const std::string t2 = token("two", std::chrono::hours(2));
    attach({t1, t2});
    EXPECT_EQ(scope_.origins, (std::vector<std::vector<std::string>>{{"https://api.example.test:443"}}));
    EXPECT_EQ(handed_, std::vector<std::string>{"Bearer " + t1});
    clock_->advance(std::chrono::minutes(55) - std::chrono::seconds(1));
    settle();
    EXPECT_EQ(handed_.size(), 1u);
    clock_->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(handed_, (std::vector<std::string>{"Bearer " + t1, "Bearer " + t2}));
    EXPECT_FALSE(log_.mentions(t1));
    EXPECT_FALSE(log_.mentions(t2));
}

TEST_F(ViewerCredentialTest, AViewerErrorWhileExpiredRenewsOnce) {
    const std::string expired = token("old", -std::chrono::minutes(1));
    const std::string stillExpired = token("older", -std::chrono::seconds(1));
    attach({expired, stillExpired, token("never", std::chrono::hours(1))});
    ASSERT_EQ(reads_, 1);
    credential_->viewerFailed();
    settle();
    credential_->viewerFailed();
    settle();
    EXPECT_EQ(reads_, 2);
    EXPECT_EQ(handed_, (std::vector<std::string>{"Bearer " + expired, "Bearer " + stillExpired}));
    EXPECT_FALSE(log_.mentions(expired));
    EXPECT_FALSE(log_.mentions(stillExpired));
}

TEST_F(ViewerCredentialTest, AFailingTokenSourceIsLoggedWithoutItsTextAndAViewerErrorTriesOnceMore) {
    const std::string t1 = token("one", std::chrono::hours(1));
    const std::string t2 = token("two", std::chrono::hours(2));
    // The first read fails: the view has no value yet, and its error asks once more.
    attach({"fail", t1, "fail", "fail", t2});
    EXPECT_TRUE(handed_.empty());
    credential_->viewerFailed();
    settle();
    EXPECT_EQ(handed_, std::vector<std::string>{"Bearer " + t1});
    // A timed renewal that fails keeps the value the view has.
    clock_->advance(std::chrono::minutes(55));
    settle();
    EXPECT_EQ(reads_, 3);
    EXPECT_EQ(handed_, std::vector<std::string>{"Bearer " + t1});
    // Once it has expired, an error renews once; that read fails too, and the next error does nothing.
    clock_->advance(std::chrono::minutes(5));
    credential_->viewerFailed();
    settle();
    credential_->viewerFailed();
    settle();
    EXPECT_EQ(reads_, 4);
    EXPECT_EQ(handed_, std::vector<std::string>{"Bearer " + t1});
    EXPECT_FALSE(log_.mentions(t1));
    EXPECT_FALSE(log_.mentions("refresh refused"));
}

TEST_F(ViewerCredentialTest, AnErrorWithAFreshTokenRenewsNothing) {
    attach({token("fresh", std::chrono::hours(1)), token("unused", std::chrono::hours(2))});
    credential_->viewerFailed();
    settle();
    EXPECT_EQ(reads_, 1);
}

TEST_F(ViewerCredentialTest, ATokenSourceThatKeepsGivingTheSameTokenDoesNotSpin) {
    const std::string soon = token("soon", std::chrono::minutes(2));
    attach({soon, soon, soon});
    clock_->advance(std::chrono::minutes(3));
    settle();
    EXPECT_EQ(reads_, 2);
    EXPECT_EQ(handed_.size(), 1u);
}

}  // namespace
