#pragma once

// The operation names of the requests that HTTP clients with logging enabled
// made while this object lives, read from their
// "[HTTP] <operation>: <method> <url> -> <status> (<n> ms)" diagnostics lines.

#include <glib.h>

#include <string>
#include <vector>

namespace testing_support {

class HttpOperationLog {
public:
    HttpOperationLog()
        : handler_(g_log_set_handler(
              "Quillory-HTTP",
              static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION), &record,
              this)) {}
    ~HttpOperationLog() { g_log_remove_handler("Quillory-HTTP", handler_); }
    HttpOperationLog(const HttpOperationLog&) = delete;
    HttpOperationLog& operator=(const HttpOperationLog&) = delete;

    const std::vector<std::string>& operations() const { return operations_; }
    // The whole lines, in order.
    const std::vector<std::string>& lines() const { return lines_; }

private:
    static void record(const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        auto* self = static_cast<HttpOperationLog*>(data);
        const std::string line = message ? message : "";
        self->lines_.push_back(line);
        const std::string prefix = "[HTTP] ";
        if (line.rfind(prefix, 0) != 0) return;
        const std::size_t end = line.find(": ", prefix.size());
        if (end != std::string::npos) self->operations_.push_back(line.substr(prefix.size(), end - prefix.size()));
    }

    std::vector<std::string> operations_;
    std::vector<std::string> lines_;
    guint handler_;
};

}  // namespace testing_support
