/*
 * Starts the sign-in of a calendar account, hands web addresses to the desktop and turns failed
 * calls into user text. startCalendarConnection gets an address from the identities service and
 * passes it to openCalendarUrlExternally, which checks it before launching. A missing address or a
 * failed request reaches the caller as an exception, while a refused or failed launch ends in the
 * log.
 */
#include "vondi_common/calendar/calendar_connection.h"

#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/mailbox/api/sending_identities.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace vondi {

namespace {

constexpr const char* kReauth = "calendar_reauth_required";

// A non-object body, a missing key and a non-string value all give empty text, so callers can move
// on to their next choice.
std::string bodyText(const Json& json, const char* key) {
    if (!json.is_object()) return {};
    const Json* value = json.findMember(key);
    return value && value->is_string() ? value->stringRef() : std::string();
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

bool isBlank(const std::string& text) { return trimWhitespace(text).empty(); }

// "scheme://host/path" without the query and fragment, for logs.
std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

bool isWebAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const std::string rest = url.substr(scheme.size());
    if (rest.rfind("://", 0) != 0) return false;
    const std::size_t hostEnd = rest.find_first_of("/?#", 3);
    return hostEnd == std::string::npos ? rest.size() > 3 : hostEnd > 3;
}

}  // namespace

std::string calendarErrorMessage(std::exception_ptr error, const std::string& fallback) {
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const ApiError& apiError) {
        const Json body = parseErrorBody(apiError.causeText());
        std::string reason = bodyText(body, "reason");
        if (reason.empty()) reason = bodyText(body, "error");
        const std::string code = apiError.code().value_or("");
        // Checked ahead of the other codes, because a 409 is about reconnecting just when its
        // reason also mentions "reauth"; other 409 errors fall through to the server's own text.
        if (contains(reason, kReauth) || contains(apiError.message(), kReauth) || code == kReauth ||
            (code == "HTTP_409" && contains(reason, "reauth"))) {
            return "This calendar needs to be reconnected before it can change.";
        }
        if (code == "HTTP_429") return "Busy, retrying shortly.";
        if (code == "FORBIDDEN") return "Only the organizer can change this event.";
        for (const char* key : {"error", "message"}) {
            const std::string text = bodyText(body, key);
            if (!isBlank(text)) return text;
        }
        if (!isBlank(apiError.message())) return apiError.message();
        return fallback;
    } catch (...) {
        return fallback;
    }
}

// The address is taken by value so that the coroutine owns it across the suspension and can still
// log it afterwards.
engine::Future<void> openCalendarUrlExternally(std::string url) {
    if (!isWebAddress(url)) {
        logWarning("Refused to open calendar URL: " + withoutQuery(url));
        co_return;
    }
    bool opened = false;
    try {
        opened = co_await url_launcher::launchUrl(url);
    } catch (...) {
        opened = false;
    }
    if (!opened) logWarning("Failed to open calendar URL: " + withoutQuery(url));
}

engine::Future<void> startCalendarConnection(engine::Ref ref, CalendarProviderKind kind) {
    const SendingIdentityOAuthStart started =
        co_await SendingIdentitiesNotifier::startOAuth(std::move(ref), std::string(kind.name()), {"calendar"});
    if (isBlank(started.authUrl)) {
        throw StateError(std::string(kind.displayName()) + " calendar sign-in is not available.");
    }
    co_await openCalendarUrlExternally(started.authUrl);
}

}  // namespace vondi
