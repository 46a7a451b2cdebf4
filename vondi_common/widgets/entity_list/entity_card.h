#pragma once

// The card of the entity-list kit: one record as a row of a list or a card
// of a grid. A list card is an inline row from 680 px of width, a grid card a
// rich card from 300 px; narrower, both stack their parts in a column.

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/date_time.h"

#include <gtkmm/eventbox.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
class Label;
}

namespace vondi {

enum class EntityCardLayout { grid, list };

// Gives widget the style class className, whose declarations live once in a
// stylesheet of the whole screen. Cards repeat a few looks (a pill colour, an
// accent) many times over; a stylesheet of each widget's own would make GTK
// work out every one of their styles apart.
void applySharedStyle(Gtk::Widget& widget, const std::string& className, const std::string& declarations);
// A class name for a look in one colour: prefix + "-" + the colour's hex digits.
std::string colorClass(const std::string& prefix, Argb color);

enum class EntityCardForm { inlineRow, richGrid, stacked };

// A small pill: a label in a colour, with an optional icon (a Lucide code point).
class EntityCardPill : public Gtk::EventBox {
public:
    EntityCardPill(const std::string& label, Argb color, std::optional<char32_t> lucideIcon = std::nullopt);
};

// An 18 px circle with the upper-cased first character of the trimmed name,
// or a small placeholder icon when the name is empty.
class EntityCardInitialBadge : public Gtk::EventBox {
public:
    EntityCardInitialBadge(const std::string& name, const std::string& tooltip);
};

struct EntityCardOptions {
    std::string listKey;
    std::string gridKey;
    std::string title;
    Argb accentColor = 0xFF607D8B;
    std::function<void()> onTap{};
    EntityCardLayout layout = EntityCardLayout::list;
    // Managed widgets; none where absent.
    Gtk::Widget* leading = nullptr;
    std::string leadingTooltip{};
    bool dimmed = false;
    std::optional<std::string> description{};
    std::vector<Gtk::Widget*> facts{};
    std::vector<Gtk::Widget*> pills{};
    Gtk::Widget* status = nullptr;
    std::optional<DateTime> timestamp{};
    std::string timestampLabel{};
    Gtk::Widget* trailing = nullptr;
};

class EntityCard : public Gtk::EventBox {
public:
    static constexpr int kInlineWidth = 680;
    static constexpr int kRichGridWidth = 300;

    explicit EntityCard(EntityCardOptions options);
    ~EntityCard() override;

    EntityCardForm form() const { return form_; }
    // The form for a width in this card's layout.
    static EntityCardForm formFor(EntityCardLayout layout, int width);
    // "Updated 3 Mar 2026"; empty without a timestamp.
    static std::string timestampText(const std::string& label, const std::optional<DateTime>& when);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void arrange(EntityCardForm form);

    EntityCardOptions options_;
    EntityCardForm form_;
    Gtk::Box* frame_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* description_ = nullptr;
    Gtk::Box* factsRow_ = nullptr;
    Gtk::Box* pillsRow_ = nullptr;
    Gtk::Label* timestamp_ = nullptr;
    std::vector<Gtk::Widget*> parts_;
    sigc::connection pendingArrange_;
};

}  // namespace vondi
