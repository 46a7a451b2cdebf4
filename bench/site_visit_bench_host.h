#pragma once

// What the site-visit benches share: the loopback backend with its fake site
// visits, a container signed in as "bench" on a private data folder, and a
// window to show a view in.

#include "app/core/app_ui_preferences.h"
#include "app/services/providers/inspection_provider.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "testing/loop.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory::bench {

inline void drainEvents() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// The look the program gives its windows with the default preferences: the theme's
// generated stylesheet on the screen and the bundled icon fonts. Without it GTK's own
// theme styles the widgets, which the program never shows. QUILLORY_BENCH_GTK_LOOK
// set keeps GTK's theme, for comparison.
inline void installProgramLook() {
    if (std::getenv("QUILLORY_BENCH_GTK_LOOK")) return;
    const AppUIPreferences preferences = AppUIPreferences::defaults();
    vondi::AppThemeData theme = vondi::AppTheme::getTheme(preferences.effectiveAccentColor(), preferences.appStyle,
                                                          false, textScaleOf(preferences));
    theme.card.margin = vondi::EdgeInsets::all(preferences.compactMode ? 4 : 8);
    vondi::installAppTheme(theme);
#ifdef QUILLORY_BUNDLE_FONTS_DIR
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
#endif
}

// The recorder idle; nothing of the real capture runs.
class IdleVoice : public VoiceRecordingNotifier {
protected:
    VoiceRecordingState build() override { return {}; }
};

struct SiteVisitBenchHost {
    testing_support::FakeBackend backend;
    testing_support::FakeSiteVisits visits{backend, ""};
    std::filesystem::path data;
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> root;
    std::vector<engine::Subscription> keep;

    // The container on the backend, its data in a folder of its own named after the bench.
    void startContainer(const std::string& name, bool idleRecorder = true) {
        data = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        vondi::Config::resetForTesting();
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        engine::ProviderContainerOptions options;
        options.overrides.push_back(
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)));
        if (idleRecorder) {
            options.overrides.push_back(voiceRecordingProvider.overrideWith([] { return std::make_shared<IdleVoice>(); }));
        }
        container = std::make_shared<engine::ProviderContainer>(std::move(options));
        container->setUserScope("bench");
        engine::initializeGlobalProviderContainer(container);
        root = std::make_unique<engine::ListenerScope>(*container);
    }
    // Until the visit's session holds its record.
    bool waitForRecord(const InspectionTarget& target) {
        return testing_support::pumpUntil([&] { return container->read(inspectionProvider(target)).record.has_value(); },
                                          std::chrono::seconds(60));
    }
    std::shared_ptr<InspectionController> controller(const InspectionTarget& target) {
        return container->read(inspectionProvider(target).notifier());
    }
    ~SiteVisitBenchHost() {
        keep.clear();
        root.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        if (container) container->dispose();
        drainEvents();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
};

// A window of the given size holding one box.
struct BenchWindow {
    Gtk::Window window;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    explicit BenchWindow(int width = 1280, int height = 900) {
        window.set_default_size(width, height);
        window.add(content);
        window.show_all();
        drainEvents();
    }
};

}  // namespace quillory::bench
