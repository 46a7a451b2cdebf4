// The product's memory lists over the client's, against a loopback memory
// store: the context note made on first use (once, even while lists are
// recomputed), the edits and what they refresh, and a change of user.
#include "app/services/providers/memory_provider.h"

#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/memory/memories_providers.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/errors.h"

#include <map>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;
using vondi::MemoryScope;

namespace {

// The keys name lists in the store. kUser and kCompany carry no assessment id, so their requests
// land in "user|" and "company|", while kAssessment lands in "assessment|a1".
const MemoryKey kUser{.scope = MemoryScope::user};
const MemoryKey kCompany{.scope = MemoryScope::company};
const MemoryKey kAssessment{.assessmentId = "a1", .scope = MemoryScope::assessment};

// Both times are the same in each memory made here, so the order a test sees comes from the
// store's list and from where the provider puts the note, not from dates.
Json memoryJson(const std::string& id, const std::string& name, const std::string& content) {
    return Json::object({{"id", id},
                         {"name", name},
                         {"content", content},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-05T10:00:00Z"}});
}

std::vector<std::string> namesOf(const std::vector<vondi::Memory>& memories) {
    std::vector<std::string> out;
    for (const vondi::Memory& m : memories) out.push_back(m.name);
    return out;
}

// Plays the memory store for the lists under test. The handlers set up below work on the maps held
// here, so a test seeds the store, reads or watches a list through the container, and then
// compares names and request counts. Settings such as postAnswer are read when a request arrives
// and stay in force until changed.
class MemoryLists : public testing_support::RestClientTest {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    // Listeners kept for the length of a test, so that a watched list is fetched again by itself
    // after it is invalidated.
    std::vector<engine::Subscription> watching;
    // The store: a list per "scope|assessment uid", each memory by id.
    std::map<std::string, std::vector<std::string>> lists;
    // Deleting takes an id out of the lists only, so a deleted memory can still be fetched here by
    // id.
    std::map<std::string, Json> byId;
    // Counts list requests by list name. Comparing the whole map also proves that no other list
    // was asked for.
    std::map<std::string, int> listGets;
    // Numbers the ids the store gives out: "n1", then "n2". A POST answered by postAnswer does not
    // use one up.
    int created = 0;
    // Replaces the store's answer to a POST or PUT when set.
    std::optional<Reply> postAnswer, putAnswer;
    bool holdPosts = false;

    void SetUp() override {
        RestClientTest::SetUp();
        // The client is replaced by one that is ready at once and carries one fixed token, whoever
        // is in scope. The store therefore can't tell users apart, and a test that changes user
        // has to swap the list itself.
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
            .overrides = {vondi::httpClientProvider.overrideWith(
                [](engine::Ref&) { return engine::makeReadyFuture(makeClient("t-ann")); })}});
        container->setUserScope("ann");
        // A query value that is absent becomes empty text, so a request with scope=user and no
        // assessment_uid reads "user|".
        backend.on("GET", "/go-api/memories", [this](const LoggedRequest& r) {
            const std::string list = r.queryValue("scope").value_or("") + "|" + r.queryValue("assessment_uid").value_or("");
            ++listGets[list];
            Json memories = Json::array();
            for (const std::string& id : lists[list]) memories.push_back(byId[id]);
            return Reply::json(200, Json::object({{"memories", memories}}));
        });
        // POST answers with an id alone. This route gives the whole memory for an id, even for one
        // that is in no list yet.
        backend.on("GET", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            auto it = byId.find(r.params.at("id"));
            return it != byId.end() ? Reply::json(200, it->second) : Reply::json(404, Json::object());
        });
        backend.on("POST", "/go-api/memories", [this](const LoggedRequest& r) {
            // A set answer comes first, so a refused POST stores nothing.
            if (postAnswer) return *postAnswer;
            const Json body = Json::parse(r.body);
            const std::string id = "n" + std::to_string(++created);
            // Stored before the hold is looked at, so that the id "n1" already resolves when a
            // test releases the held reply.
            byId[id] = memoryJson(id, body["name"].get<std::string>(), body["content"].get<std::string>());
            if (holdPosts) return Reply::never();  // stored, but not listed until the reply goes out
            // New memories go to the end of their list. That is why a note just made can be told
            // from the same note fetched later: the first is put in front, the second comes after
            // what was seeded.
            lists[body["scope"].get<std::string>() + "|" + body.value("assessment_uid", std::string())].push_back(id);
            return Reply::json(200, Json::object({{"id", id}}));
        });
        backend.on("PUT", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            if (putAnswer) return *putAnswer;
            const Json body = Json::parse(r.body);
            // at() throws for an id that was never stored, where [] would quietly add an empty
            // memory.
            Json& memory = byId.at(r.params.at("id"));
            memory["name"] = body["name"];
            memory["content"] = body["content"];
            return Reply::json(200, Json::object({{"ok", true}}));
        });
        backend.on("DELETE", "/go-api/memories/:id", [this](const LoggedRequest& r) {
            // Takes the id out of whichever list has it, without looking at the request's scope.
            // An unknown id changes nothing and is still answered with ok.
            for (auto& [list, ids] : lists) std::erase(ids, r.params.at("id"));
            return Reply::json(200, Json::object({{"ok", true}}));
        });
    }
    void TearDown() override {
        // The listeners go first, then the container they belong to, and last the base fixture,
        // whose backend and clock the container's requests use.
        watching.clear();
        container->dispose();
        RestClientTest::TearDown();
    }

    // Fills the store directly, so it adds to neither the POSTs nor the list counts. The order of
    // calls is the order the server lists in.
    void seed(const std::string& list, const std::string& id, const std::string& name) {
        byId[id] = memoryJson(id, name, "About " + name);
        lists[list].push_back(id);
    }
    void watch(const MemoryKey& key) {
        watching.push_back(container->listen(memoriesProvider(key), [](const auto&) {}, {.fireImmediately = true}));
    }
    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // Waits for the list's future, which includes making the note when there is none.
    std::vector<std::string> listed(const MemoryKey& key) {
        return namesOf(settle(container->read(memoriesProvider(key).future())));
    }
    std::vector<LoggedRequest> posts() const { return backend.requestsTo("POST", "/go-api/memories"); }
    // Lets follow-up work run out, so that counts checked afterwards are final. It also returns
    // while a reply is still held, which the recomputation test relies on.
    void quiet() {
        testing_support::pumpUntil([&] { return !testing_support::loopHasReadyWork(); });
        testing_support::pumpUntilIdle();
    }
};

TEST_F(MemoryLists, TheContextNoteIsMadeWhereItBelongsAndListedFirst) {
    struct Case {
        const char* name;
        MemoryKey key;
        std::string list;
        std::string postBody;  // empty: nothing is created
    };
    // Spliced into the expected bodies as it stands. They are compared as text, so the order of
    // the fields counts too, with assessment_uid last.
    const std::string content = kContextNoteContent;
    const std::vector<Case> cases = {
        {"the user's", kUser, "user|",
         R"({"scope":"user","name":"QUILLORY","content":")" + content + R"("})"},
        {"the company's", kCompany, "company|",
         R"({"scope":"company","name":"QUILLORY","content":")" + content + R"("})"},
        {"an assessment's", kAssessment, "assessment|a1",
         R"({"scope":"assessment","name":"QUILLORY","content":")" + content + R"(","assessment_uid":"a1"})"},
        {"an assessment with an empty id", {.assessmentId = "", .scope = MemoryScope::assessment}, "assessment|", ""},
        {"an assessment with no id", {.scope = MemoryScope::assessment}, "assessment|", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last two cases share "assessment|". The second finds the list already filled, and
        // seeding again would list "Rates" twice.
        if (lists[c.list].empty()) seed(c.list, std::string("r-") + c.name, "Rates");
        const std::size_t before = posts().size();
        if (c.postBody.empty()) {
            // Without an assessment id there is nothing to attach a note to: the list still loads,
            // but no POST goes out.
            EXPECT_EQ(listed(c.key), (std::vector<std::string>{"Rates"}));
            EXPECT_EQ(posts().size(), before);
            continue;
        }
        EXPECT_EQ(listed(c.key), (std::vector<std::string>{"QUILLORY", "Rates"}));
        ASSERT_EQ(posts().size(), before + 1);
        EXPECT_EQ(posts().back().body, c.postBody);
        // Once it exists it is listed as the server has it, and not made again.
        container->invalidate(vondi::memoriesProvider(c.key.query()));
        // The order flips because "Rates" was seeded before the POST appended the note.
        EXPECT_EQ(listed(c.key), (std::vector<std::string>{"Rates", "QUILLORY"}));
        EXPECT_EQ(posts().size(), before + 1);
    }
}

TEST_F(MemoryLists, DeletingTheNoteMakesTheNextListCreateItAgain) {
    seed("user|", "m1", "Rates");
    watch(kUser);
    ASSERT_EQ(listed(kUser), (std::vector<std::string>{"QUILLORY", "Rates"}));
    engine::ListenerScope scope(*container);
    // "n1" is the id the store gave the note made by the first read.
    settle(deleteMemory(scope.ref(), "n1", std::nullopt, MemoryScope::user));
    quiet();
    EXPECT_EQ(listed(kUser), (std::vector<std::string>{"QUILLORY", "Rates"}));
    EXPECT_EQ(posts().size(), 2u);
    // The names alone would match a stale list. The id "n2" shows that the note listed is the
    // second one.
    EXPECT_EQ(settle(container->read(memoriesProvider(kUser).future())).front().id, "n2");
}

TEST_F(MemoryLists, AFailedNoteLeavesTheListWithoutItAndAWarning) {
    seed("user|", "m1", "Rates");
    // The refusal must not fail the list itself, which still resolves with what the server has.
    postAnswer = Reply::json(400, Json::object({{"error", "no room"}}));
    EXPECT_EQ(listed(kUser), (std::vector<std::string>{"Rates"}));
    const auto warned = loggedStartingWith("warn", "memoriesProvider: auto-create QUILLORY failed: ");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_NE(warned[0]["message"].get<std::string>().find("no room"), std::string::npos);
    // The warning may carry the server's reason but not the note's text.
    EXPECT_EQ(warned[0]["message"].get<std::string>().find(kContextNoteContent), std::string::npos);
}

TEST_F(MemoryLists, ARecomputationDuringTheNotesCreationWaitsForIt) {
    seed("user|", "m1", "Rates");
    holdPosts = true;
    watch(kUser);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // The scope is a temporary that is gone by the end of this statement; the invalidation still
    // takes effect.
    invalidateMemories(engine::ListenerScope(*container).ref(), kUser);
    // This second listing has no note in it either, since the held POST has stored but not listed
    // it. A recomputation unaware of the first creation would post again here, making two.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return listGets["user|"] == 2; }));
    quiet();
    EXPECT_EQ(posts().size(), 1u);
    backend.releasePending(Reply::json(200, Json::object({{"id", "n1"}})));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        // A value alone is not enough to wait for, as it can be present while a newer one is
        // loading.
        const auto& value = container->read(memoriesProvider(kUser));
        return value.hasValue() && !value.isLoading();
    }));
    quiet();
    EXPECT_EQ(namesOf(container->read(memoriesProvider(kUser)).value()), (std::vector<std::string>{"QUILLORY", "Rates"}));
    EXPECT_EQ(posts().size(), 1u);
}

TEST_F(MemoryLists, AnEditRefreshesBothListsOfItsScopeAndNoOther) {
    // Each list starts with its note, so no creation adds requests to the counts below.
    for (const char* list : {"user|", "company|", "assessment|a1"}) seed(list, std::string("q-") + list, "QUILLORY");
    seed("company|", "c1", "Rates");
    for (const MemoryKey& key : {kUser, kCompany, kAssessment}) watch(key);
    quiet();
    ASSERT_EQ(listGets, (std::map<std::string, int>{{"user|", 1}, {"company|", 1}, {"assessment|a1", 1}}));

    // Each edit starts from a scope that ends at once: its refresh still comes.
    auto fromAGoneCaller = [&](auto edit) {
        // The edit is started while its scope is alive, and the scope is destroyed before the
        // result is awaited.
        auto scope = std::make_unique<engine::ListenerScope>(*container);
        auto running = edit(scope->ref());
        scope.reset();
        return settle(running);
    };
    const vondi::Memory made = fromAGoneCaller([](engine::Ref ref) {
        // The content comes before the name here, and likewise in updateMemory, so "Weekends" is
        // the name.
        return createMemory(ref, MemoryScope::company, std::nullopt, "Weekend rate", "Weekends");
    });
    EXPECT_EQ(made.name, "Weekends");
    quiet();
    // One edit costs one request for its scope, 1 to 2 for the company, though two providers show
    // that list.
    EXPECT_EQ(listGets, (std::map<std::string, int>{{"user|", 1}, {"company|", 2}, {"assessment|a1", 1}}));
    EXPECT_EQ(namesOf(container->read(memoriesProvider(kCompany)).value()),
              (std::vector<std::string>{"QUILLORY", "Rates", "Weekends"}));

    fromAGoneCaller([](engine::Ref ref) {
        return updateMemory(ref, "c1", std::nullopt, "Rates of 2026", "Rates 2026", MemoryScope::company);
    });
    quiet();
    EXPECT_EQ(listGets, (std::map<std::string, int>{{"user|", 1}, {"company|", 3}, {"assessment|a1", 1}}));
    // Read from the client's own provider this time, to show that it was refreshed along with the
    // product's list above it.
    EXPECT_EQ(namesOf(container->read(vondi::memoriesProvider(kCompany.query())).value()),
              (std::vector<std::string>{"QUILLORY", "Rates 2026", "Weekends"}));

    fromAGoneCaller([](engine::Ref ref) { return deleteMemory(ref, "c1", std::nullopt, MemoryScope::company); });
    quiet();
    EXPECT_EQ(listGets, (std::map<std::string, int>{{"user|", 1}, {"company|", 4}, {"assessment|a1", 1}}));
    EXPECT_EQ(namesOf(container->read(memoriesProvider(kCompany)).value()),
              (std::vector<std::string>{"QUILLORY", "Weekends"}));
}

TEST_F(MemoryLists, AFailedEditFailsItsCallerAndRefreshesNothing) {
    seed("user|", "q1", "QUILLORY");
    seed("user|", "m1", "Rates");
    watch(kUser);
    quiet();
    engine::ListenerScope scope(*container);
    putAnswer = Reply::json(400, Json::object({{"error", "refused"}}));
    EXPECT_THROW(settle(updateMemory(scope.ref(), "m1", std::nullopt, "x", "Rates", MemoryScope::user)),
                 vondi::ApiError);
    // A 200 is not enough: "ok" is the text "true" here and not a boolean, which counts as a
    // malformed reply.
    putAnswer = Reply::json(200, Json::object({{"ok", "true"}}));
    EXPECT_THROW(settle(updateMemory(scope.ref(), "m1", std::nullopt, "x", "Rates", MemoryScope::user)),
                 vondi::FormatException);
    // A name of blanks is refused as a bad argument. The call sits inside the check, so a throw
    // from the call itself or from its future would both do.
    EXPECT_THROW(settle(createMemory(scope.ref(), MemoryScope::user, std::nullopt, "x", " ")), vondi::ArgumentError);
    quiet();
    // Still the one request made by watch().
    EXPECT_EQ(listGets["user|"], 1);
}

TEST_F(MemoryLists, AnotherUsersListsAreFetchedAnewAndTheFirstUsersNeverShown) {
    seed("user|", "q1", "QUILLORY");
    seed("user|", "m1", "Ann's rates");
    // What the listener was given, with who was signed in then.
    std::vector<std::pair<std::string, std::vector<std::string>>> seen;
    engine::ListenerScope scope(*container);
    auto listening = scope.ref().listen(
        memoriesProvider(kUser),
        [&](const engine::AsyncValue<std::vector<vondi::Memory>>& value) {
            // States without a value are skipped. The user is noted at the moment of the call, so
            // a late value from Ann would be recorded under "bob".
            if (value.hasValue()) seen.emplace_back(container->userScope().value_or(""), namesOf(value.value()));
        },
        {.fireImmediately = true});
    quiet();
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].second, (std::vector<std::string>{"QUILLORY", "Ann's rates"}));

    // Ann's refetch is in flight when Bob signs in; its reply must go nowhere.
    backend.holdAnswers("GET", "/go-api/memories");
    container->invalidate(vondi::memoriesProvider(kUser.query()));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // Swapped only after Ann's refetch has reached the backend. "q1" stays so that Bob's list
    // needs no new note.
    lists["user|"] = {"q1"};
    seed("user|", "b1", "Bob's rates");
    container->setUserScope("bob");
    // Bob's request is answered normally from here on, while Ann's reply stays held until his list
    // is in place.
    backend.stopHoldingAnswers();
    quiet();
    backend.releaseHeldAnswers();
    quiet();
    // Ann's first load, her refetch and Bob's load.
    EXPECT_EQ(listGets["user|"], 3);
    EXPECT_EQ(seen.back(), (std::pair<std::string, std::vector<std::string>>{"bob", {"QUILLORY", "Bob's rates"}}));
    for (const auto& [user, names] : seen) {
        if (user == "bob") EXPECT_EQ(std::find(names.begin(), names.end(), "Ann's rates"), names.end());
    }
}

}  // namespace
