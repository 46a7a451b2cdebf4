#include "app/main.h"

#include "app/core/environment/backend_environment_runtime.h"
#include "app/core/root/error_view.h"
#include "app/services/platform/loader_tables.h"
#include "app/screens/assessments/document/assessment_figure_media.h"
#include "engine/async/future.h"
#include "engine/async/worker.h"
#include "engine/embedding/fl_view.h"
#include "engine/state/state.h"
#include "engine/ui/lifecycle.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_initializer.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/frontend_log_relay.h"
#include "vondi_common/session/session_container.h"
#include "vondi_common/storage/box_store.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/auth/app_version.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"

#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/widget.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillory {

namespace {

constexpr const char* kBoxStoreTag = "[BoxStore]";

// The running root view: its container, the scope views read it through, and
// the relay listener that lives as long as the container.
struct RunningApp {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
};

struct StartupState {
    GtkWidget* host = nullptr;
    QuilloryAppOptions app;
    LibraryOpener openLibrary;
    bool firstViewRan = false;
    // The playback library's preload: waited for, then started (once per process run).
    bool preloadWaiting = false;
    bool preloadStarted = false;
    std::unique_ptr<RunningApp> running;
    std::map<engine::ProviderContainer*, engine::Subscription> relays;
};

StartupState& startup() {
    static StartupState state;
    return state;
}

engine::ui::AppLifecycleState lifecycleOf(gint state) {
    switch (state) {
        case FL_APP_LIFECYCLE_STATE_RESUMED: return engine::ui::AppLifecycleState::resumed;
        case FL_APP_LIFECYCLE_STATE_INACTIVE: return engine::ui::AppLifecycleState::inactive;
        case FL_APP_LIFECYCLE_STATE_HIDDEN: return engine::ui::AppLifecycleState::hidden;
        default: return engine::ui::AppLifecycleState::detached;
    }
}

engine::Future<void> restartHook() {
    auto previous = engine::globalProviderContainer();
    auto container = createProviderContainer();
    try {
        co_await reconfigureCloudForCurrentEnvironment();
    } catch (...) {
        // The old tree keeps running: it keeps its own container too.
        engine::initializeGlobalProviderContainer(previous);
        startup().relays.erase(container.get());
        container->dispose();
        throw;
    }
    runApp(std::move(container));
}

// Runs work once, on the view's first frame.
void onViewsFirstFrame(GtkWidget* view, std::function<void()> work) {
    auto* pending = new std::function<void()>(std::move(work));
    g_signal_connect_data(
        view, "first-frame", G_CALLBACK(+[](FlView*, gpointer data) {
            auto* callback = static_cast<std::function<void()>*>(data);
            if (*callback) std::exchange(*callback, nullptr)();
        }),
        pending, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); }, GConnectFlags(0));
}

// Runs work on the loop's next idle turn.
void onIdle(std::function<void()> work) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs work once the widget's window has painted its next frame (asked for
// here), or on the next idle turn when the widget has no frame clock.
void afterNextPaint(GtkWidget* widget, std::function<void()> work) {
    GdkFrameClock* clock = widget ? gtk_widget_get_frame_clock(widget) : nullptr;
    if (clock == nullptr) {
        onIdle(std::move(work));
        return;
    }
    struct PaintWait {
        std::function<void()> work;
        gulong handler = 0;
    };
    auto* wait = new PaintWait{std::move(work)};
    wait->handler = g_signal_connect_data(
        clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* painted, gpointer data) {
            auto* pending = static_cast<PaintWait*>(data);
            std::function<void()> work = std::move(pending->work);
            g_signal_handler_disconnect(painted, pending->handler);  // frees pending
            onIdle(std::move(work));
        }),
        wait, [](gpointer data, GClosure*) { delete static_cast<PaintWait*>(data); }, GConnectFlags(0));
    gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

// The local service a run was started against (scripts/run, when no deployment
// is configured): every environment goes to it. A description that cannot be
// used is said on the terminal and in the log; the deployment stays.
void useLocalServiceNamedByTheEnvironment() {
    const char* file = g_getenv(vondi::Config::localServiceVariable);
    if (!file || !*file) return;
    try {
        gchar* contents = nullptr;
        gsize length = 0;
        GError* error = nullptr;
        if (!g_file_get_contents(file, &contents, &length, &error)) {
            const std::string why = error ? error->message : "unreadable";
            g_clear_error(&error);
            throw std::runtime_error(why);
        }
        const std::string text(contents, length);
        g_free(contents);
        vondi::Config::setDeploymentSettings(
            vondi::Config::deploymentSettings().withLocalService(vondi::Json::parse(text)));
        vondi::logInfo("[Startup] using the local service " + vondi::Config::localServiceName());
    } catch (const std::exception& error) {
        const std::string message = std::string("The local service description could not be used (") +
                                    error.what() + "); the configured deployment is used instead.";
        g_printerr("%s\n", message.c_str());
        vondi::logError("[Startup] " + message);
    }
}

void startLibmpvPreload() {
    StartupState& state = startup();
    if (std::exchange(state.preloadStarted, true)) return;
    engine::unawaited(preloadLibmpvOnWorker(state.openLibrary));
}

// The playback library pulls in some 150 libraries on a worker, and while the
// loader maps them the main thread waits on the loader's lock and on the
// address space's: it starts once the root view has finished its start (the
// sign-in session read, the page showing its form or the user's way on) and
// the frames after that have shown it.
void preloadLibmpvAfterTheFirstStart(QuilloryAppOptions& options) {
    if (!startup().preloadWaiting) return;
    options.onStarted = [chained = std::move(options.onStarted)] {
        if (chained) chained();
        StartupState& state = startup();
        // Two frames: the page that the session's state calls for goes in place on an idle
        // turn after the state arrives, and is drawn in the frame after that.
        if (std::exchange(state.preloadWaiting, false)) {
            afterNextPaint(state.host, [] { afterNextPaint(startup().host, startLibmpvPreload); });
        }
    };
}

}  // namespace

std::shared_ptr<engine::ProviderContainer> createProviderContainer() {
    engine::ProviderContainerOptions options = vondi::sessionContainerOptions();
    // Every document figure of the application reads its page or photo through the backend.
    options.overrides.push_back(vondi::remoteUiFigureMediaResolverProvider.overrideWithValue(
        vondi::RemoteUiFigureMediaResolver(&resolveAssessmentFigureMedia)));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    engine::initializeGlobalProviderContainer(container);
    // Log records are relayed even while no view watches the relay.
    startup().relays[container.get()] = container->listen(vondi::frontendLogRelayProvider, [](const bool&) {});
    return container;
}

void runApp(std::shared_ptr<engine::ProviderContainer> container) {
    StartupState& state = startup();
    auto next = std::make_unique<RunningApp>();
    next->container = std::move(container);
    next->scope = std::make_unique<engine::ListenerScope>(*next->container);

    QuilloryAppOptions options = state.app;
    if (!state.firstViewRan && state.host && FL_IS_VIEW(state.host) && !options.onFirstFrame) {
        // The first root view starts its work on the view's own first frame.
        options.onFirstFrame = [host = state.host](std::function<void()> work) {
            onViewsFirstFrame(host, std::move(work));
        };
    }
    state.firstViewRan = true;
    // A tree replaced before it finished its start hands the wait on to the next one.
    preloadLibmpvAfterTheFirstStart(options);

    Gtk::Widget* app = makeQuilloryApp(next->scope->ref(), std::move(options));
    GList* oldWidgets = nullptr;
    if (state.host) {
        // The new tree takes the old one's place at once; the old widgets stay alive, out of
        // the window, until the loop's next turn (below).
        oldWidgets = gtk_container_get_children(GTK_CONTAINER(state.host));
        for (GList* child = oldWidgets; child; child = child->next) {
            g_object_ref(child->data);
            gtk_container_remove(GTK_CONTAINER(state.host), GTK_WIDGET(child->data));
        }
        gtk_container_add(GTK_CONTAINER(state.host), GTK_WIDGET(app->gobj()));
    }

    std::unique_ptr<RunningApp> previous = std::exchange(state.running, std::move(next));
    if (!previous && !oldWidgets) return;
    // The switch that got here runs inside the old tree (the sign-in page awaits it to show
    // its toast and rebuild): destroying it now would end that half way. It goes on the next
    // turn, ahead of any other work, and nothing of the old environment may go on with the
    // old user's token after that.
    struct Retired {
        GList* widgets;
        std::unique_ptr<RunningApp> app;
    };
    g_idle_add_full(
        G_PRIORITY_HIGH,
        +[](gpointer data) -> gboolean {
            auto* retired = static_cast<Retired*>(data);
            for (GList* child = retired->widgets; child; child = child->next) {
                gtk_widget_destroy(GTK_WIDGET(child->data));
            }
            g_list_free_full(std::exchange(retired->widgets, nullptr), g_object_unref);
            if (retired->app) {
                retired->app->scope.reset();
                startup().relays.erase(retired->app->container.get());
                retired->app->container->dispose();
            }
            return G_SOURCE_REMOVE;
        },
        new Retired{oldWidgets, std::move(previous)}, +[](gpointer data) { delete static_cast<Retired*>(data); });
}

std::string decideBoxStoreDirectory(const std::function<std::string()>& storeDirectory) {
    std::string directory = storeDirectory ? storeDirectory() : vondi::FileCacheService::defaultDirectory();
    std::string problem;
    if (!directory.empty()) {
        try {
            vondi::createPrivateDirectory(directory);
            return directory;
        } catch (const std::exception& error) {
            problem = error.what();
        }
    } else {
        problem = "no home directory";
    }
    // A fixed name in the temporary directory could be another user's: a fresh private one.
    std::string pattern = std::string(g_get_tmp_dir()) + "/quillory-store-XXXXXX";
    const char* made = g_mkdtemp_full(pattern.data(), 0700);
    std::string fallback = made ? std::string(made) : std::string();
    vondi::logWarning(std::string(kBoxStoreTag) + " documents dir unavailable (" + problem + "), using fallback path",
                      vondi::Json::object({{"path", fallback}}));
    return fallback;
}

engine::Future<void> startFileCache(std::string directory) {
    try {
        co_await vondi::FileCacheService::init(directory);
        if (!vondi::FileCacheService::isOpen()) {
            if (vondi::isBoxLockHeld(directory, vondi::FileCacheService::sizeBoxName) ||
                vondi::isBoxLockHeld(directory, vondi::FileCacheService::bytesBoxName) ||
                vondi::isBoxLockHeld(directory, vondi::FileCacheService::accessBoxName)) {
                vondi::logWarning("[FileCacheService] disabled (cache lock held by another instance)");
            }
        } else {
            vondi::logInfo("[FileCacheService] initialized OK, " + std::to_string(vondi::FileCacheService::count()) +
                           " files cached (" + std::to_string(vondi::FileCacheService::totalBytes()) + " bytes)");
        }
    } catch (...) {
        vondi::logError("[FileCacheService] INIT FAILED: " + vondi::errorText(std::current_exception()) + "\n" +
                        engine::detail::stackTextForCurrentException());
    }
}

engine::Future<void> runStartup(StartupOptions options) {
    StartupState& state = startup();
    state.host = options.host;
    state.app = options.app;
    state.openLibrary = options.openLibrary;

    // 2. Logging, with the version unknown until step 12.
    vondi::AppLoggingInitializer::initialize();
    // 3-4. The stored override and the line naming the environment.
    useLocalServiceNamedByTheEnvironment();
    co_await vondi::Config::loadBackendOverride();
    vondi::logInfo(vondi::Config::startupLine());
    // 5. Failed views show the error view from now on.
    installErrorView();
    // The chat's mascot, speech control and notices: without them every panel
    // falls back to the bare text field.
    vondi::installDefaultChatAdapterWidgets();
    // 6. The playback library, on a worker once the first root view's sign-in
    // session has settled and been drawn (see preloadLibmpvAfterTheFirstStart):
    // the sign-in page needs none of its hundred-odd libraries. Nothing that could
    // bring in a second Lua runtime loads before then. (Without a host it starts here.)
    if (state.host) {
        state.preloadWaiting = !state.preloadStarted;
    } else {
        startLibmpvPreload();
    }
    // 7-9. The box store directory and the file cache in it; its stores open on
    // workers while the start goes on. The sign-in page reads none of it, and a
    // read of the cache before they are open waits for them.
    const std::string directory = decideBoxStoreDirectory(options.storeDirectory);
    engine::unawaited(startFileCache(directory));
    // 12. The version the build was made with.
    vondi::AppLoggingInitializer::setApplicationVersion(co_await vondi::loadAppVersionName());
    // 13. Identity and storage clients; failures are logged there.
    co_await configureCloudForCurrentEnvironment();
    // 14-16.
    auto container = createProviderContainer();
    setBackendEnvironmentRuntimeSwitcher(restartHook);
    runApp(std::move(container));
}

void runQuillory(FlView* view) {
    // Loaded and bound by now: the relocation tables of the application library
    // (a third of what it would keep resident) and of the toolkit are not read again.
    // Giving their pages back takes milliseconds: on a worker, while the start goes on.
    engine::unawaited(engine::runOnWorker([] { releaseRelocationTables(); }));
    vondi::AppLoggingInitializer::enableCrashReporting([view] {
        if (view) {
            g_signal_connect(view, "lifecycle-state-changed", G_CALLBACK(+[](FlView*, gint state, gpointer) {
                                 engine::ui::appLifecycle().set(lifecycleOf(state));
                             }),
                             nullptr);
        }
        StartupOptions options;
        options.host = view ? GTK_WIDGET(view) : nullptr;
        engine::unawaited(runStartup(std::move(options)));
    });
}

void resetStartupForTesting() {
    StartupState& state = startup();
    if (state.running) {
        state.running->scope.reset();
        state.running->container->dispose();
    }
    state.running.reset();
    state.relays.clear();
    state.host = nullptr;
    state.app = {};
    state.openLibrary = {};
    state.firstViewRan = false;
    state.preloadWaiting = false;
    state.preloadStarted = false;
    setBackendEnvironmentRuntimeSwitcher(nullptr);
}

}  // namespace quillory
