// Countries, calling codes, currencies and the currency format.
#include "vondi_common/utils/countries.h"
#include "vondi_common/utils/currency_format.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace vondi;

namespace {

TEST(Countries, TablesHoldTheirValuesOnceInDeclarationOrder) {
    EXPECT_EQ(Country::values().size(), 41u);
    EXPECT_EQ(CountryCallingCode::values().size(), 40u);
    EXPECT_EQ(Currency::values().size(), 142u);

    EXPECT_EQ(Country::values().front().code(), "AU");
    EXPECT_EQ(Country::values()[3].displayName(), "Canada");
    EXPECT_EQ(Country::values().back().code(), "VN");
    EXPECT_EQ(Country(Country::uk).code(), "UK");
    EXPECT_EQ(CountryCallingCode::values().front().dialCode(), "+1");
    EXPECT_EQ(CountryCallingCode::values().back().dialCode(), "+972");
    EXPECT_EQ(Currency::values().back().toString(), "Currency.imp");
    EXPECT_EQ(Currency(Currency::try_).code(), "TRY");

    // Each value's table row is its own: names are unique and match the text form.
    std::set<std::string> names;
    for (Country country : Country::values()) {
        EXPECT_EQ(country.toString(), "Country." + std::string(country.name()));
        names.insert(std::string(country.name()));
    }
    EXPECT_EQ(names.size(), 41u);
    EXPECT_EQ(Country(Country::nz).toString(), "Country.nz");
    EXPECT_EQ(CountryCallingCode(CountryCallingCode::nz).toString(), "CountryCallingCode.nz");
    EXPECT_EQ(Currency(Currency::nzd).toString(), "Currency.nzd");
}

TEST(Countries, LookupsFallBackToTheirFixedValue) {
    struct CountryCase {
        const char* text;
        Country::Value expected;
    };
    for (const CountryCase& c : {CountryCase{"nz", Country::nz}, {"Nz", Country::nz}, {"NZ", Country::nz},
                                 {"uk", Country::uk}, {"GB", Country::au}, {"", Country::au}, {"NZL", Country::au}}) {
        EXPECT_EQ(Country::fromString(c.text), c.expected) << c.text;
    }

    struct CodeCase {
        const char* text;
        CountryCallingCode::Value expected;
    };
    for (const CodeCase& c : {CodeCase{"NZ", CountryCallingCode::nz}, {"ae", CountryCallingCode::ae},
                              {"UK", CountryCallingCode::uk}, {"ca", CountryCallingCode::us},
                              {"gb", CountryCallingCode::au}, {"", CountryCallingCode::au}}) {
        EXPECT_EQ(CountryCallingCode::fromCountryCode(c.text), c.expected) << c.text;
    }
    const CountryCallingCode canada = CountryCallingCode::fromCountryCode("ca");
    EXPECT_EQ(canada.dialCode(), "+1");
    EXPECT_EQ(canada.label(), "US / Canada");
    EXPECT_EQ(CountryCallingCode::fromCountryCode("gb").dialCode(), "+61");
    // Every country the forms offer has a calling code of its own name, but Canada.
    for (Country country : Country::values()) {
        const CountryCallingCode code = CountryCallingCode::fromCountryCode(country.code());
        if (country == Country::ca) continue;
        EXPECT_EQ(code.name(), country.name());
    }

    EXPECT_EQ(Currency::fromString("cny"), Currency::cny);
    EXPECT_EQ(Currency::fromString("CNY"), Currency::cny);
    EXPECT_EQ(Currency::fromString("xyz"), Currency::usd);
    EXPECT_EQ(Currency::fromString("nzd").symbol(), "NZ$");
    EXPECT_EQ(Currency(Currency::nzd).displaySymbol(), "NZ$");
    EXPECT_EQ(Currency(Currency::chf).displaySymbol(), "CHF");
}

TEST(Countries, TelephoneMatchesItsLongestDialCode) {
    struct Case {
        const char* telephone;
        const char* dialCode;  // nullptr: none
    };
    for (const Case& c : {Case{"+64211234567", "+64"}, {"+61412345678", "+61"}, {"+14155550100", "+1"},
                          {"+353861234567", "+353"}, {"+35", nullptr}, {"+999", nullptr}, {"0211234567", nullptr},
                          {"", nullptr}}) {
        const CountryCallingCode* code = CountryCallingCode::matchTelephone(c.telephone);
        if (!c.dialCode) {
            EXPECT_EQ(code, nullptr) << c.telephone;
        } else {
            ASSERT_NE(code, nullptr) << c.telephone;
            EXPECT_EQ(code->dialCode(), c.dialCode);
        }
    }
}

TEST(CurrencyFormatTest, EqualityAndTextForm) {
    EXPECT_EQ((CurrencyFormat{"NZD", "$"}), (CurrencyFormat{"NZD", "$"}));
    EXPECT_NE((CurrencyFormat{"NZD", "$"}), (CurrencyFormat{"NZD", "NZ$"}));
    EXPECT_NE((CurrencyFormat{"NZD", "$"}), (CurrencyFormat{std::nullopt, "$"}));
    EXPECT_EQ((CurrencyFormat{std::nullopt, "$"}), (CurrencyFormat{std::nullopt, "$"}));
    EXPECT_EQ((CurrencyFormat{"NZD", "NZ$"}).toString(), "CurrencyFormat(code: NZD, symbol: NZ$)");
    EXPECT_EQ((CurrencyFormat{std::nullopt, "$"}).toString(), "CurrencyFormat(code: null, symbol: $)");
}

}  // namespace
