// Arbitrary bytes cut into a query and a page of contacts (name, company,
// legal name, e-mail, rank, scope, category). Nothing throws; the filter
// keeps exactly the contacts that match, in an order the comparison allows;
// the comparison is a strict weak order over the page; each subtitle part is
// present and not empty, and a ranked contact's tooltip names its rank.
#include "app/widgets/shared/supplier_picker_rules.h"

#include "vondi_common/models/contact.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "supplier picker rules: %s\n", what);
    std::abort();
}

struct Cutter {
    std::string_view rest;
    std::string text() {
        const auto cut = rest.find('\x1f');
        std::string part(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        return part;
    }
    unsigned char byte() {
        if (rest.empty()) return 0;
        const auto b = static_cast<unsigned char>(rest.front());
        rest.remove_prefix(1);
        return b;
    }
    std::optional<std::string> maybe() {
        const unsigned char b = byte();
        std::string t = text();
        if (b % 3 == 0) return std::nullopt;
        return t;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillory;
    Cutter in{std::string_view(reinterpret_cast<const char*>(data), size)};
    const std::string query = in.text();
    std::vector<vondi::Contact> page;
    while (!in.rest.empty() && page.size() < 24) {
        vondi::Contact c("c" + std::to_string(page.size()), in.text());
        c.companyName = in.maybe();
        c.legalName = in.maybe();
        c.email = in.maybe();
        const unsigned char rank = in.byte();
        if (rank % 2) c.supplierPreferenceRank = static_cast<std::int64_t>(rank / 2) - 32;
        for (unsigned char n = in.byte() % 3; n > 0; --n) c.supplierPreferenceScope.push_back(in.text());
        const unsigned char category = in.byte() % 4;
        if (category < 3) c.category = vondi::ContactCategory::values()[category];
        page.push_back(std::move(c));
    }

    const std::vector<vondi::Contact> kept = _filtered(page, query);
    std::size_t matching = 0;
    for (const auto& c : page) matching += supplierPickerMatches(c, query) ? 1 : 0;
    check(kept.size() == matching, "the filter keeps other than the matching contacts");
    for (const auto& c : kept) check(supplierPickerMatches(c, query), "a kept contact does not match");
    for (std::size_t i = 1; i < kept.size(); ++i) {
        check(!supplierPickerBefore(kept[i], kept[i - 1]), "the kept contacts are out of order");
    }
    if (supplierPickerNeedle(query).empty()) check(kept.size() == page.size(), "an empty query drops contacts");

    // The order's laws over the first few contacts (every triple of them).
    const std::size_t few = std::min<std::size_t>(page.size(), 10);
    for (std::size_t i = 0; i < page.size(); ++i) {
        const vondi::Contact& a = page[i];
        check(!supplierPickerBefore(a, a), "a contact sorts before itself");
        for (std::size_t j = 0; i < few && j < few; ++j) {
            const vondi::Contact& b = page[j];
            const bool ab = supplierPickerBefore(a, b), ba = supplierPickerBefore(b, a);
            check(!(ab && ba), "two contacts sort before each other");
            for (std::size_t k = 0; k < few; ++k) {
                const vondi::Contact& c = page[k];
                if (ab && supplierPickerBefore(b, c)) check(supplierPickerBefore(a, c), "the order is not transitive");
                // Incomparability is transitive too.
                if (!ab && !ba && !supplierPickerBefore(b, c) && !supplierPickerBefore(c, b)) {
                    check(!supplierPickerBefore(a, c) && !supplierPickerBefore(c, a), "ties are not transitive");
                }
            }
        }
        for (const auto& part : supplierPickerSubtitleParts(a)) check(!part.empty(), "an empty subtitle part");
        const auto tooltip = _preferenceTooltip(a);
        check(tooltip.has_value() == a.supplierPreferenceRank.has_value(), "a tooltip without a rank");
        if (tooltip) {
            check(tooltip->find("(rank " + std::to_string(*a.supplierPreferenceRank) + ")") != std::string::npos,
                  "the tooltip does not name the rank");
        }
    }
    check(!supplierPickerEmptyText(query).empty(), "no text in place of rows");
    return 0;
}
