#pragma once

// A piece of window chrome (sidebar, header band) painted with the nearest
// AppChromeScope's gradient laid out over the whole window, so neighbouring
// surfaces join into one gradient. With no scope above, the fallback gradient
// covers the surface's own bounds.

#include "engine/async/subscription.h"
#include "vondi_common/theme/appearance/app_chrome_scope.h"
#include "vondi_common/theme/appearance/linear_gradient.h"

#include <gtkmm/box.h>

#include <optional>

namespace vondi {

class ChromeGradientSurface : public Gtk::Box {
public:
    explicit ChromeGradientSurface(LinearGradient fallback);

    // The painter's inputs; each repaints only when the new value differs.
    void setGradient(const LinearGradient& gradient);
    void setHeaderHeight(double headerHeight);
    void setWindowSize(int width, int height);

    bool hasScope() const { return scope_.has_value(); }
    // How often the surface has been painted, and how often it asked to be
    // (its own requests only, not the toolkit's exposes) (tests).
    int drawCount() const { return draws_; }
    int repaintRequests() const { return repaintRequests_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    void attachToWindow();
    void lookUpScope();
    void applyScope(const AppChromeScope& scope);
    void repaint();

    LinearGradient fallback_;
    std::optional<AppChromeScope> scope_;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    int draws_ = 0;
    int repaintRequests_ = 0;
    engine::Subscription scopeSubscription_;
    sigc::connection windowAllocation_;
};

}  // namespace vondi
