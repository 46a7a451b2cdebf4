#include "app/core/widgets/content_layout.h"

#include "app/core/build_context_extensions.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/bin.h>

#include <algorithm>

namespace quillory {

namespace {

// Fills its area with the scaffold background and allocates the child inside
// the inset; the responsive inset follows the window's width at each layout.
class ContentLayoutView : public engine::ui::View<Gtk::Bin> {
public:
    ContentLayoutView(engine::Ref ref, Gtk::Widget* child, std::optional<double> inset)
        : View(std::move(ref)), inset_(inset) {
        set_has_window(false);
        set_name("content_layout");
        if (child) add(*child);
    }

private:
    void onMount() override {
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { queue_draw(); });
    }

    int inset() const {
        if (inset_) return static_cast<int>(std::max(0.0, *inset_));
        return BuildContextExtensions::responsiveSpacing(*this);
    }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) child->get_preferred_width(minimum, natural);
        minimum += 2 * inset();
        natural += 2 * inset();
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) child->get_preferred_height(minimum, natural);
        minimum += 2 * inset();
        natural += 2 * inset();
    }
    void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
            child->get_preferred_height_for_width(std::max(0, width - 2 * inset()), minimum, natural);
        }
        minimum += 2 * inset();
        natural += 2 * inset();
    }
    void get_preferred_width_for_height_vfunc(int height, int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) {
            child->get_preferred_width_for_height(std::max(0, height - 2 * inset()), minimum, natural);
        }
        minimum += 2 * inset();
        natural += 2 * inset();
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gtk::Widget* child = get_child();
        if (!child || !child->get_visible()) return;
        const int pad = inset();
        Gtk::Allocation inner(allocation.get_x() + pad, allocation.get_y() + pad,
                              std::max(1, allocation.get_width() - 2 * pad),
                              std::max(1, allocation.get_height() - 2 * pad));
        child->size_allocate(inner);
    }

    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const vondi::Argb color = vondi::appThemeOf(*this).scaffoldBackground;
        vondi::setSourceArgb(cr->cobj(), color);
        cr->paint();
        return Gtk::Bin::on_draw(cr);
    }

    std::optional<double> inset_;
    engine::Subscription themeListener_;
};

// A hidden page stays in its container with its widgets, so nothing of its state is lost.
class KeepAliveTabPageView : public engine::ui::View<Gtk::Bin> {
public:
    KeepAliveTabPageView(engine::Ref ref, Gtk::Widget* child) : View(std::move(ref)) {
        set_has_window(false);
        set_name("keep_alive_tab_page");
        if (child) add(*child);
    }

private:
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) child->get_preferred_width(minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (const Gtk::Widget* child = get_child(); child && child->get_visible()) child->get_preferred_height(minimum, natural);
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        if (Gtk::Widget* child = get_child(); child && child->get_visible()) child->size_allocate(allocation);
    }
};

}  // namespace

Gtk::Widget* makeContentLayout(const engine::Ref& ref, Gtk::Widget* child, std::optional<double> inset) {
    auto* view = Gtk::manage(new ContentLayoutView(ref, child, inset));
    view->show();
    return view;
}

Gtk::Widget* makeContentCard(const engine::Ref&, Gtk::Widget* child, std::optional<double> inset) {
    Gtk::Widget* content = child;
    if (!content) content = Gtk::manage(new Gtk::Box());
    vondi::AppCard::Options options;
    options.padding = vondi::EdgeInsets::all(inset.value_or(24));
    options.selected = false;
    options.elevated = false;
    options.clip = vondi::CardClip::antiAlias;
    auto* card = Gtk::manage(new vondi::AppCard(*content, options));
    card->set_name("content_card");
    card->show();
    return card;
}

Gtk::Widget* makeKeepAliveTabPage(const engine::Ref& ref, Gtk::Widget* child) {
    auto* view = Gtk::manage(new KeepAliveTabPageView(ref, child));
    view->show();
    return view;
}

}  // namespace quillory
