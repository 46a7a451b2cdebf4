#include "app/screens/assessments/widgets/semantic_area_naming.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"

#include <gtest/gtest.h>

namespace {

using namespace quillory;
using vondi::AnnotationType;

std::shared_ptr<vondi::Annotation> mark(AnnotationType type, std::string id, std::optional<std::string> label = {},
                                        std::string metadataType = {}) {
    std::shared_ptr<vondi::Annotation> made;
    switch (type) {
    case AnnotationType::line:
    case AnnotationType::arrow:
    case AnnotationType::doubleArrow:
        made = std::make_shared<vondi::LinearAnnotation>(std::move(id), vondi::AnnotationPaint{}, vondi::MarkPoint{},
                                                         vondi::MarkPoint{}, type);
        break;
    case AnnotationType::rectangle:
        made = std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{}, vondi::MarkRect{},
                                                            type);
        break;
    case AnnotationType::oval:
        made = std::make_shared<vondi::OvalAnnotation>(std::move(id), vondi::AnnotationPaint{}, vondi::MarkRect{}, type);
        break;
    case AnnotationType::freeform:
        made = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{},
                                                           std::vector<vondi::MarkPoint>{}, type);
        break;
    }
    made->label = std::move(label);
    if (!metadataType.empty()) made->metadata = vondi::Json{{"type", metadataType}};
    return made;
}

vondi::LineItemPtr item(std::string id, std::optional<std::string> name, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(std::move(id));
    made->name = std::move(name);
    made->childLineItems = std::move(children);
    return made;
}

SemanticAreaNamingContext ctx(std::shared_ptr<vondi::Annotation> annotation, std::vector<vondi::LineItemPtr> items = {},
                              std::optional<std::string> text = {}, std::optional<std::string> source = {},
                              std::optional<std::int64_t> page = {}) {
    return {std::move(annotation), std::move(items), std::move(text), std::move(source), page};
}

TEST(SemanticAreaNaming, OneMarkIsNamedByTheFirstRuleThatApplies) {
    const auto carpet = item("l1", "Carpet");
    const auto group = item("g", "Floor", {item("l9", "Tiles")});
    struct Case {
        const char* name;
        SemanticAreaNamingContext context;
        std::string expected;
    } cases[] = {
        {"padded label wins over links", ctx(mark(AnnotationType::freeform, "0x1", "  Hall  ", "polygon"), {carpet}), "Hall"},
        {"one leaf", ctx(mark(AnnotationType::freeform, "0x1", {}, "polygon"), {carpet}), "Carpet"},
        {"several leaves of one name",
         ctx(mark(AnnotationType::freeform, "0x1", {}, "polygon"), {carpet, item("l2", " Carpet "), item("l3", "  ")}),
         "Carpet"},
        {"two names fall through",
         ctx(mark(AnnotationType::freeform, "0x1aaa", {}, "polygon"), {carpet, item("l2", "Underlay")}),
         "Polygon · 1aaa"},
        {"a group is ignored", ctx(mark(AnnotationType::freeform, "0x2b", {}, "polygon"), {group}, {}, {}, 3), "Polygon · Page 3"},
        {"blank label falls through", ctx(mark(AnnotationType::oval, "0x7", " "), {}, "  ", "Site"), "Oval · Site"},
        {"parts", ctx(mark(AnnotationType::rectangle, "0x1"), {}, "12.5 m²", "Plans", 2), "Rectangle · 12.5 m² · Plans · Page 2"},
        {"long id", ctx(mark(AnnotationType::line, "0x1a2b3c4d5e6f")), "Line · 3c4d5e6f"},
        {"short id without prefix", ctx(mark(AnnotationType::arrow, " ab12 ")), "Arrow · ab12"},
        {"id of wide characters", ctx(mark(AnnotationType::line, "0x€1€2€3€4€")), "Line · 1€2€3€4€"},
        {"long id of wide characters", ctx(mark(AnnotationType::line, "0xa€€€€€€€€")), "Line · €€€€€€€€"},
        {"blank id", ctx(mark(AnnotationType::line, "   ")), "Line · unnamed"},
        {"double arrow", ctx(mark(AnnotationType::doubleArrow, "0x5")), "Double Arrow · 5"},
        {"freeform", ctx(mark(AnnotationType::freeform, "0x5")), "Freeform · 5"},
        {"boundary on any shape", ctx(mark(AnnotationType::rectangle, "0x5", {}, "boundary")), "Boundary · 5"},
        {"polygon type on a rectangle", ctx(mark(AnnotationType::rectangle, "0x5", {}, "polygon")), "Rectangle · 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(semanticAreaName(c.context), c.expected) << c.name;
}

TEST(SemanticAreaNaming, NamesStayUniqueInListOrder) {
    EXPECT_TRUE(semanticAreaNames({}).empty());

    const std::vector<SemanticAreaNamingContext> carpets{
        ctx(mark(AnnotationType::rectangle, "0xaaaa11111111", "Carpet")),
        ctx(mark(AnnotationType::rectangle, "0xbbbb22222222", "Carpet")),
        ctx(mark(AnnotationType::rectangle, "0xcccc22222222", "Carpet")),
    };
    const std::map<std::string, std::string> expected{
        {"0xaaaa11111111", "Carpet"}, {"0xbbbb22222222", "Carpet · 22222222"}, {"0xcccc22222222", "Carpet · 22222222-2"}};
    EXPECT_EQ(semanticAreaNames(carpets), expected);

    // The same mark twice: the later name replaces the mapping, the earlier stays taken.
    const auto names = semanticAreaNames({ctx(mark(AnnotationType::line, "0x1", "A")),
                                          ctx(mark(AnnotationType::line, "0x1", "A")),
                                          ctx(mark(AnnotationType::line, "0x2", "A · 1"))});
    EXPECT_EQ(names.at("0x1"), "A · 1");
    EXPECT_EQ(names.at("0x2"), "A · 1 · 2");
}

TEST(MarkRowTexts, OriginFigureAndLinks) {
    const std::pair<std::optional<std::string>, std::optional<std::string>> origins[] = {
        {std::nullopt, "Drawn"},      {"drawing_tool", "Drawn"}, {"ai_agent", "Agent"},
        {"ai_vision", "Agent"},       {"file_index", "Detected"}, {"other", std::nullopt},
    };
    for (const auto& [source, chip] : origins) EXPECT_EQ(markOriginChip(source), chip) << source.value_or("(none)");

    EXPECT_TRUE(isSavedMark("0x1f"));
    EXPECT_FALSE(isSavedMark("local-3"));
    EXPECT_FALSE(isSavedMark(" 0x1"));

    EXPECT_EQ(markRowFigure("4 m²", 3, "12 m²"), "12 m²");
    EXPECT_EQ(markRowFigure("4 m²", 3, std::nullopt), "4 m²");
    EXPECT_EQ(markRowFigure("4 m²", 1, "12 m²"), "4 m²");
    EXPECT_EQ(combinedPiecesText(3), "Combined · 3 pieces");
    EXPECT_EQ(combinedPiecesText(1), std::nullopt);

    EXPECT_EQ(linkedItemsText({}), "Not linked");
    EXPECT_EQ(linkedItemsText({item("l1", "A"), item("l2", std::nullopt), item("l3", "B")}), "Linked: A, l2, B");
}

}  // namespace
