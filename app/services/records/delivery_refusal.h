#pragma once

// A permanent refusal of a queued item by the backend: the item stays in its
// queue, marked, and is not retried until the user sends it again.

#include <exception>
#include <optional>
#include <string>

namespace quillory {

struct DeliveryRefusal {
    std::string message;
    std::optional<std::string> reason;

    // Only for 400, 403, 404, 422 and 423: "HTTP <status>: " and the body's
    // "error" text, else the whole body; the reason is the body's "reason"
    // text. A 404 page of the API gateway is no refusal (the request went to
    // the wrong place and is retried).
    static std::optional<DeliveryRefusal> fromResponse(int status, const std::string& body);
    // Only for the HTTP layer's errors (vondi::ApiError): validation and
    // authorization errors, and codes "HTTP_400", "HTTP_403", "HTTP_404",
    // "HTTP_422", "HTTP_423" (not the gateway's 404 page). The message is the
    // error's message; the reason is the "reason" text of its cause when that
    // is a JSON object's text.
    static std::optional<DeliveryRefusal> fromError(const std::exception_ptr& error);
};

// Thrown where a delivery step decides a refusal itself.
class DeliveryRefusalError : public std::exception {
public:
    explicit DeliveryRefusalError(DeliveryRefusal refusal) : refusal_(std::move(refusal)) {}
    const DeliveryRefusal& refusal() const { return refusal_; }
    const char* what() const noexcept override { return refusal_.message.c_str(); }

private:
    DeliveryRefusal refusal_;
};

}  // namespace quillory
