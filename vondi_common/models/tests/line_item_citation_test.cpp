#include "vondi_common/models/line_item_citation.h"

#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vondi;

namespace {

TEST(LineItemCitation, RoundTripsByteForByte) {
    const std::string wire =
        R"({"id":"c1","type":"pdf","label":"Drawings p.3","excerpt":"","sourceUrl":"https://example.com/drawings",)"
        R"("fileId":"f1","fileName":"drawings.pdf","pageId":"p3","pageNumber":3,"bimPageId":"b1","bimView":"3d",)"
        R"("imageId":"i1","annotationId":"a1","lineItemId":"l1","chunkNumber":7,"confidence":0.75,)"
        R"("sourceAnchor":{"id":"s1","identityKey":"k","kind":"pdf_page","pdfPage":{"id":"p3"}}})";
    EXPECT_EQ(LineItemCitation::fromJson(Json::parse(wire)).toJson().dump(), wire);

    EXPECT_EQ(LineItemCitation::fromJson(Json::object()).toJson().dump(), "{}");
    // Numbers: whole fields truncate toward zero, confidence becomes a real.
    EXPECT_EQ(LineItemCitation::fromJson(Json::parse(R"({"id":"c1","pageNumber":2.9,"chunkNumber":-1.5,)"
                                                     R"("confidence":1,"sourceAnchor":"not an object"})"))
                  .toJson()
                  .dump(),
              R"({"id":"c1","pageNumber":2,"chunkNumber":-1,"confidence":1.0})");
}

TEST(LineItemCitation, WrongTypesFailTheRead) {
    for (const char* bad : {R"({"id":5})", R"({"label":true})", R"({"pageNumber":"3"})", R"({"confidence":"high"})",
                            R"({"fileId":[]})", R"({"sourceAnchor":{"id":3}})", R"("c1")"}) {
        EXPECT_THROW(LineItemCitation::fromJson(Json::parse(bad)), TypeError) << bad;
    }
    EXPECT_THROW(LineItemCitation::fromJson(Json::parse(R"({"chunkNumber":1e40})")), FormatException);
}

TEST(LineItemCitation, Targets) {
    struct Case {
        const char* url;
        bool external;
    };
    const Case cases[] = {
        {"https://example.com/doc", true},
        {"  https://example.com  ", true},
        {"HTTP://Example.com", true},
        {"example.com/doc", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com/file", false},
        {"javascript://example.com/%0aalert(1)", false},
        {"https://", false},
        {"https://a b.com", false},
        {"https://example.com/%zz", false},
        {"   ", false},
        {"", false},
    };
    for (const Case& c : cases) {
        LineItemCitation citation;
        citation.sourceUrl = c.url;
        EXPECT_EQ(citation.hasExternalTarget(), c.external) << c.url;
        EXPECT_EQ(citation.isJumpable(), c.external) << c.url;
    }
    EXPECT_FALSE(LineItemCitation().hasExternalTarget());

    LineItemCitation lineOnly;
    lineOnly.lineItemId = "l1";
    EXPECT_TRUE(lineOnly.hasLineItemTarget());
    EXPECT_TRUE(lineOnly.isJumpable());

    LineItemCitation blank;
    blank.fileId = " ";
    blank.bimPageId = "\t";
    blank.imageId = "";
    blank.annotationId = "\u00a0\n";
    blank.lineItemId = "  ";
    EXPECT_FALSE(blank.hasDocumentTarget());
    EXPECT_FALSE(blank.hasAnnotationTarget());
    EXPECT_FALSE(blank.isJumpable());

    for (auto set : {+[](LineItemCitation& c) { c.fileId = "f"; }, +[](LineItemCitation& c) { c.bimPageId = "b"; },
                     +[](LineItemCitation& c) { c.imageId = "i"; }, +[](LineItemCitation& c) { c.annotationId = "a"; }}) {
        LineItemCitation citation;
        set(citation);
        EXPECT_TRUE(citation.isJumpable());
    }
}

TEST(LineItemCitation, FromDeepLink) {
    auto c = LineItemCitation::fromDeepLink("citation:doc?file=F1&page=3&type=pdf", std::string("Plan"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->fileId, "F1");
    EXPECT_EQ(c->pageNumber, 3);
    EXPECT_EQ(c->type, "pdf");
    EXPECT_EQ(c->label, "Plan");
    EXPECT_TRUE(c->hasDocumentTarget());
    EXPECT_EQ(c->toJson().dump(), R"({"type":"pdf","label":"Plan","fileId":"F1","pageNumber":3})");

    // Every parameter, percent-decoded ("+" is a blank), the label untrimmed.
    c = LineItemCitation::fromDeepLink(
        "CITATION://anything/here?bimPage=B%2F1&annotation=a%26b&image=i+1&lineItem=l%3D1"
        "&url=https%3A%2F%2Fexample.com%2Fx%3Fa%3D1%26b%3D2&&unknown=x",
        std::string(" Label "));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->bimPageId, "B/1");
    EXPECT_EQ(c->annotationId, "a&b");
    EXPECT_EQ(c->imageId, "i 1");
    EXPECT_EQ(c->lineItemId, "l=1");
    EXPECT_EQ(c->sourceUrl, "https://example.com/x?a=1&b=2");
    EXPECT_TRUE(c->hasExternalTarget());
    EXPECT_EQ(c->label, " Label ");
    EXPECT_EQ(c->fileId, std::nullopt);
    EXPECT_EQ(c->id, "");

    struct PageCase {
        const char* link;
        std::optional<std::int64_t> page;
    };
    for (const PageCase& p : {PageCase{"citation:x?page=abc", std::nullopt}, PageCase{"citation:x?page=", std::nullopt},
                              PageCase{"citation:x?page=-2", -2}, PageCase{"citation:x?page=%2B7", 7},
                              PageCase{"citation:x?page=1.5", std::nullopt},
                              PageCase{"citation:x?page=99999999999999999999", std::nullopt}}) {
        auto citation = LineItemCitation::fromDeepLink(p.link);
        ASSERT_TRUE(citation) << p.link;
        EXPECT_EQ(citation->pageNumber, p.page) << p.link;
    }

    for (const auto& label : {std::optional<std::string>("   "), std::optional<std::string>(""),
                              std::optional<std::string>()}) {
        EXPECT_EQ(LineItemCitation::fromDeepLink("citation:x?file=F", label)->label, std::nullopt);
    }

    // Not a citation link, or not a link at all.
    for (const char* other : {"https://example.com/?file=F1", "cite:x?file=F1", "file=F1", "citation:x?file=%zz",
                              "citation:x?file=%FF", ""}) {
        EXPECT_EQ(LineItemCitation::fromDeepLink(other), std::nullopt) << other;
    }
}

TEST(LineItemLastChange, RoundTripAndKeyOrder) {
    const std::string wire =
        R"({"link":{"plannedRowUid":"r1","measurementUids":["m1"]},"changedByName":"Ann","changedByKind":"person",)"
        R"("changedByUserId":"u1","before":2.0,"after":3.5,"costBefore":10.0,"costAfter":17.5,"markIds":["k1","k2"],)"
        R"("source":"link_rows_undo","at":"2024-03-05T04:07:09.120Z","seen":true})";
    EXPECT_EQ(LineItemLastChange::fromJson(Json::parse(wire)).toJson().dump(), wire);

    // Input in field order comes out with link and author first; whole numbers as reals.
    LineItemLastChange change = LineItemLastChange::fromJson(Json::parse(
        R"({"before":2,"markIds":["k1",3,null,"k2"],"seen":null,"changedByName":"Bot","link":"x"})"));
    EXPECT_EQ(change.markIds, (std::vector<std::string>{"k1", "k2"}));
    EXPECT_EQ(change.toJson().dump(), R"({"changedByName":"Bot","before":2.0,"markIds":["k1","k2"],"seen":false})");
    EXPECT_EQ(LineItemLastChange::fromJson(Json::parse(R"({"markIds":[]})")).toJson().dump(), R"({"seen":false})");

    for (const char* bad : {R"({"seen":"yes"})", R"({"markIds":"k1"})", R"({"before":"2"})", R"({"at":5})",
                            R"({"link":{"measurementUids":"m"}})", R"({"changedByKind":1})"}) {
        EXPECT_THROW(LineItemLastChange::fromJson(Json::parse(bad)), TypeError) << bad;
    }
    EXPECT_THROW(LineItemLastChange::fromJson(Json::parse(R"({"at":"yesterday"})")), FormatException);
}

TEST(LineItemEditState, WritesEveryKey) {
    EXPECT_EQ(LineItemEditState::fromJson(Json::object()).toJson().dump(),
              R"({"locked":false,"source":null,"byName":null,"byUserId":null,"at":null})");
    // A time with a zone offset is written back in UTC.
    EXPECT_EQ(LineItemEditState::fromJson(Json::parse(R"({"locked":true,"source":"agent","byName":"Ann",)"
                                                      R"("byUserId":"u1","at":"2024-03-05T06:07:09+02:00"})"))
                  .toJson()
                  .dump(),
              R"({"locked":true,"source":"agent","byName":"Ann","byUserId":"u1","at":"2024-03-05T04:07:09.000Z"})");
    for (const char* bad : {R"({"locked":"true"})", R"({"locked":1})", R"({"byName":{}})", R"([])"}) {
        EXPECT_THROW(LineItemEditState::fromJson(Json::parse(bad)), TypeError) << bad;
    }
}

TEST(LineItemSupplier, NullsBecomeEmptyTexts) {
    EXPECT_EQ(LineItemSupplier::fromJson(Json::parse(R"({"id":null})")).toJson().dump(), R"({"id":"","name":""})");
    EXPECT_EQ(LineItemSupplier::fromJson(Json::parse(R"({"name":"Acme","id":"s1","x":1})")).toJson().dump(),
              R"({"id":"s1","name":"Acme"})");
    EXPECT_THROW(LineItemSupplier::fromJson(Json::parse(R"({"name":7})")), TypeError);
}

TEST(InspectionEntryReference, TryFromJson) {
    for (const char* dropped : {R"({})", R"({"id":""})", R"({"id":5})", R"({"id":null})", R"("e1")"}) {
        EXPECT_EQ(InspectionEntryReference::tryFromJson(Json::parse(dropped)), std::nullopt) << dropped;
    }

    auto bare = InspectionEntryReference::tryFromJson(Json::parse(R"({"id":"e1"})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->recordId, std::nullopt);
    EXPECT_EQ(bare->sectionTitle, std::nullopt);
    EXPECT_EQ(bare->toJson().dump(), R"({"id":"e1"})");

    auto full = InspectionEntryReference::tryFromJson(
        Json::parse(R"({"id":"e2","record":{"id":"r1","x":1},"section":{"title":"Roof"}})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->recordId, "r1");
    EXPECT_EQ(full->sectionTitle, "Roof");
    EXPECT_EQ(full->toJson().dump(), R"({"id":"e2"})");
    EXPECT_EQ(InspectionEntryReference::tryFromJson(Json::parse(R"({"id":"e3","record":null,"section":{}})"))
                  ->sectionTitle,
              std::nullopt);

    for (const char* bad : {R"({"id":"e1","record":"r1"})", R"({"id":"e1","section":[]})",
                            R"({"id":"e1","record":{"id":1}})", R"({"id":"e1","section":{"title":false}})"}) {
        EXPECT_THROW(InspectionEntryReference::tryFromJson(Json::parse(bad)), TypeError) << bad;
    }
}

}  // namespace
