#include "app/widgets/shared/supplier_picker_dialog.h"

#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <utility>
#include <vector>

namespace quillory {

namespace {

using Contact = std::pair<std::string, std::string>;  // id, name

// The contacts of a page, by name; entries without an id or a name are left out.
std::vector<Contact> contactsOf(const vondi::ContactPage& page) {
    std::vector<Contact> out;
    for (const vondi::Contact& contact : page.items) {
        if (contact.uid.empty() || contact.displayName.empty()) continue;
        out.emplace_back(contact.uid, contact.displayName);
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return out;
}

Gtk::Label* plain(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    return label;
}

}  // namespace

engine::Future<std::optional<SupplierSelection>> SupplierPickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                            SupplierPickerArgs args) {
    std::vector<Contact> contacts;
    try {
        contacts = contactsOf(co_await ref.read(vondi::contactsProvider(vondi::ContactsFilters{}).future()));
    } catch (...) {
        contacts.clear();
    }
    const auto& theme = vondi::appThemeOf(context);
    auto builder = [&](std::function<void(std::optional<SupplierSelection>)> complete) -> Gtk::Widget* {
        auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 8));
        card->setLook({.fill = theme.colorScheme.surface, .radius = 12});
        card->set_name("supplier_picker");
        card->set_size_request(380, -1);
        card->set_halign(Gtk::ALIGN_CENTER);
        card->set_valign(Gtk::ALIGN_CENTER);
        card->set_border_width(16);
        auto* title = plain(args.title);
        title->set_name("supplier_picker_title");
        vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, theme.colorScheme.onSurface);
        card->pack_start(*title, false, false);
        auto* about = plain(args.context);
        about->set_name("supplier_picker_context");
        vondi::setLabelTextStyle(*about, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        card->pack_start(*about, false, false);
        auto option = [&](const std::string& name, const std::string& text, bool current, SupplierSelection choice) {
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name(name);
            button->set_relief(Gtk::RELIEF_NONE);
            auto* label = plain(current ? text + " (current)" : text);
            vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
            button->add(*label);
            button->signal_clicked().connect([complete, choice] { complete(choice); });
            card->pack_start(*button, false, false);
        };
        for (const auto& [id, name] : contacts)
            option("supplier_picker_contact_" + id, name, args.currentSupplierId == id,
                   SupplierSelection{.supplierId = id, .supplierName = name});
        option("supplier_picker_none", "No supplier", false, SupplierSelection{});
        auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
        cancel->set_name("supplier_picker_cancel");
        cancel->set_halign(Gtk::ALIGN_END);
        cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
        card->pack_start(*cancel, false, false);
        card->show_all();
        return card;
    };
    co_return co_await vondi::showOverlayDialog<SupplierSelection>(
        context, builder, {.barrierLabel = "Dismiss", .name = "supplier_picker_dialog"});
}

}  // namespace quillory
