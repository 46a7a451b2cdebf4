#pragma once

// The two view records the image viewer and the damage chips show, made from
// the detail state's records.

#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/conspicuous_colors.h"

#include <optional>
#include <string>
#include <vector>

namespace quillory {

// One damage item as a chip shows it. Its key is the item's position in the
// list it was made from: look-ups and deletes index that same list with it.
struct DamageTag {
    int key = 0;
    std::string id;
    std::string title;
    // The member name of the damage type, or "Unknown".
    std::string type;
    std::string severity;
    std::string description;
    double confidence = 0.85;
    vondi::Color color;
    std::optional<vondi::PolicyPayoutType> payoutType;

    // The chips mark the selected tag by this: keys alone.
    friend bool operator==(const DamageTag& a, const DamageTag& b) { return a.key == b.key; }
};

// The selected photo as the image viewer and the authenticity dialog show it.
struct ImageData {
    std::string url;
    double authenticity = 95;
    bool isChecked = false;
    std::string source = "User";
    // The local calendar day of its creation as YYYY-MM-DD, or "Unknown".
    std::string date;
};

class DataConverter {
public:
    // Every item's tag, sudden payouts first; a missing payout counts as
    // gradual and equal ranks keep their order.
    static std::vector<DamageTag> convertToDamageTagList(const std::vector<vondi::DamageItemPtr>& items);
    static DamageTag convertToDamageTag(const vondi::DamageItem& item, int index);
    // The tag of item itself, keyed by its position in items (compared by
    // id); none when item is null or not in the list.
    static std::optional<DamageTag> getSelectedDamageTag(const vondi::DamageItemPtr& item,
                                                         const std::vector<vondi::DamageItemPtr>& items);
    static ImageData convertToImageData(const vondi::AssessmentImage& image);
};

}  // namespace quillory
