#include "vondi_common/storage/cloud_storage_client.h"

#include "engine/async/clock.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/signature_v4.h"
#include "vondi_common/storage/storage_wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vondi;
using testing_support::FakeIdentity;
using testing_support::FakeIdentityPool;
using testing_support::FakeStorage;
using testing_support::runUntilComplete;

constexpr const char* bucket = "quillory-test-files";
constexpr const char* region = "ap-southeast-2";

// The service's published worked examples (GET with a range, PUT, presigned GET).
constexpr const char* exampleKeyId = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* exampleSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
constexpr const char* exampleHost = "examplebucket.s3.amazonaws.com";
constexpr const char* exampleDate = "20130524T000000Z";
constexpr const char* exampleScope = "20130524/us-east-1/s3/aws4_request";
constexpr const char* emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* putBodyHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";

struct WorkedExample {
    const char* name;
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string payloadHash;
    std::string canonicalRequest;
    std::string signature;
};

const std::vector<WorkedExample>& headerExamples() {
    static const std::vector<WorkedExample> examples{
        {"GET /test.txt",
         "GET",
         "/test.txt",
         {{"Host", exampleHost}, {"Range", "bytes=0-9"}, {"x-amz-content-sha256", emptyHash}, {"x-amz-date", exampleDate}},
         emptyHash,
         std::string("GET\n/test.txt\n\nhost:examplebucket.s3.amazonaws.com\nrange:bytes=0-9\n"
                     "x-amz-content-sha256:") + emptyHash + "\nx-amz-date:20130524T000000Z\n\n"
                     "host;range;x-amz-content-sha256;x-amz-date\n" + emptyHash,
         "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
        {"PUT /test$file.text",
         "PUT",
         "/test%24file.text",
         {{"Date", "Fri, 24 May 2013 00:00:00 GMT"},
          {"Host", exampleHost},
          {"x-amz-date", exampleDate},
          {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
          {"x-amz-content-sha256", putBodyHash}},
         putBodyHash,
         std::string("PUT\n/test%24file.text\n\ndate:Fri, 24 May 2013 00:00:00 GMT\n"
                     "host:examplebucket.s3.amazonaws.com\nx-amz-content-sha256:") + putBodyHash +
             "\nx-amz-date:20130524T000000Z\nx-amz-storage-class:REDUCED_REDUNDANCY\n\n"
             "date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class\n" + putBodyHash,
         "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
    };
    return examples;
}

constexpr const char* presignedExampleQuery =
    "X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
    "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host";
constexpr const char* presignedExampleSignature = "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404";

TEST(SignatureV4, BothSignersGiveThePublishedHeaderExamples) {
    for (const auto& example : headerExamples()) {
        SCOPED_TRACE(example.name);
        sigv4::Request request{example.method, example.path, {}, example.headers, example.payloadHash};
        EXPECT_EQ(sigv4::canonicalRequest(request), example.canonicalRequest);
        EXPECT_EQ(sigv4::authorizationHeader({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3"),
                  std::string("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request,"
                              "SignedHeaders=") + sigv4::signedHeaderNames(request) + ",Signature=" + example.signature);

        testing_support::Headers received;
        for (const auto& [name, value] : example.headers) received.add(name, value);
        const auto fake = testing_support::fake_sigv4::sign(exampleSecret, example.method, example.path, "", received,
                                                            sigv4::signedHeaderNames(request), example.payloadHash,
                                                            exampleDate, exampleScope);
        EXPECT_EQ(fake.canonicalRequest, example.canonicalRequest);
        EXPECT_EQ(fake.signature, example.signature);
    }
}

TEST(SignatureV4, BothSignersGiveThePublishedPresignedExample) {
    sigv4::Request request{"GET", "/test.txt", {}, {{"Host", exampleHost}}, ""};
    EXPECT_EQ(sigv4::presignedQuery({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3", 86400),
              std::string(presignedExampleQuery) + "&X-Amz-Signature=" + presignedExampleSignature);

    testing_support::Headers received;
    received.add("Host", exampleHost);
    const auto fake = testing_support::fake_sigv4::sign(exampleSecret, "GET", "/test.txt",
                                                        std::string(presignedExampleQuery) + "&X-Amz-Signature=ignored",
                                                        received, "host", "UNSIGNED-PAYLOAD", exampleDate, exampleScope);
    EXPECT_EQ(fake.signature, presignedExampleSignature);

    // Seven days at most; the session token joins the signed query.
    EXPECT_THROW(sigv4::presignedQuery({exampleKeyId, exampleSecret, ""}, request, exampleDate, "us-east-1", "s3", 604801),
                 std::invalid_argument);
    const std::string withToken =
        sigv4::presignedQuery({exampleKeyId, exampleSecret, "tok/en+="}, request, exampleDate, "us-east-1", "s3", 60);
    EXPECT_NE(withToken.find("&X-Amz-Security-Token=tok%2Fen%2B%3D&X-Amz-SignedHeaders=host&X-Amz-Signature="),
              std::string::npos);
}

TEST(SignatureV4, EncodingAndDates) {
    EXPECT_EQ(sigv4::uriEncode("a b/ä~*", true), "a%20b/%C3%A4~%2A");
    EXPECT_EQ(sigv4::uriEncode("a/b", false), "a%2Fb");
    EXPECT_EQ(sigv4::amzDate(1369353600), exampleDate);
    EXPECT_EQ(sigv4::amzDate(951868799), "20000229T235959Z");
}

}  // namespace
