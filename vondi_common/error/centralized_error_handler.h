#pragma once

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/json.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

// A snack bar as the error handler asks for it: the text, the error style,
// a nominal duration, kept until dismissed, with an action that hides it.
struct SnackBarRequest {
    std::string text{};
    bool errorStyle = true;
    engine::Duration duration = std::chrono::seconds(4);
    bool persistent = true;
    std::string actionLabel = "Dismiss";
};

// Implemented by the widget that shows snack bars for the views below it.
class SnackBarHost {
public:
    virtual ~SnackBarHost() = default;
    // Shows the bar; its action calls hideCurrentSnackBar().
    virtual void showSnackBar(const SnackBarRequest& request) = 0;
    virtual void hideCurrentSnackBar() = 0;

    // The nearest host at or above widget; nullptr when there is none.
    static SnackBarHost* of(Gtk::Widget& widget);
};

struct HandleExceptionOptions {
    std::string stackTrace{};
    // Texts; they replace the handler's own properties of the same name.
    Json additionalProperties = Json::object();
    bool showToUser = false;
    Gtk::Widget* buildContext = nullptr;
    bool canRetry = false;
};

struct ApiErrorDetails {
    std::optional<int> statusCode{};
    std::optional<std::string> responseBody{};
    std::optional<engine::Duration> duration{};
};

// Where screens, controllers and clients send the errors they catch: converts
// them to the ApiError family, records them, and tells the user when asked.
// Never throws.
class CentralizedErrorHandler {
public:
    static CentralizedErrorHandler& instance();

    void handleException(std::exception_ptr error, const std::string& context, HandleExceptionOptions options = {});
    void handleApiError(const std::string& endpoint, std::exception_ptr error, ApiErrorDetails details = {});

    // Runs operation; a failure is recorded and then rethrown unchanged.
    template <typename T>
    engine::Future<T> executeWithErrorHandlingAsync(std::function<engine::Future<T>()> operation,
                                                    std::string context,
                                                    Json additionalProperties = Json::object());

    // The text the user sees for an error of this class.
    static std::string userMessageFor(const ApiError& error);

private:
    CentralizedErrorHandler() = default;
    void showToUser(const ApiError& error, const std::string& context, Gtk::Widget& buildContext);
};

// The view-side entry: records the error and shows its text near the widget.
void handleError(Gtk::Widget& buildContext, std::exception_ptr error, const std::string& context);

template <typename T>
engine::Future<T> CentralizedErrorHandler::executeWithErrorHandlingAsync(std::function<engine::Future<T>()> operation,
                                                                         std::string context,
                                                                         Json additionalProperties) {
    std::exception_ptr failure;
    std::string stackText;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            co_return;
        } else {
            co_return co_await operation();
        }
    } catch (...) {
        failure = std::current_exception();
        stackText = engine::detail::stackTextForCurrentException();
    }
    HandleExceptionOptions options;
    options.stackTrace = stackText;
    options.additionalProperties = std::move(additionalProperties);
    handleException(failure, context, std::move(options));
    std::rethrow_exception(failure);
}

}  // namespace vondi
