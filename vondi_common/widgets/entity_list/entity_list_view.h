#pragma once

// The body of a list screen: its toolbar, then the records as one page of
// cards in a list or a grid (24 to a page), or the loading, error, empty or
// no-match message in their place. The screen filters and sorts; the view
// pages and shows. The layout lives once in EntityListViewCore, over a record
// count and a builder by index; EntityListView<T> is its typed front.

#include "engine/async/future.h"
#include "engine/state/async_value.h"
#include "vondi_common/widgets/entity_list/entity_list_kit.h"

#include <sigc++/connection.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class ScrolledWindow;
class Spinner;
}

namespace vondi {

struct EntityListViewOptions {
    // Selects the stored view mode.
    std::string viewModeKey;
    // Managed; shown above the body, or null.
    Gtk::Widget* toolbar = nullptr;
    // Reloads the records: pull-to-refresh and the error's "Retry"; empty for neither.
    std::function<engine::Future<void>()> onRefresh{};
    EntityListEmptyState emptyState{};
    // The records' plural name in messages ("properties").
    std::string noun;
    // A search or a filter narrows the records.
    bool isFiltered = false;
    int pageSize = 24;
    // Managed; follows the message or the cards of a loaded list, or null.
    Gtk::Widget* footer = nullptr;
};

class EntityListViewCore : public engine::ui::View<Gtk::Box> {
public:
    using Builder = std::function<Gtk::Widget*(std::size_t index, EntityCardLayout layout)>;
    using Updater = EntityCollection::Updater;
    static constexpr int kToolbarGap = 12;
    static constexpr int kBottomSpace = 24;

    ~EntityListViewCore() override;

    // None of these touches the cards on screen.
    void setIsFiltered(bool isFiltered);
    void setEmptyState(EntityListEmptyState emptyState);
    void setFooter(Gtk::Widget* footer);
    void setToolbar(Gtk::Widget* toolbar);

    // The stored page, from 1; the page shown is it clamped to the page count.
    std::int64_t page() const { return page_; }
    std::int64_t shownPage() const;
    // A pull-to-refresh runs.
    bool refreshing() const { return refreshing_; }
    // The collection on screen, or null.
    EntityCollection* collection() const { return collection_; }

protected:
    EntityListViewCore(engine::Ref ref, EntityListViewOptions options);
    // The records to show: without a list, error says whether it failed;
    // with one, count records that builder makes cards of by index (and
    // updater, when given, shows in the cards on screen).
    void showRecords(bool hasList, std::size_t count, std::exception_ptr error, Builder builder, Updater updater = {});
    void onMount() override;
    void on_size_allocate(Gtk::Allocation& allocation) override;

private:
    enum class Body { none, loading, error, filteredEmpty, empty, records };
    void rebuild();
    void place(Gtk::Widget* content);
    Gtk::Widget* errorMessage();
    Gtk::Widget* emptyMessage();
    EntityViewMode modeNow();
    void followMode();
    void pickPage(std::int64_t page);
    void showFooter();
    void overshot(int edge);
    engine::Future<void> pulled(std::function<engine::Future<void>()> refresh);

    EntityListViewOptions options_;
    std::int64_t page_ = 1;
    bool hasList_ = false;
    std::size_t count_ = 0;
    std::exception_ptr error_;
    Builder builder_;
    Updater updater_;
    bool mountedOnce_ = false;
    bool refreshing_ = false;
    Body body_ = Body::none;

    Gtk::Box* toolbarSlot_;
    Gtk::Box* loading_;
    Gtk::ScrolledWindow* scroller_;
    Gtk::Spinner* refreshIndicator_;
    Gtk::Box* contentSlot_;
    Gtk::Box* footerSlot_;
    EntityCollection* collection_ = nullptr;
    sigc::connection pendingMode_;
};

// T is the record type; itemBuilder makes the card of one record of the page
// on screen (never of another), given the view as its context. itemUpdater,
// when given, shows a record in a card itemBuilder made for the same layout
// (false when it cannot), so new items or another page reuse the cards on
// screen instead of building them again.
template <typename T>
class EntityListView : public EntityListViewCore {
public:
    using Items = engine::AsyncValue<std::vector<T>>;
    using ItemBuilder = std::function<Gtk::Widget*(Gtk::Widget& context, const T& record, EntityCardLayout layout)>;
    using ItemUpdater = std::function<bool(Gtk::Widget& card, const T& record, EntityCardLayout layout)>;

    EntityListView(engine::Ref ref, EntityListViewOptions options, Items items, ItemBuilder itemBuilder,
                   ItemUpdater itemUpdater = {})
        : EntityListViewCore(std::move(ref), std::move(options)),
          itemBuilder_(std::move(itemBuilder)),
          itemUpdater_(std::move(itemUpdater)) {
        setItems(std::move(items));
    }

    // A loading or failed value that still carries the previous list shows it;
    // a new count of records goes back to the first page.
    void setItems(Items items) {
        auto held = std::make_shared<const Items>(std::move(items));
        const std::vector<T>* list = held->valueOrNull();
        Builder builder;
        Updater updater;
        if (list) {
            builder = [this, list, held](std::size_t index, EntityCardLayout layout) {
                return itemBuilder_(*this, (*list)[index], layout);
            };
            if (itemUpdater_) {
                updater = [this, list, held](Gtk::Widget& card, std::size_t index, EntityCardLayout layout) {
                    return itemUpdater_(card, (*list)[index], layout);
                };
            }
        }
        showRecords(list != nullptr, list ? list->size() : 0, held->error(), std::move(builder), std::move(updater));
    }

private:
    ItemBuilder itemBuilder_;
    ItemUpdater itemUpdater_;
};

}  // namespace vondi
