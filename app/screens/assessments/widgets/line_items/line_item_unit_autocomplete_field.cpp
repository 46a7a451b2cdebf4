#include "app/screens/assessments/widgets/line_items/line_item_unit_autocomplete_field.h"

#include "vondi_common/utils/text.h"
#include "vondi_common/utils/units.h"

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <utility>

namespace quillory {

LineItemUnitAutocompleteField::LineItemUnitAutocompleteField(engine::Ref ref,
                                                             Glib::RefPtr<Gtk::EntryBuffer> controller,
                                                             LineItemUnitFieldOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4),
      controller_(std::move(controller)),
      settings_(std::move(options)),
      options_(vondi::lineItemUnitOptionsForSystem(settings_.unitSystem)) {
    set_name("line_item_unit_field");
    label_ = Gtk::manage(new Gtk::Label(settings_.label));
    label_->set_name("line_item_unit_label");
    label_->set_halign(Gtk::ALIGN_START);
    label_->get_style_context()->add_class("dim-label");
    pack_start(*label_, false, false);

    entry_ = Gtk::manage(new Gtk::Entry(controller_));
    entry_->set_name("line_item_unit_entry");
    entry_->set_placeholder_text(settings_.hint);
    entry_->set_icon_from_icon_name("view-list-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    entry_->set_alignment(settings_.textAlign);
    entry_->set_sensitive(settings_.enabled);
    pack_start(*entry_, false, false);

    popover_ = Gtk::manage(new Gtk::Popover(*entry_));
    popover_->set_name("line_item_unit_suggestions");
    popover_->set_modal(false);
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_transitions_enabled(false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(240);
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name("line_item_unit_options");
    list_->set_selection_mode(Gtk::SELECTION_SINGLE);
    list_->set_activate_on_single_click(true);
    scroller->add(*list_);
    popover_->add(*scroller);
    scroller->show_all();
}

LineItemUnitAutocompleteField::~LineItemUnitAutocompleteField() = default;

std::vector<std::string> LineItemUnitAutocompleteField::suggestionsFor(const std::vector<std::string>& options,
                                                                       std::string_view text) {
    const std::string query = vondi::lowerCaseForMatching(vondi::trimWhitespace(text));
    if (query.empty()) return options;
    std::vector<std::string> offered;
    for (const std::string& option : options) {
        if (vondi::lowerCaseForMatching(option).find(query) != std::string::npos) offered.push_back(option);
    }
    return offered;
}

void LineItemUnitAutocompleteField::onMount() {
    // What is typed while the entry holds the focus is answered with suggestions.
    entry_->signal_changed().connect([this] {
        if (!accepting_ && entry_->is_focus()) offer();
    });
    entry_->property_is_focus().signal_changed().connect([this] {
        if (entry_->is_focus()) {
            offer();
        } else {
            closeSuggestions();
        }
    });
    entry_->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            closeSuggestions();
            return false;
        },
        false);
    entry_->signal_key_press_event().connect([this](GdkEventKey* event) { return onKeyPress(event); }, false);
    // The keyboard's done action takes the highlighted suggestion; without
    // one the typed text stands.
    entry_->signal_activate().connect([this] {
        if (popover_->get_visible() && highlighted_ >= 0) accept(offered_[static_cast<std::size_t>(highlighted_)]);
    });
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index >= 0 && static_cast<std::size_t>(index) < offered_.size()) {
            accept(offered_[static_cast<std::size_t>(index)]);
        }
    });
    if (settings_.autofocus) entry_->grab_focus();
}

void LineItemUnitAutocompleteField::offer() {
    offered_ = suggestionsFor(options_, controller_->get_text().raw());
    for (Gtk::Widget* row : list_->get_children()) {
        list_->remove(*row);
        delete row;
    }
    highlighted_ = -1;
    if (offered_.empty()) {
        popover_->popdown();
        popover_->hide();
        return;
    }
    for (const std::string& option : offered_) {
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("line_item_unit_option");
        auto* text = Gtk::manage(new Gtk::Label(option));
        text->set_halign(Gtk::ALIGN_START);
        text->set_margin_start(8);
        text->set_margin_end(8);
        text->set_margin_top(4);
        text->set_margin_bottom(4);
        row->add(*text);
        row->show_all();
        list_->append(*row);
    }
    highlight(0);
    popover_->set_size_request(std::max(entry_->get_allocated_width(), 160), -1);
    popover_->popup();
}

void LineItemUnitAutocompleteField::closeSuggestions() {
    popover_->popdown();
    popover_->hide();
    highlighted_ = -1;
}

void LineItemUnitAutocompleteField::highlight(int index) {
    if (offered_.empty()) return;
    const int last = static_cast<int>(offered_.size()) - 1;
    highlighted_ = std::clamp(index, 0, last);
    Gtk::ListBoxRow* row = list_->get_row_at_index(highlighted_);
    list_->select_row(*row);
}

void LineItemUnitAutocompleteField::accept(const std::string& unit) {
    accepting_ = true;
    controller_->set_text(unit);
    accepting_ = false;
    entry_->set_position(-1);
    closeSuggestions();
}

bool LineItemUnitAutocompleteField::onKeyPress(GdkEventKey* event) {
    const bool open = popover_->get_visible();
    switch (event->keyval) {
        case GDK_KEY_Down:
        case GDK_KEY_KP_Down:
            if (!open) {
                offer();
            } else {
                highlight(highlighted_ + 1);
            }
            return true;
        case GDK_KEY_Up:
        case GDK_KEY_KP_Up:
            if (!open) return false;
            highlight(highlighted_ - 1);
            return true;
        case GDK_KEY_Escape:
            if (!open) return false;
            closeSuggestions();
            return true;
        default: return false;
    }
}

}  // namespace quillory
