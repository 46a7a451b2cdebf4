#pragma once

// The bar above an entity list: scope tabs, search, one menu per filter, the
// view-mode toggle and the screen's actions. From 700 px of its own width it
// lays them out on one line (two when the search would get too narrow);
// below, a compact row with search and filters behind icon buttons.

#include "engine/ui/view.h"
#include "vondi_common/widgets/entity_list/entity_list_filter.h"

#include <gtkmm/box.h>

#include <sigc++/connection.h>

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Menu;
class MenuButton;
class ScrolledWindow;
}

namespace vondi {

class EntityViewModeToggle;
class WideToolbarContainer;

class EntityListToolbar : public Gtk::Box {
public:
    static constexpr int kCompactBelow = 700;
    enum class Form { wide, compactRow, compactSearch };

    // Managed widgets; scopeTabs may be null, viewModeKey empty for no toggle.
    EntityListToolbar(engine::Ref ref, const std::string& searchHint,
                      std::function<void(const std::string&)> onSearchChanged, Gtk::Widget* scopeTabs,
                      std::vector<EntityListFilterModel> filters, const std::string& viewModeKey,
                      const std::vector<Gtk::Widget*>& actions = {});
    ~EntityListToolbar() override;

    Gtk::Entry& search() { return *search_; }
    Form form() const { return form_; }
    bool searchOpen() const { return searchOpen_; }
    // The compact "Filters" menu (rebuilt with the filters), or null without filters.
    // Built on first use while the toolbar is wide.
    Gtk::Menu* filtersMenu();

    // Each replaces only its own part; the search text and _searchOpen stay.
    void setFilters(std::vector<EntityListFilterModel> filters);
    void setScopeTabs(Gtk::Widget* scopeTabs);
    void setActions(const std::vector<Gtk::Widget*>& actions);

protected:
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    Form formFor(int width) const;
    void applyForm(Form form);
    void refreshFiltersMenu();
    void buildFilterButtons();
    void buildFiltersMenu();
    void clearFilters(std::vector<EntityListFilterModel> filters);
    void styleFiltersButton();
    void placeCompactToggle();

    engine::Ref ref_;
    std::function<void(const std::string&)> onSearchChanged_;
    std::vector<EntityListFilterModel> filters_;
    std::vector<Gtk::Widget*> actions_;
    Gtk::Widget* scopeTabs_ = nullptr;
    bool searchOpen_ = false;
    Form form_ = Form::wide;
    bool filtersMenuStale_ = false;

    Gtk::Entry* search_;
    Gtk::Box* searchBox_;       // the field and, in the compact search, its close button
    Gtk::Button* searchClose_;
    Gtk::Box* leading_;         // holds the scope tabs in either form
    Gtk::Box* trailing_;        // wide: filters, toggle, actions
    Gtk::Box* filterButtons_;
    Gtk::Box* wideActions_;
    WideToolbarContainer* wide_;
    Gtk::Box* compactRow_;
    Gtk::ScrolledWindow* compactLeading_;
    Gtk::Box* compactLeadingHolder_;
    Gtk::Button* searchButton_;
    Gtk::MenuButton* filtersButton_;
    Gtk::Menu* filtersMenu_ = nullptr;
    EntityViewModeToggle* compactToggle_ = nullptr;
    Gtk::Box* compactActions_;
    Gtk::Box* compactSearch_;
    Gtk::Box* body_;
    sigc::connection pendingForm_;
};

}  // namespace vondi
