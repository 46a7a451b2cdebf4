#pragma once

// The card of the entity-list kit: one record in one of three shapes, chosen
// from the layout it is built for and the width it gets. A grid card is a
// rich tile from 300 px, a list card a one-line row from 680 px; narrower,
// both are stacked cards. It is drawn inside an AppCard.

#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/widgets/cards/app_card.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"

#include <gdkmm/rectangle.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Box;
}

namespace vondi {

enum class EntityCardLayout { grid, list };

enum class EntityCardForm { inlineRow, richGrid, stacked };

class EntityCardBody;
class EntityCardFlow;

struct EntityCardOptions {
    std::string listKey;
    std::string gridKey;
    std::string title;
    Argb accentColor = 0xFF607D8B;
    // Without it the card does not respond to clicks.
    std::function<void()> onTap{};
    EntityCardLayout layout = EntityCardLayout::list;
    // A Lucide code point, drawn in accentColor.
    std::optional<char32_t> icon{};
    // Managed widgets; none where absent. leading is drawn instead of the icon.
    Gtk::Widget* leading = nullptr;
    std::string leadingTooltip{};
    bool selected = false;
    bool dimmed = false;
    std::optional<std::string> description{};
    std::vector<Gtk::Widget*> facts{};
    std::vector<Gtk::Widget*> pills{};
    Gtk::Widget* status = nullptr;
    std::optional<DateTime> timestamp{};
    std::string timestampLabel{};
    // The record's menu button.
    Gtk::Widget* trailing = nullptr;
};

class EntityCard : public AppCard {
public:
    static constexpr int kInlineWidth = 680;
    static constexpr int kRichGridWidth = 300;

    explicit EntityCard(EntityCardOptions options);
    ~EntityCard() override;

    // Shows another record in place: its keys, title, description, icon,
    // accent, timestamp, tap and dimming. The widget parts (leading, facts,
    // pills, status, trailing) stay the ones the card was built with, for
    // their owner to update; next's are not read. False, with nothing
    // changed, when next has another layout or selection, or needs a part
    // this card was built without (or drops one it has): a description, a
    // timestamp, an icon, a tap.
    bool showRecord(const EntityCardOptions& next);

    EntityCardForm form() const { return form_; }
    // The form for a width in this card's layout.
    static EntityCardForm formFor(EntityCardLayout layout, int width);
    // "Updated 3 Mar 2026"; empty without a timestamp.
    static std::string timestampText(const std::string& label, const std::optional<DateTime>& when);
    // Where the accent bar is drawn, in the card's own coordinates (for tests).
    Gdk::Rectangle accentBar() const;

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void arrange(EntityCardForm form);
    void shapeForTheWindow();
    void styleTexts(EntityCardForm form);

    EntityCardOptions options_;
    EntityCardForm form_;
    EntityCardBody* body_ = nullptr;
    Gtk::Widget* icon_ = nullptr;
    int iconSize_ = 0;
    EntityCardText* title_ = nullptr;
    EntityCardText* description_ = nullptr;
    EntityCardFlow* facts_ = nullptr;
    EntityCardDate* date_ = nullptr;
    Gtk::Widget* age_ = nullptr;
    sigc::connection pendingArrange_;
    bool allocated_ = false;
};

}  // namespace vondi
