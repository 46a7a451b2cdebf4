/*
 * Checks the JSON form of measurements and the records around them: calculation steps, source
 * anchors, references, line item links and findings. Most tests read text, write it back and
 * compare the exact output, which fixes key order, number form and which empty members are left
 * out. Reading is lenient about stray elements in several lists but throws when a member itself
 * has the wrong type. Further tests cover the depth limit on nested records and the walk that
 * lists a measurement with its sources.
 */
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/tests/record_fixtures.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vondi;

namespace {

// Keeps list order, repeats and empty ids, which the chain checks depend on.
std::vector<std::string> ids(const std::vector<AssessmentMeasurement>& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id);
    return out;
}

TEST(AssessmentMeasurement, FullRecordRoundTripsByteForByte) {
    const std::string wire = kFullMeasurementText;
    AssessmentMeasurement m = AssessmentMeasurement::fromJson(Json::parse(wire));
    // The fixture text has to stay in the writer's key order, because the output is compared byte
    // for byte.
    EXPECT_EQ(m.toJson().dump(), wire);
    ASSERT_EQ(m.sourceAnchors.size(), 1u);
    EXPECT_EQ(m.sourceAnchors[0].kind, SourceAnchorKind::pdfAnnotation);
    EXPECT_EQ(m.sourceAnchors[0].fileName, "plan.pdf");
    EXPECT_EQ(m.steps[0].steps[0].ref, "a1");
}

TEST(AssessmentMeasurement, DefaultsAndNumberForms) {
    // Missing value is 0 and always written as a real; label and unit always, identityKey only when set.
    EXPECT_EQ(AssessmentMeasurement::fromJson(Json::object()).toJson().dump(),
              R"({"id":"","label":"","value":0.0,"unit":""})");
    // A null id or label reads like an absent one. Confidence is cut to a whole number, so 87.9
    // gives 87 and not 88, while the value 5 becomes the real 5.0.
    EXPECT_EQ(AssessmentMeasurement::fromJson(Json::parse(R"({"id":null,"label":null,"value":5,"confidence":87.9})"))
                  .toJson()
                  .dump(),
              R"({"id":"","label":"","value":5.0,"unit":"","confidence":87})");
    // Steps follow the same number rule, and a null step list reads as empty and is not written.
    EXPECT_EQ(QuantityStep::fromJson(Json::parse(R"({"value":2,"steps":null})")).toJson().dump(),
              R"({"kind":"","value":2.0})");
}

TEST(AssessmentMeasurement, SkipsStrayElements) {
    // Elements of the wrong JSON type are skipped and the rest keep their order: of 1, an object
    // and "x", one step remains. An object that is itself malformed still fails the read, as the
    // next test shows.
    AssessmentMeasurement m = AssessmentMeasurement::fromJson(Json::parse(
        R"({"steps":[1,{"kind":"number"},"x"],"sourceAnchors":[null,{"id":"s"}],)"
        R"("derivedFromUIDs":["a",2,"b",null],"derivedFrom":[[],{"id":"d"}]})"));
    ASSERT_EQ(m.steps.size(), 1u);
    EXPECT_EQ(m.steps[0].kind, "number");
    ASSERT_EQ(m.sourceAnchors.size(), 1u);
    EXPECT_EQ(m.derivedFromUIDs, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(ids(m.derivedFrom), (std::vector<std::string>{"d"}));
    // Null counts as an empty list, but a text in place of the list is an error.
    EXPECT_EQ(QuantityStep::listFromJson(Json(nullptr)).size(), 0u);
    EXPECT_THROW(QuantityStep::listFromJson(Json("x")), TypeError);
}

TEST(AssessmentMeasurement, WrongTypesFailTheRead) {
    // Two cases need care. In normalizedBounds a text among the numbers fails the read instead of
    // being skipped. With pageId null the nested pdfPage is consulted, so its numeric id is found
    // and refused.
    const char* typeErrors[] = {
        R"({"id":1})",
        R"({"value":"5"})",
        R"({"unit":false})",
        R"({"confidence":"high"})",
        R"({"steps":{}})",
        R"({"steps":[{"kind":3}]})",
        R"({"sourceAnchors":"s"})",
        R"({"derivedFromUIDs":"m2"})",
        R"({"derivedFrom":{"id":"x"}})",
        R"({"derivedFrom":[{"label":[]}]})",
        R"({"sourceAnchors":[{"normalizedBounds":[0.1,"0.2"]}]})",
        R"({"sourceAnchors":[{"normalizedBounds":0.1}]})",
        R"({"sourceAnchors":[{"pdfPage":"p1"}]})",
        R"({"sourceAnchors":[{"pageId":null,"pdfPage":{"id":7}}]})",
        R"({"sourceAnchors":[{"cadLayers":{}}]})",
        R"([])",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(AssessmentMeasurement::fromJson(Json::parse(json)), TypeError) << json;
    }
    // A whole number out of any integer's range is refused, not cast.
    EXPECT_THROW(AssessmentMeasurement::fromJson(Json::parse(R"({"confidence":1e300})")), FormatException);
    // The range check also covers negative numbers and the anchor's page number.
    EXPECT_THROW(SourceAnchor::fromJson(Json::parse(R"({"pageNumber":-1e300})")), FormatException);
}

TEST(AssessmentMeasurement, HostileNestingFailsInsteadOfOverflowing) {
    Json deepMeasurement = Json::object();
    Json deepStep = Json::object();
    // Both trees grow from the innermost object outwards, each pass wrapping what exists so far in
    // one more level, 5000 in all.
    for (int i = 0; i < 5000; ++i) {
        Json m = Json::object();
        m["derivedFrom"] = Json::array({std::move(deepMeasurement)});
        deepMeasurement = std::move(m);
        Json s = Json::object();
        s["steps"] = Json::array({std::move(deepStep)});
        deepStep = std::move(s);
    }
    // Measurements and steps recurse through different members, so each reader needs its own proof
    // that it stops with an exception before the stack runs out.
    EXPECT_THROW(AssessmentMeasurement::fromJson(deepMeasurement), FormatException);
    EXPECT_THROW(QuantityStep::fromJson(deepStep), FormatException);
    // The depth count unwinds: a flat read still works afterwards.
    EXPECT_NO_THROW(AssessmentMeasurement::fromJson(Json::parse(R"({"derivedFrom":[{"id":"b"}]})")));
}

TEST(AssessmentMeasurement, ChainListsEachSourceOnceDepthFirst) {
    AssessmentMeasurement b("B");
    AssessmentMeasurement c("C");
    // Sources are held by value, so c must get its own source before a copies c; a later change to
    // c would not reach a.
    c.derivedFrom = {b};
    AssessmentMeasurement a("A");
    a.derivedFrom = {b, c};
    // B is listed as a direct source of A, so it is skipped when the walk meets it again below C.
    EXPECT_EQ(ids(a.chain()), (std::vector<std::string>{"A", "B", "C"}));

    // Pre-order: a source's own sources come before the next sibling; a
    // repeated id is skipped with everything below it.
    AssessmentMeasurement d("D");
    d.derivedFrom = {c, AssessmentMeasurement("E"), c};
    // C comes first and brings B with it, then E follows; the second C adds nothing.
    EXPECT_EQ(ids(d.chain()), (std::vector<std::string>{"D", "C", "B", "E"}));

    // Empty ids are never merged.
    AssessmentMeasurement top("");
    top.derivedFrom = {AssessmentMeasurement(""), AssessmentMeasurement(""), AssessmentMeasurement("")};
    top.derivedFrom[2].derivedFrom = {a};
    // The first four entries are top and its three unnamed sources. The third of those leads on to
    // A, whose chain follows as before.
    EXPECT_EQ(ids(top.chain()), (std::vector<std::string>{"", "", "", "", "A", "B", "C"}));
}

TEST(SourceAnchor, FlatKeysAreWrittenNested) {
    // Flat keys win over nested objects: the ids and the name marked as ignored must not appear in
    // the result.
    SourceAnchor flat = SourceAnchor::fromJson(Json::parse(
        R"({"id":"s","fileId":"f1","fileName":"a.pdf","pageId":"p1","imageId":"i1","annotationId":"a1",)"
        R"("assessmentFile":{"id":"ignored","name":"ignored.pdf"},"pdfPage":{"id":"ignored"}})"));
    const std::string nested =
        R"({"id":"s","identityKey":"","assessmentFile":{"id":"f1","name":"a.pdf"},"pdfPage":{"id":"p1"},)"
        R"("assessmentImage":{"id":"i1"},"annotation":{"id":"a1"}})";
    EXPECT_EQ(flat.toJson().dump(), nested);
    // The nested form reads back to an equal anchor, so both spellings end in the same record.
    EXPECT_EQ(SourceAnchor::fromJson(flat.toJson()), flat);

    // Nested objects fill what the flat keys leave out.
    SourceAnchor fromNested = SourceAnchor::fromJson(
        Json::parse(R"({"annotationId":null,"annotation":{"id":"a9"},"assessmentFile":{"id":"f9","name":"n"}})"));
    // A null flat key counts as absent, so the nested annotation supplies a9.
    EXPECT_EQ(fromNested.annotationId, "a9");
    EXPECT_EQ(fromNested.fileId, "f9");
    EXPECT_EQ(fromNested.fileName, "n");

    // A file name with no file id has nowhere to go.
    SourceAnchor nameOnly;
    nameOnly.fileName = "lost.pdf";
    // Id and identityKey are written even when empty, unlike a measurement's identityKey.
    EXPECT_EQ(nameOnly.toJson().dump(), R"({"id":"","identityKey":""})");
}

TEST(SourceAnchor, KindsMatchWireTextsExactly) {
    EXPECT_EQ(SourceAnchorKind::maybeFromJson(Json("pdf_page")), SourceAnchorKind::pdfPage);
    EXPECT_EQ(SourceAnchorKind::maybeFromJson(Json("document_region")), SourceAnchorKind::documentRegion);
    // Matching allows no change of case and no trailing space, and a value that is not text gives
    // no kind instead of an error.
    for (const Json& other : {Json("PDF_PAGE"), Json("pdf_page "), Json(3), Json(nullptr), Json::array()}) {
        EXPECT_EQ(SourceAnchorKind::maybeFromJson(other), std::nullopt) << other.dump();
    }
    // Looping over values() means a kind added to that list is checked without touching the test.
    for (SourceAnchorKind kind : SourceAnchorKind::values()) {
        EXPECT_EQ(SourceAnchorKind::fromString(kind.wireText()), kind) << kind.name();
    }
    // An unknown kind is dropped, not fatal, and left out when written.
    SourceAnchor anchor = SourceAnchor::fromJson(Json::parse(R"({"id":"s","kind":"hologram"})"));
    EXPECT_EQ(anchor.kind, std::nullopt);
    EXPECT_EQ(anchor.toJson().dump(), R"({"id":"s","identityKey":""})");
    EXPECT_EQ(SourceAnchor::fromJson(Json::parse(R"({"kind":5})")).kind, std::nullopt);
}

TEST(MeasurementRef, WritesFlatKeysInOrder) {
    MeasurementRef ref("a1");
    // A new reference writes just its annotationId; the other members appear once they are set.
    EXPECT_EQ(ref.toJson().dump(), R"({"annotationId":"a1"})");
    ref.label = "Wall";
    ref.resultId = "m1";
    ref.source = "trace";
    ref.pageId = "p1";
    ref.pageNumber = 4;
    ref.fileId = "f1";
    ref.imageId = "i1";
    // Set from a whole number but written as 3.0, because value is a real; pageNumber stays 4.
    ref.value = 3;
    ref.unit = "m";
    ref.sourceAnchor = SourceAnchor("s1", "k1");
    ref.sourceAnchor->pageId = "p1";
    ref.colour = "#00f";
    ref.layer = "L";
    ref.origin = "user";
    // The reference writes its page as a flat pageId, while the anchor inside it writes its own
    // page as a nested pdfPage object.
    EXPECT_EQ(ref.toJson().dump(),
              R"({"annotationId":"a1","label":"Wall","resultId":"m1","source":"trace","pageId":"p1","pageNumber":4,)"
              R"("fileId":"f1","imageId":"i1","value":3.0,"unit":"m",)"
              R"("sourceAnchor":{"id":"s1","identityKey":"k1","pdfPage":{"id":"p1"}},)"
              R"("colour":"#00f","layer":"L","origin":"user"})");
}

TEST(LineItemLinkAndFinding, RoundTripsAndEmptyLists) {
    const std::string link = R"({"plannedRowUid":"r1","measurementUids":["m1","m2"],"measurementLabel":"Walls"})";
    EXPECT_EQ(LineItemLink::fromJson(Json::parse(link)).toJson().dump(), link);
    // A link writes its row uid and its uid list even when both are empty.
    EXPECT_EQ(LineItemLink::fromJson(Json::object()).toJson().dump(), R"({"plannedRowUid":"","measurementUids":[]})");
    // The number among the uids is skipped, as in a measurement's derivedFromUIDs.
    EXPECT_EQ(LineItemLink::fromJson(Json::parse(R"({"measurementUids":["m1",4]})")).measurementUids,
              (std::vector<std::string>{"m1"}));

    const std::string finding = R"({"type":"LUMP_SUM_NOT_SPLIT","madeOf":["labour","timber"],"note":"split it"})";
    EXPECT_EQ(LineItemFinding::fromJson(Json::parse(finding)).toJson().dump(), finding);
    // A finding differs from a link here: its empty list is left out and just the type remains.
    EXPECT_EQ(LineItemFinding::fromJson(Json::parse(R"({"madeOf":[]})")).toJson().dump(), R"({"type":""})");

    // Skipping applies to list elements; a text where the whole list belongs is still an error.
    for (const char* bad : {R"({"measurementUids":"m1"})", R"({"plannedRowUid":1})", R"({"measurementLabel":[]})"}) {
        EXPECT_THROW(LineItemLink::fromJson(Json::parse(bad)), TypeError) << bad;
    }
    for (const char* bad : {R"({"madeOf":{}})", R"({"type":null,"note":2})"}) {
        EXPECT_THROW(LineItemFinding::fromJson(Json::parse(bad)), TypeError) << bad;
    }
}

}  // namespace
