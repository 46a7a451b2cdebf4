// Cents written out and read back, currency symbols and tax-rate percents.
#include "testing/locales.h"
#include "vondi_common/utils/money.h"
#include "vondi_common/utils/percent.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

using namespace vondi;

namespace {
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
}  // namespace

TEST(Money, FormatsFullAndCompactForms) {
    struct Case {
        std::int64_t cents;
        std::optional<std::string> code;
        std::string full;
        std::string compact;
    };
    const Case cases[] = {
        {0, std::nullopt, "$0.00", "$0.00"},
        {5, std::nullopt, "$0.05", "$0.05"},
        {99999, std::nullopt, "$999.99", "$999.99"},
        {-99999, std::nullopt, "$-999.99", "$-999.99"},
        {100000, std::nullopt, "$1,000.00", "$1.0K"},
        {125000, std::nullopt, "$1,250.00", "$1.3K"},  // halves away from zero, not to even
        {-125000, std::nullopt, "$-1,250.00", "$-1.3K"},
        {150000, std::nullopt, "$1,500.00", "$1.5K"},
        {-250000, std::nullopt, "$-2,500.00", "$-2.5K"},
        {-123456, std::nullopt, "$-1,234.56", "$-1.2K"},
        {99999999, std::nullopt, "$999,999.99", "$1000.0K"},
        {100000000, std::nullopt, "$1,000,000.00", "$1.0M"},
        {125000000, "eur", "€1,250,000.00", "€1.3M"},
        {123456, "NZD", "NZ$1,234.56", "NZ$1.2K"},
        {100, "", "$1.00", "$1.00"},
        {100, "XYZ", "$1.00", "$1.00"},  // an unknown code falls back to the US dollar
        {kMax, std::nullopt, "$92,233,720,368,547,758.07", "$92233720368.5M"},
        {kMin, std::nullopt, "$-92,233,720,368,547,758.08", "$-92233720368.5M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cents);
        EXPECT_EQ(Money::format(c.cents, c.code), c.full);
        EXPECT_EQ(Money::formatCompact(c.cents, c.code), c.compact);
    }
    EXPECT_EQ(Money::format(123456, std::nullopt, false), "1,234.56");
    EXPECT_EQ(Money::format(-5, "GBP", false), "-0.05");
}

TEST(Money, ParsesTypedAmountsToCents) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> cents;
    };
    const Case cases[] = {
        {"$1,234.56", 123456},
        {"12.345", 1234},
        {"-0.5", -50},
        {".5", 50},
        {"5.", 500},
        {"1,2,3", 12300},
        {"  NZD 42 ", 4200},
        {"€-3.1", -310},
        {"1.2.3", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"12abc", std::nullopt},
        {"$", std::nullopt},
        {"1.-5", std::nullopt},  // a sign after the point is no fraction
        {"92233720368547758.07", kMax},
        {"-92233720368547758.08", kMin},
        {"92233720368547758.08", std::nullopt},  // one cent more than fits
        {"-92233720368547758.09", std::nullopt},
        {"92233720368547758", 9223372036854775800},
        {"92233720368547759", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Money::parseToCents(c.text), c.cents);
    }
}

TEST(Money, SymbolsAndFormatsFromCodes) {
    EXPECT_EQ(currencySymbolForCode(" nzd "), "NZ$");
    EXPECT_EQ(currencySymbolForCode("cny"), "¥");
    EXPECT_EQ(currencySymbolForCode("xyz"), std::nullopt);
    EXPECT_EQ(currencySymbolForCode("  "), std::nullopt);
    EXPECT_EQ(currencySymbolForCode(std::nullopt), std::nullopt);

    EXPECT_EQ(formatFromCurrency("€", ""), (CurrencyFormat{std::nullopt, "€"}));
    EXPECT_EQ(formatFromCurrency(" £ ", "usd"), (CurrencyFormat{"usd", "£"}));  // a given symbol wins
    EXPECT_EQ(formatFromCurrency(" ", " AUD "), (CurrencyFormat{"AUD", "A$"}));
    EXPECT_EQ(formatFromCurrency(std::nullopt, "XYZ"), std::nullopt);
    EXPECT_EQ(formatFromCurrency(std::nullopt, std::nullopt), std::nullopt);
}

TEST(Percent, ParsesValidatesAndFormatsRates) {
    struct Parse {
        std::string text;
        std::optional<double> fraction;
        std::optional<std::string> error;
    };
    const std::string range = "Tax rate must be at least 0 and less than 100.0";
    const std::string notNumber = "Tax rate must be a number";
    const Parse cases[] = {
        {"15", 0.15, std::nullopt},
        {"12.5%", 0.125, std::nullopt},
        {" 12.5 % ", 0.125, std::nullopt},
        {"12.3456789", 0.123457, std::nullopt},
        {"12.3456785", 0.123457, std::nullopt},  // the half rounds away from zero
        {"0", 0.0, std::nullopt},
        {"99.99", 0.9999, std::nullopt},
        {".5", 0.005, std::nullopt},
        {"1e1", 0.1, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"%", std::nullopt, std::nullopt},
        {"100", 1.0, range},
        {"-1", -0.01, range},
        {"1e400", std::nullopt, range},
        {"abc", std::nullopt, notNumber},
        {"nan", std::nullopt, notNumber},
        {"NaN", std::nullopt, notNumber},
        {"inf", std::nullopt, notNumber},
        {"-Infinity", std::nullopt, notNumber},
        {"12,5", std::nullopt, notNumber},
        {"0x10", std::nullopt, notNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsePercent(c.text), c.fraction);
        EXPECT_EQ(validatePercent(c.text), c.error);
    }
    EXPECT_EQ(formatPercent(0.15), "15");
    EXPECT_EQ(formatPercent(0.125), "12.5");
    EXPECT_EQ(formatPercent(0.123457), "12.3457");
    EXPECT_EQ(formatPercent(0.0000005), "0.0001");
    EXPECT_EQ(formatPercent(0.0), "0");
    EXPECT_EQ(formatPercent(std::nullopt), "");
    EXPECT_EQ(formatPercent(std::numeric_limits<double>::quiet_NaN()), "");
}

TEST(Percent, ReadsTheSameUnderACommaDecimalLocale) {
    if (!testing_support::providePrivateLocale("de_DE")) GTEST_SKIP() << "no localedef";
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    const auto fraction = parsePercent("12.5");
    const auto error = validatePercent("12,5");
    const auto text = formatPercent(0.125);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(fraction, 0.125);
    EXPECT_EQ(error, "Tax rate must be a number");
    EXPECT_EQ(text, "12.5");
}
