#include "app/screens/dashboard/widgets/dashboard_fab_menu.h"

#include "app/screens/dashboard/widgets/job_import_dialogs.h"
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "engine/async/clock.h"
#include "vondi_common/error/centralized_error_handler.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace quillory {

double easeOut(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // The curve's x(s) is solved for s by bisection, then y(s) is the value.
    const double x1 = 0.0, x2 = 0.58, y1 = 0.0, y2 = 1.0;
    auto bezier = [](double s, double p1, double p2) {
        const double u = 1 - s;
        return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
    };
    double low = 0, high = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (low + high) / 2;
        if (bezier(s, x1, x2) < t) {
            low = s;
        } else {
            high = s;
        }
    }
    return bezier(s, y1, y2);
}

FabMenuItem::FabMenuItem(const std::string& key, std::string label, const char* icon, vondi::Argb color,
                         std::function<void()> onTap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12) {
    set_name("fab_item_" + key);
    set_halign(Gtk::ALIGN_END);
    auto* chip = Gtk::manage(new Gtk::Button(label));
    chip->set_name("fab_item_" + key + "_chip");
    chip->set_valign(Gtk::ALIGN_CENTER);
    chip->signal_clicked().connect(onTap);
    pack_start(*chip, false, false);

    auto* small = Gtk::manage(new Gtk::Button());
    small->set_name("fab_item_" + key + "_button");
    small->set_size_request(40, 40);
    small->set_valign(Gtk::ALIGN_CENTER);
    small->set_can_focus(false);
    auto* glyph = Gtk::manage(Glib::wrap(vondi::materialIcon(icon, 20)));
    small->add(*glyph);
    small->signal_clicked().connect(std::move(onTap));
    // Made before it has a place: the theme it is shown under colours it.
    signal_realize().connect([this, chip, small, color] {
        const auto& scheme = vondi::appThemeOf(*this).colorScheme;
        vondi::setOwnStylesheet(*chip, "fab-chip",
                                "button { background-image: none; background-color: " + vondi::cssColor(scheme.surface) +
                                    "; color: " + vondi::cssColor(scheme.onSurface) +
                                    "; border: none; border-radius: " + std::to_string(int(vondi::AppShape::sm)) +
                                    "px; padding: 6px 12px; font-size: 13px; font-weight: 500;"
                                    " box-shadow: 0 1px 3px rgba(0,0,0,0.25); }");
        vondi::setOwnStylesheet(*small, "fab-small",
                                "button { background-image: none; background-color: " + vondi::cssColor(color) +
                                    "; color: " + vondi::cssColor(scheme.onPrimary) +
                                    "; border: none; border-radius: 20px; padding: 0;"
                                    " box-shadow: 0 2px 4px rgba(0,0,0,0.25); }");
    });
    // The chip says what the row does; the button would only repeat it.
    AtkObject* accessible = gtk_widget_get_accessible(GTK_WIDGET(small->gobj()));
    atk_object_set_role(accessible, ATK_ROLE_REDUNDANT_OBJECT);
    atk_object_set_name(accessible, "");
    pack_start(*small, false, false);
    show_all();
}

DashboardFabMenu::DashboardFabMenu(engine::Ref ref, DashboardFabMenuOptions options)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 0), options_(std::move(options)) {
    set_name("dashboard_fab_menu");
    set_halign(Gtk::ALIGN_END);
    set_valign(Gtk::ALIGN_END);
    button_ = Gtk::manage(new Gtk::Button());
    button_->set_name("dashboard_fab");
    button_->set_size_request(56, 56);
    button_->set_halign(Gtk::ALIGN_END);
    button_->set_tooltip_text("New");
    plus_ = Gtk::manage(new Gtk::DrawingArea());
    plus_->set_name("dashboard_fab_icon");
    plus_->set_size_request(24, 24);
    plus_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const vondi::Argb ink = vondi::appThemeOf(*this).colorScheme.onPrimaryContainer;
        const double w = plus_->get_allocated_width(), h = plus_->get_allocated_height();
        cr->translate(w / 2, h / 2);
        cr->rotate(iconTurnDegrees() * M_PI / 180.0);
        cr->set_source_rgba(((ink >> 16) & 0xFF) / 255.0, ((ink >> 8) & 0xFF) / 255.0, (ink & 0xFF) / 255.0,
                            ((ink >> 24) & 0xFF) / 255.0);
        cr->set_line_width(2.5);
        cr->set_line_cap(Cairo::LINE_CAP_ROUND);
        cr->move_to(-7, 0);
        cr->line_to(7, 0);
        cr->move_to(0, -7);
        cr->line_to(0, 7);
        cr->stroke();
        return true;
    });
    button_->add(*plus_);
    button_->signal_clicked().connect([this] { toggle(); });
    pack_end(*button_, false, false);
    show_all();
}

DashboardFabMenu::~DashboardFabMenu() {
    // Destroyed by GTK, the widget has already gone with its tick callback.
    if (tickId_ && gobj()) remove_tick_callback(*tickId_);
}

// Built before it has a place, the menu takes its colours once it is shown
// under a theme, and again whenever that theme changes.
void DashboardFabMenu::restyle() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(
        *button_, "dashboard-fab",
        "button { background-image: none; background-color: " + vondi::cssColor(scheme.primaryContainer) +
            "; border: none; border-radius: 16px; padding: 0;"
            " box-shadow: 0 3px 6px rgba(0,0,0,0.3); }");
    plus_->queue_draw();
    if (items_) buildItems();
}

void DashboardFabMenu::onMount() {
    restyle();
    themeChanged_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { restyle(); });
    listenToEnabledImports(ref(), [this](const std::string& id, bool enabled) {
        enabledImports_[id] = enabled;
        if (items_) buildItems();
    });
}

double DashboardFabMenu::animationValue() const {
    return easeOut(linear_);
}

void DashboardFabMenu::toggle() {
    open_ = !open_;
    if (open_ && !items_) buildItems();
    startAnimation();
}

void DashboardFabMenu::buildItems() {
    removeItems();
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    items_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
    items_->set_name("dashboard_fab_items");
    items_->set_halign(Gtk::ALIGN_END);
    items_->set_margin_bottom(16);
    items_->pack_start(*Gtk::manage(new FabMenuItem("new_assessment", "New Assessment", "add", scheme.primary,
                                                    [this] { choose([this] { newAssessment(); }); })),
                       false, false);
    for (const JobImportEntry& entry : jobImportEntries()) {
        if (!enabledImports_[entry.integrationId]) continue;
        auto open = entry.open;
        items_->pack_start(*Gtk::manage(new FabMenuItem(
                               std::string("import_") + entry.integrationId, entry.label, "download", scheme.secondary,
                               [this, open] { choose([this, open] { spawn(open(*this)); }); })),
                           false, false);
    }
    const vondi::Argb tertiary = scheme.tertiary ? scheme.tertiary : scheme.secondary;
    items_->pack_start(*Gtk::manage(new FabMenuItem("new_site_visit", "New Site Visit", "checklist", tertiary,
                                                    [this] {
                                                        choose([this] {
                                                            if (options_.onSiteVisit) options_.onSiteVisit();
                                                        });
                                                    })),
                       false, false);
    items_->pack_start(*Gtk::manage(new FabMenuItem("voice_recording", "Voice Recording", "mic", tertiary,
                                                    [this] {
                                                        choose([this] {
                                                            if (options_.onVoiceRecording) options_.onVoiceRecording();
                                                        });
                                                    })),
                       false, false);
    pack_start(*items_, false, false);
    items_->show();
    applyAnimation();
}

void DashboardFabMenu::removeItems() {
    if (!items_) return;
    Gtk::Box* gone = items_;
    items_ = nullptr;
    remove(*gone);
    delete gone;
}

void DashboardFabMenu::startAnimation() {
    from_ = linear_;
    started_ = engine::Clock::current().monotonicNow();
    if (!tickId_) tickId_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>&) { return tick(); });
}

bool DashboardFabMenu::tick() {
    const double elapsed =
        std::chrono::duration<double, std::milli>(engine::Clock::current().monotonicNow() - started_).count();
    const double step = elapsed / double(kAnimationMillis);
    linear_ = open_ ? std::min(1.0, from_ + step) : std::max(0.0, from_ - step);
    const bool ended = open_ ? linear_ >= 1.0 : linear_ <= 0.0;
    applyAnimation();
    if (!ended) return true;
    tickId_.reset();
    // The reverse run has ended: the items leave.
    if (!open_) removeItems();
    return false;
}

void DashboardFabMenu::applyAnimation() {
    if (items_) items_->set_opacity(animationValue());
    plus_->queue_draw();
}

void DashboardFabMenu::choose(const std::function<void()>& action) {
    if (open_) toggle();
    action();
}

void DashboardFabMenu::newAssessment() {
    const AssessmentCreationHandler handler = createAssessmentCreationHandler(*this, containerRef());
    AssessmentCreationCallbacks callbacks;
    callbacks.onSuccess = options_.onAssessmentCreated;
    callbacks.onError = [](const std::string& text) {
        vondi::CentralizedErrorHandler::instance().handleException(std::make_exception_ptr(std::runtime_error(text)),
                                                                   "Failed to create assessment");
    };
    spawn(handler.handleAssessmentCreation(AssessmentCreationContext::standalone(), std::move(callbacks)));
}

}  // namespace quillory
