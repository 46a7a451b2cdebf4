// The user-level REST calls of User.
#include "vondi_common/models/user.h"

#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/activity.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/plain_request.h"

#include <stdexcept>

namespace vondi {

namespace {

// Names the call in error reports only. The request builds its address with apiUrl, so a change of
// path has to be made in both places.
constexpr const char* kInviteEndpoint = "/go-api/user-roles/invite";

// The reply body as JSON: empty gives null; text that is not JSON raises
// FormatException. Read through the response's own reader, which also refuses
// nesting that would overflow the stack of a later copy and objects with a
// vast number of keys.
Json parseJson(const HttpResponse& response) {
    try {
        // Only the JSON library's own exceptions are turned into FormatException; others pass
        // through as they are.
        return response.json();
    } catch (const Json::exception& e) {
        throw FormatException(std::string("Invalid JSON reply: ") + e.what());
    }
}

// The reply as a JSON object; an empty body or another JSON type raises TypeError.
Json parsedReplyObject(const HttpResponse& response) {
    Json json = parseJson(response);
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    return json;
}

// Copies the bytes as they stand, with no check of their encoding.
std::string bytesText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

// input is a reference held by a coroutine, so the caller's object has to stay alive until the
// copy into body is made. The checks, the default and that copy all come before the first wait for
// this reason.
engine::Future<UserPtr> User::create(Json& input, std::shared_ptr<HttpClientWrapper> client) {
    logInfo("Creating user profile");
    // This assigns to the caller's own variable: a null passed in comes back as {"userType":
    // "CONTRACTOR"}.
    if (input.is_null()) input = Json::object();
    if (!input.is_object()) throw ArgumentError("The user input must be a JSON object");
    if (!client) throw ArgumentError("An HTTP client is required");
    auto type = input.find("userType");
    // The end test must come first, since an end iterator may not be dereferenced.
    if (type == input.end() || type->is_null()) input["userType"] = "CONTRACTOR";
    // The caller's map is not touched after the first wait.
    Json body = input;
    const std::string url = apiUrl({"users"});
    HttpResponse response = co_await client->post(url, {.body = std::move(body), .operationName = "createUser"});
    co_return fromJson(parsedReplyObject(response));
}

// The e-mail is taken by value so that the coroutine owns it across its waits. The shared client
// is fetched only when the caller gives none.
engine::Future<UserPtr> User::getByEmail(std::string email, std::shared_ptr<HttpClientWrapper> httpClient) {
    std::shared_ptr<HttpClientWrapper> client = httpClient;
    if (!client) client = co_await DefaultConfigs::getSharedHttpClient_();
    const std::string url = apiUrl({"users", "by-email"}, {{"email", email}});
    std::optional<HttpResponse> response;
    try {
        GetOptions options{.operationName = "getUserByEmail"};
        response = co_await client->get(url, std::move(options));
    } catch (const ApiError& error) {
        // The gateway's own 404 page means a misrouted backend, not an unknown
        // user: answering "unknown" would make the caller create an account.
        if (error.code() == "HTTP_404" && error.causeText().find(kGatewayNotFoundText) == std::string::npos) {
            co_return nullptr;
        }
        // Other failures, the gateway's own 404 included, go on to the caller, so a null result
        // means only that the backend does not know the e-mail.
        throw;
    }
    UserPtr user = fromJson(parsedReplyObject(*response));

    // These tests ask whether a value is set, not what it is: a tax rate of 0 counts as present.
    // An account with both rate and name skips the lookup, even when its currency is unset.
    if (user->country && (!user->taxRate || !user->taxName)) {
        std::optional<DefaultConfigs> defaults = co_await DefaultConfigs::getByCountry(*user->country, httpClient);
        if (defaults) {
            // Values the account already has win over the defaults. The additions live in this
            // record only; nothing is sent back to the backend.
            if (!user->taxRate) user->taxRate = defaults->taxRate;
            if (!user->taxName) user->taxName = defaults->taxName;
            if (!user->currency) user->currency = defaults->currency;
            if (!user->currencySymbol) user->currencySymbol = defaults->currencySymbol;
        }
    }
    co_return user;
}

engine::Future<Json> User::update(std::optional<Json> setInput, std::optional<Json> removeInput, bool updateCurrent) {
    // Keeps this account alive across the waits, because id and the fields are used after them.
    // For an account not owned by a shared_ptr the lock gives null, and the caller must then keep
    // it alive.
    auto self = weak_from_this().lock();
    std::shared_ptr<HttpClientWrapper> client = co_await DefaultConfigs::getSharedHttpClient_();

    Json body = Json::object();
    if (setInput && !setInput->is_null()) {
        if (!setInput->is_object()) throw ArgumentError("setInput must be a JSON object");
        body = *setInput;
    }
    // Only the keys count: {"taxName": null, "website": "x"} gives "remove": ["taxName",
    // "website"]. A value that is empty or not an object is skipped without an error, unlike a
    // wrong setInput, and the result replaces any "remove" key that setInput brought along.
    if (removeInput && removeInput->is_object() && !removeInput->empty()) {
        Json keys = Json::array();
        for (const auto& [key, value] : removeInput->items()) keys.push_back(key);
        body["remove"] = std::move(keys);
    }

    const std::string url = apiUrl({"users", id});
    PatchOptions options{.operationName = "updateUser"};
    HttpResponse response = co_await client->patch(url, std::move(body), std::move(options));
    Json reply = parsedReplyObject(response);
    // By now the backend has answered the PATCH. If a reader raises here, the caller gets the
    // exception instead of the reply, and this record may be partly updated.
    if (updateCurrent) updateFromJson(reply);
    co_return reply;
}

engine::Future<void> User::addUser(UserPtr other) {
    auto self = weak_from_this().lock();
    if (!other) throw ArgumentError("No user to invite");
    for (const auto& role : userRoles) {
        // Inviting a user who already has a role here succeeds quietly without a request. Ids are
        // compared, not pointers, so another record of the same user also matches; roles without a
        // user are passed over.
        if (role && role->user && role->user->id == other->id) co_return;
    }
    if (id == other->id) throw StateError("This user already has access to this entity");

    const std::string otherEmail = other->email.value_or("");
    std::exception_ptr failure;
    try {
        const std::string token = co_await getCognitoAccessToken_();
        Json body = Json::object();
        body["entityId"] = id;
        // A missing e-mail is sent as an explicit null, so the key is there in either case.
        body["targetEmail"] = other->email ? Json(*other->email) : Json();
        body["role"] = "USER";
        http_io::Reply reply =
            co_await sendWithBearer("POST", apiUrl({"user-roles", "invite"}), token, std::move(body));
        const std::string replyText = bytesText(reply.body);

        if (reply.status == 200 || reply.status == 201) {
            UserRolePtr role = UserRole::fromJson(
                parsedReplyObject(HttpResponse::fromHttpResponse(reply.status, reply.headers, reply.body)));
            // The role points to the caller's own record instead of one read from the reply. The
            // duplicate check above therefore finds it next time, even if the reply named no user.
            role->user = other;
            userRoles.push_back(role);
            logInfo("addUser: invited " + maskEmailForLog(otherEmail) + " to entity " + id);
            co_return;
        }
        const std::string status = std::to_string(reply.status);
        logError("addUser: HTTP " + status + " — " + logExcerpt(replyText));
        CentralizedErrorHandler::instance().handleApiError(
            kInviteEndpoint, std::make_exception_ptr(std::runtime_error("HTTP " + status + ": " + replyText)));
        // Caught by the handler just below, which leads to the final log entry and the rethrow.
        // This text carries only the status; the reply body goes to the log and the error handler.
        throw std::runtime_error("Failed to invite user: HTTP " + status);
    } catch (...) {
        failure = std::current_exception();
    }
    logError("addUser: error inviting " + maskEmailForLog(otherEmail) + ": " +
             logExcerpt(engine::describeException(failure)));
    CentralizedErrorHandler::instance().handleApiError(kInviteEndpoint, failure);
    std::rethrow_exception(failure);
}

engine::Future<ActivityPtr> User::createActivity(Json input) {
    auto self = weak_from_this().lock();
    std::exception_ptr failure;
    std::string stackText;
    try {
        std::shared_ptr<HttpClientWrapper> client = co_await DefaultConfigs::getSharedHttpClient_();
        const std::string url = apiUrl({"account", "activities"});
        PostOptions options{.body = std::move(input), .operationName = "createActivity"};
        HttpResponse response = co_await client->post(url, std::move(options));
        ActivityPtr activity = Activity::fromJson(parsedReplyObject(response));
        // Added only once the reply has been read in full, so a failed call leaves the list as it
        // was.
        activities.push_back(activity);
        co_return activity;
    } catch (...) {
        failure = std::current_exception();
        // Has to be taken inside the handler, while the exception is still the current one. The
        // logging after the block works from these two saved values.
        stackText = engine::detail::stackTextForCurrentException();
    }
    logError("[User.createActivity] FAILED to create activity: " + engine::describeException(failure) +
             "\nStack trace: " + stackText);
    std::rethrow_exception(failure);
}

engine::Future<std::vector<AssessmentPtr>> User::getAssessments(std::int64_t first, std::int64_t offset) {
    auto self = weak_from_this().lock();
    std::shared_ptr<HttpClientWrapper> client = co_await DefaultConfigs::getSharedHttpClient_();
    Json body = Json::object();
    body["first"] = first;
    body["offset"] = offset;
    // Without an e-mail the key is left out rather than sent as null.
    if (email) body["userEmail"] = *email;
    body["excludeProjectManagement"] = true;

    const std::string url = apiUrl({"assessments"});
    PostOptions options{.body = std::move(body), .operationName = "getAssessments"};
    HttpResponse response = co_await client->post(url, std::move(options));
    if (response.statusCode < 200 || response.statusCode >= 300) {
        throw std::runtime_error("Failed to fetch assessments: " + std::to_string(response.statusCode) + " " +
                                 response.body);
    }
    Json list = parseJson(response);
    // An empty body was read as null, so it raises here and does not pass for an empty list.
    if (!list.is_array()) {
        throw TypeError("type '" + jsonTypeName(list) + "' is not a subtype of type 'List<dynamic>'");
    }
    std::vector<AssessmentPtr> assessments;
    assessments.reserve(list.size());
    // Keeps the order of the reply. If one element raises, the whole call fails and no partial
    // list is returned.
    for (const Json& element : list) assessments.push_back(Assessment::fromJson(element));
    co_return assessments;
}

engine::Future<std::string> User::getCognitoAccessToken_() {
    std::string token = co_await identityAccessToken();
    co_return token;
}

}  // namespace vondi
