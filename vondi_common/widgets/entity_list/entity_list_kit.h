#pragma once

// The pieces lists of records share around their cards: the page bar, the
// collection of one page in list or grid mode, the toolbar with its search,
// filters, scope tabs and view-mode toggle, and the centred message.

#include "engine/ui/view.h"
#include "vondi_common/widgets/entity_list/entity_card.h"
#include "vondi_common/widgets/entity_list/entity_list_filter.h"
#include "vondi_common/widgets/entity_list/entity_list_rules.h"
#include "vondi_common/widgets/entity_list/entity_list_toolbar.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/grid.h>

#include <sigc++/connection.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class Popover;
}

namespace vondi {

// The window's width, or the widget's own while it has no window.
int entityListWindowWidth(const Gtk::Widget& widget);
// The kit's breakpoints at the window widget is in.
bool isEntityListPhoneWidth(const Gtk::Widget& widget);
bool isEntityListDesktopWidth(const Gtk::Widget& widget);

// Previous and next arrows around the page numbers of entityPageWindow; the
// current page is filled and does nothing.
class EntityPagination : public Gtk::Box {
public:
    EntityPagination(std::int64_t page, std::int64_t pageCount, std::function<void(std::int64_t)> onPageChanged);

    // Shows page of pageCount; a row of the same shape keeps its buttons, relabelled.
    void setPage(std::int64_t page, std::int64_t pageCount);

private:
    void ask(std::int64_t page);
    void styleNumbers();

    std::function<void(std::int64_t)> onPageChanged_;
    std::int64_t page_ = 1;
    std::int64_t pageCount_ = 1;
    Gtk::Button* previous_;
    Gtk::Button* next_;
    std::vector<EntityPageEntry> entries_;
    // The numbers and gaps between the arrows, in order; a number's target is the page it asks for (0: none).
    std::vector<Gtk::Widget*> middle_;
    std::vector<Gtk::Button*> numbers_;
    std::vector<std::int64_t> targets_;
};

// One page of cards: one a row in list mode, else a grid whose columns follow
// its width; the page bar under it when there is more than one page.
class EntityCollection : public Gtk::Box {
public:
    using Builder = std::function<Gtk::Widget*(std::size_t index, EntityCardLayout layout)>;
    // Shows record index in a card the builder made before for layout; false
    // when that card cannot show it, and a new one is built in its place.
    using Updater = std::function<bool(Gtk::Widget& card, std::size_t index, EntityCardLayout layout)>;
    static constexpr int kListGap = 8;
    static constexpr int kPagerGap = 24;

    // width: the width it is about to be given, when known (that of the page it
    // replaces), so a grid is laid out once rather than again when allocated.
    EntityCollection(std::size_t count, EntityViewMode mode, Builder builder, std::int64_t page,
                     std::int64_t pageCount, std::function<void(std::int64_t)> onPageChanged, int width = 0);
    template <typename T, typename B>
    static EntityCollection* of(const std::vector<T>& items, EntityViewMode mode, B builder, std::int64_t page,
                                std::int64_t pageCount, std::function<void(std::int64_t)> onPageChanged) {
        return Gtk::manage(new EntityCollection(
            items.size(), mode,
            [items, builder](std::size_t index, EntityCardLayout layout) { return builder(items[index], layout); },
            page, pageCount, std::move(onPageChanged)));
    }
    ~EntityCollection() override;

    // Shows another page in this collection, the page bar relabelled. In the
    // same mode and with an updater, the cards on screen show the new records
    // in place, one for one; the rest are made afresh.
    void showPage(std::size_t count, Builder builder, EntityViewMode mode, std::int64_t page, std::int64_t pageCount,
                  const Updater& updater = {});

    EntityViewMode mode() const { return mode_; }
    // Rebuilds the cards in mode.
    void setMode(EntityViewMode mode);
    int columns() const { return columns_; }
    // Shows the mode stored for listKey from now on, as its window width
    // allows, so a pick on any toggle of the key redraws this collection.
    void followViewMode(const engine::Ref& ref, const std::string& listKey);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    void build();
    void refill(const Updater& updater);
    void addFillers();
    engine::ListenerHandle modeListener_;
    void arrange(int columns, int gap);

    void showPager(std::int64_t page, std::int64_t pageCount);

    std::size_t count_;
    int widthHint_;
    EntityViewMode mode_;
    Builder builder_;
    std::function<void(std::int64_t)> onPageChanged_;
    EntityPagination* pager_ = nullptr;
    Gtk::Box* list_ = nullptr;
    Gtk::Grid* grid_ = nullptr;
    std::vector<Gtk::Widget*> cards_;
    // Empty cells keeping a short first row's columns at a full row's width.
    std::vector<Gtk::Widget*> fillers_;
    int columns_ = 0;
    sigc::connection pendingArrange_;
};

// The "List view" and "Grid view" buttons of a list key, the current one
// selected; compact, only the button of the other mode. A press stores the mode.
class EntityViewModeToggle : public engine::ui::View<Gtk::Box> {
public:
    EntityViewModeToggle(engine::Ref ref, std::string listKey, bool compact = false);

protected:
    void onMount() override;

private:
    void show(EntityViewMode mode);

    std::string listKey_;
    bool compact_;
    Gtk::Button* list_;
    Gtk::Button* grid_;
};

// A filter button over options given as (value, label): active while its
// value differs from the first option's, when it shows the selected option's
// label (or selectedLabel); its menu checks the current option.
class EntityListFilterButton : public Gtk::Button {
public:
    EntityListFilterButton(std::string label, std::vector<std::string> optionLabels, std::optional<std::size_t> current,
                           bool active, std::function<void(std::size_t)> onPicked,
                           std::optional<std::string> selectedLabel);
    ~EntityListFilterButton() override;

    bool active() const { return active_; }
    // The open menu, or null.
    Gtk::Popover* menu() const { return menu_; }

private:
    void openMenu();

    std::vector<std::string> optionLabels_;
    std::optional<std::size_t> current_;
    std::function<void(std::size_t)> onPicked_;
    bool active_ = false;
    Gtk::Popover* menu_ = nullptr;
};

template <typename T>
EntityListFilterButton* entityListFilter(std::string label, const T& value,
                                         std::vector<std::pair<T, std::string>> options,
                                         std::function<void(const T&)> onChanged,
                                         std::optional<std::string> selectedLabel = std::nullopt) {
    std::optional<std::size_t> current;
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!current && options[i].first == value) current = i;
        labels.push_back(options[i].second);
    }
    // Active while the value differs from the first option's, even when no option holds it.
    const bool active = !options.empty() && !(options.front().first == value);
    auto picked = [options, onChanged = std::move(onChanged)](std::size_t index) { onChanged(options[index].first); };
    auto* button = Gtk::manage(new EntityListFilterButton(std::move(label), std::move(labels), current, active,
                                                          std::move(picked), std::move(selectedLabel)));
    return button;
}

struct EntityListScopeTab {
    std::string label;
    std::optional<std::int64_t> count;
};

// A row of tabs 20 px apart, each its label and count; the selected one
// underlined. A click on another tab reports its index.
class EntityListScopeTabs : public Gtk::Box {
public:
    EntityListScopeTabs(std::vector<EntityListScopeTab> tabs, std::size_t selectedIndex,
                        std::function<void(std::size_t)> onChanged);

    void setSelectedIndex(std::size_t index);
    // New counts for the tabs, in their order, relabelled in place.
    void setCounts(const std::vector<std::optional<std::int64_t>>& counts);
    std::size_t selectedIndex() const { return selected_; }
    Gtk::Button& tab(std::size_t index) { return *buttons_[index]; }
    Gtk::Label& tabLabel(std::size_t index) { return *labels_[index]; }

private:
    void styleTabs();

    std::vector<EntityListScopeTab> tabs_;
    std::size_t selected_;
    std::function<void(std::size_t)> onChanged_;
    std::vector<Gtk::Button*> buttons_;
    std::vector<Gtk::Label*> labels_;
};

// The own tab and, when team records are offered, "Team"; each label followed
// by its count when given. A pick stores the scope for the key.
class EntityListOwnershipTabs : public engine::ui::View<Gtk::Box> {
public:
    EntityListOwnershipTabs(engine::Ref ref, std::string listKey, std::string mineLabel, bool teamAvailable,
                            std::optional<std::int64_t> mineCount = std::nullopt,
                            std::optional<std::int64_t> teamCount = std::nullopt);

    bool teamAvailable() const { return teamAvailable_; }
    // New counts on the same tabs, relabelled in place.
    void setCounts(std::optional<std::int64_t> mineCount, std::optional<std::int64_t> teamCount);

protected:
    void onMount() override;

private:
    void show(EntityListScope scope);

    std::string listKey_;
    bool teamAvailable_;
    EntityListScopeTabs* tabs_;
};

// A centred icon, title, optional text and optional action; the icon and the
// title in the error colour for an error, else muted.
class EntityListMessage : public Gtk::Box {
public:
    // action: a managed widget, or null.
    EntityListMessage(const std::string& icon, const std::string& title, std::optional<std::string> message,
                      Gtk::Widget* action, bool isError);
    // No text shown for an empty message.
    EntityListMessage(const std::string& icon, const std::string& title, const std::string& message, bool isError);
};

// What a list shows when it holds nothing and nothing narrows it.
struct EntityListEmptyState {
    std::string icon;
    std::string title;
    std::string message;
    // Makes the button below (a managed widget), or empty for none: the message
    // is built again whenever the list shows it.
    std::function<Gtk::Widget*()> action{};
};

}  // namespace vondi
