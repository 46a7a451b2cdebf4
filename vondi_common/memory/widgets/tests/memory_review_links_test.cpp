// The review section's states and rows, and the links section's chips and
// following a link, one at a time, against a loopback backend.
#include "vondi_common/memory/widgets/memory_links_section.h"
#include "vondi_common/memory/widgets/memory_review_section.h"
#include "vondi_common/memory/widgets/tests/memory_view_fixture.h"

#include "engine/ui/virtual_list.h"
#include "testing/fake_backend.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/memory/memories_api.h"
#include "vondi_common/memory/memories_providers.h"

namespace vondi::memory_testing {
namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::tap;

struct Decision {
    std::string uid;
    bool accept;
    MemoryReviewKind kind;
    std::optional<std::string> expected;
    // Lets a whole list of recorded decisions be compared in one expectation, order included.
    bool operator==(const Decision&) const = default;
};

class MemoryReviewSectionTest : public MemoryViewTest {
protected:
    std::vector<Decision> decisions;
    int retries = 0;

    // Each decision is recorded and answered with a finished future, so no request stays pending
    // between taps. Review rights and busy ids keep their defaults unless a test sets them.
    MemoryReviewSectionParams params(engine::AsyncValue<MemoryReviewQueue> queue) {
        MemoryReviewSectionParams p;
        p.queue = std::move(queue);
        p.onReview = [this](const std::string& uid, bool accept, MemoryReviewKind kind,
                            std::optional<std::string> expected) {
            decisions.push_back({uid, accept, kind, std::move(expected)});
            return engine::makeReadyFuture();
        };
        p.onRetry = [this] { ++retries; };
        return p;
    }
    // Four items covering the three kinds: a board memory, a memory without a board, a fragment
    // and a claim. Only m1 has a board uid, which is what lets it offer decisions without review
    // rights.
    static MemoryReviewQueue queue() {
        MemoryReviewQueue q;
        Memory board = memory("m1", "Site access", "Gate code");
        board.boardUid = "b1";
        board.reviewState = "NEEDS_REVIEW";
        // Microseconds and a +13:00 offset make any parsing and rewriting of the time visible,
        // since the test expects exactly this text back with the decision.
        board.updatedAtText = "2026-01-06T10:00:00.123456+13:00";
        q.memories = {board, memory("m2", "Margins", "Keep 12 %")};
        MemoryFragment f;
        f.id = "f1";
        f.memoryName = "Site access";
        f.content = "Side gate too";
        f.createdAt = DateTime::utc(2026, 3, 4, 15, 7);
        q.fragments = {f};
        MemoryClaim c;
        c.id = "c1";
        c.record = "Client";
        c.heading = "Prefers";
        c.claim = "Quotes by mail";
        c.support = 4;
        q.claims = {c};
        return q;
    }
    Gtk::Widget* row(const std::string& name) { return find("memory-review-row-" + name); }
    // Row names join kind and id, as in "memory-m1". The result is null when the row is not built
    // as well as when it has no such child.
    Gtk::Widget* button(const std::string& rowName, const char* which) {
        Gtk::Widget* r = row(rowName);
        return r ? testing_support::findByName(*r, which) : nullptr;
    }
};

TEST_F(MemoryReviewSectionTest, EmptyErrorAndLoadingStates) {
    auto* section = Gtk::manage(
        new MemoryReviewSection(scope_->ref(), params(engine::AsyncValue<MemoryReviewQueue>::data({}))));
    // The section sits in a box of its own so that it can hide itself while the window's content
    // stays shown.
    auto* host = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    host->pack_start(*section, false, false);
    show(*host, 800, 600);
    EXPECT_FALSE(section->get_visible()) << "an empty queue takes no space";
    EXPECT_FALSE(shown("memory-needs-review"));

    // The same section is given new params throughout, so this also covers moving from one state
    // to another without a rebuild by the host.
    section->setParams(params(engine::AsyncValue<MemoryReviewQueue>::error(
        std::make_exception_ptr(std::runtime_error("down")))));
    settle();
    EXPECT_TRUE(shown("memory-review-error"));
    EXPECT_TRUE(testing_support::findLabelByText(*section, "Could not load memories needing review"));
    EXPECT_EQ(find("memory-review-retry")->get_tooltip_text(), "Retry review queue");
    tap(*find("memory-review-retry"));
    EXPECT_EQ(retries, 1);

    // A reload over earlier rows keeps them under the thin bar.
    section->setParams(params(engine::AsyncValue<MemoryReviewQueue>::loading().copyWithPrevious(
        engine::AsyncValue<MemoryReviewQueue>::data(queue()))));
    settle();
    EXPECT_TRUE(shown("memory-review-loading"));
    EXPECT_TRUE(shown("memory-needs-review"));
}

TEST_F(MemoryReviewSectionTest, RowsOfEachKindAndTheirDecisions) {
    auto p = params(engine::AsyncValue<MemoryReviewQueue>::data(queue()));
    // Marks one row busy from the start, so the checks below can compare it with rows that are
    // not.
    p.busyIds = {"f1"};
    auto* section = Gtk::manage(new MemoryReviewSection(scope_->ref(), p));
    show(*section, 800, 900);
    auto* expander = dynamic_cast<Gtk::Expander*>(find("memory-needs-review"));
    ASSERT_NE(expander, nullptr);
    // The count covers all three kinds: 2 memories, 1 fragment and 1 claim.
    EXPECT_EQ(expander->get_label(), "Needs review (4)");
    EXPECT_FALSE(expander->get_expanded());
    EXPECT_EQ(section->rowList(), nullptr) << "no rows are built while closed";
    // Opening the expander is what builds the list, so every row lookup has to come after this.
    expander->set_expanded(true);
    settle();
    ASSERT_NE(section->rowList(), nullptr);
    EXPECT_EQ(section->rowList()->rowCount(), 4u);

    // The board memory offers decisions without review rights; the company memory and the claim do not.
    EXPECT_NE(button("memory-m1", "memory-review-accept"), nullptr);
    EXPECT_EQ(button("memory-m2", "memory-review-accept"), nullptr);
    EXPECT_EQ(button("claim-c1", "memory-review-accept"), nullptr);
    EXPECT_TRUE(testing_support::findLabelByText(*row("claim-c1"), "Inferred · 4 observations"));
    // The busy fragment is disabled under a bar; the other rows stay active.
    EXPECT_FALSE(button("fragment-f1", "memory-review-accept")->get_sensitive());
    EXPECT_FALSE(button("fragment-f1", "memory-review-reject")->get_sensitive());
    EXPECT_NE(testing_support::findByName(*row("fragment-f1"), "memory-review-busy"), nullptr);
    EXPECT_TRUE(button("memory-m1", "memory-review-reject")->get_sensitive());

    // Tapped while review rights are still off, which shows that the board memory's button works
    // and is not merely present.
    tap(*button("memory-m1", "memory-review-accept"));
    settle();
    // Clearing the busy mark makes the fragment's buttons usable again, and granting review rights
    // gives the claim its buttons. Both taps below depend on this update.
    p.busyIds = {};
    p.canReview = true;
    section->setParams(p);
    settle();
    tap(*button("fragment-f1", "memory-review-reject"));
    tap(*button("claim-c1", "memory-review-accept"));
    settle();
    // In the order tapped. The memory returns its update time unchanged, while the fragment and
    // the claim send none because their rows have no expected time.
    EXPECT_EQ(decisions, (std::vector<Decision>{
                             {"m1", true, MemoryReviewKind::memory, "2026-01-06T10:00:00.123456+13:00"},
                             {"f1", false, MemoryReviewKind::fragment, std::nullopt},
                             {"c1", true, MemoryReviewKind::claim, std::nullopt},
                         }));
}

// One link as the backend sends it, with snake_case keys. The outgoing flag decides which of the
// kind's two labels the chip shows.
Json linkJson(const char* kind, const char* uid, const char* name, bool outgoing, int evidence = 0,
              const char* reason = "") {
    return Json::object({{"kind", kind}, {"other_uid", uid}, {"other_name", name}, {"outgoing", outgoing},
                         {"reason", reason}, {"evidence_count", evidence}});
}

// A memory reply with camelCase times, unlike the snake_case keys inside its links. Leaving links
// out gives an empty array.
Json memoryJson(const std::string& id, const std::string& name, Json links = Json::array()) {
    return Json::object({{"id", id}, {"name", name}, {"content", "Body"}, {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00Z"}, {"links", std::move(links)}});
}

// Runs the links section against a loopback server through the real API client, with only the API
// provider overridden. Replies arrive in real time while the fixture's clock is virtual, so tests
// wait with waitFor and do not rely on settle alone after a request.
class MemoryLinksSectionTest : public MemoryViewTest {
protected:
    testing_support::FakeBackend backend;
    std::unique_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> listeners;
    std::vector<std::string> opened;

    void SetUp() override {
        MemoryViewTest::SetUp();
        // The base set-up may skip the test; container and listeners then stay null, and TearDown,
        // which still runs, has to cope with that.
        if (IsSkipped()) return;
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        // Set before the client is made, so the client cannot have picked up an earlier address.
        settings.prodRestUrl = backend.baseUrl();
        Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("t")); };
        auto api = std::make_shared<MemoriesApi>(std::make_shared<HttpClientWrapper>(token, token, false));
        container = std::make_unique<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = {memoriesApiProvider.overrideWithValue(api)}});
        container->setUserScope("u1");
        listeners = std::make_unique<engine::ListenerScope>(*container);
    }
    // Taken down from the outside in: the window with its section first, then the idle work that
    // leaves behind, then the listeners the section used, and last the container those listeners
    // refer to. The settings are reset at the end so that they do not reach the next test.
    void TearDown() override {
        if (window_) window_->hide();
        window_.reset();
        testing_support::pumpUntilIdle();
        listeners.reset();
        container.reset();
        MemoryViewTest::TearDown();
        Config::resetForTesting();
    }
    // Registers one fixed reply for a memory's path, given again on each request.
    void answer(const std::string& id, Reply reply) {
        backend.on("GET", "/go-api/memories/" + id, [reply](const LoggedRequest&) { return reply; });
    }
    // Returns once chips or the error row show, or when the wait runs out. It does not check which
    // of these happened, so the tests do that themselves.
    MemoryLinksSection& open(const std::string& uid) {
        auto* section = Gtk::manage(new MemoryLinksSection(
            listeners->ref(), uid, [this](const Memory& m) { opened.push_back(m.id); }));
        show(*section, 900, 400);
        waitFor([&] { return shown("memory-links-chips") || shown("memory-links-error"); });
        return *section;
    }
    // Throws when the chip is absent, so callers can use the reference directly and the failure
    // names the key, the request count and whether the error row was up.
    Gtk::Button& chip(const char* key) {
        auto* button = dynamic_cast<Gtk::Button*>(find(key));
        if (!button) {
            throw std::runtime_error(std::string("no chip ") + key + " after " + std::to_string(backend.requests().size()) +
                                     " requests, error row " + (shown("memory-links-error") ? "shown" : "hidden"));
        }
        return *button;
    }
    // Runs the loop, with the virtual clock moving on in small steps, until pred holds.
    bool waitFor(const std::function<bool()>& pred) {
        // At most 300 rounds of 5 ms real sleep, about 1.5 seconds plus the loop's own work, while
        // the virtual clock moves on by only 300 ms. The real sleep gives the loopback server time
        // to answer.
        for (int i = 0; i < 300 && !pred(); ++i) {
            testing_support::pumpUntilIdle();
            g_usleep(5000);
            clock_->advance(std::chrono::milliseconds(1));
        }
        // The condition is checked again after settling, so a state that held only for a moment
        // returns false.
        settle();
        return pred();
    }
};

TEST_F(MemoryLinksSectionTest, ChipsShowTheirSideCountAndTooltip) {
    // Three links for three cases: an incoming one, an outgoing one with a reason and a count of
    // 3, and an outgoing one with a count of 1 and no reason.
    answer("m1", Reply::json(200, memoryJson("m1", "Rates 2026",
                                             Json::array({linkJson("SUPERSEDES", "m0", "Rates 2025", false),
                                                          linkJson("SUPPORTS", "m3", "Margins", true, 3, "Same jobs"),
                                                          linkJson("CONTRADICTS", "m4", "Old note", true, 1)}))));
    open("m1");
    EXPECT_TRUE(testing_support::findLabelByText(*window_, "Linked memories"));
    EXPECT_TRUE(testing_support::findLabelByText(chip("memory-link-m0-SUPERSEDES"), "Superseded by"));
    EXPECT_TRUE(testing_support::findLabelByText(chip("memory-link-m3-SUPPORTS"), "Supports"));
    EXPECT_TRUE(testing_support::findLabelByText(chip("memory-link-m3-SUPPORTS"), "×3"));
    // Reason and count are joined by a blank line; the link carries no description of the other
    // memory, so no part stands between them.
    EXPECT_EQ(chip("memory-link-m3-SUPPORTS").get_tooltip_text(), "Same jobs\n\nAsserted 3 times independently.");
    // A count of 1 adds neither a badge nor a tooltip line, and without a reason the chip has no
    // tooltip at all.
    EXPECT_EQ(testing_support::findByName(chip("memory-link-m4-CONTRADICTS"), "memory-link-count"), nullptr);
    EXPECT_FALSE(chip("memory-link-m4-CONTRADICTS").get_has_tooltip());
}

TEST_F(MemoryLinksSectionTest, OneLinkOpensAtATimeAndAFailureLeavesTheChipsTappable) {
    answer("m1", Reply::json(200, memoryJson("m1", "Rates", Json::array({linkJson("SEE_ALSO", "gone", "Gone", true),
                                                                         linkJson("SEE_ALSO", "m2", "Margins", true)}))));
    // The delay keeps the first link pending long enough to tap the second chip while it is being
    // followed.
    answer("gone", Reply::json(404, Json::object({{"error", "not found"}})).after(std::chrono::milliseconds(500)));
    answer("m2", Reply::json(200, memoryJson("m2", "Margins")));
    auto& section = open("m1");

    tap(chip("memory-link-gone-SEE_ALSO"));
    settle();
    EXPECT_EQ(section.followingUid(), "gone");
    EXPECT_NE(testing_support::findByName(chip("memory-link-gone-SEE_ALSO"), "memory-link-spinner"), nullptr);
    // Tapped while the other link is still being followed. The tap is dropped and not queued,
    // which the empty list of opened memories shows after the first has failed.
    tap(chip("memory-link-m2-SEE_ALSO"));
    settle();
    advance(500);
    // An empty uid means no link is being followed any more, here because the 404 has come back.
    waitFor([&] { return section.followingUid().empty(); });
    EXPECT_TRUE(opened.empty()) << "the second tap waited for nothing";
    // The failure may appear as a label in the window or as a toast; either one passes.
    EXPECT_TRUE(testing_support::findLabelByText(*window_, "Could not open \"Gone\": ApiError: not found") ||
                toasts_->visibleCount() == 1);

    // The same chip that was ignored before now opens its memory, so the failure has released the
    // section for the next tap.
    tap(chip("memory-link-m2-SEE_ALSO"));
    waitFor([&] { return !opened.empty(); });
    EXPECT_EQ(opened, (std::vector<std::string>{"m2"}));
}

TEST_F(MemoryLinksSectionTest, AFailedMemoryOffersRetry) {
    int calls = 0;
    backend.on("GET", "/go-api/memories/m1", [&calls](const LoggedRequest&) {
        // Only the first request fails. Retry has to send a second one to get the memory with its
        // link.
        return ++calls == 1 ? Reply::json(404, Json::object({{"error", "not found"}}))
                            : Reply::json(200, memoryJson("m1", "Rates",
                                                          Json::array({linkJson("AUGMENTS", "m2", "Margins", false)})));
    });
    open("m1");
    waitFor([&] { return shown("memory-links-error"); });
    EXPECT_TRUE(testing_support::findLabelByText(*window_, "Linked memories unavailable."));
    tap(*find("memory-links-retry"));
    waitFor([&] { return find("memory-link-m2-AUGMENTS") != nullptr; });
    // The link is incoming, so AUGMENTS reads from the other side as "Refined by".
    EXPECT_TRUE(testing_support::findLabelByText(chip("memory-link-m2-AUGMENTS"), "Refined by"));
}

}  // namespace
}  // namespace vondi::memory_testing
