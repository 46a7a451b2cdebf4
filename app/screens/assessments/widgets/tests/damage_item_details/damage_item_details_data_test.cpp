// What the damage item details view derives without a display: titles, fact
// rows, compliance texts, the document's data, its events and tapped links.

#include "app/screens/assessments/widgets/damage_item_details_view_data.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using vondi::Json;

// Builds the model from a case's JSON and fills in the id "d1" when the case gives none, so a case
// names only the fields it is about. The JSON is taken by value, so the added id never reaches the
// case table.
vondi::DamageItemPtr item(Json json) {
    if (!json.contains("id")) json["id"] = "d1";
    return vondi::DamageItem::fromJson(json);
}

// The type's label wins over the name, both as the title and as the text an edit starts with. With
// neither set the two differ: the title falls back to "Unknown Damage" while the edit starts
// empty, so the placeholder is never offered as a name to save.
TEST(DamageItemDetailsData, TheTitleAndWhatAnEditStartsWith) {
    const struct {
        const char* what;
        Json json;
        std::string title, edit;
    } cases[] = {
        {"type and name", Json::object({{"damageType", "MOISTURE_WATER"}, {"name", "Stain"}}), "Moisture & Water",
         "Moisture & Water"},
        {"name only", Json::object({{"name", "Stain"}}), "Stain", "Stain"},
        {"neither", Json::object(), "Unknown Damage", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = item(c.json);
        EXPECT_EQ(damageItemTitle(*d), c.title);
        EXPECT_EQ(damageItemTitleEditText(*d), c.edit);
    }
}

// Each case compares the whole list, so a missing, extra or misplaced row fails it. Blank text
// gives no row and other text is trimmed. An area of 12 prints as "12 m²" and 12.5 as "12.50 m²".
// A confidence of 0.874 and one of 87 both read "87/100", and exactly 1 counts as a full share,
// giving "100/100" and not "1/100".
TEST(DamageItemDetailsData, FactRowsShowOnlyWhatIsSetInTheirOrder) {
    using Rows = std::vector<DamageFactRow>;
    const struct {
        const char* what;
        Json json;
        Rows rows;
    } cases[] = {
        {"nothing", Json::object(), {}},
        {"blank severity and zone", Json::object({{"severity", "  "}, {"damageZone", "\t"}}), {}},
        {"every fact",
         Json::object({{"damageType", "IMPACT"}, {"severity", " High "}, {"damageCause", "WEARANDTEAR"},
                       {"policyPayoutType", "SUDDEN"}, {"damageZone", " Roof "}, {"fixArea", 12},
                       {"confidenceScore", 0.874}}),
         {{"Damage type", "Impact"}, {"Severity", "High"}, {"Cause", "Wear and tear"}, {"Policy payout", "Sudden"},
          {"Zone", "Roof"}, {"Repair area", "12 m²"}, {"Confidence", "87/100"}}},
        {"a part area and a percentage", Json::object({{"fixArea", 12.5}, {"confidenceScore", 87}}),
         {{"Repair area", "12.50 m²"}, {"Confidence", "87/100"}}},
        {"a whole fraction", Json::object({{"confidenceScore", 1}, {"policyPayoutType", "GRADUAL"}}),
         {{"Policy payout", "Gradual"}, {"Confidence", "100/100"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(damageClassificationRows(*item(c.json)), c.rows);
    }
}

TEST(DamageItemDetailsData, MaterialsAreTrimmedLinesAndTheFixMethodIsTrimmed) {
    // Three newline-separated pieces go in and two lines come out: the blank middle one is dropped
    // and "  b  " loses its spaces.
    EXPECT_EQ(damageMaterialLines(*item(Json::object({{"materials", "a\n\n  b  "}}))),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(damageMaterialLines(*item(Json::object({{"materials", " \n "}}))).empty());
    EXPECT_EQ(damageFixMethodText(*item(Json::object({{"fixMethod", " Re-board "}}))), "Re-board");
    // Blank text becomes no value instead of an empty string, so a caller needs one check to know
    // that there is no fix method.
    EXPECT_EQ(damageFixMethodText(*item(Json::object({{"fixMethod", "  "}}))), std::nullopt);
}

TEST(DamageItemDetailsData, ComplianceExcerptsAndTheLinkBelowThem) {
    // The limit is 50 characters, and the three dots come on top of it. 60 characters become 50
    // plus "...", while exactly 50 stay whole and get no dots.
    const std::string sixty(60, 'x');
    EXPECT_EQ(complianceExcerpt(sixty), std::string(50, 'x') + "...");
    EXPECT_EQ(complianceExcerpt(std::string(50, 'y')), std::string(50, 'y'));
    // Characters, not bytes: a cut never splits one.
    auto accents = [](int n) {
        // Each "é" takes two bytes in UTF-8. 25 letters and 30 accents are 55 characters, so the
        // cut keeps 25 accents, which is 75 bytes in all. A cut at 50 bytes would land in the
        // middle of the thirteenth accent.
        std::string s;
        for (int i = 0; i < n; ++i) s += "é";
        return s;
    };
    EXPECT_EQ(complianceExcerpt(std::string(25, 'a') + accents(30)), std::string(25, 'a') + accents(25) + "...");
    EXPECT_EQ(complianceExcerpt(std::nullopt), std::nullopt);
    EXPECT_EQ(complianceExcerpt(std::string()), std::nullopt);
    // The literal text "No description" counts as having none, like a missing or an empty one, so
    // it is not shown as if it were an excerpt.
    EXPECT_EQ(complianceExcerpt(std::string("No description")), std::nullopt);
    // The argument is the number of entries. Up to three of them the link reads "Details"; above
    // that it counts the rest, so 5 entries give 5 - 3 = "+2 more".
    EXPECT_EQ(complianceMoreText(0), "Details");
    EXPECT_EQ(complianceMoreText(3), "Details");
    EXPECT_EQ(complianceMoreText(5), "+2 more");
}

TEST(DamageItemDetailsData, TheDocumentDataOfAFullAndAnEmptyItem) {
    // The second compliance entry has no description or status and the second line item has no
    // name, so one item covers both the filled form of a list entry and its fallbacks.
    auto full = item(Json::parse(R"({"id": "d7", "name": "Ceiling stain", "damageType": "MOISTURE_WATER",
        "damageCause": "GRADUAL", "policyPayoutType": "SUDDEN", "severity": "High", "damageZone": "Bedroom 1",
        "materials": "Plasterboard", "fixMethod": "Re-board", "fixArea": 3.5, "confidenceScore": 0.5,
        "codeCompliances": [{"id": "c1", "code": "BS 8212", "description": "Dry lining", "status": "REQUIRED"},
                            {"id": "c2", "code": "NCC 3.8"}],
        "lineItems": [{"id": "li1", "name": "Re-plaster"}, {"id": "li2"}],
        "assessmentImage": {"id": "ph1", "name": "Bedroom ceiling", "location": "Bedroom 1"}})"));
    // The comparison is on the dumped text, so it fixes the order of the keys as well as their
    // values. Enum values arrive as labels, the share 0.5 arrives as 50, and the materials appear
    // under both damage and repair. Entry c2 simply lacks the keys it has no value for, while li2
    // gets the label "Related line item".
    EXPECT_EQ(damageItemRemoteUiData(*full).dump(),
              R"({"damageItem.identity":{"id":"d7","name":"Ceiling stain","type":"Moisture & Water","location":"Bedroom 1"},)"
              R"("damageItem.damage":{"damageType":"Moisture & Water","cause":"Gradual","policyPayoutType":"Sudden",)"
              R"("severity":"High","zone":"Bedroom 1","materials":"Plasterboard","confidence":50},)"
              R"("damageItem.repair":{"fixMethod":"Re-board","fixArea":3.5,"materials":"Plasterboard"},)"
              R"("damageItem.compliance":[{"id":"c1","label":"BS 8212","excerpt":"Dry lining","status":"REQUIRED"},)"
              R"({"id":"c2","label":"NCC 3.8"}],)"
              R"("damageItem.relationships":[{"id":"li1","label":"Re-plaster","type":"lineItem"},)"
              R"({"id":"li2","label":"Related line item","type":"lineItem"}],)"
              R"("damageItem.evidence":[{"id":"ph1","label":"Bedroom ceiling","subtitle":"Bedroom 1","imageId":"ph1"}]})");

    // A confidence of 87 is already a percentage and must not be multiplied again. The image has
    // no name, so its evidence entry has to fall back to a fixed label.
    auto bare = item(Json::parse(R"({"id": "d8", "confidenceScore": 87, "assessmentImage": {"id": "ph2"}})"));
    // A share that is not whole stays as it is.
    EXPECT_EQ(damageItemRemoteUiData(*item(Json::object({{"confidenceScore", 0.874}})))["damageItem.damage"]["confidence"],
              Json(87.4));
    // Unset values leave their key out instead of writing null, but every section is still there:
    // repair is an empty object, and compliance and relationships are empty lists.
    EXPECT_EQ(damageItemRemoteUiData(*bare).dump(),
              R"({"damageItem.identity":{"id":"d8","name":"Unnamed damage item"},)"
              R"("damageItem.damage":{"confidence":87},"damageItem.repair":{},)"
              R"("damageItem.compliance":[],"damageItem.relationships":[],)"
              R"("damageItem.evidence":[{"id":"ph2","label":"Assessment image","imageId":"ph2"}]})");

    // The document reads the same under "damageItem".
    auto nested = damageItemDocumentData(*bare);
    // The sections now sit below the single key "damageItem", so a document's path is damageItem,
    // identity, name instead of one dotted key.
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].first, "damageItem");
    auto value = vondi::sanitizeRemoteUiValue(nested[0].second);
    ASSERT_TRUE(value.find("identity"));
    EXPECT_EQ(*value.find("identity")->find("name")->text(), "Unnamed damage item");
    // The confidence has to come through the conversion as an integer. If it turned into a
    // fraction or a text, this lookup would have no integer to give.
    EXPECT_EQ(*value.find("damage")->find("confidence")->integer(), 87);
    EXPECT_TRUE(value.find("compliance")->list()->empty());
}

TEST(DamageItemDetailsData, DocumentEventsOpenComplianceOrTheItemsOwnImage) {
    auto withImage = item(Json::parse(R"({"assessmentImage": {"id": "ph1", "name": "Roof"}})"));
    auto noImage = item(Json::object());
    // The citation expected for the item's own image: the image id serves as both the citation's
    // id and its imageId, and the image's name becomes the label.
    vondi::LineItemCitation image("ph1");
    image.imageId = "ph1";
    image.type = "assessment_image";
    image.label = "Roof";
    const struct {
        const char* what;
        // A bare pointer into withImage or noImage, which own the items and must stay alive until
        // the loop below is done.
        const vondi::DamageItem* item;
        const char* event;
        vondi::RemoteUiMap args;
        bool canJump;
        // An empty action means that the event does nothing.
        DamageItemAction action;
    } cases[] = {
        {"compliance", noImage.get(), "openCompliance", {}, false, ShowCodeCompliance{}},
        {"own image", withImage.get(), "openImage", {{"imageId", "ph1"}}, true, image},
        {"own image, no jump", withImage.get(), "openImage", {{"imageId", "ph1"}}, false, {}},
        {"another image", withImage.get(), "openImage", {{"imageId", "ph2"}}, true, {}},
        {"id not text", withImage.get(), "openImage", {{"imageId", 1}}, true, {}},
        {"no id", withImage.get(), "openImage", {}, true, {}},
        {"no image", noImage.get(), "openImage", {{"imageId", "ph1"}}, true, {}},
        {"open item", withImage.get(), "openItem", {{"itemId", "li1"}}, true, {}},
        {"unknown", withImage.get(), "somethingElse", {}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An image opens only when three things hold: the host can jump, the argument is text, and
        // it equals the id of the item's own image. Compliance needs none of them, which is why
        // its case passes with canJump false and no image.
        EXPECT_EQ(damageItemDocumentAction(*c.item, c.event, c.args, c.canJump), c.action);
    }
}

TEST(DamageItemDetailsData, TappedLinksJumpToCitationsOrShowReferencesAndNothingElse) {
    // The expected citation is parsed from the same link that the first case taps, so the two can
    // differ only in what damageItemLinkAction does with it.
    auto cited = *vondi::LineItemCitation::fromDeepLink("citation:doc?file=F1&page=3");
    // A citation needs both a jump and a target: the link with only a type gives nothing even when
    // jumping is possible. A reference to an object ignores canJump. Web and mail links give no
    // action here, and malformed or empty text gives none either instead of failing.
    const struct {
        const char* link;
        bool canJump;
        DamageItemAction action;
    } cases[] = {
        {"citation:doc?file=F1&page=3", true, cited},
        {"citation:doc?file=F1&page=3", false, {}},
        {"citation:doc?type=note", true, {}},
        {"quillory://memory/0x1f", true, MarkdownObjectReference{MarkdownObjectKind::memory, "0x1f"}},
        {"QUILLORY://LINE-ITEM/0xAb", false, MarkdownObjectReference{MarkdownObjectKind::lineItem, "0xAb"}},
        {"https://example.test/a", true, {}},
        {"mailto:a@example.test", true, {}},
        {"javascript:alert(1)", true, {}},
        {"not a uri at all", true, {}},
        {"", true, {}},
        {"%zz:%", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(damageItemLinkAction(c.link, c.canJump), c.action);
    }
}

// The scheme and the host match in any case, but the id needs a lower-case "0x" followed by at
// least one hex digit, and its own letters are kept as written. A port, user, query, fragment,
// trailing slash or second path segment each rules the link out, so nothing beyond kind and id is
// silently dropped.
TEST(MarkdownObjectReference, OnlyAQuilloryUriWithOneValidIdSegmentIsAReference) {
    const struct {
        const char* uri;
        std::optional<MarkdownObjectReference> reference;
    } cases[] = {
        {"quillory://memory/0x1f", MarkdownObjectReference{MarkdownObjectKind::memory, "0x1f"}},
        {"quillory://line-item/0xDEADbeef", MarkdownObjectReference{MarkdownObjectKind::lineItem, "0xDEADbeef"}},
        {"Quillory://Memory/0x1", MarkdownObjectReference{MarkdownObjectKind::memory, "0x1"}},
        {"quillory://memory/0X1f", std::nullopt},
        {"quillory://memory/0x", std::nullopt},
        {"quillory://memory/0x1g", std::nullopt},
        {"quillory://memory/0x1f/", std::nullopt},
        {"quillory://memory/a/0x1f", std::nullopt},
        {"quillory://memory", std::nullopt},
        {"quillory://memory:80/0x1f", std::nullopt},
        {"quillory://me@memory/0x1f", std::nullopt},
        {"quillory://memory/0x1f?x=1", std::nullopt},
        {"quillory://memory/0x1f#top", std::nullopt},
        {"quillory://task/0x1f", std::nullopt},
        {"https://memory/0x1f", std::nullopt},
        {"quillory:memory/0x1f", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        EXPECT_EQ(MarkdownObjectReference::tryParseUri(c.uri), c.reference);
    }
    EXPECT_EQ(MarkdownObjectReference::tryParseUri(std::string("quillory://memory/0x1\0f", 23)), std::nullopt);
}

}  // namespace
}  // namespace quillory
