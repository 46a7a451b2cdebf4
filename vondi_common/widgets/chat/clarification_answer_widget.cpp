#include "vondi_common/widgets/chat/clarification_answer_widget.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"

#include <glibmm/main.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/flowboxchild.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <cctype>
#include <exception>

namespace vondi {

namespace {

// A stylesheet of the widget's own (its subnodes included), replaced on each call.
void styleOwn(Gtk::Widget& widget, const std::string& css) {
    vondi::setOwnStylesheet(widget, "vondi-clarification-css", css);
}

Gtk::FlowBox* wrapBox() {
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_row_spacing(8);
    flow->set_column_spacing(8);
    flow->set_homogeneous(false);
    flow->set_max_children_per_line(100);
    return flow;
}

void addToWrap(Gtk::FlowBox& flow, Gtk::Widget& child) {
    flow.add(child);
    // The buttons take the focus, not the wrap's cells.
    if (auto* cell = dynamic_cast<Gtk::FlowBoxChild*>(child.get_parent())) cell->set_can_focus(false);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& part : parts) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

}  // namespace

ClarificationInputForm clarificationInputForm(const ClarificationAnswerInputs& inputs) {
    if (!inputs.options || inputs.options->empty()) return ClarificationInputForm::freeText;
    return inputs.multiSelect ? ClarificationInputForm::multiSelect : ClarificationInputForm::singleSelect;
}

bool isYesOption(const std::string& option) {
    std::size_t start = 0;
    while (start < option.size() && std::isspace(static_cast<unsigned char>(option[start]))) ++start;
    if (option.size() - start < 3) return false;
    std::string word = option.substr(start, 3);
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word == "yes";
}

ClarificationAnswerWidget::ClarificationAnswerWidget(engine::Ref ref, ClarificationAnswerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), body_(Gtk::ORIENTATION_VERTICAL) {
    set_name("clarification_answer");
    note_.set_name("clarification_answer_note");
    note_.set_text("Shared with the AI assistant.");
    note_.set_xalign(0);
    note_.set_margin_bottom(6);
    field_.set_name("clarification_answer_field");
    field_.set_placeholder_text("Type your answer...");
    field_.set_hexpand(true);
    send_.set_name("clarification_answer_send");
    send_.get_style_context()->add_class("image-button");
    sendIcon_ = Gtk::manage(Glib::wrap(materialIcon("send", 20)));
    send_.add(*sendIcon_);
    send_.set_margin_start(8);
    field_.signal_activate().connect([this] { spawn(submitText()); });
    send_.signal_clicked().connect([this] { spawn(submitText()); });
    pack_start(body_, Gtk::PACK_EXPAND_WIDGET);
    build();
    show_all();
}

ClarificationAnswerWidget::~ClarificationAnswerWidget() {
    // The field, note and send button are members: out of any box first.
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(&note_), static_cast<Gtk::Widget*>(&field_),
                             static_cast<Gtk::Widget*>(&send_)}) {
        if (auto* parent = own->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*own);
    }
}

void ClarificationAnswerWidget::onMount() {
    restyle(appThemeOf(*this));
    themeListener_ = listenAppTheme(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

void ClarificationAnswerWidget::setInputs(ClarificationAnswerInputs inputs) {
    inputs_ = std::move(inputs);
    build();
}

void ClarificationAnswerWidget::build() {
    for (Gtk::Widget* own : {static_cast<Gtk::Widget*>(&note_), static_cast<Gtk::Widget*>(&field_),
                             static_cast<Gtk::Widget*>(&send_)}) {
        if (auto* parent = own->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*own);
    }
    for (Gtk::Widget* child : body_.get_children()) {
        body_.remove(*child);
        engine::ui::destroyOnIdle(*child);
    }
    optionButtons_.clear();
    chips_.clear();
    submit_ = nullptr;
    submitRow_ = nullptr;
    switch (form()) {
    case ClarificationInputForm::freeText: buildTextInput(); break;
    case ClarificationInputForm::singleSelect: buildSingleSelect(); break;
    case ClarificationInputForm::multiSelect: buildMultiSelect(); break;
    }
    body_.show_all();
    refresh();
    if (get_realized()) restyle(appThemeOf(*this));
    engine::ui::queueResizeAfterChildChange(*this);
}

void ClarificationAnswerWidget::buildTextInput() {
    body_.pack_start(note_, Gtk::PACK_SHRINK);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    row->pack_start(field_, Gtk::PACK_EXPAND_WIDGET);
    row->pack_start(send_, Gtk::PACK_SHRINK);
    body_.pack_start(*row, Gtk::PACK_SHRINK);
}

void ClarificationAnswerWidget::buildSingleSelect() {
    auto* flow = wrapBox();
    flow->set_name("clarification_options");
    int index = 0;
    for (const std::string& option : *inputs_.options) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_label(option);
        button->set_use_underline(false);
        button->set_name("clarification_option_" + std::to_string(index++));
        auto context = button->get_style_context();
        if (inputs_.decisionStyle) context->add_class(isYesOption(option) ? "filled" : "outlined");
        else context->add_class("raised");
        button->signal_clicked().connect([this, option] { spawn(submitSingle(option)); });
        addToWrap(*flow, *button);
        optionButtons_.push_back(button);
    }
    body_.pack_start(*flow, Gtk::PACK_SHRINK);
}

void ClarificationAnswerWidget::buildMultiSelect() {
    auto* flow = wrapBox();
    flow->set_name("clarification_chips");
    int index = 0;
    for (const std::string& option : *inputs_.options) {
        auto* chip = Gtk::manage(new Gtk::ToggleButton());
        chip->set_name("clarification_chip_" + std::to_string(index++));
        chip->get_style_context()->add_class("clarification-chip");
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        auto* check = Gtk::manage(Glib::wrap(materialIcon("check", 18)));
        check->set_name("clarification_chip_check");
        check->set_no_show_all(true);
        auto* label = Gtk::manage(new Gtk::Label(option));
        label->set_name("clarification_chip_label");
        content->pack_start(*check, Gtk::PACK_SHRINK);
        content->pack_start(*label, Gtk::PACK_SHRINK);
        chip->add(*content);
        chip->signal_toggled().connect([this, option, chip] {
            if (!refreshing_) toggleOption(option, chip->get_active());
        });
        addToWrap(*flow, *chip);
        chips_.push_back({option, chip, check});
    }
    body_.pack_start(*flow, Gtk::PACK_SHRINK);
    submitRow_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    submitRow_->set_margin_top(12);
    submit_ = Gtk::manage(new Gtk::Button());
    submit_->set_name("clarification_submit");
    submit_->set_use_underline(false);
    submit_->get_style_context()->add_class("raised");
    submit_->signal_clicked().connect([this] { spawn(submitMulti()); });
    submitRow_->pack_start(*submit_, Gtk::PACK_SHRINK);
    body_.pack_start(*submitRow_, Gtk::PACK_SHRINK);
    // Shown only with something chosen.
    submitRow_->set_no_show_all(true);
    submit_->set_no_show_all(true);
}

void ClarificationAnswerWidget::toggleOption(const std::string& option, bool chosen) {
    if (submitting_) return;
    const auto at = std::find(selected_.begin(), selected_.end(), option);
    if (chosen && at == selected_.end()) selected_.push_back(option);
    if (!chosen && at != selected_.end()) selected_.erase(at);
    refresh();
}

void ClarificationAnswerWidget::refresh() {
    refreshing_ = true;
    const bool enabled = !submitting_;
    field_.set_sensitive(enabled);
    send_.set_sensitive(enabled);
    for (Gtk::Button* button : optionButtons_) button->set_sensitive(enabled);
    for (const Chip& chip : chips_) {
        const bool chosen = std::find(selected_.begin(), selected_.end(), chip.option) != selected_.end();
        chip.button->set_active(chosen);
        chip.button->set_sensitive(enabled);
        chip.check->set_visible(chosen);
    }
    if (submit_) {
        submit_->set_label("Submit (" + std::to_string(selected_.size()) + " selected)");
        submit_->set_sensitive(enabled);
        submitRow_->set_visible(!selected_.empty());
        submit_->set_visible(!selected_.empty());
    }
    refreshing_ = false;
}

engine::Future<void> ClarificationAnswerWidget::submitText() {
    const std::string typed = field_.get_text();
    const std::string text(trimWhitespace(typed));
    if (text.empty() || submitting_) co_return;
    submitting_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await inputs_.onAnswer(text);
        field_.set_text("");
    } catch (...) {
        failure = std::current_exception();
    }
    submitting_ = false;
    refresh();
    if (failure) std::rethrow_exception(failure);
}

engine::Future<void> ClarificationAnswerWidget::submitSingle(std::string option) {
    if (submitting_) co_return;
    submitting_ = true;
    refresh();
    std::exception_ptr failure;
    try {
        co_await inputs_.onAnswer(option);
    } catch (...) {
        failure = std::current_exception();
    }
    submitting_ = false;
    refresh();
    if (failure) std::rethrow_exception(failure);
}

engine::Future<void> ClarificationAnswerWidget::submitMulti() {
    if (submitting_ || selected_.empty()) co_return;
    submitting_ = true;
    refresh();
    const std::vector<std::string> chosen = selected_;
    std::exception_ptr failure;
    try {
        if (inputs_.onAnswerMulti) co_await inputs_.onAnswerMulti(chosen);
        else co_await inputs_.onAnswer(joined(chosen));
        selected_.clear();
    } catch (...) {
        failure = std::current_exception();
    }
    submitting_ = false;
    refresh();
    if (failure) std::rethrow_exception(failure);
}

void ClarificationAnswerWidget::restyle(const AppThemeData& theme) {
    const ColorScheme& s = theme.colorScheme;
    styleOwn(note_, "label { font-style: italic; font-size: " +
                        std::to_string(static_cast<int>(theme.textTheme.labelSmall.fontSize.value_or(11))) +
                        "px; color: " + cssColor(s.onSurfaceVariant) + "; }");
    styleOwn(field_, "entry { font-size: 14px; background-color: " + cssColor(theme.input.fill) +
                         "; border: none; box-shadow: none; border-radius: 16px; }");
    styleOwn(*sendIcon_, "* { color: " + cssColor(s.primary) + "; } *:disabled { color: " +
                             cssColor(withOpacity(s.onSurface, 0.4)) + "; }");
    const std::string raised = "button.raised { background-color: " + cssColor(s.primary) + "; color: " +
                               cssColor(s.onPrimary) + "; border-radius: 8px; box-shadow: 0 1px 3px " +
                               cssColor(withOpacity(theme.shadow, 0.3)) + "; }";
    for (Gtk::Button* button : optionButtons_) styleOwn(*button, raised);
    if (submit_) styleOwn(*submit_, raised);
    for (const Chip& chip : chips_) {
        styleOwn(*chip.check, "* { color: " + cssColor(s.primary) + "; }");
        styleOwn(*chip.button, "button.clarification-chip { color: " + cssColor(s.onSurface) +
                            "; } button.clarification-chip:checked { color: " + cssColor(s.primary) +
                            "; background-color: " + cssColor(withOpacity(s.primary, 0.3)) + "; }");
    }
}

ClarificationAnswerSlot::ClarificationAnswerSlot(engine::Ref ref)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), ref_(std::move(ref)) {
    set_name("clarification_answer_slot");
}

void ClarificationAnswerSlot::show(const std::string& key, ClarificationAnswerInputs inputs) {
    if (control_ && key_ == key) {
        control_->setInputs(std::move(inputs));
        return;
    }
    if (control_) remove(*control_);  // a removed view goes by itself
    key_ = key;
    control_ = Gtk::manage(new ClarificationAnswerWidget(ref_, std::move(inputs)));
    pack_start(*control_, Gtk::PACK_SHRINK);
    control_->show();
}

}  // namespace vondi
