// Which contacts the supplier picker keeps for a query, their order and the
// texts of their rows, without widgets.

#include "app/widgets/shared/supplier_picker_rules.h"

#include "vondi_common/models/contact.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillory {
namespace {

struct Made {
    std::string uid;
    std::string name;
    std::optional<std::string> company{};
    std::optional<std::string> legal{};
    std::optional<std::string> email{};
    std::optional<std::int64_t> rank{};
    std::vector<std::string> scope{};
    std::optional<vondi::ContactCategory> category = vondi::ContactCategory::supplier;
};

vondi::Contact contact(Made made) {
    vondi::Contact c(made.uid, made.name);
    c.companyName = made.company;
    c.legalName = made.legal;
    c.email = made.email;
    c.supplierPreferenceRank = made.rank;
    c.supplierPreferenceScope = made.scope;
    c.category = made.category;
    return c;
}

std::vector<std::string> uidsOf(const std::vector<vondi::Contact>& contacts) {
    std::vector<std::string> out;
    for (const auto& c : contacts) out.push_back(c.uid);
    return out;
}

TEST(SupplierPickerRules, FilterAndOrder) {
    const std::vector<vondi::Contact> page = {
        contact({.uid = "zed", .name = "zed Roofing"}),
        contact({.uid = "two", .name = "Beta", .rank = 2}),
        contact({.uid = "legal", .name = "Bo", .legal = "Borough Timber Ltd"}),
        contact({.uid = "one", .name = "Gamma", .rank = 1}),
        contact({.uid = "mail", .name = "Ann", .email = "orders@mill.test"}),
        contact({.uid = "umlaut", .name = "ärzte Bau"}),
        contact({.uid = "alpha", .name = "Alpha"}),
    };
    struct Case {
        std::string query;
        std::vector<std::string> uids;
    };
    const std::vector<Case> cases = {
        // Ranked first by rank, then the unranked by name ignoring case.
        {"", {"one", "two", "alpha", "mail", "legal", "zed", "umlaut"}},
        {"   ", {"one", "two", "alpha", "mail", "legal", "zed", "umlaut"}},
        {"TIMBER", {"legal"}},
        {"Mill.Test", {"mail"}},
        {"  Ärzte ", {"umlaut"}},
        {"a", {"one", "two", "alpha", "mail", "umlaut"}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("query '" + c.query + "'");
        EXPECT_EQ(uidsOf(_filtered(page, c.query)), c.uids);
    }
}

TEST(SupplierPickerRules, SubtitleAndTooltip) {
    struct Case {
        Made made;
        std::string subtitle;
        std::optional<std::string> tooltip;
    };
    const std::vector<Case> cases = {
        {{.uid = "a", .name = "Acme", .company = "Acme", .email = "a@acme.test"}, "Supplier · a@acme.test", std::nullopt},
        {{.uid = "b", .name = "Bo", .company = "Bo Trades Ltd", .category = vondi::ContactCategory::subcontractor},
         "Subcontractor · Bo Trades Ltd", std::nullopt},
        {{.uid = "c", .name = "Cy", .company = "", .email = "", .rank = 3},
         "Supplier · Preferred for all categories", "Preferred supplier (rank 3) for all categories"},
        {{.uid = "d", .name = "Di", .rank = 1, .scope = {"Roofing", "Paint"}, .category = std::nullopt},
         "Preferred: Roofing, Paint", "Preferred supplier (rank 1) for Roofing, Paint"},
        {{.uid = "e", .name = "Ed", .category = vondi::ContactCategory::client}, "Client", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made.uid);
        const vondi::Contact made = contact(c.made);
        EXPECT_EQ(supplierPickerSubtitle(made), c.subtitle);
        EXPECT_EQ(_preferenceTooltip(made), c.tooltip);
    }
}

TEST(SupplierPickerRules, TextsInPlaceOfRows) {
    EXPECT_EQ(supplierPickerNoneSubtitle(false), "Remove the attribution from this rate");
    EXPECT_EQ(supplierPickerNoneSubtitle(true), "Clear the assigned merchant; retain sourced products and prices");
    EXPECT_EQ(supplierPickerEmptyText("  zz "), "No supplier matches \"  zz \".");
    EXPECT_EQ(supplierPickerEmptyText(""),
              "No suppliers or subcontractors yet. Add them in Contacts, or upload a subcontractor list during "
              "calibration.");
}

// Whatever the names and ranks, the order is a strict weak order.
TEST(SupplierPickerRules, TheOrderIsStrictAndWeak) {
    std::vector<vondi::Contact> all;
    for (const char* name : {"b", "B", "a", "", "\xff\xfe", "Ä", "ä"}) {
        for (std::optional<std::int64_t> rank : {std::optional<std::int64_t>(), std::optional<std::int64_t>(-1),
                                                 std::optional<std::int64_t>(2)}) {
            all.push_back(contact({.uid = name, .name = name, .rank = rank}));
        }
    }
    for (const auto& a : all) {
        EXPECT_FALSE(supplierPickerBefore(a, a));
        for (const auto& b : all) {
            if (supplierPickerBefore(a, b)) EXPECT_FALSE(supplierPickerBefore(b, a));
            for (const auto& c : all) {
                if (supplierPickerBefore(a, b) && supplierPickerBefore(b, c)) EXPECT_TRUE(supplierPickerBefore(a, c));
            }
        }
    }
}

}  // namespace
}  // namespace quillory
