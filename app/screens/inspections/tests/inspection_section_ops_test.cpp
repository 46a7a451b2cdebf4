// The section operations against the loopback backend: what each sends, the
// undo it offers and what that undo sends; the cases that send nothing; a
// failure. Plus the progress counts and which entries hold evidence.

#include "app/screens/inspections/sections/inspection_section_ops.h"
#include "app/screens/inspections/sections/section_progress.h"

#include "app/services/providers/inspection_provider.h"
#include "testing/fake_site_visits.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace quillory::inspection_section_ops_cases {
namespace {

using testing_support::Reply;
using vondi::Json;
using vondi::RecordSection;

// An auth controller the test drives by hand. build completes with a null user, so nobody is
// signed in until signInAs publishes a company user through setData.
class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override { co_return vondi::UserPtr(); }
    void signInAs(const std::string& id) {
        setData(std::make_shared<vondi::User>(id, std::nullopt, std::nullopt, std::nullopt, vondi::UserType::company));
    }
};

// Without a sectionId the key is left out altogether rather than sent as null, which is how an
// observation outside any section is written here. The default status is DONE, so tests name a
// status just where an open entry matters.
Json entry(const std::string& id, std::optional<std::string> sectionId, const char* status = "DONE") {
    Json out = Json::object({{"id", id}, {"status", status}, {"updatedAt", "v1"}});
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}

// An action whose reply never comes, so the session stays busy.
engine::Future<void> touch(std::weak_ptr<InspectionController> weak) {
    // The strong pointer taken here lives in the coroutine frame, so the controller stays alive
    // for as long as the action waits. The weak pointer is a by-value parameter and is therefore
    // copied into the frame as well, which lets the lambda that started the coroutine go away
    // first.
    if (auto c = weak.lock()) co_await c->act("touch");
}

// Each test runs against one record, rec-1, loaded by a signed-in user. SetUp leaves the session
// with its record present, so tests can call section and ops at once.
class SectionOpsTest : public vondi::client_testing::ClientTest {
public:
    // The process id in the name keeps test processes running at the same time out of each other's
    // data.
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("section-ops-" + std::to_string(::getpid()));
    testing_support::FakeSiteVisits site{backend};
    std::shared_ptr<SignedIn> session = std::make_shared<SignedIn>();
    InspectionTarget target{std::string("rec-1"), std::nullopt};
    // Held for the whole test, so the session provider has a listener from before the first load
    // until TearDown.
    std::vector<engine::Subscription> watching;
    std::shared_ptr<InspectionController> controller;

    void SetUp() override {
        ClientTest::SetUp();
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // The fixture's container makes way for one whose overrides supply the test's HTTP client
        // and session.
        endContainer();
        engine::ProviderContainerOptions options;
        options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
        // Returning the shared object, not a new one, makes signInAs act on the very controller
        // the container serves.
        options.overrides.push_back(vondi::authControllerProvider.overrideWith([this] { return session; }));
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        // This read comes before signInAs so that the container has created the controller by the
        // time setData is called on it. The pump afterwards lets that change settle before the
        // record is prepared.
        container->read(vondi::authControllerProvider);
        session->signInAs("user-a");
        testing_support::pumpUntilIdle();
        Json& record = site.record();
        // Three sections in positions 0 to 2 give the moves a first, a middle and a last one. A
        // section the backend adds becomes the fourth, which is why the tests expect the id sec-4.
        record["sections"] = Json::array({Json::object({{"id", "s1"}, {"title", "Kitchen"}, {"position", 0}}),
                                          Json::object({{"id", "s2"}, {"title", "Hall"}, {"position", 1}}),
                                          Json::object({{"id", "s3"}, {"title", "Roof"}, {"position", 2}})});
        // e2 is deleted but still belongs to s1, so the tests can tell whether an operation or a
        // count takes deleted entries along. e4 has no section.
        Json gone = entry("e2", "s1");
        gone["deletedAt"] = "2026-01-05T10:00:00Z";
        record["entries"] = Json::array({entry("e1", "s1"), gone, entry("e3", "s2", "OPEN"), entry("e4", std::nullopt)});
        // Listening starts after the record is filled in, so the first load already brings these
        // sections and entries.
        watching.push_back(container->listen(inspectionProvider(target), [](const InspectionSession&) {}));
        controller = container->read(inspectionProvider(target).notifier());
        waitUntil([&] { return state().record.has_value(); });
    }
    void TearDown() override {
        // The subscriptions and the controller are let go before the base fixture takes its own
        // parts down.
        watching.clear();
        controller.reset();
        ClientTest::TearDown();
        ::unsetenv("XDG_DATA_HOME");
        // With an error_code, remove_all reports a failed removal instead of throwing out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    // Each round pumps the loop for up to 20 ms of real time and then, if nothing came of it,
    // moves the virtual clock to its next timer, so delayed work runs without a real delay. After
    // 200 rounds, about four seconds, it returns without reporting anything; the caller has to
    // check the condition itself.
    void waitUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            if (testing_support::pumpUntil(done, std::chrono::milliseconds(20))) break;
            clock->advanceToNextTimer();
        }
    }
    const InspectionSession& state() { return container->read(inspectionProvider(target)); }
    // Needs a loaded record that contains the id, as both lookups are dereferenced. The result is
    // a copy, so it keeps its old title and position while the session state moves on.
    RecordSection section(const std::string& id) { return *state().record->sectionById(id); }
    // The object is a temporary. In the case lambdas below it is gone when the lambda returns,
    // before await begins to pump.
    InspectionSectionOps ops() { return InspectionSectionOps(controller); }
    template <typename T>
    T await(engine::Future<T> future) {
        waitUntil([&] { return future.isDone(); });
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and would not
        // compile in a function that returns T.
        EXPECT_TRUE(future.isDone());
        if constexpr (std::is_void_v<T>) {
            future.value();
        } else {
            return future.value();
        }
    }
    // The action bodies sent, as text, in order.
    std::size_t mark = 0;
    std::vector<std::string> posted() {
        std::vector<std::string> out;
        const auto& requests = backend.requests();
        // Starting at mark leaves out what was sent before it, such as the first load or a
        // refresh. Other requests after it are dropped by the method and path check.
        for (std::size_t i = mark; i < requests.size(); ++i) {
            const auto& request = requests[i];
            if (request.method == "POST" && request.path.ends_with("/actions")) out.push_back(request.body);
        }
        return out;
    }
};

TEST_F(SectionOpsTest, EachOperationSendsItsActionOffersItsUndoAndTheUndoSendsItsOwn) {
    struct Case {
        const char* name;
        std::function<engine::Future<bool>(SectionOpsTest&)> run;
        // Compared as whole text, so the order of the keys counts too.
        std::string body;
        std::string label;
        std::string undo;
    };
    // Some undo bodies need more than the operation's own arguments. Deleting or merging s1 lists
    // e1 and also the deleted e2, so both can go back. Undoing a duplicate names sec-4, an id
    // known only from the reply. The sensitive undo sends the opposite of the value requested: s3
    // was not sensitive to begin with, yet unmarking it offers an undo that sends true.
    const std::vector<Case> cases = {
        {"rename", [](SectionOpsTest& t) { return t.ops().rename(t.section("s2"), "  Hallway "); },
         R"({"action":"rename_section","sectionId":"s2","title":"Hallway"})", "Section renamed",
         R"({"action":"rename_section","sectionId":"s2","title":"Hall"})"},
        {"delete", [](SectionOpsTest& t) { return t.ops().del(t.section("s1")); },
         R"({"action":"delete_section","sectionId":"s1"})", "Section deleted · its observations need a section",
         R"({"action":"restore_section","sectionId":"s1","entryIds":["e1","e2"]})"},
        {"merge", [](SectionOpsTest& t) { return t.ops().merge(t.section("s1"), t.section("s3")); },
         R"({"action":"merge_sections","sectionId":"s1","targetSectionId":"s3"})", "Merged into Roof · evidence kept",
         R"({"action":"undo_merge","sectionId":"s1","targetSectionId":"s3","entryIds":["e1","e2"]})"},
        {"duplicate", [](SectionOpsTest& t) { return t.ops().duplicate(t.section("s2")); },
         R"({"action":"duplicate_section","sectionId":"s2"})", "Section duplicated",
         R"({"action":"undo_add_section","sectionId":"sec-4"})"},
        {"move down", [](SectionOpsTest& t) { return t.ops().move(t.section("s1"), 1); },
         R"({"action":"move_section","sectionId":"s1","position":1})", "Section moved",
         R"({"action":"move_section","sectionId":"s1","position":0})"},
        {"drag 0 to 2", [](SectionOpsTest& t) { return t.ops().drop(0, 2); },
         R"({"action":"move_section","sectionId":"s1","position":2})", "Section moved",
         R"({"action":"move_section","sectionId":"s1","position":0})"},
        {"mark sensitive", [](SectionOpsTest& t) { return t.ops().setSensitive(t.section("s3"), true); },
         R"({"action":"set_section_sensitive","sectionId":"s3","sensitive":true})", "Marked sensitive",
         R"({"action":"set_section_sensitive","sectionId":"s3","sensitive":false})"},
        {"unmark sensitive", [](SectionOpsTest& t) { return t.ops().setSensitive(t.section("s3"), false); },
         R"({"action":"set_section_sensitive","sectionId":"s3","sensitive":false})", "No longer sensitive",
         R"({"action":"set_section_sensitive","sectionId":"s3","sensitive":true})"},
    };
    // A copy of the untouched record. Each case starts from it, since the operation and undo of
    // the case before have changed the backend's record, and the refresh brings the session back
    // in line.
    const Json start = site.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.record() = start;
        controller->dismissError();
        await(controller->refresh());
        // Taken after the refresh, so that posted holds this case's actions alone.
        mark = backend.requests().size();
        EXPECT_TRUE(await(c.run(*this)));
        ASSERT_EQ(posted(), std::vector<std::string>{c.body});
        ASSERT_TRUE(state().undo.has_value());
        EXPECT_EQ(state().undo->label, c.label);
        await(controller->runUndo());
        // Two bodies, the operation and its undo. The assertion also guards the index on the next
        // line.
        ASSERT_EQ(posted().size(), 2u);
        EXPECT_EQ(posted()[1], c.undo);
    }
}

TEST_F(SectionOpsTest, AddReturnsTheNewSectionEvenWithATitleAlreadyThereAndOffersItsUndo) {
    mark = backend.requests().size();
    // s1 is already called Kitchen, so looking the new section up by title could return the old
    // one. Getting sec-4 shows that the two are told apart.
    std::optional<RecordSection> added = await(ops().add("Kitchen"));
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->id, "sec-4");
    EXPECT_EQ(posted(), std::vector<std::string>{R"({"action":"add_section","title":"Kitchen","sensitive":false,"origin":"TYPED"})"});
    ASSERT_TRUE(state().undo.has_value());
    EXPECT_EQ(state().undo->label, "Section added and saved to Your sections");
    // The undo also carries the id of the saved copy, although the action it sends names just the
    // section.
    EXPECT_EQ(state().undo->savedSectionId, std::optional<std::string>("saved-sec-4"));
    await(controller->runUndo());
    EXPECT_EQ(posted().back(), R"({"action":"undo_add_section","sectionId":"sec-4"})");
}

TEST_F(SectionOpsTest, WhatSendsNothing) {
    mark = backend.requests().size();
    // Titles are trimmed before they are compared: " Kitchen " equals the present title and three
    // blanks leave nothing. The moves fall outside the list, s1 to 0 - 1 = -1 and s3 to 2 + 1 = 3
    // where 2 is the last position. Dropping 1 on 1 changes nothing.
    EXPECT_FALSE(await(ops().rename(section("s1"), " Kitchen ")));
    EXPECT_FALSE(await(ops().rename(section("s1"), "   ")));
    EXPECT_FALSE(await(ops().move(section("s1"), -1)));
    EXPECT_FALSE(await(ops().move(section("s3"), 1)));
    EXPECT_FALSE(await(ops().drop(1, 1)));
    EXPECT_TRUE(posted().empty());
}

TEST_F(SectionOpsTest, ADuplicateTheBackendDidNotMakeOffersNoUndo) {
    // The queued reply succeeds but returns the record unchanged. The operation therefore counts
    // as done, yet there is no new section whose id an undo could name.
    site.actionReplies.push_back(Reply::json(200, site.record()));
    EXPECT_TRUE(await(ops().duplicate(section("s1"))));
    EXPECT_FALSE(state().undo.has_value());
}

TEST_F(SectionOpsTest, WhileBusyNothingIsSentAndAFailureBecomesTheErrorWithNoUndo) {
    site.heldActions.insert("rec-1");
    // The held reply keeps this action running, and the returned future is kept while the other
    // operations are tried. The wait below makes sure the session is busy before they start.
    auto held = controller->perform([c = std::weak_ptr(controller)] { return touch(c); });
    waitUntil([&] { return state().busy; });
    mark = backend.requests().size();
    EXPECT_FALSE(await(ops().rename(section("s1"), "Pantry")));
    // add reports a refusal as an empty optional, where the other operations return false.
    EXPECT_FALSE(await(ops().add("Pantry")).has_value());
    EXPECT_TRUE(posted().empty());
}

TEST_F(SectionOpsTest, AFailedOperationBecomesTheSessionErrorAndOffersNoUndo) {
    site.actionReplies.push_back(Reply::json(500, Json::object({{"error", "store down"}})));
    // The failure does not reach the caller as an exception: the future completes with false and
    // the session state carries the error.
    EXPECT_FALSE(await(ops().setSensitive(section("s1"), true)));
    EXPECT_TRUE(state().error.has_value());
    EXPECT_FALSE(state().undo.has_value());
}

TEST(SectionProgress, CountsAndSummaries) {
    auto record = [](Json entries) {
        return vondi::InspectionRecord::fromJson(Json::object(
            {{"id", "r"}, {"title", "t"}, {"status", "IN_PROGRESS"},
             {"sections", Json::array({Json::object({{"id", "s1"}, {"title", "A"}, {"position", 0}}),
                                       Json::object({{"id", "s2"}, {"title", "B"}, {"position", 1}})})},
             {"entries", std::move(entries)}}));
    };
    auto photo = [](const char* id) { return Json::object({{"id", id}}); };
    Json withPhotos = entry("p1", "s1");
    withPhotos["images"] = Json::array({photo("i1"), photo("i2")});
    Json gone = entry("g", "s1");
    gone["deletedAt"] = "2026-01-05T10:00:00Z";
    // In s1 the deleted g is not counted, which leaves p1, o1 and d1: three observations, the two
    // photos of p1, and o1 as the one still to do. u1 has no section and is found under nullopt.
    const auto visit = record(Json::array({withPhotos, entry("o1", "s1", "OPEN"), entry("d1", "s1"), gone,
                                           entry("u1", std::nullopt)}));
    EXPECT_EQ(SectionProgress::of(visit, std::string("s1")).summary(), "3 observations · 2 photos · 1 to do");
    EXPECT_EQ(SectionProgress::of(visit, std::nullopt).summary(), "1 observation");
    EXPECT_EQ(SectionProgress::of(visit, std::string("s2")).summary(), "Not started");
    // The fields are observations, photos and to do, in that order. A count of one takes the
    // singular and a zero part is left out.
    EXPECT_EQ((SectionProgress{1, 1, 0}).summary(), "1 observation · 1 photo");
    // s2 has no entries, so it does not count as started.
    ASSERT_EQ(startedSections(visit).size(), 1u);
    EXPECT_EQ(startedSections(visit)[0].id, "s1");
}

TEST(HoldsEvidence, WhatCountsAsCaptured) {
    struct Case {
        const char* name;
        Json fields;
        bool holds;
    };
    // A DONE status is enough by itself. For an open entry an empty text or choice counts as
    // nothing, while a value of 0 does count, because what matters is that a value is there and
    // not whether it is zero.
    const std::vector<Case> cases = {
        {"open with nothing", Json::object({{"status", "OPEN"}}), false},
        {"open with empty text and choice", Json::object({{"status", "OPEN"}, {"text", ""}, {"choice", ""}}), false},
        {"done", Json::object({{"status", "DONE"}}), true},
        {"text", Json::object({{"status", "OPEN"}, {"text", "Wet"}}), true},
        {"value", Json::object({{"status", "OPEN"}, {"value", 0}}), true},
        {"choice", Json::object({{"status", "OPEN"}, {"choice", "Damaged"}}), true},
        {"audio pending", Json::object({{"status", "OPEN"}, {"audioPending", true}}), true},
        {"photo", Json::object({{"status", "OPEN"}, {"images", Json::array({Json::object({{"id", "i"}})})}}), true},
    };
    for (const Case& c : cases) {
        Json json = c.fields;
        // The id is added here so that each case lists just the fields it is about.
        json["id"] = "e";
        EXPECT_EQ(holdsEvidence(vondi::RecordEntry::fromJson(json)), c.holds) << c.name;
    }
}

}  // namespace
}  // namespace quillory::inspection_section_ops_cases
