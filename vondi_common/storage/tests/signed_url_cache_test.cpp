#include "vondi_common/storage/signed_url_cache.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vondi;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

class SignedUrlCacheTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    SignedUrlCache cache;
    int loads = 0;

    // A loader answering at once with a URL that expires after `validFor`.
    SignedUrlCache::Loader readyLoader(std::string url, engine::Duration validFor) {
        return [this, url, validFor] {
            ++loads;
            return engine::makeReadyFuture(SignedReadUrl{url, DateTime::nowUtc().add(validFor)});
        };
    }

    // A loader whose answer the test gives through the completer.
    SignedUrlCache::Loader heldLoader(engine::Completer<SignedReadUrl> completer) {
        return [this, completer] {
            ++loads;
            return completer.future();
        };
    }

    engine::Future<SignedReadUrl> inlineLoad(SignedUrlCache::Loader loader, std::string key = "k") {
        return cache.getOrLoad("b", key, "inline", "", std::string("f1"), std::nullopt, std::nullopt,
                               std::move(loader));
    }

    static SignedReadUrl urlFor(const std::string& url) {
        return SignedReadUrl{url, DateTime::nowUtc().add(engine::hours(1))};
    }
};

TEST_F(SignedUrlCacheTest, ReusesOnlyWithMoreThanTheMarginLeft) {
    struct Case {
        engine::Duration validFor;
        int loadsAfterSecondCall;
        bool freshOrPending;
    };
    const Case cases[] = {
        {engine::seconds(601), 1, true},
        {engine::seconds(600), 2, false},
        {engine::seconds(30), 2, false},
    };
    for (const Case& c : cases) {
        SignedUrlCache fresh;
        loads = 0;
        auto first = fresh.getOrLoad("b", "k", "inline", "", std::string("f1"), std::nullopt, std::nullopt,
                                     readyLoader("u1", c.validFor));
        EXPECT_EQ(runUntilComplete(first).url, "u1");
        EXPECT_EQ(fresh.hasFreshOrPending(std::string("f1"), std::nullopt, "b", "k"), c.freshOrPending);
        auto second = fresh.getOrLoad("b", "k", "inline", "", std::string("f1"), std::nullopt, std::nullopt,
                                      readyLoader("u2", c.validFor));
        runUntilComplete(second);
        EXPECT_EQ(loads, c.loadsAfterSecondCall) << c.validFor.count();
    }
}

TEST_F(SignedUrlCacheTest, ConcurrentCallsShareOneLoad) {
    engine::Completer<SignedReadUrl> completer;
    auto first = inlineLoad(heldLoader(completer));
    auto second = inlineLoad(heldLoader(completer));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(cache.hasFreshOrPending(std::string("f1"), std::nullopt, "b", "k"));
    // A different scope is a different key.
    EXPECT_FALSE(cache.hasFreshOrPending(std::nullopt, std::nullopt, "b", "k"));

    completer.complete(urlFor("u1"));
    EXPECT_EQ(runUntilComplete(first).url, "u1");
    EXPECT_EQ(runUntilComplete(second).url, "u1");
    EXPECT_EQ(cache.pendingCount(), 0u);
    EXPECT_EQ(cache.cachedCount(), 1u);

    // Cached now: answered without a load.
    auto third = inlineLoad(readyLoader("u2", engine::hours(1)));
    EXPECT_TRUE(third.isDone());
    EXPECT_EQ(third.value().url, "u1");
    EXPECT_EQ(loads, 1);
}

TEST_F(SignedUrlCacheTest, AFailedLoadLeavesNothingBehind) {
    engine::Completer<SignedReadUrl> completer;
    auto first = inlineLoad(heldLoader(completer));
    auto second = inlineLoad(heldLoader(completer));
    completer.completeError(std::runtime_error("denied"));
    EXPECT_THROW(runUntilComplete(first), std::runtime_error);
    EXPECT_THROW(runUntilComplete(second), std::runtime_error);
    EXPECT_EQ(cache.pendingCount(), 0u);

    EXPECT_EQ(runUntilComplete(inlineLoad(readyLoader("u2", engine::hours(1)))).url, "u2");
    EXPECT_EQ(loads, 2);
}

TEST_F(SignedUrlCacheTest, InvalidateDuringALoadKeepsItsResultOutOfTheCache) {
    engine::Completer<SignedReadUrl> old;
    auto stale = inlineLoad(heldLoader(old));
    cache.invalidate(std::string("f1"), std::nullopt, "b", "k", std::nullopt);
    EXPECT_FALSE(cache.hasFreshOrPending(std::string("f1"), std::nullopt, "b", "k"));

    // A new load starts although the old one still runs.
    engine::Completer<SignedReadUrl> renewed;
    auto current = inlineLoad(heldLoader(renewed));
    EXPECT_EQ(loads, 2);

    // The old load ends last-but-one: its waiters get its URL, the cache does not.
    old.complete(urlFor("old"));
    EXPECT_EQ(runUntilComplete(stale).url, "old");
    EXPECT_EQ(cache.cachedCount(), 0u);
    EXPECT_EQ(cache.pendingCount(), 1u);

    renewed.complete(urlFor("new"));
    EXPECT_EQ(runUntilComplete(current).url, "new");
    EXPECT_EQ(runUntilComplete(inlineLoad(readyLoader("x", engine::hours(1)))).url, "new");
}

TEST_F(SignedUrlCacheTest, InvalidateTouchesOnlyTheInlineVariantOfItsScope) {
    auto attachment = cache.getOrLoad("b", "k", "attachment", "plan.pdf", std::string("f1"), std::nullopt,
                                      std::nullopt, readyLoader("download", engine::hours(1)));
    auto preview = inlineLoad(readyLoader("preview", engine::hours(1)));
    auto reportScoped = cache.getOrLoad("b", "k", "inline", "", std::nullopt, std::nullopt, std::string("r1"),
                                        readyLoader("report", engine::hours(1)));
    runUntilComplete(attachment);
    runUntilComplete(preview);
    runUntilComplete(reportScoped);
    EXPECT_EQ(cache.cachedCount(), 3u);

    cache.invalidate(std::string("f1"), std::nullopt, "b", "k", std::nullopt);
    EXPECT_EQ(cache.cachedCount(), 2u);
    cache.invalidate(std::nullopt, std::nullopt, "b", "k", std::string("r1"));
    EXPECT_EQ(cache.cachedCount(), 1u);

    auto again = cache.getOrLoad("b", "k", "attachment", "plan.pdf", std::string("f1"), std::nullopt, std::nullopt,
                                 readyLoader("other", engine::hours(1)));
    EXPECT_EQ(runUntilComplete(again).url, "download");
}

TEST_F(SignedUrlCacheTest, ClearDropsEverythingAndDisarmsLoadsInFlight) {
    engine::Completer<SignedReadUrl> first;
    engine::Completer<SignedReadUrl> second;
    runUntilComplete(inlineLoad(readyLoader("cached", engine::hours(1)), "k0"));
    auto a = inlineLoad(heldLoader(first), "k1");
    auto b = inlineLoad(heldLoader(second), "k2");
    cache.clear();
    EXPECT_EQ(cache.cachedCount(), 0u);
    EXPECT_EQ(cache.pendingCount(), 0u);

    first.complete(urlFor("late1"));
    second.complete(urlFor("late2"));
    EXPECT_EQ(runUntilComplete(a).url, "late1");
    EXPECT_EQ(runUntilComplete(b).url, "late2");
    pumpUntilIdle();
    EXPECT_EQ(cache.cachedCount(), 0u);

    // The next request for a cleared key loads afresh and is cached again.
    EXPECT_EQ(runUntilComplete(inlineLoad(readyLoader("fresh", engine::hours(1)), "k1")).url, "fresh");
    EXPECT_EQ(cache.cachedCount(), 1u);
}

TEST_F(SignedUrlCacheTest, ExpiryIsJudgedOnTheClock) {
    runUntilComplete(inlineLoad(readyLoader("u1", engine::seconds(1200))));
    clock->advance(engine::seconds(599));
    EXPECT_TRUE(cache.hasFreshOrPending(std::string("f1"), std::nullopt, "b", "k"));
    clock->advance(engine::seconds(1));
    EXPECT_FALSE(cache.hasFreshOrPending(std::string("f1"), std::nullopt, "b", "k"));
    // The stale URL is replaced by the next load.
    EXPECT_EQ(runUntilComplete(inlineLoad(readyLoader("u2", engine::seconds(1200)))).url, "u2");
    EXPECT_EQ(loads, 2);
}

}  // namespace
