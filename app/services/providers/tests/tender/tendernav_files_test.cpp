// The tender workspace's files: upload batches, repeated content, naming and
// typing, indexing, retrying an index and deleting a file.

#include "app/services/providers/tests/tender/tender_fixture.h"

#include "engine/async/task_scope.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/base_upload_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace quillory::tender_testing::files_tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The characters are copied without a terminator, so the bytes hashed and uploaded are the ones
// written in the test. Two calls with equal text give equal content, which is what the tests on
// repeated files rest on.
vondi::Bytes bytesOf(std::string_view text) { return vondi::Bytes(text.begin(), text.end()); }
// Uses the upload service's own hash function, so a test can give a listed file the hash its
// content would have, or work out an object id in advance, without a literal digest.
std::string hashOf(std::string_view text) { return vondi::BaseUploadService::computeSha256Hex(bytesOf(text)); }

// Content comes from memory and the name is given apart from it. A batch test passes different
// text for each file, because content that repeats may be skipped and would then send no
// registration to count.
std::shared_ptr<const vondi::PlatformFile> picked(const std::string& name, std::string_view content) {
    return vondi::LocalPlatformFile::fromBytes(bytesOf(content), name, "/home/ann/" + name);
}

// Adds the upload side to the loopback backend. The routes hand data on: the intent takes its key
// from the content hash, the object record turns that hash into an id, the registration carries
// that id and answers with a file id, and the index request carries the file id in its path. The
// handlers read the members below at each request, so a test can change them after load() and
// affect only what follows.
class TenderFilesTest : public TenderTest {
protected:
    // Registration replies by file name (0: held until the test answers); 201 for the rest.
    std::map<std::string, int> createStatus;
    // At 200 the index route answers with an empty object; any other value is sent as the status
    // of an error reply. holdIndex is looked at first, so this value has no effect while requests
    // are held.
    int indexStatus = 200;
    // Index requests are held until the test answers them.
    bool holdIndex = false;
    // Counts accepted registrations only. Refused and held ones take no number: with a.pdf
    // accepted, b.pdf refused and c.pdf accepted, c.pdf becomes new-2, not new-3.
    int created = 0;
    // The server's view of the assessment's files. An accepted registration is appended here and
    // the served reply rebuilt from it, so a later fetch of the list agrees with what was
    // registered.
    std::vector<Json> listed;

    void SetUp() override {
        // The base goes first: it replaces the container, registers the assessment routes and
        // signs in. The routes below are then added to the same backend.
        TenderTest::SetUp();
        // Without this entry the assessment GET would answer 200 with an empty body, and load()
        // would have no assessment to work with.
        assessments[kId] = assessmentJson(kId);
        // Every lookup by hash misses, so a repeat that sends no upload intent was not spared by
        // the server knowing its content.
        backend.on("GET", "/go-api/s3-objects/by-hash/:hash", Reply::json(404, Json::object({{"error", "not found"}})));
        // The key is derived from the hash the client sent, and the proxy mode points the client
        // at the upload-proxy route registered next rather than at a storage address of its own.
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "broker-bucket"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        // Accepts any body under any hash. The bytes are not compared with the hash, so these
        // tests say nothing about what was transferred.
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/s3-objects", [](const LoggedRequest& request) {
            Json record = Json::parse(request.body);
            // The id is predictable from the content: "obj-" and the first eight characters of its
            // hash. The typing test builds the expected registration body from this.
            record["id"] = "obj-" + record["fileHash"].get<std::string>().substr(0, 8);
            return Reply::json(201, record);
        });
        backend.on("POST", "/go-api/assessments/:id/files", [this](const LoggedRequest& request) {
            Json body = Json::parse(request.body);
            const std::string name = body["name"].get<std::string>();
            auto it = createStatus.find(name);
            // Held requests leave before the counter and the list are touched, so a test that
            // answers one by hand must choose the id and, if a refetch should find the file, list
            // it too. The check for 0 must also stay ahead of the next line, which would send 0 as
            // a status.
            if (it != createStatus.end() && it->second == 0) return Reply::never();
            if (it != createStatus.end()) return Reply::json(it->second, Json::object({{"error", "refused"}}));
            Json file = fileJson("new-" + std::to_string(++created), "QUEUED", name);
            // Recorded as QUEUED before the reply goes out, so a refetch prompted by the reply
            // already finds the new file.
            listed.push_back(file);
            files[kId] = filesReply(listed);
            return Reply::json(201, file);
        });
        backend.on("POST", "/go-api/assessment/:id/file/:file/index", [this](const LoggedRequest&) {
            if (holdIndex) return Reply::never();
            return indexStatus == 200 ? Reply::json(200, Json::object())
                                      : Reply::json(indexStatus, Json::object({{"error", "no index"}}));
        });
    }

    // Replaces both the served reply and the list that registrations append to, so files uploaded
    // afterwards are added to these. The controller sees the change at its next fetch, not at this
    // call.
    void list(std::vector<Json> entries) {
        listed = std::move(entries);
        files[kId] = filesReply(listed);
    }
    // Reads the request log, not the accepted files, so refused, repeated and held attempts are
    // included, in the order they arrived.
    std::vector<std::string> registeredNames() const {
        std::vector<std::string> names;
        for (const auto& request : backend.requestsTo("POST", "/go-api/assessments/a1/files")) {
            names.push_back(Json::parse(request.body)["name"].get<std::string>());
        }
        return names;
    }
    // Reads the controller's state, not the server's list. Tests compare the two sides by using
    // this together with list() or registeredNames().
    std::vector<std::string> fileIds() {
        std::vector<std::string> ids;
        for (const auto& file : state().files) ids.push_back(file->id);
        return ids;
    }
};

TEST_F(TenderFilesTest, ABatchGoesOnPastAFailedRegistrationAndNamesIt) {
    load();
    // Set after load() and kept for the whole test, so each further attempt at b.pdf is refused as
    // well.
    createStatus["b.pdf"] = 500;
    settle(controller()->uploadFiles({picked("a.pdf", "one"), picked("b.pdf", "two"), picked("c.pdf", "three")}));

    // new-2 is c.pdf: the refused b.pdf used no number, and the batch went on to the file after
    // it.
    EXPECT_THAT(fileIds(), ElementsAre("new-1", "new-2"));
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(state().error, "failed 1: b.pdf");
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/new-1/index"), 1u);
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/new-2/index"), 1u);
    EXPECT_TRUE(loggedStartingWith("Tender upload failed for b.pdf: "));
    // The names reach the server in order; the failed one was tried by the client's attempts.
    const auto names = registeredNames();
    // A lower bound, since b.pdf may appear more than once. For the same reason only the first and
    // last names are pinned below.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "a.pdf");
    EXPECT_EQ(names.back(), "c.pdf");

    // The next batch starts with the error cleared.
    settle(controller()->uploadFiles({picked("d.pdf", "four")}));
    EXPECT_FALSE(state().error);
}

TEST_F(TenderFilesTest, ABatchRunsToItsEndAfterTheScreenLeavesButNoLongerTouchesTheState) {
    load();
    createStatus["a.pdf"] = 0;
    // This pointer keeps the controller object alive once nothing watches its provider, so
    // mounted() can still be asked after the workspace has closed.
    auto held = controller();
    auto batch = held->uploadFiles({picked("a.pdf", "one"), picked("b.pdf", "two")});
    // Only a.pdf has been sent at this point. The batch registers one file at a time, so the held
    // reply also holds back b.pdf until it is released.
    ASSERT_TRUE(pumpUntil([&] { return registeredNames().size() == 1; }));
    EXPECT_TRUE(state().isLoading);
    keep.clear();  // the workspace closes
    drain();
    ASSERT_FALSE(held->mounted());

    // The held request never reached the counter, so its id is supplied here, and b.pdf,
    // registered afterwards by the handler, becomes new-1. Both are indexed although the
    // controller is no longer mounted.
    backend.releasePending(Reply::json(201, fileJson("new-a", "QUEUED", "a.pdf")));
    settle(batch);
    EXPECT_THAT(registeredNames(), ElementsAre("a.pdf", "b.pdf"));
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/new-a/index"), 1u);
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/new-1/index"), 1u);
}

// A drop started from a view that closes before the registration's reply,
// while the workspace stays: the server's file is kept, the workspace's list
// is refetched with it, nothing is reported, and the closed view's code after
// the upload never runs.
TEST_F(TenderFilesTest, AnUploadFromAViewThatClosesBeforeTheReplyStillLands) {
    load();
    drainRequests();  // the summary's background load, which has none to give
    createStatus["a.pdf"] = 0;
    // A baseline, so that only error records written from here on count against the upload.
    const std::size_t errorsBefore = records("error").size();
    bool viewResumed = false;
    {
        // The scope stands for the closing view. It is destroyed at the end of this block, which
        // ends the waiting coroutine while the controller, watched separately, stays mounted.
        engine::TaskScope view;
        view.spawn([&]() -> engine::Future<void> {
            co_await controller()->uploadFiles({picked("a.pdf", "one")});
            viewResumed = true;
        }());
        // The registration must have left before the block ends; otherwise the view would close on
        // an upload that had not got that far.
        ASSERT_TRUE(pumpUntil([&] { return registeredNames().size() == 1; }));
    }
    drain();
    // The held registration did not add its file to the served list. It has to be listed before
    // the reply is released, because the refetch that follows the reply is where the workspace
    // gets new-a from.
    list({fileJson("new-a", "QUEUED", "a.pdf")});
    backend.releasePending(Reply::json(201, fileJson("new-a", "QUEUED", "a.pdf")));
    ASSERT_TRUE(pumpUntil([&] { return !state().isLoading; }));
    EXPECT_THAT(fileIds(), ElementsAre("new-a"));
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/new-a/index"), 1u);
    EXPECT_FALSE(state().error);
    drain();
    EXPECT_FALSE(viewResumed);
    const auto errors = records("error");
    // Each new record is reported with its own text, so a failure shows what was logged and not
    // merely that the number differs.
    for (std::size_t i = errorsBefore; i < errors.size(); ++i) ADD_FAILURE() << errors[i].dump();
}

TEST_F(TenderFilesTest, RepeatedContentIsUploadedOnceAndNotReported) {
    Json attached = fileJson("f0", "SUCCEEDED", "old.pdf");
    // The listed file carries the hash of the bytes "attached", the same bytes again.pdf is
    // dropped with below. That hash is the only thing tying the two together, as their names
    // differ.
    attached["file"] = Json::object({{"id", "o0"}, {"bucket", "b"}, {"key", "k"}, {"fileHash", hashOf("attached")}});
    list({attached});
    load();
    // Covers both kinds of repeat: plan copy.pdf matches an earlier file of the same batch,
    // again.pdf a file the assessment already has. Three drops therefore give one intent and one
    // registration, and the skipped two do not count as failures in the error.
    settle(controller()->uploadXFiles({DroppedFile{"/drop/plan.pdf", bytesOf("plan")},
                                       DroppedFile{"/drop/plan copy.pdf", bytesOf("plan")},
                                       DroppedFile{"/drop/again.pdf", bytesOf("attached")}}));
    EXPECT_THAT(registeredNames(), ElementsAre("plan.pdf"));
    EXPECT_EQ(count("POST", "/go-api/s3-objects/upload-intent"), 1u);
    EXPECT_FALSE(state().error);
    EXPECT_FALSE(state().isLoading);
    EXPECT_THAT(fileIds(), ElementsAre("f0", "new-1"));
}

TEST_F(TenderFilesTest, UpperCaseExtensionsAreTypedInLowerCase) {
    load();
    settle(controller()->uploadXFiles({DroppedFile{"/drop/PLAN.PDF", bytesOf("pdf bytes")},
                                       DroppedFile{"/drop/SITE.JPG", bytesOf("jpg bytes")},
                                       DroppedFile{"/drop/NOTES", bytesOf("no dot")}}));
    const auto bodies = backend.requestsTo("POST", "/go-api/assessments/a1/files");
    ASSERT_EQ(bodies.size(), 3u);
    // Compared as raw text, so the order of the members is pinned as well as their values. The
    // name keeps its capitals; only the type is worked out from the lower-case extension.
    EXPECT_EQ(bodies[0].body, R"({"name":"PLAN.PDF","status":"QUEUED","isChecked":false,"file":{"id":"obj-)" +
                                  hashOf("pdf bytes").substr(0, 8) + R"("}})");
    // The photo is registered as checked, while the PDF and the file without an extension are not.
    EXPECT_EQ(Json::parse(bodies[1].body)["isChecked"], true);
    EXPECT_EQ(Json::parse(bodies[2].body)["isChecked"], false);
    const auto intents = backend.requestsTo("POST", "/go-api/s3-objects/upload-intent");
    ASSERT_EQ(intents.size(), 3u);
    EXPECT_EQ(Json::parse(intents[0].body)["contentType"], "application/pdf");
    EXPECT_EQ(Json::parse(intents[1].body)["contentType"], "image/jpeg");
    // A name without a dot has an empty extension, and the expected type is whatever the service
    // itself gives for that, so the test does not fix the fallback.
    EXPECT_EQ(Json::parse(intents[2].body)["contentType"], vondi::BaseUploadService::getContentType(""));
    EXPECT_FALSE(state().error);
}

TEST_F(TenderFilesTest, AFailedIndexOfANewFileIsOnlyLogged) {
    load();
    indexStatus = 400;
    settle(controller()->uploadFiles({picked("plan.pdf", "plan")}));
    // The file stays in the list although its index was refused: registration had already
    // succeeded, and the failure goes to the log instead of state().error.
    EXPECT_THAT(fileIds(), ElementsAre("new-1"));
    EXPECT_FALSE(state().error);
    EXPECT_TRUE(loggedStartingWith("Indexing failed for file new-1: "));
    // A queued file starts the poll.
    EXPECT_EQ(state().files.front()->status, vondi::ProcessingStatus::queued);
}

TEST_F(TenderFilesTest, UnreadableDropIsNamedInTheError) {
    load();
    // The first entry brings no bytes and a path with nothing behind it. It fails before
    // registration, the second goes on as usual, and the error names the file without its folder.
    settle(controller()->uploadXFiles({DroppedFile{"/nowhere/missing.pdf", std::nullopt},
                                       DroppedFile{"/drop/ok.pdf", bytesOf("ok")}}));
    EXPECT_THAT(registeredNames(), ElementsAre("ok.pdf"));
    EXPECT_EQ(state().error, "failed 1: missing.pdf");
}

TEST_F(TenderFilesTest, UploadWithoutAnAssessmentFailsTheCall) {
    // There is no load() before this call, so the state has no assessment to upload to. The
    // failure reaches the caller through the future and the state through its error, and the
    // caller's text contains the state's.
    const std::string failure = failureOf(controller()->uploadFiles({picked("a.pdf", "a")}));
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(state().isLoading);
    ASSERT_TRUE(state().error);
    EXPECT_NE(failure.find(*state().error), std::string::npos);
    EXPECT_THAT(registeredNames(), IsEmpty());
}

TEST_F(TenderFilesTest, DeleteTable) {
    struct Case {
        const char* what;
        std::string select;  // a file id, "photo" for an open photo
        std::string remove;
        std::vector<std::string> remaining;
        std::string selected;
        bool lineItemsEmptied;
    };
    // The rows separate three outcomes: deleting the selected file moves the selection to the
    // first one left, deleting another leaves the selection alone, and deleting with nothing
    // selected leaves it empty and clears the line items.
    const std::vector<Case> cases{
        {"the selected file", "f2", "f2", {"f1", "f3"}, "f1", false},
        {"a file not selected", "f3", "f1", {"f2", "f3"}, "f3", false},
        {"a photo open, nothing selected", "photo", "f2", {"f1", "f3"}, "", true},
    };
    // Gives every row a line item to lose; without it an empty list would prove nothing.
    trees[kId] = treeReply({lineItemJson("li1")});
    // The reply does not take the file out of the served list, which still names f1, f2 and f3.
    // The shorter list expected below therefore comes from the controller's own change, not from a
    // refetch.
    backend.on("DELETE", "/go-api/assessment/a1/file/:file", Reply::json(200, Json::object()));
    for (const auto& c : cases) {
        // All rows run on one controller, so the full list is served and loaded again to undo the
        // previous row's deletion.
        list({fileJson("f1", "SUCCEEDED"), fileJson("f2", "SUCCEEDED"), fileJson("f3", "SUCCEEDED")});
        load();
        // The request log runs on across rows and f2 is deleted in two of them, so each row checks
        // for one more request than before.
        const std::size_t deletesBefore = count("DELETE", std::string("/go-api/assessment/a1/file/") + c.remove);
        auto files = state().files;
        auto find = [&](const std::string& id) {
            for (const auto& file : files)
                if (file->id == id) return file;
            return vondi::AssessmentFilePtr();
        };
        if (c.select == "photo") {
            // Opening a photo clears the selected file, which is how this row reaches a state with
            // nothing selected.
            controller()->openImage(std::make_shared<vondi::AssessmentImage>("img"));
        } else {
            controller()->selectFile(find(c.select));
        }
        settle(controller()->deleteFile(find(c.remove)));
        EXPECT_EQ(fileIds(), c.remaining) << c.what;
        EXPECT_EQ(state().selectedFile ? state().selectedFile->id : "", c.selected) << c.what;
        EXPECT_EQ(state().lineItems.empty(), c.lineItemsEmptied) << c.what;
        EXPECT_EQ(count("DELETE", std::string("/go-api/assessment/a1/file/") + c.remove), deletesBefore + 1) << c.what;
    }
    EXPECT_TRUE(record("File deleted successfully: f2.pdf"));
}

TEST_F(TenderFilesTest, DeletingTheOnlyFileLeavesNoSelectionAndNoLineItems) {
    list({fileJson("f1", "SUCCEEDED")});
    trees[kId] = treeReply({lineItemJson("li1")});
    backend.on("DELETE", "/go-api/assessment/a1/file/f1", Reply::json(200, Json::object()));
    load();
    // Shows that there was a line item before the delete, so the empty list at the end is the
    // delete's doing.
    ASSERT_EQ(state().lineItems.size(), 1u);
    settle(controller()->deleteFile(state().files.front()));
    EXPECT_THAT(state().files, IsEmpty());
    EXPECT_FALSE(state().selectedFile);
    EXPECT_THAT(state().lineItems, IsEmpty());
}

TEST_F(TenderFilesTest, ADeleteAnswered204FailsAndChangesNothing) {
    list({fileJson("f1", "SUCCEEDED"), fileJson("f2", "SUCCEEDED")});
    // Another success code is not enough: the controller takes 200 as deleted, as in the table
    // above, and treats 204 as a failure.
    backend.on("DELETE", "/go-api/assessment/a1/file/f1", Reply::empty(204));
    load();
    const auto before = state().files;
    const std::string failure = failureOf(controller()->deleteFile(before.front()));
    EXPECT_NE(failure.find("ApiError: Failed to delete file: 204 (code: DELETE_FAILED)"), std::string::npos) << failure;
    // The entries are shared pointers, so this asks for the very same file objects, not just equal
    // ones. The first of them is also still selected, as load() left it.
    EXPECT_EQ(state().files, before);
    EXPECT_EQ(state().selectedFile, before.front());
    EXPECT_TRUE(record("Error deleting file: ApiError: Failed to delete file: 204 (code: DELETE_FAILED)"));
    // Reported to the central handler under its context, as well as logged.
    EXPECT_TRUE(anyRecordHolds("\"Failed to delete file\""));
}

TEST_F(TenderFilesTest, RetryShowsQueuedThenErroredWhenTheIndexFails) {
    list({fileJson("f1", "ERRORED")});
    load();
    holdIndex = true;
    auto retry = controller()->retryIndexFile(state().files.front());
    // Checked without pumping the loop: the file turns queued within the call itself, before the
    // index request has been answered.
    EXPECT_EQ(state().files.front()->status, vondi::ProcessingStatus::queued);
    ASSERT_TRUE(pumpUntil([&] { return count("POST", "/go-api/assessment/a1/file/f1/index") == 1; }));
    backend.releasePending(Reply::json(400, Json::object({{"error", "cannot index"}})));
    // The refusal is passed on to the caller as well as logged, and the file goes back to errored
    // so that it does not stay queued for an index that was never started.
    const std::string failure = failureOf(retry);
    EXPECT_NE(failure.find("cannot index"), std::string::npos) << failure;
    EXPECT_EQ(state().files.front()->status, vondi::ProcessingStatus::errored);
    EXPECT_TRUE(loggedStartingWith("Error retrying index for file f1: "));
}

TEST_F(TenderFilesTest, RetryThatIsAcceptedKeepsTheFileQueuedAndPolls) {
    list({fileJson("f1", "ERRORED", "plan.pdf")});
    load();
    settle(controller()->retryIndexFile(state().files.front()));
    // The served list still says ERRORED, so the queued status is the controller's own and was not
    // read from the server.
    EXPECT_EQ(state().files.front()->status, vondi::ProcessingStatus::queued);
    EXPECT_TRUE(record("Retry index started for file plan.pdf"));
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/f1/index"), 1u);
    // Parsed before comparing, so the order of the members does not matter, but an extra or absent
    // option fails.
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/assessment/a1/file/f1/index")[0].body),
              Json::object({{"extractLineItems", true}, {"extractMeasurements", true}, {"ocrText", true}}));
}

TEST_F(TenderFilesTest, AttachingLibraryFilesIndexesThemAndRefetches) {
    load();
    // The attach reply itself carries no files. The handler changes the served list instead, so
    // the ids expected below can only reach the state by fetching that list again.
    backend.on("POST", "/go-api/assessments/a1/files/attach", [this](const LoggedRequest&) {
        list({fileJson("lib-1", "QUEUED"), fileJson("lib-2", "QUEUED")});
        return Reply::json(200, Json::object());
    });
    auto library = std::vector<vondi::AssessmentFilePtr>{std::make_shared<vondi::AssessmentFile>("lib-1"),
                                                         std::make_shared<vondi::AssessmentFile>("lib-2")};
    settle(controller()->attachExistingFiles(library));
    EXPECT_EQ(Json::parse(backend.requestsTo("POST", "/go-api/assessments/a1/files/attach")[0].body),
              Json::object({{"assessmentFileIds", Json::array({"lib-1", "lib-2"})}}));
    EXPECT_THAT(fileIds(), ElementsAre("lib-1", "lib-2"));
    EXPECT_FALSE(state().isLoading);
    EXPECT_EQ(count("POST", "/go-api/assessment/a1/file/lib-2/index"), 1u);

    // Nothing to attach changes nothing at all.
    int changes = 0;
    // Listening starts after the first attach has settled, so the counter sees only what the empty
    // call does. Even switching isLoading on and off would count as a change.
    auto counting = container->listen(tenderAssessmentControllerProvider(kId), [&](const auto&) { ++changes; });
    settle(controller()->attachExistingFiles({}));
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace quillory::tender_testing::files_tests
