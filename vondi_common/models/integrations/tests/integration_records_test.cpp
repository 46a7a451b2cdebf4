// The integration records: settings read and written back per system, the
// vendor accessors, the line-item mappings, the credentials' JSON forms and
// the typed integrations over their settings.
#include "vondi_common/models/integrations/dizaredezed_records.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/models/integrations/integration_auth.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/models/integrations/line_item_type_mapping.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vondi {
namespace {

std::vector<std::string> keysOf(const Json& json) {
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    return keys;
}

using Keys = std::vector<std::string>;

TEST(IntegrationSettingsTest, VendorRecordsFillWhatIsMissingAndWriteTheSevenKeysInOrder) {
    struct Case {
        const char* what;
        std::function<IntegrationSettingsPtr(const Json&)> read;
        const char* id;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"fergus", FergusSettings::fromJson, "fergus", "Fergus"},
        {"xero", XeroSettings::fromJson, "xero", "Xero"},
        {"quickbooks", QuickBooksSettings::fromJson, "quickbooks", "QuickBooks"},
        {"myob", MyobSettings::fromJson, "myob", "MYOB"},
        {"dizaredezed", DizaredezedSettings::fromJson, "dizaredezed", "Dizaredezed Connect"},
        {"primeeco", PrimeEcoSettings::fromJson, "primeeco", "Prime Ecosystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto empty = c.read(Json::parse(R"({"integrationId":null,"displayName":null,"isEnabled":null})"));
        EXPECT_EQ(empty->integrationId, c.id);
        EXPECT_EQ(empty->instanceId, "");
        EXPECT_EQ(empty->displayName, c.name);
        EXPECT_FALSE(empty->isEnabled || empty->isConfigured || empty->isDefault);
        EXPECT_TRUE(empty->customSettings.is_object() && empty->customSettings.empty());
        EXPECT_FALSE(empty->updatedAt.has_value());
        EXPECT_EQ(keysOf(empty->toJson()), (Keys{"integrationId", "instanceId", "displayName", "isEnabled",
                                                 "isConfigured", "isDefault", "customSettings"}));

        const auto full = c.read(Json::parse(R"({"integrationId":"x","instanceId":"i-1","displayName":"",
            "isEnabled":true,"isConfigured":true,"isDefault":true,"customSettings":{"k":1},
            "updatedAt":"2026-03-04T05:06:07Z","extra":1})"));
        const Json written = full->toJson();
        EXPECT_EQ(written.value("integrationId", ""), "x");
        EXPECT_EQ(written.value("displayName", "?"), "");
        EXPECT_EQ(written["customSettings"].value("k", 0), 1);
        EXPECT_EQ(written.value("updatedAt", ""), "2026-03-04T05:06:07.000Z");
        EXPECT_FALSE(written.contains("extra"));
        EXPECT_EQ(keysOf(written).back(), "updatedAt");

        for (const char* wrong : {R"({"integrationId":3})", R"({"displayName":false})", R"({"isDefault":"yes"})",
                                  R"({"customSettings":5})", R"({"updatedAt":7})"}) {
            SCOPED_TRACE(wrong);
            EXPECT_THROW(c.read(Json::parse(wrong)), TypeError);
        }
    }
}

TEST(IntegrationSettingsTest, StrictVendorsRefuseABadTimeAndLenientOnesDropIt) {
    const Json bad = Json::parse(R"({"updatedAt":"last tuesday"})");
    EXPECT_THROW(FergusSettings::fromJson(bad), FormatException);
    EXPECT_THROW(XeroSettings::fromJson(bad), FormatException);
    EXPECT_THROW(QuickBooksSettings::fromJson(bad), FormatException);
    EXPECT_THROW(MyobSettings::fromJson(bad), FormatException);
    EXPECT_FALSE(DizaredezedSettings::fromJson(bad)->updatedAt.has_value());
    EXPECT_FALSE(PrimeEcoSettings::fromJson(bad)->updatedAt.has_value());
}

TEST(IntegrationSettingsTest, PrimeEcoWritesAccountFieldsOnlyWhenThereAreAny) {
    const auto none = PrimeEcoSettings::fromJson(Json::parse(R"({"updatedAt":"2026-01-02T03:04:05Z"})"));
    EXPECT_FALSE(none->toJson().contains("accountFields"));
    EXPECT_EQ(none->clientId(), "");

    const auto client = PrimeEcoSettings::fromJson(
        Json::parse(R"({"accountFields":{"clientId":"c-9"},"updatedAt":"2026-01-02T03:04:05Z"})"));
    EXPECT_EQ(client->clientId(), "c-9");
    EXPECT_EQ(client->username(), "");
    const Json written = client->toJson();
    EXPECT_EQ(written["accountFields"].value("clientId", ""), "c-9");
    const Keys keys = keysOf(written);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[keys.size() - 2], "accountFields");
    EXPECT_EQ(keys.back(), "updatedAt");

    EXPECT_THROW(PrimeEcoSettings::fromJson(Json::parse(R"({"accountFields":{"clientId":4}})")), TypeError);
    EXPECT_THROW(PrimeEcoSettings::fromJson(Json::parse(R"({"accountFields":[]})")), TypeError);
}

TEST(IntegrationSettingsTest, GenericRecordsKeepUnknownKeysAndForgiveOddValues) {
    const auto generic = GenericIntegrationSettings::fromJson(
        Json::parse(R"({"integrationId":"  acme ","region":"eu","customSettings":5,"updatedAt":"soon",
                        "isEnabled":true})"),
        "fallback");
    EXPECT_EQ(generic->integrationId, "acme");
    EXPECT_TRUE(generic->customSettings.empty());
    EXPECT_FALSE(generic->updatedAt.has_value());
    const Json written = generic->toJson();
    EXPECT_EQ(keysOf(written), (Keys{"region", "integrationId", "instanceId", "displayName", "isEnabled",
                                     "isConfigured", "isDefault", "customSettings"}));
    EXPECT_EQ(written.value("region", ""), "eu");
    EXPECT_TRUE(written.value("isEnabled", false));

    EXPECT_EQ(GenericIntegrationSettings::fromJson(Json::object(), " other ")->integrationId, "other");
    EXPECT_THROW(GenericIntegrationSettings::fromJson(Json::parse(R"({"instanceId":1})"), "x"), TypeError);
    EXPECT_THROW(GenericIntegrationSettings::fromJson(Json::parse(R"({"isDefault":"no"})"), "x"), TypeError);
}

TEST(IntegrationSettingsTest, AccessorsReadTextsAndRefuseOtherTypes) {
    const Json texts = Json::parse(R"({"customSettings":{"tenantName":"T","defaultTaxType":null,
        "companyName":"C","defaultTaxCodeUid":"U"}})");
    const auto xero = XeroSettings::fromJson(texts);
    EXPECT_EQ(xero->tenantName(), "T");
    EXPECT_FALSE(xero->defaultTaxType().has_value());
    EXPECT_FALSE(xero->defaultContactId().has_value());
    EXPECT_EQ(QuickBooksSettings::fromJson(texts)->companyName(), "C");
    EXPECT_EQ(MyobSettings::fromJson(texts)->defaultTaxCodeUid(), "U");

    struct Case {
        const char* key;
        std::function<void(const Json&)> read;
    };
    const std::vector<Case> cases = {
        {"tenantName", [](const Json& j) { XeroSettings::fromJson(j)->tenantName(); }},
        {"defaultTaxType", [](const Json& j) { XeroSettings::fromJson(j)->defaultTaxType(); }},
        {"defaultAccountCode", [](const Json& j) { XeroSettings::fromJson(j)->defaultAccountCode(); }},
        {"defaultContactId", [](const Json& j) { XeroSettings::fromJson(j)->defaultContactId(); }},
        {"companyName", [](const Json& j) { QuickBooksSettings::fromJson(j)->companyName(); }},
        {"defaultTaxCodeRef", [](const Json& j) { QuickBooksSettings::fromJson(j)->defaultTaxCodeRef(); }},
        {"defaultItemId", [](const Json& j) { QuickBooksSettings::fromJson(j)->defaultItemId(); }},
        {"defaultCustomerId", [](const Json& j) { QuickBooksSettings::fromJson(j)->defaultCustomerId(); }},
        {"companyName", [](const Json& j) { MyobSettings::fromJson(j)->companyName(); }},
        {"defaultTaxCodeUid", [](const Json& j) { MyobSettings::fromJson(j)->defaultTaxCodeUid(); }},
        {"defaultAccountUid", [](const Json& j) { MyobSettings::fromJson(j)->defaultAccountUid(); }},
        {"defaultCustomerUid", [](const Json& j) { MyobSettings::fromJson(j)->defaultCustomerUid(); }},
        {"lineItemTypeMappings", [](const Json& j) { DizaredezedSettings::fromJson(j)->typeMappings(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_THROW(c.read(Json::object({{"customSettings", Json::object({{c.key, 12}})}})), TypeError);
    }
}

TEST(IntegrationSettingsTest, MappingListsReadStrictlyForFergusAndSkipForDizaredezed) {
    const Json mixed = Json::parse(R"({"customSettings":{"lineItemTypeMappings":[
        {"lineItemType":"labour","targetCostCode":"L1"},3,{"lineItemType":"material","costCodeId":"c2","isTaxable":true}]}})");
    EXPECT_THROW(FergusSettings::fromJson(mixed)->lineItemTypeMappings(), TypeError);
    const auto dizaredezed = DizaredezedSettings::fromJson(mixed)->typeMappings();
    ASSERT_EQ(dizaredezed.size(), 2u);
    EXPECT_EQ(dizaredezed[0].itemType, "Material");
    EXPECT_FALSE(dizaredezed[0].isTaxable.has_value());
    EXPECT_EQ(dizaredezed[1].costCodeId, "c2");
    EXPECT_EQ(dizaredezed[1].isTaxable, true);

    const auto fergus = FergusSettings::fromJson(Json::parse(R"({"customSettings":{"lineItemTypeMappings":[
        {"lineItemType":"labour","targetCostCode":"L1","isDefault":null}]}})"))->lineItemTypeMappings();
    ASSERT_EQ(fergus.size(), 1u);
    EXPECT_EQ(fergus[0], (LineItemTypeMapping{"labour", "L1", false}));
    // Anything but a list is no mappings for Fergus.
    EXPECT_TRUE(FergusSettings::fromJson(Json::parse(R"({"customSettings":{"lineItemTypeMappings":"x"}})"))
                    ->lineItemTypeMappings()
                    .empty());
    EXPECT_TRUE(DizaredezedSettings::fromJson(Json::object())->typeMappings().empty());
}

TEST(LineItemTypeMappingTest, ReadsWritesComparesAndPrints) {
    const auto a = LineItemTypeMapping::fromJson(Json::parse(R"({"lineItemType":"labour","targetCostCode":"L1"})"));
    const auto b = LineItemTypeMapping::fromJson(
        Json::parse(R"({"isDefault":false,"targetCostCode":"L1","lineItemType":"labour"})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<LineItemTypeMapping>{}(a), std::hash<LineItemTypeMapping>{}(b));
    EXPECT_NE(a, (LineItemTypeMapping{"labour", "L1", true}));
    EXPECT_EQ(keysOf(a.toJson()), (Keys{"lineItemType", "targetCostCode", "isDefault"}));
    EXPECT_EQ(a.toString(), "LineItemTypeMapping(lineItemType: labour, targetCostCode: L1, isDefault: false)");
    EXPECT_THROW(LineItemTypeMapping::fromJson(Json::parse(R"({"lineItemType":"labour"})")), TypeError);
    EXPECT_THROW(LineItemTypeMapping::fromJson(Json::parse(R"({"lineItemType":1,"targetCostCode":"L1"})")), TypeError);
}

TEST(DizaredezedRecordsTest, InboundSettingsAndCostCodesFillBlanksAndRefuseWrongTypes) {
    const auto empty = DizaredezedInboundSettings::fromJson(Json::object());
    EXPECT_TRUE(empty.statusOptions.empty() && empty.statuses.empty());
    EXPECT_FALSE(empty.available);
    const auto inbound = DizaredezedInboundSettings::fromJson(Json::parse(
        R"({"statusOptions":[{"key":"won","label":"Won"}],"statuses":["won"],"available":true})"));
    ASSERT_EQ(inbound.statusOptions.size(), 1u);
    EXPECT_EQ(inbound.statusOptions[0].value, "");
    EXPECT_EQ(inbound.statuses, std::vector<std::string>{"won"});
    EXPECT_TRUE(inbound.available);
    const auto code = DizaredezedCostCode::fromJson(Json::parse(R"({"code":"C1"})"));
    EXPECT_EQ(code.id, "");
    EXPECT_EQ(code.code, "C1");

    for (const char* wrong : {R"({"statusOptions":[1]})", R"({"statuses":[1]})", R"({"available":"yes"})"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(DizaredezedInboundSettings::fromJson(Json::parse(wrong)), TypeError);
    }
    EXPECT_THROW(DizaredezedCostCode::fromJson(Json::parse(R"({"name":2})")), TypeError);
    EXPECT_THROW(DizaredezedTypeMapping::fromJson(Json::parse(R"({"isTaxable":"no"})")), TypeError);
}

TEST(IntegrationAuthTest, WritesOnlyTheCredentialsThatAreSet) {
    EXPECT_EQ(FergusAuth("t").toJson().dump(), R"({"integrationId":"fergus","apiToken":"t"})");
    EXPECT_EQ(DizaredezedAuth("t").toJson().dump(), R"({"integrationId":"dizaredezed","apiToken":"t"})");
    PrimeEcoAuth user;
    user.username = "ann";
    EXPECT_EQ(user.toJson().dump(), R"({"integrationId":"primeeco","username":"ann"})");
    PrimeEcoAuth all;
    all.clientSecret = "s";
    all.clientId = "c";
    all.password = "p";
    all.username = "u";
    EXPECT_EQ(keysOf(all.toJson()), (Keys{"integrationId", "username", "password", "clientId", "clientSecret"}));
}

TEST(IntegrationTest, TakesNamesAndFlagsFromItsSettingsOrItsOwnTable) {
    const XeroIntegration bare;
    EXPECT_EQ(bare.id(), "xero");
    EXPECT_EQ(bare.displayName(), "Xero");
    EXPECT_FALSE(bare.isEnabled());
    EXPECT_FALSE(bare.isDefault());
    EXPECT_EQ(bare.instanceId(), "");
    EXPECT_EQ(bare.description(), "Accounting software. Export assessments as quotes with line items.");

    const auto named = XeroIntegration::fromSettings(XeroSettings::fromJson(
        Json::parse(R"({"displayName":"","instanceId":"x-1","isEnabled":true,"isDefault":true})")));
    EXPECT_EQ(named->displayName(), "");
    EXPECT_EQ(named->name(), "Xero");
    EXPECT_EQ(named->instanceId(), "x-1");
    EXPECT_TRUE(named->isEnabled() && named->isDefault());
    ASSERT_TRUE(named->settings);

    EXPECT_THROW(XeroIntegration::fromSettings(FergusSettings::fromJson(Json::object())), TypeError);
    EXPECT_THROW(FergusIntegration::fromSettings(GenericIntegrationSettings::fromJson(Json::object(), "fergus")),
                 TypeError);
    EXPECT_FALSE(PrimeEcoIntegration::fromSettings(nullptr)->settings);

    const std::vector<IntegrationPtr> all = {
        std::make_shared<FergusIntegration>(),   std::make_shared<XeroIntegration>(),
        std::make_shared<QuickBooksIntegration>(), std::make_shared<MyobIntegration>(),
        std::make_shared<PrimeEcoIntegration>(), std::make_shared<DizaredezedIntegration>()};
    std::set<std::string> icons;
    for (const auto& integration : all) icons.insert(integration->icon());
    EXPECT_EQ(icons.size(), all.size());
    EXPECT_EQ(all[4]->name(), "Prime Ecosystem");
    EXPECT_EQ(all[3]->description(), all[2]->description());
}

}  // namespace
}  // namespace vondi
