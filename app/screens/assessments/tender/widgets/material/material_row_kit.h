#pragma once

// Small builders the material rows and cards share. Texts from the server are
// plain text, never markup.

#include "vondi_common/models/resource_schedule.h"
#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Label;
class Widget;
}  // namespace Gtk

namespace quillory {

inline constexpr char32_t kChevronDownGlyph = 0xE06D;
inline constexpr char32_t kChevronUpGlyph = 0xE070;
inline constexpr char32_t kChevronEndGlyph = 0xE06F;
inline constexpr char32_t kAlertGlyph = 0xE193;  // triangle-alert
inline constexpr char32_t kUsageGlyph = 0xE106;  // list
inline constexpr char32_t kStoreGlyph = 0xE3E4;
inline constexpr char32_t kLinkGlyph = 0xE102;
inline constexpr char32_t kCopyGlyph = 0xE09E;
inline constexpr char32_t kAssignGlyph = 0xE469;  // user-round-check
inline constexpr char32_t kPackageGlyph = 0xE129;
inline constexpr char32_t kFamilyGlyph = 0xE33C;  // folder-tree

// A usage's quantity and money as the group rows and the merchant cards show them.
std::string usageQuantityText(const vondi::MaterialListGroup& group, const vondi::MaterialUsage& usage, bool purchase);
// symbol: the currency of the tab showing it, the widget's own scope when none.
std::string materialMoney(const Gtk::Widget& context, const std::optional<std::string>& symbol, double amount);
std::string usageMoneyText(const Gtk::Widget& context, const std::optional<std::string>& symbol,
                           const vondi::MaterialUsage& usage, bool purchase);

namespace material_kit {

Gtk::Label* label(const std::string& text, const std::string& name);
void oneLine(Gtk::Label& label);
void pad(Gtk::Widget& widget, int start, int top, int end, int bottom);
Gtk::Widget* icon(char32_t glyph, int size, vondi::Argb color);
// child is managed; the area runs onTap on a click, Enter or Space.
Gtk::Widget* tapArea(Gtk::Widget* child, const std::string& name, std::function<void()> onTap);

}  // namespace material_kit
}  // namespace quillory
