#pragma once

// What the layout, record and tab builders share: document gaps, placing the
// runtime's child widgets, and a holder that makes its one widget again only
// when what it was read from (or the theme) changes.

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi::remote_ui {

// A gap or height a document asks for: fallback when absent, 0 when negative
// or not finite, never above kMaxDocumentGap.
inline constexpr double kMaxDocumentGap = 10000;
double documentGap(std::optional<double> value, double fallback);

// Out of its parent, if it has one; the widget itself stays (the runtime holds it).
void detachWidget(Gtk::Widget& widget);
// box holds exactly widgets, in order; nothing moves when it already does.
// expand shares the box's length out among them.
void placeChildren(Gtk::Box& box, const std::vector<Gtk::Widget*>& widgets, bool expand = false);
// A text that trims to something.
bool isNonBlank(const std::optional<std::string>& text);

template <class Read>
class LeafHolder : public Gtk::Box {
public:
    using Make = std::function<Gtk::Widget*(const Read&, const AppThemeData&)>;
    explicit LeafHolder(const std::string& name) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
        set_name(name);
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
            if (read_ && theme.colorScheme != builtScheme_) remake(theme);
        });
    }
    // Makes the child when read differs from the last one.
    void update(Read read, const AppThemeData& theme, Make make) {
        make_ = std::move(make);
        if (read_ && *read_ == read && builtScheme_ == theme.colorScheme) return;
        read_ = std::move(read);
        remake(theme);
    }
    Gtk::Widget* child() { return child_; }

private:
    void remake(const AppThemeData& theme) {
        builtScheme_ = theme.colorScheme;
        if (child_) {
            remove(*child_);
            delete child_;
            child_ = nullptr;
        }
        child_ = make_(*read_, theme);
        set_no_show_all(child_ == nullptr);
        if (!child_) {
            hide();
            return;
        }
        pack_start(*child_, true, true);
        child_->show_all();
        show();
    }
    std::optional<Read> read_;
    Make make_;
    Gtk::Widget* child_ = nullptr;
    ColorScheme builtScheme_;
    std::unique_ptr<DocThemeFollow> follow_;
};

// The builder's widget for one leaf component: a holder named name.
template <class Read>
Gtk::Widget* leafWidget(Gtk::Widget* existing, const std::string& name, Read read, const AppThemeData& theme,
                        typename LeafHolder<Read>::Make make) {
    auto* holder = dynamic_cast<LeafHolder<Read>*>(existing);
    if (!holder) holder = Gtk::manage(new LeafHolder<Read>(name));
    holder->update(std::move(read), theme, std::move(make));
    return holder;
}

}  // namespace vondi::remote_ui
