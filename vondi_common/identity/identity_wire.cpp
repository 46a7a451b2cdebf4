#include "vondi_common/identity/identity_wire.h"

#include "vondi_common/identity/identity_client.h"

#include <fmt/format.h>

namespace vondi::identity {

namespace {

// Replies are small; anything deeper or wider is not the service talking.
constexpr JsonLimits replyLimits{32, 4096, -1};

std::optional<Json> parseObject(std::string_view body) {
    try {
        Json json = Json::parse(body, replyLimits);
        if (json.is_object()) return json;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// "com.amazonaws#NotAuthorizedException" and "NotAuthorizedException:http://…" both name NotAuthorizedException.
std::string bareType(std::string_view type) {
    const auto hash = type.rfind('#');
    if (hash != std::string_view::npos) type.remove_prefix(hash + 1);
    const auto colon = type.find(':');
    if (colon != std::string_view::npos) type = type.substr(0, colon);
    return std::string(type);
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

}  // namespace

std::optional<std::string> textMember(const Json& object, std::string_view key) {
    const Json* member = object.findMember(key);
    if (!member || !member->is_string()) return std::nullopt;
    return member->get<std::string>();
}

Json decodeServiceReply(int status, const std::map<std::string, std::string>& headers, std::string_view body) {
    std::optional<Json> object = parseObject(body);
    if (isSuccess(status)) {
        if (object) return std::move(*object);
        // Every operation answers with a JSON object, "{}" at the least: an empty body is a broken reply.
        if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) {
            throw IdentityException("InvalidResponseException", "The identity service sent an empty reply");
        }
        throw IdentityException("InvalidResponseException", "The identity service sent a reply that is not JSON");
    }
    std::string type;
    std::string message;
    if (object) {
        if (auto t = textMember(*object, "__type")) type = bareType(*t);
        if (auto m = textMember(*object, "message")) {
            message = *m;
        } else if (auto m2 = textMember(*object, "Message")) {
            message = *m2;
        }
    }
    if (type.empty()) {
        if (auto header = headers.find("x-amzn-errortype"); header != headers.end()) type = bareType(header->second);
    }
    if (type.empty()) type = status >= 500 ? "InternalErrorException" : fmt::format("HTTP_{}", status);
    if (message.empty()) message = fmt::format("The identity service answered with status {}", status);
    throw IdentityException(std::move(type), std::move(message));
}

Json decodeTokenReply(int status, std::string_view body) {
    std::optional<Json> object = parseObject(body);
    if (isSuccess(status)) {
        if (object) return std::move(*object);
        throw IdentityException("InvalidResponseException", "The token endpoint sent a reply that is not JSON");
    }
    std::string type = status >= 500 ? "InternalErrorException" : fmt::format("HTTP_{}", status);
    std::string message = fmt::format("The token endpoint answered with status {}", status);
    if (object) {
        if (auto error = textMember(*object, "error")) type = *error;
        if (auto description = textMember(*object, "error_description")) message = *description;
    }
    throw IdentityException(std::move(type), std::move(message));
}

}  // namespace vondi::identity
