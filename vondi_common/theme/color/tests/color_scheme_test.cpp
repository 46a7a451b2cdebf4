/*
 * Compares tonalSpotScheme with a committed tab-separated table of expected colours. readGoldens
 * parses the table, and VONDI_COLOR_SCHEME_ROLES is expanded once for role names and once for
 * values, so both lists share one order and can be matched with the table's columns by index. The
 * first test checks the table's settings, columns and seeds, the second compares its colours, and
 * the third varies the seed's alpha.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vondi_common/theme/color/color_scheme.h"

namespace vondi {
namespace {

// The committed table that tools/color_goldens writes from Material's own utilities.
struct GoldenTable {
    std::map<std::string, std::string> settings;  // variant, contrastLevel, specVersion
    std::vector<std::string> roles;
    struct Row {
        std::uint32_t seed;
        std::string label;
        bool dark;
        // One colour per entry of roles, in the same order; seed, label and brightness are held
        // apart.
        std::vector<std::uint32_t> values;
    };
    std::vector<Row> rows;
};

// Adjacent tabs give an empty field, but a trailing tab adds none: "a\t\tb" splits into three
// fields, "a\t" into one.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t')) fields.push_back(field);
    return fields;
}

// An opaque colour such as 0xFF39BF97 is above the range of int, hence the unsigned parse. Text
// without hex digits makes stoul throw.
std::uint32_t parseArgb(const std::string& text) { return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16)); }

GoldenTable readGoldens() {
    GoldenTable table;
    std::ifstream in(TONAL_SPOT_GOLDENS);
    // Non-fatal, because gtest's ASSERT macros need a function returning void; an unreadable file
    // records a failure here and gives an empty table.
    EXPECT_TRUE(in) << TONAL_SPOT_GOLDENS;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto fields = splitTabs(line);
        // The field count is tested first: two fields make a setting, a first field of "seed"
        // marks the header, and other lines are colour rows.
        if (fields.size() == 2) {
            table.settings[fields[0]] = fields[1];
        } else if (fields[0] == "seed") {
            table.roles.assign(fields.begin() + 3, fields.end());
        } else {
            GoldenTable::Row row{parseArgb(fields[0]), fields[1], fields[2] == "dark", {}};
            for (std::size_t i = 3; i < fields.size(); ++i) row.values.push_back(parseArgb(fields[i]));
            table.rows.push_back(std::move(row));
        }
    }
    return table;
}

std::vector<std::string> schemeRoleNames() {
    std::vector<std::string> names;
#define VONDI_ROLE_NAME(role) names.push_back(#role);
    VONDI_COLOR_SCHEME_ROLES(VONDI_ROLE_NAME)
#undef VONDI_ROLE_NAME
    return names;
}

std::vector<std::uint32_t> schemeValues(const ColorScheme& scheme) {
    std::vector<std::uint32_t> values;
#define VONDI_ROLE_VALUE(role) values.push_back(scheme.role);
    VONDI_COLOR_SCHEME_ROLES(VONDI_ROLE_VALUE)
#undef VONDI_ROLE_VALUE
    return values;
}

std::string hex(std::uint32_t argb) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", argb);
    return text;
}

TEST(TonalSpotScheme, TableIsTheTonalSpotVariantAtContrastZeroOfThe2021SpecOverEveryRole) {
    const GoldenTable table = readGoldens();
    EXPECT_EQ(table.settings.at("variant"), "tonalSpot");
    EXPECT_EQ(table.settings.at("contrastLevel"), "0");
    EXPECT_EQ(table.settings.at("specVersion"), "2021");
    EXPECT_EQ(table.roles, schemeRoleNames());

    // The seeds the theme must reproduce are all there, light and dark.
    std::map<std::string, int> brightnessesByLabel;
    // A light row adds 1 and a dark row 2, so one of each gives 3, while a label with only its
    // dark row stays at 2.
    for (const auto& row : table.rows) brightnessesByLabel[row.label] += row.dark ? 2 : 1;
    for (const char* label : {"default", "teal", "pink", "vibrantMesh", "lemonLime", "black", "white", "grey50",
                              "pureRed", "pureGreen", "pureBlue", "random0"}) {
        EXPECT_EQ(brightnessesByLabel[label], 3) << label;
    }
    EXPECT_EQ(table.rows.front().seed, 0xFF39BF97u);
}

TEST(TonalSpotScheme, EveryRoleMatchesMaterialsUtilitiesForEverySeedLightAndDark) {
    const GoldenTable table = readGoldens();
    // An empty or truncated table would otherwise pass, as the loop would have little to compare.
    ASSERT_GT(table.rows.size(), 100u);
    int mismatches = 0;
    for (const auto& row : table.rows) {
        const ColorScheme scheme = tonalSpotScheme(row.seed, row.dark);
        EXPECT_EQ(scheme.dark, row.dark);
        const auto actual = schemeValues(scheme);
        // Fatal, since the loop below indexes both lists by the same i.
        ASSERT_EQ(actual.size(), row.values.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (actual[i] == row.values[i]) continue;
            ++mismatches;
            ADD_FAILURE() << hex(row.seed) << " (" << row.label << ", " << (row.dark ? "dark" : "light") << ") "
                          << table.roles[i] << ": expected " << hex(row.values[i]) << ", got " << hex(actual[i]);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(TonalSpotScheme, IgnoresTheSeedsAlpha) {
    EXPECT_EQ(tonalSpotScheme(0x0039BF97u, false), tonalSpotScheme(0xFF39BF97u, false));
    EXPECT_EQ(tonalSpotScheme(0x8039BF97u, true), tonalSpotScheme(0xFF39BF97u, true));
}

}  // namespace
}  // namespace vondi
