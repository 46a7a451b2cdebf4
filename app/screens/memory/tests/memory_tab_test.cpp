// The memory tab against a loopback memory store: rights by company role,
// review decisions and their conflicts, reloading before an edit, one
// operation per memory, and saving into another scope.
#include "app/screens/memory/memory_edit_screen.h"
#include "app/screens/memory/memory_tab.h"
#include "app/screens/memory/tests/memory_screen_fixture.h"

#include "app/services/providers/company_providers.h"
#include "app/services/providers/memory_provider.h"
#include "vondi_common/memory/memories_providers.h"
#include "app/widgets/markdown/markdown_rich_editor.h"
#include "vondi_common/memory/widgets/memory_tab_view.h"

namespace quillory::memory_testing {
namespace {

using vondi::MemoryScope;

// Adds to the fixture a way to open the tab and to look at its list and its editor page through
// the widget tree.
class MemoryTabTest : public MemoryScreenTest {
protected:
    // Set when the route builds the page and owned by the widget tree, so it must not be used
    // after the page has gone.
    MemoryTab* tab = nullptr;

    void SetUp() override {
        MemoryScreenTest::SetUp();
        // The base may have skipped for want of a display, and that skip does not end this
        // function.
        if (!logs) return;
        // Every list has its context note, so none is created on the way.
        for (const char* list : {"user|", "company|", "assessment|a1"}) {
            // The first letter of the list makes the id: "ctx-u", "ctx-c" and "ctx-a". These ids
            // come first in the lists the cases expect.
            seed(list, memoryJson(std::string("ctx-") + list[0], "QUILLORY", "Context"));
        }
    }
    void openTab(MemoryScope scope, std::optional<std::string> assessmentId = std::nullopt, bool locked = false) {
        // The values are captured by copy because the router keeps the builder after this function
        // returns.
        open([this, scope, assessmentId, locked](engine::Ref ref) -> Gtk::Widget* {
            tab = Gtk::manage(new MemoryTab(std::move(ref), scope, assessmentId, locked));
            return tab;
        });
        // Works as a sign that the list has loaded only because each scope used here has at least
        // its context note.
        waitFor([&] { return !listed().empty(); });
    }
    std::vector<std::string> listed() {
        auto* view = testing_support::findByType<vondi::MemoryTabView>(*window);
        // An absent view and an empty list look the same to the caller.
        return view ? view->shownIds() : std::vector<std::string>{};
    }
    MemoryEditScreen* editor() {
        auto pages = testing_support::findAllByName(*window, "memory-edit-screen");
        // The last match is taken, and null means that no editor is open.
        return pages.empty() ? nullptr : static_cast<MemoryEditScreen*>(pages.back());
    }
    std::string editorText() {
        auto* screen = editor();
        auto* rich = screen ? testing_support::findByType<MarkdownRichEditor>(*screen) : nullptr;
        return rich ? std::string(rich->textView().get_buffer()->get_text(false)) : "<no editor>";
    }
    void typeName(const std::string& text) {
        auto* entry = dynamic_cast<Gtk::Entry*>(find("memory-edit-name"));
        ASSERT_NE(entry, nullptr);
        // Typing goes into an empty entry, so the text replaces the old name instead of joining
        // it.
        entry->set_text("");
        testing_support::typeInto(*entry, text);
    }
    void openReview() {
        waitFor([&] { return shown("memory-needs-review"); });
        // Setting the state, unlike tapping the header, leaves a section that is already open as
        // it is. Cases can call this again after the queue was refreshed.
        static_cast<Gtk::Expander*>(find("memory-needs-review"))->set_expanded(true);
        settle();
    }
};

// One container serves all four rows, so each round has to bring in its own role and close its own
// editor.
TEST_F(MemoryTabTest, RightsFollowTheCompanyRoleAndTheScope) {
    seed("company|", memoryJson("co1", "Standard margin", "18%"));
    seed("user|", memoryJson("u1", "Report tone", "Plain"));
    seed("assessment|a1", memoryJson("a1m", "Leak source", "Valley"));
    struct Case {
        const char* what;
        std::string role;
        MemoryScope scope;
        std::optional<std::string> assessment;
        const char* card;
        bool selector, add, remove;
        const char* opens;
    };
    const Case cases[] = {
        {"member, company scope", "USER", MemoryScope::company, std::nullopt, "co1", false, false, false,
         "View memory"},
        {"owner, own scope", "OWNER", MemoryScope::user, std::nullopt, "u1", true, true, true, "Edit memory"},
        {"admin, company scope", "ADMIN", MemoryScope::company, std::nullopt, "co1", true, true, true, "Edit memory"},
        {"owner, assessment", "OWNER", MemoryScope::assessment, "a1", "a1m", false, true, true, "Edit memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        companyRole = c.role;
        // The container outlives the round, and the role it read for the previous row would
        // otherwise still stand.
        container->invalidate(companyRoleProvider);
        openTab(c.scope, c.assessment);
        // The first paint may come before the role does; the checks below hold only once the tab
        // has taken it.
        waitFor([&] { return tab->rights().companyAdmin == (c.role != "USER"); });
        EXPECT_EQ(shown("memory-tab-scope"), c.selector);
        EXPECT_EQ(shown("memory-add-button"), c.add);
        EXPECT_EQ(shown("memory-read-only"), !c.add);
        // Looks for the button's presence in the tree, not its visibility: a member's card has no
        // delete button at all.
        EXPECT_EQ(find(std::string("memory-delete-") + c.card) != nullptr, c.remove);
        // Without the selector, the title is what tells the user which scope is open.
        if (!c.selector) EXPECT_EQ(textOf("memory-title"), vondi::label(c.scope));
        tap(std::string("memory-card-") + c.card);
        waitFor([&] { return editor() != nullptr; });
        EXPECT_EQ(editor()->inputs().title, c.opens);
        // These are existing memories, so even an owner or admin is offered no scope.
        EXPECT_FALSE(editor()->inputs().scopeChoosable);
        tap("memory-edit-close");
        // The next round installs a new router, so the editor has to be gone first.
        waitFor([&] { return editor() == nullptr; });
    }
}

TEST_F(MemoryTabTest, ReviewDecisionsConflictsAndFailures) {
    Json rates = memoryJson("rv1", "Labour rates", "Carpenter $78/h");
    rates["reviewState"] = "NEEDS_REVIEW";
    queue["memories"] = Json::array({rates});
    openTab(MemoryScope::user);
    waitFor([&] { return tab->rights().mayReview; });
    openReview();
    // Counts are taken once the queue and list are on screen, so that later checks measure only
    // what a decision causes.
    const std::size_t queueGets = count("GET", "/go-api/memories/review");
    const std::size_t userGets = listGets("user");

    // On a conflict the decision is not sent again; the queue and the user list are each read once
    // more, and the memory is free afterwards.
    reviewAnswer = Reply::json(409, Json::object({{"error", "changed"}}));
    tapWhenShown("memory-review-row-memory-rv1/memory-review-accept");
    waitFor([&] { return toasted("This item changed since it was listed. The review queue was refreshed."); });
    EXPECT_EQ(count("POST", "/go-api/memories/rv1/review"), 1u);
    waitFor([&] { return count("GET", "/go-api/memories/review") == queueGets + 1; });
    waitFor([&] { return listGets("user") == userGets + 1; });
    EXPECT_TRUE(tab->busyIds().empty());

    reviewAnswer = Reply::json(500, Json::object({{"message", "review store down"}}));
    // The refresh may have rebuilt the section, so it is opened again before the next row is used.
    openReview();
    tapWhenShown("memory-review-row-memory-rv1/memory-review-reject");
    waitFor([&] {
        for (const std::string& t : toastTexts()) {
            if (t.starts_with("Failed to review memory: ") && t.find("review store down") != std::string::npos)
                return true;
        }
        return false;
    });
    // Still one read above the starting count, the one from the conflict.
    EXPECT_EQ(count("GET", "/go-api/memories/review"), queueGets + 1) << "a plain failure refreshes nothing";
    const std::vector<std::string> logged = logs->messages();
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const std::string& m) { return m.starts_with("Failed to review memory: "); }));

    // Back to the store's own 200 answer. The row is still there because the store leaves the
    // queue alone.
    reviewAnswer.reset();
    const auto body = [&] { return Json::parse(backend.requestsTo("POST", "/go-api/memories/rv1/review").back().body); };
    tapWhenShown("memory-review-row-memory-rv1/memory-review-accept");
    waitFor([&] { return toasted("Memory accepted."); });
    EXPECT_EQ(body()["action"], "accept");
    // The decision carries the updatedAt of the listed copy, here the default of memoryJson(), so
    // the server can tell whether the item changed since.
    EXPECT_EQ(body()["expectedUpdatedAt"], "2026-01-06T10:00:00Z");
    // Two above the start: one read from the conflict, one from this success, none from the plain
    // failure.
    waitFor([&] { return count("GET", "/go-api/memories/review") == queueGets + 2; });
}

TEST_F(MemoryTabTest, OpeningANewerCopyRefreshesTheListAndEditsTheNewerText) {
    seed("user|", memoryJson("u1", "Report tone", "Plain language"));
    openTab(MemoryScope::user);
    const std::size_t userGets = listGets("user");
    // Changes the store behind the tab's back: the list on screen still holds the copy of
    // 2026-01-06.
    byId["u1"] = memoryJson("u1", "Report tone", "Plain language, short paragraphs", "2026-01-09T08:00:00Z");

    tap("memory-card-u1");
    // Opening a card reads the memory by id first, so the editor gets the text of 2026-01-09 and
    // the outdated list is read again.
    waitFor([&] { return editor() != nullptr; });
    EXPECT_EQ(editorText(), "Plain language, short paragraphs");
    waitFor([&] { return listGets("user") == userGets + 1; });

    // The save refreshes that scope's list once, and no other.
    const std::size_t companyGets = listGets("company");
    typeName("Report voice");
    tap("memory-edit-save");
    waitFor([&] { return toasted("Memory updated."); });
    EXPECT_EQ(Json::parse(backend.requestsTo("PUT", "/go-api/memories/u1").back().body)["name"], "Report voice");
    // One read came from opening the newer copy and the second from the save.
    waitFor([&] { return listGets("user") == userGets + 2; });
    // The wait ends at the first match; the extra turns give a surplus read the time to show up in
    // the counts below.
    settle();
    EXPECT_EQ(listGets("user"), userGets + 2);
    EXPECT_EQ(listGets("company"), companyGets);
    EXPECT_TRUE(tab->busyIds().empty());

    // A memory that is gone opens nothing.
    byId.erase("u1");
    // The card is still listed, so the tap goes out and the read by id answers 404.
    tap("memory-card-u1");
    waitFor([&] {
        for (const std::string& t : toastTexts()) {
            if (t.starts_with("Failed to load memory: ")) return true;
        }
        return false;
    });
    EXPECT_EQ(editor(), nullptr);
    EXPECT_TRUE(logs->mentions("Failed to load memory u1: "));
}

TEST_F(MemoryTabTest, DeletingTwiceSendsOneDeleteAndHiddenNamesNeverShow) {
    seed("user|", memoryJson("u1", "Report tone", "Plain"));
    // The store sends all five memories of this scope, and the three with these names have to be
    // dropped on the tab's side.
    for (const char* hidden : {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"}) {
        seed("user|", memoryJson(std::string("h-") + hidden, hidden, "{}"));
    }
    openTab(MemoryScope::user);
    EXPECT_EQ(listed(), (std::vector<std::string>{"ctx-u", "u1"}));

    // Keeps the delete unanswered, so the state between request and reply can be looked at.
    backend.holdAnswers("DELETE", "/go-api/memories/:id");
    tap("memory-delete-u1");
    tap("memory-delete-confirm");
    waitFor([&] { return backend.pendingCount() == 1; });
    EXPECT_TRUE(tab->busyIds().contains("u1"));
    EXPECT_EQ(find("memory-delete-u1"), nullptr) << "a busy card offers no second delete";
    EXPECT_NE(find("memory-card-spinner"), nullptr);
    // Holding ends before the release, so the later delete of "ctx-u" is answered at once.
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return toasted("Memory deleted."); });
    waitFor([&] { return listed() == std::vector<std::string>{"ctx-u"}; });
    EXPECT_EQ(count("DELETE", "/go-api/memories/u1"), 1u);
    EXPECT_TRUE(tab->busyIds().empty());

    // A refused delete must free the memory too, or its card would stay busy.
    deleteAnswer = Reply::json(400, Json::object({{"message", "refused"}}));
    tap("memory-delete-ctx-u");
    tap("memory-delete-confirm");
    waitFor([&] {
        for (const std::string& t : toastTexts()) {
            if (t.starts_with("Failed to delete memory: ")) return true;
        }
        return false;
    });
    EXPECT_TRUE(tab->busyIds().empty());
}

TEST_F(MemoryTabTest, AddingIntoAnotherScopeMakesItActiveAndRefusalsShowTheirMessage) {
    openTab(MemoryScope::user);
    waitFor([&] { return shown("memory-tab-scope"); });
    // Adds one memory through the editor. A fatal check inside leaves only this lambda, and it is
    // needed because a timed-out wait alone would let the null editor be used.
    const auto add = [&](const std::string& name, bool company) {
        tap("memory-add-button");
        waitFor([&] { return editor() != nullptr; });
        ASSERT_NE(editor(), nullptr);
        EXPECT_EQ(editor()->inputs().title, "Add memory");
        EXPECT_TRUE(editor()->inputs().scopeChoosable);
        EXPECT_TRUE(editor()->inputs().uid.empty());
        // The path limits the search to the editor's own scope choice.
        if (company) tap("memory-edit-scope/memory-scope-company");
        typeName(name);
        testing_support::findByType<MarkdownRichEditor>(*editor())->textView().get_buffer()->set_text("Call ahead");
        tap("memory-edit-save");
        // The editor closes in all three calls, also when the store then refuses the memory.
        waitFor([&] { return editor() == nullptr; });
    };

    add("Site access", true);
    waitFor([&] { return toasted("Memory added."); });
    const Json body = Json::parse(backend.requestsTo("POST", "/go-api/memories").back().body);
    EXPECT_EQ(body["scope"], "company");
    EXPECT_EQ(body["name"], "Site access");
    // The tab was opened on the user scope; saving into company moves it there, so the new memory
    // "n1" is in view.
    EXPECT_EQ(tab->activeScope(), MemoryScope::company);
    waitFor([&] { return listed() == std::vector<std::string>{"ctx-c", "n1"}; });
    EXPECT_FALSE(tab->adding());

    // For a 422 the server's message stands alone as the toast, while the 500 below gets the
    // "Failed to add memory: " prefix and a log entry.
    postAnswer = Reply::json(422, Json::object({{"message", "A memory with this name exists"}}));
    add("Site access", false);
    waitFor([&] { return toasted("A memory with this name exists"); });
    EXPECT_FALSE(tab->adding());

    postAnswer = Reply::json(500, Json::object({{"message", "store down"}}));
    add("Gate code", false);
    waitFor([&] { return toasted("Failed to add memory: store down"); });
    EXPECT_TRUE(logs->hasMessage("Failed to add memory: store down"));
    // A failed add leaves the active scope where the first one put it.
    EXPECT_EQ(tab->activeScope(), MemoryScope::company);
}

TEST_F(MemoryTabTest, ALockedTabFollowsItsOwnersScopeAndStillOffersBothForANewMemory) {
    companyRole = "ADMIN";
    openTab(MemoryScope::user, std::nullopt, true);
    waitFor([&] { return tab->rights().companyAdmin; });
    EXPECT_FALSE(shown("memory-tab-scope"));
    // With the selector gone, the owner of the tab changes the scope through this call, and the
    // list follows.
    tab->setInitialScope(MemoryScope::company);
    waitFor([&] { return listed() == std::vector<std::string>{"ctx-c"}; });
    EXPECT_EQ(textOf("memory-title"), "Company Memory");
    tap("memory-add-button");
    waitFor([&] { return editor() != nullptr; });
    EXPECT_TRUE(editor()->inputs().scopeChoosable);
    // The editor starts from the scope the tab was moved to, not the one it was opened with.
    EXPECT_EQ(editor()->inputs().scope, MemoryScope::company);
    EXPECT_TRUE(shown("memory-edit-scope"));
    tap("memory-edit-close");
}

TEST_F(MemoryTabTest, WithoutACompanyTheQueueMayBeReviewed) {
    // The company request then answers with no roles at all. Review is still granted, but the
    // scope selector is not.
    companyRole = "";
    Json claim = Json::object({{"id", "c1"}, {"ownerId", "u1"}, {"record", "Client"}, {"heading", "Prefers"},
                               {"subject", "Client"}, {"claim", "E-mail"}, {"kind", "PREFERENCE"}, {"support", 3},
                               {"status", "PENDING"}});
    // A claim instead of a memory: the row's name takes in the kind as well as the id, hence
    // "claim-c1".
    queue["claims"] = Json::array({claim});
    openTab(MemoryScope::user);
    waitFor([&] { return tab->rights().mayReview; });
    EXPECT_FALSE(shown("memory-tab-scope"));
    openReview();
    waitFor([&] { return shown("memory-review-row-claim-c1/memory-review-accept"); });
}

}  // namespace
}  // namespace quillory::memory_testing

namespace quillory::memory_testing {
namespace {

TEST_F(MemoryTabTest, ADecisionOrEditAlreadySentFinishesAfterTheTabCloses) {
    Json rates = memoryJson("rv1", "Labour rates", "Carpenter $78/h");
    queue["memories"] = Json::array({rates});
    seed("user|", memoryJson("u1", "Report tone", "Plain"));
    // Someone else still shows the queue and the list.
    keep.push_back(container->listen(vondi::memoryReviewQueueProvider, [](const auto&) {}));
    // These listeners stay in keep until TearDown, so the refreshes after the tab has closed still
    // have a reader and show up as requests.
    keep.push_back(container->listen(memoriesProvider(MemoryKey{.scope = MemoryScope::user}), [](const auto&) {}));
    openTab(MemoryScope::user);
    waitFor([&] { return tab->rights().mayReview; });
    openReview();
    backend.holdAnswers("POST", "/go-api/memories/:id/review");
    tapWhenShown("memory-review-row-memory-rv1/memory-review-accept");
    waitFor([&] { return backend.pendingCount() == 1; });
    // Taken while the decision is held, so both reads counted later come from its completion.
    const std::size_t queueGets = count("GET", "/go-api/memories/review");
    const std::size_t userGets = listGets("user");

    router->go("/dashboard");
    // The reply is released only once the tab is gone; otherwise the tab could still handle it
    // itself.
    waitFor([&] { return find("memory-tab") == nullptr; });
    backend.stopHoldingAnswers();
    backend.releaseHeldAnswers();
    waitFor([&] { return count("GET", "/go-api/memories/review") == queueGets + 1; });
    waitFor([&] { return listGets("user") == userGets + 1; });
    // The toast layer lies outside the routed page, so a toast raised after the tab closed would
    // be found here.
    EXPECT_TRUE(toastTexts().empty()) << "no toast without the tab";
}

}  // namespace
}  // namespace quillory::memory_testing
