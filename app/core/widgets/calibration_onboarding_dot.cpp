#include "app/core/widgets/calibration_onboarding_dot.h"

#include "app/services/providers/calibration_provider.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/container.h>
#include <gtkmm/drawingarea.h>

#include <algorithm>
#include <cmath>

namespace quillory {

namespace {

constexpr int kDotSize = 10;
constexpr int kDotOutside = 2;
constexpr double kDotBorder = 1.5;

// The theme kit's coloured dot in the error colour, ringed with the surface colour.
class CalibrationDot : public Gtk::DrawingArea {
public:
    CalibrationDot() {
        set_name("calibration_dot");
        set_size_request(kDotSize, kDotSize);
    }

private:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
        const vondi::BoxDecoration dot = vondi::dec(theme)->coloredDot(theme.colorScheme.error);
        const double radius = kDotSize / 2.0;
        vondi::setSourceArgb(cr->cobj(), theme.colorScheme.surface);
        cr->arc(radius, radius, radius, 0, 2 * M_PI);
        cr->fill();
        vondi::setSourceArgb(cr->cobj(), dot.color.value_or(theme.colorScheme.error));
        cr->arc(radius, radius, radius - kDotBorder, 0, 2 * M_PI);
        cr->fill();
        return true;
    }
};

// The child fills the allocation; the dot sits over its top-right corner,
// reaching 2 px past it, and the clip grows so nothing of it is cut off.
class CalibrationOnboardingDotView : public engine::ui::View<Gtk::Container> {
public:
    CalibrationOnboardingDotView(engine::Ref ref, Gtk::Widget* child) : View(std::move(ref)), child_(child) {
        set_has_window(false);
        set_name("calibration_onboarding_dot");
        if (child_) child_->set_parent(*this);
        dot_ = Gtk::manage(new CalibrationDot());
        dot_->set_parent(*this);
        dot_->set_no_show_all(true);
        dot_->hide();
        show();
    }

private:
    void onMount() override {
        listen(
            calibrationStageProvider,
            [this](CalibrationStage stage) {
                dot_->set_visible(stage == CalibrationStage::notStarted);
                queue_resize();
            },
            {.fireImmediately = true});
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { dot_->queue_draw(); });
    }

    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        // The callback may remove the widget it is given.
        Gtk::Widget* child = child_;
        Gtk::Widget* dot = dot_;
        if (child) callback(child->gobj(), data);
        if (dot) callback(dot->gobj(), data);
    }
    void on_remove(Gtk::Widget* widget) override {
        if (!widget) return;
        const bool visible = widget->get_visible();
        widget->unparent();
        if (widget == child_) child_ = nullptr;
        if (widget == dot_) dot_ = nullptr;
        if (visible) queue_resize();
    }
    GType child_type_vfunc() const override { return G_TYPE_NONE; }

    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (child_ && child_->get_visible()) child_->get_preferred_width(minimum, natural);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = 0;
        if (child_ && child_->get_visible()) child_->get_preferred_height(minimum, natural);
    }

    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        Gdk::Rectangle clip = allocation;
        if (child_ && child_->get_visible()) {
            child_->size_allocate(allocation);
            clip.join(child_->get_clip());
        }
        if (dot_ && dot_->get_visible()) {
            Gtk::Allocation dot(allocation.get_x() + allocation.get_width() + kDotOutside - kDotSize,
                                allocation.get_y() - kDotOutside, kDotSize, kDotSize);
            dot_->size_allocate(dot);
            clip.join(dot);
        }
        set_clip(clip);
    }

    Gtk::Widget* child_;
    Gtk::Widget* dot_ = nullptr;
    engine::Subscription themeListener_;
};

}  // namespace

Gtk::Widget* makeCalibrationOnboardingDot(const engine::Ref& ref, Gtk::Widget* child) {
    return Gtk::manage(new CalibrationOnboardingDotView(ref, child));
}

}  // namespace quillory
