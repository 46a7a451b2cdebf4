#include "testing/view_leak_check.h"

#include "engine/ui/view.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

namespace {

class ViewLeakCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { before_ = engine::ui::liveViewCount(); }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        if (engine::ui::liveViewCount() <= before_) return;
        // Pages and removed views go on the idle turn after their test let them go.
        pumpUntilIdle();
        const std::size_t alive = engine::ui::liveViewCount();
        if (alive <= before_) return;
        std::fprintf(stderr, "[ VIEW LEAK ] %s.%s ended with %zu view(s) alive\n", test.test_suite_name(),
                     test.name(), alive - before_);
        leaks_.push_back(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        // A view that a suite set up for all its tests is gone once the suite is.
        if (engine::ui::liveViewCount() > 0) pumpUntilIdle();
        if (const std::size_t alive = engine::ui::liveViewCount(); alive > 0 && leaks_.empty()) {
            leaks_.push_back("the run: " + std::to_string(alive) + " view(s) alive after its last suite");
        }
        for (const auto& name : leaks_) std::fprintf(stderr, "[ VIEW LEAK ] %s\n", name.c_str());
    }
    bool leaked() const { return !leaks_.empty(); }

private:
    std::vector<std::string> leaks_;
    std::size_t before_ = 0;
};

ViewLeakCheck* installed = nullptr;

}  // namespace

void installViewLeakCheck() {
    if (installed) return;
    installed = new ViewLeakCheck();  // the listener list owns it
    ::testing::UnitTest::GetInstance()->listeners().Append(installed);
}

bool viewsLeaked() { return installed && installed->leaked(); }

}  // namespace testing_support
