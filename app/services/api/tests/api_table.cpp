#include "app/services/api/tests/api_table.h"

#include "testing/loop.h"
#include "vondi_common/config/config.h"
#include "vondi_common/utils/errors.h"

#include <algorithm>
#include <stdexcept>

namespace quillory::api_testing {

Outcome outcomeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const vondi::TypeError&) {
        return Outcome::typeError;
    } catch (const vondi::FormatException&) {
        return Outcome::formatError;
    }
    return Outcome::ok;
}

vondi::HttpResponse replyWith(std::string body) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = std::move(body);
    return reply;
}

std::string nastyId(const std::string& prefix) { return prefix + kNastyId; }
std::string nastySegment(const std::string& prefix) { return prefix + kNastySegment; }

ApiTableTest::ApiTableTest() : next_(std::make_shared<Reply>(Reply::json(200, vondi::Json::object()))) {
    auto token = [] { return engine::makeReadyFuture(std::optional<std::string>(kToken)); };
    http = std::make_shared<HttpClientWrapper>(token, token, /*enableLogging=*/true);
}

ApiTableTest::~ApiTableTest() = default;

void ApiTableTest::SetUp() {
    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    vondi::Config::setDeploymentSettings(settings);
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        backend.on(method, "/*", [reply = next_](const LoggedRequest&) { return *reply; });
    }
    operations_ = std::make_unique<testing_support::HttpOperationLog>();
}

void ApiTableTest::TearDown() {
    operations_.reset();
    vondi::Config::resetForTesting();
}

const std::vector<std::string>& ApiTableTest::labels() const { return operations_->operations(); }

void ApiTableTest::answerAll(Reply reply) { *next_ = std::move(reply); }

const LoggedRequest& ApiTableTest::lastRequest() const {
    if (backend.requests().empty()) throw std::logic_error("no request arrived");
    return backend.requests().back();
}

void ApiTableTest::runRows(const std::vector<ApiCallRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        answerAll(row.reply);
        const std::size_t before = backend.requests().size();
        const std::size_t labelsBefore = labels().size();
        try {
            testing_support::runUntilComplete(row.call(http));
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the call failed: " << e.what();
            continue;
        }
        ASSERT_EQ(backend.requests().size(), before + 1) << "one request per call";
        const LoggedRequest& request = backend.requests().back();
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.path, row.path);

        auto sortedQuery = request.query;
        auto expectedQuery = row.query;
        std::sort(sortedQuery.begin(), sortedQuery.end());
        std::sort(expectedQuery.begin(), expectedQuery.end());
        EXPECT_EQ(sortedQuery, expectedQuery) << "raw query: " << request.rawQuery;

        if (row.body) {
            EXPECT_EQ(request.body, *row.body);
        } else {
            EXPECT_EQ(request.body, "") << "no body at all";
            const auto length = request.header("Content-Length");
            EXPECT_TRUE(!length || *length == "0") << "Content-Length: " << *length;
        }

        EXPECT_EQ(request.header("Authorization"), std::string("Bearer ") + kToken);
        ASSERT_EQ(labels().size(), labelsBefore + 1) << "one label per call";
        EXPECT_EQ(labels().back(), row.label);
        for (const auto& [name, value] : request.headers.entries()) {
            EXPECT_EQ(value.find(row.label), std::string::npos) << "header " << name << " carries the label";
            EXPECT_EQ(name.find(row.label), std::string::npos) << "a header is named after the label";
        }

        if (row.callWithEmptyId) {
            const std::size_t sent = backend.requests().size();
            EXPECT_THROW(testing_support::runUntilComplete(row.callWithEmptyId(http)), std::invalid_argument);
            EXPECT_EQ(backend.requests().size(), sent) << "an empty id sends nothing";
        }
    }
}

}  // namespace quillory::api_testing
