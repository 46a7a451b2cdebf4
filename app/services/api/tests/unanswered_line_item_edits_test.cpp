// The on-disk record of line-item edits sent and not yet answered: kept
// across a restart, cleared by the reply or its failure, and compared with
// the service at the next start.
#include "app/services/api/unanswered_line_item_edits.h"

#include "app/services/api/line_item_edit_service.h"
#include "engine/async/clock.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdlib.h>

using namespace quillory;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder, record file, fake backend and virtual clock. The
// current record is process-wide, so a test that installs one relies on the teardown to take it
// out again.
class UnansweredEdits : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    testing_support::FakeBackend backend;
    std::shared_ptr<vondi::HttpClientWrapper> http;
    fs::path dir;
    fs::path file;

    // The fake backend's address goes into the deployment settings before the client is built and
    // before any request is made, so the paths registered on the backend are the ones that the
    // service code reaches.
    void SetUp() override {
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("token-1")); };
        http = std::make_shared<vondi::HttpClientWrapper>(token, token, /*enableLogging=*/false);
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a string literal.
        char pattern[] = "/tmp/quillory-edits-XXXXXX";
        dir = ::mkdtemp(pattern);
        file = UnansweredLineItemEdits::fileFor(dir, "prod", "user-1");
    }
    void TearDown() override {
        // Drops the process-wide reference first; otherwise the next test's batch edits would be
        // recorded under a folder that has just been removed.
        setCurrentUnansweredLineItemEdits(nullptr);
        fs::remove_all(dir);
        vondi::Config::resetForTesting();
    }
    // What an earlier run left: one entry per batch.
    std::shared_ptr<UnansweredLineItemEdits> leftBehind(const std::vector<std::vector<Json>>& batches) {
        {
            // The entries reach the disk inside add, so nothing here waits for a destructor. A
            // second object is still needed, because ids count as left over only when the
            // constructor reads them from the file.
            UnansweredLineItemEdits earlier(file);
            for (const auto& batch : batches) earlier.add(batch);
        }
        return std::make_shared<UnansweredLineItemEdits>(file);
    }
};

TEST_F(UnansweredEdits, EntriesOutliveTheRunAndGoWhenCleared) {
    const fs::path other = UnansweredLineItemEdits::fileFor(dir, "prod", "user-2");
    EXPECT_NE(file, other) << "one file per user";
    EXPECT_NE(file, UnansweredLineItemEdits::fileFor(dir, "staging", "user-1")) << "and per environment";
    // The user id is hashed into the file name, so separators and dots in it cannot move the path
    // out of the folder.
    EXPECT_EQ(UnansweredLineItemEdits::fileFor(dir, "prod", "../../etc").parent_path(), dir);

    std::uint64_t second = 0;
    {
        UnansweredLineItemEdits run(file);
        run.add({Json{{"uid", "li-1"}, {"quantity", 30}}});
        // A batch is one entry whatever its size: these two items share a single id and are
        // cleared together.
        second = run.add({Json{{"uid", "li-2"}, {"name", "Front"}}, Json{{"uid", "li-3"}, {"unitPrice", 4.5}}});
        EXPECT_TRUE(run.leftOver().empty()) << "this run's entries are not left over";
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The record holds values that the user typed, so group and others get no access to it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    UnansweredLineItemEdits next(file);
    ASSERT_EQ(next.entries().size(), 2u);
    EXPECT_EQ(next.leftOver().size(), 2u);
    EXPECT_EQ(next.entries()[1].items.size(), 2u);
    EXPECT_EQ(next.entries()[1].items[1].dump(), R"({"uid":"li-3","unitPrice":4.5})");
    const std::uint64_t third = next.add({Json{{"uid", "li-4"}, {"quantity", 1}}});
    EXPECT_GT(third, second) << "ids go on from the earlier run's";
    // Takes away the first run's two entries, which leaves the one just added. The id is passed by
    // value, so erasing the entry it was read from does not disturb the search.
    next.clear(next.entries()[0].id);
    next.clear(second);
    EXPECT_EQ(UnansweredLineItemEdits(file).entries().size(), 1u);
    next.clear(third);
    EXPECT_FALSE(fs::exists(file)) << "nothing left, no file";

    // A damaged file is set aside, not read and not lost.
    std::ofstream(file) << "{\"edits\":[{\"id\":";
    UnansweredLineItemEdits damaged(file);
    EXPECT_TRUE(damaged.entries().empty());
    // The suffix is appended to a temporary copy of the path, so the fixture's own path stays as
    // it was.
    EXPECT_TRUE(fs::exists(fs::path(file) += ".damaged"));
}

// A success and a refusal both count as an answer. After a 403 the caller has the failure in hand,
// so the entry must go just as it does after a 200.
TEST_F(UnansweredEdits, TheBatchEditKeepsItsEntryUntilTheReplyOrTheFailure) {
    auto record = std::make_shared<UnansweredLineItemEdits>(file);
    setCurrentUnansweredLineItemEdits(record);
    for (Reply reply : {Reply::json(200, {{"items", Json::array({Json{{"uid", "li-1"}, {"quantity", 30}}})}}),
                        Reply::json(403, {{"error", "not yours"}})}) {
        // The request is left hanging on purpose, which opens a gap between sending and answering
        // in which the file can be inspected.
        backend.on("PUT", "/go-api/line-items/batch-edit", Reply::never());
        auto future = LineItemEditService(http).batchEditLineItems({Json{{"uid", "li-1"}, {"quantity", 30}}});
        ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() > 0; }));
        // Reading through a new object shows what is on disk, where the shared record would show
        // only what is in memory.
        ASSERT_EQ(UnansweredLineItemEdits(file).entries().size(), 1u) << "on disk while unanswered";
        EXPECT_EQ(UnansweredLineItemEdits(file).entries()[0].items[0].dump(), R"({"uid":"li-1","quantity":30})");
        backend.releasePending(reply);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return future.isDone(); }));
        EXPECT_TRUE(record->entries().empty());
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST(LineItemHoldsEdit, ComparesWhatWasSentWithWhatTheServiceHolds) {
    const Json held = Json::parse(R"({"id":"li-1","name":"Gutter run","quantity":30.0,"unitPrice":4.5,
        "parentLineItem":{"id":"g1","name":"Roof"},"tags":["a","b"],"notes":null,"approved":true})");
    struct Case {
        const char* edit;
        bool holds;
    };
    // The rows mark the limits of the comparison. 30.0000000001 differs from 30 by 1e-10, within
    // the allowed 3e-8, while 31 and the string "30" do not match. A relation matches on the
    // members that were sent, so {"id":"g1"} is enough, but a list must match in full. A null
    // matches a field that is absent, whereas a value sent for an absent field, such as unit, does
    // not.
    for (const Case& c : std::vector<Case>{
             {R"({"uid":"li-1","quantity":30})", true},
             {R"({"uid":"li-1","quantity":30.0000000001})", true},
             {R"({"uid":"li-1","quantity":31})", false},
             {R"({"uid":"li-1","name":"Gutter run","approved":true})", true},
             {R"({"uid":"li-1","name":"gutter run"})", false},
             {R"({"uid":"li-1","parentLineItem":{"id":"g1"}})", true},
             {R"({"uid":"li-1","parentLineItem":{"id":"g2"}})", false},
             {R"({"uid":"li-1","parentLineItem":null})", false},
             {R"({"uid":"li-1","notes":null,"costCode":null})", true},
             {R"({"uid":"li-1","tags":["a","b"]})", true},
             {R"({"uid":"li-1","tags":["a"]})", false},
             {R"({"uid":"li-1","unit":"m"})", false},
             {R"({"uid":"li-1","quantity":"30"})", false},
             {R"({"uid":"li-1","costCodeId":"cc-9"})", false},
             {R"({"uid":"li-1","removeCostCode":true})", true},
         }) {
        EXPECT_EQ(lineItemHoldsEdit(held, Json::parse(c.edit)), c.holds) << c.edit;
    }
}

// Takes one batch through each outcome of the check: saved, partly lost, deleted and unreadable.
// Only the partly lost one becomes a question, and a failed resend must then leave it on file.
TEST_F(UnansweredEdits, TheNextStartDropsWhatTheServiceHoldsAndAsksAboutTheRest) {
    auto edits = leftBehind({
        {Json{{"uid", "li-saved"}, {"quantity", 30}}},                                    // the service has it
        {Json{{"uid", "li-lost"}, {"quantity", 30}}, Json{{"uid", "li-saved"}, {"quantity", 30}}},  // one of two lost
        {Json{{"uid", "li-gone"}, {"name", "Old"}}},                                      // deleted since
        {Json{{"uid", "li-refused"}, {"quantity", 2}}},                                   // cannot be read now
    });
    backend.on("GET", "/go-api/line-items/li-saved",
               Reply::json(200, Json{{"id", "li-saved"}, {"name", "Skirting"}, {"quantity", 30.0}}));
    backend.on("GET", "/go-api/line-items/li-lost",
               Reply::json(200, Json{{"id", "li-lost"}, {"name", "Gutter run"}, {"quantity", 12}}));
    backend.on("GET", "/go-api/line-items/li-gone", Reply::json(404, {{"error", "not found"}}));
    backend.on("GET", "/go-api/line-items/li-refused", Reply::json(403, {{"error", "denied"}}));

    const auto doubts = runUntilComplete(checkLeftOverLineItemEdits(edits, http));
    ASSERT_EQ(doubts.size(), 1u);
    // The second batch held two items, and li-saved already matches, so the doubt carries li-lost
    // alone: 30 was sent and the service has 12.
    ASSERT_EQ(doubts[0].items.size(), 1u);
    EXPECT_EQ(doubts[0].items[0].dump(), R"({"uid":"li-lost","quantity":30})");
    // The edit carries no name, so the one shown to the user comes from the service's reply.
    EXPECT_EQ(doubts[0].names, std::vector<std::string>{"Gutter run"});
    EXPECT_EQ(inDoubtTitle(doubts[0]), "A change may not have been saved");
    EXPECT_EQ(inDoubtMessage(doubts[0]),
              "Quillory closed before the service confirmed your change to \"Gutter run\" (quantity 30). "
              "Send it again, or discard it to keep what the service has.");
    // Kept: the one in doubt and the one that could not be checked.
    std::vector<std::uint64_t> kept;
    const UnansweredLineItemEdits reread(file);
    for (const auto& entry : reread.entries()) kept.push_back(entry.id);
    // The saved and the deleted batches were cleared. The order of the file is kept, so the batch
    // in doubt comes before the refused one.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], doubts[0].entryId);

    // Sent again: through the batch edit, and the entry goes once answered.
    backend.on("PUT", "/go-api/line-items/batch-edit", Reply::json(403, {{"error", "locked"}}));
    // With the record installed, the resend gets an entry of its own, which goes when the 403
    // arrives. The older entry is cleared only after a successful return, so the count is two
    // again.
    setCurrentUnansweredLineItemEdits(edits);
    EXPECT_ANY_THROW(runUntilComplete(sendInDoubtAgain(edits, http, doubts[0])));
    EXPECT_EQ(UnansweredLineItemEdits(file).entries().size(), 2u) << "a failed send keeps the typed value";
}

TEST_F(UnansweredEdits, SentAgainTheEditReachesTheServiceAndItsEntryGoes) {
    auto edits = leftBehind({{Json{{"uid", "li-lost"}, {"quantity", 30.0}, {"name", "Gutter \"run\""}}}});
    setCurrentUnansweredLineItemEdits(edits);
    LineItemEditInDoubt doubt{.entryId = edits->leftOver()[0], .items = edits->entries()[0].items, .names = {""}};
    // The float 30.0 reads as "30" in the message, and the quotes inside the name appear as typed,
    // without JSON escapes.
    EXPECT_EQ(inDoubtMessage(doubt),
              "Quillory closed before the service confirmed your change to a line item (quantity 30, name \"Gutter "
              "\"run\"\"). Send it again, or discard it to keep what the service has.");
    backend.on("PUT", "/go-api/line-items/batch-edit",
               Reply::json(200, {{"items", Json::array({Json{{"uid", "li-lost"}, {"quantity", 30}}})}}));
    const auto returned = runUntilComplete(sendInDoubtAgain(edits, http, doubt));
    EXPECT_EQ(returned.size(), 1u);
    ASSERT_EQ(backend.requests().size(), 1u);
    // The wire keeps what the message tidies: 30.0 stays a float, and the fields keep the order in
    // which they were written.
    EXPECT_EQ(backend.requests().back().body, R"({"items":[{"uid":"li-lost","quantity":30.0,"name":"Gutter \"run\""}]})");
    // Two entries have gone by now: the one the batch edit kept while it waited and the one left
    // over from the earlier run.
    EXPECT_TRUE(edits->entries().empty());
    EXPECT_FALSE(fs::exists(file));
}

}  // namespace
