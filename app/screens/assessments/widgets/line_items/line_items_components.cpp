#include "app/screens/assessments/widgets/line_items/line_items_components.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/es_space.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/utils/date_patterns.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_set>
#include <utility>

namespace quillory {

using vondi::EditLog;
using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

using ItemSet = std::unordered_set<const LineItem*>;

// A pre-order walk over a list of items and their child trees; null entries
// are skipped. With a set, an item already in it is passed over with its
// subtree, and every item yielded is added.
class ChildWalk {
public:
    explicit ChildWalk(const std::vector<LineItemPtr>& items, ItemSet* seen = nullptr) : seen_(seen) {
        levels_.push_back({&items, 0});
    }

    // The next item (never a null one), or null when the walk is done.
    const LineItemPtr* next() {
        while (!levels_.empty()) {
            Level& level = levels_.back();
            if (level.next == level.items->size()) {
                open_.erase(level.items);
                levels_.pop_back();
                continue;
            }
            const LineItemPtr& item = (*level.items)[level.next++];
            if (!item || (seen_ && !seen_->insert(item.get()).second)) continue;
            // An item listed again below itself is met there but not opened twice.
            if (!item->childLineItems.empty() && open_.insert(&item->childLineItems).second) {
                levels_.push_back({&item->childLineItems, 0});
            }
            return &item;
        }
        return nullptr;
    }

private:
    struct Level {
        const std::vector<LineItemPtr>* items;
        std::size_t next;
    };
    std::vector<Level> levels_;
    std::unordered_set<const std::vector<LineItemPtr>*> open_;
    ItemSet* seen_;
};

LineItemPtr findInChildren(const std::vector<LineItemPtr>& items, const std::string& uid, ItemSet* seen = nullptr) {
    ChildWalk walk(items, seen);
    while (const LineItemPtr* item = walk.next()) {
        if ((*item)->id == uid) return *item;
    }
    return nullptr;
}

std::string editLogUserName(const EditLog& entry) {
    if (!entry.user) return {};
    std::string name;
    const auto add = [&](const std::optional<std::string>& part) {
        if (!part || part->empty()) return;
        if (!name.empty()) name.push_back(' ');
        name += *part;
    };
    add(entry.user->firstName);
    add(entry.user->lastName);
    return name;
}

// "MMM d, yyyy h:mm a" in the local zone, in English whatever the locale says.
std::string approvalDate(const vondi::DateTime& time) {
    const vondi::DateTime local = time.toLocal();
    const int hour = local.hour();
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    const int minute = local.minute();
    return std::string(vondi::englishMonthAbbreviation(local.month())) + " " + std::to_string(local.day()) + ", " +
           vondi::fourDigitYear(local.year()) + " " +
           std::to_string(twelve) + ":" + (minute < 10 ? "0" : "") + std::to_string(minute) +
           (hour < 12 ? " AM" : " PM");
}

// The fraction times 100 with one decimal, the decimal dropped when it is 0: "12.5%", "20%".
std::string compactPercent(double fraction) {
    std::string text = plainFixed(1, fraction * 100);
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text + "%";
}

// A number, optionally with a decimal point or comma, then only non-digits: "20kg", "2.5 L".
bool isPackageSize(std::string_view unit) {
    static GRegex* const pattern = [] {
        GRegex* regex = g_regex_new("^[0-9]+(?:[.,][0-9]+)?" VONDI_ES_SPACE "*[^0-9]+$",
                                    static_cast<GRegexCompileFlags>(G_REGEX_OPTIMIZE | G_REGEX_DOLLAR_ENDONLY),
                                    static_cast<GRegexMatchFlags>(0), nullptr);
        g_assert(regex);
        return regex;
    }();
    if (!g_utf8_validate(unit.data(), static_cast<gssize>(unit.size()), nullptr)) return false;
    const std::string text(unit);
    return g_regex_match(pattern, text.c_str(), static_cast<GRegexMatchFlags>(0), nullptr);
}

}  // namespace

LineItemPtr LineItemsComponents::findLineItemByUid(const std::vector<LineItemPtr>& items, const std::string& uid) {
    // The child trees first, in pre-order. An item listed under several parents is searched
    // once: walking every path would double with each level of shared lists. The items met are
    // kept in one flat table rather than a node each, as a toggle searches the whole tree.
    {
        struct Met {
            std::vector<const LineItem*> slots = std::vector<const LineItem*>(1024, nullptr);
            std::size_t count = 0;
            std::size_t slotOf(const LineItem* item) const {
                const auto bits = reinterpret_cast<std::uintptr_t>(item);
                std::size_t at = static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull) & (slots.size() - 1);
                while (slots[at] && slots[at] != item) at = (at + 1) & (slots.size() - 1);
                return at;
            }
            // False when the item was met already.
            bool insert(const LineItem* item) {
                std::size_t at = slotOf(item);
                if (slots[at]) return false;
                if (2 * (count + 1) > slots.size()) {
                    std::vector<const LineItem*> old(2 * slots.size(), nullptr);
                    old.swap(slots);
                    for (const LineItem* kept : old) {
                        if (kept) slots[slotOf(kept)] = kept;
                    }
                    at = slotOf(item);
                }
                slots[at] = item;
                ++count;
                return true;
            }
        } met;
        struct Level {
            const std::vector<LineItemPtr>* items;
            std::size_t next;
        };
        // Items are large and scattered: the ones a few steps ahead in each list are fetched
        // while the present one is looked at, rather than one miss after another.
        constexpr std::size_t kAhead = 8;
        const auto fetch = [](const std::vector<LineItemPtr>& list, std::size_t at) {
            if (at >= list.size()) return;
            if (const LineItem* ahead = list[at].get()) {
                __builtin_prefetch(&ahead->id);
                __builtin_prefetch(&ahead->childLineItems);
            }
        };
        std::vector<Level> levels{{&items, 0}};
        for (std::size_t at = 0; at < kAhead; ++at) fetch(items, at);
        while (!levels.empty()) {
            Level& level = levels.back();
            if (level.next == level.items->size()) {
                levels.pop_back();
                continue;
            }
            fetch(*level.items, level.next + kAhead);
            const LineItemPtr& item = (*level.items)[level.next++];
            if (!item || !met.insert(item.get())) continue;
            if (item->id == uid) return item;
            if (!item->childLineItems.empty()) {
                for (std::size_t at = 0; at < kAhead; ++at) fetch(item->childLineItems, at);
                levels.push_back({&item->childLineItems, 0});
            }
        }
    }
    // Each list's items in pre-order; for each, the child trees of its
    // dependencies, then (before going on with the list) the dependencies
    // found there. Nothing is found twice over: an object already searched
    // (its child tree, or its dependencies and its children's) is passed
    // over, which on a plain tree changes nothing and ends every cycle.
    ItemSet childSearched;
    ItemSet dependencySearched;
    std::vector<ChildWalk> walks;
    walks.emplace_back(items, &dependencySearched);
    while (!walks.empty()) {
        const LineItemPtr* next = walks.back().next();
        if (!next) {
            walks.pop_back();
            continue;
        }
        const std::vector<LineItemPtr>& dependencies = (*next)->dependencyLineItems;
        if (dependencies.empty()) continue;
        if (LineItemPtr found = findInChildren(dependencies, uid, &childSearched)) return found;
        walks.emplace_back(dependencies, &dependencySearched);
    }
    return nullptr;
}

std::string LineItemsComponents::formatCost(double value) { return groupedFixed(2, value); }

std::string LineItemsComponents::formatMoney(std::string_view currencySymbol, double value) {
    return std::string(currencySymbol) + formatCost(value);
}

CostText LineItemsComponents::costText(std::string_view currencySymbol, const std::optional<CostTextStyle>& style,
                                       double value, std::optional<int> maxLines, bool ellipsize) {
    const std::string text = formatCost(value);
    const std::size_t point = text.rfind('.');
    const std::size_t split = point == std::string::npos ? text.size() : point;
    std::optional<double> decimalSize;
    if (style) decimalSize = style->fontSize.value_or(14.0) * 0.75;
    CostText out;
    out.spans = {{std::string(currencySymbol), std::nullopt},
                 {text.substr(0, split), std::nullopt},
                 {text.substr(split), decimalSize}};
    out.style = style;
    out.maxLines = maxLines;
    out.ellipsize = ellipsize;
    return out;
}

std::string LineItemsComponents::formatQuantityWithUnit(const std::optional<std::string>& unit, double quantity) {
    const std::string number = plainFixed(isWholeNumber(quantity) ? 0 : 2, quantity);
    const std::string_view trimmed = unit ? vondi::trimWhitespace(*unit) : std::string_view();
    if (trimmed.empty()) return number;
    return number + (isPackageSize(trimmed) ? " x " : " ") + std::string(trimmed);
}

std::string LineItemsComponents::formatRatePercentage(std::optional<double> rate) {
    return plainFixed(1, rate.value_or(0.0) * 100) + "%";
}

std::string LineItemsComponents::compactMarginValue(bool showAsMarkup, double margin) {
    if (!showAsMarkup) return compactPercent(margin);
    const double rest = 1 - margin;
    if (rest <= 0) return "N/A";
    return compactPercent(margin / rest);
}

std::string LineItemsComponents::marginLabel(bool showAsMarkup, double margin) {
    return std::string(showAsMarkup ? "Markup " : "Margin ") + compactMarginValue(showAsMarkup, margin);
}

std::optional<std::string> LineItemsComponents::approvalSummary(const LineItem& item) {
    if (item.approvedBy.empty()) return std::nullopt;
    const vondi::EditLogPtr& last = item.approvedBy.back();
    const std::string name = last ? editLogUserName(*last) : std::string();
    const std::string date = last && last->createdAt ? approvalDate(*last->createdAt) : std::string();
    std::string summary = name.empty() ? "Approved" : "Approved by " + name;
    if (!date.empty()) summary += " \u00B7 " + date;
    return summary;
}

std::optional<std::string> LineItemsComponents::groupApprovalSummary(const std::vector<LineItemPtr>& items) {
    bool approved = false;
    std::vector<std::string> names;
    for (const LineItemPtr& item : items) {
        if (!item || item->approvedBy.empty()) continue;
        approved = true;
        const vondi::EditLogPtr& last = item->approvedBy.back();
        std::string name = last ? editLogUserName(*last) : std::string();
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
        names.push_back(std::move(name));
    }
    if (!approved) return std::nullopt;
    if (names.empty()) return "Approved";
    std::string summary = "Approved by ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) summary += ", ";
        summary += names[i];
    }
    return summary;
}

}  // namespace quillory
