#include "app/screens/assessments/widgets/todo_decision_controls.h"

#include "app/screens/assessments/widgets/todo_list_parts_views.h"

#include "engine/ui/overlay_layer.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm.h>

namespace quillory {

namespace {

std::string keyOf(const std::string& prefix, const TodoDecision& decision) {
    return prefix + "_" + std::string(decision.key);
}

void connectDecide(Gtk::Button& button, const TodoDecide& onDecide, const TodoDecision& decision) {
    button.set_sensitive(static_cast<bool>(onDecide));
    if (onDecide) button.signal_clicked().connect([onDecide, &decision] { onDecide(decision); });
}

}  // namespace

TodoDecisionButtons::TodoDecisionButtons(std::string keyPrefix, std::vector<const TodoDecision*> decisions,
                                         TodoDecide onDecide, bool busy, bool expand)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name(keyPrefix + "_decisions");
    set_homogeneous(expand);
    set_valign(Gtk::ALIGN_CENTER);
    vondi::DocTagWrap* wrap = nullptr;
    if (!expand) {
        wrap = Gtk::manage(new vondi::DocTagWrap(4, 4, Gtk::ALIGN_START));
        wrap->set_name(keyPrefix + "_decisions_wrap");
        pack_start(*wrap, true, true);
    }
    // Widgets whose own colour would beat the button's: the quiet labels and the spinners.
    std::vector<std::pair<Gtk::Widget*, TodoDecisionWeight>> inked;
    for (const TodoDecision* decision : decisions) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(keyOf(keyPrefix, *decision));
        auto style = button->get_style_context();
        switch (decision->weight) {
        case TodoDecisionWeight::tonal: style->add_class("suggested-action"); style->add_class("tonal"); break;
        case TodoDecisionWeight::outlined: style->add_class("outlined"); break;
        case TodoDecisionWeight::quiet: style->add_class("flat"); break;
        }
        if (busy && decision->weight == TodoDecisionWeight::tonal) {
            auto* spinner = Gtk::manage(new Gtk::Spinner());
            spinner->set_name(keyOf(keyPrefix, *decision) + "_spinner");
            spinner->set_size_request(16, 16);
            spinner->start();
            button->add(*spinner);
            inked.emplace_back(spinner, decision->weight);
        } else {
            auto* label = Gtk::manage(new Gtk::Label());
            label->set_text(std::string(decision->label));
            label->set_single_line_mode(true);
            label->set_ellipsize(Pango::ELLIPSIZE_NONE);
            button->add(*label);
            if (decision->weight == TodoDecisionWeight::quiet) inked.emplace_back(label, decision->weight);
        }
        connectDecide(*button, onDecide, *decision);
        if (wrap)
            wrap->append(*button);
        else
            pack_start(*button, true, true);
    }
    if (inked.empty()) return;
    // They follow the button's state themselves.
    struct Ink {
        vondi::Argb quiet = 0, tonal = 0, disabled = 0;
    };
    auto ink = std::make_shared<Ink>();
    auto paint = [ink](Gtk::Widget& widget, TodoDecisionWeight weight) {
        const bool off = (widget.get_state_flags() & Gtk::STATE_FLAG_INSENSITIVE) != 0;
        vondi::setDocInk(widget, off ? ink->disabled : weight == TodoDecisionWeight::quiet ? ink->quiet : ink->tonal);
    };
    for (auto [widget, weight] : inked)
        widget->signal_state_flags_changed().connect(
            [widget, weight, paint](Gtk::StateFlags) { paint(*widget, weight); });
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [inked, ink, paint](const vondi::AppThemeData& theme) {
        ink->quiet = theme.colorScheme.onSurfaceVariant;
        ink->tonal = theme.filledButton.foreground;
        ink->disabled = vondi::withOpacity(theme.colorScheme.onSurface, 0.38);
        for (auto [widget, weight] : inked) paint(*widget, weight);
    });
}

TodoDecisionButtons::~TodoDecisionButtons() = default;

TodoDecisionIconButtons::TodoDecisionIconButtons(std::string keyPrefix, std::vector<const TodoDecision*> decisions,
                                                 TodoDecide onDecide)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    for (const TodoDecision* decision : decisions) {
        auto* button = Gtk::manage(new Gtk::Button());
        button->set_name(keyOf(keyPrefix, *decision));
        button->get_style_context()->add_class("flat");
        button->set_tooltip_text(std::string(decision->label));
        button->add(*todoIcon(decision->icon, 16));
        connectDecide(*button, onDecide, *decision);
        pack_start(*button, false, false);
    }
}

TodoDecisionMenu::TodoDecisionMenu(std::string keyPrefix, std::vector<const TodoDecision*> decisions,
                                   TodoDecide onDecide)
    : keyPrefix_(std::move(keyPrefix)), decisions_(std::move(decisions)), onDecide_(std::move(onDecide)) {
    set_name(keyPrefix_ + "_menu");
    set_tooltip_text("Decide");
    get_style_context()->add_class("flat");
    add(*todoIcon("more_vert", 20));
    set_sensitive(static_cast<bool>(onDecide_));
    signal_clicked().connect([this] { open(); });
}

void TodoDecisionMenu::open() {
    if (!onDecide_) return;
    auto* list = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    list->set_name(keyPrefix_ + "_menu_entries");
    for (const TodoDecision* decision : decisions_) {
        auto* entry = Gtk::manage(new Gtk::Button());
        entry->set_name(keyOf(keyPrefix_, *decision));
        entry->get_style_context()->add_class("flat");
        entry->set_size_request(-1, kEntryHeight);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->pack_start(*todoIcon(decision->icon, 16), false, false);
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(std::string(decision->label));
        label->set_xalign(0);
        row->pack_start(*label, true, true);
        entry->add(*row);
        // Only copies reach the loop: the menu and this button may be gone by then.
        entry->signal_clicked().connect([this, decision] {
            const TodoDecide decide = onDecide_;
            popover_.cancel();
            Glib::signal_idle().connect_once([decide, decision] { decide(*decision); });
        });
        list->pack_start(*entry, false, false);
    }
    list->show_all();
    popover_ = engine::ui::showPopover(*this, *list);
}

}  // namespace quillory
