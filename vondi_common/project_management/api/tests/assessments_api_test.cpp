// How the assessments client reads its replies. Its requests are checked
// row by row with the product clients' request table.
#include "vondi_common/project_management/api/assessments_api.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;

namespace {

HttpResponse replyWith(std::string body) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body = std::move(body);
    return reply;
}

bool typeErrorFrom(const std::function<void()>& run) {
    try {
        run();
    } catch (const TypeError&) {
        return true;
    }
    return false;
}

TEST(AssessmentsReplies, OneAssessment) {
    EXPECT_EQ(AssessmentsApi::decodeAssessment(replyWith("")), nullptr);
    EXPECT_EQ(AssessmentsApi::decodeAssessment(replyWith(R"({"id": "a1"})"))->id, "a1");
    for (const char* body : {"null", "[]", "\"a1\""}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(typeErrorFrom([&] { AssessmentsApi::decodeAssessment(replyWith(body)); }));
    }
    EXPECT_THROW(AssessmentsApi::decodeAssessment(replyWith("{")), FormatException);
}

TEST(AssessmentsReplies, TeamAssessments) {
    auto team = AssessmentsApi::decodeTeamAssessments(replyWith(R"( [{"id": "a1"}, {"id": "a2"}])"));
    ASSERT_EQ(team.size(), 2u);
    EXPECT_EQ(team[1]->id, "a2");
    EXPECT_TRUE(AssessmentsApi::decodeTeamAssessments(replyWith("[]")).empty());
    for (const char* body : {"", "null", "{}", R"({"assessments": []})", R"([{"id": "a1"}, 3])"}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(typeErrorFrom([&] { AssessmentsApi::decodeTeamAssessments(replyWith(body)); }));
    }
    // A wrong element before the text breaks off: the body is still not JSON.
    EXPECT_THROW(AssessmentsApi::decodeTeamAssessments(replyWith(R"([3, {"id": "a1"},)")), FormatException);
}

TEST(AssessmentsReplies, SnapshotPages) {
    struct Case {
        const char* body;
        std::size_t snapshots;
        std::int64_t totalCount;
    };
    const Case cases[] = {
        {R"({"snapshots": [{"id": "s1"}, {"id": "s2"}, {"id": "s3"}]})", 3, 3},
        {R"({"snapshots": [{"id": "s1"}], "totalCount": 41.0})", 1, 41},
        {R"({"snapshots": [{"id": "s1"}, 7, "x"], "totalCount": 41.9})", 1, 41},
        {R"({"totalCount": 5})", 0, 5},
        {"{}", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto page = AssessmentsApi::decodeSnapshotPage(replyWith(c.body));
        EXPECT_EQ(page.snapshots.size(), c.snapshots);
        EXPECT_EQ(page.totalCount, c.totalCount);
    }
    for (const char* body : {"", "[]", R"({"snapshots": {}})", R"({"totalCount": "41"})"}) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(typeErrorFrom([&] { AssessmentsApi::decodeSnapshotPage(replyWith(body)); }));
    }
}

}  // namespace
