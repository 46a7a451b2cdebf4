#include "app/widgets/shared/supplier_picker_dialog.h"

#include "app/widgets/shared/supplier_picker_rules.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/view.h"
#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/models/contact.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

namespace quillory {

namespace {

constexpr int kContentWidth = 460;
constexpr int kResultsHeight = 280;
constexpr std::size_t kPageSize = 100;
// Rows built with the first frame: more than the results area shows.
constexpr std::size_t kFirstRows = 12;
constexpr char32_t kStarGlyph = 0xE176;   // star
constexpr char32_t kCheckGlyph = 0xE06C;  // check

using Complete = std::function<void(std::optional<SupplierSelection>)>;

Gtk::Label* pickerLabel(const std::string& text, const std::string& name, const vondi::TextStyle& style,
                        vondi::Argb colour) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    vondi::setLabelTextStyle(*label, style, colour);
    return label;
}

// One line, cut with an ellipsis.
Gtk::Label* oneLine(Gtk::Label* label) {
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    label->set_single_line_mode(true);
    return label;
}

// Coloured through a style class all icons share: a page of rows parses no sheet of its own.
Gtk::Widget* pickerIcon(char32_t glyph, int size, vondi::Argb colour) { return vondi::docIcon(glyph, size, colour); }

// A row's look: a flat button over the whole width, tinted when selected.
Gtk::Button* rowButton(const std::string& name, bool selected, const vondi::AppThemeData& theme) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    if (selected) {
        vondi::setSharedStylesheet(*button, "supplier-picker-selected",
                                "* { background-color: " +
                                    vondi::cssColor(vondi::withOpacity(theme.colorScheme.primary, 0.10)) +
                                    "; background-image: none; }");
    }
    return button;
}

// A contact's row, with what filtering and sorting read of it.
class ContactRow : public Gtk::ListBoxRow {
public:
    ContactRow(std::string haystack, int position) : haystack(std::move(haystack)), position(position) {}
    const std::string haystack;
    const int position;
};

// The contacts below "No supplier": progress, the failure, the rows or why there are none.
class SupplierPickerList : public engine::ui::View<Gtk::Box> {
public:
    SupplierPickerList(engine::Ref ref, const vondi::AppThemeData& theme, SupplierPickerArgs args, Complete complete)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0),
          theme_(theme),
          args_(std::move(args)),
          complete_(std::move(complete)) {
        set_name("supplier-picker-contacts");
        spinner_ = Gtk::manage(new Gtk::Spinner());
        spinner_->set_name("supplier-picker-loading");
        spinner_->set_size_request(24, 24);
        spinner_->set_halign(Gtk::ALIGN_CENTER);
        spinner_->set_margin_top(16);
        spinner_->set_margin_bottom(16);
        spinner_->start();
        pack_start(*spinner_, false, false);
        message_ = pickerLabel("", "supplier-picker-message", theme_.textTheme.bodySmall,
                               theme_.colorScheme.onSurfaceVariant);
        message_->set_xalign(0.5);
        message_->set_justify(Gtk::JUSTIFY_CENTER);
        message_->set_line_wrap(true);
        message_->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        message_->set_margin_top(16);
        message_->set_margin_bottom(16);
        message_->set_no_show_all(true);
        pack_start(*message_, false, false);
        rows_ = Gtk::manage(new Gtk::ListBox());
        rows_->set_name("supplier-picker-rows");
        rows_->set_selection_mode(Gtk::SELECTION_NONE);
        // Filtered and sorted in place: typing builds no row.
        rows_->set_filter_func([this](Gtk::ListBoxRow* row) { return keeps(*row); });
        rows_->set_sort_func([](Gtk::ListBoxRow* a, Gtk::ListBoxRow* b) { return positionOf(*a) - positionOf(*b); });
        scroll_ = Gtk::manage(new Gtk::ScrolledWindow());
        scroll_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroll_->set_propagate_natural_height(true);
        scroll_->set_max_content_height(kResultsHeight);
        scroll_->add(*rows_);
        scroll_->set_no_show_all(true);
        pack_start(*scroll_, true, true);
    }

    void setQuery(std::string query) {
        query_ = std::move(query);
        needle_ = supplierPickerNeedle(query_);
        rows_->invalidate_filter();
        updateMessage();
    }

private:
    void onMount() override {
        vondi::ContactsFilters filters;
        filters.categories = {"SUPPLIER", "SUBCONTRACTOR"};
        filters.offset = 0;
        filters.limit = static_cast<std::int64_t>(kPageSize);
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

    bool keeps(const std::string& haystack) const {
        return needle_.empty() || haystack.find(needle_) != std::string::npos;
    }
    bool keeps(Gtk::ListBoxRow& row) const {
        const auto* contact = dynamic_cast<ContactRow*>(&row);
        return contact && keeps(contact->haystack);
    }
    static int positionOf(Gtk::ListBoxRow& row) {
        const auto* contact = dynamic_cast<ContactRow*>(&row);
        return contact ? contact->position : 0;
    }

    void clearRows() {
        for (Gtk::Widget* child : rows_->get_children()) {
            rows_->remove(*child);
            delete child;
        }
        shown_.clear();
        later_ = {};
        sorted_.clear();
        haystacks_.clear();
    }

    void settle() {
        spinner_->stop();
        spinner_->hide();
    }

    void showFailure(const std::string& text) {
        settle();
        clearRows();
        scroll_->hide();
        message_->set_text("Could not load contacts: " + text);
        message_->show();
    }

    void showContacts(const vondi::ContactPage& page) {
        settle();
        clearRows();
        std::vector<const vondi::Contact*> offered;
        for (const vondi::Contact& contact : page.items) {
            if (offered.size() == kPageSize) break;
            if (!contact.uid.empty()) offered.push_back(&contact);
        }
        // The order does not change with the query: worked out once per page.
        std::vector<std::size_t> order(offered.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return supplierPickerBefore(*offered[a], *offered[b]); });
        for (std::size_t index : order) {
            sorted_.push_back(*offered[index]);
            haystacks_.push_back(supplierPickerHaystack(sorted_.back()));
        }
        // The first screenful comes with the dialog's first frame, the rest one frame later.
        buildRows(kFirstRows);
        scroll_->show();
        scroll_->show_all_children();
        if (shown_.size() < sorted_.size()) {
            later_ = engine::ui::afterNextPaint(GTK_WIDGET(gobj()), [this] { buildRows(sorted_.size()); });
        }
        updateMessage();
    }

    void buildRows(std::size_t upTo) {
        const std::size_t from = shown_.size();
        for (std::size_t rank = from; rank < std::min(upTo, sorted_.size()); ++rank) {
            auto* row = buildRow(sorted_[rank], static_cast<int>(rank));
            rows_->append(*row);
            row->show_all();
            shown_.push_back(row);
        }
        if (shown_.size() > from) {
            rows_->invalidate_sort();
            rows_->invalidate_filter();
        }
    }

    ContactRow* buildRow(const vondi::Contact& contact, int position) {
        const auto& scheme = theme_.colorScheme;
        const auto& text = theme_.textTheme;
        const bool selected = args_.currentSupplierId == contact.uid;
        auto* row = Gtk::manage(new ContactRow(supplierPickerHaystack(contact), position));
        row->set_activatable(false);
        // The row's button shows the hover and the selection; the row itself stays plain.
        vondi::setSharedStylesheet(*row, "supplier-picker-row",
                                "* { background: transparent; padding: 0; border: none; box-shadow: none; }");
        auto* button = rowButton("supplier-picker-contact-" + contact.uid, selected, theme_);
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        auto* titleLine = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* name = oneLine(pickerLabel(contact.displayName, "supplier-picker-contact-" + contact.uid + "-name",
                                         text.bodyLarge.withWeight(selected ? 700 : 500),
                                         selected ? scheme.primary : scheme.onSurface));
        titleLine->pack_start(*name, false, true);
        if (const auto tooltip = _preferenceTooltip(contact)) {
            auto* star = pickerIcon(kStarGlyph, 14, scheme.tertiary);
            star->set_name("supplier-picker-contact-" + contact.uid + "-preferred");
            star->set_tooltip_text(*tooltip);
            star->set_valign(Gtk::ALIGN_CENTER);
            titleLine->pack_start(*star, false, false);
        }
        texts->pack_start(*titleLine, false, false);
        const std::string subtitle = supplierPickerSubtitle(contact);
        if (!subtitle.empty()) {
            texts->pack_start(*oneLine(pickerLabel(subtitle, "supplier-picker-contact-" + contact.uid + "-subtitle",
                                                   text.bodySmall, scheme.onSurfaceVariant)),
                              false, false);
        }
        line->pack_start(*texts, true, true);
        if (selected) {
            auto* mark = pickerIcon(kCheckGlyph, 18, scheme.primary);
            mark->set_name("supplier-picker-current");
            mark->set_valign(Gtk::ALIGN_CENTER);
            line->pack_end(*mark, false, false);
        }
        button->add(*line);
        SupplierSelection choice{.supplierId = contact.uid, .supplierName = contact.displayName};
        button->signal_clicked().connect([complete = complete_, choice] { complete(choice); });
        row->add(*button);
        return row;
    }

    void updateMessage() {
        if (!spinner_->get_visible() && scroll_->get_visible()) {
            // Over the whole page, rows built or not.
            const bool any = std::any_of(haystacks_.begin(), haystacks_.end(),
                                         [&](const std::string& haystack) { return keeps(haystack); });
            if (any) {
                message_->hide();
                return;
            }
            message_->set_text(supplierPickerEmptyText(query_));
            message_->show();
        }
    }

    const vondi::AppThemeData theme_;
    SupplierPickerArgs args_;
    Complete complete_;
    std::string query_;
    std::string needle_;
    // The page in its order, what the search reads of each, and the rows built so far.
    std::vector<vondi::Contact> sorted_;
    std::vector<std::string> haystacks_;
    std::vector<ContactRow*> shown_;
    engine::Subscription later_;
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Label* message_ = nullptr;
    Gtk::ListBox* rows_ = nullptr;
    Gtk::ScrolledWindow* scroll_ = nullptr;
};

Gtk::Widget* noSupplierRow(const vondi::AppThemeData& theme, const SupplierPickerArgs& args, const Complete& complete) {
    const auto& scheme = theme.colorScheme;
    const bool selected = !args.currentSupplierId.has_value();
    auto* button = rowButton("supplier-picker-none", selected, theme);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
    texts->pack_start(*oneLine(pickerLabel("No supplier", "supplier-picker-none-text",
                                           theme.textTheme.bodyLarge.withWeight(selected ? 700 : 500),
                                           selected ? scheme.primary : scheme.onSurface)),
                      false, false);
    texts->pack_start(*oneLine(pickerLabel(supplierPickerNoneSubtitle(!args.context.empty()),
                                           "supplier-picker-none-subtitle", theme.textTheme.bodySmall,
                                           scheme.onSurfaceVariant)),
                      false, false);
    line->pack_start(*texts, true, true);
    if (selected) {
        auto* mark = pickerIcon(kCheckGlyph, 18, scheme.primary);
        mark->set_valign(Gtk::ALIGN_CENTER);
        line->pack_end(*mark, false, false);
    }
    button->add(*line);
    button->signal_clicked().connect([complete] { complete(SupplierSelection{}); });
    return button;
}

}  // namespace

engine::Future<std::optional<SupplierSelection>> SupplierPickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                            SupplierPickerArgs args) {
    const auto& theme = vondi::appThemeOf(context);
    auto builder = [&](Complete complete) -> Gtk::Widget* {
        const vondi::AppThemeForNewWidgets inTheme(theme);
        const auto& scheme = theme.colorScheme;
        auto* card = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 0));
        card->setLook({.fill = scheme.surfaceContainerHigh, .radius = 28});
        card->set_name("supplier_picker");
        card->set_halign(Gtk::ALIGN_CENTER);
        card->set_valign(Gtk::ALIGN_CENTER);
        card->set_margin_start(24);
        card->set_margin_end(24);
        // The card draws its own surface; the padding sits inside it.
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        column->set_border_width(24);
        card->pack_start(*column, true, true);
        auto* title = pickerLabel(args.title, "supplier_picker_title", theme.textTheme.headlineSmall, scheme.onSurface);
        title->set_line_wrap(true);
        title->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        title->set_margin_bottom(16);
        column->pack_start(*title, false, false);

        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        content->set_name("supplier_picker_content");
        content->set_size_request(kContentWidth, -1);
        column->pack_start(*content, true, true);
        if (!args.context.empty()) {
            auto* about = pickerLabel(args.context, "supplier_picker_context", theme.textTheme.bodySmall,
                                      scheme.onSurfaceVariant);
            about->set_line_wrap(true);
            about->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
            about->set_margin_bottom(12);
            content->pack_start(*about, false, false);
        }
        auto* search = Gtk::manage(new Gtk::SearchEntry());
        search->set_name("supplier-picker-search");
        search->set_placeholder_text("Search suppliers and subcontractors");
        search->set_can_default(false);
        content->pack_start(*search, false, false);

        auto* none = noSupplierRow(theme, args, complete);
        none->set_margin_top(12);
        content->pack_start(*none, false, false);
        content->pack_start(*Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL)), false, false);

        auto* list = Gtk::manage(new SupplierPickerList(ref, theme, args, complete));
        content->pack_start(*list, true, true);
        // No delay: every change filters at once.
        search->signal_changed().connect([list, search] { list->setQuery(search->get_text()); });

        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        actions->set_halign(Gtk::ALIGN_END);
        actions->set_margin_top(16);
        auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
        cancel->set_name("supplier_picker_cancel");
        cancel->get_style_context()->add_class("flat");
        cancel->signal_clicked().connect([complete] { complete(std::nullopt); });
        actions->pack_end(*cancel, false, false);
        column->pack_start(*actions, false, false);
        card->show_all();
        return card;
    };
    co_return co_await vondi::showOverlayDialog<SupplierSelection>(
        context, builder, {.barrierLabel = "Dismiss", .name = "supplier_picker_dialog"});
}

}  // namespace quillory
