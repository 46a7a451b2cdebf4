#include "vondi_common/models/integrations/import_filters.h"

#include "vondi_common/utils/text.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace vondi {

namespace {

void mixFilterHash(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::string trimmedSearch(const std::string& text) { return std::string(trimWhitespace(text)); }

// "search" and the set under key, as the two list filters send them.
QueryParameters searchAndSet(const std::string& search, const ImportTextSet& set, const char* key) {
    QueryParameters query;
    if (std::string s = trimmedSearch(search); !s.empty()) query.emplace_back("search", std::move(s));
    if (!set.empty()) query.emplace_back(key, set.joined());
    return query;
}

Json searchAndSetJson(const std::string& search, const ImportTextSet& set, const char* key) {
    Json out = Json::object();
    if (std::string s = trimmedSearch(search); !s.empty()) out["search"] = std::move(s);
    if (!set.empty()) out[key] = set.toJson();
    return out;
}

std::size_t searchAndSetHash(const std::string& search, const ImportTextSet& set) {
    std::size_t seed = std::hash<std::string>{}(search);
    mixFilterHash(seed, set.hash());
    return seed;
}

}  // namespace

ImportTextSet::ImportTextSet(std::initializer_list<std::string> texts) {
    for (const auto& text : texts) {
        if (!contains(text)) items_.push_back(text);
    }
}

ImportTextSet::ImportTextSet(const std::vector<std::string>& texts) {
    for (const auto& text : texts) {
        if (!contains(text)) items_.push_back(text);
    }
}

bool ImportTextSet::contains(const std::string& text) const {
    return std::find(items_.begin(), items_.end(), text) != items_.end();
}

ImportTextSet ImportTextSet::with(const std::string& text) const {
    ImportTextSet copy = *this;
    if (!copy.contains(text)) copy.items_.push_back(text);
    return copy;
}

ImportTextSet ImportTextSet::without(const std::string& text) const {
    ImportTextSet copy = *this;
    copy.items_.erase(std::remove(copy.items_.begin(), copy.items_.end(), text), copy.items_.end());
    return copy;
}

bool ImportTextSet::operator==(const ImportTextSet& other) const {
    if (items_.size() != other.items_.size()) return false;
    return std::all_of(items_.begin(), items_.end(), [&](const std::string& t) { return other.contains(t); });
}

std::size_t ImportTextSet::hash() const {
    // Order-free: a sum of the members' hashes.
    std::size_t sum = items_.size();
    for (const auto& text : items_) sum += std::hash<std::string>{}(text) * 0x100000001b3ULL;
    return sum;
}

std::string ImportTextSet::joined() const {
    std::string out;
    for (const auto& text : items_) {
        if (!out.empty()) out += ',';
        out += text;
    }
    return out;
}

Json ImportTextSet::toJson() const {
    Json out = Json::array();
    for (const auto& text : items_) out.push_back(text);
    return out;
}

FergusImportFilter FergusImportFilter::withSearch(std::string value) const {
    auto copy = *this;
    copy.search = std::move(value);
    return copy;
}
FergusImportFilter FergusImportFilter::withStatus(std::optional<std::string> value) const {
    auto copy = *this;
    copy.status = std::move(value);
    return copy;
}
FergusImportFilter FergusImportFilter::withIncludeOnHold(bool value) const {
    auto copy = *this;
    copy.includeOnHold = value;
    return copy;
}
FergusImportFilter FergusImportFilter::withIncludeArchived(bool value) const {
    auto copy = *this;
    copy.includeArchived = value;
    return copy;
}

std::size_t FergusImportFilter::hash() const {
    std::size_t seed = std::hash<std::string>{}(search);
    mixFilterHash(seed, status ? std::hash<std::string>{}(*status) : 0x51);
    mixFilterHash(seed, (includeOnHold ? 2u : 0u) | (includeArchived ? 1u : 0u));
    return seed;
}

QueryParameters FergusImportFilter::query() const {
    QueryParameters query;
    if (std::string s = trimmedSearch(search); !s.empty()) query.emplace_back("search", std::move(s));
    if (status) query.emplace_back("status", *status);
    if (includeOnHold) query.emplace_back("includeOnHold", "true");
    if (includeArchived) query.emplace_back("includeArchived", "true");
    return query;
}

Json FergusImportFilter::toJson() const {
    Json out = Json::object();
    if (std::string s = trimmedSearch(search); !s.empty()) out["search"] = std::move(s);
    if (status) out["status"] = *status;
    if (includeOnHold) out["includeOnHold"] = true;
    if (includeArchived) out["includeArchived"] = true;
    return out;
}

DizaredezedImportFilter DizaredezedImportFilter::withSearch(std::string value) const {
    auto copy = *this;
    copy.search = std::move(value);
    return copy;
}
DizaredezedImportFilter DizaredezedImportFilter::withStatuses(ImportTextSet value) const {
    auto copy = *this;
    copy.statuses = std::move(value);
    return copy;
}
std::size_t DizaredezedImportFilter::hash() const { return searchAndSetHash(search, statuses); }
QueryParameters DizaredezedImportFilter::query() const { return searchAndSet(search, statuses, "statuses"); }
Json DizaredezedImportFilter::toJson() const { return searchAndSetJson(search, statuses, "statuses"); }

PrimeEcoImportFilter PrimeEcoImportFilter::withSearch(std::string value) const {
    auto copy = *this;
    copy.search = std::move(value);
    return copy;
}
PrimeEcoImportFilter PrimeEcoImportFilter::withStatusIds(ImportTextSet value) const {
    auto copy = *this;
    copy.statusIds = std::move(value);
    return copy;
}
std::size_t PrimeEcoImportFilter::hash() const { return searchAndSetHash(search, statusIds); }
QueryParameters PrimeEcoImportFilter::query() const { return searchAndSet(search, statusIds, "statusIds"); }
Json PrimeEcoImportFilter::toJson() const { return searchAndSetJson(search, statusIds, "statusIds"); }

}  // namespace vondi
