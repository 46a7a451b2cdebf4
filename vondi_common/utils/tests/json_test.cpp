/*
 * Pins the JSON value type, its text writer and its tape reader to exact output bytes and exact
 * double bits. Most tests loop over a table: text goes through Json::parse, or a value is built
 * directly, and the result is compared with a whole expected string or with what std::from_chars
 * gives. The later tests put similar texts and limits through the other ways of reading, namely a
 * check that builds no value, element-by-element callbacks and tape sinks, so a rule changed in
 * one reader but not in the others shows here. Random inputs come from generators with fixed
 * seeds, so a failing run can be repeated.
 */
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/json_tape.h"
#include "vondi_common/utils/json_text_writer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using vondi::Json;
using vondi::JsonLimits;

namespace {

// The wire forms written before the move to our own writer, byte for byte.
TEST(JsonWriter, NumberAndTextForms) {
    struct Case {
        const char* label;
        Json value;
        const char* text;
    };
    // The real rows mark where the form changes: 1e14 is still written out in full and 1e15 is
    // not, 0.0001 is plain and 0.00001 is not. A whole real keeps its ".0", so it reads back as a
    // real and not as an integer. NaN and infinity have no JSON form and become null. Texts
    // holding a nul are built with an explicit length, since a plain literal would end at the nul
    // and the row would test a shorter string.
    const Case cases[] = {
        {"int32 max", Json(std::int32_t{2147483647}), "2147483647"},
        {"int32 min", Json(std::int32_t{-2147483647 - 1}), "-2147483648"},
        {"int64 max", Json(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
        {"int64 min", Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
        {"unsigned above the signed range", Json(std::uint64_t{9223372036854775808u}), "9223372036854775808"},
        {"uint64 max", Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
        {"whole real", Json(5.0), "5.0"},
        {"tenth", Json(0.1), "0.1"},
        {"large real", Json(1e21), "1e+21"},
        {"last plain whole real", Json(1e14), "100000000000000.0"},
        {"first exponent form", Json(1e15), "1e+15"},
        {"small real", Json(1e-7), "1e-07"},
        {"smallest plain fraction", Json(0.0001), "0.0001"},
        {"first small exponent form", Json(0.00001), "1e-05"},
        {"negative zero", Json(-0.0), "-0.0"},
        {"fraction", Json(123456789.123), "123456789.123"},
        {"exponent of three digits", Json(1.5e-300), "1.5e-300"},
        {"largest real", Json(1.7976931348623157e308), "1.7976931348623157e+308"},
        {"not a number", Json(std::nan("")), "null"},
        {"infinity", Json(HUGE_VAL), "null"},
        {"control characters", Json(std::string("\x01\x1f\b\f\n\r\t\"\\/\x7f", 11)),
         R"("\u0001\u001f\b\f\n\r\t\"\\/)" "\x7f\""},
        {"nul", Json(std::string("a\0b", 3)), R"("a\u0000b")"},
        {"line separator", Json("\xE2\x80\xA8"), "\"\xE2\x80\xA8\""},
        {"non-ASCII key", Json{{"\xC3\xA9t\xC3\xA9", 1}}, "{\"\xC3\xA9t\xC3\xA9\":1}"},
        {"nesting", Json::parse(R"({"a":[1,{"b":null}],"c":{},"d":[]})"), R"({"a":[1,{"b":null}],"c":{},"d":[]})"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value.dump(), c.text) << c.label;
}

// How many replacement characters come out depends on how far a sequence was still possible. E2 82
// is a proper start that was cut short, so both bytes give one replacement. ED A0 80 gives three,
// because A0 may not follow ED: ED is replaced by itself, and A0 and 80 are then stray
// continuation bytes.
TEST(JsonWriter, InvalidUtf8IsReplacedOrRefused) {
    struct Case {
        const char* label;
        std::string text;
        std::string replaced;
    };
    // U+FFFD, the replacement character, as its three UTF-8 bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {"stray continuation", "a\x80z", "a" + fffd + "z"},
        {"impossible byte", "\xFF", fffd},
        {"broken pair: the next byte is read again", "\xC3(", fffd + "("},
        {"overlong form", "\xC0\xAF", fffd + fffd},
        {"surrogate half", "\xED\xA0\x80", fffd + fffd + fffd},
        {"cut short at the end", "ok\xE2\x82", "ok" + fffd},
        {"cut short before ASCII", "\xE2\x82z", fffd + "z"},
    };
    for (const Case& c : cases) {
        const Json value(c.text);
        // An indent of -1 gives the compact form, and the false leaves non-ASCII text as it is.
        // The handler has to be asked for: the bare dump() below refuses the same text with a
        // type_error.
        EXPECT_EQ(value.dump(-1, ' ', false, Json::error_handler_t::replace), "\"" + c.replaced + "\"") << c.label;
        EXPECT_THROW(value.dump(), Json::type_error) << c.label;
    }
}

// Plain runs are scanned several bytes at a time: each byte that needs care is
// found wherever it falls, among neighbours just inside the plain range.
TEST(JsonWriter, EscapesAreFoundAtEveryPlaceInLongTexts) {
    struct Case {
        char byte;
        std::string written;
        std::string writtenAscii;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    const Case cases[] = {
        {'\0', "\\u0000", "\\u0000"}, {'\x1F', "\\u001f", "\\u001f"}, {'"', "\\\"", "\\\""},
        {'\\', "\\\\", "\\\\"},       {'\x7F', "\x7F", "\\u007f"},    {'\x80', fffd, "\\ufffd"},
        {'\xFF', fffd, "\\ufffd"},    {' ', " ", " "},                {'~', "~", "~"},
    };
    // Eight bytes next to the ones that need care: space sits just above the control range, ! and
    // # on either side of the quote, [ and ] on either side of the backslash, and ~ just below
    // DEL. A scan whose comparison is off by one would escape one of these neighbours, and the
    // whole-string comparison would show it.
    const std::string filler = " !#[]~\x21\x5B";
    for (const Case& c : cases) {
        // Lengths one below, at and one above a block of eight, then the same around sixteen, and
        // 33 for a single byte left over after several blocks. Together with the loop over
        // positions this puts the special byte at the start, inside and at the end of a block as
        // well as in the tail.
        for (std::size_t length : {7u, 8u, 9u, 16u, 17u, 33u}) {
            for (std::size_t at = 0; at < length; ++at) {
                std::string text;
                for (std::size_t i = 0; i < length; ++i) text += filler[i % filler.size()];
                // Both halves are cut before the byte is put in, so they hold filler alone and can
                // be expected back unchanged. For the last position, substr(at + 1) starts exactly
                // at the end of the text, which is allowed and gives an empty string.
                const std::string before = text.substr(0, at);
                const std::string after = text.substr(at + 1);
                text[at] = c.byte;
                const Json value(text);
                EXPECT_EQ(value.dump(-1, ' ', false, Json::error_handler_t::replace),
                          "\"" + before + c.written + after + "\"")
                    << int(static_cast<unsigned char>(c.byte)) << " at " << at << " of " << length;
                // The filler is plain ASCII, so the ASCII-only form may differ from the first one
                // in the special byte alone.
                EXPECT_EQ(value.dump(-1, ' ', true, Json::error_handler_t::replace),
                          "\"" + before + c.writtenAscii + after + "\"")
                    << int(static_cast<unsigned char>(c.byte)) << " at " << at << " of " << length;
            }
        }
    }
}

TEST(JsonWriter, IndentedForm) {
    const Json value = Json::parse(R"({"a":[1,2],"b":{},"c":{"d":"e"}})");
    // An empty object stays on one line as {} even when indenting, while a list with elements puts
    // each of them on a line of its own.
    EXPECT_EQ(value.dump(2), "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": {},\n  \"c\": {\n    \"d\": \"e\"\n  }\n}");
}

// Walks a value with the text writer's own calls, not through writeTo.
void writeByHand(vondi::JsonTextWriter& w, const Json& value) {
    // Signed and unsigned integers have separate cases because neither 64-bit type holds the
    // other's full range: the largest uint64 read as int64 would lose its value. Whatever has no
    // case of its own, null among it, is written as null. The function calls itself once per
    // nesting level, so it suits the shallow documents used here and not the very deep ones of
    // other tests.
    switch (value.type()) {
        case Json::value_t::object:
            w.beginObject();
            for (const auto& [key, member] : value.items()) {
                w.key(key);
                writeByHand(w, member);
            }
            w.endObject();
            return;
        case Json::value_t::array:
            w.beginArray();
            for (const Json& element : value) writeByHand(w, element);
            w.endArray();
            return;
        case Json::value_t::string: w.value(value.get_ref<const std::string&>()); return;
        case Json::value_t::boolean: w.value(value.get<bool>()); return;
        case Json::value_t::number_integer: w.value(value.get<std::int64_t>()); return;
        case Json::value_t::number_unsigned: w.value(value.get<std::uint64_t>()); return;
        case Json::value_t::number_float: w.value(value.get<double>()); return;
        default: w.null(); return;
    }
}

TEST(JsonTextWriter, WritesTheBytesOfTheValueTree) {
    // One list of the awkward scalars: both integer limits, reals on either side of the exponent
    // forms, negative zero, and the values that have no JSON form.
    Json forms = Json::array({std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
                              std::numeric_limits<std::uint64_t>::max(), 5.0, 0.1, 1e21, 1e-7, -0.0, 123456789.123,
                              1e15, 0.00001, std::nan(""), HUGE_VAL, -HUGE_VAL, true, false, nullptr});
    // The length of 12 counts the trailing nul, which would otherwise be lost.
    forms.push_back(std::string("\x01\x1f\b\f\n\r\t\"\\/\x7f\0", 12));
    // Apart from the line separator, which is proper UTF-8, these texts are broken. Neither
    // writeTo nor the hand-driven writer is expected to throw on them, unlike a bare dump().
    for (const char* text : {"\xE2\x80\xA8", "a\x80z", "\xFF", "\xC3(", "\xC0\xAF", "\xED\xA0\x80", "ok\xE2\x82"}) {
        forms.push_back(text);
    }
    Json document = Json::parse(R"({"a":[1,{"b":null}],"c":{},"d":[],"e":[[],[{}]],"f":"g"})");
    document["forms"] = forms;
    // A member name with a bad byte and a newline, so that names go through the same replacement
    // and escaping as values do.
    document["\xC3\xA9t\xC3\xA9 \xFF\n"] = Json::object();
    std::string tree;
    document.writeTo(tree);
    // Besides the large document, the roots include a bare null, empty containers and negative
    // zero, where no member or element comes before or after to set off a comma.
    for (const Json& value : {document, forms, Json(), Json::object(), Json::array(), Json(-0.0)}) {
        std::string expected;
        value.writeTo(expected);
        std::string byHand;
        vondi::JsonTextWriter w(byHand);
        writeByHand(w, value);
        EXPECT_EQ(byHand, expected);
        // A tree handed over whole, between members written by hand.
        std::string mixed;
        vondi::JsonTextWriter m(mixed);
        // Checks the commas around a subtree that the writer did not build call by call. For a
        // null value the result is [1,null,{"k":null}]. The unset optional must leave no trace:
        // were its name or a comma written before the value was looked at, the closing brace would
        // follow a dangling piece.
        m.beginArray();
        m.value(1);
        m.value(value);
        m.beginObject();
        m.member("k", value);
        m.memberIfSet("unset", std::optional<int>());
        m.endObject();
        m.endArray();
        EXPECT_EQ(mixed, "[1," + expected + ",{\"k\":" + expected + "}]");
    }
    // Makes sure the broken texts really reached the writer. If they had been dropped on the way
    // in, both outputs would still agree and the loop above would prove nothing about replacement.
    EXPECT_NE(tree.find("\xEF\xBF\xBD"), std::string::npos);
}

// Names that need escaping are escaped, whether literal, checked or given at run time.
TEST(JsonTextWriter, NamesAreEscapedWhereverTheyComeFrom) {
    // The same object is written through each way of giving a name: a literal, a std::string, a
    // string_view, a name made by JsonName::checked, and textMember. The names hold a quote, a
    // tab, a backslash, a non-ASCII letter and a byte that is not UTF-8.
    std::string out;
    vondi::JsonTextWriter w(out);
    w.beginObject();
    w.member("q\"uote", 1);
    w.member("plain", std::string("x"));
    w.member(std::string("\xFF"), std::string_view("\x01"));
    w.key(vondi::JsonName::checked("tab\t"));
    w.value(true);
    w.textMember("\xC3\xA9", "v\"");
    w.member(std::string_view("back\\slash"), std::string("\xE2\x80\xA8"));
    w.endObject();
    Json tree = Json::object();
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, Json>>{{"q\"uote", 1}, {"plain", "x"}, {"\xFF", "\x01"}, {"tab\t", true},
                                                   {"\xC3\xA9", "v\""}, {"back\\slash", "\xE2\x80\xA8"}}) {
        // Members are appended straight to the underlying container, so the expected object has
        // exactly these names, byte for byte, in the order in which they were written above.
        tree.get_ref<Json::object_t&>().emplace_back(name, value);
    }
    // The replace handler is needed because of the \xFF name: with the default one the dump would
    // throw and there would be nothing to compare.
    EXPECT_EQ(out, tree.dump(-1, ' ', false, Json::error_handler_t::replace));
    EXPECT_NE(out.find(R"("q\"uote":1)"), std::string::npos) << out;
    // DEL makes a name count as not plain, although a default dump writes that byte raw.
    EXPECT_FALSE(vondi::JsonName::checked("a\x7F").plain());
    EXPECT_TRUE(vondi::JsonName("createdAt").plain());
}

TEST(JsonParser, KindsAndRanges) {
    // The kind follows from the size of the number: what fits a signed 64-bit integer is signed,
    // and the unsigned kind begins one above its maximum, at 9223372036854775808. Code that asks
    // for is_number_unsigned therefore gets false for small positive numbers that were parsed.
    EXPECT_TRUE(Json::parse("9223372036854775807").is_number_integer());
    EXPECT_FALSE(Json::parse("9223372036854775807").is_number_unsigned());
    EXPECT_TRUE(Json::parse("9223372036854775808").is_number_unsigned());
    EXPECT_TRUE(Json::parse("-9223372036854775808").is_number_integer());
    EXPECT_TRUE(Json::parse("5.0").is_number_float());
    // Equality looks at the numeric value across kinds, so 5.0 equals 5, yet the two are written
    // differently. Equal values therefore need not dump to equal text.
    EXPECT_EQ(Json::parse("5.0"), Json(5));
    EXPECT_NE(Json::parse("5.0").dump(), Json(5).dump());

    // Integers beyond 64 bits are reals that keep their digits, written back unchanged.
    for (const char* digits : {"18446744073709551616", "-9223372036854775809", "123456789012345678901234567890"}) {
        const Json big = Json::parse(digits);
        EXPECT_TRUE(big.is_number_float()) << digits;
        ASSERT_NE(big.bigIntegerDigits(), nullptr) << digits;
        EXPECT_EQ(*big.bigIntegerDigits(), digits);
        EXPECT_EQ(big.dump(), digits);
        EXPECT_EQ(big.get<double>(), std::stod(digits));
    }
    // Both round to the same double, 2^64, so they can differ only if the comparison uses the kept
    // digits.
    EXPECT_NE(Json::parse("18446744073709551617"), Json::parse("18446744073709551616"));
    // An exponent makes the number an ordinary real, with no digits kept, even if its value is
    // whole.
    EXPECT_EQ(Json::parse("1e2").bigIntegerDigits(), nullptr);

    // Each text is refused in both styles: with an exception, and with a discarded value when
    // exceptions are turned off. Overflow such as 1e400 is an error, whereas 1e-400 further down
    // is accepted and reads as zero. A lone surrogate escape and a raw byte that is not UTF-8 are
    // errors too, and so is a comment.
    for (const char* bad : {"", " ", "[1,]", "01", "1e400", "-", "nul", "[1] x", "{\"a\"}", "\"\\ud800\"", "\"\x80\"",
                            "[1,2", "NaN", "// c\n1"}) {
        EXPECT_THROW(Json::parse(bad), Json::parse_error) << bad;
        EXPECT_TRUE(Json::parse(bad, nullptr, false).is_discarded()) << bad;
    }
    // Reals read as the nearest double, so that they write back unchanged.
    EXPECT_EQ(Json::parse("107108880777.88886").get<double>(), 107108880777.88886);
    EXPECT_EQ(Json::parse(Json::parse("107108880777.88886").dump()).get<double>(), 107108880777.88886);
    EXPECT_EQ(Json::parse("1e-400").get<double>(), 0.0);
    // Short reals take a quicker way to the same nearest double: both sides
    // of its limits (53-bit digits, powers of ten to 22; 15 digits with a
    // point and no exponent), signs and zeros.
    const auto nearest = [](const std::string& text) {
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return value;
    };
    for (const std::string text :
         {"0.1", "-0.0", "0.000", "1e22", "1e23", "9007199254740993.0", "9007199254740992.5", "123456789012345678.9",
          "0.30000000000000004", "4.35", "1E-22", "3e-23", "7.038531e-26", "1.7976931348623157e308", "2.5E+5",
          "0.0000000000000000000000123", "12.50000000000000000000", "-99999999999999.9", "999999999999999.9",
          "0.00000000000001", "-0.0000000000001", "1234567.890123456"}) {
        const double read = Json::parse(text).get<double>();
        const double expected = nearest(text);
        // The bytes are compared because == holds -0.0 and 0.0 equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << text;
    }
    std::mt19937_64 random(44);
    for (int i = 0; i < 20000; ++i) {
        // The random shift varies the number of digits. Without it nearly all values would have 19
        // or 20 digits, and the short reals would hardly be tried.
        const std::uint64_t digits = random() >> (random() % 64);
        const int scale = static_cast<int>(random() % 60) - 30;
        std::string text = std::to_string(digits);
        // With digits 12345 and scale -2 the point goes in at 5 - 2 = 3, giving 123.45. With
        // digits 12 and scale -5 there is no room for it, so the text becomes 12e-5. The strict
        // comparison keeps at least one digit before the point, as JSON demands.
        if (scale < 0 && static_cast<int>(text.size()) > -scale) {
            text.insert(text.size() + scale, ".");
        } else {
            text += "e" + std::to_string(scale);
        }
        if (i % 2) text.insert(0, "-");
        EXPECT_EQ(Json::parse(text).get<double>(), nearest(text)) << text;
    }
    // A byte order mark and blanks before the root are skipped.
    EXPECT_EQ(Json::parse("\xEF\xBB\xBF [1]"), Json::array({1}));
}

// Reals whose nearest double is hard to tell: halfway and near-halfway
// digits, the ends of the subnormal and normal ranges, long digit runs. Read
// into a value and off a tape, each is the double from_chars names, bit for bit.
TEST(JsonParser, HardRealsReadAsTheNearestDouble) {
    struct Case {
        const char* text;
        double expected;
    };
    // The first row is exactly 1 + 2^-53, halfway between 1 and the next double, so it goes to the
    // even one; the two rows after it change the last digit and land just above and just below.
    // Likewise 9007199254740993 ties down to ...992 and 9007199254740995 ties up to ...996.
    // 2.4703282292062328e-324 is slightly more than half the smallest subnormal and so must not
    // become zero.
    const Case cases[] = {
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},  // halfway: to even
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
        {"1.00000000000000011102230246251565404236316680908203124", 1.0},
        {"9007199254740993.0", 9007199254740992.0},
        {"9007199254740995.0", 9007199254740996.0},
        {"0.84755282581475771", 0.84755282581475771},
        {"0.30000000000000004", 0.30000000000000004},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"2.2250738585072012e-308", 2.2250738585072014e-308},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"2.4703282292062328e-324", 4.9406564584124654e-324},
        {"1.7976931348623158e308", 1.7976931348623157e308},
        {"-8.98846567431158e307", -8.98846567431158e307},
        {"123456789012345678901234567890.5", 1.2345678901234568e29},
        {"7.2057594037927933e16", 72057594037927936.0},
        {"0.000000000000000000000000000000000000001e39", 1.0},
        {"1448997445238699e-324", 1.448997445238699e-309},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        double named = 0;
        std::from_chars(text.data(), text.data() + text.size(), named);
        // Ties the library's own answer to the written table first, so that the comparisons with
        // it below rest on known values.
        EXPECT_EQ(std::memcmp(&named, &c.expected, sizeof named), 0) << text;

        const double read = Json::parse(text).get<double>();
        EXPECT_EQ(std::memcmp(&read, &named, sizeof read), 0) << text;
        std::vector<double> taped;
        // A sink has two overloads, one for an element on the tape and one for an element built as
        // a value, and both record the number here so that either path is measured. A local class
        // cannot use the function's variables, hence the pointer, which must be set before the
        // read begins.
        struct Sink final : vondi::JsonElementSink {
            std::vector<double>* out;
            void element(const vondi::JsonTapeValue& element) override { out->push_back(element.number()); }
            void element(Json& element) override { out->push_back(element.get<double>()); }
        } sink;
        sink.out = &taped;
        vondi::forEachElementTape("[" + text + "]", JsonLimits{}, sink);
        // Stops the test if no element came, because the next line indexes the vector.
        ASSERT_EQ(taped.size(), 1u) << text;
        EXPECT_EQ(std::memcmp(&taped[0], &named, sizeof named), 0) << text;
    }
    // Integers near the top of the 64 bits written as reals: exact halfway
    // points between doubles and their neighbours, ties going to even.
    std::mt19937_64 random(158);
    for (int i = 0; i < 3000; ++i) {
        const int width = 54 + static_cast<int>(random() % 9);  // doubles spaced 2^(width - 53) apart
        const std::uint64_t step = std::uint64_t{1} << (width - 53);
        // Sets the top bit, fills the width - 1 bits below it at random, then clears the low width
        // - 53 bits. What is left has at most 53 significant bits, so base is exactly a double.
        const std::uint64_t base = ((std::uint64_t{1} << (width - 1)) | (random() >> (65 - width))) & ~(step - 1);
        // Lands one below, on, or one above the midpoint between base and the next double. For
        // width 54 the step is 2, so n is base, base + 1 or base + 2; for width 62 the step is 512
        // and n is base + 255 to base + 257. When the remainder is 0, the unsigned subtraction
        // wraps and the addition wraps back, giving minus one.
        const std::uint64_t n = base + step / 2 + (static_cast<std::uint64_t>(random() % 3) - 1);
        // Three spellings of the same magnitude. For n = 9007199254740993 they are
        // 9007199254740993.0, 900719925474099.3e1 and -0.9007199254740993e16, so the reader must
        // round the same way wherever the point stands and whatever the exponent and sign.
        for (const std::string& text : {std::to_string(n) + ".0", std::to_string(n / 10) + "." + std::to_string(n % 10) + "e1",
                                        "-0." + std::to_string(n) + "e" + std::to_string(std::to_string(n).size())}) {
            double named = 0;
            std::from_chars(text.data(), text.data() + text.size(), named);
            const double read = Json::parse(text).get<double>();
            ASSERT_EQ(std::memcmp(&read, &named, sizeof read), 0) << text;
        }
    }
    // Past the largest double is no number.
    EXPECT_THROW(Json::parse("1.7976931348623159e308"), Json::parse_error);
    // Here the overflow comes from the length of the digits, without an exponent, and inside a
    // list.
    EXPECT_THROW(Json::parse("[1" + std::string(400, '0') + ".5]"), Json::parse_error);
    EXPECT_EQ(Json::parse(R"("\ud83d\ude00\u00e9")").get<std::string>(), "\xF0\x9F\x98\x80\xC3\xA9");
}

TEST(JsonObject, OrderDuplicatesAndRemoval) {
    // A repeated key keeps its first position and takes the last value.
    EXPECT_EQ(Json::parse(R"({"a":1,"b":2,"a":3})").dump(), R"({"a":3,"b":2})");

    // Large objects are looked up by hash; removal keeps the order of the rest.
    Json object = Json::object();
    for (int i = 0; i < 200; ++i) object["k" + std::to_string(i)] = i;
    // Removes 0, 3, ... 198, which is 67 keys and leaves the 133 expected below. The first key
    // goes as well, so removal at the front is covered.
    for (int i = 0; i < 200; i += 3) object.erase("k" + std::to_string(i));
    std::vector<int> seen;
    for (const auto& [key, value] : object.items()) {
        // The value repeats the number in the key, so this shows that removal has not paired a key
        // with another key's value.
        EXPECT_EQ(key, "k" + std::to_string(value.get<int>()));
        seen.push_back(value.get<int>());
    }
    ASSERT_EQ(seen.size(), 133u);
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(object.contains("k" + std::to_string(i)), i % 3 != 0) << i;
    }
    // A removed key that is set again is new and goes to the end: k1 stays first, and the new text
    // is last.
    object["k0"] = "back";
    EXPECT_EQ(object.items().begin().operator*().key(), "k1");
    EXPECT_EQ(object.back(), "back");

    const Json parsed = Json::parse(object.dump());
    EXPECT_EQ(parsed, object);
    EXPECT_EQ(parsed.at("k199"), 199);
}

TEST(JsonBracedList, TemporariesAreMovedInAndNamedValuesCopied) {
    Json text(std::string(1000, 'x'));
    // Remembers where the characters lie. The text is 1000 bytes long so that it sits on the heap,
    // where a move hands over the buffer and keeps the address; a short string could be stored
    // inside the object itself and would change address even when moved.
    const char* bytes = text.get_ref<const std::string&>().data();
    Json wrapped = Json::array({std::move(text)});
    EXPECT_EQ(wrapped[0].get_ref<const std::string&>().data(), bytes);

    Json inner(std::string(1000, 'y'));
    Json object{{"inner", std::move(inner)}, {"n", 1}};
    EXPECT_EQ(object.dump().size(), std::string(R"({"inner":"","n":1})").size() + 1000);

    const Json kept = Json::array({1, 2});
    // A named value is copied, so kept must still hold its list afterwards. An empty pair of
    // braces as a member's value means null, not an empty object.
    Json copied{{"kept", kept}, {"null", {}}};
    EXPECT_EQ(kept.dump(), "[1,2]");
    EXPECT_EQ(copied.dump(), R"({"kept":[1,2],"null":null})");

    // Nesting ten thousand levels one braced list at a time stays linear.
    Json deep = Json::object();
    // Were the inner value copied at each step, step n would copy n levels, about fifty million in
    // total.
    for (int i = 0; i < 10000; ++i) deep = Json{{"a", std::move(deep)}};
    int depth = 0;
    // Walks down by pointer without recursion and ends at the empty object it started from, which
    // has no "a".
    for (const Json* at = &deep; at->contains("a"); at = &at->at("a")) ++depth;
    EXPECT_EQ(depth, 10000);
}

TEST(JsonParser, LimitsForOutsideText) {
    // maxKeys applies to each object by itself: the accepted text has four keys in all, two per
    // object. Repeated keys count each time they occur, so "a" written three times is refused
    // although a single member would remain.
    JsonLimits limits;
    limits.maxDepth = 3;
    limits.maxKeys = 2;
    EXPECT_NO_THROW(Json::parse("[[[1]]]", limits));
    EXPECT_THROW(Json::parse("[[[[1]]]]", limits), Json::parse_error);
    EXPECT_NO_THROW(Json::parse(R"({"a":1,"b":{"c":1,"d":2}})", limits));
    EXPECT_THROW(Json::parse(R"({"a":1,"b":2,"c":3})", limits), Json::parse_error);
    EXPECT_THROW(Json::parse(R"({"a":1,"a":2,"a":3})", limits), Json::parse_error);

    // Left out instead: dropped from lists, null in objects.
    JsonLimits skip;
    // The root is level one and its elements are level two, so containers at level three are left
    // out: [1] and [2] vanish from the list, and {"b":1} becomes null because its key stays.
    // Brackets inside the string "[{" do not count as nesting. When a whole list is left out, its
    // commas and blanks must go with it.
    skip.skipDepth = 2;
    EXPECT_EQ(Json::parse(R"([[[1],"x",[2]],{"a":{"b":1},"c":"[{"}])", skip).dump(), R"([["x"],{"a":null,"c":"[{"}])");
    EXPECT_EQ(Json::parse(R"([[ [1] , [2] ]])", skip).dump(), "[[]]");

    // Without limits, any depth reads (and is freed) without exhausting the stack.
    const std::size_t depth = 200000;
    const Json deep = Json::parse(std::string(depth, '[') + std::string(depth, ']'));
    EXPECT_TRUE(deep.is_array());
}

// A check accepts and refuses exactly what a parse with the same limits does,
// and counts the objects of a root list.
TEST(JsonParser, CheckReadsAsParseWithoutAValue) {
    JsonLimits limits;
    limits.maxDepth = 3;
    limits.maxKeys = 2;
    JsonLimits skip = limits;
    skip.skipDepth = 2;
    struct Case {
        std::string text;
        const JsonLimits* limits;
        bool reads;
        Json::value_t type;
        std::size_t objects;
    };
    const JsonLimits none;
    // Only direct elements of a root list count as objects: the first row has three, and the {}
    // inside "b" is not one of them. The skip row is deeper than maxDepth and holds an object with
    // three keys, yet it reads, because parts below skipDepth are left out before those limits
    // apply to them.
    const std::vector<Case> cases = {
        {R"([{"a":1},2,{"b":[{}]},"x",{}])", &none, true, Json::value_t::array, 3},
        {"\xEF\xBB\xBF [ ] ", &none, true, Json::value_t::array, 0},
        {R"({"a":[{}]})", &none, true, Json::value_t::object, 0},
        {"-12", &none, true, Json::value_t::number_integer, 0},
        {"123456789012345678901234567890", &none, true, Json::value_t::number_float, 0},
        {"1e999", &none, false, Json::value_t::null, 0},
        {"[1,]", &none, false, Json::value_t::null, 0},
        {"[1] 2", &none, false, Json::value_t::null, 0},
        {"[\"\xC3\x28\"]", &none, false, Json::value_t::null, 0},
        {"[[[1]]]", &limits, true, Json::value_t::array, 0},
        {"[[[[1]]]]", &limits, false, Json::value_t::null, 0},
        {R"([{"a":1,"a":2}])", &limits, true, Json::value_t::array, 1},
        {R"([{"a":1,"b":2,"c":3}])", &limits, false, Json::value_t::null, 0},
        {R"([[[[[1]]]],{"a":{"b":{"c":1,"d":2,"e":3}}}])", &skip, true, Json::value_t::array, 1},
        {std::string(450, '[') + std::string(450, ']'), &none, true, Json::value_t::array, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        bool parsed = true;
        try {
            Json::parse(c.text, *c.limits);
        } catch (const Json::parse_error&) {
            parsed = false;
        }
        EXPECT_EQ(parsed, c.reads);
        if (!c.reads) {
            EXPECT_THROW(Json::check(c.text, *c.limits), Json::parse_error);
            continue;
        }
        // Picks out the row of 900 characters, 450 lists deep. The parse above accepts it, and the
        // check refuses it even with no limits set.
        if (c.text.size() > 800) {
            // Past the levels a check reads.
            EXPECT_THROW(Json::check(c.text, *c.limits), Json::parse_error);
            continue;
        }
        const Json::CheckedText found = Json::check(c.text, *c.limits);
        EXPECT_EQ(found.type, c.type);
        EXPECT_EQ(found.objectElements, c.objects);
    }
}

// A list inside each element comes element by element to a sink of its own:
// only at the element's own level, the last member of the key counting, and
// on the element's tape as an empty list.
TEST(JsonTape, NestedListsComeElementByElement) {
    struct Inner final : vondi::JsonElementSink {
        std::string seen;
        void element(const vondi::JsonTapeValue& element) override { seen += element.toJson().dump() + " "; }
        void element(Json& element) override { seen += "value:" + element.dump() + " "; }
        // The bar makes restarts visible in the expected texts. An object element gives one bar,
        // and one more for each member "a" of its own, whether or not that member is a list.
        // Elements are handed over before a later "a" is known, so a receiver has to drop what it
        // gathered when restart comes: in "| | 4 | 5 [6]" the 4 belongs to the member that lost.
        void restart() override { seen += "| "; }
    };
    struct Outer final : vondi::JsonElementSink {
        Inner inner;
        std::vector<std::string> seen;
        void element(const vondi::JsonTapeValue& element) override {
            // The nested elements arrive before the element that holds them, so the inner text is
            // complete here and must be cleared for the next one. The prefix "value:" would mark
            // an element that came as a built value; none of the expected texts has it.
            seen.push_back(element.toJson().dump() + " <- " + inner.seen);
            inner.seen.clear();
        }
        void element(Json& element) override { seen.push_back("value:" + element.dump()); }
        NestedList nestedList() override { return {"a", &inner}; }
    };
    Outer outer;
    vondi::forEachElementTape(
        R"([{"a":[1,"t\u00e9",{"a":[2]}],"b":"\"x\""},{"b":{"a":[3]}},{"a":[4],"a":[5,[6]]},[{"a":[7]}],{"a":8}])",
        JsonLimits{}, outer);
    EXPECT_EQ(outer.seen, (std::vector<std::string>{
                              R"({"a":[],"b":"\"x\""} <- | | 1 "té" {"a":[2]} )",
                              R"({"b":{"a":[3]}} <- | )",
                              R"({"a":[]} <- | | 4 | 5 [6] )",
                              R"([{"a":[7]}] <- )",
                              R"({"a":8} <- | | )",
                          }));

    // As a member of the root, with the reply's limits on the nested elements too.
    Outer member;
    bool listRead = false;
    // The root comes back as a value with the streamed member left in place as an empty list, and
    // listRead tells that the list was found.
    const Json root = vondi::readWithListMember(R"({"n":1,"list":[{"a":[{"k":1}]}]})", JsonLimits{}, "list", member,
                                                listRead);
    EXPECT_TRUE(listRead);
    EXPECT_EQ(root.dump(), R"({"n":1,"list":[]})");
    EXPECT_EQ(member.seen, (std::vector<std::string>{R"({"a":[]} <- | | {"k":1} )"}));
    EXPECT_THROW(vondi::readWithListMember(R"({"list":[{"a":[{"k":1,"l":2}]}]})", {.maxKeys = 1}, "list", member,
                                           listRead),
                 Json::parse_error);
}

TEST(JsonParser, ArrayReadElementByElement) {
    const JsonLimits none;
    auto collect = [&](std::string_view text, const JsonLimits& limits = JsonLimits{}) {
        std::vector<std::string> seen;
        Json::forEachElement(text, limits, [&](const Json& element) { seen.push_back(element.dump()); });
        return seen;
    };
    EXPECT_EQ(collect("\xEF\xBB\xBF[1, {\"a\":[2,{}],\"a\":3}, [], \"x\", null]"),
              (std::vector<std::string>{"1", R"({"a":3})", "[]", R"("x")", "null"}));
    EXPECT_TRUE(collect(" [ ] ").empty());
    // Valid JSON whose root is not a list is a type_error, distinct from the parse_error for
    // broken text.
    EXPECT_THROW(collect(R"({"a":[1]})"), Json::type_error);
    EXPECT_THROW(collect("7"), Json::type_error);

    // Elements before a fault have been handed over; nothing after it.
    std::vector<std::string> seen;
    auto keep = [&](const Json& element) { seen.push_back(element.dump()); };
    EXPECT_THROW(Json::forEachElement(R"([1,[2],{"a" 3},4])", none, keep), Json::parse_error);
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "[2]"}));
    seen.clear();
    // An exception thrown by the receiver leaves forEachElement with its own type and ends the
    // read, so the third element is not reached.
    auto refuseSecond = [&](const Json& element) {
        if (!seen.empty()) throw std::runtime_error("refused");
        seen.push_back(element.dump());
    };
    EXPECT_THROW(Json::forEachElement("[1,2,3]", none, refuseSecond), std::runtime_error);
    EXPECT_EQ(seen.size(), 1u);

    // What the receiver takes stays intact while later elements are read.
    std::vector<Json> kept;
    // The receiver gets a reference it may move from. The first text is long enough for the heap,
    // so a reader that went on using that buffer for later elements would spoil what was kept.
    Json::forEachElement(R"([{"a":"first text, long enough to be on the heap","b":[1]},{"a":"x","b":[2,3]},"y"])",
                         none, [&](Json& element) {
                             if (element.is_object()) {
                                 kept.push_back(std::move(element["a"]));
                             } else {
                                 kept.push_back(std::move(element));
                             }
                         });
    EXPECT_EQ(Json(kept).dump(), R"(["first text, long enough to be on the heap","x","y"])");

    // The enclosing list counts as a level although it is not built: [[[1]]] reaches the limit of
    // three, and one more pair of brackets passes it.
    JsonLimits limits;
    limits.maxDepth = 3;
    limits.maxKeys = 1;
    EXPECT_EQ(collect("[[[1]]]", limits).size(), 1u);
    EXPECT_THROW(collect("[[[[1]]]]", limits), Json::parse_error);
    EXPECT_THROW(collect(R"([{"a":1,"b":2}])", limits), Json::parse_error);
    limits.skipDepth = 2;
    EXPECT_EQ(collect(R"([[[1],"x"],2])", limits), (std::vector<std::string>{R"(["x"])", "2"}));

    // An element too deep for one stack is still handed over once, in order.
    const std::string deep = std::string(1000, '[') + std::string(1000, ']');
    const auto elements = collect("[1," + deep + ",2]");
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0], "1");
    EXPECT_EQ(elements[1], deep);
    EXPECT_EQ(elements[2], "2");
}

}  // namespace
