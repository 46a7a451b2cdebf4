/*
 * Turns calendar calls into HTTP requests and their replies into records. Each CalendarApi call is
 * a coroutine that builds a URL with apiUrl, awaits one request on the shared client and, where a
 * result is returned, passes the body to one of the readers declared in the header. The GET calls
 * leave retrying to the client's default policy; the calls that change something pass
 * calendarSingleAttempt, because repeating one whose reply was lost could apply it twice.
 */
#include "vondi_common/calendar/api/calendar_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/api/retry.h"
#include "vondi_common/calendar/models/calendar_scope.h"

#include <chrono>
#include <utility>

namespace vondi {

namespace {

constexpr const char* kCalendar = "calendar";
constexpr const char* kEvents = "events";
constexpr const char* kAccounts = "accounts";

// Whatever is not contact becomes "assessment", so a new enum value would fall into that branch
// too.
std::string_view linkedTypeWord(CalendarLinkedType type) {
    // The service files project events under their assessment.
    return type == CalendarLinkedType::contact ? "contact" : "assessment";
}

}  // namespace

RetryConfig calendarSingleAttempt() {
    // With maxAttempts at 1 the delays have nothing to space out, and shouldRetry refuses whatever
    // error it is asked about.
    return RetryConfig{.maxAttempts = 1,
                       .initialDelay = std::chrono::seconds(1),
                       .backoffMultiplier = 2.0,
                       .maxDelay = std::chrono::seconds(30),
                       .shouldRetry = [](const ApiError&) { return false; }};
}

CalendarApi::CalendarApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<std::vector<CalendarEvent>> CalendarApi::listEvents(DateTime start, CalendarScope scope, DateTime end) {
    // Copied before the first co_await, so the client stays alive even if this CalendarApi is
    // destroyed while the request is in flight.
    auto http = http_;
    // Both bounds go out in UTC: midnight UTC on 5 January 2026 is sent as
    // 2026-01-05T00:00:00.000Z, with the colons escaped.
    QueryParameters query{{"from", start.toUtc().toIso8601String()}, {"to", end.toUtc().toIso8601String()}};
    // The two linked parameters are added together or not at all; a scope without a linked type
    // asks for all events.
    if (const auto& type = scope.linkedType()) {
        query.emplace_back("linkedType", std::string(linkedTypeWord(*type)));
        query.emplace_back("linkedId", scope.linkedId());
    }
    const std::string url = apiUrl({kCalendar, kEvents}, query);
    HttpResponse reply = co_await http->get(url, {.operationName = "listCalendarEvents"});
    co_return readCalendarEventList(reply.body);
}

engine::Future<CalendarEvent> CalendarApi::getEvent(std::string id) {
    auto http = http_;
    // Segments are escaped one by one, so the id "a/b c" becomes a%2Fb%20c and cannot add a path
    // level. An id of ".", ".." or "" throws std::invalid_argument here, before the request.
    const std::string url = apiUrl({kCalendar, kEvents, id});
    HttpResponse reply = co_await http->get(url, {.operationName = "getCalendarEvent"});
    co_return readCalendarEvent(reply.body);
}

engine::Future<CalendarEvent> CalendarApi::createEvent(Json body) {
    auto http = http_;
    const std::string url = apiUrl({kCalendar, kEvents});
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(body), .operationName = "createCalendarEvent", .retryConfig = calendarSingleAttempt()});
    co_return readCalendarEvent(reply.body);
}

engine::Future<CalendarEvent> CalendarApi::updateEvent(std::string id, Json patch, bool notifyAttendees) {
    auto http = http_;
    const std::string url = apiUrl({kCalendar, kEvents, id});
    // A patch that is not an object is replaced by an empty one, so the flag is then the whole
    // body.
    Json body = patch.is_object() ? std::move(patch) : Json::object();
    body.erase("notifyAttendees");  // the flag goes last, whatever the patch carried
    body["notifyAttendees"] = notifyAttendees;
    HttpResponse reply = co_await http->patch(
        url, std::move(body), {.operationName = "updateCalendarEvent", .retryConfig = calendarSingleAttempt()});
    co_return readCalendarEvent(reply.body);
}

engine::Future<void> CalendarApi::deleteEvent(std::string id, bool notifyAttendees) {
    auto http = http_;
    const std::string url =
        apiUrl({kCalendar, kEvents, id}, {{"notifyAttendees", notifyAttendees ? "true" : "false"}});
    co_await http->del(url, {.operationName = "deleteCalendarEvent", .retryConfig = calendarSingleAttempt()});
}

engine::Future<CalendarEvent> CalendarApi::respond(std::string id, CalendarResponse response) {
    auto http = http_;
    const std::string url = apiUrl({kCalendar, kEvents, id, "respond"});
    Json body = Json::object({{"response", std::string(response.wireValue())}});
    HttpResponse reply = co_await http->post(
        url, {.body = std::move(body), .operationName = "respondToCalendarEvent", .retryConfig = calendarSingleAttempt()});
    co_return readCalendarEvent(reply.body);
}

engine::Future<std::vector<CalendarAccount>> CalendarApi::listAccounts() {
    auto http = http_;
    HttpResponse reply = co_await http->get(apiUrl({kCalendar, kAccounts}), {.operationName = "listCalendarAccounts"});
    co_return readCalendarAccountList(reply.body);
}

engine::Future<void> CalendarApi::syncAccount(std::string identityId) {
    auto http = http_;
    const std::string url = apiUrl({kCalendar, kAccounts, identityId, "sync"});
    // Awaited for its failure alone, so an empty 204 reply counts as success.
    co_await http->post(url, {.operationName = "syncCalendarAccount", .retryConfig = calendarSingleAttempt()});
}

}  // namespace vondi
