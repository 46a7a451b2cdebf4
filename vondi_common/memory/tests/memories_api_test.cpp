// The memory client against a loopback backend: what each call sends, as the
// backend logged it, and what it makes of the reply.
#include "vondi_common/memory/memories_api.h"

#include "testing/rest_client_fixture.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/errors.h"

#include <functional>
#include <map>

using namespace vondi;
using testing_support::LoggedRequest;
using testing_support::Reply;

namespace {

// Holds just five keys. Tags, links and the rest are left out, so the cases built on it also rely
// on Memory::fromJson accepting their absence. The updated-at text has microseconds and a +13:00
// offset, a form that is easily lost if a time is parsed and written again.
Json memoryJson(const std::string& id, const std::string& name) {
    return Json::object({{"id", id},
                         {"name", name},
                         {"content", "Body of " + name},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00.123456+13:00"}});
}

Reply memoryReply(const std::string& id, const std::string& name) { return Reply::json(200, memoryJson(id, name)); }

// Takes plain Json values and not memories, so a case can slip in an element of the wrong type,
// such as Json(7). An empty vector still gives a "memories" array, which reads as an empty list
// and not as a missing key.
Reply listReply(std::vector<Json> items) {
    Json array = Json::array();
    for (Json& item : items) array.push_back(std::move(item));
    return Reply::json(200, Json::object({{"memories", std::move(array)}}));
}

// What a call came to: the ids of the memories it gave, "done", or the
// failure's kind and message.
using Outcome = std::string;

// The brackets make an empty result visible: no memories give "[]", and m1 with m2 give "[m1,m2]",
// in reply order.
std::string idsOf(const std::vector<Memory>& memories) {
    std::string out;
    for (const Memory& m : memories) out += (out.empty() ? "" : ",") + m.id;
    return "[" + out + "]";
}

// The overloads turn the client's different result types into one text, so a table can hold its
// calls as a single std::function type. The future is taken by value and so lives in the
// coroutine's frame across the await. A failure is not caught here; it passes on to whoever
// settles the outcome.
engine::Future<Outcome> outcomeOf(engine::Future<std::vector<Memory>> call) { co_return idsOf(co_await call); }
engine::Future<Outcome> outcomeOf(engine::Future<Memory> call) { co_return (co_await call).id; }
// Writes the three lists in a fixed order with their headings, even when they are empty: an empty
// queue reads "[] fragments claims". The origin is printed after "origin=" so that an absent one
// shows as nothing, where a fallback to "AGENT" would show up in the text.
engine::Future<Outcome> outcomeOf(engine::Future<MemoryReviewQueue> call) {
    const MemoryReviewQueue queue = co_await call;
    std::string out = idsOf(queue.memories);
    out += " fragments";
    for (const MemoryFragment& f : queue.fragments) out += " " + f.id + "/" + f.memoryName + "/origin=" + f.origin;
    out += " claims";
    for (const MemoryClaim& c : queue.claims) out += " " + c.id + "/" + std::to_string(c.support);
    co_return out;
}
// Gives "company admin" for an owner or admin, "company" for another active member and "no
// company" for MemoryAccess::none.
engine::Future<Outcome> outcomeOf(engine::Future<MemoryAccess> call) {
    const MemoryAccess access = co_await call;
    co_return std::string(access.hasActiveCompany ? "company" : "no company") +
        (access.isCompanyAdmin ? " admin" : "");
}
// A void call has no value to show, so "done" stands for having finished without an exception.
engine::Future<Outcome> outcomeOf(engine::Future<void> call) {
    co_await call;
    co_return "done";
}

// Joins the client under test to the fixture's backend. A test fills `answers`, makes a call
// through `api`, and then compares the outcome with the requests the backend logged.
class MemoriesApiTest : public testing_support::RestClientTest {
protected:
    std::shared_ptr<MemoriesApi> api;
    // "METHOD raw-path" to its reply; anything else is a 404.
    std::map<std::string, Reply> answers;

    void SetUp() override {
        // The base fixture has to be set up first, since the client made on the next line and the
        // backend routes below come from it.
        RestClientTest::SetUp();
        api = std::make_shared<MemoriesApi>(makeClient("t-mem"));
        // The same handler goes on every pairing of these methods and patterns, so a request with
        // an unexpected method on a known path is still logged and answered with the 404. It then
        // shows up in the comparison of sent requests.
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
            for (const char* pattern :
                 {"/go-api/memories", "/go-api/memories/*", "/go-api/memories/:id/review", "/go-api/companies"}) {
                backend.on(method, pattern, [this](const LoggedRequest& request) {
                    // The lookup happens when the request arrives, through `this`, so a test can
                    // replace `answers` long after SetUp. The key uses the raw path without the
                    // query: lists of any scope share "GET /go-api/memories", and an escaped uid
                    // must be written escaped, as in "/go-api/memories/0x1%2F2".
                    auto it = answers.find(request.method + " " + request.path);
                    return it != answers.end() ? it->second : Reply::json(404, Json::object({{"error", "unknown"}}));
                });
            }
        }
    }

    // Turns the failures a case may expect into text, so success and failure are compared in the
    // same way. An exception of another type is not caught and fails the test.
    Outcome run(engine::Future<Outcome> call) {
        try {
            // The fixture's clock drives the call to its end, so the test does not wait in real
            // time. A failure held by the future is thrown again here, inside the try.
            return testing_support::settleOnVirtualClock(*clock, call);
        } catch (const ArgumentError& e) {
            return std::string("ArgumentError: ") + e.what();
        } catch (const FormatException& e) {
            return std::string("FormatException: ") + e.what();
        } catch (const TypeError& e) {
            return std::string("TypeError: ") + e.what();
        } catch (const ApiError& e) {
            // toString already begins with the kind, as in "ApiError: unknown", so no prefix is
            // added as in the clauses above.
            return e.toString();
        }
    }

    // The requests since `from`, each as "METHOD path[?query] [body]".
    std::vector<std::string> sentSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto& all = backend.requests();
        // The log grows through the whole test, so `from` must be its size just before the call.
        // With 3 requests logged before and 5 after, the lines are those at index 3 and 4.
        for (std::size_t i = from; i < all.size(); ++i) {
            const LoggedRequest& r = all[i];
            std::string line = r.method + " " + r.path;
            // The query and the body are added only when there is one, so a plain read is just
            // "GET /go-api/memories/m1" and a list is "GET /go-api/memories?scope=user".
            if (!r.rawQuery.empty()) line += "?" + r.rawQuery;
            if (!r.body.empty()) line += " " + r.body;
            out.push_back(line);
        }
        return out;
    }
};

// Covers list, get, create, update and delete, with good replies, malformed replies and bad
// arguments. Order matters in `sent`: create and update must write first and then read the memory
// back, while a write that is not confirmed must not be followed by a read.
TEST_F(MemoriesApiTest, EachCallSendsItsRequestAndReadsItsReply) {
    // `answers` holds the replies the backend gives for this case, and `sent` the exact requests
    // in order. An empty `sent` says that the call must fail before anything reaches the backend,
    // as with a blank uid. `outcome` is matched only as a prefix.
    struct Case {
        const char* name;
        std::map<std::string, Reply> answers;
        std::function<engine::Future<Outcome>(MemoriesApi&)> call;
        std::vector<std::string> sent;
        Outcome outcome;
    };
    const Reply ok = Reply::json(200, Json::object({{"ok", true}}));
    // Carries the text "true" in place of the boolean, to show that a confirmation is judged by
    // its type and not by how it reads.
    const Reply okText = Reply::json(200, Json::object({{"ok", "true"}}));
    const Reply twoMemories = listReply({memoryJson("m1", "One"), memoryJson("m2", "Two")});
    // The cases that are expected to stop early give no answer for the later request. "update
    // confirmed with a text" has no GET entry, and its single line in `sent` shows that no read
    // followed the PUT.
    const std::vector<Case> cases = {
        {"list of the user",
         {{"GET /go-api/memories", twoMemories}},
         [](MemoriesApi& a) { return outcomeOf(a.list({.scope = MemoryScope::user})); },
         {"GET /go-api/memories?scope=user"},
         "[m1,m2]"},
        {"list of the company",
         {{"GET /go-api/memories", listReply({})}},
         [](MemoriesApi& a) { return outcomeOf(a.list({.scope = MemoryScope::company})); },
         {"GET /go-api/memories?scope=company"},
         "[]"},
        {"list of an assessment",
         {{"GET /go-api/memories", twoMemories}},
         [](MemoriesApi& a) { return outcomeOf(a.list({.scope = MemoryScope::assessment, .assessmentUid = "a1"})); },
         {"GET /go-api/memories?scope=assessment&assessment_uid=a1"},
         "[m1,m2]"},
        {"list of an assessment with an empty uid",
         {{"GET /go-api/memories", twoMemories}},
         [](MemoriesApi& a) { return outcomeOf(a.list({.scope = MemoryScope::assessment, .assessmentUid = ""})); },
         {"GET /go-api/memories?scope=assessment"},
         "[m1,m2]"},
        {"a list reply without memories",
         {{"GET /go-api/memories", Reply::json(200, Json::object({{"items", Json::array()}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.list({})); },
         {"GET /go-api/memories?scope=user"},
         "FormatException: listMemories response missing memories"},
        {"a list holding a number",
         {{"GET /go-api/memories", listReply({memoryJson("m1", "One"), Json(7)})}},
         [](MemoriesApi& a) { return outcomeOf(a.list({})); },
         {"GET /go-api/memories?scope=user"},
         R"(TypeError: type 'int' is not a subtype of type 'Map<String, dynamic>' in "listMemories memories")"},
        {"a list reply that is not JSON",
         {{"GET /go-api/memories", Reply::text(200, "<html>", "application/json")}},
         [](MemoriesApi& a) { return outcomeOf(a.list({})); },
         {"GET /go-api/memories?scope=user"},
         "FormatException"},
        {"get of a padded uid with a slash",
         {{"GET /go-api/memories/0x1%2F2", memoryReply("0x1/2", "One")}},
         [](MemoriesApi& a) { return outcomeOf(a.get(" 0x1/2 ")); },
         {"GET /go-api/memories/0x1%2F2"},
         "0x1/2"},
        {"get of a blank uid",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.get(" \t")); },
         {},
         "ArgumentError: uid is required"},
        {"get of an unknown uid",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.get("m404")); },
         {"GET /go-api/memories/m404"},
         "ApiError: unknown"},
        {"create answered with a uid reads it back",
         {{"POST /go-api/memories", Reply::json(200, Json::object({{"id", nullptr}, {"uid", "m9"}}))},
          {"GET /go-api/memories/m9", memoryReply("m9", "Note")}},
         [](MemoriesApi& a) {
             // The padding is on purpose: " Note " and " Body " must arrive as "Note" and "Body".
             // The reply has a null id beside a uid, so the read that follows must go to m9.
             return outcomeOf(a.create({.scope = MemoryScope::assessment, .assessmentUid = "a1"}, " Note ", " Body "));
         },
         {R"(POST /go-api/memories {"scope":"assessment","name":"Note","content":"Body","assessment_uid":"a1"})",
          "GET /go-api/memories/m9"},
         "m9"},
        {"create in an assessment with an empty uid",
         {{"POST /go-api/memories", Reply::json(200, Json::object({{"id", "m3"}}))},
          {"GET /go-api/memories/m3", memoryReply("m3", "Note")}},
         [](MemoriesApi& a) {
             // An empty assessment uid is left out of the body altogether, just as the list call
             // leaves it out of the query. The scope is still sent as "assessment".
             return outcomeOf(a.create({.scope = MemoryScope::assessment, .assessmentUid = ""}, "Note", "Body"));
         },
         {R"(POST /go-api/memories {"scope":"assessment","name":"Note","content":"Body"})", "GET /go-api/memories/m3"},
         "m3"},
        {"create answered with a number id",
         {{"POST /go-api/memories", Reply::json(200, Json::object({{"id", 5}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.create({}, "Note", "Body")); },
         {R"(POST /go-api/memories {"scope":"user","name":"Note","content":"Body"})"},
         R"(TypeError: type 'int' is not a subtype of type 'String?' in "id")"},
        {"create answered with neither id",
         {{"POST /go-api/memories", Reply::json(200, Json::object())}},
         [](MemoriesApi& a) { return outcomeOf(a.create({}, "Note", "Body")); },
         {R"(POST /go-api/memories {"scope":"user","name":"Note","content":"Body"})"},
         "ArgumentError: uid is required"},
        {"create with a blank name",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.create({}, "  ", "Body")); },
         {},
         "ArgumentError: name is required"},
        {"create with a blank content",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.create({}, "Note", "\n")); },
         {},
         "ArgumentError: content is required"},
        {"update confirmed reads the memory back",
         {{"PUT /go-api/memories/m%201", ok}, {"GET /go-api/memories/m%201", memoryReply("m 1", "Note")}},
         [](MemoriesApi& a) { return outcomeOf(a.update(" m 1", "Note ", "Body")); },
         {R"(PUT /go-api/memories/m%201 {"name":"Note","content":"Body"})", "GET /go-api/memories/m%201"},
         "m 1"},
        {"update confirmed with a text",
         {{"PUT /go-api/memories/m1", okText}},
         [](MemoriesApi& a) { return outcomeOf(a.update("m1", "Note", "Body")); },
         {R"(PUT /go-api/memories/m1 {"name":"Note","content":"Body"})"},
         "FormatException: updateMemory response missing success confirmation"},
        {"update checks the uid before the name",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.update("", "", "")); },
         {},
         "ArgumentError: uid is required"},
        {"delete confirmed",
         {{"DELETE /go-api/memories/m1", ok}},
         [](MemoriesApi& a) { return outcomeOf(a.del("m1")); },
         {"DELETE /go-api/memories/m1"},
         "done"},
        {"delete confirmed with a text",
         {{"DELETE /go-api/memories/m1", okText}},
         [](MemoriesApi& a) { return outcomeOf(a.del("m1")); },
         {"DELETE /go-api/memories/m1"},
         "FormatException: deleteMemory response missing success confirmation"},
        {"delete answered with nothing",
         {{"DELETE /go-api/memories/m1", Reply::empty(204)}},
         [](MemoriesApi& a) { return outcomeOf(a.del("m1")); },
         {"DELETE /go-api/memories/m1"},
         "FormatException: deleteMemory response missing success confirmation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The map is replaced and not added to, so a reply set for one case cannot answer a stray
        // request in the next.
        answers = c.answers;
        const std::size_t from = backend.requests().size();
        // c.call runs before `run` is entered, outside its try block. An argument error therefore
        // becomes an outcome only if it travels in the future; one thrown straight from the call
        // would escape and fail the test.
        const Outcome outcome = run(c.call(*api));
        // Cutting the outcome to the expected length makes this a prefix match. The case of a
        // reply that is not JSON expects just "FormatException" and leaves the parser's wording
        // open. An outcome shorter than expected stays whole and so still differs.
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome);
        // Compares the complete list, so one request too many fails as surely as a missing or
        // reordered one.
        EXPECT_EQ(sentSince(from), c.sent);
    }
}

// Pins the operation name the client gives with each request. Four calls make six names, because
// create and update each add a "getMemory" for reading the memory back.
TEST_F(MemoriesApiTest, EachCallNamesItsOperation) {
    // The ids have to fit together: the POST answers with m1, so the read after it needs the GET
    // entry for m1, and the update reads that same entry.
    answers = {{"GET /go-api/memories", listReply({})},
               {"GET /go-api/memories/m1", memoryReply("m1", "One")},
               {"POST /go-api/memories", Reply::json(200, Json::object({{"id", "m1"}}))},
               {"PUT /go-api/memories/m1", Reply::json(200, Json::object({{"ok", true}}))},
               {"DELETE /go-api/memories/m1", Reply::json(200, Json::object({{"ok", true}}))}};
    // The outcomes are thrown away, and `run` would turn a failure into text. What this test
    // checks is the list of names, which comes out shorter if a write fails before its read.
    run(outcomeOf(api->list({})));
    run(outcomeOf(api->create({}, "One", "Body")));
    run(outcomeOf(api->update("m1", "One", "Body")));
    run(outcomeOf(api->del("m1")));
    EXPECT_EQ(operations, (std::vector<std::string>{"listMemories", "createMemory", "getMemory", "updateMemory",
                                                    "getMemory", "deleteMemory"}));
}

// Leaves out the origin, description and review state. The queue case built on it expects
// "origin=" with nothing behind it, which shows that a fragment gets no default origin.
Json fragmentJson(const std::string& id) {
    return Json::object({{"id", id},
                         {"memoryId", "m1"},
                         {"memoryName", "Roof notes"},
                         {"content", "Add the ridge"},
                         {"createdAt", "2026-01-05T10:00:00Z"}});
}

// `support` is a Json value and not an integer, so a case can pass the real 2.0, which must be
// refused although it equals a whole number. The other fields are valid, so a failure can be
// traced to the one a case changes.
Json claimJson(const std::string& id, Json support) {
    return Json::object({{"id", id},
                         {"ownerId", "u1"},
                         {"record", "Client"},
                         {"heading", "Prefers"},
                         {"subject", "s"},
                         {"claim", "Quotes by mail"},
                         {"kind", "PREFERENCE"},
                         {"support", std::move(support)},
                         {"status", "PENDING"}});
}

// The user type sits inside "entity", while status and role stand beside it; readMemoryAccess
// looks for them in those places. The texts go in as given, so a case can use lower case to test
// the matching.
Json role(const char* userType, const char* status, const char* role) {
    return Json::object({{"entity", Json::object({{"userType", userType}})}, {"status", status}, {"role", role}});
}

// Accepts any Json as an element, so a case can put a bare 1 where a role object belongs. An empty
// vector gives an empty "userRoles", which is a valid reply meaning no rights.
Reply roles(std::vector<Json> items) {
    Json array = Json::array();
    for (Json& item : items) array.push_back(std::move(item));
    return Reply::json(200, Json::object({{"userRoles", std::move(array)}}));
}

// Covers review decisions, the review queue and the access rights, then the operation names of the
// three calls. The table works as in the first test: exact requests in order, and the outcome as a
// prefix.
TEST_F(MemoriesApiTest, ReviewsTheQueueAndTheRightsSendAndReadWhatTheServerExpects) {
    struct Case {
        const char* name;
        std::map<std::string, Reply> answers;
        std::function<engine::Future<Outcome>(MemoriesApi&)> call;
        std::vector<std::string> sent;
        Outcome outcome;
    };
    // Serves the matching reviews of m1 and also the case that reviews m2, where the same reply
    // must be refused because its id is not the one asked about.
    const Reply reviewedM1 = Reply::json(200, Json::object({{"id", "m1"}}));
    // Wraps a reply body in a one-entry map for the queue's path. The body is free in form, so a
    // case can drop a list, set it to null or give it the wrong type.
    const auto queue = [](Json body) { return std::map<std::string, Reply>{{"GET /go-api/memories/review", Reply::json(200, std::move(body))}}; };
    // Does the same for the companies path, going through `roles` so that the elements land under
    // "userRoles".
    const auto roleReply = [](std::vector<Json> items) {
        return std::map<std::string, Reply>{{"GET /go-api/companies", roles(std::move(items))}};
    };
    // In the rights cases the order of the roles is part of the test. The member case puts a
    // personal owner and an unusable entity first, which must be skipped, and a company owner
    // last, which must not be reached: the answer is "company" without "admin".
    const std::vector<Case> cases = {
        {"accepting a memory sends its updated-at text unchanged",
         {{"POST /go-api/memories/m1/review", reviewedM1}},
         [](MemoriesApi& a) {
             // The text has to come back character for character, microseconds and offset
             // included, which is why it is passed as a string and not as a DateTime. A memory
             // review sends no "kind", so the body holds just the action and this text.
             return outcomeOf(a.review("m1", true, MemoryReviewKind::memory, "2026-01-06T10:00:00.123456+13:00"));
         },
         {R"(POST /go-api/memories/m1/review {"action":"accept","expectedUpdatedAt":"2026-01-06T10:00:00.123456+13:00"})"},
         "done"},
        {"a memory with an empty updated-at text sends none",
         {{"POST /go-api/memories/m1/review", reviewedM1}},
         [](MemoriesApi& a) { return outcomeOf(a.review("m1", false, MemoryReviewKind::memory, "")); },
         {R"(POST /go-api/memories/m1/review {"action":"reject"})"},
         "done"},
        {"a fragment review sends its kind",
         {{"POST /go-api/memories/f1/review", Reply::json(200, Json::object({{"id", "f1"}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.review("f1", true, MemoryReviewKind::fragment)); },
         {R"(POST /go-api/memories/f1/review {"action":"accept","kind":"fragment"})"},
         "done"},
        {"a claim review sends its kind",
         {{"POST /go-api/memories/c1/review", Reply::json(200, Json::object({{"id", "c1"}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.review("c1", false, MemoryReviewKind::claim)); },
         {R"(POST /go-api/memories/c1/review {"action":"reject","kind":"claim"})"},
         "done"},
        {"a reply naming another record",
         {{"POST /go-api/memories/m2/review", reviewedM1}},
         [](MemoriesApi& a) { return outcomeOf(a.review("m2", true)); },
         {R"(POST /go-api/memories/m2/review {"action":"accept"})"},
         "FormatException: reviewMemory response missing record id"},
        {"a review of a blank uid",
         {},
         [](MemoriesApi& a) { return outcomeOf(a.review(" ", true)); },
         {},
         "ArgumentError: uid is required"},
        {"a review conflict reaches the caller",
         {{"POST /go-api/memories/m1/review", Reply::json(409, Json::object({{"error", "changed"}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.review("m1", true)); },
         {R"(POST /go-api/memories/m1/review {"action":"accept"})"},
         "ApiError: changed"},
        {"a queue of every kind in order",
         queue(Json::object({{"memories", Json::array({memoryJson("m1", "One")})},
                             {"fragments", Json::array({fragmentJson("f1")})},
                             {"claims", Json::array({claimJson("c1", 3)})}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "[m1] fragments f1/Roof notes/origin= claims c1/3"},
        {"a queue without fragments and with null claims",
         queue(Json::object({{"memories", Json::array()}, {"claims", nullptr}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "[] fragments claims"},
        {"a queue without memories",
         queue(Json::object({{"fragments", Json::array()}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "FormatException: memoryReviewQueue requires memories"},
        {"a queue whose fragments are a number",
         queue(Json::object({{"memories", Json::array()}, {"fragments", 3}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "FormatException: memoryReviewQueue fragments and claims must be lists"},
        {"a claim whose support is a real",
         queue(Json::object({{"memories", Json::array()}, {"claims", Json::array({claimJson("c1", 2.0)})}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "TypeError: Memory.support must be an integer"},
        {"a claim with a blank heading fails the whole queue",
         queue(Json::object({{"memories", Json::array()},
                             {"claims", Json::array({[] {
                                  // Starts from a valid claim and spoils only the heading, so the
                                  // failure can come from nothing else. The memories list is empty
                                  // but good, yet the caller gets no queue at all, because the
                                  // exception leaves readMemoryReviewQueue before it returns.
                                  Json c = claimJson("c1", 1);
                                  // A single space and not an empty text: it shows that a heading
                                  // of whitespace alone counts as empty.
                                  c["heading"] = " ";
                                  return c;
                              }()})}})),
         [](MemoriesApi& a) { return outcomeOf(a.reviewQueue()); },
         {"GET /go-api/memories/review"},
         "FormatException: Memory.heading must be a non-empty string"},
        {"rights of a company admin in lower case",
         roleReply({role("company", "active", "admin")}),
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "company admin"},
        {"rights of a member after a personal entity and an entity that is no object",
         roleReply({role("PERSONAL", "ACTIVE", "OWNER"), Json::object({{"entity", "x"}, {"status", "ACTIVE"}}),
                    role("COMPANY", "ACTIVE", "member"), role("COMPANY", "ACTIVE", "OWNER")}),
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "company"},
        {"an owner of a company that is not active",
         roleReply({role("COMPANY", "invited", "OWNER")}),
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "no company"},
        {"only a personal entity",
         roleReply({role("PERSONAL", "ACTIVE", "OWNER")}),
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "no company"},
        {"a companies reply without roles",
         {{"GET /go-api/companies", Reply::json(200, Json::object({{"companies", Json::array()}}))}},
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "FormatException: getMemoryAccess response missing userRoles"},
        {"a role that is not an object",
         {{"GET /go-api/companies", roles({Json(1)})}},
         [](MemoriesApi& a) { return outcomeOf(a.access()); },
         {"GET /go-api/companies"},
         "TypeError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases with an empty map have no reply to give, so a request sent by mistake would get
        // the 404 and also appear in `sent`.
        answers = c.answers;
        const std::size_t from = backend.requests().size();
        const Outcome outcome = run(c.call(*api));
        // The comparison shows only the cut text, so the full outcome is added to the failure
        // message.
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome) << outcome;
        EXPECT_EQ(sentSince(from), c.sent);
    }
    // The smallest replies that let the three calls below succeed: a matching id, an empty
    // memories list and an empty role list.
    answers = {{"POST /go-api/memories/m1/review", reviewedM1},
               {"GET /go-api/memories/review", Reply::json(200, Json::object({{"memories", Json::array()}}))},
               {"GET /go-api/companies", roles({})}};
    // The table above has already added its own names to `operations`, so the count is taken here
    // and only the names after it are compared.
    const std::size_t before = operations.size();
    run(outcomeOf(api->review("m1", true)));
    run(outcomeOf(api->reviewQueue()));
    run(outcomeOf(api->access()));
    EXPECT_EQ(std::vector<std::string>(operations.begin() + before, operations.end()),
              (std::vector<std::string>{"reviewMemory", "memoryReviewQueue", "getMemoryAccess"}));
}

// Works on the exceptions themselves and not on outcome texts, because the classifiers take an
// exception_ptr. The same few errors go through the classifiers and then the message builder, so
// the two can be compared for one failure.
TEST_F(MemoriesApiTest, WriteFailuresAreClassifiedAndWorded) {
    // The error an update answered with `reply` raises.
    const auto failureOf = [this](Reply reply) {
        // Only the PUT is answered. With an error status the update stops there, so no entry is
        // needed for reading the memory back.
        answers = {{"PUT /go-api/memories/m1", std::move(reply)}};
        // Stays null when the call succeeds, which the assertion further down turns into a
        // failure. `run` is no use here, as it would reduce the error to text and lose its type.
        std::exception_ptr error;
        try {
            testing_support::settleOnVirtualClock(*clock, outcomeOf(api->update("m1", "Note", "Body")));
        } catch (...) {
            error = std::current_exception();
        }
        return error;
    };
    // Four server errors that differ in one respect or another: `refused` and `coded` share the
    // status 422 and differ in having a code, while `server` and `conflict` differ from them in
    // status.
    const std::exception_ptr refused = failureOf(Reply::json(422, Json::object({{"error", "Name already taken"}})));
    const std::exception_ptr coded =
        failureOf(Reply::json(422, Json::object({{"error", "Too long"}, {"code", "NAME_TOO_LONG"}})));
    const std::exception_ptr server = failureOf(Reply::json(500, Json::object({{"error", "database down"}})));
    const std::exception_ptr conflict = failureOf(Reply::json(409, Json::object({{"error", "changed"}})));
    // Built by hand to stand for a failure that is no ApiError. It cannot be null, so the
    // assertion below leaves it out.
    const std::exception_ptr plain = std::make_exception_ptr(std::runtime_error("socket closed"));
    // Must be an ASSERT and not an EXPECT: it ends the test before a null pointer could be handed
    // to the functions below.
    ASSERT_TRUE(refused && coded && server && conflict);

    // The status 422 alone does not make a refusal: the same status with a code is not one, and
    // neither is a 500.
    EXPECT_TRUE(MemoriesApi::isWriteRefused(refused));
    EXPECT_FALSE(MemoriesApi::isWriteRefused(coded));
    EXPECT_FALSE(MemoriesApi::isWriteRefused(server));
    // The 409 here comes from an update and still counts as a conflict, so the answer depends on
    // the error and not on the operation that met it. An exception that is no ApiError gives false
    // and does not throw.
    EXPECT_TRUE(MemoriesApi::isReviewConflict(conflict));
    EXPECT_FALSE(MemoriesApi::isReviewConflict(server));
    EXPECT_FALSE(MemoriesApi::isReviewConflict(plain));

    // A refused write shows the server's sentence by itself, since it is already worded for the
    // user. The other failures get a lead-in made from the verb passed in, so "update" and "Too
    // long" give "Failed to update memory: Too long".
    EXPECT_EQ(MemoriesApi::writeFailureMessage(refused, "update"), "Name already taken");
    EXPECT_EQ(MemoriesApi::writeFailureMessage(coded, "update"), "Failed to update memory: Too long");
    EXPECT_EQ(MemoriesApi::writeFailureMessage(server, "add"), "Failed to add memory: database down");
    // For an exception that is no ApiError, the text after the lead-in is its what(), here "socket
    // closed".
    EXPECT_EQ(MemoriesApi::writeFailureMessage(plain, "add"), "Failed to add memory: socket closed");
}

}  // namespace
