#include "app/widgets/shared/components/quote_dialog_sections.h"

#include "app/screens/quotes/quote_attachment_picker_dialog.h"
#include "app/screens/quotes/quote_dialog_frame.h"
#include "app/widgets/shared/components/customer_quote_rules.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

namespace quillory::quote_sections {

namespace {

constexpr int kChecklistHeight = 220;
constexpr int kSideInset = 24;
constexpr int kEndInset = 48;
// The header, its divider, the footer and its divider around the form.
constexpr int kChromeHeight = 140;
constexpr int kLeastWidth = 280;
constexpr int kLeastFormHeight = 160;

}  // namespace

Gtk::Widget* quoteIcon(char32_t glyph, int size, unsigned colour) { return vondi::docIcon(glyph, size, colour); }

QuoteDialogSize quoteDialogSize(Gtk::Widget& context, int maxWidth, int maxHeight) {
    int width = maxWidth;
    int height = maxHeight;
    if (auto* layer = engine::ui::OverlayLayer::of(context)) {
        if (layer->get_allocated_width() > 1) {
            width = std::clamp(layer->get_allocated_width() - 2 * kSideInset, kLeastWidth, maxWidth);
        }
        if (layer->get_allocated_height() > 1) {
            height = std::min(maxHeight, layer->get_allocated_height() - 2 * kEndInset);
        }
    }
    return {width, std::max(kLeastFormHeight, height - kChromeHeight)};
}

void insetQuoteDialog(Gtk::Widget& card) {
    card.set_margin_start(kSideInset);
    card.set_margin_end(kSideInset);
    card.set_margin_top(kEndInset);
    card.set_margin_bottom(kEndInset);
}

Gtk::Button* packQuoteDialogHeader(Gtk::Box& into, const vondi::AppThemeData& theme, char32_t glyph,
                                   const std::string& title, const std::string& prefix) {
    const auto& scheme = theme.colorScheme;
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
    header->set_border_width(16);
    header->set_margin_start(8);
    header->pack_start(*quoteIcon(glyph, 22, scheme.primary), false, false);
    header->pack_start(*quote_dialogs::plainLabel(title, prefix + "_title", theme.textTheme.titleLarge, scheme.onSurface),
                       true, true);
    auto* close = Gtk::manage(new Gtk::Button());
    close->set_name(prefix + "_close");
    close->set_tooltip_text("Close");
    close->get_style_context()->add_class("flat");
    // In the button's own colour, so that it reads as disabled while submitting.
    close->add(*Gtk::manage(Glib::wrap(vondi::lucideIcon(kCloseGlyph, 18))));
    header->pack_end(*close, false, false);
    into.pack_start(*header, false, false);
    into.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    return close;
}

std::function<void()> openQuoteDialog(Gtk::Widget& context, Gtk::Widget& card, const std::string& overlayName,
                                      std::function<void()> dismissed) {
    insetQuoteDialog(card);
    auto close = quote_dialogs::openGuardedEntry(
        context, card, overlayName, [] { return true; }, std::move(dismissed));
    if (!close) engine::ui::destroyOnIdle(card);
    return close;
}

Gtk::Box* packQuoteForm(Gtk::Box& into, const std::string& prefix, int height) {
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name(prefix + "_form");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(height);
    auto* form = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    form->set_border_width(24);
    scroller->add(*form);
    into.pack_start(*scroller, true, true);
    return form;
}

QuoteField packQuoteField(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& caption,
                          const std::string& name, const std::string& hint) {
    const auto& scheme = theme.colorScheme;
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->pack_start(*quote_dialogs::plainLabel(caption, name + "_label", theme.textTheme.labelMedium,
                                               scheme.onSurfaceVariant),
                    false, false);
    auto* entry = Gtk::manage(new Gtk::Entry());
    entry->set_name(name);
    entry->set_placeholder_text(hint);
    box->pack_start(*entry, false, false);
    auto* error = quote_dialogs::plainLabel("", name + "_error", theme.textTheme.bodySmall, scheme.error);
    error->set_no_show_all(true);
    box->pack_start(*error, false, false);
    form.pack_start(*box, false, false);
    return {entry, error};
}

Gtk::TextView* packQuoteNotes(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& prefix) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    box->pack_start(*quote_dialogs::plainLabel("Notes (optional)", prefix + "_notes_label", theme.textTheme.labelMedium,
                                               theme.colorScheme.onSurfaceVariant),
                    false, false);
    auto* frame = Gtk::manage(new Gtk::Frame());
    auto* notes = Gtk::manage(new Gtk::TextView());
    notes->set_name(prefix + "_notes");
    notes->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    // Three lines of body text.
    notes->set_size_request(-1, 3 * 20 + 8);
    frame->add(*notes);
    box->pack_start(*frame, false, false);
    form.pack_start(*box, false, false);
    return notes;
}

Gtk::Label* packQuoteFormError(Gtk::Box& form, const vondi::AppThemeData& theme, const std::string& prefix) {
    auto* error = quote_dialogs::plainLabel("", prefix + "_error", theme.textTheme.bodyMedium, theme.colorScheme.error);
    error->set_line_wrap(true);
    error->set_no_show_all(true);
    form.pack_start(*error, false, false);
    return error;
}

void showQuoteError(Gtk::Label& line, const std::optional<std::string>& message) {
    line.set_text(message.value_or(""));
    line.set_visible(message && !message->empty());
}

QuoteFooter packQuoteFooter(Gtk::Box& into, const std::string& prefix) {
    into.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    auto* footer = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    footer->set_border_width(16);
    footer->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name(prefix + "_cancel");
    cancel->get_style_context()->add_class("flat");
    auto* submit = Gtk::manage(new Gtk::Button());
    submit->set_name(prefix + "_submit");
    submit->get_style_context()->add_class("filled");
    submit->get_style_context()->add_class("suggested-action");
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_name(prefix + "_submitting");
    spinner->set_size_request(16, 16);
    spinner->set_no_show_all(true);
    submit->add(*content);
    footer->pack_start(*cancel, false, false);
    footer->pack_start(*submit, false, false);
    into.pack_start(*footer, false, false);
    return {cancel, submit, content, spinner};
}

QuoteAttachmentsBox::QuoteAttachmentsBox(const vondi::AppThemeData& theme, const std::string& prefix,
                                         std::function<void()> onAttach) {
    const auto& scheme = theme.colorScheme;
    box_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    box_->set_name(prefix + "_attachments_box");
    box_->pack_start(*quoteIcon(kPaperclipGlyph, 18, scheme.onSurfaceVariant), false, false);
    text_ = quote_dialogs::plainLabel("", prefix + "_attachments", theme.textTheme.bodyMedium, scheme.onSurface);
    box_->pack_start(*text_, true, true);
    attach_ = Gtk::manage(new Gtk::Button("Attach files"));
    attach_->set_name(prefix + "_attach");
    attach_->signal_clicked().connect(std::move(onAttach));
    box_->pack_end(*attach_, false, false);
    update();
}

QuoteAttachmentsBox::~QuoteAttachmentsBox() = default;

Gtk::Widget& QuoteAttachmentsBox::widget() { return *box_; }

void QuoteAttachmentsBox::setSubmitting(bool on) {
    submitting_ = on;
    attach_->set_sensitive(!on);
}

engine::Future<void> QuoteAttachmentsBox::pick(Gtk::Widget& context, engine::Ref ref, std::string assessmentId) {
    // One picker at a time; none while the dialog submits.
    if (picking_ || submitting_) co_return;
    picking_ = true;
    const auto picked =
        co_await QuoteAttachmentPickerDialog::show(context, std::move(ref), std::move(assessmentId), fileIds_, imageIds_);
    picking_ = false;
    if (!picked) co_return;
    fileIds_ = picked->fileIds;
    imageIds_ = picked->imageIds;
    update();
}

void QuoteAttachmentsBox::update() { text_->set_text(filesAttachedText(fileIds_.size() + imageIds_.size())); }

QuoteLineItemsSection::QuoteLineItemsSection(engine::Ref ref, const vondi::AppThemeData& theme,
                                             const std::string& prefix, const std::vector<vondi::LineItemPtr>& items,
                                             std::vector<std::string> preselected)
    : prefix_(prefix), preselected_(std::move(preselected)) {
    const auto& scheme = theme.colorScheme;
    const auto& text = theme.textTheme;
    if (!preselected_.empty()) {
        auto* tinted = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 10));
        tinted->set_name(prefix_ + "_preselected");
        tinted->setLook({.fill = scheme.primaryContainer, .radius = vondi::AppShape::sm});
        auto* icon = quoteIcon(kListChecksGlyph, 18, scheme.onPrimaryContainer);
        icon->set_margin_start(12);
        tinted->pack_start(*icon, false, false);
        auto* label = quote_dialogs::plainLabel(lineItemsSelectedText(preselected_.size()), prefix_ + "_preselected_text",
                                                text.bodyMedium, scheme.onPrimaryContainer);
        label->set_margin_end(12);
        label->set_margin_top(10);
        label->set_margin_bottom(10);
        tinted->pack_start(*label, true, true);
        section_ = tinted;
        return;
    }
    std::vector<std::string> keys;
    for (const auto& item : items) {
        if (!item) continue;
        const std::string name = item->name.value_or("");
        rows_.push_back({item->id, name.empty() ? std::string("Unnamed item") : name, true});
        keys.push_back(item->id);
    }
    if (rows_.empty()) return;

    auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    head->pack_start(*quote_dialogs::plainLabel("Line items to include", prefix_ + "_items_label", text.titleSmall,
                                                scheme.onSurface),
                     true, true);
    auto* chipBox = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
    chipBox->setLook({.fill = scheme.secondaryContainer, .radius = vondi::AppShape::sm});
    chip_ = quote_dialogs::plainLabel("", prefix_ + "_items_chip", text.labelMedium, scheme.onSecondaryContainer);
    chip_->set_margin_start(8);
    chip_->set_margin_end(8);
    chip_->set_margin_top(2);
    chip_->set_margin_bottom(2);
    chipBox->pack_start(*chip_, false, false);
    chipBox->set_valign(Gtk::ALIGN_CENTER);
    head->pack_end(*chipBox, false, false);
    section->pack_start(*head, false, false);

    auto* frame = Gtk::manage(new Gtk::Frame());
    frame->set_name(prefix_ + "_items");
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_propagate_natural_height(true);
    scroller_->set_max_content_height(kChecklistHeight);
    // A scope can hold hundreds of items: only the rows in view are built.
    checklist_ = Gtk::manage(new engine::ui::VirtualList(
        std::move(ref), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 28}));
    checklist_->set_name(prefix_ + "_items_list");
    checklist_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { fillRow(widget, index); });
    checklist_->onRowMeasured([this](std::size_t, double) { fitChecklist(); });
    checklist_->setRows(keys);
    scroller_->add(*checklist_);
    frame->add(*scroller_);
    section->pack_start(*frame, false, false);
    section_ = section;
    updateChip();
}

QuoteLineItemsSection::~QuoteLineItemsSection() = default;

std::vector<std::string> QuoteLineItemsSection::chosenIds() const {
    if (!preselected_.empty()) return preselected_;
    std::vector<std::string> ids;
    for (const Row& row : rows_) {
        if (row.chosen) ids.push_back(row.id);
    }
    return ids;
}

Gtk::Widget* QuoteLineItemsSection::buildRow(std::size_t index) {
    auto* check = Gtk::manage(new Gtk::CheckButton());
    check->set_margin_start(8);
    check->set_margin_end(8);
    check->set_margin_top(2);
    check->set_margin_bottom(2);
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_xalign(0);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_lines(1);
    check->add(*label);
    fillRow(*check, index);
    // The row follows whichever item it shows now, not the one it was built for.
    check->signal_toggled().connect([this, check] {
        const std::string rowPrefix = prefix_ + "_item_";
        const std::string name = check->get_name();
        if (name.size() < rowPrefix.size()) return;
        const std::string key = name.substr(rowPrefix.size());
        for (Row& row : rows_) {
            if (row.id != key) continue;
            if (row.chosen == check->get_active()) return;
            row.chosen = check->get_active();
            updateChip();
            return;
        }
    });
    return check;
}

void QuoteLineItemsSection::fillRow(Gtk::Widget& widget, std::size_t index) {
    auto& check = static_cast<Gtk::CheckButton&>(widget);
    const Row& row = rows_[index];
    check.set_name(prefix_ + "_item_" + row.id);
    static_cast<Gtk::Label*>(check.get_child())->set_text(row.name);
    check.set_active(row.chosen);
}

void QuoteLineItemsSection::fitChecklist() {
    const int height = static_cast<int>(std::ceil(std::min<double>(checklist_->contentHeight(), kChecklistHeight)));
    if (scroller_->get_min_content_height() == height) return;
    scroller_->set_min_content_height(height);
}

void QuoteLineItemsSection::updateChip() {
    if (chip_) chip_->set_text(lineItemsChosenChip(chosenIds().size(), rows_.size()));
}

}  // namespace quillory::quote_sections
