// The project list's order, picker list, expected revision and role names.
#include "vondi_common/project_management/utils/project_writes.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// Sets neither a revision nor an update time, so a test adds just what its case needs. Without a
// status argument the project has none, which must still count as not archived.
AssessmentPtr project(const std::string& id, std::optional<ProcessingStatus> status = std::nullopt) {
    auto p = std::make_shared<Assessment>(id);
    p->status = status;
    return p;
}

std::vector<std::string> idsOf(const std::vector<AssessmentPtr>& projects) {
    std::vector<std::string> ids;
    for (const auto& p : projects) ids.push_back(p->id);
    return ids;
}

}  // namespace

TEST(ProjectWrites, TheExpectedRevisionAndWhereTheBaselineLeavesItOut) {
    struct Case {
        const char* name;
        AssessmentPtr project;
        Json expected;
    };
    const AssessmentPtr fromRevision = Assessment::fromJson(
        Json::parse(R"({"id":"a","revision":"r7","updatedAt":"2026-03-05T10:00:00+13:00"})"));
    // fromJson keeps the raw update text as the revision.
    const AssessmentPtr fromTimeText =
        Assessment::fromJson(Json::parse(R"({"id":"b","updatedAt":"2026-03-05T10:00:00+13:00"})"));
    // Built without fromJson, so no revision is stored and the update time has to be used. 10:00
    // at +13:00 on 5 March is 21:00 UTC on 4 March, and the conversion to local time here must not
    // change that result.
    const AssessmentPtr builtInCode = project("c");
    builtInCode->updatedAt = DateTime::parse("2026-03-05T10:00:00+13:00").toLocal();
    const AssessmentPtr neither = project("d");
    const std::vector<Case> cases = {
        {"revision", fromRevision, "r7"},
        {"reply with only updatedAt", fromTimeText, "2026-03-05T10:00:00+13:00"},
        {"record built in code", builtInCode, "2026-03-04T21:00:00.000Z"},
        {"neither", neither, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(expectedRevision(*c.project), c.expected);
        // The key is expected even when its value is null, unlike in the baseline body below.
        EXPECT_EQ(updateProjectBody(*c.project, Json::object({{"name", "N"}})),
                  Json::object({{"name", "N"}, {"expectedUpdatedAt", c.expected}}));
        // Only the presence of the revision key is checked below, so the result does not depend on
        // the time zone of the machine running the test.
        const Json baseline =
            programmeBaselineBody(*c.project, DateTime::utc(2026, 1, 5, 12), DateTime::utc(2026, 2, 6, 12));
        EXPECT_EQ(baseline.contains("expectedUpdatedAt"), !c.expected.is_null());
    }
}

TEST(ProjectWrites, PickersKeepTheSelectedArchivedProjectOnly) {
    const std::vector<AssessmentPtr> projects = {
        project("a", ProcessingStatus::inProgress), project("old-1", ProcessingStatus::archived), project("b"),
        project("old-2", ProcessingStatus::archived), project("c", ProcessingStatus::notStarted)};
    // The selected archived project keeps its place between "b" and "c", while "old-1" is dropped.
    // "b" has no status and stays.
    EXPECT_EQ(idsOf(pickableProjects(projects, "old-2")), (std::vector<std::string>{"a", "b", "old-2", "c"}));
    EXPECT_EQ(idsOf(pickableProjects(projects, std::nullopt)), (std::vector<std::string>{"a", "b", "c"}));
    // Selecting a project that is not archived must neither list it twice nor bring back an
    // archived one.
    EXPECT_EQ(idsOf(pickableProjects(projects, "a")), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(ProjectWrites, RoleNamesAreTrimmedAndUpperCase) {
    EXPECT_EQ(membershipRoleName(" manager "), "MANAGER");
    EXPECT_EQ(membershipRoleName("OWNER"), "OWNER");
    EXPECT_EQ(membershipRoleName(""), std::nullopt);
    // Blanks alone must give the same answer as an empty name.
    EXPECT_EQ(membershipRoleName("  "), std::nullopt);
}

TEST(ProjectWrites, ListRepliesThatAreNotListsOfProjectsFail) {
    EXPECT_THROW(decodeProjectList(R"({"id":"a"})"), TypeError);
    // This is a list, so it gets past the check of the first character; the element that is not an
    // object has to fail on its own.
    EXPECT_THROW(decodeProjectList(R"([1])"), TypeError);
    // The text opens like a list but is cut off, so the error is one of format, not of type.
    EXPECT_THROW(decodeProjectList("[{"), FormatException);
    EXPECT_TRUE(decodeProjectList("[]").empty());
}
