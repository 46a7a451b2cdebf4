#pragma once

// "Your sections": the user's saved sections, each with its use, the switches
// "Always suggest" and "Sensitive", editing its name and items, and removing
// it. It holds no state of its own: it shows savedSectionsProvider, and every
// write invalidates that so the list reloads.

#include "app/services/api/inspection_api.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
class Spinner;
}  // namespace Gtk

namespace engine {
template <typename T>
class AsyncValue;
namespace ui {
class VirtualList;
}
}  // namespace engine

namespace quillory {

class SavedSectionsScreen : public engine::ui::View<Gtk::Box> {
public:
    explicit SavedSectionsScreen(engine::Ref viewRef);

    engine::ui::VirtualList& list() { return *list_; }

private:
    void onMount() override;
    void show(const engine::AsyncValue<std::vector<SavedSection>>& value);
    void showSections(const std::vector<SavedSection>& sections);
    Gtk::Widget* buildRow(std::size_t index);
    void updateRow(Gtk::Widget& widget, std::size_t index);
    // Sends the changes; on success the list reloads, on failure a toast while shown.
    void update(std::string id, vondi::Json fields);
    void edit(const SavedSection& section);

    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Box* failure_ = nullptr;
    Gtk::Label* failureText_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    engine::ui::VirtualList* list_ = nullptr;
    // The cards' sections, in the backend's order; the list's rows follow the two text rows.
    std::vector<SavedSection> sections_;
};

}  // namespace quillory
