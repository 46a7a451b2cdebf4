#include "app/screens/properties/components/address_suggestions_list.h"

#include "vondi_common/models/address.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr int kMessageHeight = 60;
constexpr int kMaxHeight = 200;
constexpr int kGapBelow = 8;

// Raised (elevation 8) on the surface colour, with the medium corners.
constexpr const char* kPanelCss =
    "popover { padding: 0; border-radius: 12px; border: none;"
    " box-shadow: 0 5px 5px -3px alpha(black, 0.2), 0 8px 10px 1px alpha(black, 0.14),"
    " 0 3px 14px 2px alpha(black, 0.12); }";

Gtk::Label* plainText(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_use_markup(false);  // addresses come from outside
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_max_width_chars(60);
    return label;
}

}  // namespace

AddressSuggestionLines addressSuggestionLines(const vondi::Address& address) {
    AddressSuggestionLines lines;
    if (address.displayAddress) {
        lines.title = *address.displayAddress;
    } else if (address.fullAddress) {
        lines.title = *address.fullAddress;
    } else {
        lines.title = "Unknown Address";
    }
    if (address.fullAddress && *address.fullAddress != lines.title) lines.detail = *address.fullAddress;
    return lines;
}

AddressSuggestionsList::AddressSuggestionsList(Gtk::Widget& anchor, OnChoose onChoose)
    : anchor_(anchor), onChoose_(std::move(onChoose)) {
    popover_ = Gtk::manage(new Gtk::Popover(anchor));
    popover_->set_name("address_field_suggestions");
    popover_->set_modal(false);  // typing goes on in the field
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_transitions_enabled(false);
    popover_->set_constrain_to(Gtk::POPOVER_CONSTRAINT_WINDOW);
    vondi::applyThemeRole(GTK_WIDGET(popover_->gobj()), vondi::ThemeRole::surface);
    vondi::setOwnStylesheet(*popover_, "address-suggestions", kPanelCss);

    stack_ = Gtk::manage(new Gtk::Stack());
    stack_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    stack_->set_homogeneous(false);
    stack_->set_vhomogeneous(false);

    auto* searching = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    searching->set_name("address_suggestions_searching");
    searching->set_size_request(-1, kMessageHeight);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(20, 20);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    searching->pack_start(*spinner, true, true);
    stack_->add(*searching, "searching");

    auto* empty = plainText("No addresses found");
    empty->set_name("address_suggestions_empty");
    empty->set_xalign(0.5);
    empty->set_size_request(-1, kMessageHeight);
    vondi::applyThemeRole(GTK_WIDGET(empty->gobj()), vondi::ThemeRole::onSurfaceVariant);
    stack_->add(*empty, "empty");

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(kMaxHeight);
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name("address_field_options");
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    list_->set_activate_on_single_click(true);
    // A tap on a suggestion leaves the focus in the field until the choice drops it.
    list_->set_can_focus(false);
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index >= 0 && onChoose_) onChoose_(static_cast<std::size_t>(index));
    });
    scroller->add(*list_);
    stack_->add(*scroller, "rows");

    popover_->add(*stack_);
    stack_->show_all();
    showContent();

    // Nothing floats under a field that is not on screen.
    anchor_.signal_unmap().connect([this] { close(); });
}

void AddressSuggestionsList::setSuggestions(const std::vector<vondi::Address>& suggestions) {
    for (Gtk::Widget* row : list_->get_children()) {
        list_->remove(*row);
        delete row;
    }
    for (const vondi::Address& address : suggestions) {
        const AddressSuggestionLines lines = addressSuggestionLines(address);
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("address_suggestion");
        row->set_can_focus(false);
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        column->set_margin_start(16);
        column->set_margin_end(16);
        column->set_margin_top(8);
        column->set_margin_bottom(8);
        auto* title = plainText(lines.title);
        title->set_name("address_suggestion_title");
        vondi::setOwnStylesheet(*title, "address-suggestion-title", "label { font-weight: 500; }");
        column->pack_start(*title, false, false);
        if (lines.detail) {
            auto* detail = plainText(*lines.detail);
            detail->set_name("address_suggestion_detail");
            vondi::applyThemeRole(GTK_WIDGET(detail->gobj()), vondi::ThemeRole::onSurfaceVariant);
            vondi::setOwnStylesheet(*detail, "address-suggestion-detail", "label { font-size: smaller; }");
            column->pack_start(*detail, false, false);
        }
        row->add(*column);
        row->show_all();
        list_->append(*row);
    }
    empty_ = suggestions.empty();
    showContent();
}

void AddressSuggestionsList::setSearching(bool searching) {
    if (searching_ == searching) return;
    searching_ = searching;
    showContent();
}

void AddressSuggestionsList::showContent() {
    stack_->set_visible_child(searching_ ? "searching" : empty_ ? "empty" : "rows");
}

void AddressSuggestionsList::open() {
    if (!anchor_.get_mapped()) return;
    const int width = anchor_.get_allocated_width() > 1 ? anchor_.get_allocated_width() : 300;
    const int height = anchor_.get_allocated_height() > 1 ? anchor_.get_allocated_height() : 56;
    // Pointing at the anchor's bottom edge plus the gap puts the panel 8 px below it.
    Gdk::Rectangle below(0, 0, width, height + kGapBelow);
    popover_->set_pointing_to(below);
    // The panel's margin holds its shadow: the card itself is as wide as the anchor.
    const Gtk::Border margin = popover_->get_style_context()->get_margin(popover_->get_state_flags());
    popover_->set_size_request(width + margin.get_left() + margin.get_right(), -1);
    popover_->popup();
}

void AddressSuggestionsList::close() {
    popover_->popdown();
    popover_->hide();
}

bool AddressSuggestionsList::isOpen() const { return popover_->get_visible(); }

}  // namespace quillory
