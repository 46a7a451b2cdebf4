#include "app/services/records/delivery_refusal.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/json.h"

#include <array>

namespace quillory {

using vondi::Json;

namespace {

constexpr std::array<int, 5> refusingStatuses{400, 403, 404, 422, 423};

bool isRefusingStatus(int status) {
    for (const int s : refusingStatuses) {
        if (s == status) return true;
    }
    return false;
}

bool isGatewayPage(const std::string& body) { return body.find(vondi::kGatewayNotFoundText) != std::string::npos; }

// The body as a JSON object; null when it is none.
Json objectOf(const std::string& body) {
    Json parsed = vondi::parseErrorBody(body);
    return parsed.is_object() ? parsed : Json();
}

std::optional<std::string> textMember(const Json& object, std::string_view key) {
    const Json* member = object.findMember(key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

}  // namespace

std::optional<DeliveryRefusal> DeliveryRefusal::fromResponse(int status, const std::string& body) {
    if (!isRefusingStatus(status)) return std::nullopt;
    if (status == 404 && isGatewayPage(body)) return std::nullopt;
    const Json object = objectOf(body);
    DeliveryRefusal refusal;
    const auto error = textMember(object, "error");
    refusal.message = "HTTP " + std::to_string(status) + ": " + (error ? *error : body);
    refusal.reason = textMember(object, "reason");
    return refusal;
}

std::optional<DeliveryRefusal> DeliveryRefusal::fromError(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const DeliveryRefusalError& refused) {
        return refused.refusal();
    } catch (const vondi::ApiError& apiError) {
        const std::string cause = apiError.causeText();
        const bool always = dynamic_cast<const vondi::ValidationError*>(&apiError) != nullptr ||
                            dynamic_cast<const vondi::AuthorizationError*>(&apiError) != nullptr;
        bool byCode = false;
        if (const auto& code = apiError.code(); code && code->rfind("HTTP_", 0) == 0) {
            try {
                const int status = std::stoi(code->substr(5));
                byCode = code->size() == 8 && isRefusingStatus(status);
                if (status == 404 && isGatewayPage(cause)) byCode = false;
            } catch (const std::exception&) {
                byCode = false;
            }
        }
        if (!always && !byCode) return std::nullopt;
        DeliveryRefusal refusal;
        refusal.message = apiError.message();
        const bool causeIsText = std::holds_alternative<std::string>(apiError.cause());
        if (causeIsText) refusal.reason = textMember(objectOf(cause), "reason");
        return refusal;
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace quillory
