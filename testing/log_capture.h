#pragma once

// The process-wide log replaced for one test, its records read back.

#include "vondi_common/logging/app_logging_service.h"

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
public:
    LogCapture() : logs_(std::make_shared<vondi::AppLoggingService>()) {
        previous_ = vondi::AppLoggingService::replaceInstanceForTesting(logs_);
        logs_->initialize("test");
    }
    ~LogCapture() { vondi::AppLoggingService::replaceInstanceForTesting(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& record : logs_->bufferedRecords()) out.push_back(record.value("message", ""));
        return out;
    }
    // Each record as "<level>: <message>".
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const auto& record : logs_->bufferedRecords()) {
            out.push_back(record.value("level", "") + ": " + record.value("message", ""));
        }
        return out;
    }
    bool hasMessage(const std::string& message) const { return contains(messages(), message); }
    bool hasLine(const std::string& line) const { return contains(lines(), line); }
    // Whether any record, in any field, holds the text.
    bool mentions(const std::string& text) const {
        for (const auto& record : logs_->bufferedRecords()) {
            if (record.dump().find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::string all() const {
        std::string text;
        for (const auto& line : lines()) text += line + "\n";
        return text;
    }

private:
    static bool contains(const std::vector<std::string>& all, const std::string& wanted) {
        for (const auto& one : all) {
            if (one == wanted) return true;
        }
        return false;
    }

    std::shared_ptr<vondi::AppLoggingService> logs_;
    std::shared_ptr<vondi::AppLoggingService> previous_;
};

}  // namespace testing_support
