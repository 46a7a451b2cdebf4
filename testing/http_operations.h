#pragma once

// The operation names of the requests that HTTP clients with logging enabled
// made while this object lives, read from their "[HTTP] <operation>: ..."
// diagnostics lines.

#include <glib.h>

#include <string>
#include <vector>

namespace testing_support {

class HttpOperationLog {
public:
    HttpOperationLog()
        : handler_(g_log_set_handler("Quillory-HTTP", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), &record,
                                     &operations_)) {}
    ~HttpOperationLog() { g_log_remove_handler("Quillory-HTTP", handler_); }
    HttpOperationLog(const HttpOperationLog&) = delete;
    HttpOperationLog& operator=(const HttpOperationLog&) = delete;

    const std::vector<std::string>& operations() const { return operations_; }

private:
    static void record(const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        const std::string line(message);
        const std::size_t begin = line.find(' ') + 1;
        static_cast<std::vector<std::string>*>(data)->push_back(line.substr(begin, line.find(':') - begin));
    }

    std::vector<std::string> operations_;
    guint handler_;
};

}  // namespace testing_support
