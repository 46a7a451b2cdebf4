/*
 * Checks the client for a user's file library through the requests it sends and the results it
 * builds from scripted replies. One table-driven test covers path, verb and operation name of the
 * five calls. The others cover unusable ids, lists with stray or missing content, replies of the
 * wrong shape, and the timeout and retry of a listing.
 */
#include "vondi_common/uploads/user_files_api.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/uploads/tests/client_fixture.h"

#include <functional>

using namespace vondi;
using namespace vondi::client_testing;

namespace {

class UserFilesApiTest : public ClientTest {
protected:
    UserFilesApi api() { return UserFilesApi(http); }
};

TEST_F(UserFilesApiTest, EachCallHasItsPathVerbAndOperationName) {
    backend.on("GET", "/go-api/user/*", Reply::json(200, Json::object()));
    backend.on("DELETE", "/go-api/user/files/*", Reply::empty(204));
    backend.on("PATCH", "/go-api/user/files/*", Reply::json(200, Json::object()));
    struct Row {
        std::string method, path, label;
        std::function<engine::Future<void>()> call;
    };
    // The listing lambdas are coroutines, and their captures live in the closure and not in the
    // coroutine frame. The closures must outlive the running call, which holds because rows stays
    // alive until settle returns. Awaiting inside them drops the listing, so all rows fit one
    // Future<void> type.
    const std::vector<Row> rows = {
        {"GET", "/go-api/user/files", "listUserFiles", [&]() -> engine::Future<void> { co_await api().listLibrary(); }},
        {"GET", "/go-api/user/records", "listUserRecords",
         [&]() -> engine::Future<void> { co_await api().listRecords(); }},
        {"GET", "/go-api/user/assessment-files", "listUserAssessmentFiles",
         [&]() -> engine::Future<void> { co_await api().listAssessmentFiles(); }},
        {"DELETE", "/go-api/user/files/a%2Fb%20c", "deleteUserFile", [&] { return api().del("a/b c"); }},
        {"PATCH", "/go-api/user/files/f-1", "moveUserFile", [&] { return api().moveToFolder("f-1", "Plans/2026"); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // The log grows over the whole loop, so the count is compared with its value before this
        // row. One more request proves that the call was sent once, without a retry.
        const std::size_t before = backend.requests().size();
        settle(row.call());
        ASSERT_EQ(backend.requests().size(), before + 1);
        EXPECT_EQ(backend.requests().back().method, row.method);
        EXPECT_EQ(backend.requests().back().path, row.path);
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.back(), row.label);
    }
    // The target folder travels in the body under "path", so its slash stays unescaped, unlike the
    // one in an id.
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/user/files/f-1").at(0).body),
              Json::object({{"path", "Plans/2026"}}));
}

// An empty id would address the whole collection, and "." or ".." would shift the path, so none of
// them may reach the network.
TEST_F(UserFilesApiTest, EmptyOrDotIdsFailBeforeSending) {
    for (const char* id : {"", ".", ".."}) {
        EXPECT_THROW(settle(api().del(id)), std::invalid_argument) << id;
        EXPECT_THROW(settle(api().moveToFolder(id, "x")), std::invalid_argument) << id;
    }
    EXPECT_TRUE(backend.requests().empty());
}

// Of the five entries in "files" only the two objects survive, in their order; "images" keeps one
// of two. The null "records" and the reply without a "files" key both read as empty lists and not
// as errors.
TEST_F(UserFilesApiTest, ListingsSkipNonObjectsAndTreatNullOrMissingListsAsEmpty) {
    backend.on("GET", "/go-api/user/files",
               Reply::json(200, Json::parse(R"({"files":[{"id":"f1","name":"a.pdf"},"text",7,null,{"id":"f2"}],
                                                "images":[3,{"id":"i1"}]})")));
    backend.on("GET", "/go-api/user/records", Reply::json(200, Json::parse(R"({"records":null})")));
    backend.on("GET", "/go-api/user/assessment-files", Reply::json(200, Json::parse(R"({"other":[]})")));

    UserFileLibrary library = settle(api().listLibrary());
    ASSERT_EQ(library.files.size(), 2u);
    EXPECT_EQ(library.files[0]->id, "f1");
    EXPECT_EQ(library.files[0]->name, std::optional<std::string>("a.pdf"));
    EXPECT_EQ(library.files[1]->id, "f2");
    ASSERT_EQ(library.images.size(), 1u);
    EXPECT_EQ(library.images[0]->id, "i1");
    EXPECT_TRUE(settle(api().listRecords()).empty());
    EXPECT_TRUE(settle(api().listAssessmentFiles()).empty());
}

TEST_F(UserFilesApiTest, LibraryWithNullFilesAndNoImagesIsEmpty) {
    backend.on("GET", "/go-api/user/files", Reply::json(200, Json::parse(R"({"files":null})")));
    UserFileLibrary library = settle(api().listLibrary());
    EXPECT_TRUE(library.files.empty());
    EXPECT_TRUE(library.images.empty());
}

// An empty body and a JSON array both count as the wrong shape. This is stricter than a missing
// list inside an object, which is just empty.
TEST_F(UserFilesApiTest, ReplyThatIsNotAnObjectFails) {
    backend.onSequence("GET", "/go-api/user/records",
                       {Reply::text(200, "", "application/json"), Reply::json(200, Json::array())});
    EXPECT_THROW(settle(api().listRecords()), TypeError);
    EXPECT_THROW(settle(api().listRecords()), TypeError);
}

TEST_F(UserFilesApiTest, ListingTimingOutAfter15SecondsIsTriedOnceMoreAfterOneSecond) {
    std::vector<engine::Duration> arrivals;
    backend.on("GET", "/go-api/user/files", [&](const LoggedRequest&) {
        arrivals.push_back(engine::Clock::current().monotonicNow());
        return Reply::never();
    });
    const std::string failure = failureOf(api().listLibrary());
    ASSERT_EQ(arrivals.size(), 2u) << failure;
    // The first try starts at 0 s and times out at 15 s, and after a 1 s pause the second one
    // arrives at 16 s. It times out as well, and that ends the call.
    EXPECT_EQ(arrivals[1] - arrivals[0], std::chrono::seconds(16));
    EXPECT_NE(failure.find("(code: TIMEOUT)"), std::string::npos) << failure;
}

}  // namespace
