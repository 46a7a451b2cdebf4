// What the report, site-visit, rate library and sharing clients do beyond
// their requests: time-outs, raw calls, uploads, downloads, empty replies,
// offline copies, conflicts, decoding and the library providers.
#include "app/screens/reports/report_snippet_kinds.h"
#include "app/services/api/assessment_summary.h"
#include "app/services/api/dashboard_api.h"
#include "app/services/api/file_process_service.h"
#include "app/services/api/inspection_api.h"
#include "app/services/api/invalid_argument_error.h"
#include "app/services/api/records_share_api.h"
#include "app/services/api/report_snippets_api.h"
#include "app/services/api/report_templates_api.h"
#include "app/services/api/reports_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"
#include "app/services/api/user_files_api.h"
#include "app/services/inspection/cache/inspection_record_cache.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/settings/api/company_account_api.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace quillory;
using namespace quillory::api_testing;
using namespace std::chrono_literals;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

namespace fs = std::filesystem;


// The structured log of one test.
class ScopedLogs {
public:
    // Swaps this object's own log in as the process-wide instance and keeps the one it displaced.
    // Everything logged until the destructor runs lands in logs_, so a test should create this
    // before the calls whose messages it checks.
    ScopedLogs() : previous_(vondi::AppLoggingService::replaceInstanceForTesting(logs_)) { logs_->initialize("test"); }
    // Puts the displaced instance back, so nested or successive tests do not write into a log that
    // belongs to a finished one.
    ~ScopedLogs() { vondi::AppLoggingService::replaceInstanceForTesting(previous_); }
    std::size_t count() const { return logs_->bufferedRecords().size(); }
    // Copies the text of each buffered record in order. A record without a "message" key
    // contributes an empty string, so positions still match the buffer.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const Json& record : logs_->bufferedRecords()) out.push_back(record.value("message", ""));
        return out;
    }
    // Matches a substring, not a whole message, so tests can check a fixed prefix and leave out
    // variable error text.
    bool any(const std::string& part) const {
        for (const auto& m : messages()) {
            if (m.find(part) != std::string::npos) return true;
        }
        return false;
    }

private:
    // Must stay declared before previous_. Members are initialised in declaration order, and the
    // initialiser of previous_ already hands logs_ to the logging service.
    std::shared_ptr<vondi::AppLoggingService> logs_ = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previous_;
};

// A private directory, removed afterwards.
class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the six trailing X characters in place, so the pattern has to be a
        // named, writable string that ends in them.
        std::string pattern = (fs::temp_directory_path() / "quillory-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        // Gives the owner full rights again first, since a directory that cannot be written or
        // searched could not be emptied. The error_code overloads keep file system errors from
        // being thrown out of the destructor.
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Rethrows the stored exception to learn its type and returns a copy of it as E. Null means either
// that the future did not fail or that it failed with something unrelated to E, so callers check
// for null before reading the result.
template <typename E, typename T>
std::shared_ptr<E> failedAs(const engine::Future<T>& future) {
    auto failure = failureOf(future);
    if (!failure) return nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        // A subclass of E is caught here as well, but the copy is made as a plain E, so what the
        // subclass adds is lost.
        return std::make_shared<E>(e);
    } catch (...) {
    }
    return nullptr;
}

// The failure's text, or "(no such failure)".
template <typename E, typename T>
std::string whatOf(const engine::Future<T>& future) {
    // The local pointer has to outlive the return expression: what() points into the exception,
    // and its text is copied into the returned string before the pointer goes away.
    auto failure = failedAs<E>(future);
    return failure ? failure->what() : "(no such failure)";
}

// Adds nothing to the base fixture and exists to give these tests a suite name of their own.
// GoogleTest builds a new fixture object for each test, so canned replies and request counts held
// there do not carry over.
class ReportSiteVisitBehaviour : public ApiTableTest {};

// Routes that never answer: each call makes its attempts and fails at its
// own time-out; none fails earlier.
TEST_F(ReportSiteVisitBehaviour, TimeOutsOnTheVirtualClock) {
    TempDir dir;
    const fs::path book = dir.path() / "book.xlsx";
    // The upload case reads its file from disk, so a real one has to exist, or the call could fail
    // before it reaches its time-out.
    std::ofstream(book) << "xlsx";
    struct Case {
        std::string name;
        std::function<engine::Future<void>()> call;
        // How many attempts reach the backend before the call gives up; 1 means the request is not
        // repeated.
        int requests;
        engine::Duration perAttempt;
        // Total virtual time from call to failure, pauses between attempts included.
        engine::Duration failsAt;
    };
    // The totals add up the attempts and the pauses of 1s and 2s between them. The PDF download
    // takes 3 x 240 + 1 + 2 = 723 seconds and the site visit read 3 x 30 + 1 + 2 = 93. Calls with
    // one attempt fail after exactly that attempt's time-out.
    const std::vector<Case> cases = {
        {"convertReportFormat", [&] { return ignoreValue(ReportsApi(http).convertToNewFormat("r1")); }, 1, 120s, 120s},
        {"downloadReportPdf", [&] { return ignoreValue(ReportsApi(http).downloadReportPdf("r1")); }, 3, 240s, 723s},
        {"uploadRateBook",
         [&] { return ignoreValue(FileProcessService(http).uploadRateBook({"book.xlsx", book.string()})); }, 1, 300s,
         300s},
        {"site visit getById (default)", [&] { return ignoreValue(InspectionApi(http).getById("v1")); }, 3, 30s, 93s},
        {"site visit action (default POST)",
         [&] { return ignoreValue(InspectionApi(http).action("v1", "sign_off", Json::object())); }, 1, 30s, 30s},
    };
    answerAll(Reply::never());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The backend keeps counting across the cases, so each case measures from its own starting
        // count.
        const std::size_t before = backend.requests().size();
        const auto started = clock->monotonicNow();
        auto running = c.call();
        for (int attempt = 0; attempt < c.requests; ++attempt) {
            // Real request traffic and virtual time are separate: the attempt must have arrived at
            // the backend before the clock may move.
            ASSERT_TRUE(backend.waitForRequests(before + attempt + 1));
            EXPECT_EQ(backend.requests().size(), before + attempt + 1);
            const auto due = clock->monotonicNow() + c.perAttempt;
            // Waits until the time-out of this attempt is the next timer due. Advancing earlier
            // would move the clock before the timer was armed, and the time-out would then fall
            // later than expected.
            ASSERT_TRUE(testing_support::pumpUntil([&] { return clock->nextDue() == due; }));
            // Stops one second short and lets pending work run, which proves that the call is
            // still waiting. The last second then triggers the time-out.
            clock->advance(c.perAttempt - 1s);
            testing_support::pumpUntilIdle();
            EXPECT_FALSE(running.isDone()) << "failed before its time-out";
            clock->advance(1s);
            // The pause before the second attempt is 1s and before the third 2s. No pause follows
            // the last attempt, so the loop skips this step there.
            if (attempt + 1 < c.requests) ASSERT_TRUE(advanceWhenDue(*clock, attempt == 0 ? 1s : 2s));
        }
        auto timeout = failedAs<vondi::NetworkError>(running);
        ASSERT_NE(timeout, nullptr);
        EXPECT_EQ(timeout->code(), "TIMEOUT");
        // Checks the sum of time-outs and pauses, which would expose an extra wait that the checks
        // on single attempts miss.
        EXPECT_EQ(clock->monotonicNow() - started, c.failsAt);
        EXPECT_EQ(backend.requests().size(), before + c.requests);
    }
}

TEST_F(ReportSiteVisitBehaviour, RegisterUserFileIsItsOwnPlainRequest) {
    ScopedLogs logs;
    // A cookie the shared client would carry from now on.
    answerAll(Reply::json(200, Json::object()).withHeader("Set-Cookie", "AWSALB=sticky"));
    runUntilComplete(DashboardApi(http).getAnalytics());
    // Without a stored cookie, the later check that no Cookie header is sent would pass for the
    // wrong reason.
    ASSERT_FALSE(http->stickyCookies().empty());

    answerAll(Reply::json(201, Json{{"assessment_file_uid", "af-9"}}));
    auto id = runUntilComplete(registerUserFile("raw-token", "application/pdf", 2048, "Plan \u00fc.pdf", "b1", "k/1"));
    // The returned id is read from "assessment_file_uid" in the 201 reply.
    EXPECT_EQ(id, std::optional<std::string>("af-9"));
    const LoggedRequest& sent = lastRequest();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/go-api/user/files");
    EXPECT_EQ(sent.body,
              "{\"name\":\"Plan \u00fc.pdf\",\"s3_bucket\":\"b1\",\"s3_key\":\"k/1\",\"content_type\":\"application/pdf\","
              "\"file_size\":2048}");
    EXPECT_EQ(sent.header("Authorization"), "Bearer raw-token");
    EXPECT_EQ(sent.header("Content-Type"), "application/json");
    // The shared client holds a sticky cookie at this point, yet this request does not carry it.
    EXPECT_FALSE(sent.header("Cookie"));
    EXPECT_EQ(labels().size(), 1u) << "the raw call is not labelled by the shared client: " << labels().back();

    // 200 is not 201: logged, nothing returned, nothing repeated. Nor a server error.
    for (int status : {200, 500}) {
        answerAll(Reply::json(status, Json{{"assessment_file_uid", "af-9"}}));
        const std::size_t before = backend.requests().size();
        EXPECT_FALSE(runUntilComplete(registerUserFile("raw-token", "t", 1, "n", "b", "k")));
        // Exactly one more request for each status shows that a 500 is not retried here either.
        EXPECT_EQ(backend.requests().size(), before + 1);
        EXPECT_TRUE(logs.any("[registerUserFile] HTTP " + std::to_string(status) + ": "));
    }
    // A 201 that is not JSON is a failure of its own kind.
    answerAll(Reply::text(201, "created"));
    EXPECT_FALSE(runUntilComplete(registerUserFile("raw-token", "t", 1, "n", "b", "k/2")));
    // This message names the key being registered, unlike the status message above, so the two
    // kinds of failure can be told apart in the log.
    EXPECT_TRUE(logs.any("[registerUserFile] Error registering k/2: "));

    // No token: nothing sent.
    const std::size_t before = backend.requests().size();
    EXPECT_FALSE(runUntilComplete(registerUserFile("", "t", 1, "n", "b", "k")));
    EXPECT_EQ(backend.requests().size(), before);
    EXPECT_TRUE(logs.any("[registerUserFile] No access token — skipping"));
    // Runs last so that it covers the messages of all the outcomes above: success, wrong status,
    // unreadable body and missing token.
    for (const auto& message : logs.messages()) EXPECT_EQ(message.find("raw-token"), std::string::npos) << message;
}

TEST_F(ReportSiteVisitBehaviour, RateBookUploadIsOneFilePart) {
    TempDir dir;
    // The explicit length of 9 is needed because the bytes contain a NUL, at which a plain literal
    // would end. The 0xff byte is not valid UTF-8, and the line break followed by two dashes
    // resembles the start of a multipart boundary, so altered or wrongly split content would show.
    const std::string bytes("PK\0\x03\xff\n--x", 9);
    const fs::path book = dir.path() / "book.xlsx";
    // Binary mode keeps the newline byte from being translated on platforms that do so.
    std::ofstream(book, std::ios::binary) << bytes;
    answerAll(jsonText(R"({"success":true,"num_products":4})"));

    struct Case {
        std::optional<std::string> priceListId;
        std::string rawQuery;
    };
    // A missing price list id and an empty one both leave the query out entirely, while "pl/1" is
    // sent with its slash encoded as %2F.
    for (const Case& c : {Case{std::nullopt, ""}, Case{"", ""}, Case{"pl/1", "priceListId=pl%2F1"}}) {
        auto reply = runUntilComplete(FileProcessService(http).uploadRateBook({"Rates.xlsx", book.string()}, c.priceListId));
        EXPECT_EQ(reply.value("num_products", 0), 4);
        const LoggedRequest& sent = lastRequest();
        EXPECT_EQ(sent.path, "/go-api/file/rate-book-parser");
        EXPECT_EQ(sent.rawQuery, c.rawQuery);
        ASSERT_EQ(sent.parts.size(), 1u);
        EXPECT_EQ(sent.parts[0].name, "file");
        // The part carries the display name the caller gave, not "book.xlsx", the name of the file
        // on disk.
        EXPECT_EQ(sent.parts[0].filename, std::optional<std::string>("Rates.xlsx"));
        EXPECT_EQ(sent.parts[0].contentType, "application/octet-stream");
        EXPECT_EQ(sent.parts[0].bytes, bytes);
        // rfind with position 0 tests for a prefix; the exact value cannot be compared because the
        // boundary follows it.
        EXPECT_EQ(sent.header("Content-Type")->rfind("multipart/form-data", 0), 0u);
        EXPECT_EQ(labels().back(), "uploadRateBook");
    }

    // A hostile name stays one escaped name and adds no header of its own.
    const std::string hostile = "a\"b\r\nX-Injected: 1\u00fc.xlsx";
    runUntilComplete(FileProcessService(http).uploadRateBook({hostile, book.string()}));
    const LoggedRequest& sent = lastRequest();
    ASSERT_EQ(sent.parts.size(), 1u);
    EXPECT_FALSE(sent.header("X-Injected"));
    ASSERT_TRUE(sent.parts[0].filename);
    // The end of the name comes after the line break in the input, so finding it here shows that
    // the filename was not cut off at the quote or at the break.
    EXPECT_NE(sent.parts[0].filename->find("\u00fc.xlsx"), std::string::npos) << *sent.parts[0].filename;
    EXPECT_EQ(sent.parts[0].bytes, bytes);
}

TEST_F(ReportSiteVisitBehaviour, PdfFileNamesAreSafeBaseNames) {
    // Names are trimmed, reduced to what follows the last slash or backslash, and stripped of
    // control characters. When nothing usable is left, as with a missing header, blanks, ".." or
    // "dir/", the result is "report.pdf". The last input is written as two literals because
    // "\\x7fb" would be read as one longer hex escape.
    const std::pair<std::optional<std::string>, std::string> cases[] = {
        {" r.pdf ", "r.pdf"},      {"   ", "report.pdf"},   {"../../x.pdf", "x.pdf"}, {"a/b.pdf", "b.pdf"},
        {"..\\c.pdf", "c.pdf"},    {std::nullopt, "report.pdf"}, {"..", "report.pdf"}, {"dir/", "report.pdf"},
        {"a\x01\x7f" "b.pdf", "ab.pdf"},
    };
    for (const auto& [header, expected] : cases) {
        EXPECT_EQ(ReportsApi::pdfFileName(header), expected) << (header ? *header : "(none)");
    }
}

TEST_F(ReportSiteVisitBehaviour, EmptyRepliesGiveNothing) {
    TempDir dir;
    // The cache is given a directory that does not exist yet, so its mere presence afterwards
    // would reveal a write.
    auto cache = std::make_shared<InspectionRecordCache>([&] { return (dir.path() / "records").string(); });
    for (const Reply& reply : {Reply::empty(200), jsonText("null"), jsonText("{}")}) {
        answerAll(reply);
        EXPECT_FALSE(runUntilComplete(InspectionApi(http, cache).forAssessment("a1")));
    }
    // Cache writes can finish after the call has returned, so pending work is run first; otherwise
    // the check for a missing directory could pass too early.
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(fs::exists(dir.path() / "records")) << "nothing written to the cache";

    answerAll(Reply::empty(200));
    // For a report, both an empty body and a JSON null mean "no report" and give a null pointer
    // instead of a failure.
    EXPECT_EQ(runUntilComplete(ReportsApi(http).getReport("r1")), nullptr);
    answerAll(jsonText("null"));
    EXPECT_EQ(runUntilComplete(ReportsApi(http).getReport("r1")), nullptr);
    // Elsewhere an empty reply where an object is required fails.
    answerAll(Reply::empty(200));
    EXPECT_TRUE(failedAs<vondi::TypeError>(InspectionApi(http).getById("v1")));
    EXPECT_TRUE(failedAs<vondi::TypeError>(ReportTemplatesApi(http).getReportTemplate("t1")));
    // The render payload reports the same empty body as a FormatException, not the TypeError of
    // the two reads above.
    EXPECT_TRUE(failedAs<vondi::FormatException>(ReportsApi(http).getHtmlRenderPayload("r1")));
}

TEST_F(ReportSiteVisitBehaviour, RecordsReadAreKeptOfflineUnderTheirEncodedIds) {
    ScopedLogs logs;
    TempDir dir;
    int directoryCalls = 0;
    // Counting the calls shows when the cache asks for its directory.
    auto cache = std::make_shared<InspectionRecordCache>([&] {
        ++directoryCalls;
        return (dir.path() / "inspection_records").string();
    });
    const std::string id = "site/visit 1";
    const std::string body = R"({"id":"site/visit 1","title":"Kitchen","entries":[]})";
    answerAll(jsonText(body));
    auto record = runUntilComplete(InspectionApi(http, cache).getById(id));
    EXPECT_EQ(record.id, id);
    // The id is percent-encoded into one file name: the slash becomes %2F and the space %20.
    // Unencoded, the slash would make "site" a subdirectory.
    const fs::path copy = dir.path() / "inspection_records" / "site%2Fvisit%201.json";
    EXPECT_FALSE(fs::exists(copy)) << "the call returns before the write ends";
    // The write continues in the background after getById has returned, so the test has to keep
    // the loop running until the file appears.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return fs::exists(copy); }));
    std::ifstream in(copy);
    EXPECT_EQ(Json::parse(std::string(std::istreambuf_iterator<char>(in), {})), Json::parse(body));
    // No ".tmp" neighbour may remain once the copy is in place.
    EXPECT_FALSE(fs::exists(copy.string() + ".tmp"));

    // Record actions store nothing.
    fs::remove(copy);
    answerAll(jsonText(body));
    runUntilComplete(InspectionApi(http, cache).action(id, "sign_off", Json::object()));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(fs::exists(copy));
    // One call accounts for the single write so far; the action did not ask for the directory.
    EXPECT_EQ(directoryCalls, 1);

    // Writes of one cache happen in order: the last read wins.
    answerAll(jsonText(R"({"id":"site/visit 1","title":"First"})"));
    runUntilComplete(InspectionApi(http, cache).getById(id));
    answerAll(jsonText(R"({"id":"site/visit 1","title":"Second"})"));
    // Each read goes through a new InspectionApi, so the order of the writes can come only from
    // the cache object they share.
    runUntilComplete(InspectionApi(http, cache).getById(id));
    // This write is queued behind the two before it. Its completion therefore means that both have
    // ended, and the file can be read without polling.
    auto last = cache->put("other", Json{{"id", "other"}});
    runUntilComplete(last);
    std::ifstream again(copy);
    EXPECT_EQ(Json::parse(std::string(std::istreambuf_iterator<char>(again), {})).value("title", ""), "Second");

    // A directory that cannot be made (a file stands in its way; permissions
    // would not stop a test run as root): a warning, and the caller is unaffected.
    TempDir blocked;
    std::ofstream(blocked.path() / "file") << "x";
    // The path leads through a regular file, so creating the directory fails for every user.
    auto readOnly = std::make_shared<InspectionRecordCache>([&] { return (blocked.path() / "file" / "records").string(); });
    answerAll(jsonText(body));
    EXPECT_EQ(runUntilComplete(InspectionApi(http, readOnly).getById(id)).title, "Kitchen");
    // The warning appears after the read has already succeeded, hence the polling. It names the
    // record by its plain id, not by the encoded file name.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return logs.any("[InspectionCache] Could not keep record site/visit 1: "); }));
}

TEST_F(ReportSiteVisitBehaviour, ConflictsOfSiteVisits) {
    // An action's 409 with an entry: the server's copy, and the default text.
    answerAll(jsonText(R"({"entry":{"id":"e1","updatedAt":"t9","text":"Theirs"}})", 409));
    auto conflict = failedAs<EntryConflict>(InspectionApi(http).action("v1", "delete_entry", Json{{"entryId", "e1"}}));
    ASSERT_NE(conflict, nullptr);
    // The reply has no "error" text, so the default is used; the next reply supplies "Moved" and
    // that text wins.
    EXPECT_EQ(conflict->error(), "Entry changed elsewhere");
    EXPECT_EQ(conflict->entry().updatedAt, std::optional<std::string>("t9"));
    EXPECT_STREQ(conflict->what(), "EntryConflict: Entry changed elsewhere");
    answerAll(jsonText(R"({"error":"Moved","entry":{"id":"e1"}})", 409));
    auto moved = failedAs<EntryConflict>(InspectionApi(http).action("v1", "x", Json::object()));
    // The fallback to an empty string turns a failure of the wrong type into a failed comparison
    // instead of a null dereference.
    EXPECT_EQ(moved ? moved->error() : "", "Moved");
    // Plain text, or no entry: the API error unchanged.
    for (const Reply& reply : {Reply::text(409, "Conflict"), jsonText(R"({"error":"busy"})", 409)}) {
        answerAll(reply);
        auto plain = failedAs<vondi::ApiError>(InspectionApi(http).action("v1", "x", Json::object()));
        ASSERT_NE(plain, nullptr);
        // A 409 becomes an EntryConflict in the cases above because the body carries an entry.
        // Without one, the caller still sees the status through the code "HTTP_409".
        EXPECT_EQ(plain->code(), "HTTP_409");
    }

    // Cited line items on attach and detach.
    const std::pair<const char*, std::pair<std::int64_t, const char*>> cited[] = {
        {R"({"citedLineItems":1})", {1, "1 line item cites this site visit and would lose the citation"}},
        {R"({"citedLineItems":3.7})", {3, "3 line items cite this site visit and would lose the citation"}},
    };
    // The count selects singular or plural wording, and a fraction is cut off rather than rounded,
    // so 3.7 is reported as 3. Attach and detach turn the same reply into the same conflict type.
    for (const auto& [body, expected] : cited) {
        answerAll(jsonText(body, 409));
        auto attached = failedAs<CitedLineItemsConflict>(InspectionApi(http).attach("a1", {"v1"}));
        ASSERT_NE(attached, nullptr);
        EXPECT_EQ(attached->citedLineItems(), expected.first);
        EXPECT_STREQ(attached->what(), expected.second);
        EXPECT_TRUE(failedAs<CitedLineItemsConflict>(InspectionApi(http).detach("v1", "a1", false)));
    }
    answerAll(jsonText(R"({"citedLineItems":"many"})", 409));
    // A count that is not a number does not make a citation conflict, so the ordinary API error
    // comes through.
    EXPECT_TRUE(failedAs<vondi::ApiError>(InspectionApi(http).attach("a1", {"v1"})));

    // Nothing is sent for a capture without its key, nor a note without audio.
    const std::size_t before = backend.requests().size();
    // An empty captureKey is refused before sending, and the error names the whole "fields"
    // argument rather than the key inside it.
    auto noKey = failedAs<InvalidArgumentError>(InspectionApi(http).fileCaptured("v1", Json{{"captureKey", ""}}));
    ASSERT_NE(noKey, nullptr);
    EXPECT_EQ(noKey->name(), "fields");
    EXPECT_EQ(noKey->message(), "needs a captureKey");
    EXPECT_TRUE(failedAs<vondi::StateError>(
        InspectionApi(http).retryTranscript("v1", "e1", vondi::AssessmentFile("f1"))));
    // No site visit on the assessment: nothing abandoned.
    answerAll(jsonText("{}"));
    // With an assessment id the client first looks up its site visit. The reply "{}" holds none,
    // so the call ends there without failing. Without an assessment id there is nothing to look
    // up, and the next call sends no request.
    runUntilComplete(InspectionApi(http).abandonAudio("e1", std::string("a1")));
    runUntilComplete(InspectionApi(http).abandonAudio("e1"));
    // The count runs from before the refused capture, so the single request also proves that the
    // capture and the transcript retry sent nothing.
    EXPECT_EQ(backend.requests().size(), before + 1) << "only the look-up";
    // The server filed something else.
    answerAll(jsonText(R"({"id":"v1","entries":[{"id":"e1","captureKey":"other"}]})"));
    // A successful status is not enough: the returned entries must include one with the captureKey
    // that was sent. Here the reply holds "other" instead of "k1", so the call fails.
    auto missing = failedAs<vondi::StateError>(InspectionApi(http).fileCaptured("v1", Json{{"captureKey", "k1"}}));
    ASSERT_NE(missing, nullptr);
    EXPECT_STREQ(missing->what(), "The server did not file observation k1");

    // Routed through the error handler, each conflict is reported once: the
    // client records nothing of its own.
    ScopedLogs logs;
    const std::pair<const char*, std::function<engine::Future<void>()>> routed[] = {
        {R"({"entry":{"id":"e1"}})",
         [&] { return ignoreValue(InspectionApi(http).action("v1", "delete_entry", Json::object())); }},
        {R"({"citedLineItems":2})", [&] { return ignoreValue(InspectionApi(http).attach("a1", {"v1"})); }},
        {R"({"citedLineItems":2})", [&] { return ignoreValue(InspectionApi(http).detach("v1", "a1", true)); }},
    };
    for (const auto& [body, call] : routed) {
        answerAll(jsonText(body, 409));
        const std::size_t recorded = logs.count();
        // The call is passed as a function, so the handler starts it and sees its failure.
        auto handled = vondi::CentralizedErrorHandler::instance().executeWithErrorHandlingAsync<void>(call, "siteVisit");
        EXPECT_TRUE(failureOf(handled)) << body;
        // Exactly one new record per conflict: a second would mean the client logs as well, and
        // none would mean the handler missed it.
        EXPECT_EQ(logs.count(), recorded + 1) << body;
    }
}

TEST_F(ReportSiteVisitBehaviour, ReportOutcomes) {
    ScopedLogs logs;
    // A conversion reply that is not an object fails before the report is read again.
    answerAll(jsonText("[]"));
    const std::size_t before = backend.requests().size();
    auto notObject = failedAs<vondi::FormatException>(ReportsApi(http).convertToNewFormat("r1"));
    ASSERT_NE(notObject, nullptr);
    EXPECT_STREQ(notObject->what(), "Convert response must be an object");
    // One request in total, so the bad conversion reply stopped the call before the second read.
    EXPECT_EQ(backend.requests().size(), before + 1);

    // The conversion, then the report read again, from a backend of its own.
    FakeBackend converting;
    converting.on("POST", "/go-api/reports/r2/convert-format", jsonText("{}"));
    // The successive reads decide the three outcomes below: still MARKDOWN means not converted, an
    // empty reply means the report disappeared, and html means success. The conversion request
    // itself succeeds each time.
    converting.onSequence("GET", "/go-api/reports/r2", {jsonText(R"({"id":"r2","contentFormat":"MARKDOWN"})"),
                                                         Reply::empty(200), jsonText(R"({"id":"r2","contentFormat":"html"})")});
    auto settings = vondi::Config::deploymentSettings();
    const std::string ownBase = settings.prodRestUrl;
    // The base address is part of the process-wide settings, so the calls below go to the second
    // backend until ownBase is put back. The assertions after that count requests on the usual
    // backend again and depend on it.
    settings.prodRestUrl = converting.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    // These three calls must run in this order, because each one uses up the next reply of the
    // sequence.
    EXPECT_EQ(whatOf<vondi::StateError>(ReportsApi(http).convertToNewFormat("r2")),
                 "Report r2 was not converted");
    EXPECT_EQ(whatOf<vondi::StateError>(ReportsApi(http).convertToNewFormat("r2")),
                 "Report r2 disappeared during conversion");
    EXPECT_EQ(runUntilComplete(ReportsApi(http).convertToNewFormat("r2"))->id, "r2");
    // The conversion is labelled and bodiless; the read again is the plain report read.
    ASSERT_GE(labels().size(), 2u);
    // The last two labels belong to the third conversion: first the conversion request, then the
    // read that follows it.
    EXPECT_EQ(labels()[labels().size() - 2], "convertReportFormat");
    EXPECT_EQ(labels().back(), "GET /go-api/reports/r2");
    EXPECT_EQ(converting.requestsTo("/go-api/reports/r2/convert-format").back().body, "");
    settings.prodRestUrl = ownBase;
    vondi::Config::setDeploymentSettings(settings);

    // Public tokens: blank sends nothing; the token never reaches a log line.
    const std::size_t sent = backend.requests().size();
    auto blank = failedAs<InvalidArgumentError>(ReportsApi(http).getPublicRenderPayload("  "));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->name(), "token");
    EXPECT_EQ(blank->message(), "must not be empty");
    // The error keeps the value as given, with its spaces, although it was judged blank after
    // trimming.
    EXPECT_EQ(blank->value(), Json("  "));
    EXPECT_TRUE(failedAs<InvalidArgumentError>(PublicRecordsApi(http).getRecord("\t")));
    EXPECT_TRUE(failedAs<InvalidArgumentError>(PublicRecordsApi(http).getAuthenticatedRecord(" ")));
    EXPECT_EQ(backend.requests().size(), sent);

    std::vector<std::string> lines;
    {
        // The block limits the recording to the two public reads, and the lines are copied out
        // before the log object goes away.
        const testing_support::HttpOperationLog log;
        answerAll(jsonText(render_testing::reportPayloadJson().dump()));
        runUntilComplete(ReportsApi(http).getPublicRenderPayload("pub-secret-1"));
        answerAll(jsonText(R"({"audio":{"signedUrl":"https://s3/secret-sig"}})"));
        runUntilComplete(PublicRecordsApi(http).getRecord("pub-secret-2"));
        lines = log.lines();
    }
    // Stops here unless each call produced one line; with no lines, the loop below would check
    // nothing and still pass.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("pub-secret"), std::string::npos) << line;
        EXPECT_NE(line.find("REDACTED"), std::string::npos) << line;
    }
    for (const auto& message : logs.messages()) {
        EXPECT_EQ(message.find("pub-secret"), std::string::npos) << message;
        // The signed address arrives in the reply, not in the request, so this covers logging of
        // response content as well.
        EXPECT_EQ(message.find("secret-sig"), std::string::npos) << message;
    }

    // Payloads: not an object, and a key the renderer refuses.
    answerAll(jsonText("[1]"));
    EXPECT_EQ(whatOf<vondi::FormatException>(ReportsApi(http).getHtmlRenderPayload("r1")),
                 "HTML render payload must be an object");
    answerAll(jsonText(R"({"html":"x","script":"alert"})"));
    EXPECT_EQ(whatOf<vondi::FormatException>(ReportsApi(http).getHtmlRenderPayload("r1")),
              "HTML render payload has unsupported fields");
    // The reply from the previous check is still in force. The template client lists the offending
    // key names, sorted, where the report client gives just a general message; neither text
    // repeats the values.
    EXPECT_EQ(whatOf<vondi::FormatException>(ReportTemplatesApi(http).getHtmlRenderPayload("t1")),
              "Report template HTML payload has unsupported fields (unexpected: [script]) (missing: [bodySha256, "
              "contentFormat, documentKind, documentUid])");
}

// Valid payloads reach their callers whole; one key too many fails the call.
TEST_F(ReportSiteVisitBehaviour, ValidRenderPayloadsComeThroughTheClients) {
    const Json report = render_testing::reportPayloadJson({"<h1>A</h1>\n", "<p>B</p>"});
    answerAll(jsonText(report.dump()));
    auto payload = runUntilComplete(ReportsApi(http).getHtmlRenderPayload("r1"));
    // Compares the whole JSON, so a dropped or rewritten field would show, not just a wrong uid.
    EXPECT_EQ(payload.json(), report);
    EXPECT_EQ(payload.reportUid(), "0xa1");

    const Json templ = render_testing::templatePayloadJson();
    answerAll(jsonText(templ.dump()));
    EXPECT_EQ(runUntilComplete(ReportTemplatesApi(http).getHtmlRenderPayload("t1")).json(), templ);

    const Json summary = render_testing::summaryPayloadJson();
    answerAll(jsonText(Json::object({{"summary", "S"}, {"htmlRenderPayload", summary}}).dump()));
    auto read = runUntilComplete(fetchAssessmentSummary(http, "a1"));
    ASSERT_TRUE(read && read->htmlRenderPayload);
    EXPECT_EQ(read->htmlRenderPayload->json(), summary);

    Json extra = summary;
    // One unknown key in the nested payload fails the entire read, even though the summary text
    // beside it is fine.
    extra["theme"] = "dark";
    answerAll(jsonText(Json::object({{"summary", "S"}, {"htmlRenderPayload", extra}}).dump()));
    EXPECT_EQ(whatOf<vondi::FormatException>(fetchAssessmentSummary(http, "a1")),
              "Summary HTML render payload has unsupported fields");
}

TEST_F(ReportSiteVisitBehaviour, CompanyRolesDecoding) {
    // A missing body, key or value means no roles. Inside a list, entries that are not objects are
    // skipped, so the fourth case yields 1 of 3. A wrong type for the list itself or for the whole
    // reply is a type error.
    const std::pair<const char*, std::pair<Outcome, std::size_t>> cases[] = {
        {"", {Outcome::ok, 0}},
        {"{}", {Outcome::ok, 0}},
        {R"({"userRoles":null})", {Outcome::ok, 0}},
        {R"({"userRoles":[{"id":"ur1","role":"OWNER"},"x",2]})", {Outcome::ok, 1}},
        {R"({"userRoles":5})", {Outcome::typeError, 0}},
        {"[]", {Outcome::typeError, 0}},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        // When decoding throws, the assignment does not happen and the count stays 0, which is
        // what the error rows expect.
        std::size_t count = 0;
        EXPECT_EQ(outcomeOf([&] { count = vondi::CompanyAccountApi::decodeUserRoles(replyWith(body)).size(); }),
                  expected.first);
        EXPECT_EQ(count, expected.second);
    }
}

TEST_F(ReportSiteVisitBehaviour, RateLibraryAndDashboardDecoding) {
    // An object without keys is a valid empty page, but an empty body is not. The total must be a
    // whole number, so 2.5 is refused rather than cut to 2, and one product that is not an object
    // fails the page.
    const std::pair<const char*, Outcome> pages[] = {
        {"{}", Outcome::ok},
        {R"({"products":[{"id":"p"}],"total":3})", Outcome::ok},
        {R"({"total":2.5})", Outcome::typeError},
        {R"({"products":[1]})", Outcome::typeError},
        {"", Outcome::typeError},
    };
    for (const auto& [body, outcome] : pages) {
        EXPECT_EQ(outcomeOf([&] { FileProcessService::decodePage(replyWith(body)); }), outcome) << body;
    }
    EXPECT_EQ(FileProcessService::decodePage(replyWith("{}")).total, 0);
    EXPECT_TRUE(DashboardApi::decodeDistribution(replyWith("{}")).empty());
    EXPECT_TRUE(DashboardApi::decodeDistribution(replyWith(R"({"distribution":null})")).empty());
    // A missing or null distribution is empty, but a value inside it that is not a number is an
    // error.
    EXPECT_EQ(outcomeOf([] { DashboardApi::decodeDistribution(replyWith(R"({"distribution":{"a":"x"}})")); }),
              Outcome::typeError);
    answerAll(jsonText(R"({"name":7})"));
    // The reply to a rename is decoded too, so a "name" of the wrong type fails the call even
    // though the server accepted it.
    EXPECT_TRUE(failedAs<vondi::TypeError>(UserFilesApi(http).updateName("f1", "x")));
}

// Template, public record, snippet and site-visit replies as the clients read them.
TEST_F(ReportSiteVisitBehaviour, ReplyDecoding) {
    auto tmpl = [](const char* text) { return ReportTemplate::fromJson(Json::parse(text)); };
    // The list arrives as JSON text inside a string and is decoded a second time. The entries have
    // orders 2, 0 and 1 and come out sorted, so the keys read "abc".
    auto sections = tmpl(R"({"sections":"[{\"key\":\"c\",\"order\":2},{\"key\":\"a\",\"order\":0},{\"key\":\"b\",\"order\":1}]"})");
    ASSERT_EQ(sections.sections.size(), 3u);
    EXPECT_EQ(sections.sections[0].key + sections.sections[1].key + sections.sections[2].key, "abc");
    // Text that does not parse costs just the sections; the rest of the template is still read.
    auto broken = tmpl(R"({"sections":"[{oops","name":"Kept"})");
    EXPECT_TRUE(broken.sections.empty());
    EXPECT_EQ(broken.name, "Kept");
    auto padded = tmpl(R"({"templateObject":{"S3Object.id":"  o1 ","S3Object.key":" k/1.docx  "}})");
    ASSERT_TRUE(padded.templateObject);
    EXPECT_EQ(padded.templateObject->id, "o1");
    EXPECT_EQ(padded.templateObject->key, "k/1.docx");
    // The id is read under its prefixed name "S3Object.id", so a plain "id" does not produce an
    // object.
    EXPECT_FALSE(tmpl(R"({"templateObject":{"id":"o1"}})").templateObject);
    EXPECT_EQ(tmpl(R"({"metadata":"[1,2]"})").metadata, Json::object());
    // The extra parentheses keep the preprocessor from splitting the braced value into several
    // macro arguments at its comma.
    EXPECT_EQ(tmpl(R"({"metadata":"{\"a\":1}"})").metadata, (Json{{"a", 1}}));
    auto defaults = tmpl("{}");
    EXPECT_EQ(defaults.scope, "user");
    EXPECT_EQ(defaults.contentFormat, vondi::ContentFormat::markdown);
    // Elements of the wrong type are dropped from the lists, such as the 3 among the bindings and
    // the "x" among the pages, and the page 1.9 becomes 1. Kinds are trimmed, inner runs of spaces
    // are reduced to one, and letters become upper case.
    auto nested = tmpl(R"({"contentBindings":[{"slotKey":"s","kind":" cover  page "},3],"reviewFindings":[{"sourcePages":[1.9,"x",2]}],"reportSnippets":[{"kind":"a  b"}]})");
    ASSERT_EQ(nested.contentBindings.size(), 1u);
    EXPECT_EQ(nested.contentBindings[0].kind, "COVER PAGE");
    EXPECT_EQ(nested.contentBindings[0].resolutionMode, "PINNED");
    EXPECT_EQ(nested.reviewFindings[0].sourcePages, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(nested.reportSnippets[0].kind, "A B");
    EXPECT_THROW(tmpl(R"({"name":5})"), vondi::TypeError);
    // A section order must be a whole number; the page numbers above are treated more leniently.
    EXPECT_THROW(tmpl(R"({"sections":[{"order":1.5}]})"), vondi::TypeError);
    EXPECT_THROW(ReportTemplateContentBinding::fromJson(Json{{"required", "yes"}}), vondi::TypeError);
    // The empty fourth member is left out of the output, while the false flag is written.
    // Comparing dumped text also fixes the order of the keys.
    EXPECT_EQ(ReportTemplateContentBinding({"s", "K", "PINNED", "", false}).toJson().dump(),
              R"({"slotKey":"s","kind":"K","resolutionMode":"PINNED","required":false})");

    // An unreadable time becomes no time, and 2.9 speakers become 2. Of the labels, "x" is dropped
    // because it is not a number and "1" because its name is empty, which leaves just speaker 0.
    auto record = PublicRecord::fromJson(Json::parse(
        R"({"createdAt":"not a time","speakerCount":2.9,"speakerLabels":{"0":"Ann","x":"Bo","1":""},"audio":{"name":"a.m4a"}})"));
    EXPECT_EQ(record.title, "Voice Recording");
    EXPECT_FALSE(record.createdAt);
    EXPECT_EQ(record.speakerCount, 2);
    EXPECT_EQ(record.speakerLabels, (std::map<std::int64_t, std::string>{{0, "Ann"}}));
    EXPECT_TRUE(record.audio && record.audio->signedUrl.empty());
    // Lenient reading ends at the render payload: a malformed one fails the whole record.
    EXPECT_THROW(PublicRecord::fromJson(Json::parse(R"({"htmlRenderPayload":{"bad":1}})")), vondi::FormatException);
    EXPECT_TRUE(RecordsSpeakerLabelsApi::decodeLabels(Json::object()).empty());
    // Of the keys a link state does not keep, only "expiresAt" has a type to check.
    const std::pair<const char*, Outcome> linkStates[] = {
        {R"({"active":true,"shareRef":5,"expiresAt":null})", Outcome::ok},
        {R"({"expiresAt":5})", Outcome::typeError},
    };
    for (const auto& [body, outcome] : linkStates) {
        EXPECT_EQ(outcomeOf([&] { PublicShareLinkState::fromJson(Json::parse(body)); }), outcome) << body;
    }

    auto snippet = ReportSnippet::fromJson(Json::parse(R"({"kind":"  site \t notes ","updatedAt":"2025-03-01T10:00:00Z"})"));
    EXPECT_EQ(snippet.kind, "SITE NOTES");
    ASSERT_TRUE(snippet.updatedAt);
    // The text carries a Z, but the stored time is converted to local time, so callers can format
    // it without converting it again.
    EXPECT_FALSE(snippet.updatedAt->isUtc());
    EXPECT_FALSE(ReportSnippet::fromJson(Json::parse(R"({"updatedAt":"yesterday"})")).updatedAt);
    // Non-ASCII white space counts too: the no-break space, the ideographic space and the line
    // separator are trimmed or merged like ordinary blanks.
    EXPECT_EQ(ReportSnippetKinds::normalize("\u00a0site\u3000 \tnotes\u2028"), "SITE NOTES");
    EXPECT_EQ(outcomeOf([] { ReportLibraryMediaApi::decodeList(replyWith("{}")); }), Outcome::typeError);

    // Site-visit rows: lenient titles, counts and flags, strict ids.
    auto row = InspectionSummary::fromJson(Json::parse(
        R"({"id":"v1","title":7,"status":"SIGNED_OFF","entryCount":4.8,"photoCount":"x","mine":"true","assessments":[{"id":"a1","name":"A"},{"name":"no id"}]})"));
    EXPECT_EQ(row.status, vondi::InspectionStatus::signedOff);
    EXPECT_EQ(row.entryCount, 4);
    EXPECT_EQ(row.photoCount, 0);
    // The flag must be a real JSON boolean; the text "true" counts as false.
    EXPECT_FALSE(row.mine);
    EXPECT_TRUE(row.attached());
    // The title 7 is ignored as it is not text, so the row shows the name of its attached
    // assessment instead.
    EXPECT_EQ(row.displayTitle(), "A");
    // An unknown status gives no value instead of failing the row.
    EXPECT_FALSE(InspectionSummary::fromJson(Json::parse(R"({"id":"v1","status":"done"})")).status);
    // One bad row fails the whole list, whether it is not an object, as here, or has no id, as in
    // the next check.
    EXPECT_EQ(outcomeOf([] { InspectionApi::decodeSummaries(replyWith(R"({"records":[{"id":"v1"},3]})")); }),
              Outcome::typeError);
    EXPECT_EQ(outcomeOf([] { InspectionApi::decodeSummaries(replyWith(R"({"records":[{"title":"no id"}]})")); }),
              Outcome::typeError);
    // An empty id and a missing one are kept apart: the first is a format error, the second a type
    // error.
    EXPECT_EQ(outcomeOf([] { InspectionApi::decodeExport(replyWith(R"({"reportId":"","recordId":"r","pdfPath":"p"})")); }),
              Outcome::formatError);
    EXPECT_EQ(outcomeOf([] { InspectionApi::decodeExport(replyWith(R"({"recordId":"r","pdfPath":"p"})")); }),
              Outcome::typeError);
    // Stricter than the company roles decoder above, which skips entries that are not objects.
    EXPECT_EQ(outcomeOf([] { InspectionApi::decodeRoles(replyWith(R"({"userRoles":[3]})")); }), Outcome::typeError);
}

// The calendar date of an untitled row is the local one.
TEST_F(ReportSiteVisitBehaviour, UntitledRowShowsTheLocalDate) {
    // Auckland is 13 hours ahead of UTC on these dates. 23:30 on 1 March is therefore 12:30 on 2
    // March there, while 09:00 becomes 22:00 on the same day.
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    auto row = InspectionSummary::fromJson(Json::parse(R"({"id":"v1","startedAt":"2025-03-01T23:30:00Z"})"));
    EXPECT_EQ(row.displayTitle(), "Inspection 2025-03-02");
    // Without a start time the creation time supplies the date, and with neither the title is the
    // bare word.
    auto created = InspectionSummary::fromJson(Json::parse(R"({"id":"v1","createdAt":"2025-03-01T09:00:00Z"})"));
    EXPECT_EQ(created.displayTitle(), "Inspection 2025-03-01");
    EXPECT_EQ(InspectionSummary::fromJson(Json::parse(R"({"id":"v1"})")).displayTitle(), "Inspection");
    // The zone is a process-wide setting, so the override is cleared before other tests run.
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

// Incrementing a library counter refetches a watched list, and nothing unwatched.
TEST_F(ReportSiteVisitBehaviour, VersionCountersRefetchWatchedLists) {
    engine::ProviderContainer container({.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
    // One reply serves both paths, since it holds an empty list under each name.
    answerAll(jsonText(R"({"templates":[],"snippets":[]})"));
    struct Case {
        std::string path;
        std::function<engine::Subscription()> watch;
        std::function<void()> bump;
    };
    const std::vector<Case> cases = {
        {"/go-api/report-templates",
         [&] { return container.listen(reportTemplatesProvider, [](const auto&) {}); },
         [&] { container.read(reportTemplatesVersionProvider.notifier())->increment(); }},
        {"/go-api/report-snippets",
         [&] { return container.listen(reportSnippetsProvider, [](const auto&) {}); },
         [&] { container.read(reportSnippetsVersionProvider.notifier())->increment(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        c.bump();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(backend.requestsTo(c.path).size(), 0u) << "nobody watches";
        {
            // The subscription lives as long as this block. It keeps the list provider alive, so
            // the next increment causes a second fetch.
            auto watching = c.watch();
            ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requestsTo(c.path).size() == 1; }));
            c.bump();
            ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.requestsTo(c.path).size() == 2; }));
        }
        // Lets the disposal that follows the end of the subscription run before the counter
        // changes again; a provider still alive at that moment could fetch a third time.
        testing_support::pumpUntilIdle();
        c.bump();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(backend.requestsTo(c.path).size(), 2u) << "disposed once unwatched";
    }
}

}  // namespace
