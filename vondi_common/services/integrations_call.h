#pragma once

// The two ways the integrations client calls the backend. The instrumented
// call logs before and after, logs the API call, accepts only the
// operation's own success status and reports every failure to the error
// handler before throwing it on. The bare call sends, reads the reply object
// and lets every failure through unreported.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/utils/json.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace vondi {

class HttpClientWrapper;
struct HttpResponse;

// A reply the integrations client refuses; the text is the message alone
// (the operation's failure prefix and the reply body).
class IntegrationsServiceException : public std::runtime_error {
public:
    IntegrationsServiceException(const std::string& message, int statusCode)
        : std::runtime_error(message), statusCode_(statusCode) {}
    int statusCode() const { return statusCode_; }

private:
    int statusCode_;
};

struct IntegrationCall {
    // "GET", "POST", "PUT" or "DELETE".
    std::string method;
    std::string url;
    std::string operationName;
    std::optional<Json> body{};
    int successStatus = 200;
    std::string failurePrefix{};
    std::string beforeMessage{};
    // Logged with "endpoint" added last.
    Json beforeProperties = Json::object();
    std::string afterMessage{};
    // Logged with what the reader adds, then "duration".
    Json afterProperties = Json::object();
    // False: the reply carries nothing to read and its body is not looked at.
    bool readReply = true;
};

// Elapsed milliseconds in decimal, as the call records log them.
std::string millisText(engine::Duration took);
// The clock the calls are timed on (virtual in tests).
engine::Duration integrationCallNow();

// The reply as a JSON object; an empty body or another value is a TypeError.
Json integrationReplyObject(const HttpResponse& reply);

// Sends with the client's own defaults (time-out, retries) and the operation name.
engine::Future<HttpResponse> sendIntegrationRequest(std::shared_ptr<HttpClientWrapper> http, std::string method,
                                                    std::string url, std::string operationName,
                                                    std::optional<Json> body);

// `read` gets the reply object (null when the call reads none), keeps what
// it reads and may add properties to the "after" record. A failure of read
// takes the failure road like any other.
using IntegrationReplyReader = std::function<void(const Json& reply, Json& afterProperties)>;

engine::Future<void> instrumentedIntegrationCall(std::shared_ptr<HttpClientWrapper> http, IntegrationCall call,
                                                 IntegrationReplyReader read);

// The reply object of a bare call.
engine::Future<Json> bareIntegrationCall(std::shared_ptr<HttpClientWrapper> http, std::string method,
                                         std::string url, std::string operationName, std::optional<Json> body);

}  // namespace vondi
