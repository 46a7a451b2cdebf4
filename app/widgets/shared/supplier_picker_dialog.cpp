#include "app/widgets/shared/supplier_picker_dialog.h"

#include "engine/ui/view.h"
#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <glib.h>
#include <gtkmm.h>

#include <utility>
#include <vector>

namespace quillory {

namespace {

std::string supplierPickerLowered(const std::string& text) {
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        std::string out = text;
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    gchar* down = g_utf8_strdown(text.data(), static_cast<gssize>(text.size()));
    std::string out(down);
    g_free(down);
    return out;
}

Gtk::Label* supplierPickerLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

using Complete = std::function<void(std::optional<SupplierSelection>)>;

// The contacts below the search box: progress, the failure, the rows or why there are none.
class SupplierPickerList : public engine::ui::View<Gtk::Box> {
public:
    SupplierPickerList(engine::Ref ref, SupplierPickerArgs args, Complete complete)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), args_(std::move(args)), complete_(std::move(complete)) {
        set_name("supplier-picker-contacts");
        const auto& theme = vondi::appThemeOf(*this);
        spinner_ = Gtk::manage(new Gtk::Spinner());
        spinner_->set_name("supplier-picker-loading");
        spinner_->set_size_request(24, 24);
        spinner_->set_margin_top(12);
        spinner_->set_margin_bottom(12);
        spinner_->start();
        pack_start(*spinner_, false, false);
        message_ = supplierPickerLabel("", "supplier-picker-message");
        vondi::setLabelTextStyle(*message_, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        message_->set_margin_top(8);
        message_->set_no_show_all(true);
        pack_start(*message_, false, false);
        rows_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        rows_->set_name("supplier-picker-rows");
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        scroll->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll->set_propagate_natural_height(true);
        scroll->set_max_content_height(320);
        scroll->add(*rows_);
        pack_start(*scroll, true, true);
    }

    void setQuery(std::string query) {
        query_ = std::move(query);
        filter();
    }

private:
    void onMount() override {
        vondi::ContactsFilters filters;
        filters.categories = {"SUPPLIER", "SUBCONTRACTOR"};
        filters.offset = 0;
        filters.limit = 100;
        listen(
            vondi::contactsProvider(filters),
            [this](const engine::AsyncValue<vondi::ContactPage>& page) {
                if (page.hasError() && !page.isLoading()) {
                    showFailure(vondi::errorText(page.error()));
                } else if (page.hasValue() && !page.isLoading()) {
                    showContacts(page.value());
                }
            },
            {.fireImmediately = true});
    }

    void clearRows() {
        for (Gtk::Widget* child : rows_->get_children()) {
            rows_->remove(*child);
            delete child;
        }
        shown_.clear();
    }

    void showFailure(const std::string& text) {
        spinner_->stop();
        spinner_->hide();
        clearRows();
        contacts_.clear();
        message_->set_text("Could not load contacts: " + text);
        message_->show();
    }

    void showContacts(const vondi::ContactPage& page) {
        spinner_->stop();
        spinner_->hide();
        clearRows();
        contacts_.clear();
        const auto& theme = vondi::appThemeOf(*this);
        for (const vondi::Contact& contact : page.items) {
            if (contact.uid.empty()) continue;
            contacts_.push_back(contact);
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name("supplier-picker-contact-" + contact.uid);
            button->set_relief(Gtk::RELIEF_NONE);
            auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
            auto* label = supplierPickerLabel(contact.displayName, "supplier-picker-contact-" + contact.uid + "-name");
            vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
            line->pack_start(*label, true, true);
            if (args_.currentSupplierId == contact.uid) {
                auto* mark = Gtk::manage(new Gtk::Image());
                mark->set_from_icon_name("object-select-symbolic", Gtk::ICON_SIZE_MENU);
                mark->set_name("supplier-picker-current");
                line->pack_end(*mark, false, false);
            }
            button->add(*line);
            SupplierSelection choice{.supplierId = contact.uid, .supplierName = contact.displayName};
            button->signal_clicked().connect([complete = complete_, choice] { complete(choice); });
            rows_->pack_start(*button, false, false);
            shown_.push_back(button);
        }
        rows_->show_all();
        filter();
    }

    // Typing hides rows; none is built again.
    void filter() {
        if (shown_.size() != contacts_.size()) return;
        std::size_t visible = 0;
        for (std::size_t i = 0; i < contacts_.size(); ++i) {
            const bool match = supplierPickerMatches(contacts_[i], query_);
            shown_[i]->set_visible(match);
            if (match) ++visible;
        }
        if (visible > 0) {
            message_->hide();
            return;
        }
        message_->set_text(vondi::trimAsciiWhitespace(query_).empty()
                               ? "No suppliers or subcontractors yet. Add them in Contacts, or upload a subcontractor "
                                 "list during calibration."
                               : "No supplier matches \"" + query_ + "\".");
        message_->show();
    }

    SupplierPickerArgs args_;
    Complete complete_;
    std::string query_;
    std::vector<vondi::Contact> contacts_;
    std::vector<Gtk::Widget*> shown_;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* message_ = nullptr;
    Gtk::Box* rows_ = nullptr;
};

}  // namespace

bool supplierPickerMatches(const vondi::Contact& contact, const std::string& query) {
    const std::string needle = supplierPickerLowered(std::string(vondi::trimAsciiWhitespace(query)));
    if (needle.empty()) return true;
    const std::string haystack = supplierPickerLowered(contact.displayName + " " + contact.companyName.value_or("") + " " +
                                         contact.legalName.value_or("") + " " + contact.email.value_or(""));
    return haystack.find(needle) != std::string::npos;
}

engine::Future<std::optional<SupplierSelection>> SupplierPickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                            SupplierPickerArgs args) {
    const auto& theme = vondi::appThemeOf(context);
    auto builder = [&](std::function<void(std::optional<SupplierSelection>)> complete) -> Gtk::Widget* {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 8));
        card->setLook({.fill = theme.colorScheme.surface, .radius = 12});
        card->set_name("supplier_picker");
        card->set_size_request(420, -1);
        card->set_halign(Gtk::ALIGN_CENTER);
        card->set_valign(Gtk::ALIGN_CENTER);
        // The card draws its own surface; the padding sits inside it.
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        column->set_border_width(16);
        card->pack_start(*column, true, true);
        auto* title = supplierPickerLabel(args.title, "supplier_picker_title");
        vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, theme.colorScheme.onSurface);
        column->pack_start(*title, false, false);
        if (!args.context.empty()) {
            auto* about = supplierPickerLabel(args.context, "supplier_picker_context");
            vondi::setLabelTextStyle(*about, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
            column->pack_start(*about, false, false);
        }
        auto* search = Gtk::manage(new Gtk::SearchEntry());
        search->set_name("supplier-picker-search");
        search->set_placeholder_text("Search suppliers and subcontractors");
        column->pack_start(*search, false, false);

        auto* none = Gtk::manage(new Gtk::Button());
        none->set_name("supplier-picker-none");
        none->set_relief(Gtk::RELIEF_NONE);
        auto* noneLabel = supplierPickerLabel("No supplier", "supplier-picker-none-text");
        vondi::setLabelTextStyle(*noneLabel, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
        none->add(*noneLabel);
        none->signal_clicked().connect([complete] { complete(SupplierSelection{}); });
        column->pack_start(*none, false, false);
        column->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

        auto* list = Gtk::manage(new SupplierPickerList(ref, args, complete));
        column->pack_start(*list, true, true);
        // No delay: every change filters at once.
        search->signal_changed().connect([list, search] { list->setQuery(search->get_text()); });

        auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
        cancel->set_name("supplier_picker_cancel");
        cancel->set_halign(Gtk::ALIGN_END);
        cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
        column->pack_start(*cancel, false, false);
        card->show_all();
        return card;
    };
    co_return co_await vondi::showOverlayDialog<SupplierSelection>(
        context, builder, {.barrierLabel = "Dismiss", .name = "supplier_picker_dialog"});
}

}  // namespace quillory
