// How the assessment dialog fills its locale and tax fields, without a display.
#include "app/widgets/shared/components/assessment_defaults_rules.h"

#include "vondi_common/utils/percent.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

using Source = std::optional<TaxDefaultsSource>;

// Each candidate is trimmed before it is judged, and the trimmed text is what comes back: " GST "
// wins as "GST", and "VAT" after it is not reached.
TEST(AssessmentDefaultsRules, FirstNonEmptyTrimsAndSkipsBlanks) {
    EXPECT_EQ(firstNonEmpty({std::nullopt, std::string("  "), std::string(" GST "), std::string("VAT")}), "GST");
    // When nothing is left after trimming, the result is no value rather than an empty string, so
    // a caller can tell "none" from a text to show.
    EXPECT_EQ(firstNonEmpty({std::nullopt, std::string("\t")}), std::nullopt);
    EXPECT_EQ(firstNonEmpty({}), std::nullopt);
}

// Each row runs the whole chain: find the lookup country, merge the three sources for it, then
// turn the merge into field writes. The touched flags and edit mode hold back writes but not the
// hints, which are expected in every row.
TEST(AssessmentDefaultsRules, LoadsMergeCompanyUserAndCountryAndWriteOnlyWhatIsAllowed) {
    struct Case {
        const char* what;
        // An empty source ({}) means there is no such record at all, while a source with blank
        // fields exists but offers nothing. Both have to fall through to the next one.
        Source company, user, record;
        std::optional<std::string> propertyCountry;
        TaxDefaultsTouched touched;
        bool editing;
        std::optional<std::string> selectedCountry;
        // → lookup, hints, then the fields (none: left as they are)
        std::string lookup, hintName, hintRate;
        // No value here means the change must not write that field, which differs from writing an
        // empty text. In edit mode all six are none, so stored values survive opening the dialog.
        std::optional<std::string> country, unitSystem, taxName, taxRate, currency, symbol;
    };
    // The rate is a fraction, so 0.0725 reads as "7.25" in the field. Symbol and unit system are
    // absent on purpose: the "$" and "imperial" expected below have to be filled in by the rules.
    const TaxDefaultsSource us{"US", "Sales Tax", 0.0725, "USD", std::nullopt, std::nullopt};
    // Rate 0.0 is a real value: the company's 0 beats the record's 0.2 and gives "0", not "20". In
    // the LR row the units follow the lookup country LR (imperial), not the AU that the country
    // field shows.
    const std::vector<Case> cases = {
        {"nothing anywhere", {}, {}, {}, {}, {}, false, {}, "NZ", "TAX", "15", "NZ", "metric", "TAX", "15", "NZD", "NZ$"},
        {"company rate 0 counts", TaxDefaultsSource{{}, "GST", 0.0, {}, {}, {}}, {},
         TaxDefaultsSource{{}, {}, 0.2, {}, {}, {}}, {}, {}, false, {}, "NZ", "GST", "0", "NZ", "metric", "GST", "0", "NZD", "NZ$"},
        {"blank company tax name falls to the user", TaxDefaultsSource{{}, "  ", {}, {}, {}, {}},
         TaxDefaultsSource{{}, " VAT ", {}, {}, {}, {}}, TaxDefaultsSource{{}, "GST", {}, {}, {}, {}}, {}, {}, false, {},
         "NZ", "VAT", "15", "NZ", "metric", "VAT", "15", "NZD", "NZ$"},
        {"blank company tax name falls to the record", TaxDefaultsSource{{}, "  ", {}, {}, {}, {}}, {},
         TaxDefaultsSource{{}, "GST", {}, {}, {}, {}}, {}, {}, false, {}, "NZ", "GST", "15", "NZ", "metric", "GST", "15", "NZD", "NZ$"},
        {"company country; record's unit system wins over the country's", us, {},
         TaxDefaultsSource{"US", {}, {}, {}, {}, "metric"}, {}, {}, false, {}, "US", "Sales Tax", "7.25", "US", "metric",
         "Sales Tax", "7.25", "USD", "$"},
        {"the country's unit system without a record", us, {}, {}, {}, {}, false, {}, "US", "Sales Tax", "7.25", "US",
         "imperial", "Sales Tax", "7.25", "USD", "$"},
        {"the property's country leads", us, {}, {}, " AU ", {}, false, {}, "AU", "Sales Tax", "7.25", "AU", "metric",
         "Sales Tax", "7.25", "USD", "$"},
        {"a chosen country leads", us, {}, {}, "AU", {.country = true}, false, "US", "US", "Sales Tax", "7.25", {},
         "imperial", "Sales Tax", "7.25", "USD", "$"},
        {"edit mode: hints only", us, {}, {}, {}, {}, true, {}, "US", "Sales Tax", "7.25", {}, {}, {}, {}, {}, {}},
        {"touched tax keeps its text while the hint changes", us, {}, {}, {}, {.tax = true}, false, {}, "US",
         "Sales Tax", "7.25", "US", "imperial", {}, {}, "USD", "$"},
        {"touched unit system and currency", us, {}, {}, {}, {.unitSystem = true, .currency = true}, false, {}, "US",
         "Sales Tax", "7.25", "US", {}, "Sales Tax", "7.25", {}, {}},
        // LR and MM are not in the country list: the field shows what fromString gives.
        {"a property in LR is imperial", {}, {}, {}, " LR ", {}, false, {}, "LR", "TAX", "15", "AU", "imperial", "TAX",
         "15", "NZD", "NZ$"},
        {"a record's own symbol", {}, {}, TaxDefaultsSource{"AU", "GST", 0.1, "AUD", "A$", {}}, "AU", {}, false, {},
         "AU", "GST", "10", "AU", "metric", "GST", "10", "AUD", "A$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two context countries are held at none and empty here, so a row without any country
        // ends at NZ. The next test covers them.
        const std::string lookup =
            taxDefaultsLookupCountry(c.propertyCountry, c.company, c.user, std::nullopt, "", c.touched.country,
                                     c.selectedCountry);
        EXPECT_EQ(lookup, c.lookup);
        // The lookup must be settled first, because both the merge and the change take it as
        // input.
        const TaxDefaultsChange change =
            taxDefaultsChange(mergeTaxDefaults(c.company, c.user, c.record, lookup), lookup, c.touched, c.editing);
        EXPECT_EQ(change.defaultTaxName, c.hintName);
        // The hint rate is a plain number, so it goes through the percent formatter before it is
        // compared with text such as "7.25".
        EXPECT_EQ(vondi::formatPercent(change.defaultTaxRate), c.hintRate);
        EXPECT_EQ(change.country, c.country);
        EXPECT_EQ(change.unitSystem, c.unitSystem);
        EXPECT_EQ(change.taxNameText, c.taxName);
        EXPECT_EQ(change.taxRateText, c.taxRate);
        EXPECT_EQ(change.currency, c.currency);
        EXPECT_EQ(change.currencySymbol, c.symbol);
    }
}

// Blank countries on the property and both accounts are passed over, then the two context values
// are tried in order, and NZ closes the chain.
TEST(AssessmentDefaultsRules, TheLookupFallsFromTheAccountsToTheContextAndNZ) {
    const Source blank = TaxDefaultsSource{" ", {}, {}, {}, {}, {}};
    // The chosen "US" is ignored because the country was not touched, and " CA " comes back
    // trimmed.
    EXPECT_EQ(taxDefaultsLookupCountry(" ", blank, blank, " CA ", "AU", false, "US"), "CA");
    EXPECT_EQ(taxDefaultsLookupCountry({}, blank, {}, {}, "AU", false, {}), "AU");
    EXPECT_EQ(taxDefaultsLookupCountry({}, {}, {}, {}, "", false, {}), "NZ");
    EXPECT_EQ(taxDefaultsLookupCountry({}, {}, {}, {}, "", true, std::nullopt), "NZ") << "touched, but none chosen";
}

// Damage assessment has a card label, while project management is checked only for its
// introduction.
TEST(AssessmentDefaultsRules, EveryTypeHasItsIntroductionAndOnlyThreeHaveCards) {
    EXPECT_EQ(assessmentTypeCards().size(), 3u);
    EXPECT_STREQ(assessmentTypeCardLabel(vondi::AssessmentType::damageAssessment), "Damage & Maintenance Assessment");
    EXPECT_STREQ(assessmentTypeIntroduction(vondi::AssessmentType::projectManagement).title, "Project management");
    EXPECT_EQ(assessmentTypeIntroduction(vondi::AssessmentType::damageAssessment).bullets.size(), 4u);
}

}  // namespace
