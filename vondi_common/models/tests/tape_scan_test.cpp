#include "vondi_common/models/tape_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using vondi::Json;
using vondi::JsonLimits;
using vondi::JsonTape;
using vondi::JsonTapeScanner;
using vondi::JsonTapeValue;

namespace {

// The whole text as the scanner records it, written out; nothing when it
// leaves the text to the parser. Written text tells reals from integers and
// keeps every bit of a real (shortest digits, -0.0).
std::optional<std::string> scanned(std::string_view text, const JsonLimits& limits = {}) {
    JsonTapeScanner in(text, limits);
    JsonTape tape;
    if (!in.value(tape) || !in.finish()) return std::nullopt;
    return JsonTapeValue(&tape, 0).toJson().dump();
}

TEST(JsonTapeScanner, RecordsWhatTheParserReads) {
    for (const std::string text : {
             R"({"a":[1,-2,0,123456789012345678,-123456789012345678],"b":{},"c":[],"d":[[],{}]})",
             R"([true,false,null,"",{"":""}])",
             " \t\r\n[ 1 , { \"k\" : \"v\" } ]\n ",
             // Every escape, a surrogate pair, and raw UTF-8 of two, three and four bytes.
             R"(["\"\\\/\b\f\n\r\t","\u0000\u001f\u00e9\u20AC\uffff","\ud83d\ude00x","a\u0041b"])",
             "[\"\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\x7F\"]",
             // Plain runs longer than one word, with the special byte at each place of one.
             R"(["abcdefghijklmnopqrstuvwxyz0123456789","abcdefg\"x","abcdefgh\n","ab\u00e9cdefghijk"])",
             // Reals: the short exact forms, long digit runs past 53 bits, exponents, halfway cases.
             "[0.5,-2.25e-3,1E+2,1e2,0.1,0.30000000000000004,3.5,12.25,1.0,-0.0,0.0e5,100e-2]",
             "[0.55233778415298462,0.4524471784230981,9007199254740993.0,9007199254740993e0,1e22,1e23]",
             "[123456789012345678901234567890.5,2.2250738585072011e-308,4.9406564584124654e-324,"
             "1.7976931348623157e308,7.2057594037927933e16,0.000000000000000000000000000001]",
             "[1.00000000000000011102230246251565404236316680908203125,"
             "1.000000000000000111022302462515654042363166809082031251]",
             // Short texts with the rest of the text after them, each kind of byte that ends a plain run first.
             "{\"a\":\"b\",\"c\":\"d\\u0041\",\"e\":\"\xC3\xA9xyz\",\"f\":\"g\\\"h\",\"pad\":\"0123456789012345678901234567\"}",
             // Repeated keys stay on the tape as written.
             R"({"a":1,"a":"b"})",
             // A byte order mark is not part of the value.
             "\xEF\xBB\xBF{\"a\":1}",
         }) {
        const auto read = scanned(text);
        ASSERT_TRUE(read.has_value()) << text;
        EXPECT_EQ(*read, Json::parse(text).dump()) << text;
    }
}

// What the scanner is not sure of, the parser reads: failures above all, and
// forms whose reading it leaves to the parser.
TEST(JsonTapeScanner, LeavesToTheParserWhatItIsNotSureOf) {
    for (const std::string text : {
             // Not JSON.
             "", " ", "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "{1:2}", "[01]", "[1.]", "[.5]", "[1e]", "[+1]",
             "[-]", "[tru]", "[nulls]", "[1]x", "[1][2]", "[\"a]", "[\"\\x\"]", "[\"\\u12G4\"]", "[\"a\nb\"]",
             "{\"a\":1", "[", "// c\n[1]", "[NaN]", "[Infinity]", "[1e400]", "[-1e400]",
             // UTF-8 that is not well formed: a stray continuation, overlong forms, a
             // surrogate, past U+10FFFF, cut short.
             "[\"a\x01" "b\",\"0123456789abcdefghij\"]", "[\"a\x80" "b\",\"0123456789abcdefghij\"]",
             "[\"\x80\"]", "[\"\xC0\xAF\"]", "[\"\xE0\x80\xAF\"]", "[\"\xED\xA0\x80\"]", "[\"\xF4\x90\x80\x80\"]",
             "[\"\xF5\x80\x80\x80\"]", "[\"\xE2\x82\"]", "[\"abcdefg\xE2\x82\"]",
             // Halves of a surrogate pair alone, or in the wrong order.
             R"(["\ud83d"])", R"(["\ud83dx"])", R"(["\ude00"])", R"(["\ude00\ud83d"])", R"(["\ud83d\u0041"])",
             // Minus zero, integers that may pass 64 bits, reals below the smallest.
             "[-0]", "[1234567890123456789]", "[-9223372036854775808]", "[1e-400]",
         }) {
        EXPECT_EQ(scanned(text), std::nullopt) << text;
    }
}

TEST(JsonTapeScanner, StopsAtTheLimitsTheParserKeeps) {
    const std::string nested = R"({"a":[{"b":[]}]})";
    EXPECT_TRUE(scanned(nested, {.maxDepth = 4}).has_value());
    EXPECT_EQ(scanned(nested, {.maxDepth = 3}), std::nullopt);
    const std::string keys = R"({"a":1,"b":{"c":2,"d":3,"e":4}})";
    EXPECT_TRUE(scanned(keys, {.maxKeys = 3}).has_value());
    EXPECT_EQ(scanned(keys, {.maxKeys = 2}), std::nullopt);
    EXPECT_EQ(scanned(nested, {.skipDepth = 3}), std::nullopt);
    // Past 64 levels the parser reads it, whatever the limit.
    std::string deep(65, '[');
    deep += std::string(65, ']');
    EXPECT_EQ(scanned(deep), std::nullopt);
    EXPECT_TRUE(scanned(deep.substr(1, 128)).has_value());
}

// Containers opened by the caller hold what went onto their own tape: an
// element handed elsewhere leaves its list empty, as the parser's tape does.
TEST(JsonTapeScanner, OpenedContainersCountWhatTheirTapeHolds) {
    const std::string text = R"( {"keep": [1, {"x": "y"}], "hand": [{"a": 1}, {"a": 2}], "n": null} )";
    JsonTapeScanner in(text, {.maxDepth = 3, .maxKeys = 3});
    JsonTape root;
    JsonTape element;
    std::string handed;
    bool more = false;
    ASSERT_TRUE(in.beginObject(root));
    while (in.next(more) && more) {
        ASSERT_TRUE(in.key(root));
        if (JsonTapeScanner::lastText(root) != "hand") {
            ASSERT_TRUE(in.value(root));
            continue;
        }
        ASSERT_TRUE(in.beginArray(root));
        while (in.next(more) && more) {
            element.tokens.clear();
            ASSERT_EQ(in.peek(), '{');
            ASSERT_TRUE(in.value(element));
            handed += JsonTapeValue(&element, 0).toJson().dump();
        }
    }
    ASSERT_TRUE(in.finish());
    EXPECT_EQ(handed, R"({"a":1}{"a":2})");
    EXPECT_EQ(JsonTapeValue(&root, 0).toJson().dump(), R"({"keep":[1,{"x":"y"}],"hand":[],"n":null})");

    // The same limits bind the caller's own containers.
    JsonTapeScanner shallow(R"({"a":[[1]]})", {.maxDepth = 2});
    ASSERT_TRUE(shallow.beginObject(root));
    ASSERT_TRUE(shallow.next(more) && more && shallow.key(root));
    EXPECT_FALSE(shallow.value(root));
    EXPECT_FALSE(shallow.ok());
    JsonTapeScanner crowded(R"({"a":1,"b":2})", {.maxKeys = 1});
    ASSERT_TRUE(crowded.beginObject(root));
    ASSERT_TRUE(crowded.next(more) && more && crowded.key(root) && crowded.value(root));
    ASSERT_TRUE(crowded.next(more) && more);
    EXPECT_FALSE(crowded.key(root));
}

}  // namespace
