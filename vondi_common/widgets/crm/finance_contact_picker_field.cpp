#include "vondi_common/widgets/crm/finance_contact_picker_field.h"

#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/project_management/toasts/project_management_toasts.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/window.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

namespace {

void smallText(Gtk::Label& label) {
    Pango::AttrList attributes;
    auto size = Pango::Attribute::create_attr_size_absolute(12 * PANGO_SCALE);
    attributes.insert(size);
    label.set_attributes(attributes);
}

void padOption(Gtk::Widget& content, int vertical) {
    content.set_margin_start(12);
    content.set_margin_end(12);
    content.set_margin_top(vertical);
    content.set_margin_bottom(vertical);
}

// The company name when it says more than the label, else the e-mail.
std::string secondLine(const Contact& contact, const std::string& label) {
    const std::string_view company = contact.companyName ? trimWhitespace(*contact.companyName) : std::string_view();
    if (!company.empty() && company != label) return std::string(company);
    return contact.email ? std::string(trimWhitespace(*contact.email)) : std::string();
}

}  // namespace

FinanceContactPickerField::FinanceContactPickerField(engine::Ref ref, Glib::RefPtr<Gtk::EntryBuffer> controller,
                                                     bool enabled, std::optional<Contact> initialContact,
                                                     Options options, OnChanged onChanged)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 4),
      controller_(std::move(controller)),
      config_(std::move(options)),
      onChanged_(std::move(onChanged)),
      enabled_(enabled),
      selected_(std::move(initialContact)) {
    const std::string& name = config_.name;
    set_name(name);
    label_ = plainLabel(config_.label, name + "_label");
    pack_start(*label_, false, false);

    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    entry_ = Gtk::manage(new Gtk::Entry(controller_));
    entry_->set_name(name + "_entry");
    entry_->set_placeholder_text(config_.hint);
    entry_->set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    row->pack_start(*entry_, true, true);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name(name + "_spinner");
    spinner_->set_no_show_all(true);
    row->pack_start(*spinner_, false, false);
    pack_start(*row, false, false);

    statusRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    statusRow_->set_margin_top(6);
    statusRow_->set_no_show_all(true);
    status_ = plainLabel("", name + "_status");
    status_->set_line_wrap(true);
    smallText(*status_);
    statusRow_->pack_start(*status_, false, false);
    retry_ = Gtk::manage(new Gtk::Button("Retry"));
    retry_->set_name(name + "_retry");
    retry_->set_relief(Gtk::RELIEF_NONE);
    retry_->set_no_show_all(true);
    statusRow_->pack_start(*retry_, false, false);
    status_->show();
    pack_start(*statusRow_, false, false);

    error_ = plainLabel("", name + "_error");
    smallText(*error_);
    applyThemeRole(GTK_WIDGET(error_->gobj()), ThemeRole::error);
    error_->set_no_show_all(true);
    pack_start(*error_, false, false);

    popover_ = Gtk::manage(new Gtk::Popover(*entry_));
    popover_->set_name(name + "_suggestions");
    popover_->set_modal(false);  // typing goes on in the entry
    popover_->set_position(Gtk::POS_BOTTOM);
    popover_->set_transitions_enabled(false);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(240);
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name(name + "_options");
    // The selection paints the keyboard's highlight; focus stays in the entry.
    list_->set_selection_mode(Gtk::SELECTION_SINGLE);
    list_->set_activate_on_single_click(true);
    list_->set_can_focus(false);
    scroller->add(*list_);
    popover_->add(*scroller);
    scroller->show_all();

    if (selected_ && controller_->get_text().empty()) {
        writing_ = true;
        controller_->set_text(financeContactLabel(*selected_));
        writing_ = false;
    }
    refresh();
}

FinanceContactPickerField::~FinanceContactPickerField() = default;

void FinanceContactPickerField::onMount() {
    entry_->signal_changed().connect([this] { textChanged(); });
    entry_->signal_activate().connect([this] {
        if (suggestionsShown()) pick(highlighted_);
    });
    entry_->signal_key_press_event().connect(
        [this](GdkEventKey* event) {
            if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) return moveHighlight(1);
            if (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up) return moveHighlight(-1);
            return false;
        },
        false);
    entry_->signal_focus_out_event().connect(
        [this](GdkEventFocus*) {
            closeOptions();
            return false;
        },
        false);
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index >= 0) pick(static_cast<std::size_t>(index));
    });
    retry_->signal_clicked().connect([this] { ref().invalidate(ovrinFinanceContactsProvider); });
    listen(
        ovrinFinanceContactsProvider,
        [this](const engine::AsyncValue<std::vector<Contact>>& contacts) { contactsChanged(contacts); },
        {.fireImmediately = true});
}

void FinanceContactPickerField::contactsChanged(const engine::AsyncValue<std::vector<Contact>>& contacts) {
    // While it reloads or after a failure the last list stays on offer.
    if (const auto* list = contacts.valueOrNull()) {
        contacts_ = *list;
        loaded_ = true;
    }
    loadError_.reset();
    if (contacts.hasError()) loadError_ = contacts.errorText();
    rebuildOptions();
    if (entry_->is_focus() && !creating_) showOptions();
    refresh();
}

void FinanceContactPickerField::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) closeOptions();
    refresh();
}

std::optional<std::string> FinanceContactPickerField::validate() {
    std::optional<std::string> message;
    if (!trimWhitespace(controller_->get_text().raw()).empty() && !selected_) {
        message = "Pick a " + config_.noun + " from the suggestions, or add a new one";
    }
    error_->set_text(message.value_or(""));
    error_->set_visible(message.has_value());
    return message;
}

bool FinanceContactPickerField::suggestionsShown() const { return popover_->get_visible() && !options_.empty(); }

void FinanceContactPickerField::textChanged() {
    if (writing_ || creating_) return;
    if (selected_ && controller_->get_text().raw() != financeContactLabel(*selected_)) {
        selected_.reset();
        if (onChanged_) onChanged_(std::nullopt);
    }
    if (error_->get_visible()) validate();
    rebuildOptions();
    if (entry_->is_focus()) showOptions();
}

void FinanceContactPickerField::rebuildOptions() {
    options_ = financeContactOptions(contacts_, controller_->get_text().raw(), config_.createCategory.has_value());
    for (Gtk::Widget* row : list_->get_children()) {
        list_->remove(*row);
        delete row;
    }
    for (const FinanceContactOption& option : options_) {
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_can_focus(false);
        if (option.creates()) {
            row->set_name(config_.name + "_create");
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
            line->pack_start(*Gtk::manage(Glib::wrap(materialIcon("add", 18))), false, false);
            Gtk::Label* text =
                plainLabel("Add \"" + option.createName + "\" as a new " + config_.noun, config_.name + "_create_text");
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            line->pack_start(*text, true, true);
            padOption(*line, 8);
            row->add(*line);
        } else {
            const Contact& contact = *option.contact;
            const std::string label = financeContactLabel(contact);
            row->set_name(config_.name + "_option_" + contact.uid);
            auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
            Gtk::Label* first = plainLabel(label, config_.name + "_option_label");
            first->set_ellipsize(Pango::ELLIPSIZE_END);
            lines->pack_start(*first, false, false);
            if (const std::string second = secondLine(contact, label); !second.empty()) {
                Gtk::Label* detail = plainLabel(second, config_.name + "_option_detail");
                detail->set_ellipsize(Pango::ELLIPSIZE_END);
                smallText(*detail);
                applyThemeRole(GTK_WIDGET(detail->gobj()), ThemeRole::onSurfaceVariant);
                lines->pack_start(*detail, false, false);
            }
            padOption(*lines, 6);
            row->add(*lines);
        }
        row->show_all();
        list_->append(*row);
    }
    highlighted_ = 0;
    paintHighlight();
}

bool FinanceContactPickerField::moveHighlight(int step) {
    if (!suggestionsShown()) return false;
    const std::size_t count = options_.size();
    highlighted_ = step > 0 ? (highlighted_ + 1) % count : (highlighted_ + count - 1) % count;
    paintHighlight();
    return true;
}

void FinanceContactPickerField::paintHighlight() {
    Gtk::ListBoxRow* row = list_->get_row_at_index(static_cast<int>(highlighted_));
    if (!row) {
        list_->unselect_all();
        return;
    }
    list_->select_row(*row);
    // Keep the highlighted row in view.
    auto* viewport = list_->get_parent();
    auto* scroller = viewport ? dynamic_cast<Gtk::ScrolledWindow*>(viewport->get_parent()) : nullptr;
    const Gtk::Allocation box = row->get_allocation();
    if (scroller && box.get_height() > 1) {
        scroller->get_vadjustment()->clamp_page(box.get_y(), box.get_y() + box.get_height());
    }
}

void FinanceContactPickerField::showOptions() {
    if (options_.empty() || !enabled_ || creating_) {
        closeOptions();
        return;
    }
    popover_->set_size_request(std::max(entry_->get_allocated_width(), 240), -1);
    popover_->popup();
}

void FinanceContactPickerField::closeOptions() {
    popover_->popdown();
    popover_->hide();
}

void FinanceContactPickerField::pick(std::size_t index) {
    if (index >= options_.size()) return;
    FinanceContactOption option = options_[index];
    if (option.contact) {
        closeOptions();
        selectContact(*option.contact);
        return;
    }
    // One request at a time, and none while the field is off.
    if (!config_.createCategory || creating_ || !enabled_) return;
    closeOptions();
    spawn(quickCreate(std::move(option.createName)));
}

void FinanceContactPickerField::selectContact(const Contact& contact) {
    selected_ = contact;
    writing_ = true;
    controller_->set_text(financeContactLabel(contact));
    writing_ = false;
    entry_->set_position(-1);
    if (error_->get_visible()) validate();
    // The rows stay as they are: this may run inside a row's own activation.
    if (onChanged_) onChanged_(contact);
}

engine::Future<void> FinanceContactPickerField::quickCreate(std::string name) {
    creating_ = true;
    if (auto* window = get_toplevel(); window && window->get_is_toplevel()) {
        static_cast<Gtk::Window*>(window)->unset_focus();
    }
    refresh();
    const std::string noun = config_.noun;
    std::optional<Contact> created;
    std::string failure;
    try {
        auto controller = read(contactsControllerProvider.notifier());
        Contact contact = co_await controller->create(
            Json::object({{"displayName", name}, {"category", std::string(config_.createCategory->wireText())}}));
        logInfo("Quick-created " + noun + " contact \"" + financeContactLabel(contact) + "\"");
        created = std::move(contact);
    } catch (...) {
        failure = engine::describeException(std::current_exception());
        logError("Failed to quick-create " + noun + " contact: " + failure);
    }
    // Only reached while the field is still shown.
    creating_ = false;
    if (created) {
        selectContact(*created);
    } else {
        ProjectManagementBuildContextExtensions::showErrorToast(*this, "Could not create contact: " + failure);
    }
    refresh();
}

void FinanceContactPickerField::setStatus(const std::string& text, bool error) {
    status_->set_text(text);
    const ThemeRole role = error ? ThemeRole::error : ThemeRole::onSurfaceVariant;
    status_->get_style_context()->remove_class(themeRoleClass(error ? ThemeRole::onSurfaceVariant : ThemeRole::error));
    applyThemeRole(GTK_WIDGET(status_->gobj()), role);
    statusRow_->set_visible(!text.empty());
}

void FinanceContactPickerField::refresh() {
    entry_->set_sensitive(enabled_ && !creating_);
    spinner_->set_visible(creating_);
    if (creating_) {
        spinner_->start();
    } else {
        spinner_->stop();
    }
    retry_->set_visible(false);
    if (creating_) {
        const std::string typed(trimWhitespace(controller_->get_text().raw()));
        setStatus("Adding \"" + typed + "\" to your contacts as a " + config_.noun + "…", false);
    } else if (loadError_ && !loaded_) {
        setStatus("Could not load contacts: " + *loadError_, true);
        retry_->set_visible(true);
    } else if (loaded_ && contacts_.empty()) {
        setStatus("No contacts yet — type a name and add it to your contacts from the suggestions.", false);
    } else {
        setStatus("", false);
    }
}

}  // namespace vondi
