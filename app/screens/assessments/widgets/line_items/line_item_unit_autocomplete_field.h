#pragma once

// The unit entry of the line-item forms: free text, with the unit system's
// options offered below it as the user types.

#include "engine/ui/view.h"

#include <gtkmm/box.h>
#include <gtkmm/entrybuffer.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Entry;
class Label;
class ListBox;
class Popover;
}

namespace quillory {

struct LineItemUnitFieldOptions {
    // "imperial" (any letter case) offers the imperial units, anything else the metric ones.
    std::optional<std::string> unitSystem;
    bool enabled = true;
    bool autofocus = false;
    // 0 start, 0.5 centre, 1 end.
    float textAlign = 0;
    std::string label = "Unit";
    std::string hint = "Type or select unit";
};

class LineItemUnitAutocompleteField : public engine::ui::View<Gtk::Box> {
public:
    // controller holds the unit text and belongs to the caller.
    LineItemUnitAutocompleteField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller,
                                  LineItemUnitFieldOptions options = {});
    ~LineItemUnitAutocompleteField() override;

    Gtk::Entry& entry() { return *entry_; }
    // The unit system's options, in their order.
    const std::vector<std::string>& options() const { return options_; }
    // The options offered for what is typed: all for a blank text, else
    // those containing it (trimmed, without regard to case), in list order.
    static std::vector<std::string> suggestionsFor(const std::vector<std::string>& options, std::string_view text);

private:
    void onMount() override;
    void offer();
    void closeSuggestions();
    void highlight(int index);
    void accept(const std::string& unit);
    bool onKeyPress(GdkEventKey* event);

    Glib::RefPtr<Gtk::EntryBuffer> controller_;
    LineItemUnitFieldOptions settings_;
    const std::vector<std::string>& options_;
    Gtk::Label* label_ = nullptr;
    Gtk::Entry* entry_ = nullptr;
    Gtk::Popover* popover_ = nullptr;
    Gtk::ListBox* list_ = nullptr;
    std::vector<std::string> offered_;
    int highlighted_ = -1;
    bool accepting_ = false;
};

}  // namespace quillory
