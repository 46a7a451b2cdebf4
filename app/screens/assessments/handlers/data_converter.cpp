#include "app/screens/assessments/handlers/data_converter.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/calendar_date.h"

#include <algorithm>
#include <utility>

namespace quillory {

std::vector<DamageTag> DataConverter::convertToDamageTagList(const std::vector<vondi::DamageItemPtr>& items) {
    std::vector<std::pair<int, vondi::DamageItemPtr>> indexed;
    indexed.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) indexed.emplace_back(static_cast<int>(i), items[i]);
    const auto rank = [](const vondi::DamageItemPtr& item) {
        return item && item->policyPayoutType == vondi::PolicyPayoutType::sudden ? 0 : 1;
    };
    std::stable_sort(indexed.begin(), indexed.end(),
                     [&](const auto& a, const auto& b) { return rank(a.second) < rank(b.second); });
    std::vector<DamageTag> tags;
    tags.reserve(indexed.size());
    for (const auto& [index, item] : indexed) {
        if (item) tags.push_back(convertToDamageTag(*item, index));
    }
    return tags;
}

DamageTag DataConverter::convertToDamageTag(const vondi::DamageItem& item, int index) {
    DamageTag tag;
    tag.key = index;
    tag.id = item.id;
    // An empty name would make a blank chip (and relate every line item in the details).
    tag.title = item.name && !item.name->empty() ? *item.name : "Damage " + std::to_string(index + 1);
    tag.type = item.damageType ? std::string(item.damageType->name()) : "Unknown";
    tag.severity = item.severity.value_or("Unknown");
    tag.description = item.description.value_or("");
    tag.confidence = 0.85;
    tag.color = item.color();
    tag.payoutType = item.policyPayoutType;
    return tag;
}

std::optional<DamageTag> DataConverter::getSelectedDamageTag(const vondi::DamageItemPtr& item,
                                                             const std::vector<vondi::DamageItemPtr>& items) {
    if (!item) return std::nullopt;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] && items[i]->id == item->id) return convertToDamageTag(*item, static_cast<int>(i));
    }
    return std::nullopt;
}

ImageData DataConverter::convertToImageData(const vondi::AssessmentImage& image) {
    ImageData data;
    data.url = image.image && image.image->url ? *image.image->url : "/placeholder.jpg";
    data.authenticity = image.authenticity.value_or(95);
    data.isChecked = image.isChecked.value_or(false);
    data.source = "User";
    data.date = image.createdAt ? vondi::formatCalendarDate(image.createdAt->toLocal()) : "Unknown";
    return data;
}

}  // namespace quillory
