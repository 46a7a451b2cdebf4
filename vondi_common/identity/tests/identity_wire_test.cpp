#include "vondi_common/identity/callback_request.h"
#include "vondi_common/identity/identity_wire.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/identity/identity_client.h"

#include <gtest/gtest.h>

namespace {

using namespace vondi::identity;

struct ErrorCase {
    int status;
    std::map<std::string, std::string> headers;
    std::string body;
    std::string type;
    std::string message;
};

TEST(IdentityWireTest, ErrorsCarryTheServiceTypeAndMessage) {
    const std::vector<ErrorCase> cases = {
        {400, {}, R"({"__type":"NotAuthorizedException","message":"Incorrect username or password."})",
         "NotAuthorizedException", "Incorrect username or password."},
        {400, {}, R"({"__type":"com.amazonaws.cognito#UserNotFoundException","Message":"User does not exist."})",
         "UserNotFoundException", "User does not exist."},
        {400, {{"x-amzn-errortype", "TooManyRequestsException:http://internal"}}, R"({"message":"Rate exceeded"})",
         "TooManyRequestsException", "Rate exceeded"},
        {503, {}, "<html>down</html>", "InternalErrorException", "The identity service answered with status 503"},
        {403, {}, "", "HTTP_403", "The identity service answered with status 403"},
        {200, {}, "not json", "InvalidResponseException", "The identity service sent a reply that is not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        try {
            (void)decodeServiceReply(c.status, c.headers, c.body);
            ADD_FAILURE() << "no error";
        } catch (const vondi::IdentityException& e) {
            EXPECT_EQ(e.type(), c.type);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(IdentityWireTest, RepliesAndTokenErrors) {
    // Every operation answers with an object, "{}" at the least: an empty 200 is a broken reply.
    EXPECT_TRUE(decodeServiceReply(200, {}, "{}").is_object());
    for (const char* empty : {"", " \r\n"}) {
        try {
            (void)decodeServiceReply(200, {}, empty);
            ADD_FAILURE() << "an empty reply was taken";
        } catch (const vondi::IdentityException& e) {
            EXPECT_EQ(e.type(), "InvalidResponseException");
        }
    }
    EXPECT_EQ(decodeServiceReply(200, {}, R"({"UserSub":"x"})")["UserSub"].get<std::string>(), "x");
    try {
        (void)decodeTokenReply(400, R"({"error":"invalid_grant"})");
        ADD_FAILURE() << "no error";
    } catch (const vondi::IdentityException& e) {
        EXPECT_EQ(e.type(), "invalid_grant");
    }
}

TEST(IdentityWireTest, CredentialsGoOverHttpsOrToLoopbackOnly) {
    EXPECT_TRUE(isAllowedIdentityUrl("https://cognito-idp.eu-west-2.amazonaws.com/"));
    EXPECT_TRUE(isAllowedIdentityUrl("http://127.0.0.1:4321/"));
    EXPECT_TRUE(isAllowedIdentityUrl("http://localhost:4321"));
    EXPECT_TRUE(isAllowedIdentityUrl("http://[::1]:4321/"));
    EXPECT_FALSE(isAllowedIdentityUrl("http://auth.quillory.example/"));
    EXPECT_FALSE(isAllowedIdentityUrl("http://127.0.0.1.example.com/"));
    EXPECT_FALSE(isAllowedIdentityUrl("ftp://127.0.0.1/"));
    EXPECT_FALSE(isAllowedIdentityUrl("not a url"));
    UserPoolClientSettings settings;
    settings.serviceUrl = "http://idp.example/";
    EXPECT_THROW(UserPoolClient::create(settings, std::make_shared<InMemoryCredentialStore>()), std::invalid_argument);
}

struct ParseCase {
    std::string input;
    CallbackParse status;
    std::string path;
    std::string code;
};

TEST(CallbackRequestTest, ParsesTheCallbackHeadOnly) {
    const std::string big(maxCallbackHeadBytes, 'a');
    const std::vector<ParseCase> cases = {
        {"GET /auth/callback?code=a%2Bb&state=s+1 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", CallbackParse::complete,
         "/auth/callback", "a+b"},
        {"GET /auth/callback?code=x HTTP/1.1\r\nHost: 127.0.0.1\r\n", CallbackParse::incomplete, "", ""},
        {"GET /auth/callback?code=%zz HTTP/1.1\r\n\r\n", CallbackParse::invalid, "", ""},
        {"POST /auth/callback HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", CallbackParse::invalid, "", ""},
        {"GET http://evil/ HTTP/1.1\r\n\r\n", CallbackParse::invalid, "", ""},
        {"GET / HTTP/2\r\n\r\n", CallbackParse::invalid, "", ""},
        {"GET /" + big, CallbackParse::invalid, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 60));
        const auto result = parseCallbackRequest(c.input);
        EXPECT_EQ(result.status, c.status);
        if (c.status == CallbackParse::complete) {
            EXPECT_EQ(result.request.path, c.path);
            EXPECT_EQ(result.request.queryValue("code"), c.code);
            EXPECT_EQ(result.request.queryValue("state"), "s 1");
        }
    }
}

}  // namespace
