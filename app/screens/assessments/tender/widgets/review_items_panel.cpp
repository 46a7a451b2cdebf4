#include "app/screens/assessments/tender/widgets/review_items_panel.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/review_items_texts.h"
#include "app/screens/assessments/tender/widgets/twin_review_texts.h"
#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "app/services/providers/review_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/currency_scope.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>
#include <glibmm/main.h>
#include <gtkmm/image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace quillory {

namespace {


Gtk::Label* reviewLabel(const std::string& text, const std::string& name = {}) {
    auto* label = plainTextLabel(text, name);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    return label;
}

bool sameMarks(const std::vector<ReviewMark>& a, const std::vector<ReviewMark>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ReviewMark& x, const ReviewMark& y) {
        return x.id == y.id && x.fileId == y.fileId && x.fileName == y.fileName && x.page == y.page;
    });
}

std::string clueTexts(const std::vector<ReviewClue>& clues) {
    std::string out;
    for (const auto& clue : clues) out += clue.text() + "|";
    return out;
}

// Whether the list's new item shows differently from the card's.
bool sameItem(const ReviewItem& a, const ReviewItem& b) {
    if (a.id != b.id || a.kind != b.kind || a.questionId != b.questionId || a.question != b.question ||
        a.reason != b.reason || a.cost != b.cost || a.facts.size() != b.facts.size() || a.lines.size() != b.lines.size() ||
        !sameMarks(a.marks, b.marks) || !sameMarks(a.alternatives, b.alternatives)) {
        return false;
    }
    for (std::size_t i = 0; i < a.facts.size(); ++i) {
        const auto& x = a.facts[i];
        const auto& y = b.facts[i];
        if (x.path != y.path || x.chosen.dump() != y.chosen.dump() || x.confidence != y.confidence ||
            x.options.size() != y.options.size()) {
            return false;
        }
        for (std::size_t j = 0; j < x.options.size(); ++j) {
            const auto& p = x.options[j];
            const auto& q = y.options[j];
            if (p.value.dump() != q.value.dump() || p.describes != q.describes || p.probability != q.probability ||
                clueTexts(p.agree) != clueTexts(q.agree) || clueTexts(p.disagree) != clueTexts(q.disagree)) {
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < a.lines.size(); ++i) {
        const auto& x = a.lines[i];
        const auto& y = b.lines[i];
        if (x.item != y.item || x.unit != y.unit || x.quantity != y.quantity || x.cost != y.cost ||
            x.unitPrice != y.unitPrice) {
            return false;
        }
    }
    return true;
}

void tint(Gtk::Widget& widget, const char* slot, vondi::Argb fill, double radius) {
    vondi::setSharedStylesheet(widget, slot,
                               "* { background-color: " + vondi::cssColor(fill) + "; border-radius: " +
                                   std::to_string(static_cast<int>(radius)) + "px; padding: 2px 8px; }");
}

}  // namespace


// ---- the panel ----

ReviewItemsPanel::ReviewItemsPanel(engine::Ref ref, std::string assessmentId, OpenReviewSource onOpenSource)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8),
      assessmentId_(std::move(assessmentId)),
      onOpenSource_(std::move(onOpenSource)) {
    set_name("review_items_panel");
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_name("review_items_loading");
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->set_size_request(32, 32);
    spinner_->set_no_show_all(true);
    pack_start(*spinner_, true, true);
    message_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    message_->set_name("review_items_message");
    message_->set_valign(Gtk::ALIGN_CENTER);
    message_->set_no_show_all(true);
    pack_start(*message_, true, true);
    scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller_->set_vexpand(true);
    scroller_->set_no_show_all(true);
    pack_start(*scroller_, true, true);
}

ReviewItemsPanel::~ReviewItemsPanel() = default;

void ReviewItemsPanel::onMount() {
    listen(reviewItemsProvider(assessmentId_), [this](const auto&) { show(); }, {.fireImmediately = true});
}

void ReviewItemsPanel::show() {
    const auto& value = ref().read(reviewItemsProvider(assessmentId_));
    auto showMessage = [this](const std::string& text, bool retry) {
        for (auto* child : message_->get_children()) message_->remove(*child);
        auto* label = reviewLabel(text, "review_items_message_text");
        label->set_justify(Gtk::JUSTIFY_CENTER);
        label->set_xalign(0.5);
        message_->pack_start(*label, false, false);
        if (retry) {
            auto* button = Gtk::make_managed<Gtk::Button>("Retry");
            button->set_name("review_items_retry");
            button->set_halign(Gtk::ALIGN_CENTER);
            button->signal_clicked().connect([this] { ref().invalidate(reviewItemsProvider(assessmentId_)); });
            message_->pack_start(*button, false, false);
        }
        // The box is no_show_all, so show_all on it would show nothing.
        for (auto* child : message_->get_children()) child->show_all();
        message_->show();
        spinner_->hide();
        spinner_->stop();
        scroller_->hide();
    };
    if (value.isLoading() && !value.hasValue() && !value.hasError()) {
        spinner_->show();
        spinner_->start();
        message_->hide();
        scroller_->hide();
        return;
    }
    if (value.hasError() && !value.isLoading()) {
        showMessage("The review items could not be loaded: " + vondi::errorText(value.error()), true);
        return;
    }
    if (!value.hasValue()) return;
    if (value.value().empty()) {
        items_.clear();
        states_.clear();
        showMessage("Nothing to review: every choice in the take-off is settled.", false);
        return;
    }

    std::vector<ReviewItem> priced;
    std::vector<ReviewItem> unpriced;
    for (const auto& item : value.value()) (item.cost > 0 ? priced : unpriced).push_back(item);
    std::stable_sort(unpriced.begin(), unpriced.end(),
                     [](const ReviewItem& a, const ReviewItem& b) { return a.marks.size() > b.marks.size(); });
    double atStake = 0;
    for (const auto& item : priced) atStake += item.cost;
    const std::size_t total = priced.size() + unpriced.size();

    items_.clear();
    rows_.clear();
    rows_.push_back({Row::title,
                     std::to_string(total) + (total == 1 ? " choice" : " choices") + " to review · " +
                         reviewMoney(atStake, vondi::currencySymbol(*this)) + " at stake"});
    std::map<std::string, std::shared_ptr<ReviewCardState>> kept;
    auto addCards = [&](std::vector<ReviewItem>& items, const char* heading) {
        if (items.empty()) return;
        rows_.push_back({Row::heading, heading});
        for (auto& item : items) {
            auto& state = kept[item.id];
            if (const auto found = states_.find(item.id); found != states_.end()) state = found->second;
            if (!state) state = std::make_shared<ReviewCardState>();
            rows_.push_back({Row::card, {}, items_.size()});
            items_.push_back(std::move(item));
        }
    };
    addCards(priced, "Priced lines ride on these");
    addCards(unpriced, "No rate yet: quantity at stake only");
    states_ = std::move(kept);

    if (!list_) {
        list_ = Gtk::manage(new engine::ui::VirtualList(ref(), [this](std::size_t index) { return buildRow(index); },
                                                        {.estimatedRowHeight = 180, .margin = 400}));
        list_->set_name("review_items_list");
        list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { updateRow(widget, index); });
        scroller_->add(*list_);
    }
    std::vector<std::string> keys;
    for (const auto& row : rows_) {
        switch (row.kind) {
        case Row::title:
            keys.emplace_back("review_items_title");
            break;
        case Row::heading:
            keys.push_back("review_heading_" + row.text);
            break;
        case Row::card:
            keys.push_back("review_item_" + items_[row.item].id);
            break;
        }
    }
    list_->setRows(keys);
    spinner_->hide();
    spinner_->stop();
    message_->hide();
    list_->show();
    scroller_->show();
}

Gtk::Widget* ReviewItemsPanel::buildRow(std::size_t index) {
    const Row& row = rows_.at(index);
    const auto& theme = vondi::appThemeOf(*this);
    if (row.kind == Row::card) {
        const ReviewItem& item = items_.at(row.item);
        auto* card = Gtk::manage(
            new ReviewItemCard(ref(), assessmentId_, item, states_.at(item.id), onOpenSource_));
        // A card that grows or shrinks moves the rows below it.
        card->onRebuilt([this] {
            if (list_) list_->fillMargin();
        });
        card->show_all();
        return card;
    }
    auto* label = reviewLabel(row.text, row.kind == Row::title ? "review_items_title" : "review_items_heading");
    label->set_margin_start(12);
    label->set_margin_end(12);
    label->set_margin_top(row.kind == Row::title ? 8 : 12);
    vondi::setLabelTextStyle(*label, row.kind == Row::title ? theme.textTheme.titleSmall : theme.textTheme.labelLarge,
                             row.kind == Row::title ? std::nullopt : std::optional(theme.colorScheme.onSurfaceVariant));
    label->show();
    return label;
}

void ReviewItemsPanel::updateRow(Gtk::Widget& widget, std::size_t index) {
    const Row& row = rows_.at(index);
    if (row.kind == Row::card) {
        if (auto* card = dynamic_cast<ReviewItemCard*>(&widget)) {
            const ReviewItem& item = items_.at(row.item);
            card->setItem(item, states_.at(item.id));
        }
        return;
    }
    if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) label->set_text(row.text);
}

// ---- one card ----

ReviewItemCard::ReviewItemCard(engine::Ref ref, std::string assessmentId, ReviewItem item,
                               std::shared_ptr<ReviewCardState> state, OpenReviewSource onOpenSource)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 6),
      assessmentId_(std::move(assessmentId)),
      item_(std::move(item)),
      state_(std::move(state)),
      onOpenSource_(std::move(onOpenSource)) {
    set_name("review_item_" + item_.id);
    set_margin_start(12);
    set_margin_end(12);
    set_margin_top(6);
    set_border_width(10);
}

ReviewItemCard::~ReviewItemCard() = default;

void ReviewItemCard::onMount() {
    // A run cut off with its card leaves no card busy for good.
    state_->busy = false;
    redraw();
}

void ReviewItemCard::setItem(ReviewItem item, std::shared_ptr<ReviewCardState> state) {
    const bool sameState = state == state_;
    if (sameState && sameItem(item, item_)) return;
    item_ = std::move(item);
    state_ = std::move(state);
    redraw();
}

void ReviewItemCard::later(std::function<void()> work) {
    // Tracked: a card gone before the idle turn runs nothing.
    Glib::signal_idle().connect_once(sigc::track_obj(std::move(work), *this));
}

std::string ReviewItemCard::money(double amount) const { return reviewMoney(amount, vondi::currencySymbol(*this)); }

void ReviewItemCard::redraw() {
    ++builds_;
    const vondi::AppThemeForNewWidgets newWidgets(vondi::appThemeOf(*this));
    const auto& theme = vondi::appThemeOf(*this);
    const auto& scheme = theme.colorScheme;
    for (auto* child : get_children()) remove(*child);
    vondi::setSharedStylesheet(*this, "review-card",
                               "* { background-color: " + vondi::cssColor(scheme.surfaceContainerLow) +
                                   "; border-radius: 12px; }");

    auto* head = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* chip = Gtk::make_managed<Gtk::Box>();
    auto* chipLabel = reviewLabel(reviewKindLabel(item_.kind), "review_item_kind");
    chipLabel->set_line_wrap(false);
    vondi::setLabelTextStyle(*chipLabel, theme.textTheme.labelSmall);
    chip->pack_start(*chipLabel, false, false);
    chip->set_valign(Gtk::ALIGN_START);
    const vondi::Argb chipTint = item_.kind == ReviewItemKind::assumed         ? scheme.errorContainer
                                 : item_.kind == ReviewItemKind::decisionModel ? scheme.secondaryContainer
                                                                               : scheme.tertiaryContainer;
    tint(*chip, "review-kind-chip", chipTint, 8);
    head->pack_start(*chip, false, false);
    auto* question = reviewLabel(item_.question, "review_item_question");
    vondi::setLabelTextStyle(*question, theme.textTheme.bodyMedium);
    head->pack_start(*question, true, true);
    auto* stake = reviewLabel(item_.cost > 0 ? money(item_.cost) : "no rate", "review_item_stake");
    stake->set_line_wrap(false);
    stake->set_valign(Gtk::ALIGN_START);
    vondi::setLabelTextStyle(*stake, theme.textTheme.labelLarge);
    head->pack_end(*stake, false, false);
    pack_start(*head, false, false);

    if (item_.reason && !item_.reason->empty()) {
        auto* reason = reviewLabel(*item_.reason, "review_item_reason");
        vondi::setLabelTextStyle(*reason, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        pack_start(*reason, false, false);
    }
    for (const auto& fact : item_.facts) pack_start(*factChoices(fact), false, false);
    for (const auto& line : item_.lines) pack_start(*lineRow(line), false, false);
    if (state_->preview) pack_start(*previewSummary(*state_->preview), false, false);
    if (state_->error) {
        auto* error = reviewLabel(*state_->error, "review_item_error");
        vondi::setLabelTextStyle(*error, theme.textTheme.bodySmall, scheme.error);
        pack_start(*error, false, false);
    }

    auto* buttons = Gtk::manage(new vondi::DocTagWrap(6, 6, Gtk::ALIGN_START));
    auto pageButtons = [&](const std::vector<ReviewMark>& marks, const std::string& prefix,
                           const std::function<std::string(std::size_t)>& count) {
        const auto pages = ReviewMarkPage::of(marks);
        for (const auto& page : pages) {
            std::string label = count(page.marks.size());
            if (pages.size() > 1) label += " · " + page.fileName + " p." + std::to_string(page.page);
            auto* button = Gtk::make_managed<Gtk::Button>();
            button->set_name(prefix + "_" + item_.id + "_" + page.fileId + "_" + std::to_string(page.page));
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
            row->pack_start(*Gtk::make_managed<Gtk::Image>("find-location-symbolic", Gtk::ICON_SIZE_MENU), false,
                            false);
            auto* text = reviewLabel(label);
            text->set_line_wrap(false);
            row->pack_start(*text, false, false);
            button->add(*row);
            button->signal_clicked().connect([this, marks, page] { showMarks(marks, page); });
            buttons->append(*button);
        }
    };
    pageButtons(item_.marks, "review_item_show", [](std::size_t n) { return reviewMarkCount(n); });
    std::string other = "the other";
    if (item_.kind == ReviewItemKind::identity && !item_.facts.empty() && item_.facts.front().options.size() >= 2) {
        other = reviewValueText(item_.facts.front().options[1].value);
    }
    pageButtons(item_.alternatives, "review_item_show_alternatives",
                [&other](std::size_t n) { return std::to_string(n) + " filed as " + other; });

    const bool complete = state_->complete(item_);
    if (state_->changed(item_)) {
        auto* apply = Gtk::make_managed<Gtk::Button>("Apply change");
        apply->set_name("review_item_apply_" + item_.id);
        apply->get_style_context()->add_class("suggested-action");
        apply->set_sensitive(!state_->busy && complete && state_->preview.has_value());
        apply->signal_clicked().connect([this] { later([this] { spawn(run(false)); }); });
        buttons->append(*apply);
    } else {
        auto* confirm = Gtk::make_managed<Gtk::Button>("Confirm");
        confirm->set_name("review_item_confirm_" + item_.id);
        confirm->set_sensitive(!state_->busy && complete);
        confirm->signal_clicked().connect([this] { later([this] { spawn(run(false)); }); });
        buttons->append(*confirm);
    }
    if (state_->busy) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("review_item_busy");
        spinner->start();
        buttons->append(*spinner);
    }
    pack_start(*buttons, false, false);
    show_all();
    if (onRebuilt_) later(onRebuilt_);
}

Gtk::Widget* ReviewItemCard::factChoices(const ReviewFact& fact) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    const vondi::Json* picked = state_->pickFor(fact.path);
    const vondi::Json& current = picked ? *picked : fact.chosen;
    std::string caption = reviewFactText(fact.path);
    if (fact.confidence) caption += " · " + reviewPercent(*fact.confidence) + "% sure";
    auto* captionLabel = reviewLabel(caption, "review_item_fact_" + fact.path);
    vondi::setLabelTextStyle(*captionLabel, theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant);
    box->pack_start(*captionLabel, false, false);
    if (fact.options.empty()) {
        box->pack_start(*reviewLabel("In use: " + reviewValueText(fact.chosen) +
                                        ". Nothing else is offered; answer it in chat.",
                                    "review_item_no_options"),
                        false, false);
        return box;
    }
    auto* chips = Gtk::manage(new vondi::DocTagWrap(4, 4, Gtk::ALIGN_START));
    for (const auto& option : fact.options) {
        const std::string text = reviewValueText(option.value);
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>();
        auto* label = reviewLabel(reviewOptionLabel(option, fact.chosen));
        label->set_line_wrap(false);
        chip->add(*label);
        chip->set_name("review_item_option_" + item_.id + "_" + fact.path + "_" + text);
        chip->set_active(text == reviewValueText(current));
        const std::string tip = reviewOptionTip(option);
        if (!tip.empty()) chip->set_tooltip_text(tip);
        chip->set_sensitive(!state_->busy);
        // Connected after set_active, which clicks the button itself.
        chip->signal_clicked().connect([this, fact, value = option.value] { pick(fact, value); });
        chips->append(*chip);
    }
    box->pack_start(*chips, false, false);
    return box;
}

Gtk::Widget* ReviewItemCard::lineRow(const ReviewLine& line) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->set_name("review_item_line");
    auto* item = reviewLabel(line.item);
    vondi::setLabelTextStyle(*item, theme.textTheme.bodySmall);
    row->pack_start(*item, true, true);
    auto* quantity = reviewLabel(twoDecimals(line.quantity) + " " + line.unit);
    quantity->set_line_wrap(false);
    vondi::setLabelTextStyle(*quantity, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant, true);
    row->pack_start(*quantity, false, false);
    auto* amount = reviewLabel(line.unitPrice ? money(line.cost) : "no rate");
    amount->set_line_wrap(false);
    amount->set_xalign(1);
    amount->set_size_request(96, -1);
    vondi::setLabelTextStyle(*amount, theme.textTheme.bodySmall, std::nullopt, true);
    row->pack_start(*amount, false, false);
    return row;
}

Gtk::Widget* ReviewItemCard::previewSummary(const ReviewAnswerResult& result) {
    const auto& theme = vondi::appThemeOf(*this);
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    box->set_name("review_item_preview");
    tint(*box, "review-preview", theme.colorScheme.secondaryContainer, 8);
    const auto summary = reviewPreviewLines(result);
    auto* head = reviewLabel("This change would");
    vondi::setLabelTextStyle(*head, theme.textTheme.labelMedium);
    box->pack_start(*head, false, false);
    for (const auto& line : summary.lines) {
        auto* label = reviewLabel(line, "review_item_preview_line");
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall);
        box->pack_start(*label, false, false);
    }
    for (const auto& error : summary.errors) {
        auto* label = reviewLabel(error, "review_item_preview_error");
        vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.error);
        box->pack_start(*label, false, false);
    }
    return box;
}

void ReviewItemCard::pick(const ReviewFact& fact, vondi::Json value) {
    if (state_->busy) return;
    state_->pick(fact, std::move(value));
    // Rebuilt at idle: the chip tapped is still in its handler.
    later([this] {
        redraw();
        if (state_->changed(item_) && state_->complete(item_)) spawn(run(true));
    });
}

void ReviewItemCard::showMarks(const std::vector<ReviewMark>& marks, const ReviewMarkPage& page) {
    if (page.marks.empty()) return;
    const ReviewMark& first = page.marks.front();
    vondi::SourceAnchor anchor(first.id, "review:" + item_.id + ":" + first.id);
    anchor.annotationId = first.id;
    anchor.kind = vondi::SourceAnchorKind::pdfAnnotation;
    anchor.fileId = first.fileId;
    anchor.fileName = first.fileName;
    anchor.pageNumber = first.page;
    if (onOpenSource_) onOpenSource_(anchor);
    std::set<std::string> ids;
    for (const auto& mark : marks) ids.insert(mark.id);
    ref().read(tenderAssessmentControllerProvider(assessmentId_).notifier())->setHighlightedAnnotations(std::move(ids));
}

engine::Future<void> ReviewItemCard::run(bool preview) {
    if (state_->busy) co_return;
    const auto state = state_;
    const ReviewItem item = item_;
    const bool changed = state->changed(item);
    state->busy = true;
    state->error.reset();
    redraw();
    // Cut off with its card, the run leaves the card idle for the next one.
    struct Idle {
        std::shared_ptr<ReviewCardState> state;
        ~Idle() { state->busy = false; }
    } idle{state};
    std::optional<ReviewAnswerResult> result;
    try {
        result = co_await answerReviewItem(ref(), assessmentId_, state->answer(item), item, preview);
    } catch (const vondi::ValidationError& error) {
        state->error = error.message();
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("Review answer for " + item.id + " failed: " + error);
        state->error = "The answer could not be sent: " + error;
    }
    if (result && preview) {
        state->preview = std::move(result);
    } else if (result) {
        std::vector<std::string> errors;
        for (const auto& answered : result->results) {
            if (answered.error) errors.push_back(*answered.error);
        }
        if (!errors.empty()) {
            std::string text;
            for (std::size_t i = 0; i < errors.size(); ++i) text += (i ? "\n" : "") + errors[i];
            state->error = text;
            BuildContextExtensions::showWarningToast(*this, std::to_string(result->applied) + " applied, " +
                                                                std::to_string(result->failed) + " refused");
        } else {
            BuildContextExtensions::showSuccessToast(
                *this, std::string(changed ? "Changed" : "Confirmed") + " on " + std::to_string(result->applied) +
                           (result->applied == 1 ? " mark" : " marks"));
        }
    }
    state->busy = false;
    redraw();
}

}  // namespace quillory
