#pragma once

// Every site visit the user can see, their own or the team's, searched and
// filtered by status and job; a card opens its visit, "New site visit"
// starts one on the site-visit screen.

#include "app/screens/inspections/list/inspection_list_rules.h"
#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace vondi {
class EntityListOwnershipTabs;
class EntityListToolbar;
template <typename T>
class EntityListView;
}

namespace quillory {

class InspectionsScreen : public engine::ui::View<Gtk::Box> {
public:
    static constexpr const char* kListKey = "site-visits";

    explicit InspectionsScreen(engine::Ref ref);
    ~InspectionsScreen() override;

    const InspectionListQuery& query() const { return query_; }
    // The scope and counts last shown; its items were handed to the list.
    const InspectionListShown& shown() const { return shown_; }

protected:
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    using Items = engine::AsyncValue<std::vector<InspectionSummary>>;

    void setQuery(InspectionListQuery query);
    void rebuild();
    void buildToolbarParts();
    void buildFilters();
    void buildActions();
    Gtk::Widget* newButton(bool phone);
    void invalidateList();
    engine::Future<void> reload();
    engine::Future<void> open(InspectionTarget target);

    Items list_;
    InspectionListQuery query_;
    InspectionListShown shown_;
    bool phone_ = false;
    using TabsKey = std::tuple<bool, std::int64_t, std::int64_t>;
    using FiltersKey = std::pair<int, int>;
    std::optional<TabsKey> shownTabs_;
    std::optional<FiltersKey> shownFilters_;
    std::optional<bool> shownPhone_;
    vondi::EntityListToolbar* toolbar_ = nullptr;
    vondi::EntityListOwnershipTabs* tabs_ = nullptr;
    vondi::EntityListView<InspectionSummary>* view_ = nullptr;
    sigc::connection pendingWidth_;
};

}  // namespace quillory
