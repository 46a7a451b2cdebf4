/*
 * Checks the payload factories against tables of small changes: a fixture supplies a valid
 * payload, a row spoils it, and the row's expected text must equal the exception message exactly.
 * Since messages are compared in full, the tables also fix which rule speaks first when several
 * could. The later tests cover what a validated payload offers afterwards: independence from its
 * input, edit constraints, the colour scheme copy. Navigation and report styles are tested on
 * their own, without payloads.
 */
#include "app/services/report_renderer/render_payloads.h"
#include "app/services/report_renderer/tests/payload_fixtures.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quillory {
namespace {

using render_testing::reportPayloadJson;
using vondi::Json;

// The parentheses keep this apart from the messages the tables expect, so success and failure can
// share one string comparison.
constexpr const char* kAccepted = "(accepted)";

// Turns a factory call into text that can be compared. A vondi::FormatException gives its bare
// message; another standard exception gets a prefix, so a failure of the wrong type cannot match a
// row even when its wording does. Exceptions outside std::exception pass through and fail the test
// in GoogleTest.
template <typename Factory>
std::string outcome(Factory&& make) {
    try {
        make();
        return kAccepted;
    } catch (const vondi::FormatException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(other exception) ") + e.what();
    }
}

// One table line: the change is applied to a valid payload, and the expected text is either
// kAccepted or the full message.
struct Row {
    std::string label;
    std::function<void(Json&)> change;
    std::string expected;
};

// Runs each row twice, through an lvalue and through a temporary. ReportRenderPayload has a
// separate overload for the temporary; for the other kinds it binds to the const reference, so
// both runs take the same path there.
template <typename Kind>
void runRows(const Json& valid, const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        // A fresh copy per row, so that one row's change cannot leak into the next.
        Json json = valid;
        row.change(json);
        EXPECT_EQ(outcome([&] { (void)Kind::fromJson(json); }), row.expected) << row.label;
        // A reply moved in is held to the same rules.
        EXPECT_EQ(outcome([&] { (void)Kind::fromJson(Json(json)); }), row.expected) << row.label << " (moved)";
    }
}

std::string digest(const std::string& text) { return renderPayloadDigest(text); }

// Report templates give this message too when a metadata value is not text.
const std::string kReportMeta = "HTML render payload metadata is invalid";
const std::string kReportKeys = "HTML render payload has unsupported fields";

// Wrong key sets and wrong values have different messages, and the digest has a third. The uid
// rows mark the length limit: "0x" plus 126 digits is 128 characters and passes, while 127 digits
// make 129 and fail. An empty assessmentUid is allowed, though a reportUid needs at least one
// digit after "0x".
TEST(ReportRenderPayloadTest, KeyAndHeaderRules) {
    const Json valid = reportPayloadJson({"<h1>A</h1>\n", "<p>B</p>"});
    runRows<ReportRenderPayload>(
        valid, {
                   {"valid", [](Json&) {}, kAccepted},
                   {"no reportUid", [](Json& j) { j.erase("reportUid"); }, kReportKeys},
                   {"no defaultTemplate", [](Json& j) { j.erase("defaultTemplate"); }, kReportKeys},
                   {"unknown key", [](Json& j) { j["css"] = "x"; }, kReportKeys},
                   {"optional keys", [](Json& j) {
                        // Three shapes at once: an object for the theme, a list for the layout,
                        // and a map of texts for the metadata.
                        j["theme"] = Json::object({{"a", 1}});
                        j["layout"] = Json::array({1});
                        j["metadata"] = Json::object({{"k", "v"}});
                    }, kAccepted},
                   {"reportUid not a uid", [](Json& j) { j["reportUid"] = "r1"; }, kReportMeta},
                   {"reportUid bare 0x", [](Json& j) { j["reportUid"] = "0x"; }, kReportMeta},
                   {"reportUid upper hex", [](Json& j) { j["reportUid"] = "0xABCdef"; }, kAccepted},
                   {"reportUid 128", [](Json& j) { j["reportUid"] = "0x" + std::string(126, 'a'); }, kAccepted},
                   {"reportUid 129", [](Json& j) { j["reportUid"] = "0x" + std::string(127, 'a'); }, kReportMeta},
                   {"assessmentUid empty", [](Json& j) { j["assessmentUid"] = ""; }, kAccepted},
                   {"assessmentUid 0xZZ", [](Json& j) { j["assessmentUid"] = "0xZZ"; }, kReportMeta},
                   {"assessmentUid number", [](Json& j) { j["assessmentUid"] = 5; }, kReportMeta},
                   {"markdown x", [](Json& j) { j["markdown"] = "x"; }, kReportMeta},
                   {"contentFormat html", [](Json& j) { j["contentFormat"] = "html"; }, kReportMeta},
                   {"digest upper case", [](Json& j) {
                        // The digits still stand for the same hash, so the expected metadata
                        // message shows that the form is checked before the hash is compared.
                        std::string d = j["bodySha256"].get<std::string>();
                        for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                        j["bodySha256"] = d;
                    }, kReportMeta},
                   {"defaultTemplate empty", [](Json& j) { j["defaultTemplate"] = ""; }, kReportMeta},
                   {"html a number", [](Json& j) { j["html"] = 5; }, kReportMeta},
                   {"wrong digest", [](Json& j) { j["bodySha256"] = digest("other"); },
                    "HTML render payload body hash is invalid"},
                   {"header before digest", [](Json& j) {
                        // Two faults in one payload: the header message must win over the hash
                        // message.
                        j["markdown"] = "x";
                        j["bodySha256"] = digest("other");
                    }, kReportMeta},
                   {"metadata number value", [](Json& j) { j["metadata"] = Json::object({{"k", 1}}); }, kReportMeta},
                   {"metadata a list", [](Json& j) { j["metadata"] = Json::array(); }, kReportMeta},
                   {"metadata null", [](Json& j) { j["metadata"] = nullptr; }, kAccepted},
                   {"programmeStale text", [](Json& j) { j["programmeStale"] = "true"; },
                    "Programme stale flag must be a boolean"},
                   {"programmeStale null", [](Json& j) { j["programmeStale"] = nullptr; }, kAccepted},
               });

    // No HTML at all: the empty text's digest, no anchors, and nothing to show.
    Json empty = reportPayloadJson({});
    // The digest stays valid through both changes below, because null and a missing key both read
    // as the empty text.
    empty["html"] = nullptr;
    const auto payload = ReportRenderPayload::fromJson(empty);
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(payload.html(), "");
    empty.erase("html");
    EXPECT_TRUE(ReportRenderPayload::fromJson(empty).isEmpty());
    // A list in place of the object is reported as a wrong key set, not as a JSON type error.
    EXPECT_EQ(outcome([] { (void)ReportRenderPayload::fromJson(Json::array()); }), kReportKeys);
}

// Summaries are stricter than reports: "html" must be present and not null, and a wrong digest
// falls under the general metadata message. Key, metadata and edit rules each have their own text,
// while anchor and media faults use the wording shared with reports.
TEST(SummaryHtmlRenderPayloadTest, Rules) {
    const std::string meta = "Summary HTML render payload metadata is invalid";
    const std::string edit = "Summary HTML render payload edit metadata is invalid";
    const std::string keys = "Summary HTML render payload has unsupported fields";
    runRows<SummaryHtmlRenderPayload>(
        render_testing::summaryPayloadJson(),
        {
            {"valid", [](Json&) {}, kAccepted},
            {"not editable", [](Json& j) { j.erase("editKind"), j.erase("anchors"); }, kAccepted},
            {"no html", [](Json& j) { j.erase("html"); }, keys},
            {"extra key", [](Json& j) { j["theme"] = "dark"; }, keys},
            {"credential in media", [](Json& j) { j["media"] = Json::object({{"token", 1}}); }, keys},
            {"unknown kind", [](Json& j) { j["documentKind"] = "summary"; }, meta},
            {"assessment summary of another", [](Json& j) { j["assessmentUid"] = "0xb3"; }, meta},
            {"record summary of another", [](Json& j) {
                 // A record summary may name an assessment other than its document, which an
                 // assessment summary may not. The edit keys have to go as well, because this kind
                 // is refused with them.
                 j["documentKind"] = "record-summary";
                 j["assessmentUid"] = "0xb3";
                 j.erase("editKind"), j.erase("anchors");
             }, kAccepted},
            {"html null", [](Json& j) { j["html"] = nullptr; }, meta},
            {"wrong digest", [](Json& j) { j["bodySha256"] = digest("other"); }, meta},
            {"record summary with edit keys", [](Json& j) { j["documentKind"] = "record-summary"; }, edit},
            {"editKind null without anchors", [](Json& j) {
                 // A null editKind still counts as present, so this fails where leaving out both
                 // keys passes.
                 j["editKind"] = nullptr;
                 j.erase("anchors");
             }, edit},
            {"anchors without editKind", [](Json& j) { j.erase("editKind"); }, edit},
            {"other editKind", [](Json& j) { j["editKind"] = "report-template"; }, edit},
            {"empty anchors", [](Json& j) { j["anchors"] = Json::array(); }, "Non-empty HTML payload requires anchors"},
            {"bad media", [](Json& j) { j["media"] = 1; }, "HTML render payload media is invalid"},
        });
}

// This kind lists the offending keys after its message. A credential key inside metadata gets the
// message without a list, since no top-level key is unexpected or missing.
TEST(ReportTemplateHtmlRenderPayloadTest, RulesAndMessagePieces) {
    const std::string keys = "Report template HTML payload has unsupported fields";
    runRows<ReportTemplateHtmlRenderPayload>(
        render_testing::templatePayloadJson(),
        {
            {"valid", [](Json&) {}, kAccepted},
            {"two extra, no html", [](Json& j) {
                 // Added in reverse order on purpose: the message must list names sorted, extraA
                 // before extraB. The missing keys further down are sorted too, bodySha256 before
                 // documentUid.
                 j["extraB"] = 1;
                 j["extraA"] = 2;
                 j.erase("html");
             }, keys + " (unexpected: [extraA, extraB]) (missing: [html])"},
            {"credential key alone", [](Json& j) { j["metadata"] = Json::object({{"accessToken", "x"}}); }, keys},
            {"only missing", [](Json& j) { j.erase("documentUid"), j.erase("bodySha256"); },
             keys + " (missing: [bodySha256, documentUid])"},
            {"other kind", [](Json& j) { j["documentKind"] = "report"; },
             "Report template HTML payload metadata is invalid"},
            {"wrong digest", [](Json& j) { j["bodySha256"] = digest("x"); },
             "Report template HTML payload metadata is invalid"},
            {"editKind alone", [](Json& j) { j.erase("anchors"); },
             "Report template HTML payload edit metadata is invalid"},
            {"other editKind", [](Json& j) { j["editKind"] = "assessment-summary"; },
             "Report template HTML payload edit metadata is invalid"},
            {"metadata number", [](Json& j) { j["metadata"] = Json::object({{"k", 1}}); }, kReportMeta},
        });
}

// The key set is exact here: even a null "media", which a report accepts, is one key too many.
TEST(CalibrationHtmlRenderPayloadTest, ExactKeysAndBlankHtml) {
    const std::string keys = "Calibration HTML render payload has unsupported fields";
    const std::string meta = "Calibration HTML render payload metadata is invalid";
    runRows<CalibrationHtmlRenderPayload>(render_testing::calibrationPayloadJson(),
                                          {
                                              {"valid", [](Json&) {}, kAccepted},
                                              {"sixth key", [](Json& j) { j["media"] = nullptr; }, keys},
                                              {"a key missing", [](Json& j) { j.erase("contentFormat"); }, keys},
                                              {"blank html", [](Json& j) {
                                                   // The digest is worked out again for the blank text,
                                                   // so that blankness is the only fault left to
                                                   // refuse.
                                                   j["html"] = " \n ";
                                                   j["bodySha256"] = digest(" \n ");
                                               }, meta},
                                              {"other kind", [](Json& j) { j["documentKind"] = "report"; }, meta},
                                          });
    // fromDocument works out the digest itself, and its uid and HTML must pass the same rules:
    // "d4" lacks the "0x", and two spaces count as blank.
    EXPECT_EQ(CalibrationHtmlRenderPayload::fromDocument("0xd4", "<p>x</p>").json()["bodySha256"], digest("<p>x</p>"));
    EXPECT_EQ(outcome([] { (void)CalibrationHtmlRenderPayload::fromDocument("d4", "<p>x</p>"); }), meta);
    EXPECT_EQ(outcome([] { (void)CalibrationHtmlRenderPayload::fromDocument("0xd4", "  "); }), meta);
}

// Pairs names that must be caught with near misses that must not, such as "authorization_header"
// against "authorizationHeader". Each name is tried alone and then inside a payload, where a hit
// is reported as an unsupported field.
TEST(RenderPayloadCredentialRule, KeysAtAnyDepth) {
    const struct {
        const char* key;
        bool refused;
    } keys[] = {
        {"accessToken", true},   {"X-Auth-Token", true},        {"refresh-token", true}, {"authorization_header", true},
        {"Authentication", true}, {"JWT", true},                {"id_token", true},      {"tokens", false},
        {"authorizationHeader", false}, {"author", false},     {"authenticationx", false},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(isCredentialLikeKey(k.key), k.refused) << k.key;
        Json json = reportPayloadJson();
        // Buries the key under a and b, so a check that looks only at the top of the theme would
        // miss it.
        json["theme"] = Json::object({{"a", Json::object({{"b", Json::object({{k.key, 1}})}})}});
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(json); }), k.refused ? kReportKeys : kAccepted)
            << "three levels deep in theme: " << k.key;
        // Without this, the key still in the theme would decide the result and the layout would go
        // untested.
        json.erase("theme");
        // The number ahead of the object makes the search pass a plain value before it reaches the
        // key.
        json["layout"] = Json::array({1, Json::object({{k.key, "x"}})});
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(json); }), k.refused ? kReportKeys : kAccepted)
            << "inside a layout array: " << k.key;
    }
}

TEST(RenderPayloadAnchors, ListRules) {
    const std::string invalid = "HTML render payload anchor is invalid";
    const std::string mismatch = "HTML render payload anchor does not match its body range";
    // The explicit return type matters: without it the lambda would return a copy, and the rows'
    // changes would be lost.
    const auto at = [](Json& j, std::size_t i) -> Json& { return j["anchors"][i]; };
    // In the length rows "block-1" has 7 characters, so 121 zeros reach the limit of 128 and 122
    // go over it. Byte and line values must be JSON integers, so 11.0 fails even though it equals
    // 11. The huge end, 2 to the power 63, is one more than a signed 64-bit integer can hold.
    runRows<ReportRenderPayload>(
        reportPayloadJson({"<h1>A</h1>\n", "<p>B</p>"}),
        {
            {"no anchors", [](Json& j) { j.erase("anchors"); }, "HTML render payload is missing anchors"},
            {"null anchors", [](Json& j) { j["anchors"] = nullptr; }, "HTML render payload is missing anchors"},
            {"empty anchors", [](Json& j) { j["anchors"] = Json::array(); }, "Non-empty HTML payload requires anchors"},
            {"anchors an object", [](Json& j) { j["anchors"] = Json::object(); }, "HTML render payload anchors are invalid"},
            {"second starts a byte early", [&](Json& j) { at(j, 1)["startByte"] = 10; }, invalid},
            {"index off by one", [&](Json& j) { at(j, 1)["index"] = 2; }, invalid},
            {"duplicate anchor", [&](Json& j) { at(j, 1)["anchor"] = "block-1"; }, invalid},
            {"block-0", [&](Json& j) { at(j, 0)["anchor"] = "block-0"; }, invalid},
            {"block-01", [&](Json& j) { at(j, 0)["anchor"] = "block-01"; }, invalid},
            {"stored id upper case", [&](Json& j) { at(j, 0)["anchor"] = "0ABCDEF1"; }, invalid},
            {"stored id", [&](Json& j) { at(j, 0)["anchor"] = "0abcdef1"; }, kAccepted},
            {"128 characters", [&](Json& j) { at(j, 0)["anchor"] = "block-1" + std::string(121, '0'); }, kAccepted},
            {"129 characters", [&](Json& j) { at(j, 0)["anchor"] = "block-1" + std::string(122, '0'); }, invalid},
            {"an eighth key", [&](Json& j) { at(j, 0)["note"] = "x"; }, invalid},
            {"a key missing", [&](Json& j) { at(j, 0).erase("index"); }, invalid},
            {"not an object", [&](Json& j) { at(j, 0) = "block-1"; }, invalid},
            {"startByte 3.0", [&](Json& j) { at(j, 1)["startByte"] = 11.0; }, invalid},
            {"startLine a real", [&](Json& j) { at(j, 1)["startLine"] = 2.0; }, invalid},
            {"empty range", [&](Json& j) { at(j, 1)["endByte"] = 11; }, invalid},
            {"past the end", [&](Json& j) { at(j, 1)["endByte"] = 20; }, invalid},
            {"negative start", [&](Json& j) { at(j, 0)["startByte"] = -1; }, invalid},
            {"huge end", [&](Json& j) { at(j, 1)["endByte"] = std::uint64_t(1) << 63; }, invalid},
            {"lines backwards", [&](Json& j) { at(j, 1)["startLine"] = 1; }, invalid},
            {"digest form", [&](Json& j) { at(j, 0)["blockSha256"] = "abc"; }, invalid},
            {"wrong endLine", [&](Json& j) { at(j, 1)["endLine"] = 3; }, mismatch},
            {"wrong block digest", [&](Json& j) { at(j, 1)["blockSha256"] = digest("<p>C</p>"); }, mismatch},
        });

    // Blocks that share a line: the second starts at the first's end byte and line.
    EXPECT_EQ(outcome([] { (void)ReportRenderPayload::fromJson(reportPayloadJson({"<b>A</b>", "<i>B</i>"})); }),
              kAccepted);

    // A range that starts inside "é".
    Json split = reportPayloadJson({"\xC3\xA9", "<p>x</p>"});
    // The letter takes bytes 0 and 1, so the range 1 to 2 is not empty and lies within the text;
    // what is wrong is that it starts on a continuation byte.
    split["anchors"][0]["startByte"] = 1;
    EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(split); }),
              "HTML render payload anchor splits a UTF-8 sequence");

    // Every line break form puts the next block on line 2.
    for (const std::string breakForm : {"\r\n", "\r", "\n"}) {
        Json json = reportPayloadJson({"<h1>A</h1>" + breakForm, "<p>B</p>"});
        ASSERT_EQ(json["anchors"][1]["startLine"], Json(2));
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(json); }), kAccepted);
        // Both values move to 1 so that the line numbers still run in order. Only counting the
        // breaks in the HTML can then show the fault, hence the mismatch message.
        json["anchors"][1]["startLine"] = 1;
        json["anchors"][0]["endLine"] = 1;
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(json); }), mismatch);
    }
}

// Names have to be unique but need not match their places: "block-2" followed by "block-1" is
// accepted. The refused rows repeat a name at neighbouring and at distant places, for numbered
// names, stored ids and a long name alike.
TEST(RenderPayloadAnchors, RepeatsAreRefusedWhateverTheNaming) {
    const std::string invalid = "HTML render payload anchor is invalid";
    // A valid name of 37 characters, well under the limit, so its row can fail only because the
    // name is repeated.
    const std::string longName = "block-1" + std::string(30, '0');
    const struct {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {{"block-1", "block-2", "block-3"}, kAccepted},
        {{"block-2", "block-1", "block-3"}, kAccepted},
        {{"block-1", "0abcdef1", "block-3"}, kAccepted},
        {{"block-2", "block-2", "block-3"}, invalid},  // named for its own place, after another took that name
        {{"block-1", "block-1", "block-3"}, invalid},  // an earlier place's name
        {{"block-3", "block-2", "block-3"}, invalid},
        {{"0abcdef1", "block-2", "0abcdef1"}, invalid},
        {{longName, "block-2", longName}, invalid},
    };
    for (const auto& c : cases) {
        Json json = reportPayloadJson({"<p>A</p>", "<p>B</p>", "<p>C</p>"});
        // Only names change; ranges, lines and digests stay correct and cannot cause the refusal.
        for (std::size_t i = 0; i < c.names.size(); ++i) json["anchors"][i]["anchor"] = c.names[i];
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(json); }), c.expected)
            << c.names[0] << " " << c.names[1] << " " << c.names[2];
    }
}

// The fixture hashes whatever bytes it is given, so the digests match even for broken text and the
// encoding is the only thing left to refuse.
TEST(RenderPayloadAnchors, BlocksMustBeStrictUtf8) {
    const std::string split = "HTML render payload anchor splits a UTF-8 sequence";
    std::string accents;
    // Six bytes per round, 120 in all, which spreads two-byte letters through a long stretch of
    // ASCII.
    for (int i = 0; i < 20; ++i) accents += "caf\xC3\xA9 ";
    // The refused rows cover different ways to break UTF-8: C0 AF is a two-byte form of "/", ED A0
    // 80 would be U+D800, and F4 90 80 80 would be U+110000. The NUL row passes its length, 3 + 8
    // + 1 + 8 + 4 = 24, because the string would otherwise end at the NUL. It is refused although
    // NUL is valid UTF-8.
    const struct {
        const char* label;
        std::string block;
        std::string expected;
    } cases[] = {
        {"accents across long runs", "<p>" + accents + "</p>", kAccepted},
        {"four-byte sequence", "<p>roof \xF0\x9F\x8F\xA0 done, signed off</p>", kAccepted},
        {"lead byte cut short", "<p>abcdefgh\xC3</p>", split},
        {"lone continuation", "<p>abcdefgh\x80ijklmnop</p>", split},
        {"overlong slash", "<p>\xC0\xAF overlong</p>", split},
        {"surrogate half", "<p>\xED\xA0\x80 surrogate</p>", split},
        {"beyond U+10FFFF", "<p>\xF4\x90\x80\x80 too high</p>", split},
        {"NUL byte", std::string("<p>abcdefgh\0ijklmnop</p>", 24), split},
    };
    // The heading takes bytes 0 to 10, so the block under test is not the first and starts at byte
    // 10.
    for (const auto& c : cases) {
        EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(reportPayloadJson({"<h1>T</h1>", c.block})); }),
                  c.expected)
            << c.label;
    }
}

// The limit is inclusive: 10000 anchors pass and 10001 fail. The message is the one for the list
// as a whole, not for a single anchor.
TEST(RenderPayloadAnchors, CountCap) {
    std::vector<std::string> blocks(10000, "<p>x</p>");
    const Json full = reportPayloadJson(blocks);
    EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(full); }), kAccepted);
    blocks.push_back("<p>y</p>");
    EXPECT_EQ(outcome([&] { (void)ReportRenderPayload::fromJson(reportPayloadJson(blocks)); }),
              "HTML render payload anchors are invalid");
}

// Media is optional, but once given its groups, items and value types are all checked. Fonts need
// their licenceBasis, while an image item may be empty. A size has to be an integer, so 12 passes
// and 12.0 does not.
TEST(RenderPayloadMedia, Catalogue) {
    const std::string invalid = "HTML render payload media is invalid";
    // Returns a row's change function. The value is captured by copy because the function is
    // called later, when the parameter no longer exists.
    const auto media = [](Json value) { return [value](Json& j) { j["media"] = value; }; };
    const Json font = Json::object({{"family", "Inter"}, {"source", "library"}, {"licenseBasis", "OFL"}});
    Json fontWithoutLicence = font;
    fontWithoutLicence.erase("licenseBasis");
    // Wraps one item as group, then item id, then fields, which is the nesting the catalogue
    // expects.
    const auto group = [](const char* name, Json item) {
        return Json::object({{name, Json::object({{"item-1", std::move(item)}})}});
    };
    runRows<ReportRenderPayload>(
        reportPayloadJson(),
        {
            {"null", media(nullptr), kAccepted},
            {"font", media(group("libraryFonts", font)), kAccepted},
            {"font without licenseBasis", media(group("libraryFonts", fontWithoutLicence)), invalid},
            {"empty image item", media(group("assessmentImages", Json::object())), kAccepted},
            {"full item", media(group("libraryMedia", Json::object({{"signedUrl", "https://x"}, {"contentType", "image/png"},
                                                                     {"name", "n"}, {"size", 12}}))),
             kAccepted},
            {"size as text", media(group("assessmentImages", Json::object({{"size", "12"}}))), invalid},
            {"size 12.0", media(group("assessmentImages", Json::object({{"size", 12.0}}))), invalid},
            {"name a number", media(group("assessmentFiles", Json::object({{"name", 3}}))), invalid},
            {"font key outside fonts", media(group("assessmentPages", Json::object({{"family", "x"}}))), invalid},
            {"unknown group", media(group("videos", Json::object())), invalid},
            {"group a list", media(Json::object({{"assessmentImages", Json::array()}})), invalid},
            {"item a text", media(group("assessmentImages", "x")), invalid},
            {"media a number", media(5), invalid},
        });
}

// A payload must not follow later changes to the JSON it was made from, and identity goes by the
// shared JSON object rather than by equal content.
TEST(HtmlRenderPayloadTest, DeepCopyAndIdentity) {
    Json input = reportPayloadJson();
    input["metadata"] = Json::object({{"k", "v"}});
    const auto payload = ReportRenderPayload::fromJson(input);
    const Json before = payload.json();
    // The changes are made below the top level, where a shallow copy would still share its data
    // with the input.
    input["metadata"]["k"] = "changed";
    input["anchors"][0]["anchor"] = "block-9";
    EXPECT_EQ(payload.json(), before);

    const auto again = ReportRenderPayload::fromJson(reportPayloadJson());
    const auto other = ReportRenderPayload::fromJson(reportPayloadJson());
    // Equal content from two factory calls still counts as two different objects.
    EXPECT_FALSE(HtmlRenderPayload::sameObject(again, other));
    // Has to be a real copy: a reference would compare the payload with itself and prove nothing.
    const auto copy = again;  // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_TRUE(HtmlRenderPayload::sameObject(again, copy));
}

// A constraint pairs the payload's own uid with the requested anchor. An anchor the payload lacks
// gives no constraint, and neither does a payload without edit keys.
TEST(HtmlRenderPayloadTest, ConstraintForAnchor) {
    Json report = reportPayloadJson({"<h1>A</h1>", "<p>B</p>"});
    const auto payload = ReportRenderPayload::fromJson(report);
    // Stops the test here if there is no value, because the next check dereferences the optional.
    ASSERT_TRUE(payload.constraintForAnchor("block-2"));
    EXPECT_EQ(payload.constraintForAnchor("block-2")->toJson(),
              Json::object({{"reportUid", "0xa1"}, {"blockId", "block-2"}}));
    EXPECT_FALSE(payload.constraintForAnchor("block-3"));

    const auto summary = SummaryHtmlRenderPayload::fromJson(render_testing::summaryPayloadJson());
    EXPECT_TRUE(summary.isEditable());
    EXPECT_EQ(summary.constraintForAnchor("block-1")->toJson(),
              Json::object({{"assessmentUid", "0xb2"}, {"blockId", "block-1"}}));
    // Passing false leaves out both edit keys, so although the HTML has a block there is nothing
    // to anchor an edit to.
    const auto plainSummary = SummaryHtmlRenderPayload::fromJson(render_testing::summaryPayloadJson({"<p>S</p>"}, false));
    EXPECT_FALSE(plainSummary.isEditable());
    EXPECT_FALSE(plainSummary.constraintForAnchor("block-1"));

    const auto templ = ReportTemplateHtmlRenderPayload::fromJson(render_testing::templatePayloadJson());
    // The fixture carries no separate template field, so this uid comes from documentUid; the
    // constraint then gives it out as templateId.
    EXPECT_EQ(templ.templateUid(), "0xc3");
    EXPECT_EQ(templ.constraintForAnchor("block-1")->toJson(),
              Json::object({{"templateId", "0xc3"}, {"blockId", "block-1"}}));
    EXPECT_FALSE(ReportTemplateHtmlRenderPayload::fromJson(render_testing::templatePayloadJson({"<p>T</p>"}, false))
                     .constraintForAnchor("block-1"));
}

// Compares the key order as well as the content, so a JSON type or a copy that reordered the keys
// would fail here.
TEST(HtmlRenderPayloadTest, ColorSchemeComesLast) {
    const auto payload = ReportRenderPayload::fromJson(reportPayloadJson());
    const Json pushed = reportRendererPayloadJsonWithColorScheme(payload, "dark");
    std::vector<std::string> keys;
    for (const auto& [key, value] : pushed.items()) keys.emplace_back(key);
    std::vector<std::string> expected;
    for (const auto& [key, value] : payload.json().items()) expected.emplace_back(key);
    expected.push_back("colorScheme");
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(pushed["colorScheme"], "dark");
    // The scheme goes into a separate value. The payload's JSON is shared by its copies, so adding
    // the key in place would show up in all of them.
    EXPECT_FALSE(payload.json().contains("colorScheme"));
}

// Scheme, host, port and path must all match the page, while query and fragment may differ or be
// absent. Hosts are compared as written, so "localhost" does not stand in for 127.0.0.1. Of the
// about: addresses, about:config shows that the prefix alone is not enough.
TEST(RendererNavigation, OnlyItsOwnDocument) {
    const std::string page = "http://127.0.0.1:4000/html-host.html?assetRev=20260830-1&embedded=1&nativeHost=1";
    const struct {
        const char* target;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1:4000/html-host.html?assetRev=2", true},
        {"http://127.0.0.1:4000/html-host.html#block-3", true},
        {"http://127.0.0.1:4000/html-host.html", true},
        {"http://127.0.0.1:4001/html-host.html?assetRev=20260830-1", false},
        {"http://127.0.0.1:4000/x.html", false},
        {"http://localhost:4000/html-host.html", false},
        {"https://127.0.0.1:4000/html-host.html", false},
        {"about:blank", true},
        {"about:srcdoc", true},
        {"about:config", false},
        {"not an address", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isAllowedNativeReportRendererNavigation(c.target, page), c.allowed) << c.target;
}

// Three list entries give two sections: the number 3 is dropped without an error, and the entry
// after it moves up to index 1.
TEST(ReportStyleTest, SectionsReadKeyAndTitle) {
    const auto style = ReportStyle::fromJson(Json::parse(
        R"({"id":"s1","source":"system","sections":[{"key":"intro","title":"Introduction"},3,{"title":"Only"}]})"));
    // Guards the indexing below, which would read past the end if fewer sections came back.
    ASSERT_EQ(style.sections.size(), 2u);
    EXPECT_EQ(style.sections[0].key, "intro");
    EXPECT_EQ(style.sections[0].title, "Introduction");
    // A missing key reads as the empty text, and the section is kept for its title.
    EXPECT_EQ(style.sections[1].key, "");
    EXPECT_EQ(style.sections[1].title, "Only");
}

}  // namespace
}  // namespace quillory
