/*
 * Exercises reading a remote UI document from JSON, from strict type checks through ordered
 * content checks to Base64 decoding and the digest comparison. A single valid envelope is the
 * base, and helpers derive broken variants by replacing or erasing one member, so a failure points
 * at that member. RemoteUiDocument::fromJson reports faults by exception, with TypeError for wrong
 * types and FormatException for wrong content. tryParseRemoteUiDocument takes looser input and
 * turns the same faults into an empty optional.
 */
#include "vondi_common/models/remote_ui_document.h"

#include "vondi_common/utils/errors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace vondi;

namespace {

// "compiled component library" with its digest.
constexpr const char* kBlob = "Y29tcGlsZWQgY29tcG9uZW50IGxpYnJhcnk=";
// Belongs to the exact bytes kBlob decodes to, so the two have to change together. The comparison
// is with lower-case hex digits.
constexpr const char* kDigest = "532e2f52d1e7a470a5933d363641205055ca2964f91abb1a015805890a3b2379";

// Members stand in the order toJson writes them, since the round trip compares whole text.
// Datasets must stay last: the deep nesting test inserts text just before the final two braces.
const std::string kDocumentEnvelope =
    std::string(R"({"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"c1",)") +
    R"("source":"<Card/>","compiledBlob":")" + kBlob + R"(","compiledSHA256":")" + kDigest +
    R"(","bindings":["b"],"events":["tap"],"widgets":["w1","w2"],"datasets":{"rows":[{"n":1.0}],"title":"T"}})";

// Parses afresh on each call, so a caller can change its copy without affecting another test.
Json envelope() { return Json::parse(kDocumentEnvelope); }

// Replaces a member in place, or appends it if the envelope has none by that name.
Json with(const char* key, Json value) {
    Json json = envelope();
    json[key] = std::move(value);
    return json;
}

// Erasing differs from setting null: the reader then finds no member at all.
Json without(const char* key) {
    Json json = envelope();
    json.erase(key);
    return json;
}

// Turns the outcome into text so that tables can compare it. Another exception type gets a "wrong
// kind: " prefix and a successful read gives "no failure", so neither can pass for an expected
// FormatException message.
std::string formatFailure(const Json& json) {
    try {
        RemoteUiDocument::fromJson(json);
    } catch (const FormatException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong kind: ") + e.what();
    }
    return "no failure";
}

TEST(RemoteUiDocument, RoundTripAndMissingParts) {
    const RemoteUiDocument document = RemoteUiDocument::fromJson(envelope());
    EXPECT_EQ(document.toJson().dump(), kDocumentEnvelope);
    EXPECT_EQ(document.widgets, (std::vector<std::string>{"w1", "w2"}));
    EXPECT_EQ(document.datasets["title"], "T");

    // Lists are always written, datasets only when present.
    Json bare = without("datasets");
    // The three lists are emptied in three ways: bindings is absent, events is null and widgets is
    // an empty array. All three must read as an empty list and be written as [].
    bare.erase("bindings");
    bare["events"] = nullptr;
    bare["widgets"] = Json::array();
    EXPECT_EQ(RemoteUiDocument::fromJson(bare).toJson().dump(),
              std::string(R"({"version":1,"surface":"lineItem.details","widgetApiVersion":2,"compilerVersion":"c1",)") +
                  R"("source":"<Card/>","compiledBlob":")" + kBlob + R"(","compiledSHA256":")" + kDigest +
                  R"(","bindings":[],"events":[],"widgets":[]})");
    // An empty datasets object counts as not present, so it is dropped on writing.
    EXPECT_EQ(RemoteUiDocument::fromJson(with("datasets", Json::object())).toJson().contains("datasets"), false);
}

// Five surfaces with two widget APIs give ten combinations, so no surface is tied to one API.
TEST(RemoteUiDocument, EveryAcceptedSurfaceAndBothWidgetApis) {
    for (const char* surface : {"assessment.summary", "lineItem.details", "assessmentTodo.details",
                                "damageItem.details", "rateCalibration.summary"}) {
        for (int api : {1, 2}) {
            Json json = with("surface", surface);
            json["widgetApiVersion"] = api;
            EXPECT_NO_THROW(RemoteUiDocument::fromJson(json)) << surface << " " << api;
        }
    }
}

// The messages are compared in full, so both the wording and the order of the checks are fixed
// here. A document with several faults must report the one that is checked first.
TEST(RemoteUiDocument, ChecksRunInOrderWithTheirMessages) {
    struct Case {
        const char* label;
        Json json;
        std::string message;
    };
    // Version, widget API and surface are all unsupported here, yet the message may name only the
    // version.
    Json allWrong = with("version", 2);
    allWrong["widgetApiVersion"] = 3;
    allWrong["surface"] = "report.summary";
    // The source is blank and the blob is not Base64. Getting the metadata message shows that the
    // blank check runs before decoding.
    Json blankSourceBadBlob = with("source", " \n\t");
    blankSourceBadBlob["compiledBlob"] = "!!!";
    Json emptyBlob = with("compiledBlob", "");
    emptyBlob["compiledSHA256"] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    // Only the letters a to f change, so this is the same hash value in another spelling. It must
    // still be refused, because the digest is compared as exact text.
    std::string upper = kDigest;
    for (char& c : upper) c = static_cast<char>(g_ascii_toupper(c));

    // Surfaces are matched without trimming or case folding, and the rejected text is echoed as
    // received, which gives the double space in the padded case. For the compiler version a
    // no-break space counts as blank.
    const Case cases[] = {
        {"version first", allWrong, "Unsupported remote UI envelope version 2"},
        {"version 0", with("version", 0), "Unsupported remote UI envelope version 0"},
        {"widget API 3", with("widgetApiVersion", 3), "Unsupported remote UI widget API 3"},
        {"widget API 0", with("widgetApiVersion", 0), "Unsupported remote UI widget API 0"},
        {"other surface", with("surface", "report.summary"), "Unsupported remote UI surface report.summary"},
        {"surface case", with("surface", "Assessment.Summary"), "Unsupported remote UI surface Assessment.Summary"},
        {"surface padded", with("surface", " lineItem.details"), "Unsupported remote UI surface  lineItem.details"},
        {"blank source before blob", blankSourceBadBlob, "Incomplete remote UI document metadata"},
        {"empty compiler", with("compilerVersion", ""), "Incomplete remote UI document metadata"},
        {"no-break-space compiler", with("compilerVersion", "\u00a0"), "Incomplete remote UI document metadata"},
        {"empty blob", emptyBlob, "Compiled remote UI blob is empty"},
        {"upper-case digest", with("compiledSHA256", upper), "Compiled remote UI blob hash does not match"},
        {"other bytes' digest",
         with("compiledSHA256", "3608bca1e44ea6c4d268eb6db02260269892c0b42b86bbf1e77a6fa16c3c9282"),
         "Compiled remote UI blob hash does not match"},
        {"short digest", with("compiledSHA256", "532e2f52"), "Compiled remote UI blob hash does not match"},
        {"digest with blank", with("compiledSHA256", std::string(kDigest) + " "),
         "Compiled remote UI blob hash does not match"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatFailure(c.json), c.message) << c.label;
}

TEST(RemoteUiDocument, BadBase64FailsCleanlyWithTheDecodersError) {
    // g_base64_decode would skip the stray characters and decode something.
    for (const char* blob : {"Y29t!GlsZWQ=", "Y29tcGlsZWQ", "eHk", "eH=k", "e===", "====", "eHk=eHk=", "eH k=",
                             "eHk=\n", "eHk-", "eHk_", "\xc3\xa9Hk="}) {
        // The blobs cover a stray character, absent padding, padding in the wrong place, text
        // after padding, blanks, the URL-style alphabet and non-ASCII bytes. Calling rfind with
        // position 0 tests for a prefix, so the rest of the message is free to vary.
        const std::string message = formatFailure(with("compiledBlob", blob));
        EXPECT_EQ(message.rfind("Invalid Base64", 0), 0u) << blob << ": " << message;
    }
    // The explicit length 4 keeps the zero byte and the k after it. Without it the string would
    // end at the zero byte and the test would see just "eH".
    EXPECT_EQ(formatFailure(with("compiledBlob", std::string("eH\0k", 4))).rfind("Invalid Base64 character", 0), 0u);
}

// Lengths 0 to 11 cover each padding form several times: 3 bytes need none, 4 bytes need two signs
// and 5 bytes need one.
TEST(RemoteUiDocument, StrictDecoderAgreesWithGlibOnValidText) {
    std::string bytes;
    for (int length = 0; length < 12; ++length) {
        gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        const std::vector<std::uint8_t> decoded = decodeBase64Strict(encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), bytes) << encoded;
        // GLib allocates the encoded text, and the caller has to release it with g_free.
        g_free(encoded);
        // The added bytes start at 0xf0, 0xf7 and 0xfe; the fourth is 0x105, which the cast cuts
        // to 0x05. High and low byte values are thus both decoded.
        bytes.push_back(static_cast<char>(0xf0 + length * 7));
    }
    // Plus and slash are the sextets 62 and 63. The bits 111110 111111 111110 111111 regroup into
    // the bytes fb, ff and bf.
    const std::vector<std::uint8_t> highBits = decodeBase64Strict("+/+/");
    EXPECT_EQ(highBits, (std::vector<std::uint8_t>{0xfb, 0xff, 0xbf}));
}

// A required member that is absent is a type error too, as is 1.0 where an integer is expected.
// Nothing is converted, so "1" and true are refused as numbers.
TEST(RemoteUiDocument, WrongTypesAreTypeErrors) {
    const Json cases[] = {
        without("version"),
        with("version", "1"),
        with("version", 1.0),
        with("surface", nullptr),
        without("compiledSHA256"),
        with("source", 5),
        with("widgetApiVersion", true),
        with("widgets", Json::array({1})),
        with("events", "tap"),
        with("datasets", Json::array()),
        Json::array(),
        Json(),
    };
    for (const Json& json : cases) EXPECT_THROW(RemoteUiDocument::fromJson(json), TypeError) << json.dump();
    // The largest unsigned 64-bit value is an integer, so it passes the type check and must fail
    // as an unsupported version. Narrowing it unchecked could turn it into another number.
    EXPECT_THROW(RemoteUiDocument::fromJson(with("version", std::numeric_limits<std::uint64_t>::max())),
                 FormatException);
}

TEST(RemoteUiDocument, HostileDatasetsFailInsteadOfCrashing) {
    Json deep = Json::object();
    Json* cursor = &deep;
    // Each step stores a new object inside the current one and moves down to it. The pointer stays
    // valid because later insertions touch only deeper objects.
    for (int i = 0; i < 5000; ++i) cursor = &((*cursor)["d"] = Json::object());
    EXPECT_THROW(RemoteUiDocument::fromJson(with("datasets", deep)), FormatException);

    std::string deepText = kDocumentEnvelope;
    // The envelope ends in "}}", so two characters before the end is still inside datasets, and
    // the new member lands there. The nesting is given as text, which puts the load on the parser
    // as well.
    deepText.insert(deepText.size() - 2, ",\"x\":" + std::string(200000, '[') + std::string(200000, ']'));
    EXPECT_EQ(tryParseRemoteUiDocument(Json(deepText)), std::nullopt);
}

// Each row passes a value that is either a JSON map or something else, and says whether a document
// must result. Text is parsed first, with surrounding blanks allowed, and has to hold an object,
// not a list around one.
TEST(RemoteUiDocument, TryParseNeverFails) {
    const RemoteUiDocument expected = RemoteUiDocument::fromJson(envelope());
    struct Case {
        const char* label;
        Json value;
        bool gives;
    };
    const Case cases[] = {
        {"map", envelope(), true},
        {"text", Json(kDocumentEnvelope), true},
        {"text with blanks", Json("  " + kDocumentEnvelope + "\n"), true},
        {"null", Json(nullptr), false},
        {"blank text", Json(" \t\n "), false},
        {"empty text", Json(""), false},
        {"not JSON", Json("{version:"), false},
        {"JSON list text", Json("[" + kDocumentEnvelope + "]"), false},
        {"number", Json(5), false},
        {"list", Json::array({envelope()}), false},
        {"no digest", without("compiledSHA256"), false},
        {"digest mismatch", with("compiledSHA256", std::string(64, '0')), false},
        {"bad Base64", with("compiledBlob", "%%%%"), false},
        {"wrong surface", with("surface", "report.summary"), false},
    };
    for (const Case& c : cases) {
        // Starts empty in each round, so a throwing call cannot leave the result of an earlier row
        // behind.
        std::optional<RemoteUiDocument> parsed;
        EXPECT_NO_THROW(parsed = tryParseRemoteUiDocument(c.value)) << c.label;
        EXPECT_EQ(parsed.has_value(), c.gives) << c.label;
        if (parsed) {
            EXPECT_EQ(*parsed, expected) << c.label;
        }
    }

    // A ready document or an optional one may also be passed, as may an AnyValue holding a map or
    // text. An empty optional and an empty AnyValue both give no document.
    EXPECT_EQ(tryParseRemoteUiDocument(expected), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(std::optional<RemoteUiDocument>()), std::nullopt);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue::fromJson(envelope())), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue(kDocumentEnvelope)), expected);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue(3)), std::nullopt);
    EXPECT_EQ(tryParseRemoteUiDocument(AnyValue()), std::nullopt);
}

}  // namespace
