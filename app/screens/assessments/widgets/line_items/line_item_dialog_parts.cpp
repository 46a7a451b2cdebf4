#include "app/screens/assessments/widgets/line_items/line_item_dialog_parts.h"

#include "app/core/build_context_extensions.h"
#include "app/core/widgets/label_style.h"
#include "engine/async/uncaught.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/ai/rewrite_service.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtkmm.h>

namespace quillory::dialog_parts {

using vondi::LineItemType;

const std::vector<LineItemType>& estimatingTypes() {
    static const std::vector<LineItemType> types = [] {
        std::vector<LineItemType> out;
        for (LineItemType type : LineItemType::values()) {
            if (type.isEstimating()) out.push_back(type);
        }
        return out;
    }();
    return types;
}

namespace {

Gtk::Label* caption(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name + "_label");
    label->set_xalign(0);
    return label;
}

Gtk::Label* errorLine(const std::string& name, ErrorLabels& errors) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_name(name + "_error");
    label->set_xalign(0);
    label->set_no_show_all(true);
    label->get_style_context()->add_class("error");
    errors[name] = label;
    return label;
}

Gtk::Button* rewriteButton(const std::string& name) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name + "_rewrite");
    button->set_tooltip_text("Rewrite by AI");
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_START);
    button->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("auto_awesome", 20))));
    return button;
}

Gtk::Button* iconButton(const std::string& name, const std::string& label, const std::string& icon) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    if (!icon.empty()) box->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 18))), false, false);
    auto* text = Gtk::manage(new Gtk::Label(label));
    text->set_name(name + "_text");
    box->pack_start(*text, false, false);
    button->add(*box);
    return button;
}

}  // namespace

LabelledEntry labelledEntry(const std::string& name, const std::string& label, const std::string& hint,
                            const std::string& suffix, ErrorLabels& errors) {
    LabelledEntry out;
    out.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    out.caption = caption(name, label);
    out.box->pack_start(*out.caption, false, false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    out.prefix = Gtk::manage(new Gtk::Label());
    out.prefix->set_name(name + "_prefix");
    out.prefix->set_no_show_all(true);
    line->pack_start(*out.prefix, false, false);
    out.entry = Gtk::manage(new Gtk::Entry());
    out.entry->set_name(name);
    out.entry->set_placeholder_text(hint);
    out.entry->set_input_purpose(Gtk::INPUT_PURPOSE_NUMBER);
    out.entry->set_width_chars(6);
    line->pack_start(*out.entry, true, true);
    if (!suffix.empty()) line->pack_start(*Gtk::manage(new Gtk::Label(suffix)), false, false);
    out.box->pack_start(*line, false, false);
    out.box->pack_start(*errorLine(name, errors), false, false);
    return out;
}

LabelledCombo labelledCombo(const std::string& name, const std::string& label, ErrorLabels& errors) {
    LabelledCombo out;
    out.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    out.box->pack_start(*caption(name, label), false, false);
    out.combo = Gtk::manage(new Gtk::ComboBoxText());
    out.combo->set_name(name);
    out.box->pack_start(*out.combo, false, false);
    out.box->pack_start(*errorLine(name, errors), false, false);
    return out;
}

RewriteField rewriteRow(const std::string& name, const std::string& label, const std::string& hint,
                        ErrorLabels& errors) {
    RewriteField out;
    out.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    out.box->pack_start(*caption(name, label), false, false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    out.entry = Gtk::manage(new Gtk::Entry());
    out.entry->set_name(name);
    out.entry->set_placeholder_text(hint);
    line->pack_start(*out.entry, true, true);
    out.rewrite = rewriteButton(name);
    line->pack_start(*out.rewrite, false, false);
    out.box->pack_start(*line, false, false);
    out.box->pack_start(*errorLine(name, errors), false, false);
    return out;
}

RewriteField rewriteArea(const std::string& name, const std::string& label, const std::string& hint, int lines,
                         ErrorLabels& errors) {
    RewriteField out;
    out.box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    out.box->pack_start(*caption(name, label), false, false);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    out.view = Gtk::manage(new Gtk::TextView());
    out.view->set_name(name);
    out.view->set_wrap_mode(Gtk::WRAP_WORD_CHAR);
    out.view->set_left_margin(6);
    out.view->set_right_margin(6);
    out.view->set_top_margin(6);
    out.view->set_bottom_margin(6);
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->set_shadow_type(Gtk::SHADOW_IN);
    const int lineHeight = out.view->create_pango_layout("Ag")->get_logical_extents().get_height() / PANGO_SCALE;
    scroller->set_min_content_height(lineHeight * lines + 12);
    scroller->set_max_content_height(lineHeight * (lines + 1) + 12);
    scroller->set_propagate_natural_height(true);
    scroller->add(*out.view);
    Gtk::Widget* field = scroller;
    if (!hint.empty()) {
        // A text view has no placeholder of its own: a dim label over it, gone once there is text.
        auto* overlay = Gtk::manage(new Gtk::Overlay());
        overlay->add(*scroller);
        auto* placeholder = Gtk::manage(new Gtk::Label(hint));
        placeholder->set_name(name + "_hint");
        placeholder->set_halign(Gtk::ALIGN_START);
        placeholder->set_valign(Gtk::ALIGN_START);
        placeholder->set_margin_start(8);
        placeholder->set_margin_top(8);
        placeholder->set_no_show_all(true);
        placeholder->get_style_context()->add_class("dim-label");
        placeholder->show();
        overlay->add_overlay(*placeholder);
        overlay->set_overlay_pass_through(*placeholder, true);
        auto buffer = out.view->get_buffer();
        buffer->signal_changed().connect(
            [raw = buffer.get(), placeholder] { placeholder->set_visible(raw->get_char_count() == 0); });
        field = overlay;
    }
    line->pack_start(*field, true, true);
    out.rewrite = rewriteButton(name);
    line->pack_start(*out.rewrite, false, false);
    out.box->pack_start(*line, false, false);
    out.box->pack_start(*errorLine(name, errors), false, false);
    return out;
}

void emphasize(Gtk::Label& label, bool emphasised) {
    const auto& scheme = vondi::appThemeOf(label).colorScheme;
    setLabelStyle(label, 14, emphasised ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL,
                  emphasised ? scheme.primary : scheme.onSurface);
}

void tintPanel(Gtk::Widget& panel) {
    const auto& scheme = vondi::appThemeOf(panel).colorScheme;
    vondi::setOwnStylesheet(panel, "line-item-dialog-preview",
                            "* { background-color: alpha(" + vondi::cssColor(scheme.primary) +
                                ", 0.08); border-radius: 12px; padding: 12px; }");
}

engine::Future<std::optional<std::string>> rewriteText(engine::Ref ref, std::string text,
                                                       std::optional<std::string> failureLog) {
    std::optional<std::string> result;
    try {
        auto service = co_await vondi::RewriteService::withWidgetRef(std::move(ref));
        result = co_await service.rewriteText(std::move(text), [](const std::string&) {});
    } catch (...) {
        if (failureLog) vondi::logError(*failureLog + engine::describeException(std::current_exception()));
    }
    co_return result;
}

void replaceText(Gtk::Entry* entry, Gtk::TextView* view, const std::string& text) {
    if (entry) entry->set_text(text);
    if (view) view->get_buffer()->set_text(text);
}

std::string viewText(Gtk::TextView& view) { return view.get_buffer()->get_text().raw(); }

void showError(ErrorLabels& errors, const std::string& name, const std::optional<std::string>& message) {
    auto found = errors.find(name);
    if (found == errors.end()) return;
    found->second->set_text(message.value_or(""));
    found->second->set_visible(message.has_value());
}

void setRewriting(Gtk::Button& button, bool own, bool busy) {
    button.set_sensitive(!busy);
    const bool spinning = dynamic_cast<Gtk::Spinner*>(button.get_child()) != nullptr;
    if (spinning == own) return;
    if (auto* child = button.get_child()) {
        button.remove();
        delete child;
    }
    if (own) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_size_request(20, 20);
        spinner->start();
        button.add(*spinner);
    } else {
        button.add(*Gtk::manage(Glib::wrap(vondi::materialIcon("auto_awesome", 20))));
    }
    button.show_all();
}

void selectText(Gtk::ComboBoxText& combo, const std::string& text) {
    auto model = combo.get_model();
    int index = 0;
    for (const auto& row : model->children()) {
        Glib::ustring value;
        row.get_value(0, value);
        if (value.raw() == text) {
            combo.set_active(index);
            return;
        }
        ++index;
    }
    combo.set_active(-1);
}

FrameButtons frame(Gtk::Box& into, const std::string& prefix, const std::string& title, const std::string& titleIcon,
                   Gtk::Widget& form, const std::string& confirm, const std::string& confirmIcon, bool narrow) {
    FrameButtons out;
    auto* head = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    if (narrow) {
        out.close = Gtk::manage(new Gtk::Button());
        out.close->set_name(prefix + "_close");
        out.close->set_relief(Gtk::RELIEF_NONE);
        out.close->set_tooltip_text("Close");
        out.close->add(*Gtk::manage(Glib::wrap(vondi::materialIcon("close", 22))));
        head->pack_start(*out.close, false, false);
    }
    if (!titleIcon.empty()) head->pack_start(*Gtk::manage(Glib::wrap(vondi::materialIcon(titleIcon, 22))), false, false);
    auto* heading = Gtk::manage(new Gtk::Label(title));
    heading->set_name(prefix + "_title");
    heading->set_xalign(0);
    heading->set_ellipsize(Pango::ELLIPSIZE_END);
    setLabelStyle(*heading, 20, PANGO_WEIGHT_BOLD, vondi::appThemeOf(into).colorScheme.onSurface);
    head->pack_start(*heading, true, true);
    into.pack_start(*head, false, false);

    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_name(prefix + "_form");
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    scroller->add(form);
    if (narrow) {
        into.pack_start(*scroller, true, true);
        into.pack_start(*Gtk::manage(new Gtk::Separator()), false, false);
    } else {
        scroller->set_size_request(600, -1);
        scroller->set_propagate_natural_height(true);
        scroller->set_max_content_height(560);
        into.pack_start(*scroller, true, true);
    }

    auto* actions = Gtk::manage(new Gtk::ButtonBox(Gtk::ORIENTATION_HORIZONTAL));
    actions->set_layout(Gtk::BUTTONBOX_END);
    actions->set_spacing(8);
    out.cancel = Gtk::manage(new Gtk::Button("Cancel"));
    out.cancel->set_name(prefix + "_cancel");
    out.confirm = iconButton(prefix + "_confirm", confirm, confirmIcon);
    out.confirm->get_style_context()->add_class("suggested-action");
    out.confirmLabel = dynamic_cast<Gtk::Label*>(
        static_cast<Gtk::Box*>(out.confirm->get_child())->get_children().back());
    actions->pack_start(*out.cancel, false, false);
    actions->pack_start(*out.confirm, false, false);
    into.pack_start(*actions, false, false);
    return out;
}

bool narrowFor(const Gtk::Widget& context) { return BuildContextExtensions::isMobile(context); }

void openDialog(Gtk::Widget& context, const std::string& name,
                const std::function<Gtk::Widget*(std::function<void()> close, bool narrow)>& build) {
    auto* layer = engine::ui::OverlayLayer::of(context);
    if (!layer) return;
    auto id = std::make_shared<std::uint64_t>(0);
    const bool narrow = narrowFor(context);
    // Built before it is packed: it takes its colours from the opener's theme.
    const vondi::AppThemeForNewWidgets inTheme(vondi::appThemeOf(context));
    Gtk::Widget* dialog = build([layer, id] { layer->closeEntry(*id); }, narrow);
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    card->pack_start(*dialog, true, true);
    if (narrow) card->set_size_request(layer->get_allocated_width(), layer->get_allocated_height());
    const auto& scheme = vondi::appThemeOf(context).colorScheme;
    vondi::setOwnStylesheet(*card, "line-item-dialog-card",
                            "* { background-color: " + vondi::cssColor(scheme.surfaceContainerHigh) +
                                "; border-radius: " + (narrow ? "0" : "16") + "px; padding: 24px; }");
    Gtk::Widget* scoped = vondi::CurrencyScope::wrap(card, vondi::CurrencyScope::of(context));
    *id = layer->openEntry(context, *scoped, {.name = name}, [] {});
    scoped->show_all();
}

}  // namespace quillory::dialog_parts
