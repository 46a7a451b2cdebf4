// The creation context, its checks, the new assessment's body and the
// layered defaults it is filled from.
#include "app/widgets/shared/assessment_creation_context.h"
#include "app/widgets/shared/assessment_creation_service.h"

#include "engine/async/clock.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/money.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace quillory;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;

namespace {

vondi::PropertyPtr property(std::optional<std::string> name, std::optional<std::string> address,
                            std::optional<std::string> country) {
    auto p = std::make_shared<vondi::Property>("p-1");
    p->name = std::move(name);
    p->address = std::move(address);
    p->country = std::move(country);
    return p;
}

vondi::EventPtr event(std::optional<std::string> name, vondi::PropertyPtr on) {
    auto e = std::make_shared<vondi::Event>("e-1");
    e->name = std::move(name);
    e->property = std::move(on);
    return e;
}

using Ids = std::vector<std::string>;

TEST(AssessmentCreationContext, FactoriesGiveTypeTitleCategoryIdsAndCountry) {
    struct Case {
        const char* what;
        std::function<AssessmentCreationContext()> make;
        AssessmentCreationType type;
        std::string title;
        std::string category;
        Ids ids;
        std::string country;
    };
    const auto standalone = AssessmentCreationType::standalone;
    const auto forEvent = AssessmentCreationType::event;
    const auto forProperty = AssessmentCreationType::property;
    const std::vector<Case> cases = {
        {"standalone, nothing given", [] { return AssessmentCreationContext::standalone(); }, standalone,
         "New Assessment", "BASICASSESSMENT", {}, "NZ"},
        {"standalone, all given",
         [] {
             return AssessmentCreationContext::standalone(
                 {.defaultTitle = "Roof <b>check</b>", .defaultCategory = "DAMAGEASSESSMENT",
                  .inspectionRecordIds = {"r1", "r2"}, .userCountry = "AU"});
         },
         standalone, "Roof <b>check</b>", "DAMAGEASSESSMENT", {"r1", "r2"}, "AU"},
        {"event on an addressed property",
         [] {
             return AssessmentCreationContext::forEvent(event("Storm", property("Home", "12 Quay St", "AU")),
                                                        "DAMAGEASSESSMENT");
         },
         forEvent, "12 Quay St Assessment - Storm", "DAMAGEASSESSMENT", {}, "AU"},
        {"event without a name, property without an address",
         [] {
             return AssessmentCreationContext::forEvent(event(std::nullopt, property("Home", std::nullopt, "US")),
                                                        "DAMAGEASSESSMENT");
         },
         forEvent, "Property Assessment - Event", "DAMAGEASSESSMENT", {}, "US"},
        {"event without a property, user country",
         [] {
             return AssessmentCreationContext::forEvent(event("Flood", nullptr), "DAMAGEASSESSMENT")
                 .withUserCountry("CA");
         },
         forEvent, "Property Assessment - Flood", "DAMAGEASSESSMENT", {}, "CA"},
        {"event without a property, no user country",
         [] { return AssessmentCreationContext::forEvent(event("Flood", nullptr), "DAMAGEASSESSMENT"); }, forEvent,
         "Property Assessment - Flood", "DAMAGEASSESSMENT", {}, "NZ"},
        {"event property without a country",
         [] {
             return AssessmentCreationContext::forEvent(event("Hail", property("Home", "1 Main Rd", std::nullopt)),
                                                        "DAMAGEASSESSMENT")
                 .withUserCountry("GB");
         },
         forEvent, "1 Main Rd Assessment - Hail", "DAMAGEASSESSMENT", {}, "GB"},
        {"named property",
         [] { return AssessmentCreationContext::forProperty(property("Harbour View", "2 Quay St", "NZ")); },
         forProperty, "Harbour View Assessment", "BASICASSESSMENT", {}, "NZ"},
        {"property without a name or country",
         [] {
             return AssessmentCreationContext::forProperty(property(std::nullopt, std::nullopt, std::nullopt))
                 .withUserCountry("US");
         },
         forProperty, "Property Assessment", "BASICASSESSMENT", {}, "US"},
        {"property with an empty country",
         [] {
             return AssessmentCreationContext::forProperty(property("Shed", std::nullopt, "")).withUserCountry("US");
         },
         forProperty, "Shed Assessment", "BASICASSESSMENT", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const AssessmentCreationContext context = c.make();
        EXPECT_EQ(context.creationType(), c.type);
        EXPECT_EQ(context.defaultTitle(), c.title);
        EXPECT_EQ(context.defaultCategory(), c.category);
        EXPECT_EQ(context.inspectionRecordIds(), c.ids);
        EXPECT_EQ(context.country(), c.country);
    }
}

TEST(AssessmentCreationContext, TheUserCountryCopyChangesNothingElse) {
    auto on = property("Home", "12 Quay St", std::nullopt);
    auto storm = event("Storm", on);
    const auto original = AssessmentCreationContext::forEvent(storm, "DAMAGEASSESSMENT");
    EXPECT_EQ(original.userCountry(), std::nullopt);
    const auto copy = original.withUserCountry("AU");
    EXPECT_EQ(copy.userCountry(), std::optional<std::string>("AU"));
    EXPECT_EQ(copy.country(), "AU");
    EXPECT_EQ(copy.creationType(), original.creationType());
    EXPECT_EQ(copy.property(), on);
    EXPECT_EQ(copy.event(), storm);
    EXPECT_EQ(copy.defaultTitle(), original.defaultTitle());
    EXPECT_EQ(copy.defaultCategory(), original.defaultCategory());
    EXPECT_EQ(original.country(), "NZ");

    const auto visits = AssessmentCreationContext::standalone({.inspectionRecordIds = {"r9"}, .userCountry = "US"});
    const auto moved = visits.withUserCountry(std::nullopt);
    EXPECT_EQ(moved.inspectionRecordIds(), Ids{"r9"});
    EXPECT_EQ(moved.country(), "NZ");
}

TEST(AssessmentCreationContext, ValidationNamesWhatTheFlowLacks) {
    struct Case {
        const char* what;
        AssessmentCreationContext context;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"property flow without a property", AssessmentCreationContext::forProperty(nullptr),
         {"Property is required for property-based assessment"}},
        {"event flow without an event", AssessmentCreationContext::forEvent(nullptr, "DAMAGEASSESSMENT"),
         {"Event is required for event-based assessment"}},
        {"event without a property", AssessmentCreationContext::forEvent(event("Storm", nullptr), "DAMAGEASSESSMENT"),
         {"Event must have an associated property"}},
        {"standalone", AssessmentCreationContext::standalone(), {}},
        {"complete event", AssessmentCreationContext::forEvent(event("Storm", property("H", "A", "NZ")), "D"), {}},
    };
    engine::ScopedVirtualClock clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ValidationResult result =
            testing_support::settleOnVirtualClock(*clock, AssessmentCreationService::validateCreationContext(c.context));
        EXPECT_EQ(result.isValid, c.errors.empty());
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_TRUE(result.warnings.empty());
    }
}

// Holds TZ at a zone for the test's length.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        setenv("TZ", zone, 1);
    }
    ~ScopedZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }

private:
    std::optional<std::string> previous_;
};

TEST(AssessmentCreationBody, KeysInOrderWithNullsAndEveryFallback) {
    ScopedZone zone("XST-13");  // 13 hours ahead of UTC
    engine::ScopedVirtualClock clock;
    clock->advance(std::chrono::hours(5) + std::chrono::milliseconds(250));
    const auto context = AssessmentCreationContext::standalone({.defaultTitle = "Deck", .userCountry = "us"});

    const Json body = AssessmentCreationService::prepareDefaultAssessmentData(context, Json::object());
    EXPECT_EQ(body.dump(),
              R"({"name":"Deck","description":null,"category":"BASICASSESSMENT",)"
              R"("dateInspected":"2026-01-01T05:00:00.250Z","weather":null,"currency":"NZD","currencySymbol":"$",)"
              R"("country":"us","unitSystem":"imperial","taxName":"TAX","status":"DRAFT","labourRate":50.0,)"
              R"("materialRate":100.0,"marginRate":1.3,"taxRate":0.15})");

    const Json defaults = Json::object({{"taxRate", 0}, {"taxName", "GST"}, {"currency", "AUD"},
                                        {"currencySymbol", "A$"}, {"unitSystem", "metric"}, {"labourRate", 70.5},
                                        {"materialRate", 120}, {"marginRate", 1.1}, {"unused", "x"}});
    const Json filled = AssessmentCreationService::prepareDefaultAssessmentData(
        AssessmentCreationContext::forProperty(property("Shed", std::nullopt, "")), defaults);
    EXPECT_EQ(filled.dump(),
              R"({"name":"Shed Assessment","description":null,"category":"BASICASSESSMENT",)"
              R"("dateInspected":"2026-01-01T05:00:00.250Z","weather":null,"currency":"AUD","currencySymbol":"A$",)"
              R"("country":"","unitSystem":"metric","taxName":"GST","status":"DRAFT","labourRate":70.5,)"
              R"("materialRate":120,"marginRate":1.1,"taxRate":0})");

    // No country of its own gives New Zealand's metric system.
    EXPECT_EQ(AssessmentCreationService::prepareDefaultAssessmentData(AssessmentCreationContext::standalone(),
                                                                      Json::object())["unitSystem"],
              "metric");
}

// The layered defaults: company first, user second, the country's record, then fixed values.
struct DefaultsCase {
    const char* what;
    std::optional<Json> company;  // none: the account has no company
    bool companyFails = false;
    Json user = Json::object();
    std::string country = "NZ";
    std::optional<Json> record;  // none: 404
    Json expected;               // the keys to compare
    std::optional<std::string> logged{};
    bool noRequest = false;
};

class CreationDefaultsTable : public vondi::session_testing::SessionTest,
                              public ::testing::WithParamInterface<DefaultsCase> {};

Json companyWith(Json fields) {
    Json c = Json::object({{"id", "co"}, {"email", "co@example.com"}, {"userType", "COMPANY"}});
    for (const auto& entry : fields.items()) c[entry.key()] = entry.value();
    return c;
}

Json recordWith(const std::string& country, Json fields) {
    Json r = Json::object({{"id", "d-" + country}, {"country", country}});
    for (const auto& entry : fields.items()) r[entry.key()] = entry.value();
    return r;
}

TEST_P(CreationDefaultsTable, Resolves) {
    const DefaultsCase& c = GetParam();
    knowUser("u-ann", "ann@example.com");
    for (const auto& entry : c.user.items()) knownUsers["ann@example.com"][entry.key()] = entry.value();
    backend.on("GET", "/go-api/companies", [&c](const LoggedRequest&) {
        if (c.companyFails) return Reply::json(500, Json::object({{"error", "company store down"}}));
        Json roles = Json::array();
        if (c.company) roles.push_back(Json::object({{"id", "r-co"}, {"entity", *c.company}}));
        return Reply::json(200, Json::object({{"userRoles", roles}}));
    });
    backend.on("GET", "/go-api/default-configs/:country", [&c](const LoggedRequest&) {
        if (!c.record) return Reply::json(404, Json::object({{"error", "none"}}));
        return Reply::json(200, *c.record);
    });
    signIn(account("cognito-ann", "ann@example.com"));
    const Json defaults = settle(container->read(assessmentCreationServiceProvider)->loadDefaultConfigs(c.country));

    for (const auto& entry : c.expected.items()) {
        EXPECT_EQ(defaults[entry.key()].dump(), entry.value().dump()) << entry.key();
    }
    if (c.logged) {
        EXPECT_TRUE(loggedStartingWith(*c.logged)) << *c.logged;
    } else {
        EXPECT_FALSE(loggedStartingWith("Error loading"));
    }
    bool asked = false;
    for (const auto& request : backend.requests()) {
        if (request.path.rfind("/go-api/default-configs", 0) == 0) asked = true;
    }
    EXPECT_EQ(asked, !c.noRequest);
}

const std::string audSymbol = vondi::currencySymbolForCode(std::string("AUD")).value_or("?");
const std::string nzdSymbol = vondi::currencySymbolForCode(std::string("NZD")).value_or("?");

INSTANTIATE_TEST_SUITE_P(
    Layers, CreationDefaultsTable,
    ::testing::Values(
        DefaultsCase{.what = "blank company tax name, user's GST",
                     .company = companyWith(Json::object({{"taxName", "  "}})),
                     .user = Json::object({{"taxName", "GST"}}),
                     .record = recordWith("NZ", Json::object({{"taxName", "VAT"}})),
                     .expected = Json::object({{"taxName", "GST"}})},
        DefaultsCase{.what = "both tax names blank: the record's",
                     .company = companyWith(Json::object({{"taxName", "  "}})),
                     .user = Json::object({{"taxName", ""}}),
                     .record = recordWith("NZ", Json::object({{"taxName", "VAT"}})),
                     .expected = Json::object({{"taxName", "VAT"}})},
        DefaultsCase{.what = "both tax names blank, no record",
                     .company = companyWith(Json::object({{"taxName", " "}})),
                     .expected = Json::object({{"taxName", "TAX"}, {"taxRate", 0.15}})},
        DefaultsCase{.what = "company tax rate 0 wins",
                     .company = companyWith(Json::object({{"taxRate", 0}})),
                     .user = Json::object({{"taxRate", 0.1}}),
                     .record = recordWith("NZ", Json::object({{"taxRate", 0.125}})),
                     .expected = Json::object({{"taxRate", 0.0}})},
        DefaultsCase{.what = "record's empty tax name stands",
                     .record = recordWith("NZ", Json::object({{"taxName", ""}})),
                     .expected = Json::object({{"taxName", ""}})},
        DefaultsCase{.what = "404 for us: imperial, nothing logged",
                     .country = "us",
                     .expected = Json::object({{"unitSystem", "imperial"}, {"labourRate", 50.0},
                                               {"materialRate", 100.0}, {"marginRate", 1.3}})},
        DefaultsCase{.what = "empty country: metric, no request",
                     .country = "",
                     .expected = Json::object({{"unitSystem", "metric"}}),
                     .noRequest = true},
        DefaultsCase{.what = "no currency anywhere",
                     .record = recordWith("NZ", Json::object()),
                     .expected = Json::object({{"currency", "NZD"}, {"currencySymbol", nzdSymbol}})},
        DefaultsCase{.what = "account AUD without a symbol",
                     .company = companyWith(Json::object({{"currency", "AUD"}})),
                     .record = recordWith("NZ", Json::object({{"currency", "NZD"}})),
                     .expected = Json::object({{"currency", "AUD"}, {"currencySymbol", audSymbol}})},
        DefaultsCase{.what = "failing company read: the user's values",
                     .companyFails = true,
                     .user = Json::object({{"taxName", "GST"}, {"taxRate", 0.1}, {"currency", "AUD"}}),
                     .expected = Json::object({{"taxName", "GST"}, {"taxRate", 0.1}, {"currency", "AUD"},
                                               {"currencySymbol", audSymbol}}),
                     .logged = "Error loading account-owner defaults: "}));

}  // namespace
