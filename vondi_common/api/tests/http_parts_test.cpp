// The pure pieces of the HTTP layer: addresses, body decoding, line splitting.
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/api/http_streaming_connection.h"
#include "vondi_common/config/config.h"
#include "vondi_common/utils/errors.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// Checks the text and byte helpers below the HTTP layer without opening a connection: building,
// comparing and redacting URLs, decoding bodies by charset, reading JSON and splitting lines. The
// URL fixture sets up shared state because apiUrl takes its host from the global Config. The line
// splitter is driven directly first, through add and close or through next, and then behind
// utf8Lines, where results arrive only as the event loop is pumped.
class ApiUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Config is global, so settings from an earlier test would otherwise show through. The
        // copy is taken after the reset, so only prodRestUrl differs from the reset state.
        Config::resetForTesting();
        auto settings = Config::deploymentSettings();
        settings.prodRestUrl = "https://api.example.test";
        Config::setDeploymentSettings(settings);
    }
    void TearDown() override { Config::resetForTesting(); }
};

TEST_F(ApiUrlTest, EncodesEverySegmentAndQueryMember) {
    EXPECT_EQ(apiUrl({"line-items"}, {{"assessmentId", "a1"}}),
              "https://api.example.test/go-api/line-items?assessmentId=a1");
    // Segments are encoded one by one, so a slash inside one becomes %2F and cannot add a path
    // level: "../x" stays a single segment. The letter ü is two bytes in UTF-8, C3 BC, hence two
    // escapes. Three dots have no special meaning in a path and pass unchanged.
    EXPECT_EQ(apiUrl({"users", "a/b", "../x", "x?y#z", "ü 1%", "..."}),
              "https://api.example.test/go-api/users/a%2Fb/..%2Fx/x%3Fy%23z/%C3%BC%201%25/...");
    // Query members keep their order and may repeat, so they must not be gathered in a map with
    // unique keys. A literal plus is escaped because form decoding would read it as a space. An
    // empty value keeps its equals sign.
    EXPECT_EQ(apiUrl({"search"}, {{"q", "a b&c=d"}, {"q", "+"}, {"na me", ""}}),
              "https://api.example.test/go-api/search?q=a%20b%26c%3Dd&q=%2B&na%20me=");
    EXPECT_EQ(apiUrl({}), "https://api.example.test/go-api/");
    // Escaping cannot help here: dots are legal in a path, and URL resolution would turn
    // ".../user/files/.." into ".../user/", another resource. An empty segment would vanish into a
    // trailing slash. Hence the exception instead of a URL.
    for (const char* unusable : {"", ".", ".."}) {
        EXPECT_THROW(apiUrl({"user", "files", unusable}), std::invalid_argument) << unusable;
    }
}

TEST_F(ApiUrlTest, FormEncodingWritesSpacesAsPlusAndEncodesTheRest) {
    // Form mode affects the query alone: the path still writes a space as %20, since a plus in a
    // path is a literal plus. In "a+b  c" the plus becomes %2B and each of the two spaces its own
    // plus.
    EXPECT_EQ(apiUrl({"assessments", "a 1", "line-items-csv"},
                     {{"columns", "Level,Name,Unit Price"}, {"hide leaf", "a+b  c"}, {"e", ""}}, QueryEncoding::form),
              "https://api.example.test/go-api/assessments/a%201/line-items-csv"
              "?columns=Level%2CName%2CUnit+Price&hide+leaf=a%2Bb++c&e=");
    EXPECT_EQ(formEncode(" "), "+");
}

TEST(UrlOrigin, NormalisesSchemeHostAndPort) {
    // The default port is written out, so an address with no port compares equal to the same one
    // with :443. Path and query play no part.
    EXPECT_EQ(urlOrigin("HTTPS://Api.Example.test/go-api/x?y=1"), "https://api.example.test:443");
    EXPECT_EQ(urlOrigin("http://127.0.0.1:8080/a"), "http://127.0.0.1:8080");
    EXPECT_EQ(urlOrigin("http://host"), "http://host:80");
    EXPECT_NE(urlOrigin("http://127.0.0.1:8080"), urlOrigin("http://127.0.0.1:8081"));
    // Both sides end up on port 443, so the scheme alone must keep them apart.
    EXPECT_NE(urlOrigin("https://host"), urlOrigin("http://host:443"));
    EXPECT_EQ(urlOrigin("not a url"), std::nullopt);
    // This parses as a URL but has no host, so it yields no origin.
    EXPECT_EQ(urlOrigin("mailto:someone@example.test"), std::nullopt);
}

TEST(RedactUrl, HidesCredentialsInQueryAndUserInfo) {
    // Parameters are picked by name: id keeps its value, while the others lose theirs but keep
    // their names, order and the fragment.
    EXPECT_EQ(redactUrl("https://h/p?id=7&access_token=abc.def&X-Amz-Signature=ff&code=c1#frag"),
              "https://h/p?id=7&access_token=REDACTED&X-Amz-Signature=REDACTED&code=REDACTED#frag");
    // The user name goes as well as the password; one marker replaces everything before the @.
    EXPECT_EQ(redactUrl("https://user:pw@h/p"), "https://REDACTED@h/p");
    EXPECT_EQ(redactUrl("https://h/p?page=2&flag"), "https://h/p?page=2&flag");
}

TEST(DecodeBody, FollowsTheDeclaredCharset) {
    // The two encodings of é tell the charsets apart: E9 alone is an incomplete sequence in UTF-8,
    // while C3 A9 read as Latin-1 gives two characters.
    const Bytes eAcuteUtf8 = {0xC3, 0xA9};
    const Bytes eAcuteLatin1 = {0xE9};
    struct Case {
        std::string contentType;
        Bytes bytes;
        std::optional<std::string> expected;  // none: FormatException
    };
    // JSON without a charset is read as UTF-8, whatever the case of the media type; other types,
    // or none, fall back to Latin-1, where no byte can fail. A named charset wins, with or without
    // quotes, and an unknown name falls back to Latin-1 even for JSON. Known charsets are strict:
    // 0x80 is outside ASCII and throws.
    const std::vector<Case> cases = {
        {"application/json", eAcuteUtf8, "é"},
        {"Application/JSON", eAcuteLatin1, std::nullopt},
        {"application/json; charset=utf-8", {0xFF}, std::nullopt},
        {"text/plain", eAcuteLatin1, "é"},
        {"", eAcuteLatin1, "é"},
        {"text/plain", eAcuteUtf8, "Ã©"},
        {"text/html; charset=\"UTF-8\"", eAcuteUtf8, "é"},
        {"text/html; charset=ISO-8859-1", eAcuteLatin1, "é"},
        {"application/json; charset=x-no-such-charset", eAcuteLatin1, "é"},
        {"text/plain; charset=us-ascii", {0x80}, std::nullopt},
        {"text/plain; charset=utf-16le", {0x41, 0x00}, "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        if (c.expected) {
            EXPECT_EQ(decodeBody(c.bytes, c.contentType), *c.expected);
        } else {
            EXPECT_THROW(decodeBody(c.bytes, c.contentType), FormatException);
        }
    }
}

TEST(HttpResponse, ListBodyReadElementByElement) {
    auto read = [](std::string body) {
        HttpResponse reply;
        reply.body = std::move(body);
        std::vector<std::string> seen;
        reply.forEachJsonElement([&](const Json& element) { seen.push_back(element.dump()); });
        return seen;
    };
    EXPECT_EQ(read(R"([{"id":"a"},2])"), (std::vector<std::string>{R"({"id":"a"})", "2"}));
    // Not a list, not JSON, too deep: the reply is unreadable, as json() says.
    for (const std::string& body : {std::string(), std::string(R"({"a":1})"), std::string("[1,"),
                                    "[" + std::string(600, '[') + std::string(600, ']') + "]"}) {
        // An empty body throws here, whereas json() returns null for one. The last body is 601
        // arrays deep and 1202 characters long, so the failure message shows just its first 20.
        EXPECT_THROW(read(body), FormatException) << body.substr(0, 20);
    }
    // The reader's own failures are its own, even when they are JSON errors.
    HttpResponse reply;
    reply.body = "[1]";
    // The body is valid and the conversion of the number 1 to a string fails, so the type_error
    // must come through unwrapped; turning it into FormatException would blame the reply.
    EXPECT_THROW(reply.forEachJsonElement([](const Json& element) { (void)element.get<std::string>(); }),
                 Json::type_error);
    // ...but a body that is not JSON is a format error first, and nothing is
    // handed over after the reader failed.
    reply.body = "[1,2,";
    int handed = 0;
    EXPECT_THROW(reply.forEachJsonElement([&](const Json& element) {
        ++handed;
        (void)element.get<std::string>();
    }),
                 FormatException);
    // Element 1 reaches the reader, which throws; parsing still runs on to the broken end, whose
    // error replaces the reader's. A count of 2 would mean the reader was called again after
    // failing.
    EXPECT_EQ(handed, 1);
}

TEST(HttpResponse, JsonOfEmptyBodyIsNullAndBadJsonThrows) {
    auto empty = HttpResponse::fromHttpResponse(204, {}, {});
    EXPECT_TRUE(empty.json().is_null());
    auto list = HttpResponse::fromHttpResponse(200, {{"content-type", "application/json"}}, Bytes{'[', '1', ']'});
    EXPECT_EQ(list.json(), Json::parse("[1]"));
    auto broken = HttpResponse::fromHttpResponse(200, {}, Bytes{'{'});
    EXPECT_THROW((void)broken.json(), FormatException);
    HttpResponse deep;
    // The brackets balance, so the syntax is valid and only a depth limit can refuse it.
    deep.body = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_THROW((void)deep.json(), FormatException);
    // An object with a vast number of keys is refused: it would cost memory without bound.
    HttpResponse wide;
    wide.body = "{";
    // The index makes all 20001 keys distinct, and the comma goes before each but the first.
    for (int i = 0; i < 20001; ++i) wide.body += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    wide.body += "}";
    EXPECT_THROW((void)wide.json(), FormatException);
    // Many keys spread over many objects are fine.
    HttpResponse many;
    many.body = "[";
    // That is more keys in total than the refused object had, but one per object: the limit counts
    // per object, not per document.
    for (int i = 0; i < 30000; ++i) many.body += i ? ",{\"a\":1}" : "{\"a\":1}";
    many.body += "]";
    EXPECT_EQ(many.json().size(), 30000u);
}

// One splitter takes all chunks, so a line or character cut at a chunk's end carries over. close()
// is needed to hand out a last line without a break, and to reject one that ends inside a
// character.
std::vector<std::string> splitAll(const std::vector<std::string>& chunks) {
    Utf8LineSplitter splitter;
    std::vector<std::string> lines;
    for (const auto& chunk : chunks) {
        for (auto& line : splitter.add(chunk)) lines.push_back(line);
    }
    for (auto& line : splitter.close()) lines.push_back(line);
    return lines;
}

TEST(Utf8LineSplitter, SplitsAtEveryLineBreakAcrossChunks) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(splitAll({"a\nb\r\nc\rd"}), (Lines{"a", "b", "c", "d"}));
    // The \n opening the second chunk belongs to the \r before it. Counting it separately would
    // add an empty line, which in server-sent events ends an event.
    EXPECT_EQ(splitAll({"data: x\r", "\nnext\n"}), (Lines{"data: x", "next"}));
    EXPECT_EQ(splitAll({"a\r", "b"}), (Lines{"a", "b"}));
    EXPECT_EQ(splitAll({"\n\n"}), (Lines{"", ""}));
    // The two bytes of é arrive apart, so validity cannot be judged chunk by chunk.
    EXPECT_EQ(splitAll({"caf\xC3", "\xA9 ok\n"}), (Lines{"café ok"}));
    EXPECT_THROW(splitAll({"bad \xFF\n"}), FormatException);
    // C3 could still be completed by a later chunk; it is an error only because the input ends.
    EXPECT_THROW(splitAll({"tail \xC3"}), FormatException);
    // Breaks and bytes past the first eight of a line, where lines are scanned a word at a time.
    EXPECT_EQ(splitAll({"0123456789\r0123456789abcdefgh\n0123456789 caf\xC3\xA9\n"}),
              (Lines{"0123456789", "0123456789abcdefgh", "0123456789 café"}));
    // The bad byte sits at offset 16, after two full words of eight.
    EXPECT_THROW(splitAll({"0123456789abcdef\xFF\n"}), FormatException);
    // The explicit length of 13 keeps the text from ending at the NUL, which is ordinary line
    // content: 8 + 1 + 3 bytes, then the break.
    EXPECT_EQ(splitAll({std::string("01234567\0nul\n", 13)}), (Lines{std::string("01234567\0nul", 12)}));
}

// A line whole in the bytes given is handed over where it lies; only a line
// cut by the end of the bytes is gathered in the splitter.
TEST(Utf8LineSplitter, LinesWholeInTheBytesAreReadWhereTheyLie) {
    using Step = Utf8LineSplitter::Step;
    Utf8LineSplitter splitter;
    const std::string first = "first line\r\nsec";
    std::string_view rest = first;
    std::string_view line;
    // next moves rest past what it has consumed and sets line to a view, so the buffer must
    // outlive the line.
    ASSERT_EQ(splitter.next(rest, line), Step::line);
    EXPECT_EQ(line, "first line");
    EXPECT_EQ(line.data(), first.data());
    EXPECT_EQ(splitter.next(rest, line), Step::more);
    EXPECT_TRUE(rest.empty());
    const std::string second = "ond\nthird\n";
    rest = second;
    ASSERT_EQ(splitter.next(rest, line), Step::line);
    // Its halves lie in two buffers, so this line is the one that had to be joined from the kept
    // "sec".
    EXPECT_EQ(line, "second");
    ASSERT_EQ(splitter.next(rest, line), Step::line);
    EXPECT_EQ(line, "third");
    // "ond" and its break take four bytes, so an uncopied "third" starts at offset 4.
    EXPECT_EQ(line.data(), second.data() + 4);
    EXPECT_EQ(splitter.next(rest, line), Step::more);
}

TEST(Utf8LineSplitter, CapDropsOverlongLinesAndGoesOn) {
    using Lines = std::vector<std::string>;
    auto capped = [](const std::vector<std::string>& chunks, std::size_t cap) {
        Utf8LineSplitter splitter(cap);
        Lines lines;
        for (const auto& chunk : chunks) {
            for (auto& line : splitter.add(chunk)) lines.push_back(line);
        }
        for (auto& line : splitter.close()) lines.push_back(line);
        // The count is read after close(), because an unfinished last line can be dropped there
        // too.
        return std::make_pair(lines, splitter.droppedLines());
    };
    // The cap is inclusive: four bytes pass, five are dropped whole rather than shortened.
    EXPECT_EQ(capped({"abcd\nabcde\nab\n"}, 4), std::make_pair(Lines{"abcd", "ab"}, std::size_t{1}));
    // Across chunks and line-break forms; the dropped line's bytes are never checked.
    EXPECT_EQ(capped({"ab", "cd", "e\xFF\r", "\nok\r", "toolong"}, 4), std::make_pair(Lines{"ok"}, std::size_t{2}));
    // A dropped line leaves no empty line in its place; the "" comes from the second break.
    EXPECT_EQ(capped({"123456\n\n"}, 4), std::make_pair(Lines{""}, std::size_t{1}));
    // Without a cap nothing changes.
    EXPECT_EQ(splitAll({std::string(100000, 'x') + "\n"}), Lines{std::string(100000, 'x')});

    engine::StreamController<Bytes> bytes;
    std::vector<std::string> seen;
    bool done = false;
    // With a cap of 3, "long" is dropped and "ok" passes.
    auto subscription = utf8Lines(bytes.stream(), 3).listen([&](const std::string& line) { seen.push_back(line); },
                                                           nullptr, [&] { done = true; });
    bytes.add(Bytes{'l', 'o', 'n', 'g', '\n', 'o', 'k', '\n'});
    bytes.close();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return done; }));
    EXPECT_EQ(seen, Lines{"ok"});
}

TEST(Utf8Lines, TurnsAByteStreamIntoLines) {
    engine::StreamController<Bytes> bytes;
    auto lines = utf8Lines(bytes.stream());
    std::vector<std::string> seen;
    bool done = false;
    auto subscription = lines.listen([&](const std::string& line) { seen.push_back(line); }, nullptr,
                                     [&] { done = true; });
    bytes.add(Bytes{'o', 'n', 'e', '\r'});
    bytes.add(Bytes{'\n', 't', 'w'});
    bytes.add(Bytes{'o'});
    // Closing the bytes flushes "two", which never got a break.
    bytes.close();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return done; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));

    engine::StreamController<Bytes> broken;
    std::exception_ptr failure;
    bool brokenDone = false;
    std::vector<std::string> beforeFailure;
    auto brokenSubscription =
        utf8Lines(broken.stream())
            .listen([&](const std::string& line) { beforeFailure.push_back(line); },
                    [&](std::exception_ptr e) { failure = e; }, [&] { brokenDone = true; });
    // The good lines ahead of the malformed one in the same chunk are not lost.
    broken.add(Bytes{'o', 'k', '\n', 0xFF, '\n', 'n', 'o', '\n'});
    // The byte stream is never closed here: the format error by itself ends the lines, after the
    // error callback.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return brokenDone; }));
    EXPECT_THROW(std::rethrow_exception(failure), FormatException);
    EXPECT_EQ(beforeFailure, (std::vector<std::string>{"ok"}));
}

TEST(Utf8Lines, CancellingTheLastListenerEndsTheLinesAndReleasesThem) {
    // The byte stream's state holds this sentinel: it dies only once nothing keeps that stream.
    auto sentinel = std::make_shared<int>(0);
    std::weak_ptr<int> watched = sentinel;
    bool done = false;
    {
        engine::StreamController<Bytes> bytes;
        bytes.setOnListen([sentinel] {});
        // From here the stream's callback holds the last reference; keeping this one would stop
        // the weak pointer from ever expiring.
        sentinel.reset();
        auto lines = utf8Lines(bytes.stream());
        std::vector<std::string> seen;
        auto subscription = lines.listen([&](const std::string& line) { seen.push_back(line); });
        bytes.add(Bytes{'a', '\n'});
        ASSERT_TRUE(testing_support::pumpUntil([&] { return seen.size() == 1; }));
        subscription.cancel();
        // Cancelling reaches the byte stream at once, with no pumping in between.
        EXPECT_FALSE(bytes.hasListener());
        // A listener that comes afterwards is told the lines are done; the byte stream is not
        // taken up again.
        auto late = lines.listen([](const std::string&) {}, nullptr, [&] { done = true; });
        ASSERT_TRUE(testing_support::pumpUntil([&] { return done; }));
    }
    // Tasks still queued in the loop may hold references to the stream, so they run before the
    // check.
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(watched.expired());
}

}  // namespace
