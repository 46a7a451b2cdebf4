/*
 * Holds the fixed texts of the assessment types and works out the tax, currency, country and unit
 * values a form starts with. The defaults run as a chain: taxDefaultsSourceOf copies a user or a
 * country record into one common shape, taxDefaultsLookupCountry picks a country, mergeTaxDefaults
 * settles every value, and taxDefaultsChange turns the result into the writes a form should make.
 * A missing source and a blank text both count as no answer, so the next source is asked. The
 * functions keep no state beyond constant tables built on first use.
 */
#include "app/widgets/shared/components/assessment_defaults_rules.h"

#include "vondi_common/models/default_configs.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/countries.h"
#include "vondi_common/utils/percent.h"
#include "vondi_common/utils/units.h"

namespace quillory {

namespace {

// Text made up of blanks gives an empty string; that case has to leave first, since substr would
// throw on a start of npos. Otherwise a last non-blank character is sure to exist: for "  NZ "
// start is 2, the last is 3, and the length is 3 - 2 + 1 = 2.
std::string trimmed(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    const auto start = text.find_first_not_of(space);
    if (start == std::string::npos) return std::string();
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}

// Takes a pointer to member, so one helper serves the different fields. A source that is absent
// reads like a source whose field is unset, which lets callers list their candidates without
// checking each source first.
template <typename Field>
std::optional<std::string> fieldOf(const std::optional<TaxDefaultsSource>& source, Field field) {
    if (!source) return std::nullopt;
    return (*source).*field;
}

}  // namespace

const AssessmentTypeIntroduction& assessmentTypeIntroduction(vondi::AssessmentType type) {
    // The four texts are static because the function hands out references: they stay valid after
    // the call, and callers need not copy the bullets.
    static const AssessmentTypeIntroduction basic{
        "checklist",
        "Rapid property assessment",
        "Quickly capture what you see on site and turn your notes and photos into a clear assessment record.",
        {"Add up to 5 supporting files, each smaller than 5 MB.",
         "Keep findings organized so they are easy to review later.",
         "Create a simple repair or work scope for follow-up."}};
    static const AssessmentTypeIntroduction damage{
        "build",
        "Damage & maintenance assessment",
        "Document property damage, or plan maintenance, renovation and construction work, and turn either into a "
        "costed scope.",
        {"Capture and organize damage evidence from inspection photos.",
         "Describe planned maintenance or renovation work from photos, drawings and assessment details.",
         "Break the job into practical work items for repair, quoting or planning.",
         "Estimate materials, labour, quantities, and expected project cost."}};
    static const AssessmentTypeIntroduction tender{
        "description",
        "Tender assessment",
        "Review tender documents and turn project requirements into a structured estimate ready for pricing and "
        "comparison.",
        {"Work from uploaded schedules, specifications, drawings, and scope documents.",
         "Organize tender requirements into a clear pricing structure.",
         "Prepare quantities, rates, totals, and assumptions for tender review."}};
    static const AssessmentTypeIntroduction project{
        "account_tree",
        "Project management",
        "Coordinate project work after assessment by turning the job into tasks, responsibilities, and delivery steps.",
        {"Create project tasks and group related work together.",
         "Assign responsibilities, dates, dependencies, and status.",
         "Track progress from planning through completion."}};
    switch (type) {
        case vondi::AssessmentType::basicAssessment: return basic;
        case vondi::AssessmentType::damageAssessment: return damage;
        case vondi::AssessmentType::tenderAssessment: return tender;
        // Leaves the switch for the return below, which also answers a value outside the
        // enumerators. There is no default label, so a compiler that checks enum switches can
        // point out a type added later.
        case vondi::AssessmentType::projectManagement: break;
    }
    return project;
}

const std::vector<vondi::AssessmentType>& assessmentTypeCards() {
    static const std::vector<vondi::AssessmentType> cards = {vondi::AssessmentType::basicAssessment,
                                                             vondi::AssessmentType::damageAssessment,
                                                             vondi::AssessmentType::tenderAssessment};
    return cards;
}

const char* assessmentTypeCardLabel(vondi::AssessmentType type) {
    switch (type) {
        case vondi::AssessmentType::basicAssessment: return "Rapid Assessment";
        case vondi::AssessmentType::damageAssessment: return "Damage & Maintenance Assessment";
        case vondi::AssessmentType::tenderAssessment: return "Tender Assessment";
        case vondi::AssessmentType::projectManagement: break;
    }
    return "Project Management";
}

const char* assessmentTypeIcon(vondi::AssessmentType type) { return assessmentTypeIntroduction(type).icon; }

// The order of the list is the order of preference. Blank text is passed over like an unset value:
// {none, "  ", " GST "} gives "GST". An empty list gives none.
std::optional<std::string> firstNonEmpty(const std::vector<std::optional<std::string>>& values) {
    for (const auto& value : values) {
        if (!value) continue;
        std::string text = trimmed(*value);
        if (!text.empty()) return text;
    }
    return std::nullopt;
}

// unitSystem stays unset here. Nothing is lost by that in mergeTaxDefaults, which reads the unit
// system from the country record and not from the company or the user.
TaxDefaultsSource taxDefaultsSourceOf(const vondi::User& account) {
    TaxDefaultsSource source;
    source.country = account.country;
    source.taxName = account.taxName;
    source.taxRate = account.taxRate;
    source.currency = account.currency;
    source.currencySymbol = account.currencySymbol;
    return source;
}

TaxDefaultsSource taxDefaultsSourceOf(const vondi::DefaultConfigs& record) {
    TaxDefaultsSource source;
    source.country = record.country;
    source.taxName = record.taxName;
    source.taxRate = record.taxRate;
    source.currency = record.currency;
    source.currencySymbol = record.currencySymbol;
    source.unitSystem = record.unitSystem;
    return source;
}

std::string taxDefaultsLookupCountry(const std::optional<std::string>& propertyCountry,
                                     const std::optional<TaxDefaultsSource>& company,
                                     const std::optional<TaxDefaultsSource>& user,
                                     const std::optional<std::string>& contextUserCountry,
                                     const std::string& contextCountry, bool countryTouched,
                                     const std::optional<std::string>& selectedCountry) {
    // Both parts are needed: a touched field with no country selected falls through to the
    // ordinary order. The chosen text is turned into a code here, while the sources below are
    // returned as their own text and get their code later, in taxDefaultsChange.
    if (countryTouched && selectedCountry) {
        return std::string(vondi::Country::fromString(*selectedCountry).code());
    }
    if (auto country = firstNonEmpty({propertyCountry})) return *country;
    if (auto country = firstNonEmpty({fieldOf(company, &TaxDefaultsSource::country),
                                      fieldOf(user, &TaxDefaultsSource::country), contextUserCountry})) {
        return *country;
    }
    if (!contextCountry.empty()) return contextCountry;
    return "NZ";
}

MergedTaxDefaults mergeTaxDefaults(const std::optional<TaxDefaultsSource>& company,
                                   const std::optional<TaxDefaultsSource>& user,
                                   const std::optional<TaxDefaultsSource>& record, const std::string& lookupCountry) {
    // Each text field is settled by itself, so one result can mix sources: the tax name may come
    // from the company and the currency from the country record.
    auto first = [&](std::optional<std::string> TaxDefaultsSource::*field) {
        return firstNonEmpty({fieldOf(company, field), fieldOf(user, field), fieldOf(record, field)});
    };
    MergedTaxDefaults merged;
    merged.taxName = first(&TaxDefaultsSource::taxName).value_or("TAX");
    merged.taxRate = 0.15;
    // A rate has no blank form, so being set is enough to win. A company rate of 0 is therefore
    // kept and ends the search; testing the value instead of its presence would turn a zero rate
    // into the user's rate or 0.15.
    for (const auto* source : {&company, &user, &record}) {
        if (*source && (*source)->taxRate) {
            merged.taxRate = *(*source)->taxRate;
            break;
        }
    }
    merged.currency = first(&TaxDefaultsSource::currency).value_or("NZD");
    // The fallback symbol is looked up from merged.currency, so the currency has to be settled
    // before this line. With no source naming either, it is the symbol for "NZD".
    merged.currencySymbol = first(&TaxDefaultsSource::currencySymbol)
                                .value_or(std::string(vondi::Currency::fromString(merged.currency).symbol()));
    // Unlike the other fields, the unit system skips company and user. A blank one in the record
    // counts as missing and is replaced by the one for lookupCountry; "metric" remains for when
    // that gives none either.
    std::optional<std::string> system = fieldOf(record, &TaxDefaultsSource::unitSystem);
    if (!firstNonEmpty({system})) system = vondi::unitSystemForCountry(lookupCountry);
    merged.unitSystem = system.value_or("metric");
    return merged;
}

TaxDefaultsChange taxDefaultsChange(const MergedTaxDefaults& merged, const std::string& lookupCountry,
                                    const TaxDefaultsTouched& touched, bool editing) {
    TaxDefaultsChange change;
    change.defaultTaxName = merged.taxName;
    change.defaultTaxRate = merged.taxRate;
    // The default name and rate are set above this return, so an existing assessment still gets
    // its hints while its own field values are left alone.
    if (editing) return change;
    if (!touched.country) change.country = std::string(vondi::Country::fromString(lookupCountry).code());
    if (!touched.unitSystem) change.unitSystem = merged.unitSystem;
    // Name and rate share one flag, as do currency and symbol below: once the user changes one of
    // a pair, neither is overwritten, so a typed rate is not left beside a tax name from
    // elsewhere.
    if (!touched.tax) {
        change.taxNameText = merged.taxName;
        change.taxRateText = vondi::formatPercent(merged.taxRate);
    }
    if (!touched.currency) {
        change.currency = merged.currency;
        change.currencySymbol = merged.currencySymbol;
    }
    return change;
}

}  // namespace quillory
