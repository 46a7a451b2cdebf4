#pragma once

// Oxa, the agent persona, as a round avatar whose picture changes with the
// local calendar day, at midnight without any input and on resume.

#include "engine/async/subscription.h"
#include "engine/async/timer.h"
#include "engine/state/ref.h"
#include "engine/ui/view.h"
#include "vondi_common/utils/date_time.h"

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>

#include <string>
#include <vector>

namespace vondi {

// The eleven pictures, paths inside the package's assets.
const std::vector<std::string>& oxaAssetPaths();

// The picture of the day: index (day of the month mod count).
std::string dailyAssetPath(const std::vector<std::string>& paths, const DateTime& localNow);

// The folder that asset paths are relative to: "data" beside the program.
std::string defaultAssetRoot();

class DailyMascotAvatar : public engine::ui::View<Gtk::DrawingArea> {
public:
    DailyMascotAvatar(engine::Ref ref, std::vector<std::string> assetPaths, int size,
                      std::string assetRoot = defaultAssetRoot());

    const std::string& assetPath() const { return assetPath_; }
    // How often the day was looked at again (midnight timer and resumes).
    int refreshes() const { return refreshes_; }

private:
    void onMount() override;
    void showToday();
    void refresh();
    void scheduleMidnightTimer();
    bool onDraw(const Cairo::RefPtr<Cairo::Context>& cr);

    std::vector<std::string> assetPaths_;
    std::string assetRoot_;
    std::string assetPath_;
    Glib::RefPtr<Gdk::Pixbuf> image_;
    engine::Timer midnightTimer_;
    engine::Subscription lifecycle_;
    int refreshes_ = 0;
};

// The chat panel's avatar: the eleven pictures at the given size (48 in use).
class DailyOxaAvatar : public DailyMascotAvatar {
public:
    DailyOxaAvatar(engine::Ref ref, int size, std::string assetRoot = defaultAssetRoot());
};

}  // namespace vondi
