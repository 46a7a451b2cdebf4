#pragma once

// The searchable grid of one scope's memory cards. The host supplies the list
// and every action; the view itself never writes to the server.

#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/async_value.h"
#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"

#include <gtkmm/box.h>
#include <sigc++/connection.h>

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Gtk {
class Button;
class Entry;
class Label;
class ScrolledWindow;
class Stack;
}  // namespace Gtk

namespace engine::ui {
class VirtualList;
}

namespace vondi {

struct MemorySearchText;

namespace memory_widgets {
class HoverGate;
}

struct MemoryTabViewParams {
    engine::AsyncValue<std::vector<Memory>> memories = engine::AsyncValue<std::vector<Memory>>::loading();
    bool canEdit = false;
    std::function<void()> onRetry;
    std::function<void(const Memory&)> onOpen;
    std::function<void()> onRefresh;
    // Absent: no "Add memory" button.
    std::function<void()> onAdd;
    // Absent: no delete buttons.
    std::function<engine::Future<void>(const Memory&)> onDelete;
    std::string title;
    // Shown instead of the title (managed; taken at construction only).
    Gtk::Widget* titleView = nullptr;
    std::set<std::string> hiddenNames;
    std::set<std::string> busyIds;
    bool isAdding = false;
    // A memory's tag component (managed); absent shows no tags.
    std::function<Gtk::Widget*(const Memory&)> tagsBuilder;
};

class MemoryTabView : public engine::ui::View<Gtk::Box> {
public:
    MemoryTabView(engine::Ref ref, MemoryTabViewParams params);
    ~MemoryTabView() override;

    // The host's new data, rights and busy marks; the search stays.
    void setParams(MemoryTabViewParams params);

    const std::string& appliedQuery() const { return appliedQuery_; }
    int columns() const { return columns_; }
    // The ids of the cards shown, in order.
    const std::vector<std::string>& shownIds() const { return shownIds_; }
    engine::ui::VirtualList& grid() { return *grid_; }
    // Cards built since the view was made (a card moved to another row is not built again).
    std::size_t cardsBuilt() const { return cardsBuilt_; }

private:
    struct Card;
    void buildTopBar();
    void refreshTopBar();
    void refreshBody();
    void relayRows();
    Gtk::Widget* buildRow(std::size_t index);
    // The card kept for the memory when it still shows the same, else a new one.
    Gtk::Widget* cardFor(const Memory& memory);
    // Cards of a row the grid lets go are taken out of it and held, so a later search
    // or scroll that shows them again moves them in as they are.
    void keepCardsLater(Gtk::Widget& row);
    void keepCardsOf(Gtk::Widget& row);
    // A held card placed in a row again: the row holds it now.
    void unspare(Gtk::Widget& card);
    static void letGoOfSpare(Gtk::Widget& card);
    Gtk::Widget* buildCard(const Memory& memory, bool busy, bool editable);
    void forgetGoneCards();
    void searchChanged();
    void applyQuery(std::string query);
    void confirmDelete(Memory memory);
    void layoutFor(int width);

    MemoryTabViewParams params_;
    // The search text of the list shown, made when a new list arrives.
    const std::vector<Memory>* searchFor_ = nullptr;
    std::shared_ptr<MemorySearchText> search_text_;
    // What each card of the list shows, as a number its row keys carry.
    std::vector<std::size_t> versions_;
    std::string appliedQuery_;
    engine::Timer debounce_;
    int columns_ = 0;
    int width_ = 0;
    // The shown memories' indexes into the data and their ids.
    std::vector<std::size_t> shown_;
    std::vector<std::string> shownIds_;
    // Cards per row key.
    std::vector<std::vector<std::size_t>> rows_;
    std::vector<std::string> rowKeys_;
    // The cards built, by memory id, with what they show; a card goes with its row.
    struct KeptCard {
        Gtk::Widget* widget;
        Memory memory;
        bool busy;
        bool editable;
        std::shared_ptr<bool> alive;
        engine::Subscription gone;
    };
    std::unordered_map<std::string, KeptCard> cards_;
    // Held cards out of every row, oldest first, each with a reference of ours.
    std::list<Gtk::Widget*> spareCards_;
    // False once the view goes: its grid's last rows keep nothing.
    std::shared_ptr<bool> open_ = std::make_shared<bool>(true);
    // Rows the grid let go whose cards are yet to be held (each with a reference of ours).
    std::vector<GtkWidget*> droppedRows_;
    sigc::connection keepIdle_;
    std::size_t cardsBuilt_ = 0;
    std::shared_ptr<memory_widgets::HoverGate> hover_;

    Gtk::Box* bar_ = nullptr;
    Gtk::Box* actions_ = nullptr;
    Gtk::Widget* heading_ = nullptr;
    Gtk::Button* refresh_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Gtk::Widget* readOnly_ = nullptr;
    Gtk::Entry* search_ = nullptr;
    Gtk::Button* clear_ = nullptr;
    Gtk::Stack* body_ = nullptr;
    Gtk::Label* errorText_ = nullptr;
    Gtk::Label* noMatch_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* grid_ = nullptr;
    // Idle callbacks check it is still there.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace vondi
