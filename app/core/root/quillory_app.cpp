/*
 * Builds the root widget and drives the application's start around it. On mount it applies the
 * theme, nests the routed pages inside the chat, currency, dialog and toast layers, and hands over
 * the first-frame work. That work wires the reactions to the signed-in user, the network and new
 * sign-ins before it loads the stored session, so a restored user reaches them too. Lifecycle
 * changes are logged, and a resume refreshes the theme and may return the user to a recording.
 * Callbacks handed to other objects hold a weak token, because they can be called after the widget
 * is gone.
 */
#include "app/core/root/quillory_app.h"

#include "app/core/app_ui_preferences.h"
#include "app/core/routing/auth_router.h"
#include "app/core/ui_preferences_controller.h"
#include "app/services/platform/reconnect_watcher.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/providers/unanswered_line_item_edits_prompt.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/future.h"
#include "engine/router/router.h"
#include "engine/router/router_view.h"
#include "engine/ui/error_surface.h"
#include "engine/ui/lifecycle.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/view.h"
#include "vondi_common/error/toast_snack_bar_host.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/platform_api/account_data_api.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/chat/global_chat_overlay.h"
#include "vondi_common/widgets/user_currency_scope.h"

#include <gtkmm/box.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <optional>
#include <string>
#include <utility>

namespace quillory {

namespace {

using vondi::Json;

// The path of a location, without its query or fragment.
std::string pathOf(const std::string& location) {
    // With no query or fragment the search gives npos and substr returns the whole string;
    // "/reports?page=2#top" becomes "/reports".
    return location.substr(0, location.find_first_of("?#"));
}

// A state can have no value yet, a value that holds a null user (signed out), or a user; this is
// true for the last alone.
bool carriesUser(const engine::AsyncValue<vondi::UserPtr>& state) {
    const vondi::UserPtr* user = state.valueOrNull();
    return user && *user;
}

bool systemPrefersDark() {
    auto settings = Gtk::Settings::get_default();
    return settings && settings->property_gtk_application_prefer_dark_theme().get_value();
}

const char* flag(bool value) { return value ? "true" : "false"; }

class QuilloryApp : public engine::ui::View<Gtk::Box> {
public:
    QuilloryApp(engine::Ref ref, QuilloryAppOptions options)
        : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), options_(std::move(options)) {
        set_name("quillory_app");
        toasts_ = Gtk::make_managed<vondi::ToastSnackBarHost>();
        toasts_->setMaxVisible(kMaxVisibleToasts);
        toasts_->setPlacement({.topRight = true, .width = kToastWidth, .maxLines = kToastMaxLines});
        pack_start(*toasts_, true, true);
        toasts_->Gtk::Widget::show();
        // Dialogs and anchored popovers open over every page; toasts stay above them.
        dialogs_ = Gtk::make_managed<engine::ui::OverlayLayer>();
        toasts_->setContent(*dialogs_);
        dialogs_->show();
    }

    ~QuilloryApp() override {
        *alive_ = false;
        // Null when the first-frame work has not run. A destructor cannot co_await, so the result
        // of the stop is dropped.
        if (watcher_) engine::unawaited(watcher_->stop());
    }

private:
    void onMount() override {
        // The theme reads both: one build of it at mount, by the second listen's first call.
        listen(uiPreferencesControllerProvider, [this](const engine::AsyncValue<AppUIPreferences>&) { applyTheme(); });
        listen(themeControllerProvider, [this](const engine::AsyncValue<ThemeSettings>&) { applyTheme(); },
               {.fireImmediately = true});
        // Listening after the theme means the first pages are built with a theme already
        // installed; firing at once builds them during mount.
        listen(authRouterProvider, [this](const std::shared_ptr<engine::Router>& router) { showRouter(router); },
               {.fireImmediately = true});
        lifecycle_ = engine::ui::appLifecycle().addListener(
            [this] { didChangeAppLifecycleState(engine::ui::appLifecycle().state()); });
        if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) window->set_title("Quillory");

        std::weak_ptr<bool> alive = alive_;
        // The host can hold the work for longer than the view lives, so it checks the token before
        // touching a member.
        auto work = [this, alive] {
            if (alive.lock() && !scopes().ended()) spawn(firstFrame());
        };
        if (options_.onFirstFrame) {
            options_.onFirstFrame(std::move(work));
        } else {
            firstFrameHook_ = afterFrame(std::move(work));
        }
    }

    // --- frame ---

    void showRouter(const std::shared_ptr<engine::Router>& router) {
        // At mount router_ is still null, so a null router would look unchanged; content_ is
        // tested as well so that the first call builds something even then.
        if (router == router_ && content_) return;
        router_ = router;
        engine::Ref pages = ref();
        content_ = engine::ui::buildOrErrorPanel(
            [&]() -> Gtk::Widget* {
                Gtk::Widget* routed = nullptr;
                if (router) {
                    routed = Gtk::make_managed<engine::RouterView>(router, pages);
                } else {
                    routed = Gtk::make_managed<Gtk::Box>();
                }
                routed->set_name("routed_content");
                routed->show();
                // Inside the dialog layer, so the panel's own dialogs sit above it.
                auto* chat = Gtk::make_managed<vondi::GlobalChatOverlay>(pages, *routed);
                chat->show();
                auto* currency = Gtk::make_managed<vondi::UserCurrencyScope>(pages, *chat);
                currency->show();
                return currency;
            },
            "The application");
        dialogs_->setContent(*content_);
    }

    // Also runs before the preferences or the mode have loaded: missing preferences leave seed and
    // style empty and the font scale at 1.0, and a missing mode means following the system.
    void applyTheme() {
        const auto& preferencesState = read(uiPreferencesControllerProvider);
        const auto& modeState = read(themeControllerProvider);
        const AppUIPreferences* preferences = preferencesState.valueOrNull();
        const vondi::ThemeMode mode = modeState.hasValue() ? modeState.value().themeMode : vondi::ThemeMode::system;
        std::optional<vondi::Argb> seed;
        std::optional<vondi::AppStyle> style;
        double fontScale = 1.0;
        if (preferences) {
            seed = preferences->effectiveAccentColor();
            style = preferences->appStyle;
            fontScale = textScaleOf(*preferences);
        }
        const bool dark =
            mode == vondi::ThemeMode::dark || (mode == vondi::ThemeMode::system && systemPrefersDark());
        vondi::AppThemeData theme = vondi::AppTheme::getTheme(seed, style, dark, fontScale);
        // Done before the two calls below, which take the finished theme. Compact mode gives 4 on
        // each side, normal mode 8; without preferences the margin from getTheme() stays.
        if (preferences) theme.card.margin = vondi::EdgeInsets::all(preferences->compactMode ? 4 : 8);
        vondi::installAppTheme(theme);
        vondi::provideAppTheme(*this, theme);
    }

    // --- first frame ---

    engine::Future<void> firstFrame() {
        // Set ahead of the first suspension, so a resume that arrives while the session loads runs
        // its recording check directly.
        firstFrameRan_ = true;
        // The exchange clears the waiting flag even when auth has no value at this moment, so a
        // check put off by an early resume runs at most once here.
        if (std::exchange(recordingCheckWaiting_, false) && read(vondi::authControllerProvider).hasValue()) {
            bringBackARunningRecording();
        }
        vondi::logInfo("Application initializing", Json::object({{"widget", "QuilloryApp"}, {"platform", "native"}}));
        auto auth = read(vondi::authControllerProvider.notifier());
        auth->setupAuthListener();
        listen(vondi::authControllerProvider,
               [this](const engine::AsyncValue<vondi::UserPtr>& state) {
                   // The two reactions differ: draining needs a user, while the line item edits
                   // are followed for a signed-out value as well.
                   if (carriesUser(state)) drainUploadQueues();
                   if (state.hasValue()) spawn(followUnansweredLineItemEdits(ref(), WidgetHandle::track(*dialogs_)));
               },
               {.fireImmediately = true});
        watcher_ = std::make_unique<ReconnectWatcher>(
            [this, alive = std::weak_ptr<bool>(alive_)] {
                if (alive.lock()) drainUploadQueues();
            },
            options_.connectivity ? options_.connectivity : platformConnectivity());
        watcher_->start();
        // The callback is handed to the auth notifier, which does not belong to this view, so it
        // tests both the token and the scopes before it starts a coroutine on the view.
        auth->setLoginTrackingCallback([this, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && !scopes().ended()) spawn(recordLogin());
        });
        try {
            co_await auth->initializeFromSession();
        } catch (...) {
            // A failed read also counts as started. The exchange empties the hook before running
            // it, so it cannot run twice, and the exception then travels on through the future.
            if (options_.onStarted) std::exchange(options_.onStarted, nullptr)();
            throw;
        }
        vondi::logInfo("Application initialized successfully");
        if (options_.onStarted) std::exchange(options_.onStarted, nullptr)();
    }

    engine::Future<void> recordLogin() {
        auto auth = read(vondi::authControllerProvider.notifier());
        if (!auth->currentUser()) co_return;
        try {
            auto http = co_await read(vondi::httpClientProvider.future());
            vondi::AccountDataApi api(http);
            co_await api.createActivity(Json::object(
                {{"action", "USER_LOGGED_IN"}, {"description", "User logged in through the identity service"}}));
            vondi::logInfo("Login activity saved through Go API");
        } catch (...) {
            vondi::logError("Failed to save login activity through Go API: " +
                            vondi::errorText(std::current_exception()));
        }
    }

    // --- upload queues ---

    // Every waiting item is due here: a wait earned by failures while offline
    // must not hold back the delivery once a user is in and the network is back.
    void drainUploadQueues() {
        // The reconnect watcher calls this without knowing whether anybody is signed in, so the
        // user is tested here too.
        if (!carriesUser(read(vondi::authControllerProvider))) return;
        if (!captureRecoveryDone_) {
            // A camera that lost a capture while the program was closed: nothing to recover on the desktop.
            captureRecoveryDone_ = true;
        }
        // Without the prefix the name would find this member function, which takes no argument.
        spawn(quillory::drainUploadQueues(ref()));
    }

    // --- lifecycle ---

    void didChangeAppLifecycleState(engine::ui::AppLifecycleState state) {
        const vondi::DateTime now = vondi::DateTime::now();
        std::optional<std::int64_t> backgroundMs;
        if (backgroundedAt_) {
            // The time since the last hide, in whole milliseconds: 1,500,000 microseconds give
            // 1500. Resuming does not clear backgroundedAt_, so later changes go on counting from
            // the same hide.
            backgroundMs = (now.microsecondsSinceEpoch() - backgroundedAt_->microsecondsSinceEpoch()) / 1000;
        }
        std::string line = std::string("[Lifecycle] ") + engine::ui::toString(state) + " at " + now.toIso8601String();
        if (backgroundMs) line += " (backgrounded " + std::to_string(*backgroundMs) + "ms)";
        vondi::logInfo(line);
        // Stored after the line is built; otherwise a hide would report 0ms since itself rather
        // than the time since the previous hide.
        if (state == engine::ui::AppLifecycleState::hidden) backgroundedAt_ = now;
        if (state == engine::ui::AppLifecycleState::resumed) resume(backgroundMs);
    }

    // The states are logged before anything acts on them, so the line shows what the resume found;
    // backgrounded=-1ms means no hide was seen yet.
    void resume(std::optional<std::int64_t> backgroundMs) {
        const auto& auth = read(vondi::authControllerProvider);
        const auto& theme = read(themeControllerProvider);
        const auto& preferences = read(uiPreferencesControllerProvider);
        const std::string path = router_ ? pathOf(router_->location()) : std::string();
        vondi::logInfo(std::string("[Lifecycle] resumed: route=\"") + path + "\" auth(hasValue=" +
                       flag(auth.hasValue()) + ",loading=" + flag(auth.isLoading()) +
                       ",error=" + flag(auth.hasError()) + ") theme(hasValue=" + flag(theme.hasValue()) +
                       ",loading=" + flag(theme.isLoading()) + ") prefs(hasValue=" + flag(preferences.hasValue()) +
                       ",loading=" + flag(preferences.isLoading()) + ") backgrounded=" +
                       std::to_string(backgroundMs.value_or(-1)) + "ms");
        if (scopes().ended()) return;
        // In system mode the desktop may have switched between light and dark while the
        // application was away; no listener here reports that.
        applyTheme();
        if (path.empty()) {
            vondi::logWarning("[Lifecycle] resumed with empty route \u2014 routing to /");
            if (router_) router_->go("/");
        }
        // A signed-out session has a value too, so this turns back only while auth is loading or
        // has failed without one.
        if (!auth.hasValue()) return;
        if (!firstFrameRan_) {
            // Making the recorder opens the encoder's plug-in library on this thread: not before
            // the first frame; a recording under way is brought back once that frame is drawn.
            recordingCheckWaiting_ = true;
            return;
        }
        bringBackARunningRecording();
    }

    // Recording and paused both count as under way. The comparison ignores a query, so
    // "/voice-recording?id=3" is left alone, and reading the provider makes the recorder if
    // nothing has yet.
    void bringBackARunningRecording() {
        const std::string path = router_ ? pathOf(router_->location()) : std::string();
        const VoiceRecordingStatus status = read(voiceRecordingProvider).status;
        if ((status == VoiceRecordingStatus::recording || status == VoiceRecordingStatus::paused) &&
            path != "/voice-recording" && router_) {
            router_->go("/voice-recording");
        }
    }

    QuilloryAppOptions options_;
    vondi::ToastSnackBarHost* toasts_ = nullptr;
    engine::ui::OverlayLayer* dialogs_ = nullptr;
    Gtk::Widget* content_ = nullptr;
    std::shared_ptr<engine::Router> router_;
    std::unique_ptr<ReconnectWatcher> watcher_;
    engine::Subscription lifecycle_;
    engine::Subscription firstFrameHook_;
    std::optional<vondi::DateTime> backgroundedAt_;
    bool captureRecoveryDone_ = false;
    bool firstFrameRan_ = false;
    bool recordingCheckWaiting_ = false;  // a resume before the first frame
    // Callbacks hold it weakly and give up once it cannot be locked. Being the last member, it is
    // destroyed first, before watcher_ and options_.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

// The result is managed, so the caller must put it in a container, which then owns it.
Gtk::Widget* makeQuilloryApp(engine::Ref ref, QuilloryAppOptions options) {
    auto* app = Gtk::make_managed<QuilloryApp>(std::move(ref), std::move(options));
    app->show();
    return app;
}

}  // namespace quillory
