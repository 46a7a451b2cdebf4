#include "vondi_common/widgets/daily_oxa.h"

#include "engine/ui/lifecycle.h"
#include "vondi_common/utils/asset_path.h"

#include <gdkmm/general.h>

#include <algorithm>
#include <numbers>

namespace vondi {

const std::vector<std::string>& oxaAssetPaths() {
    static const std::vector<std::string> paths{
        "assets/images/oxas/oxa_capybara_calm.png",    "assets/images/oxas/oxa_capybara_sleepy_eye.png",
        "assets/images/oxas/oxa_capybara_young.png",   "assets/images/oxas/oxa_chubby.png",
        "assets/images/oxas/oxa_chubby_green.png",     "assets/images/oxas/oxa_female_long_hair.png",
        "assets/images/oxas/oxa_green_mug.png",        "assets/images/oxas/oxa_no_mug_tb.png",
        "assets/images/oxas/oxa_tradie.png",           "assets/images/oxas/oxa_with_mug_tb.png",
        "assets/images/oxas/oxa_young_energetic.png",
    };
    return paths;
}

std::string dailyAssetPath(const std::vector<std::string>& paths, const DateTime& localNow) {
    if (paths.empty()) return "";
    return paths[static_cast<std::size_t>(localNow.day()) % paths.size()];
}

std::string defaultAssetRoot() { return assetRoot(); }

DailyMascotAvatar::DailyMascotAvatar(engine::Ref ref, std::vector<std::string> assetPaths, int size,
                                     std::string assetRoot)
    : View(std::move(ref)), assetPaths_(std::move(assetPaths)), assetRoot_(std::move(assetRoot)) {
    set_name("daily_mascot_avatar");
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    signal_draw().connect(sigc::mem_fun(*this, &DailyMascotAvatar::onDraw), false);
    assetPath_ = dailyAssetPath(assetPaths_, DateTime::now());
}

void DailyMascotAvatar::onMount() {
    // A day that changed while the application was in the background shows at once.
    auto& lifecycle = engine::ui::appLifecycle();
    lifecycle_ = lifecycle.addListener([this, &lifecycle] {
        if (lifecycle.state() == engine::ui::AppLifecycleState::resumed) refresh();
    });
    // Built before midnight and shown after it: the timer starts from today's picture.
    showToday();
    scheduleMidnightTimer();
}

void DailyMascotAvatar::showToday() {
    const std::string path = dailyAssetPath(assetPaths_, DateTime::now());
    if (path == assetPath_) return;
    assetPath_ = path;
    image_.reset();
    queue_draw();
}

void DailyMascotAvatar::refresh() {
    ++refreshes_;
    showToday();
    midnightTimer_.cancel();
    scheduleMidnightTimer();
}

void DailyMascotAvatar::scheduleMidnightTimer() {
    // The start of the next local calendar day: 24 hours from midnight would
    // be 23:00 the same day when the clocks go back, an hour late when they go
    // forward. A skipped midnight counts as the first time after the gap.
    const DateTime now = DateTime::now();
    const DateTime::Day today = now.calendarDay();
    const DateTime next = DateTime::local(today.year, today.month, today.day + 1);
    const engine::Duration wait = std::max(next.difference(now), engine::Duration(engine::milliseconds(1)));
    midnightTimer_.start(wait, [this] { refresh(); });
}

bool DailyMascotAvatar::onDraw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double side = std::min(get_allocated_width(), get_allocated_height());
    const double x = (get_allocated_width() - side) / 2;
    const double y = (get_allocated_height() - side) / 2;
    cr->arc(x + side / 2, y + side / 2, side / 2, 0, 2 * std::numbers::pi);
    cr->clip();
    if (!image_ && !assetPath_.empty()) {
        try {
            image_ = Gdk::Pixbuf::create_from_file(assetRoot_ + "/" + assetPath_);
        } catch (const Glib::Error&) {
            image_.reset();
        }
    }
    if (!image_) {
        // A missing picture leaves a plain disc rather than nothing.
        cr->set_source_rgba(0.5, 0.5, 0.5, 0.35);
        cr->paint();
        return true;
    }
    // Scaled to cover the square, centred.
    const double scale = std::max(side / image_->get_width(), side / image_->get_height());
    cr->translate(x + (side - image_->get_width() * scale) / 2, y + (side - image_->get_height() * scale) / 2);
    cr->scale(scale, scale);
    Gdk::Cairo::set_source_pixbuf(cr, image_, 0, 0);
    cr->paint();
    return true;
}

DailyOxaAvatar::DailyOxaAvatar(engine::Ref ref, int size, std::string assetRoot)
    : DailyMascotAvatar(std::move(ref), oxaAssetPaths(), size, std::move(assetRoot)) {
    set_name("daily_oxa_avatar");
}

}  // namespace vondi
