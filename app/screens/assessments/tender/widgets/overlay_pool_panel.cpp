#include "app/screens/assessments/tender/widgets/overlay_pool_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/entry_dialog.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/overlay_pool_notifier.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <algorithm>
#include <memory>

namespace quillory {

using vondi::Json;

namespace {

// Plain text, never markup: every text here may come from the server.
Gtk::Label* plainLabel(const std::string& text, const std::string& name, bool wrap = true) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_xalign(0);
    label->set_use_markup(false);
    if (wrap) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    }
    return label;
}

// One line cut at its end, the whole text in its tooltip: wrapped labels
// cost a card list of hundreds seconds to measure.
Gtk::Label* lineLabel(const std::string& text, const std::string& name) {
    auto* label = plainLabel(text, name, false);
    label->set_ellipsize(Pango::ELLIPSIZE_END);
    label->set_tooltip_text(text);
    return label;
}

Gtk::Button* textButton(const std::string& text, const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button(text));
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    return button;
}

// A centred notice: the icon, the title, the body and an optional action.
class Message : public Gtk::Box {
public:
    Message(const vondi::AppThemeData& theme, const char* icon, const std::string& title, const std::string& body,
            Gtk::Widget* action)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8) {
        set_name("overlay_pool_message");
        set_valign(Gtk::ALIGN_CENTER);
        set_halign(Gtk::ALIGN_CENTER);
        set_border_width(24);
        auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 32)));
        vondi::setDocInk(*glyph, theme.colorScheme.onSurfaceVariant);
        pack_start(*glyph, false, false);
        auto* heading = plainLabel(title, "overlay_pool_message_title");
        heading->set_xalign(0.5);
        vondi::setLabelTextStyle(*heading, theme.textTheme.titleSmall, theme.colorScheme.onSurface);
        pack_start(*heading, false, false);
        auto* text = plainLabel(body, "overlay_pool_message_body");
        text->set_xalign(0.5);
        text->set_justify(Gtk::JUSTIFY_CENTER);
        text->set_max_width_chars(60);
        vondi::setLabelTextStyle(*text, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        pack_start(*text, false, false);
        if (action) {
            action->set_halign(Gtk::ALIGN_CENTER);
            pack_start(*action, false, false);
        }
    }
};

struct ChangeCardOptions {
    const PooledOverlayChange* change = nullptr;
    std::string summary;
    bool edited = false;
    std::string impact;
    std::function<void()> onTap;
    std::function<void()> onEdit;
    std::function<void()> onDiscard;
};

// One staged change; the whole card is tappable.
class ChangeCard : public Gtk::EventBox {
public:
    ChangeCard(const vondi::AppThemeData& theme, ChangeCardOptions options, std::vector<Gtk::Button*>& busyButtons)
        : onTap_(std::move(options.onTap)) {
        const PooledOverlayChange& change = *options.change;
        const std::string& id = change.id;
        set_name("overlay_pool_card_" + id);
        const auto& scheme = theme.colorScheme;
        auto* frame = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 4));
        frame->setLook({.fill = scheme.surfaceContainerHigh, .radius = 8});
        auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
        inner->set_margin_start(12);
        inner->set_margin_end(8);
        inner->set_margin_top(10);
        inner->set_margin_bottom(4);
        frame->pack_start(*inner, true, true);

        auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* summary = lineLabel(options.summary, "overlay_pool_summary_" + id);
        vondi::setLabelTextStyle(*summary, theme.textTheme.bodyMedium.withWeight(600), scheme.onSurface);
        top->pack_start(*summary, false, false);
        if (options.edited) {
            auto* edited = lineLabel("edited", "overlay_pool_edited_" + id);
            vondi::setLabelTextStyle(*edited, theme.textTheme.labelSmall, scheme.primary);
            top->pack_start(*edited, false, false);
        }
        inner->pack_start(*top, false, false);
        if (!change.reasoning.empty()) {
            auto* reasoning = lineLabel(change.reasoning, "overlay_pool_reasoning_" + id);
            vondi::setLabelTextStyle(*reasoning, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
            inner->pack_start(*reasoning, false, false);
        }
        if (!options.impact.empty()) {
            auto* impact = lineLabel(options.impact, "overlay_pool_impact_" + id);
            vondi::setLabelTextStyle(*impact, theme.textTheme.bodySmall, scheme.onSurface);
            inner->pack_start(*impact, false, false);
        }
        if (change.locator) {
            auto* locator = lineLabel("Drawn on " + *change.locator, "overlay_pool_locator_" + id);
            vondi::setLabelTextStyle(*locator, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
            inner->pack_start(*locator, false, false);
        }
        auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
        actions->set_halign(Gtk::ALIGN_END);
        auto* discard = textButton("Discard", "overlay_pool_discard_" + id);
        auto* edit = textButton("Edit", "overlay_pool_edit_" + id);
        discard->signal_clicked().connect([onDiscard = std::move(options.onDiscard)] { onDiscard(); });
        edit->signal_clicked().connect([onEdit = std::move(options.onEdit)] { onEdit(); });
        actions->pack_start(*discard, false, false);
        actions->pack_start(*edit, false, false);
        busyButtons.push_back(discard);
        busyButtons.push_back(edit);
        inner->pack_start(*actions, false, false);
        add(*frame);

        press_ = Gtk::GestureMultiPress::create(*this);
        press_->signal_released().connect([this](int, double, double) {
            if (onTap_) onTap_();
        });
    }

private:
    std::function<void()> onTap_;
    Glib::RefPtr<Gtk::GestureMultiPress> press_;
};

std::string changesText(std::int64_t count) { return std::string(" change") + (count == 1 ? "" : "s"); }

}  // namespace

OverlayPoolPanel::OverlayPoolPanel(engine::Ref ref, std::string assessmentId,
                                   std::function<void(const PooledOverlayChange&)> onOpenChange)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), assessmentId_(std::move(assessmentId)),
      onOpenChange_(std::move(onOpenChange)) {
    set_name("overlay_pool_panel");
    body_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    pack_start(*body_, true, true);
}

OverlayPoolPanel::~OverlayPoolPanel() = default;

void OverlayPoolPanel::onMount() {
    listen(overlayPoolProvider(assessmentId_), [this](const engine::AsyncValue<std::vector<PooledOverlayChange>>&) {
        rebuild();
    });
    listen(assessmentLineItemsProvider(assessmentId_), [this](const engine::AsyncValue<LineItemsGroupedData>&) {
        rebuild();
    });
    rebuild();
}

std::optional<std::string> OverlayPoolPanel::editOf(const std::string& changeId) const {
    auto found = edits_.find(changeId);
    if (found == edits_.end()) return std::nullopt;
    return found->second;
}

void OverlayPoolPanel::rebuild() {
    // Called from the handlers of the widgets it replaces, so they go on the idle turn.
    engine::ui::destroyChildrenOnIdle(*body_);
    busyButtons_.clear();
    shown_.clear();
    list_ = nullptr;
    builtCards_ = 0;
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const auto& pool = read(overlayPoolProvider(assessmentId_));
    Gtk::Widget* content = nullptr;
    if (pool.isLoading() && !pool.hasValue()) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("overlay_pool_loading");
        spinner->set_size_request(24, 24);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        content = spinner;
    } else if (pool.hasError()) {
        auto* retry = textButton("Retry", "overlay_pool_retry");
        retry->signal_clicked().connect([this] { ref().invalidate(overlayPoolProvider(assessmentId_)); });
        content = Gtk::manage(new Message(theme, "error_outline", "Could not read the pool",
                                          vondi::errorText(pool.error()), retry));
    } else if (!pool.hasValue() || pool.value().empty()) {
        content = Gtk::manage(new Message(
            theme, "inbox", "Nothing staged",
            "Changes to the take-off wait here before they are applied, so a whole revision can be read and "
            "landed in one go.",
            nullptr));
    } else {
        shown_ = pool.value();
        const auto& items = read(assessmentLineItemsProvider(assessmentId_));
        names_ = OverlayPoolTexts::lineItemNames(items.hasValue() ? items.value().allItems
                                                                  : std::vector<vondi::LineItemPtr>{});
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_name("overlay_pool_list");
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        list->set_border_width(8);
        list_ = list;
        builtCards_ = 0;
        appendCards();
        // Cards are laid out a page at a time: a pool of hundreds would take
        // seconds to measure at once. The next page comes as the end nears.
        auto adjustment = scroller->get_vadjustment();
        auto grow = [this, list, raw = adjustment.get()] {
            if (list != list_ || builtCards_ >= shown_.size() || raw->get_page_size() <= 0) return;
            if (raw->get_value() + 2 * raw->get_page_size() < raw->get_upper()) return;
            appendCards();
            list_->show_all();
        };
        adjustment->signal_value_changed().connect(grow);
        adjustment->signal_changed().connect(grow);
        scroller->add(*list);
        column->pack_start(*scroller, true, true);

        auto* bar = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        bar->set_border_width(8);
        const std::string count = std::to_string(shown_.size());
        auto* staged = plainLabel(count + " staged", "overlay_pool_count");
        vondi::setLabelTextStyle(*staged, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
        bar->pack_start(*staged, true, true);
        auto* send = Gtk::manage(new Gtk::Button());
        send->set_name("overlay_pool_send");
        auto* sendRow = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        sendRow->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon("send", 16))), false, false);
        auto* sendText = plainLabel("Send changes to Oxa (" + count + ")", "overlay_pool_send_text");
        sendRow->pack_start(*sendText, false, false);
        send->add(*sendRow);
        send->get_style_context()->add_class("suggested-action");
        send->signal_clicked().connect([this] { spawn(sendToOxa(shown_)); });
        busyButtons_.push_back(send);
        bar->pack_start(*send, false, false);
        column->pack_start(*bar, false, false);
        content = column;
    }
    body_->pack_start(*content, true, true);
    applyBusy();
    body_->show_all();
}

void OverlayPoolPanel::appendCards() {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const std::size_t end = std::min(shown_.size(), builtCards_ + kCardsPerPage);
    for (; builtCards_ < end; ++builtCards_) {
        const PooledOverlayChange& change = shown_[builtCards_];
        const std::optional<std::string> edit = editOf(change.id);
        ChangeCardOptions options{
            .change = &change,
            .summary = OverlayPoolTexts::summarize(change, names_, edit),
            .edited = edit.has_value(),
            .impact = OverlayPoolTexts::impact(change, names_),
            .onTap = [this, change] { if (onOpenChange_) onOpenChange_(change); },
            .onEdit = [this, change] { spawn(this->edit(change)); },
            .onDiscard = [this, change] { spawn(discard(change)); },
        };
        list_->pack_start(*Gtk::manage(new ChangeCard(theme, std::move(options), busyButtons_)), false, false);
    }
    applyBusy();
}

void OverlayPoolPanel::applyBusy() {
    for (auto* button : busyButtons_) button->set_sensitive(!busy_);
}

void OverlayPoolPanel::setBusy(bool busy) {
    busy_ = busy;
    applyBusy();
}

engine::Future<void> OverlayPoolPanel::edit(PooledOverlayChange change) {
    if (busy_) co_return;
    std::optional<std::string> value =
        change.changesLineItems() ? co_await editLinkedItems(change) : co_await editText(change);
    if (!value) co_return;
    edits_[change.id] = std::move(*value);
    rebuild();
}

engine::Future<std::optional<std::string>> OverlayPoolPanel::editText(PooledOverlayChange change) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_size_request(360, -1);
    auto* title = plainLabel("Edit the staged name", "overlay_pool_name_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, theme.colorScheme.onSurface);
    card->pack_start(*title, false, false);
    auto* caption = plainLabel("Name of the mark", "overlay_pool_name_caption");
    vondi::setLabelTextStyle(*caption, theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant);
    card->pack_start(*caption, false, false);
    auto* field = Gtk::manage(new Gtk::Entry());
    field->set_name("overlay_pool_name_field");
    field->set_text(OverlayPoolTexts::decodedText(change, editOf(change.id)));
    card->pack_start(*field, false, false);
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = textButton("Cancel", "overlay_pool_name_cancel");
    auto* keep = textButton("Keep", "overlay_pool_name_keep");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*keep, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(*this, *card, 16);
    card->show_all();

    auto result = openEntryDialog<std::string>(
        *this, *card, {.name = "overlay_pool_name_dialog"}, [cancel, keep, field](EntryClose<std::string> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            keep->signal_clicked().connect(
                [close, field] { close(std::string(vondi::trimWhitespace(std::string(field->get_text())))); });
        });
    field->grab_focus();
    std::optional<std::string> text = co_await result;
    if (!text || text->empty()) co_return std::nullopt;
    co_return Json(*text).dump();
}

engine::Future<std::optional<std::string>> OverlayPoolPanel::editLinkedItems(PooledOverlayChange change) {
    const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
    const auto& items = read(assessmentLineItemsProvider(assessmentId_));
    const OverlayPoolLineItemNames names = OverlayPoolTexts::lineItemNames(items.hasValue() ? items.value().allItems : std::vector<vondi::LineItemPtr>{});
    auto selected = std::make_shared<std::vector<std::string>>(
        OverlayPoolTexts::stagedLineItemIds(change, editOf(change.id)));

    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    card->set_size_request(420, -1);
    auto* title = plainLabel("Which line items this mark answers for", "overlay_pool_items_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.titleMedium, theme.colorScheme.onSurface);
    card->pack_start(*title, false, false);
    if (names.ordered.empty()) {
        card->pack_start(*plainLabel("This assessment has no line items yet.", "overlay_pool_items_empty"), false,
                         false);
    } else {
        auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
        scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(360);
        auto* rows = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        for (const auto& [id, name] : names.ordered) {
            auto* row = Gtk::manage(new Gtk::CheckButton());
            row->set_name("overlay_pool_item_" + id);
            auto* label = Gtk::manage(new Gtk::Label(name));
            label->set_use_markup(false);
            label->set_xalign(0);
            row->add(*label);
            row->set_active(std::find(selected->begin(), selected->end(), id) != selected->end());
            row->signal_toggled().connect([row, selected, id = id] {
                auto at = std::find(selected->begin(), selected->end(), id);
                if (row->get_active() && at == selected->end()) selected->push_back(id);
                if (!row->get_active() && at != selected->end()) selected->erase(at);
            });
            rows->pack_start(*row, false, false);
        }
        scroller->add(*rows);
        card->pack_start(*scroller, true, true);
    }
    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = textButton("Cancel", "overlay_pool_items_cancel");
    auto* keep = textButton("Keep", "overlay_pool_items_keep");
    actions->pack_start(*cancel, false, false);
    actions->pack_start(*keep, false, false);
    card->pack_start(*actions, false, false);
    detail::styleDialogCard(*this, *card, 16);
    card->show_all();

    std::optional<std::vector<std::string>> chosen = co_await openEntryDialog<std::vector<std::string>>(
        *this, *card, {.name = "overlay_pool_items_dialog"},
        [cancel, keep, selected](EntryClose<std::vector<std::string>> close) {
            cancel->signal_clicked().connect([close] { close(std::nullopt); });
            keep->signal_clicked().connect([close, selected] { close(*selected); });
        });
    if (!chosen) co_return std::nullopt;
    Json list = Json::array();
    for (const auto& id : *chosen) list.push_back(Json(id));
    co_return list.dump();
}

engine::Future<void> OverlayPoolPanel::discard(PooledOverlayChange change) {
    if (busy_) co_return;
    setBusy(true);
    try {
        const OverlayPoolApplyResult result =
            co_await read(overlayPoolProvider(assessmentId_).notifier())->discard({change});
        // The server can refuse the one decision in a reply that is otherwise a success.
        if (result.allApplied()) {
            edits_.erase(change.id);
            rebuild();
        } else {
            BuildContextExtensions::showErrorToast(*this, "Could not discard: " + result.errors.begin()->second);
        }
    } catch (const std::exception&) {
        BuildContextExtensions::showErrorToast(*this, "Could not discard: " + vondi::errorText(std::current_exception()));
    }
    setBusy(false);
}

engine::Future<void> OverlayPoolPanel::sendToOxa(std::vector<PooledOverlayChange> changes) {
    if (busy_ || changes.empty()) co_return;
    setBusy(true);
    try {
        const OverlayPoolApplyResult result =
            co_await read(overlayPoolProvider(assessmentId_).notifier())->apply(changes, edits_);
        if (result.allApplied()) {
            for (const auto& change : changes) edits_.erase(change.id);
            rebuild();
            const auto sent = static_cast<std::int64_t>(changes.size());
            BuildContextExtensions::showSuccessToast(
                *this, "Sent " + std::to_string(sent) + changesText(sent) + " to Oxa.");
        } else {
            BuildContextExtensions::showErrorToast(
                *this, std::to_string(result.appliedCount) + changesText(result.appliedCount) + " applied; " +
                           std::to_string(result.errors.size()) + " remain for review.");
        }
    } catch (const std::exception&) {
        BuildContextExtensions::showErrorToast(*this, "Could not apply: " + vondi::errorText(std::current_exception()));
    }
    setBusy(false);
}

}  // namespace quillory
