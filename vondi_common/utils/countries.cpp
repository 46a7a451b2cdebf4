/*
 * Holds the fixed tables behind the country, calling code and currency types, and the lookups over
 * them. A value of these types is in effect a row number: accessors index the table with it, and
 * the value arrays are built by counting through the rows. The order of rows and the order of
 * enumerators must therefore change together. Lookups scan from the first row and return the first
 * match; the two fromString functions and fromCountryCode fall back to a default, while
 * matchTelephone returns null. The tables are constant, so nothing here needs locking or set-up.
 */
#include "vondi_common/utils/countries.h"

#include "vondi_common/utils/text.h"

#include <array>
#include <cstddef>
#include <iterator>
#include <utility>

namespace vondi {

namespace {

// Every value in declaration order, which is the order of the rows.
template <typename T, std::size_t N>
constexpr std::array<T, N> valuesInRowOrder() {
    // Expands to one element per index, so element 0 is the value numbered 0, element 1 the value
    // numbered 1, up to N - 1. This needs enumerators that count up from 0 without gaps, and a T
    // that can be built at compile time, as the results initialise constexpr arrays.
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<T, N>{T(static_cast<typename T::Value>(I))...};
    }(std::make_index_sequence<N>());
}

// One country's texts. The views point at string literals, so they stay valid for the life of the
// program and may be handed out without copying.
struct CountryRow {
    // The enumerator's own spelling, which toString puts after "Country.".
    std::string_view name;
    // What fromString compares with; the name and the display name are not searched.
    std::string_view code;
    std::string_view displayName;
};

// The position of a row is its enumerator's number: "au" is row 0 and "vn" is row 40. A new
// country goes in at the same place here and in the enum, or later values would show their
// neighbour's texts.
constexpr CountryRow kCountries[] = {
    {"au", "AU", "Australia"},
    {"nz", "NZ", "New Zealand"},
    {"us", "US", "United States"},
    {"ca", "CA", "Canada"},
    {"ar", "AR", "Argentina"},
    {"at", "AT", "Austria"},
    {"be", "BE", "Belgium"},
    {"br", "BR", "Brazil"},
    {"cl", "CL", "Chile"},
    {"co", "CO", "Colombia"},
    {"cz", "CZ", "Czech Republic"},
    {"dk", "DK", "Denmark"},
    {"eg", "EG", "Egypt"},
    {"fj", "FJ", "Fiji"},
    {"fi", "FI", "Finland"},
    {"fr", "FR", "France"},
    {"de", "DE", "Germany"},
    {"id", "ID", "Indonesia"},
    {"ie", "IE", "Ireland"},
    {"il", "IL", "Israel"},
    {"it", "IT", "Italy"},
    {"jp", "JP", "Japan"},
    {"my", "MY", "Malaysia"},
    {"mx", "MX", "Mexico"},
    {"nl", "NL", "Netherlands"},
    {"ng", "NG", "Nigeria"},
    {"no", "NO", "Norway"},
    {"pe", "PE", "Peru"},
    {"ph", "PH", "Philippines"},
    {"pl", "PL", "Poland"},
    {"sa", "SA", "Saudi Arabia"},
    {"sg", "SG", "Singapore"},
    {"za", "ZA", "South Africa"},
    {"kr", "KR", "South Korea"},
    {"es", "ES", "Spain"},
    {"se", "SE", "Sweden"},
    {"ch", "CH", "Switzerland"},
    {"th", "TH", "Thailand"},
    {"ae", "AE", "United Arab Emirates"},
    {"uk", "UK", "United Kingdom"},
    {"vn", "VN", "Vietnam"},
};

// Built from the row count, so it grows with the table. Lookups and values() walk this array in
// the same order as the rows.
constexpr auto kCountryValues = valuesInRowOrder<Country, std::size(kCountries)>();

// One calling code and the text shown for it. There is no separate country code column, so the
// name does that work in fromCountryCode.
struct CallingCodeRow {
    std::string_view name;
    // Includes the leading plus sign, and is compared as it stands with the start of a telephone
    // number.
    std::string_view dialCode;
    std::string_view label;
};

// The rows run by ascending dial code, not in the order of the country table, so a Country number
// must not be used as an index here. Canada shares the "us" row and has none of its own, which is
// why there are 40 rows against 41 countries.
constexpr CallingCodeRow kCallingCodes[] = {
    {"us", "+1", "US / Canada"},
    {"eg", "+20", "Egypt"},
    {"za", "+27", "South Africa"},
    {"nl", "+31", "Netherlands"},
    {"be", "+32", "Belgium"},
    {"fr", "+33", "France"},
    {"es", "+34", "Spain"},
    {"it", "+39", "Italy"},
    {"ch", "+41", "Switzerland"},
    {"at", "+43", "Austria"},
    {"uk", "+44", "United Kingdom"},
    {"dk", "+45", "Denmark"},
    {"se", "+46", "Sweden"},
    {"no", "+47", "Norway"},
    {"pl", "+48", "Poland"},
    {"de", "+49", "Germany"},
    {"pe", "+51", "Peru"},
    {"mx", "+52", "Mexico"},
    {"ar", "+54", "Argentina"},
    {"br", "+55", "Brazil"},
    {"cl", "+56", "Chile"},
    {"co", "+57", "Colombia"},
    {"my", "+60", "Malaysia"},
    {"au", "+61", "Australia"},
    {"id", "+62", "Indonesia"},
    {"ph", "+63", "Philippines"},
    {"nz", "+64", "New Zealand"},
    {"sg", "+65", "Singapore"},
    {"th", "+66", "Thailand"},
    {"jp", "+81", "Japan"},
    {"kr", "+82", "South Korea"},
    {"vn", "+84", "Vietnam"},
    {"ng", "+234", "Nigeria"},
    {"ie", "+353", "Ireland"},
    {"fi", "+358", "Finland"},
    {"cz", "+420", "Czech Republic"},
    {"fj", "+679", "Fiji"},
    {"sa", "+966", "Saudi Arabia"},
    {"ae", "+971", "United Arab Emirates"},
    {"il", "+972", "Israel"},
};

// matchTelephone hands out pointers into this array, so it has to outlive its callers' use of
// them; at namespace scope it lasts as long as the program.
constexpr auto kCallingCodeValues = valuesInRowOrder<CountryCallingCode, std::size(kCallingCodes)>();

// One currency's texts, again views of literals.
struct CurrencyRow {
    // The enumerator's spelling, which differs from the code for two rows: "try_" has an
    // underscore because try is a C++ keyword, and "rmb" carries the code CNY.
    std::string_view name;
    // The key of fromString. It is not unique, since the "cny" and "rmb" rows share CNY.
    std::string_view code;
    std::string_view displayName;
    // For display only: "$", "£", "kr" and others belong to several currencies, so a symbol cannot
    // be turned back into one. It may hold more than one character, and a single character may
    // take several bytes, so its size is not its width.
    std::string_view symbol;
};

// Row order decides both the enumerator numbers and which of two rows with one code is found.
// "cny" stands before "rmb", so a search for CNY gives cny; moving the rows would change that
// result.
constexpr CurrencyRow kCurrencies[] = {
    {"usd", "USD", "United States Dollar", "$"},
    {"eur", "EUR", "Euro", "€"},
    {"gbp", "GBP", "British Pound Sterling", "£"},
    {"jpy", "JPY", "Japanese Yen", "¥"},
    {"chf", "CHF", "Swiss Franc", "CHF"},
    {"cad", "CAD", "Canadian Dollar", "C$"},
    {"aud", "AUD", "Australian Dollar", "A$"},
    {"nzd", "NZD", "New Zealand Dollar", "NZ$"},
    {"cny", "CNY", "Chinese Yuan", "¥"},
    {"hkd", "HKD", "Hong Kong Dollar", "HK$"},
    {"sgd", "SGD", "Singapore Dollar", "S$"},
    {"krw", "KRW", "South Korean Won", "₩"},
    {"twd", "TWD", "Taiwan Dollar", "NT$"},
    {"thb", "THB", "Thai Baht", "฿"},
    {"myr", "MYR", "Malaysian Ringgit", "RM"},
    {"idr", "IDR", "Indonesian Rupiah", "Rp"},
    {"php", "PHP", "Philippine Peso", "₱"},
    {"vnd", "VND", "Vietnamese Dong", "₫"},
    {"inr", "INR", "Indian Rupee", "₹"},
    {"aed", "AED", "UAE Dirham", "د.إ"},
    {"sar", "SAR", "Saudi Riyal", "﷼"},
    {"qar", "QAR", "Qatari Riyal", "﷼"},
    {"kwd", "KWD", "Kuwaiti Dinar", "د.ك"},
    {"bhd", "BHD", "Bahraini Dinar", ".د.ب"},
    {"omr", "OMR", "Omani Rial", "﷼"},
    {"ils", "ILS", "Israeli Shekel", "₪"},
    {"egp", "EGP", "Egyptian Pound", "£"},
    {"zar", "ZAR", "South African Rand", "R"},
    {"ngn", "NGN", "Nigerian Naira", "₦"},
    {"kes", "KES", "Kenyan Shilling", "KSh"},
    {"nok", "NOK", "Norwegian Krone", "kr"},
    {"sek", "SEK", "Swedish Krona", "kr"},
    {"dkk", "DKK", "Danish Krone", "kr"},
    {"pln", "PLN", "Polish Zloty", "zł"},
    {"czk", "CZK", "Czech Koruna", "Kč"},
    {"huf", "HUF", "Hungarian Forint", "Ft"},
    {"ron", "RON", "Romanian Leu", "lei"},
    {"bgn", "BGN", "Bulgarian Lev", "лв"},
    {"hrk", "HRK", "Croatian Kuna", "kn"},
    {"rub", "RUB", "Russian Ruble", "₽"},
    {"uah", "UAH", "Ukrainian Hryvnia", "₴"},
    {"try_", "TRY", "Turkish Lira", "₺"},
    {"brl", "BRL", "Brazilian Real", "R$"},
    {"mxn", "MXN", "Mexican Peso", "$"},
    {"ars", "ARS", "Argentine Peso", "$"},
    {"clp", "CLP", "Chilean Peso", "$"},
    {"cop", "COP", "Colombian Peso", "$"},
    {"pen", "PEN", "Peruvian Sol", "S/"},
    {"uyu", "UYU", "Uruguayan Peso", "$U"},
    {"rmb", "CNY", "Chinese Renminbi", "¥"},
    {"xau", "XAU", "Gold (Troy Ounce)", "oz"},
    {"xag", "XAG", "Silver (Troy Ounce)", "oz"},
    {"xpd", "XPD", "Palladium (Troy Ounce)", "oz"},
    {"xpt", "XPT", "Platinum (Troy Ounce)", "oz"},
    {"btc", "BTC", "Bitcoin", "₿"},
    {"eth", "ETH", "Ethereum", "Ξ"},
    {"isk", "ISK", "Icelandic Krona", "kr"},
    {"lkr", "LKR", "Sri Lankan Rupee", "₨"},
    {"pkr", "PKR", "Pakistani Rupee", "₨"},
    {"bdt", "BDT", "Bangladeshi Taka", "৳"},
    {"npr", "NPR", "Nepalese Rupee", "₨"},
    {"mmk", "MMK", "Myanmar Kyat", "Ks"},
    {"lak", "LAK", "Laotian Kip", "₭"},
    {"khr", "KHR", "Cambodian Riel", "៛"},
    {"bnd", "BND", "Brunei Dollar", "B$"},
    {"fjd", "FJD", "Fijian Dollar", "FJ$"},
    {"top", "TOP", "Tongan Pa'anga", "T$"},
    {"wst", "WST", "Samoan Tala", "WS$"},
    {"vuv", "VUV", "Vanuatu Vatu", "VT"},
    {"sbd", "SBD", "Solomon Islands Dollar", "SI$"},
    {"pgk", "PGK", "Papua New Guinea Kina", "K"},
    {"mad", "MAD", "Moroccan Dirham", "د.م."},
    {"tnd", "TND", "Tunisian Dinar", "د.ت"},
    {"dzd", "DZD", "Algerian Dinar", "د.ج"},
    {"lyd", "LYD", "Libyan Dinar", "ل.د"},
    {"sdg", "SDG", "Sudanese Pound", "£"},
    {"etb", "ETB", "Ethiopian Birr", "Br"},
    {"ugx", "UGX", "Ugandan Shilling", "USh"},
    {"tzs", "TZS", "Tanzanian Shilling", "TSh"},
    {"rwf", "RWF", "Rwandan Franc", "FRw"},
    {"bif", "BIF", "Burundian Franc", "FBu"},
    {"djf", "DJF", "Djiboutian Franc", "Fdj"},
    {"sos", "SOS", "Somali Shilling", "Sh"},
    {"mzn", "MZN", "Mozambican Metical", "MT"},
    {"zmw", "ZMW", "Zambian Kwacha", "ZK"},
    {"mwk", "MWK", "Malawian Kwacha", "MK"},
    {"bwp", "BWP", "Botswana Pula", "P"},
    {"nad", "NAD", "Namibian Dollar", "N$"},
    {"szl", "SZL", "Swazi Lilangeni", "L"},
    {"lsl", "LSL", "Lesotho Loti", "L"},
    {"mur", "MUR", "Mauritian Rupee", "₨"},
    {"scr", "SCR", "Seychellois Rupee", "₨"},
    {"gmd", "GMD", "Gambian Dalasi", "D"},
    {"sll", "SLL", "Sierra Leonean Leone", "Le"},
    {"lrd", "LRD", "Liberian Dollar", "L$"},
    {"ghs", "GHS", "Ghanaian Cedi", "₵"},
    {"cve", "CVE", "Cape Verdean Escudo", "$"},
    {"stn", "STN", "São Tomé and Príncipe Dobra", "Db"},
    {"ang", "ANG", "Netherlands Antillean Guilder", "ƒ"},
    {"aoa", "AOA", "Angolan Kwanza", "Kz"},
    {"kzt", "KZT", "Kazakhstani Tenge", "₸"},
    {"uzs", "UZS", "Uzbekistani Som", "so'm"},
    {"kgs", "KGS", "Kyrgyzstani Som", "с"},
    {"tjs", "TJS", "Tajikistani Somoni", "SM"},
    {"tmt", "TMT", "Turkmenistani Manat", "m"},
    {"afn", "AFN", "Afghan Afghani", "؋"},
    {"xcd", "XCD", "East Caribbean Dollar", "EC$"},
    {"bbd", "BBD", "Barbadian Dollar", "Bds$"},
    {"bmd", "BMD", "Bermudian Dollar", "BD$"},
    {"bzd", "BZD", "Belize Dollar", "BZ$"},
    {"kyd", "KYD", "Cayman Islands Dollar", "CI$"},
    {"jmd", "JMD", "Jamaican Dollar", "J$"},
    {"ttd", "TTD", "Trinidad and Tobago Dollar", "TT$"},
    {"xpf", "XPF", "CFP Franc", "F"},
    {"xdr", "XDR", "Special Drawing Rights", "SDR"},
    {"all", "ALL", "Albanian Lek", "L"},
    {"bam", "BAM", "Bosnia and Herzegovina Mark", "KM"},
    {"mkd", "MKD", "Macedonian Denar", "ден"},
    {"rsd", "RSD", "Serbian Dinar", "дин"},
    {"mdl", "MDL", "Moldovan Leu", "L"},
    {"gel", "GEL", "Georgian Lari", "ლ"},
    {"amd", "AMD", "Armenian Dram", "դր"},
    {"azn", "AZN", "Azerbaijani Manat", "₼"},
    {"byn", "BYN", "Belarusian Ruble", "Br"},
    {"gtq", "GTQ", "Guatemalan Quetzal", "Q"},
    {"hnl", "HNL", "Honduran Lempira", "L"},
    {"nio", "NIO", "Nicaraguan Córdoba", "C$"},
    {"crc", "CRC", "Costa Rican Colón", "₡"},
    {"pab", "PAB", "Panamanian Balboa", "B/."},
    {"dop", "DOP", "Dominican Peso", "RD$"},
    {"htg", "HTG", "Haitian Gourde", "G"},
    {"cup", "CUP", "Cuban Peso", "$"},
    {"bob", "BOB", "Bolivian Boliviano", "Bs"},
    {"pyg", "PYG", "Paraguayan Guaraní", "₲"},
    {"gyd", "GYD", "Guyanese Dollar", "G$"},
    {"srd", "SRD", "Surinamese Dollar", "Sr$"},
    {"fkp", "FKP", "Falkland Islands Pound", "£"},
    {"gip", "GIP", "Gibraltar Pound", "£"},
    {"shp", "SHP", "Saint Helena Pound", "£"},
    {"jep", "JEP", "Jersey Pound", "£"},
    {"ggp", "GGP", "Guernsey Pound", "£"},
    {"imp", "IMP", "Isle of Man Pound", "£"},
};

// The third use of the row-to-value rule, with "usd" as element 0.
constexpr auto kCurrencyValues = valuesInRowOrder<Currency, std::size(kCurrencies)>();

// One row for every value: the last value names the last row.
static_assert(std::size(kCountries) == Country::vn + 1);
// Here the last value, il, is 39 and the table has 40 rows. The check catches a row or enumerator
// added on one side only; it compares counts, so two swapped rows would still compile.
static_assert(std::size(kCallingCodes) == CountryCallingCode::il + 1);
// Adding a currency after imp means naming the new last value here.
static_assert(std::size(kCurrencies) == Currency::imp + 1);

}  // namespace

// value_ indexes the table with no range check; the asserts above make the table long enough for
// the last enumerator. The same holds for the other two types' accessors.
std::string_view Country::name() const { return kCountries[value_].name; }
std::string_view Country::code() const { return kCountries[value_].code; }
std::string_view Country::displayName() const { return kCountries[value_].displayName; }
std::string Country::toString() const { return "Country." + std::string(name()); }

// Finds a country by its code in either letter case: "nz" and "NZ" both give nz. Unknown or empty
// text gives au, so a caller cannot tell the fallback from a real "AU" and has to check the text
// itself if that matters.
Country Country::fromString(std::string_view text) {
    for (Country country : kCountryValues) {
        if (equalsIgnoringAsciiCase(country.code(), text)) return country;
    }
    return au;
}

// A view of the static array, not a copy; it stays valid throughout the program and lists the
// countries in table order.
std::span<const Country> Country::values() { return kCountryValues; }

std::string_view CountryCallingCode::name() const { return kCallingCodes[value_].name; }
std::string_view CountryCallingCode::dialCode() const { return kCallingCodes[value_].dialCode; }
std::string_view CountryCallingCode::label() const { return kCallingCodes[value_].label; }
std::string CountryCallingCode::toString() const { return "CountryCallingCode." + std::string(name()); }

// Takes a two-letter country code and compares it with the row names, which are those codes in
// lower case: "NZ" finds the "nz" row and so +64. A code with no row gives au, that is +61.
CountryCallingCode CountryCallingCode::fromCountryCode(std::string_view countryCode) {
    // Has to come before the scan: no row is named "ca", so Canada would otherwise end at the au
    // fallback instead of +1.
    if (equalsIgnoringAsciiCase(countryCode, "CA")) return us;
    for (CountryCallingCode code : kCallingCodeValues) {
        if (equalsIgnoringAsciiCase(code.name(), countryCode)) return code;
    }
    return au;
}

// Finds the calling code a number starts with, or null when there is none; unlike fromCountryCode
// it has no default. The number must begin with the plus sign and the digits unbroken: "+353 1
// 234" gives the ie row, while "0412" and "(+61) 4" give null. The result points into the static
// array, so the caller must not free it.
const CountryCallingCode* CountryCallingCode::matchTelephone(std::string_view telephone) {
    const CountryCallingCode* best = nullptr;
    for (const CountryCallingCode& code : kCallingCodeValues) {
        // The longest matching code wins whatever the row order. No code in the table is the start
        // of another at present, so at most one row matches; the size test matters once a longer
        // code such as +1 with further digits joins the plain +1 row.
        if (telephone.starts_with(code.dialCode()) &&
            (!best || code.dialCode().size() > best->dialCode().size())) {
            best = &code;
        }
    }
    return best;
}

std::span<const CountryCallingCode> CountryCallingCode::values() { return kCallingCodeValues; }

std::string_view Currency::name() const { return kCurrencies[value_].name; }
std::string_view Currency::code() const { return kCurrencies[value_].code; }
std::string_view Currency::displayName() const { return kCurrencies[value_].displayName; }
std::string_view Currency::symbol() const { return kCurrencies[value_].symbol; }
// The code stands in for an empty symbol, so a row may leave its symbol blank and still show
// something beside an amount.
std::string_view Currency::displaySymbol() const { return symbol().empty() ? code() : symbol(); }
std::string Currency::toString() const { return "Currency." + std::string(name()); }

// Searches by code only, in either letter case: "eur" gives eur. Text that is no code gives usd,
// and so does "rmb", which is a name; the rmb value is reached through the enumerator or values().
Currency Currency::fromString(std::string_view text) {
    for (Currency currency : kCurrencyValues) {
        if (equalsIgnoringAsciiCase(currency.code(), text)) return currency;
    }
    return usd;
}

// Lists rmb as well as cny, so a list built from this span has two entries with the code CNY.
std::span<const Currency> Currency::values() { return kCurrencyValues; }

}  // namespace vondi
