/*
 * Feeds raw HTTP/1 request bytes to the framing parser and checks which request targets it hands
 * back, still percent-encoded as sent. Every case runs twice, once in a single piece and once byte
 * by byte, and both must give the same list.
 */
#include "testing/request_framing.h"

#include <gtest/gtest.h>

using testing_support::RequestFraming;

namespace {

// Drains the parser: each call takes one target out, and an empty result ends the loop.
std::vector<std::string> targets(RequestFraming& framing) {
    std::vector<std::string> out;
    while (auto target = framing.takeTarget()) out.push_back(*target);
    return out;
}

TEST(RequestFraming, KeepsEachTargetAsSentAcrossBodiesAndPipelining) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> targets;
    };
    // Bodies hold text shaped like a request, so only correct lengths keep /fake out. "GET /fake
    // HTTP/1.1" with two line ends is 22 bytes, and chunk size 1A is hexadecimal for 26.
    const Case cases[] = {
        {"plain", "GET /a%2Fb?q=%41+b HTTP/1.1\r\nHost: h\r\n\r\n", {"/a%2Fb?q=%41+b"}},
        {"content-length body that looks like a request",
         "POST /one HTTP/1.1\r\ncontent-length: 22\r\n\r\nGET /fake HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\n\r\n",
         {"/one", "/two"}},
        {"chunked body with extensions and trailers",
         "POST /up HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5;x=1\r\nGET /\r\n1A\r\n\r\nGET /fake HTTP/1.1\r\n\r\n..\r\n0\r\nX-Sum: 1\r\n\r\n"
         "GET /next HTTP/1.1\r\n\r\n",
         {"/up", "/next"}},
        {"blank lines between requests", "GET /a HTTP/1.1\r\n\r\n\r\nGET /b HTTP/1.1\r\n\r\n", {"/a", "/b"}},
        {"absolute form", "GET http://h:1/p%20q?x HTTP/1.1\r\n\r\nGET http://h?y HTTP/1.1\r\n\r\n",
         {"/p%20q?x", "/?y"}},
        {"bare LF line ends", "GET /lf HTTP/1.1\nHost: h\n\n", {"/lf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestFraming whole;
        whole.feed(c.bytes);
        EXPECT_EQ(targets(whole), c.targets);
        // Network reads split anywhere.
        RequestFraming split;
        for (char ch : c.bytes) split.feed(std::string_view(&ch, 1));
        EXPECT_EQ(targets(split), c.targets);
    }
}

}  // namespace
