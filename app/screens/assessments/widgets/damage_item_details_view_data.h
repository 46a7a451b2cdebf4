#pragma once

// What the damage item details view derives from its item without a display:
// the title, the fact rows, the compliance texts, the data handed to the
// item's compiled document, and what a document event or a tapped link does.

#include "app/widgets/markdown/markdown_object_reference.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/remote_ui/remote_ui_value.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillory {

// The damage type's label, else the name, else "Unknown Damage".
std::string damageItemTitle(const vondi::DamageItem& item);
// What a title edit starts with: the type's label, else the name, else "".
std::string damageItemTitleEditText(const vondi::DamageItem& item);

struct DamageFactRow {
    std::string label;
    std::string value;
    bool operator==(const DamageFactRow&) const = default;
};
// The "Damage" card's rows, in order, each only when set.
std::vector<DamageFactRow> damageClassificationRows(const vondi::DamageItem& item);
// "12 m²", "12.50 m²".
std::string damageRepairAreaText(double squareMetres);
// "87/100" for 0.874 and for 87.
std::string damageConfidenceText(double score);
// The trimmed non-blank lines of the materials text.
std::vector<std::string> damageMaterialLines(const vondi::DamageItem& item);
// The trimmed fix method; none when blank.
std::optional<std::string> damageFixMethodText(const vondi::DamageItem& item);

// The first 50 characters and "..." when longer; none for an absent, empty or "No description" text.
std::optional<std::string> complianceExcerpt(const std::optional<std::string>& description);
// "Details" for at most three entries, "+<n> more" past them.
std::string complianceMoreText(std::size_t entries);

// The six datasets, flat: "damageItem.identity", ".damage", ".repair",
// ".compliance", ".relationships", ".evidence"; absent values left out.
vondi::Json damageItemRemoteUiData(const vondi::DamageItem& item);
// The same nested under "damageItem", as the document reads it.
vondi::RemoteUiHostData damageItemDocumentData(const vondi::DamageItem& item);

// The item's photo as a citation: id and imageId the image's id, type
// "assessment_image", label the image's name (or fallbackLabel when it has none).
std::optional<vondi::LineItemCitation> damageItemImageCitation(const vondi::DamageItem& item,
                                                               std::optional<std::string> fallbackLabel = {});

struct ShowCodeCompliance {
    bool operator==(const ShowCodeCompliance&) const = default;
};
// Nothing, open the compliance details, jump to a citation, or show an object reference.
using DamageItemAction = std::variant<std::monostate, ShowCodeCompliance, vondi::LineItemCitation, MarkdownObjectReference>;

// "openCompliance" and "openImage" (with the item's own image id as text, and
// only when a jump is possible); every other event does nothing.
DamageItemAction damageItemDocumentAction(const vondi::DamageItem& item, std::string_view event,
                                          const vondi::RemoteUiMap& args, bool canJump);
// A link tapped in the details HTML: a jumpable "citation:" link (when a jump
// is possible) or a "quillory://" object reference; anything else nothing.
DamageItemAction damageItemLinkAction(std::string_view link, bool canJump);

}  // namespace quillory
