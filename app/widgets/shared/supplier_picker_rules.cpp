#include "app/widgets/shared/supplier_picker_rules.h"

#include "vondi_common/models/contact.h"
#include "vondi_common/utils/text.h"

#include <glib.h>

#include <algorithm>

namespace quillory {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

}  // namespace

std::string supplierPickerLowered(std::string_view text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(down ? down : "");
    g_free(down);
    return out;
}

std::string supplierPickerNeedle(std::string_view query) {
    return supplierPickerLowered(vondi::trimAsciiWhitespace(query));
}

std::string supplierPickerHaystack(const vondi::Contact& contact) {
    return supplierPickerLowered(contact.displayName + " " + contact.companyName.value_or("") + " " +
                                 contact.legalName.value_or("") + " " + contact.email.value_or(""));
}

bool supplierPickerMatches(const vondi::Contact& contact, std::string_view query) {
    const std::string needle = supplierPickerNeedle(query);
    return needle.empty() || supplierPickerHaystack(contact).find(needle) != std::string::npos;
}

bool supplierPickerBefore(const vondi::Contact& a, const vondi::Contact& b) {
    const bool aRanked = a.supplierPreferenceRank.has_value();
    const bool bRanked = b.supplierPreferenceRank.has_value();
    if (aRanked != bRanked) return aRanked;
    if (aRanked && *a.supplierPreferenceRank != *b.supplierPreferenceRank) {
        return *a.supplierPreferenceRank < *b.supplierPreferenceRank;
    }
    return supplierPickerLowered(a.displayName) < supplierPickerLowered(b.displayName);
}

std::vector<vondi::Contact> _filtered(const std::vector<vondi::Contact>& contacts, std::string_view query) {
    const std::string needle = supplierPickerNeedle(query);
    // Each contact lowered once, not once per comparison.
    struct Kept {
        const vondi::Contact* contact;
        std::string lowered;
    };
    std::vector<Kept> kept;
    for (const vondi::Contact& contact : contacts) {
        if (!needle.empty() && supplierPickerHaystack(contact).find(needle) == std::string::npos) continue;
        kept.push_back({&contact, supplierPickerLowered(contact.displayName)});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        const auto& ra = a.contact->supplierPreferenceRank;
        const auto& rb = b.contact->supplierPreferenceRank;
        if (ra.has_value() != rb.has_value()) return ra.has_value();
        if (ra && *ra != *rb) return *ra < *rb;
        return a.lowered < b.lowered;
    });
    std::vector<vondi::Contact> out;
    out.reserve(kept.size());
    for (const Kept& k : kept) out.push_back(*k.contact);
    return out;
}

std::string supplierCategoryWord(const vondi::Contact& contact) {
    if (!contact.category) return "";
    switch (*contact.category) {
        case vondi::ContactCategory::supplier:
            return "Supplier";
        case vondi::ContactCategory::subcontractor:
            return "Subcontractor";
        case vondi::ContactCategory::client:
            return "Client";
    }
    return "";
}

std::string supplierPreferenceScopeText(const vondi::Contact& contact) {
    if (contact.supplierPreferenceScope.empty()) return "all categories";
    return joined(contact.supplierPreferenceScope, ", ");
}

std::vector<std::string> supplierPickerSubtitleParts(const vondi::Contact& contact) {
    std::vector<std::string> parts;
    const auto add = [&](std::string part) {
        if (!part.empty()) parts.push_back(std::move(part));
    };
    add(supplierCategoryWord(contact));
    if (contact.companyName && *contact.companyName != contact.displayName) add(*contact.companyName);
    add(contact.email.value_or(""));
    if (contact.supplierPreferenceRank) {
        add(contact.supplierPreferenceScope.empty() ? "Preferred for all categories"
                                                    : "Preferred: " + joined(contact.supplierPreferenceScope, ", "));
    }
    return parts;
}

std::string supplierPickerSubtitle(const vondi::Contact& contact) {
    return joined(supplierPickerSubtitleParts(contact), " · ");
}

std::optional<std::string> _preferenceTooltip(const vondi::Contact& contact) {
    if (!contact.supplierPreferenceRank) return std::nullopt;
    return "Preferred supplier (rank " + std::to_string(*contact.supplierPreferenceRank) + ") for " +
           supplierPreferenceScopeText(contact);
}

std::string supplierPickerNoneSubtitle(bool withAssignmentContext) {
    return withAssignmentContext ? "Clear the assigned merchant; retain sourced products and prices"
                                 : "Remove the attribution from this rate";
}

std::string supplierPickerEmptyText(std::string_view queryAsTyped) {
    if (!queryAsTyped.empty()) return "No supplier matches \"" + std::string(queryAsTyped) + "\".";
    return "No suppliers or subcontractors yet. Add them in Contacts, or upload a subcontractor list during "
           "calibration.";
}

}  // namespace quillory
