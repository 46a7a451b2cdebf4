#pragma once

// The tag toolkit of the file browser: the cleaning rule for tag lists, the
// chips that tell manual from inferred tags, the tag filter bar, the tag
// editor dialog and the one-line summary of a drawing's page roles.

#include "engine/async/future.h"
#include "vondi_common/utils/ordered_map.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

// Trimmed, inner white-space runs made one space, blanks dropped, and a tag
// whose lower case was already taken dropped (the first kept as written).
std::vector<std::string> normalizeFileTags(const std::vector<std::string>& tags);

// "3 plans · 1 section": the table's roles in its fixed order, the five plan
// roles counted together; unknown roles and counts below 1 ignored.
std::string formatPageRoleSummary(const OrderedMap<std::string, std::int64_t>& pageRoles);

// The chips of a file's tags, the manual ones marked by a person, the
// inferred-only ones by a sparkle.
struct FileTagChips {
    enum class Icon { none, manual, inferred };
    struct Chip {
        std::string text;
        Icon icon = Icon::none;
        std::string tooltip;
    };

    std::vector<std::string> tags;
    // Chips shown before the "+<n>" chip; none shows all (wrapping).
    std::optional<int> maxVisible;
    std::vector<std::string> manualTags;
    std::vector<std::string> inferredTags;

    // The chips in order, the overflow chip last.
    std::vector<Chip> chips() const;
    // A new managed widget drawing every chip; an empty box when there are no tags.
    Gtk::Widget* build() const;
    // Shows these chips on a widget build() made with chips and the same limit or none;
    // false when it cannot (no chips before or now).
    bool update(Gtk::Widget& built) const;
};

// Where a built chip field drew one chip, in the field's own coordinates.
struct FileTagChipPlace {
    FileTagChips::Chip chip;
    // The text as laid out: plain, never read as markup.
    std::string drawnText;
    bool overflow = false;
    bool ellipsized = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The chips of a field that FileTagChips::build made, as last allocated;
// empty for any other widget.
std::vector<FileTagChipPlace> fileTagChipPlaces(const Gtk::Widget& field);
// The tooltip of the chip under (x, y) in the field's coordinates, if any.
std::optional<std::string> fileTagChipTooltipAt(const Gtk::Widget& field, int x, int y);

// The horizontally scrolled row of tag filters above the listing.
struct FilesTagFilterBar {
    OrderedMap<std::string, std::int64_t> tagCounts;
    std::int64_t totalCount = 0;
    std::optional<std::string> selectedTag;
    // With the tag picked, or none for "All" and for the selected tag picked again.
    std::function<void(std::optional<std::string>)> onSelectTag;

    // A new managed widget.
    Gtk::Widget* build() const;
    // Shows these tags, counts and choice on a bar build() made with as many
    // tags: its chips stay and stand for the tags now shown; false otherwise.
    bool updateCounts(Gtk::Widget& built) const;
};

// Opens the tag editor over context's overlay layer: the edited list on
// "Save", an empty list on "Clear", none on "Cancel", on dismissal or
// without a layer.
engine::Future<std::optional<std::vector<std::string>>> showFileTagsEditor(Gtk::Widget& context,
                                                                           std::string fileName,
                                                                           std::vector<std::string> initialTags);

}  // namespace vondi
