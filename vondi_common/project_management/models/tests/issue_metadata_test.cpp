// The hidden block of a task's description and the subtree roll-up.
#include "vondi_common/project_management/models/issue_metadata.h"

#include "testing/log_capture.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vondi;

namespace {

const std::string kOpen = "<!-- ovrin-meta\n";
const std::string kClose = "\novrin-meta -->";

std::string block(const std::string& json) { return kOpen + json + kClose; }

IssueMetadata severity(const std::string& value) {
    IssueMetadata m;
    m.severity = value;
    return m;
}

LineItemPtr task(const std::string& id, const char* type, ProcessingStatus status = ProcessingStatus::notStarted,
                 std::vector<LineItemPtr> children = {}) {
    auto t = std::make_shared<LineItem>(id);
    t->lineItemType = type;
    t->status = status;
    t->childLineItems = std::move(children);
    return t;
}

}  // namespace

TEST(IssueMetadata, ParseAndStripReadTheFirstBlockAndDropEvery) {
    IssueMetadata steps;
    steps.reproSteps = {"a", "b"};
    IssueMetadata criteria;
    criteria.acceptanceCriteria = {{"Opens", false}, {"", true}};
    struct Case {
        const char* name;
        std::optional<std::string> description;
        IssueMetadata parsed;
        std::string stripped;
        bool warns = false;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, {}, ""},
        {"no block", "  Fix the leak \n", {}, "Fix the leak"},
        {"a block alone", block(R"({"severity":"HIGH"})"), severity("HIGH"), ""},
        {"prose then a block", "Fix the leak\n" + block(R"({"severity":"LOW"})"), severity("LOW"), "Fix the leak"},
        {"two blocks", "A\n" + block(R"({"severity":"1"})") + "\nB\n" + block(R"({"severity":"2"})"),
         severity("1"), "A\n\nB"},
        {"a wrongly typed member", "Leak\n" + block(R"({"severity":3})"), {}, "Leak", true},
        {"not JSON", "Leak\n" + block("{oops"), {}, "Leak", true},
        {"not an object", block("[1]"), {}, "", true},
        {"steps keep their texts", block(R"({"reproSteps":["a",1,"b"]})"), steps, ""},
        {"criteria default their members", block(R"({"acceptanceCriteria":[{"text":"Opens"},7,{"done":true}]})"),
         criteria, ""},
        {"criteria that are not a list", block(R"({"acceptanceCriteria":{"text":"x"}})"), {}, ""},
        {"the marker in another case", "Leak\n<!-- OVRIN-META\n{\"severity\":\"HIGH\"}\novrin-meta -->", {},
         "Leak\n<!-- OVRIN-META\n{\"severity\":\"HIGH\"}\novrin-meta -->"},
        {"CR LF around the JSON", "Leak\r\n<!-- ovrin-meta\r\n{\"severity\":\"HIGH\"}\r\novrin-meta -->", {},
         "Leak\r\n<!-- ovrin-meta\r\n{\"severity\":\"HIGH\"}\r\novrin-meta -->"},
        {"an opening without a closing", "Leak\n" + kOpen + "{\"severity\":\"HIGH\"}", {},
         "Leak\n" + kOpen + "{\"severity\":\"HIGH\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::LogCapture logs;
        EXPECT_EQ(IssueMetadata::parse(c.description), c.parsed);
        EXPECT_EQ(IssueMetadata::stripMeta(c.description), c.stripped);
        bool warned = false;
        for (const std::string& line : logs.lines()) {
            if (line.rfind("warn: IssueMetadata.parse failed: ", 0) == 0) warned = true;
        }
        EXPECT_EQ(warned, c.warns) << logs.all();
    }
}

TEST(IssueMetadata, EmbedWritesTheSetFieldsInOrderAndRoundTrips) {
    EXPECT_EQ(IssueMetadata{}.embed("Fix the leak"), "Fix the leak\n<!-- ovrin-meta\n{}\novrin-meta -->");
    EXPECT_EQ(severity("HIGH").embed(""), block(R"({"severity":"HIGH"})"));

    IssueMetadata all;
    all.epicColorArgb = 0xFF2196F3;
    all.epicGoal = "Handover";
    all.sprintGoal = "Ship";
    all.acceptanceCriteria = {{"Opens", true}};
    all.userStorySoThat = "so";
    all.userStoryIWant = "want";
    all.userStoryAs = "as";
    all.environment = "Linux";
    all.actualBehavior = "drips";
    all.expectedBehavior = "dry";
    all.reproSteps = {"turn tap"};
    all.severity = "HIGH";
    EXPECT_EQ(all.embed("Tap"),
              "Tap\n" + block(R"({"severity":"HIGH","reproSteps":["turn tap"],"expectedBehavior":"dry",)"
                              R"("actualBehavior":"drips","environment":"Linux","userStoryAs":"as",)"
                              R"("userStoryIWant":"want","userStorySoThat":"so",)"
                              R"("acceptanceCriteria":[{"text":"Opens","done":true}],"sprintGoal":"Ship",)"
                              R"("epicGoal":"Handover","epicColorArgb":4280391411})"));

    IssueMetadata quoted = severity("say \"hi\"\nthen <!-- ovrin-meta");
    quoted.reproSteps = {"line one\nline two"};
    const std::vector<IssueMetadata> values = {{}, severity("LOW"), all, quoted};
    const std::vector<std::string> texts = {"", "Fix the leak", "  padded  \n\n", "two\nlines", "ünïcode ✓"};
    for (const IssueMetadata& m : values) {
        for (const std::string& t : texts) {
            SCOPED_TRACE(t);
            const std::string stored = m.embed(t);
            EXPECT_EQ(IssueMetadata::parse(stored), m);
            EXPECT_EQ(IssueMetadata::stripMeta(stored), std::string(trimWhitespace(t)));
        }
    }
    // copyWith replaces only what it is given; a given none clears.
    const IssueMetadata changed = all.copyWith(std::optional<std::string>{}, std::nullopt, std::nullopt,
                                               std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                               std::nullopt, std::string("Ship 2"));
    EXPECT_FALSE(changed.severity);
    EXPECT_EQ(changed.sprintGoal, "Ship 2");
    EXPECT_EQ(changed.reproSteps, all.reproSteps);
    EXPECT_EQ(changed.epicColorArgb, all.epicColorArgb);
}

TEST(IssueRollup, CountsLeafTasksAndBugsOnceEach) {
    // A story with two tasks (one succeeded) and a sub-story holding an approved bug.
    const auto story = task("s", "STORY", ProcessingStatus::inProgress,
                            {task("t1", "TASK", ProcessingStatus::succeeded), task("t2", "TASK"),
                             task("sub", "STORY", ProcessingStatus::notStarted,
                                  {task("b", "BUG", ProcessingStatus::approved), task("m", "MILESTONE")})});
    EXPECT_EQ(IssueRollup::of(*story), (IssueRollup{3, 2}));
    EXPECT_EQ(IssueRollup::of(*task("e", "EPIC")), (IssueRollup{0, 0}));
    EXPECT_EQ(IssueRollup::of(*task("b", "bug", ProcessingStatus::succeeded)), (IssueRollup{1, 1}));
    EXPECT_EQ(IssueRollup::of(*task("x", "something else")), (IssueRollup{0, 0}));

    // A cycle (A holds B holds A) and a task listed twice: each counted once.
    const auto a = task("a", "STORY");
    const auto leaf = task("leaf", "TASK", ProcessingStatus::approved);
    const auto b = task("b", "STORY", ProcessingStatus::notStarted, {a, leaf, leaf});
    a->childLineItems = {b, task("leaf2", "BUG")};
    EXPECT_EQ(IssueRollup::of(*a), (IssueRollup{2, 1}));
    a->childLineItems.clear();  // break the cycle so the records free

    // A deep chain does not exhaust the stack.
    auto top = task("d0", "EPIC");
    LineItem* tip = top.get();
    for (int i = 1; i < 100000; ++i) {
        tip->childLineItems = {task("d" + std::to_string(i), i + 1 == 100000 ? "TASK" : "STORY")};
        tip = tip->childLineItems.front().get();
    }
    EXPECT_EQ(IssueRollup::of(*top), (IssueRollup{1, 0}));
    // Freed from the bottom up, so the records' destructors do not nest.
    std::vector<LineItemPtr> chain;
    for (LineItemPtr at = top; at;) {
        chain.push_back(at);
        at = at->childLineItems.empty() ? nullptr : at->childLineItems.front();
    }
    for (auto& link : chain) link->childLineItems.clear();
}
