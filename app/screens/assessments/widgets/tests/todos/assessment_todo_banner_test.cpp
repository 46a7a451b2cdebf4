// The to-do banner: its texts by count, keeping its count while the to-dos
// reload or fail, going once the last to-do is settled, and drawing again
// only when the count changes.

#include "app/screens/assessments/widgets/assessment_todo_banner.h"
#include "app/screens/assessments/widgets/tests/todos/todo_view_fixture.h"
#include "app/services/providers/assessment_todos_providers.h"

#include <gtkmm.h>

namespace quillory::dialog_testing {
namespace {

using vondi::session_testing::Reply;

constexpr const char* kBannerList = "/go-api/assessments/a1/todos";

Json bannerTodo(const std::string& id, const std::string& name = "Check") {
    return Json::object({{"id", id}, {"todoType", "task"}, {"status", "NOT_STARTED"}, {"name", name}});
}

class TodoBannerTest : public TodoViewTest {
protected:
    Json open = Json::array();
    std::optional<Reply> failNext;
    int taps = 0;
    AssessmentTodoBanner* banner = nullptr;

    void SetUp() override {
        TodoViewTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", kBannerList, [this](const files_testing::LoggedRequest&) {
            if (failNext) return *std::exchange(failNext, std::nullopt);
            return Reply::json(200, Json::object({{"todos", open},
                                                  {"hasMore", false},
                                                  {"remainingTotal", static_cast<std::int64_t>(open.size())}}));
        });
        backend.on("GET", "/go-api/assessment/:id/clarifications", Reply::json(200, Json::parse(R"({"clarifications":[]})")));
    }
    void show() {
        const std::size_t before = backend.requestsTo("GET", kBannerList).size();
        banner = &host(new AssessmentTodoBanner(screenRef(), {.assessmentId = "a1", .onOpen = [this] { ++taps; }}));
        ASSERT_TRUE(pumpUntil([&] { return backend.requestsTo("GET", kBannerList).size() == before + 1; }));
        settleUi();
    }
    // What the banner asks of its host.
    int bannerHeight() {
        int minimum = 0, natural = 0;
        banner->get_preferred_height(minimum, natural);
        return natural;
    }
    engine::Future<void> refresh() {
        return screenRef().read(assessmentTodosProvider("a1").notifier())->refresh();
    }
};

TEST_F(TodoBannerTest, SaysHowManyAndOpensThem) {
    struct Case {
        int open;
        std::optional<std::string> title;
    };
    const Case cases[] = {{0, std::nullopt}, {1, "1 assessment todo needs attention"}, {2, "2 assessment todos need attention"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        open = Json::array();
        for (int i = 0; i < c.open; ++i) open.push_back(bannerTodo("t" + std::to_string(i)));
        screenRef().invalidate(assessmentTodosProvider("a1"));
        for (Gtk::Widget* child : content->get_children()) gtk_widget_destroy(child->gobj());
        show();
        if (!c.title) {
            EXPECT_FALSE(exists("todo_banner"));
            EXPECT_EQ(bannerHeight(), 0);
            continue;
        }
        EXPECT_GT(bannerHeight(), 32);
        EXPECT_EQ(text("todo_banner_title"), *c.title);
        EXPECT_EQ(text("todo_banner_hint"), "Review the reason and recommended next steps");
        EXPECT_EQ(text("todo_banner_open"), "Open");
        press("todo_banner");
        EXPECT_EQ(taps, 1);
        taps = 0;
    }
}

TEST_F(TodoBannerTest, KeepsItsCountThroughReloadsAndDrawsOnlyOnChange) {
    open = Json::array({bannerTodo("t1"), bannerTodo("t2")});
    show();
    const int drawn = banner->redraws();
    EXPECT_EQ(text("todo_banner_title"), "2 assessment todos need attention");

    // Other fields change, the count does not: nothing is drawn again.
    open = Json::array({bannerTodo("t1", "Renamed"), bannerTodo("t2", "Renamed too")});
    auto reloaded = refresh();
    ASSERT_TRUE(pumpUntil([&] { return reloaded.isDone(); }));
    settleUi();
    EXPECT_EQ(banner->redraws(), drawn);

    // While a reload runs, and after it fails, the count stays.
    backend.holdAnswers("GET", kBannerList);
    open = Json::array({bannerTodo("t1")});
    auto held = refresh();
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    settleUi();
    EXPECT_EQ(text("todo_banner_title"), "2 assessment todos need attention");
    backend.stopHoldingAnswers();
    backend.releasePending(Reply::json(400, Json::object({{"error", "down"}})));
    ASSERT_TRUE(pumpUntil([&] { return held.isDone(); }));
    settleUi();
    EXPECT_EQ(text("todo_banner_title"), "2 assessment todos need attention");
    EXPECT_EQ(banner->redraws(), drawn);

    auto next = refresh();
    ASSERT_TRUE(pumpUntil([&] { return next.isDone(); }));
    settleUi();
    EXPECT_EQ(text("todo_banner_title"), "1 assessment todo needs attention");
    EXPECT_EQ(banner->redraws(), drawn + 1);
}

TEST_F(TodoBannerTest, SettlingTheLastToDoRemovesItOnceReloaded) {
    open = Json::array({bannerTodo("t1")});
    backend.on("POST", "/go-api/assessments/a1/todos/t1/resolve", [this](const files_testing::LoggedRequest&) {
        Json settled = bannerTodo("t1");
        settled["status"] = "SUCCEEDED";
        settled["resolution"] = "done";
        open = Json::array();
        return Reply::json(200, settled);
    });
    show();
    ASSERT_TRUE(exists("todo_banner"));
    AssessmentTodo todo = screenRef().read(assessmentTodosProvider("a1")).valueOrNull()->todos.front();
    auto resolved = screenRef().read(assessmentTodosProvider("a1").notifier())->resolve(todo, TodoResolution::done, {}, "");
    ASSERT_TRUE(pumpUntil([&] { return resolved.isDone(); }));
    settleUi();
    EXPECT_FALSE(exists("todo_banner"));
    EXPECT_EQ(bannerHeight(), 0);
}

}  // namespace
}  // namespace quillory::dialog_testing
