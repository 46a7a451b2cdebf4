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

Json memoryJson(const std::string& id, const std::string& name) {
    return Json::object({{"id", id},
                         {"name", name},
                         {"content", "Body of " + name},
                         {"createdAt", "2026-01-05T10:00:00Z"},
                         {"updatedAt", "2026-01-06T10:00:00.123456+13:00"}});
}

Reply memoryReply(const std::string& id, const std::string& name) { return Reply::json(200, memoryJson(id, name)); }

Reply listReply(std::vector<Json> items) {
    Json array = Json::array();
    for (Json& item : items) array.push_back(std::move(item));
    return Reply::json(200, Json::object({{"memories", std::move(array)}}));
}

// What a call came to: the ids of the memories it gave, "done", or the
// failure's kind and message.
using Outcome = std::string;

std::string idsOf(const std::vector<Memory>& memories) {
    std::string out;
    for (const Memory& m : memories) out += (out.empty() ? "" : ",") + m.id;
    return "[" + out + "]";
}

engine::Future<Outcome> outcomeOf(engine::Future<std::vector<Memory>> call) { co_return idsOf(co_await call); }
engine::Future<Outcome> outcomeOf(engine::Future<Memory> call) { co_return (co_await call).id; }
engine::Future<Outcome> outcomeOf(engine::Future<void> call) {
    co_await call;
    co_return "done";
}

class MemoriesApiTest : public testing_support::RestClientTest {
protected:
    std::shared_ptr<MemoriesApi> api;
    // "METHOD raw-path" to its reply; anything else is a 404.
    std::map<std::string, Reply> answers;

    void SetUp() override {
        RestClientTest::SetUp();
        api = std::make_shared<MemoriesApi>(makeClient("t-mem"));
        for (const char* method : {"GET", "POST", "PUT", "DELETE"}) {
            for (const char* pattern : {"/go-api/memories", "/go-api/memories/*"}) {
                backend.on(method, pattern, [this](const LoggedRequest& request) {
                    auto it = answers.find(request.method + " " + request.path);
                    return it != answers.end() ? it->second : Reply::json(404, Json::object({{"error", "unknown"}}));
                });
            }
        }
    }

    Outcome run(engine::Future<Outcome> call) {
        try {
            return testing_support::settleOnVirtualClock(*clock, call);
        } catch (const ArgumentError& e) {
            return std::string("ArgumentError: ") + e.what();
        } catch (const FormatException& e) {
            return std::string("FormatException: ") + e.what();
        } catch (const TypeError& e) {
            return std::string("TypeError: ") + e.what();
        } catch (const ApiError& e) {
            return e.toString();
        }
    }

    // The requests since `from`, each as "METHOD path[?query] [body]".
    std::vector<std::string> sentSince(std::size_t from) const {
        std::vector<std::string> out;
        const auto& all = backend.requests();
        for (std::size_t i = from; i < all.size(); ++i) {
            const LoggedRequest& r = all[i];
            std::string line = r.method + " " + r.path;
            if (!r.rawQuery.empty()) line += "?" + r.rawQuery;
            if (!r.body.empty()) line += " " + r.body;
            out.push_back(line);
        }
        return out;
    }
};

TEST_F(MemoriesApiTest, EachCallSendsItsRequestAndReadsItsReply) {
    struct Case {
        const char* name;
        std::map<std::string, Reply> answers;
        std::function<engine::Future<Outcome>(MemoriesApi&)> call;
        std::vector<std::string> sent;
        Outcome outcome;
    };
    const Reply ok = Reply::json(200, Json::object({{"ok", true}}));
    const Reply okText = Reply::json(200, Json::object({{"ok", "true"}}));
    const Reply twoMemories = listReply({memoryJson("m1", "One"), memoryJson("m2", "Two")});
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
             return outcomeOf(a.create({.scope = MemoryScope::assessment, .assessmentUid = "a1"}, " Note ", " Body "));
         },
         {R"(POST /go-api/memories {"scope":"assessment","name":"Note","content":"Body","assessment_uid":"a1"})",
          "GET /go-api/memories/m9"},
         "m9"},
        {"create in an assessment with an empty uid",
         {{"POST /go-api/memories", Reply::json(200, Json::object({{"id", "m3"}}))},
          {"GET /go-api/memories/m3", memoryReply("m3", "Note")}},
         [](MemoriesApi& a) {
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
        answers = c.answers;
        const std::size_t from = backend.requests().size();
        const Outcome outcome = run(c.call(*api));
        EXPECT_EQ(outcome.substr(0, c.outcome.size()), c.outcome);
        EXPECT_EQ(sentSince(from), c.sent);
    }
}

TEST_F(MemoriesApiTest, EachCallNamesItsOperation) {
    answers = {{"GET /go-api/memories", listReply({})},
               {"GET /go-api/memories/m1", memoryReply("m1", "One")},
               {"POST /go-api/memories", Reply::json(200, Json::object({{"id", "m1"}}))},
               {"PUT /go-api/memories/m1", Reply::json(200, Json::object({{"ok", true}}))},
               {"DELETE /go-api/memories/m1", Reply::json(200, Json::object({{"ok", true}}))}};
    run(outcomeOf(api->list({})));
    run(outcomeOf(api->create({}, "One", "Body")));
    run(outcomeOf(api->update("m1", "One", "Body")));
    run(outcomeOf(api->del("m1")));
    EXPECT_EQ(operations, (std::vector<std::string>{"listMemories", "createMemory", "getMemory", "updateMemory",
                                                    "getMemory", "deleteMemory"}));
}

}  // namespace
