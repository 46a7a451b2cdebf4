#include "testing/failure_recap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

namespace {

// The failures again, after the last suite: a log cut to its start and end for
// its length keeps the end, and with it what failed where and why.
class FailureRecap : public ::testing::EmptyTestEventListener {
public:
    // Told with the run's lock held: the test's name is kept here rather than asked for then.
    void OnTestStart(const ::testing::TestInfo& test) override {
        test_ = std::string(test.test_suite_name()) + "." + test.name();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { test_ = "(outside a test)"; }
    void OnTestPartResult(const ::testing::TestPartResult& result) override {
        if (!result.failed() || failures_.size() >= kMost) return;
        std::string line = test_ + " at ";
        line += std::string(result.file_name() ? result.file_name() : "?") + ":" + std::to_string(result.line_number());
        std::string message = result.message();
        if (message.size() > kLongest) message = message.substr(0, kLongest) + " [...]";
        failures_.push_back(line + "\n" + message);
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        if (failures_.empty()) return;
        std::printf("[ RECAP    ] %zu failure(s)%s:\n", failures_.size(), failures_.size() >= kMost ? " (the first)" : "");
        for (const std::string& failure : failures_) std::printf("%s\n", failure.c_str());
        std::fflush(stdout);
    }

private:
    static constexpr std::size_t kMost = 12, kLongest = 1200;
    std::vector<std::string> failures_;
    std::string test_ = "(outside a test)";
};

}  // namespace

void installFailureRecap() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureRecap);  // the list owns it
}

}  // namespace testing_support
