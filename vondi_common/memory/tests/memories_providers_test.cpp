// The memory holders in the container against a loopback backend: which stay
// unwatched, which retry, how the detail family keys its members, what a new
// client recomputes, and that a change of user ends them all.
#include "vondi_common/memory/memories_providers.h"

#include "engine/state/container.h"
#include "testing/rest_client_fixture.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/providers/http_client_provider.h"

#include <functional>
#include <map>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// Only the id and the name vary, so a test can tell from either which reply a holder is showing.
// The content follows from the name: storedMemory("q1", "Queue 1") carries "About Queue 1".
Json storedMemory(const std::string& id, const std::string& name) {
    return Json::object({{"id", id},
                         {"name", name},
                         {"content", "About " + name},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00Z"}});
}

// Each test gets its own container, signed in as ann, over a backend that logs its requests. A
// holder that computes shows up as one more GET on its own path, so the tests count requests
// instead of looking inside the holders.
class MemoryProviders : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    // The handlers look at this on each request, not when they are registered, so a test can set
    // it after SetUp and still have its reads refused.
    bool failing = false;
    // Each queue read lists one memory named after the read's number.
    int queueReads = 0;

    void SetUp() override {
        RestClientTest::SetUp();
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {httpClientProvider.overrideWith(
                [](engine::Ref&) { return engine::makeReadyFuture(makeClient("t-ann")); })},
            // A default that retries once: the holders with a policy of their own never do.
            .retry = [](int retries, const std::exception_ptr&) -> std::optional<engine::Duration> {
                // The count starts at 0 for the first failure, which gives a retry one second
                // later. The second failure arrives with 1 and ends it, so a holder under this
                // default sends two requests at most.
                if (retries > 0) return std::nullopt;
                return std::chrono::duration_cast<engine::Duration>(std::chrono::seconds(1));
            }});
        // The holders need a user. Without one, as the sign-out test shows, reading the queue
        // throws.
        container->setUserScope("ann");
        // Refused, so the HTTP client itself does not try again.
        const auto down = [] { return Reply::json(403, Json::object({{"error", "refused"}})); };
        // This path also fits the :id pattern registered next. The queue tests need this handler
        // to take it, since only this one numbers its replies.
        backend.on("GET", "/go-api/memories/review", [this, down](const LoggedRequest&) {
            if (failing) return down();
            // A refused read has already returned, so it uses up no number: the first list that
            // gets through is "Queue 1".
            const std::string n = std::to_string(++queueReads);
            return Reply::json(200, Json::object({{"memories", Json::array({storedMemory("q" + n, "Queue " + n)})}}));
        });
        // Echoes the requested id, which is how a test tells u1 from u2 although both are named
        // "Detail".
        backend.on("GET", "/go-api/memories/:id", [this, down](const LoggedRequest& r) {
            if (failing) return down();
            return Reply::json(200, storedMemory(r.params.at("id"), "Detail"));
        });
        backend.on("GET", "/go-api/memories", [this, down](const LoggedRequest&) {
            if (failing) return down();
            return Reply::json(200, Json::object({{"memories", Json::array({storedMemory("m1", "Rates")})}}));
        });
        // The rights holder reads this path, so its computations are counted here.
        backend.on("GET", "/go-api/companies", [this, down](const LoggedRequest&) {
            if (failing) return down();
            return Reply::json(200, Json::object({{"userRoles", Json::array({Json::object(
                                        {{"entity", Json::object({{"userType", "COMPANY"}})},
                                         {"status", "ACTIVE"},
                                         {"role", "OWNER"}})})}}));
        });
    }
    void TearDown() override {
        // The container goes first, while the base fixture that its client came from is still set
        // up.
        container->dispose();
        RestClientTest::TearDown();
    }

    // The values are ignored on purpose: being listened to is what matters here. The empty onError
    // takes the failures that the retry test provokes.
    template <typename P>
    engine::Subscription watch(const P& provider) {
        return container->listen(provider, [](const auto&) {}, {.fireImmediately = true, .onError = [](auto&&...) {}});
    }
    // Lets started reads finish before a test counts them. It does not stand in for passing time:
    // the retry test moves the clock itself and then calls this again.
    void quiet() {
        testing_support::pumpUntil([&] { return !testing_support::loopHasReadyWork(); });
        testing_support::pumpUntilIdle();
    }
    // Matches the whole path, so reads of /go-api/memories/review do not count towards
    // /go-api/memories. The number runs from the start of the test, which is why one re-read turns
    // 1 into 2.
    std::size_t gets(std::string_view path) const { return backend.requestsTo("GET", path).size(); }
};

TEST_F(MemoryProviders, TheQueueAndTheListsStayUnwatchedTheRightsAndDetailsGo) {
    const MemoryQuery query{.scope = MemoryScope::assessment, .assessmentUid = "a1"};
    const struct {
        const char* what;
        // Functions rather than ready subscriptions, so that each holder is first watched in its
        // own turn of the loop.
        std::function<engine::Subscription()> watch;
        std::function<bool()> exists;
        // Whether the holder must still exist once its only watcher has gone.
        bool kept;
    } cases[] = {
        {"review queue", [&] { return watch(memoryReviewQueueProvider); },
         [&] { return container->exists(memoryReviewQueueProvider); }, true},
        {"a list", [&] { return watch(memoriesProvider(query)); },
         [&] { return container->exists(memoriesProvider(query)); }, true},
        {"rights", [&] { return watch(memoryAccessProvider); },
         [&] { return container->exists(memoryAccessProvider); }, false},
        {"a detail", [&] { return watch(memoryDetailProvider("u1")); },
         [&] { return container->exists(memoryDetailProvider("u1")); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Subscription watching = c.watch();
        quiet();
        EXPECT_TRUE(c.exists());
        watching.cancel();
        // The check waits for the loop to settle, so a holder that is dropped by later loop work
        // counts as gone too.
        quiet();
        EXPECT_EQ(c.exists(), c.kept);
    }
}

TEST_F(MemoryProviders, OnlyTheQueueRetriesAFailure) {
    failing = true;
    const MemoryQuery query{};
    auto queue = watch(memoryReviewQueueProvider);
    auto list = watch(memoriesProvider(query));
    auto rights = watch(memoryAccessProvider);
    auto detail = watch(memoryDetailProvider("u1"));
    quiet();
    // Longer than the one second of the default policy, so a retry that was scheduled is due by
    // now. A holder that stays at one GET therefore scheduled none.
    clock->advance(std::chrono::seconds(5));
    quiet();
    EXPECT_EQ(gets("/go-api/memories/review"), 2u) << "the container's default";
    EXPECT_EQ(gets("/go-api/memories"), 1u);
    EXPECT_EQ(gets("/go-api/companies"), 1u);
    EXPECT_EQ(gets("/go-api/memories/u1"), 1u);
    // The failure itself must reach the reader, not a value that looks like "no rights".
    EXPECT_TRUE(container->read(memoryAccessProvider).hasError());
}

TEST_F(MemoryProviders, DetailsAreOneMemberPerUid) {
    auto first = watch(memoryDetailProvider("u1"));
    // The key is put together at run time, so sharing a member with the first watch has to rest on
    // equal text and not on the same literal.
    auto again = watch(memoryDetailProvider(std::string("u") + "1"));
    auto other = watch(memoryDetailProvider("u2"));
    quiet();
    EXPECT_EQ(gets("/go-api/memories/u1"), 1u);
    EXPECT_EQ(gets("/go-api/memories/u2"), 1u);
    EXPECT_EQ(memoryDetailProvider("u1").toString(), "memoryDetailProvider(u1)");
    EXPECT_EQ(container->read(memoryDetailProvider("u2")).value().id, "u2");

    // A retry of one member reads it again and leaves the other.
    container->invalidate(memoryDetailProvider("u1"));
    quiet();
    EXPECT_EQ(gets("/go-api/memories/u1"), 2u);
    EXPECT_EQ(gets("/go-api/memories/u2"), 1u);
}

TEST_F(MemoryProviders, ANewClientRecomputesTheQueueButNotTheListsOrDetails) {
    auto queue = watch(memoryReviewQueueProvider);
    auto list = watch(memoriesProvider(MemoryQuery{}));
    auto detail = watch(memoryDetailProvider("u1"));
    quiet();
    // Puts a new API object under all three holders. The queue follows it and reads again, while
    // the list and the detail keep the data of their first read.
    container->invalidate(memoriesApiProvider);
    quiet();
    EXPECT_EQ(gets("/go-api/memories/review"), 2u);
    EXPECT_EQ(gets("/go-api/memories"), 1u);
    EXPECT_EQ(gets("/go-api/memories/u1"), 1u);
}

TEST_F(MemoryProviders, ASignOutEndsEveryHolderAndTheNextUserNeverSeesTheLastOnesQueue) {
    auto queue = watch(memoryReviewQueueProvider);
    auto list = watch(memoriesProvider(MemoryQuery{}));
    auto rights = watch(memoryAccessProvider);
    auto detail = watch(memoryDetailProvider("u1"));
    quiet();
    // Fixes the numbering that the rest of the test leans on: Ann's first read is 1, her held one
    // 2 and Bob's 3.
    ASSERT_EQ(container->read(memoryReviewQueueProvider).value().memories.at(0).name, "Queue 1");

    // Ann's re-read of the queue is in flight when she signs out.
    backend.holdAnswers("GET", "/go-api/memories/review");
    container->invalidate(memoryReviewQueueProvider);
    // The request must really be out before the sign-out, or there would be no late reply to test.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // No pumping follows, so the holders have to be gone by the time this call returns.
    container->setUserScope(std::nullopt);
    EXPECT_FALSE(container->exists(memoryReviewQueueProvider));
    EXPECT_FALSE(container->exists(memoriesProvider(MemoryQuery{})));
    EXPECT_FALSE(container->exists(memoryAccessProvider));
    EXPECT_FALSE(container->exists(memoryDetailProvider("u1")));
    EXPECT_ANY_THROW(container->read(memoryReviewQueueProvider));

    container->setUserScope("bob");
    // Bob's own read is answered at once, while Ann's older reply stays held.
    backend.stopHoldingAnswers();
    std::vector<std::string> seen;
    auto bobs = container->listen(
        memoryReviewQueueProvider,
        [&](const engine::AsyncValue<MemoryReviewQueue>& value) {
            // Keeps each value that carries data and skips the loading state. Had Ann's list shown
            // up even briefly, it would stay in this record.
            if (value.hasValue() && !value.value().memories.empty()) seen.push_back(value.value().memories[0].name);
        },
        {.fireImmediately = true});
    quiet();
    // Ann's reply is let go only after Bob has his data, the order in which a late write would
    // replace the right list with the wrong one.
    backend.releaseHeldAnswers();
    quiet();
    EXPECT_EQ(gets("/go-api/memories/review"), 3u);
    EXPECT_EQ(seen, (std::vector<std::string>{"Queue 3"})) << "Ann's held reply (Queue 2) goes nowhere";
}

}  // namespace
