#include "engine/embedding/fl_embedding.h"
#include "engine/embedding/method_channel.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using engine::Value;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

bool haveDisplay() { return gdk_display_get_default() != nullptr; }

std::string executableDir() {
    g_autofree gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    g_autofree gchar* dir = g_path_get_dirname(exe);
    return dir;
}

TEST(EngineProject, DefaultsSitBesideTheExecutable) {
    g_unsetenv(FL_ENGINE_PROJECT_APP_LIBRARY_ENV);
    g_autoptr(FlEngineProject) project = fl_engine_project_new();
    EXPECT_EQ(fl_engine_project_get_assets_path(project), executableDir() + "/data");
    EXPECT_EQ(fl_engine_project_get_application_library_path(project), executableDir() + "/lib/libappcore.so");
    EXPECT_TRUE(fl_engine_project_get_alternative_renderer_enabled(project));
    fl_engine_project_set_alternative_renderer_enabled(project, FALSE);
    EXPECT_FALSE(fl_engine_project_get_alternative_renderer_enabled(project));
    EXPECT_EQ(g_strv_length(fl_engine_project_get_entrypoint_arguments(project)), 0u);

    g_setenv(FL_ENGINE_PROJECT_APP_LIBRARY_ENV, "/elsewhere/libtest.so", TRUE);
    g_autoptr(FlEngineProject) overridden = fl_engine_project_new();
    g_unsetenv(FL_ENGINE_PROJECT_APP_LIBRARY_ENV);
    EXPECT_STREQ(fl_engine_project_get_application_library_path(overridden), "/elsewhere/libtest.so");
}

TEST(EngineProject, SettersTakeTheProjectsOwnValues) {
    g_autoptr(FlEngineProject) project = fl_engine_project_new();
    fl_engine_project_set_application_library_path(project, "/lib/libapp.so");
    const char* args[] = {"a", "b", nullptr};
    fl_engine_project_set_entrypoint_arguments(project, const_cast<char**>(args));

    fl_engine_project_set_application_library_path(project, fl_engine_project_get_application_library_path(project));
    fl_engine_project_set_entrypoint_arguments(project, fl_engine_project_get_entrypoint_arguments(project));
    EXPECT_STREQ(fl_engine_project_get_application_library_path(project), "/lib/libapp.so");
    gchar** kept = fl_engine_project_get_entrypoint_arguments(project);
    ASSERT_EQ(g_strv_length(kept), 2u);
    EXPECT_STREQ(kept[0], "a");
    EXPECT_STREQ(kept[1], "b");
}

// A window holding a view whose project loads the test application.
class View : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDisplay()) GTEST_SKIP() << "needs a display";
        project_ = fl_engine_project_new();
        fl_engine_project_set_application_library_path(project_, TEST_APP_LIBRARY);
        const char* args[] = {"one", "two words", nullptr};
        fl_engine_project_set_entrypoint_arguments(project_, const_cast<char**>(args));
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
        view_ = fl_view_new(project_);
        g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
    void TearDown() override {
        if (window_) gtk_widget_destroy(window_);
        pumpUntilIdle();
        g_clear_object(&project_);
    }

    const char* recordedArgs() const { return static_cast<const char*>(g_object_get_data(G_OBJECT(view_), "test-app-args")); }

    FlEngineProject* project_ = nullptr;
    GtkWidget* window_ = nullptr;
    FlView* view_ = nullptr;
};

TEST_F(View, RunsTheApplicationEntryAfterRegistrationWithTheProjectArguments) {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    // The runner registers plug-ins right after creating the view: that comes first.
    EXPECT_EQ(recordedArgs(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return recordedArgs() != nullptr; }));
    EXPECT_STREQ(recordedArgs(), "2:one|two words");
}

TEST_F(View, RecordsRegistrationsAndConnectsPluginsToTheApplication) {
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    FlPluginRegistry* registry = FL_PLUGIN_REGISTRY(view_);
    std::vector<FlPluginRegistrar*> registrars;
    for (const char* name : {"StorePlugin", "SonvellePlugin", "UrlLauncherPlugin"}) {
        registrars.push_back(fl_plugin_registry_get_registrar_for_plugin(registry, name));
    }
    const gchar* const* names = fl_view_get_registered_plugin_names(view_);
    ASSERT_EQ(g_strv_length(const_cast<gchar**>(names)), 3u);
    EXPECT_STREQ(names[0], "StorePlugin");
    EXPECT_STREQ(names[1], "SonvellePlugin");
    EXPECT_STREQ(names[2], "UrlLauncherPlugin");
    EXPECT_EQ(fl_plugin_registrar_get_view(registrars[1]), view_);
    EXPECT_EQ(fl_plugin_registrar_get_messenger(registrars[0]), fl_plugin_registrar_get_messenger(registrars[2]));

    // A plug-in channel registered through its registrar answers the application, and the
    // channel lives on after the plug-in drops it, until the view goes.
    int released = 0;
    g_autoptr(FlMethodCodec) codec = FL_METHOD_CODEC(fl_standard_method_codec_new());
    FlMethodChannel* channel =
        fl_method_channel_new(fl_plugin_registrar_get_messenger(registrars[1]), "com.vondi.sonvelle", codec);
    fl_method_channel_set_method_call_handler(
        channel,
        [](FlMethodChannel*, FlMethodCall* call, gpointer) {
            g_autoptr(FlValue) pong = fl_value_new_string("pong");
            fl_method_call_respond_success(call, pong, nullptr);
        },
        &released, [](gpointer data) { ++*static_cast<int*>(data); });
    g_object_unref(channel);
    for (auto* r : registrars) g_object_unref(r);

    engine::MethodChannel app("com.vondi.sonvelle", fl_view_get_application_messenger(view_));
    EXPECT_EQ(runUntilComplete(app.invokeMethod("ping")).asString(), "pong");
    gtk_widget_destroy(window_);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(view_, nullptr);
}

TEST_F(View, SignalsTheFirstFrameWithTheApplicationsWidgetOnce) {
    int frames = 0;
    int draws = 0;
    g_signal_connect_swapped(view_, "first-frame", G_CALLBACK(+[](int* count) { ++*count; }), &frames);
    g_signal_connect_swapped(view_, "draw", G_CALLBACK(+[](int* count) -> gboolean {
                                 ++*count;
                                 return FALSE;
                             }),
                             &draws);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);
    // The test application adds nothing: the empty view is drawn, and that is no first frame.
    ASSERT_TRUE(pumpUntil([&] { return recordedArgs() != nullptr && draws > 0; }));
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(frames, 0);

    GtkWidget* content = gtk_label_new("application");
    gtk_widget_show(content);
    gtk_container_add(GTK_CONTAINER(view_), content);
    ASSERT_TRUE(pumpUntil([&] { return frames == 1; }));
    gtk_widget_queue_draw(window_);
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(frames, 1);
}

TEST_F(View, TakesTheKeyboardFocusWhenAskedBeforeTheApplicationStarts) {
    // The runner's order: show the window, add the view, then give it the focus.
    gtk_widget_show(window_);
    gtk_widget_show(GTK_WIDGET(view_));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_grab_focus(GTK_WIDGET(view_));
    EXPECT_TRUE(gtk_widget_is_focus(GTK_WIDGET(view_)));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window_)), GTK_WIDGET(view_));
}

bool viewHasFocusedState(FlView* view) { return gtk_widget_get_state_flags(GTK_WIDGET(view)) & GTK_STATE_FLAG_FOCUSED; }

void sendFocus(GtkWidget* window, bool in) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->focus_change.in = in;
    gtk_widget_send_focus_change(window, event);
    gdk_event_free(event);
}

void sendIconified(GtkWidget* window, bool iconified) {
    GdkEvent* event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window)));
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = iconified ? GDK_WINDOW_STATE_ICONIFIED : GdkWindowState(0);
    gtk_widget_event(window, event);
    gdk_event_free(event);
}

TEST_F(View, LifecycleFollowsTheWindow) {
    std::vector<int> states;
    g_signal_connect(view_, "lifecycle-state-changed",
                     G_CALLBACK(+[](FlView*, gint state, std::vector<int>* states) { states->push_back(state); }),
                     &states);
    EXPECT_EQ(fl_view_get_lifecycle_state(view_), FL_APP_LIFECYCLE_STATE_DETACHED);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    EXPECT_EQ(fl_view_get_lifecycle_state(view_), FL_APP_LIFECYCLE_STATE_INACTIVE);
    gtk_widget_show_all(window_);
    pumpUntilIdle();
    // From here on no loop turn runs, so only these events count.
    sendFocus(window_, true);
    EXPECT_EQ(fl_view_get_lifecycle_state(view_), FL_APP_LIFECYCLE_STATE_RESUMED);
    states.clear();
    sendFocus(window_, false);
    sendIconified(window_, true);
    sendIconified(window_, false);
    sendFocus(window_, true);
    gtk_widget_destroy(window_);
    EXPECT_EQ(states, (std::vector<int>{FL_APP_LIFECYCLE_STATE_INACTIVE, FL_APP_LIFECYCLE_STATE_HIDDEN,
                                        FL_APP_LIFECYCLE_STATE_INACTIVE, FL_APP_LIFECYCLE_STATE_RESUMED,
                                        FL_APP_LIFECYCLE_STATE_DETACHED}));
}

TEST_F(View, PlatformViewsAreFoundByIdUntilUnregisteredOrTheViewGoes) {
    GtkWidget* label = gtk_label_new("native");
    g_object_add_weak_pointer(G_OBJECT(label), reinterpret_cast<gpointer*>(&label));
    GtkWidget* other = gtk_label_new("other");
    EXPECT_TRUE(fl_view_register_platform_view(view_, 7, label));
    // An id is given out once; the refused widget is not kept.
    g_object_ref_sink(other);
    EXPECT_FALSE(fl_view_register_platform_view(view_, 7, other));
    EXPECT_EQ(fl_view_get_platform_view(view_, 7), label);
    EXPECT_EQ(fl_view_get_platform_view(view_, 8), nullptr);

    // The application places it in its own tree; unregistering leaves it there.
    gtk_container_add(GTK_CONTAINER(view_), label);
    EXPECT_TRUE(fl_view_unregister_platform_view(view_, 7));
    EXPECT_FALSE(fl_view_unregister_platform_view(view_, 7));
    EXPECT_EQ(fl_view_get_platform_view(view_, 7), nullptr);
    EXPECT_EQ(gtk_widget_get_parent(label), GTK_WIDGET(view_));
    gtk_container_remove(GTK_CONTAINER(view_), label);
    EXPECT_EQ(label, nullptr);

    // The view's references go with the view.
    EXPECT_TRUE(fl_view_register_platform_view(view_, 9, other));
    g_object_add_weak_pointer(G_OBJECT(other), reinterpret_cast<gpointer*>(&other));
    g_object_unref(other);
    ASSERT_NE(other, nullptr);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_destroy(window_);
    EXPECT_EQ(other, nullptr);
}

struct ChildRun {
    int status = -1;
    std::string out;
    std::string err;
};

ChildRun runProbe(std::vector<std::string> args, const char* libraryEnv = nullptr, bool preload = false,
                  bool scope = false) {
    std::vector<char*> argv{const_cast<char*>(LAUNCH_PROBE)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    env = libraryEnv ? g_environ_setenv(env, FL_ENGINE_PROJECT_APP_LIBRARY_ENV, libraryEnv, TRUE)
                     : g_environ_unsetenv(env, FL_ENGINE_PROJECT_APP_LIBRARY_ENV);
    env = preload ? g_environ_setenv(env, "PROBE_PRELOAD", "1", TRUE) : g_environ_unsetenv(env, "PROBE_PRELOAD");
    env = scope ? g_environ_setenv(env, "PROBE_SCOPE", "1", TRUE) : g_environ_unsetenv(env, "PROBE_SCOPE");
    g_autofree gchar* out = nullptr;
    g_autofree gchar* err = nullptr;
    ChildRun run;
    GError* error = nullptr;
    int wait = 0;
    bool spawned = g_spawn_sync(nullptr, argv.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out, &err, &wait, &error);
    g_strfreev(env);
    EXPECT_TRUE(spawned) << (error ? error->message : "");
    g_clear_error(&error);
    if (spawned && WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
    run.out = out ? out : "";
    run.err = err ? err : "";
    return run;
}

TEST(ViewLaunch, LoadsTheLibraryOrExitsWithStatusOne) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";

    ChildRun ok = runProbe({"-", "a b", "c"}, TEST_APP_LIBRARY);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "2:a b|c\n");

    ChildRun noArgs = runProbe({TEST_APP_LIBRARY});
    EXPECT_EQ(noArgs.status, 0) << noArgs.err;
    EXPECT_EQ(noArgs.out, "0:\n");

    const std::string missing = "/nonexistent/lib/libappcore.so";
    ChildRun noLibrary = runProbe({missing});
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_NE(noLibrary.err.find("Cannot load the application library " + missing + ": "), std::string::npos)
        << noLibrary.err;
    EXPECT_NE(noLibrary.err.find("No such file"), std::string::npos) << noLibrary.err;

    // A library that loads but has no entry point.
    ChildRun noEntry = runProbe({EMBEDDING_LIBRARY});
    EXPECT_EQ(noEntry.status, 1);
    const std::string library = EMBEDDING_LIBRARY;
    EXPECT_NE(noEntry.err.find("The application library " + library + " has no entry point quillory_app_main"),
              std::string::npos)
        << noEntry.err;
}

// The library loads on a worker while the program starts, and its preload runs there before
// the entry; the entry still runs on the main thread, and a library that cannot load still
// ends the program with the loader's words.
TEST(ViewLaunch, APreloadedLibraryLoadsOnAWorkerAndStartsOnTheMainThread) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";

    ChildRun ok = runProbe({TEST_APP_LIBRARY, "a b"}, nullptr, true);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "1:a b\nloaded on a worker, preloaded on a worker, started on the main thread\n");

    const std::string missing = "/nonexistent/lib/libappcore.so";
    ChildRun noLibrary = runProbe({missing}, nullptr, true);
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_NE(noLibrary.err.find("Cannot load the application library " + missing + ": "), std::string::npos)
        << noLibrary.err;
}

// The preload opens the library through the loader module beside the embedding, so
// the library and its dependencies find their symbols there before the program's
// objects; opened by the launch alone, it finds the program's first.
TEST(ViewLaunch, APreloadedLibraryLooksUpItsSymbolsInItsOwnDependenciesFirst) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";

    ChildRun preloaded = runProbe({TEST_APP_LIBRARY, "x"}, nullptr, true, true);
    EXPECT_EQ(preloaded.status, 0) << preloaded.err;
    EXPECT_EQ(preloaded.out,
              "1:x\nloaded on a worker, preloaded on a worker, started on the main thread\n"
              "symbols from its own dependencies first\n");

    ChildRun launched = runProbe({TEST_APP_LIBRARY, "x"}, nullptr, false, true);
    EXPECT_EQ(launched.status, 0) << launched.err;
    EXPECT_EQ(launched.out, "1:x\nsymbols from the program first\n");
}

}  // namespace

namespace {

// Shows the view as its window's focus widget; the launch follows.
void showAsFocusWidget(GtkWidget* window, FlView* view) {
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_grab_focus(GTK_WIDGET(view));
    gtk_widget_show_all(window);
}

// Gives the view the application's widget; true once its first frame has come.
bool firstFrameWithContent(FlView* view) {
    int frames = 0;
    const gulong handler =
        g_signal_connect_swapped(view, "first-frame", G_CALLBACK(+[](int* count) { ++*count; }), &frames);
    GtkWidget* content = gtk_label_new("application");
    gtk_widget_show(content);
    gtk_container_add(GTK_CONTAINER(view), content);
    const bool drawn = pumpUntil([&] { return frames == 1; });
    g_signal_handler_disconnect(view, handler);
    return drawn;
}

}  // namespace

// The focused state the window's activation gives its focus widget is the view's from the
// launch: the application's widgets are styled with it once, not again when the window activates.
TEST_F(View, HasTheFocusedStateTheWindowsActivationGivesFromTheLaunch) {
    showAsFocusWidget(window_, view_);
    ASSERT_TRUE(pumpUntil([&] { return recordedArgs() != nullptr; }));
    if (gtk_window_is_active(GTK_WINDOW(window_))) GTEST_SKIP() << "the window was active at the launch";
    EXPECT_TRUE(viewHasFocusedState(view_));
    EXPECT_FALSE(gtk_widget_has_focus(GTK_WIDGET(view_)));

    sendFocus(window_, true);
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view_)));
    EXPECT_TRUE(viewHasFocusedState(view_));
    // The toolkit keeps it from here: no first frame takes it back.
    ASSERT_TRUE(firstFrameWithContent(view_));
    EXPECT_TRUE(viewHasFocusedState(view_));
    sendFocus(window_, false);
    EXPECT_FALSE(viewHasFocusedState(view_));
}

TEST_F(View, GivesBackTheFocusedStateIfTheWindowIsStillInactiveAtTheFirstFrame) {
    showAsFocusWidget(window_, view_);
    ASSERT_TRUE(pumpUntil([&] { return recordedArgs() != nullptr; }));
    if (gtk_window_is_active(GTK_WINDOW(window_))) GTEST_SKIP() << "the window was active at the launch";
    EXPECT_TRUE(viewHasFocusedState(view_));

    ASSERT_TRUE(firstFrameWithContent(view_));
    if (gtk_window_is_active(GTK_WINDOW(window_))) GTEST_SKIP() << "the window became active before the first frame";
    EXPECT_FALSE(viewHasFocusedState(view_));
    // A later activation gives it as usual.
    sendFocus(window_, true);
    EXPECT_TRUE(viewHasFocusedState(view_));
}
