#include "vondi_common/error/centralized_error_handler.h"

#include "vondi_common/logging/app_logging_service.h"

#include <gtkmm/container.h>
#include <gtkmm/widget.h>

namespace vondi {

SnackBarHost* SnackBarHost::of(Gtk::Widget& widget) {
    for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
        if (auto* host = dynamic_cast<SnackBarHost*>(w)) return host;
    }
    return nullptr;
}

CentralizedErrorHandler& CentralizedErrorHandler::instance() {
    static CentralizedErrorHandler handler;
    return handler;
}

std::string CentralizedErrorHandler::userMessageFor(const ApiError& error) {
    if (dynamic_cast<const ValidationError*>(&error)) return "Please check your input and try again.";
    if (dynamic_cast<const AuthorizationError*>(&error)) return "You do not have permission to perform this action.";
    if (dynamic_cast<const AuthenticationError*>(&error)) return "Please log in to continue.";
    if (dynamic_cast<const ServerError*>(&error)) return "Something went wrong on our end. Please try again later.";
    if (dynamic_cast<const NetworkError*>(&error)) return "Connection error. Please check your internet and try again.";
    // Counted in characters as the user sees them, not in bytes.
    const std::string& message = error.message();
    if (g_utf8_strlen(message.c_str(), static_cast<gssize>(message.size())) <= 100) return message;
    return "An error occurred. Please try again.";
}

void CentralizedErrorHandler::handleException(std::exception_ptr error, const std::string& context,
                                              HandleExceptionOptions options) {
    try {
        auto converted = ApiErrorHandler::handleException(error);
        Json properties = Json::object();
        properties["context"] = context;
        properties["handlerSource"] = "CentralizedErrorHandler.handleException";
        properties["errorType"] = converted->errorTypeName();
        properties["errorCode"] = converted->code().value_or("UNKNOWN");
        properties["canRetry"] = options.canRetry ? "true" : "false";
        if (options.additionalProperties.is_object()) {
            for (const auto& [name, value] : options.additionalProperties.items()) properties[name] = value;
        }
        auto& logging = AppLoggingService::instance();
        if (logging.isInitialized()) {
            logging.trackException(converted->toExceptionPtr(), options.stackTrace, properties, false);
        }
        if (options.showToUser && options.buildContext) showToUser(*converted, context, *options.buildContext);
    } catch (...) {
        // Reporting an error must never become an error of its own.
    }
}

void CentralizedErrorHandler::showToUser(const ApiError& error, const std::string& context,
                                         Gtk::Widget& buildContext) {
    std::string text = userMessageFor(error);
    auto* host = SnackBarHost::of(buildContext);
    // Without a host nothing is shown, so nothing is logged as shown.
    if (!host) return;
    SnackBarRequest request;
    request.text = text;
    host->showSnackBar(request);
    logInfo("Error shown to user: " + text, Json{{"userVisible", "true"},
                                                 {"errorContext", context},
                                                 {"errorType", error.errorTypeName()},
                                                 {"canRetry", "false"}});
}

void CentralizedErrorHandler::handleApiError(const std::string& endpoint, std::exception_ptr error,
                                             ApiErrorDetails details) {
    Json properties = Json::object();
    properties["endpoint"] = endpoint;
    properties["errorType"] = "API";
    if (details.statusCode) properties["statusCode"] = std::to_string(*details.statusCode);
    if (details.responseBody) properties["responseBody"] = *details.responseBody;
    if (details.duration) {
        properties["durationMs"] =
            std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*details.duration).count());
    }
    HandleExceptionOptions options;
    options.additionalProperties = std::move(properties);
    options.canRetry = true;
    handleException(error, "API Error: " + endpoint, std::move(options));
}

void handleError(Gtk::Widget& buildContext, std::exception_ptr error, const std::string& context) {
    HandleExceptionOptions options;
    options.showToUser = true;
    options.buildContext = &buildContext;
    CentralizedErrorHandler::instance().handleException(error, context, std::move(options));
}

}  // namespace vondi
