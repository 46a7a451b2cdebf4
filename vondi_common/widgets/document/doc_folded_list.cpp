#include "vondi_common/widgets/document/doc_folded_list.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/label.h>

#include <algorithm>

namespace vondi {

DocFoldedList::DocFoldedList(DocFoldedListInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("doc_folded_list");
    rebuild();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
        // Taken out of its window (a host dropping the view) it shows nothing:
        // the theme it finds there is not built for; a new window's theme is.
        if (!get_toplevel()->get_is_toplevel()) return;
        if (theme.colorScheme != builtScheme_ || theme.textTheme != builtText_) rebuild();
    });
}

DocFoldedList::~DocFoldedList() {
    for (Gtk::Widget* child : held_) child->unreference();
}

DocFoldedList* DocFoldedList::column(std::vector<Gtk::Widget*> children, DocFoldColumnOptions options) {
    auto* list = Gtk::manage(new DocFoldedList({}));
    if (options.key) list->set_name(*options.key);
    for (Gtk::Widget* child : children) child->reference();
    list->held_ = children;
    const int spacing = options.spacing;
    list->setInputs({static_cast<int>(children.size()), options.previewCount, Gtk::ALIGN_START,
                     [list, spacing](int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
                         auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
                         box->set_name("doc_fold_column");
                         for (int i = 0; i < shown && i < static_cast<int>(list->held_.size()); ++i) {
                             Gtk::Widget* child = list->held_[i];
                             child->set_margin_top(i > 0 ? spacing : 0);
                             child->set_halign(Gtk::ALIGN_FILL);
                             box->pack_start(*child, Gtk::PACK_SHRINK);
                             child->show();
                         }
                         if (toggle) box->pack_start(*toggle, Gtk::PACK_SHRINK);
                         return box;
                     }});
    return list;
}

void DocFoldedList::setInputs(DocFoldedListInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

std::string DocFoldedList::toggleText(bool expanded, int count) {
    return expanded ? "Show fewer" : "Show all " + std::to_string(count);
}

Gtk::Button* DocFoldedList::makeToggle() {
    auto* button = Gtk::manage(new DocFlatButton());
    button->set_name("doc_fold_toggle");
    button->set_halign(inputs_.alignment);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    auto* label = Gtk::manage(new Gtk::Label(toggleText(expanded_, inputs_.count)));
    label->set_name("doc_fold_toggle_label");
    const AppThemeData& theme = appThemeOf(*this);
    setLabelTextStyle(*label, theme.textTheme.labelLarge, theme.colorScheme.primary);
    box->pack_start(*label, Gtk::PACK_SHRINK);
    Gtk::Widget* chevron = docIcon(expanded_ ? 0xE070 : 0xE06D, 16, theme.colorScheme.primary);
    chevron->set_name("doc_fold_toggle_chevron");
    box->pack_start(*chevron, Gtk::PACK_SHRINK);
    button->add(*box);
    button->show_all();
    button->signal_clicked().connect([this] {
        expanded_ = !expanded_;
        rebuild();
    });
    return button;
}

void DocFoldedList::rebuild() {
    const bool toggleFocused = toggle_ && toggle_->is_focus();
    if (content_) {
        // The column's children move to the new build; the rest goes on idle
        // (the toggle being clicked may be in it).
        for (Gtk::Widget* child : held_) {
            if (auto* parent = child->get_parent()) static_cast<Gtk::Container*>(parent)->remove(*child);
        }
        remove(*content_);
        engine::ui::destroyOnIdle(*content_);
        content_ = nullptr;
    }
    toggle_ = nullptr;
    builtScheme_ = appThemeOf(*this).colorScheme;
    builtText_ = appThemeOf(*this).textTheme;
    if (!inputs_.builder) return;
    const int count = std::max(0, inputs_.count);
    const int preview = std::max(0, inputs_.previewCount);
    if (preview >= count) {
        content_ = inputs_.builder(count, nullptr);
    } else {
        toggle_ = makeToggle();
        content_ = inputs_.builder(expanded_ ? count : preview, toggle_);
    }
    if (content_) {
        pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
        content_->show();
    }
    if (toggle_ && toggleFocused) toggle_->grab_focus();
    // Outside a parent nothing has measured it yet: measuring now would be thrown away.
    if (get_parent()) {
        engine::ui::queueResizeAfterChildChange(*this);
    } else {
        queue_resize();
    }
}

DocDisclosure::DocDisclosure(DocDisclosureInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), expanded_(inputs.initiallyExpanded), rowBox_(Gtk::ORIENTATION_HORIZONTAL, 4) {
    set_name("doc_disclosure");
    row_.set_name("doc_disclosure_row");
    row_.set_halign(Gtk::ALIGN_START);
    rowBox_.set_margin_top(4);
    rowBox_.set_margin_bottom(4);
    label_.set_name("doc_disclosure_label");
    label_.set_text(inputs.label);
    rowBox_.pack_start(label_, Gtk::PACK_SHRINK);
    up_ = docIcon(0xE070, 14);
    down_ = docIcon(0xE06D, 14);
    up_->set_name("doc_disclosure_chevron_up");
    down_->set_name("doc_disclosure_chevron_down");
    rowBox_.pack_start(*up_, Gtk::PACK_SHRINK);
    rowBox_.pack_start(*down_, Gtk::PACK_SHRINK);
    row_.add(rowBox_);
    pack_start(row_, Gtk::PACK_SHRINK);
    child_ = inputs.child;
    if (child_) {
        child_->set_halign(Gtk::ALIGN_START);
        pack_start(*child_, Gtk::PACK_SHRINK);
    }
    row_.signal_clicked().connect([this] {
        expanded_ = !expanded_;
        update();
    });
    show_all();
    for (Gtk::Widget* w : {up_, down_}) w->set_no_show_all(true);
    if (child_) child_->set_no_show_all(true);
    update();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocDisclosure::~DocDisclosure() = default;

void DocDisclosure::setInputs(DocDisclosureInputs inputs) {
    label_.set_text(inputs.label);
    if (inputs.child && inputs.child != child_) {
        if (child_) {
            remove(*child_);
            engine::ui::destroyOnIdle(*child_);
        }
        child_ = inputs.child;
        child_->set_halign(Gtk::ALIGN_START);
        child_->set_no_show_all(true);
        pack_start(*child_, Gtk::PACK_SHRINK);
    }
    update();
}

void DocDisclosure::update() {
    up_->set_visible(expanded_);
    down_->set_visible(!expanded_);
    if (child_) {
        child_->set_visible(expanded_);
        if (expanded_) child_->show_all();
    }
}

void DocDisclosure::restyle(const AppThemeData& theme) {
    const Argb muted = theme.colorScheme.onSurfaceVariant;
    setLabelTextStyle(label_, theme.textTheme.labelMedium, muted);
    setDocInk(*up_, muted);
    setDocInk(*down_, muted);
}

}  // namespace vondi
