// End-to-end tests of the quillory program: each starts bundle/quillory with a
// stand-in application library that writes down what it found.
#include "engine/embedding/fl_embedding.h"
#include "runner/generated_plugin_registrant.h"
#include "runner/my_application.h"
#include "testing/loop.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using testing_support::pumpUntil;

// The application class is linked in for the one case no started program can
// reach; that case never gets as far as registering plug-ins.
void fl_register_plugins(FlPluginRegistry*) {}

namespace {

// Looks at this process's own default display, which is null until GTK or GDK has opened one.
bool haveDisplay() { return gdk_display_get_default() != nullptr; }

// The default working directory of a start, because the program looks up its icon relative to
// where it runs.
std::string bundleDir() {
    g_autofree gchar* dir = g_path_get_dirname(QUILLORY_EXE);
    return dir;
}

// Deletes children before their directory, since a directory must be empty to be removed. The
// symlink test comes first because G_FILE_TEST_IS_DIR follows links: without it, a link to a
// directory would be entered and the files behind it deleted. A link is itself removed and its
// target stays, which matters for the bundle made of links to the real libraries.
void removeTree(const std::string& path) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK) && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
            while (const gchar* name = g_dir_read_name(dir)) removeTree(path + "/" + name);
            g_dir_close(dir);
        }
    }
    // g_remove takes files, links and empty directories alike, so one call ends every branch.
    g_remove(path.c_str());
}

// Owns a fresh directory for as long as the object lives. Copying is off because two owners would
// both delete the same tree.
class TempDir {
public:
    TempDir() {
        g_autofree gchar* made = g_dir_make_tmp("quillory-runner-XXXXXX", nullptr);
        path_ = made;
    }
    ~TempDir() { removeTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name = {}) const { return name.empty() ? path_ : path_ + "/" + name; }
    // Creates missing parents too and accepts a directory that is already there, so environment
    // can ask for the same XDG directories on every start.
    std::string makeDir(const std::string& name) const {
        std::string dir = path(name);
        g_mkdir_with_parents(dir.c_str(), 0700);
        return dir;
    }

private:
    std::string path_;
};

// What the stand-in application wrote: "key=value" lines, keys may repeat.
class Report {
public:
    // A file that cannot be read gives a report with no values and present() false; an empty but
    // readable file still counts as present.
    static Report read(const std::string& path) {
        Report report;
        g_autofree gchar* text = nullptr;
        if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return report;
        g_auto(GStrv) lines = g_strsplit(text, "\n", -1);
        for (gchar** line = lines; *line != nullptr; ++line) {
            // The first '=' splits the line, so a value may contain more of them: "a=b=c" becomes
            // key "a" and value "b=c". Lines without one, such as the empty piece after a final
            // newline, are skipped.
            const gchar* eq = strchr(*line, '=');
            if (eq == nullptr) continue;
            report.values_.emplace_back(std::string(*line, static_cast<size_t>(eq - *line)), std::string(eq + 1));
        }
        report.present_ = true;
        return report;
    }

    bool present() const { return present_; }
    // Returns the first value of a repeated key. For an absent key the result names it, so a
    // failed comparison shows what was missing; code that parses the value as a number has to
    // check present() first.
    std::string get(const std::string& key) const {
        for (const auto& [k, v] : values_) {
            if (k == key) return v;
        }
        return "<missing " + key + ">";
    }
    // Keeps the order of the file, which the argument test compares as a whole.
    std::vector<std::string> all(const std::string& key) const {
        std::vector<std::string> found;
        for (const auto& [k, v] : values_) {
            if (k == key) found.push_back(v);
        }
        return found;
    }

private:
    bool present_ = false;
    std::vector<std::pair<std::string, std::string>> values_;
};

// Describes one start. The tests fill it with designated initializers, which must follow the order
// of declaration: args, cwd, exe, env.
struct Start {
    std::vector<std::string> args{};
    std::string cwd = bundleDir();
    std::string exe = QUILLORY_EXE;
    // Variables to set (a value) or remove (none) on top of the test's own.
    std::vector<std::pair<std::string, std::optional<std::string>>> env{};
};

// A status of -1 means that no exit was recorded, for example because the program could not be
// spawned.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
    Report report;
};

// Turns a wait status into one number the way shells do: a normal exit gives its code, death by a
// signal gives 128 plus the signal, so SIGKILL (9) reads as 137. Anything else is -1.
int exitStatus(int wait) {
    if (WIFEXITED(wait)) return WEXITSTATUS(wait);
    return WIFSIGNALED(wait) ? 128 + WTERMSIG(wait) : -1;
}

// GoogleTest makes a new fixture object for every test, so the temporary directory and the report
// counter are private to one test and go away with it.
class RunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    }

    // The pointers lead into the strings of start, so start has to outlive the returned vector and
    // stay unchanged while it is in use. The closing null is what the spawn functions take as the
    // end.
    std::vector<char*> argv(Start& start) {
        std::vector<char*> argv{start.exe.data()};
        for (auto& a : start.args) argv.push_back(a.data());
        argv.push_back(nullptr);
        return argv;
    }

    // The child's environment: the stand-in application, a fresh report file,
    // and private user directories.
    GStrv environment(const Start& start, const std::string& reportPath) {
        // Works on a copy of this process's environment. Each g_environ call takes over the array
        // and may return a different one, hence the repeated assignment. The caller owns the
        // result; both callers hold it in a g_auto(GStrv).
        gchar** env = g_get_environ();
        env = g_environ_setenv(env, FL_ENGINE_PROJECT_APP_LIBRARY_ENV, TEST_APP_LIBRARY, TRUE);
        env = g_environ_setenv(env, "QUILLORY_TEST_REPORT", reportPath.c_str(), TRUE);
        // Cleared in case the test itself runs with it set; a start that wants it adds it again
        // through its env.
        env = g_environ_unsetenv(env, "QUILLORY_TEST_HOLD");
        // Without a session bus, registering the application would autolaunch
        // one (and an accessibility bus) that outlive the test.
        if (g_environ_getenv(env, "DBUS_SESSION_BUS_ADDRESS") == nullptr) {
            env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
        }
        // Keeps GTK's accessibility bridge from loading in the child.
        env = g_environ_setenv(env, "NO_AT_BRIDGE", "1", TRUE);
        for (const char* xdg : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            env = g_environ_setenv(env, xdg, tmp_.makeDir(xdg).c_str(), TRUE);
        }
        // Applied last, so a start can override or remove anything set above. The missing-library
        // test relies on this to take the application library variable out again.
        for (const auto& [name, value] : start.env) {
            env = value ? g_environ_setenv(env, name.c_str(), value->c_str(), TRUE)
                        : g_environ_unsetenv(env, name.c_str());
        }
        return env;
    }

    // Counts up for each start (report-1, report-2 and so on), so a repeated start cannot pick up
    // the report of the one before.
    std::string nextReportPath() { return tmp_.path("report-" + std::to_string(++runs_)); }

    // Starts the program and waits for it to end (the stand-in closes the window).
    // A display shared by many test programs now and then resets a new connection:
    // a start that could not reach it is made again.
    Outcome run(const Start& start) {
        Outcome result;
        // At most five starts, with 200 ms after each one that found no display. Any other
        // outcome, failures included, is returned at once, and after the fifth the last outcome
        // stands.
        for (int attempt = 0; attempt < 5; ++attempt) {
            result = runOnce(start);
            if (result.err.find("cannot open display") == std::string::npos) break;
            g_usleep(200'000);
        }
        return result;
    }

    // Takes its own copy of start because argv needs strings it can point into as mutable text,
    // while run reuses the original for the next attempt.
    Outcome runOnce(Start start) {
        std::string reportPath = nextReportPath();
        g_auto(GStrv) env = environment(start, reportPath);
        auto args = argv(start);
        g_autofree gchar* out = nullptr;
        g_autofree gchar* err = nullptr;
        g_autoptr(GError) error = nullptr;
        int wait = 0;
        Outcome result;
        // Blocks until the child has ended and both its output streams are closed, so the report
        // read below is no longer being written.
        bool spawned = g_spawn_sync(start.cwd.c_str(), args.data(), env, G_SPAWN_DEFAULT, nullptr, nullptr, &out,
                                    &err, &wait, &error);
        EXPECT_TRUE(spawned) << (error ? error->message : "");
        if (!spawned) return result;
        result.status = exitStatus(wait);
        result.out = out ? out : "";
        result.err = err ? err : "";
        result.report = Report::read(reportPath);
        return result;
    }

    TempDir tmp_;
    int runs_ = 0;
};

// Mirrors the blocks of fl_register_plugins, macro for macro. The test program has to be compiled
// with the same QUILLORY_HAVE_ definitions as the runner for the two lists to agree.
const std::vector<std::string>& expectedPlugins() {
    // The registrations the runner was built with, in their fixed order.
    static const std::vector<std::string> names = {
#ifdef QUILLORY_HAVE_IDENTITY_STORE_PLUGIN
        "IdentityStorePlugin",
#endif
#ifdef QUILLORY_HAVE_DROP_TARGET_PLUGIN
        "DropTargetPlugin",
#endif
#ifdef QUILLORY_HAVE_FILE_SELECTOR_PLUGIN
        "FileSelectorPlugin",
#endif
#ifdef QUILLORY_HAVE_WEB_VIEW_PLUGIN
        "WebViewPlugin",
#endif
#ifdef QUILLORY_HAVE_SONVELLE_PLUGIN
        "SonvellePlugin",
#endif
#ifdef QUILLORY_HAVE_CLIPBOARD_PLUGIN
        "ClipboardPlugin",
#endif
#ifdef QUILLORY_HAVE_AUDIO_RECORDER_PLUGIN
        "AudioRecorderPlugin",
#endif
#ifdef QUILLORY_HAVE_URL_LAUNCHER_PLUGIN
        "UrlLauncherPlugin",
#endif
    };
    return names;
}

// Puts commas between items: {"a", "b"} gives "a,b", and an empty list gives "".
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ",") + item;
    return text;
}

// The font files in the program's bundle, in name order.
std::string bundleFontNames() {
    g_autofree gchar* bundle = g_path_get_dirname(QUILLORY_EXE);
    g_autofree gchar* fonts = g_build_filename(bundle, "data", "fonts", nullptr);
    std::vector<std::string> names;
    if (GDir* dir = g_dir_open(fonts, 0, nullptr)) {
        for (const gchar* name = g_dir_read_name(dir); name != nullptr; name = g_dir_read_name(dir)) {
            // The same two suffixes that add_bundle_fonts accepts. Sorting bare names gives its
            // order too, because the paths it sorts share one directory prefix.
            if (g_str_has_suffix(name, ".ttf") || g_str_has_suffix(name, ".otf")) names.emplace_back(name);
        }
        g_dir_close(dir);
    }
    std::sort(names.begin(), names.end());
    return joined(names);
}

// my_application_local_command_line copies argv from its second entry on and parses no options
// itself. The three cases are plain words, no arguments at all, and a mix of an option, a space
// and an empty string.
TEST_F(RunnerTest, HandsOnlyTheArgumentsAfterTheProgramName) {
    // Options are the application's too: the toolkit must not eat "--help".
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a", "b"}, std::vector<std::string>{}, std::vector<std::string>{"--help", "two words", ""}}) {
        SCOPED_TRACE(joined(args));
        Outcome r = run({.args = args});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(r.report.present()) << r.err;
        EXPECT_EQ(r.report.get("argc"), std::to_string(args.size()));
        // Comparing whole vectors checks order and content together. The empty last argument must
        // arrive as an "arg=" line with nothing after the sign, not be dropped.
        EXPECT_EQ(r.report.all("arg"), args);
    }
}

// Follows my_application_activate from end to end: title, default size, renderer setting, focus
// and plug-in order each come from a call made there, and the icon from the first-frame handler.
TEST_F(RunnerTest, OpensOneWindowHostingTheViewWithThePluginsRegisteredInOrder) {
    Outcome r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.report.present()) << r.err;
    // Xvfb runs no window manager: the plain title applies.
    EXPECT_EQ(r.report.get("title"), "quillory");
    EXPECT_EQ(r.report.get("titlebar"), "none");
    EXPECT_EQ(r.report.get("default_size"), "1280x720");
    EXPECT_EQ(r.report.get("size"), "1280x720");
    EXPECT_EQ(r.report.get("icon"), "128x128");
    EXPECT_EQ(r.report.get("alternative_renderer"), "0");
    EXPECT_EQ(r.report.get("view_has_focus"), "1");
    EXPECT_EQ(r.report.get("plugins"), joined(expectedPlugins()));
    // WebKit, FFmpeg and PulseAudio wait for their plug-in's first call.
    EXPECT_EQ(r.report.get("heavy_libraries"), "");
    // The bundle's fonts (the icon fonts), each once, in name order, before the first text.
    EXPECT_EQ(r.report.get("application_fonts"), bundleFontNames());
    // Without this, a bundle with no fonts would pass the comparison above with two empty strings.
    EXPECT_NE(r.report.get("application_fonts"), "");
}

// The icon path is relative, so changing the working directory of the start is enough to swap the
// logo, while the program and its libraries stay those of the real bundle.
TEST_F(RunnerTest, TakesTheIconFromTheWorkingDirectoryAndIsSilentWithoutIt) {
    struct Case {
        const char* name;
        std::optional<std::string> logo;  // the file's contents; none: no data/ at all
        const char* icon;
    };
    g_autofree gchar* logo = nullptr;
    gsize logoLength = 0;
    ASSERT_TRUE(g_file_get_contents(SOURCE_LOGO, &logo, &logoLength, nullptr));
    // One case for each way the load can go: the file is absent, the file is there but cannot be
    // decoded, and the file is good.
    const Case cases[] = {
        {"no data folder", std::nullopt, "none"},
        {"not an image", std::string("not a PNG"), "none"},
        {"the logo", std::string(logo, logoLength), "128x128"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The distance from the start of the array is the index, giving cwd-0, cwd-1 and cwd-2.
        // This works because c is a reference into cases; a copy would have an unrelated address.
        std::string name = "cwd-" + std::to_string(&c - cases);
        std::string cwd = tmp_.makeDir(name);
        if (c.logo) {
            std::string images = tmp_.makeDir(name + "/data/assets/images");
            ASSERT_TRUE(g_file_set_contents((images + "/logo_small.png").c_str(), c.logo->data(),
                                            static_cast<gssize>(c.logo->size()), nullptr));
        }
        Outcome r = run({.cwd = cwd});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.report.get("icon"), c.icon);
        EXPECT_EQ(r.out, "");
        // Even a toolkit warning would show up here, so this also checks that the load error is
        // dropped rather than printed.
        EXPECT_EQ(r.err, "");
    }
}

// Claims the display for a window manager of the given name, the way one
// announces itself (a check window named on the root window).
class FakeWindowManager {
public:
    // The name must be a string that outlives the call only, as the server keeps its own copy. The
    // display connection is borrowed and has to outlive this object.
    FakeWindowManager(Display* display, const char* name) : display_(display) {
        Window root = DefaultRootWindow(display_);
        // A tiny window outside the screen that is not mapped; it exists just to carry properties.
        window_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
        Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        // The check window points at itself as well as being named by the root window. Clients
        // compare the two to tell a live window manager from a property left behind by one that
        // has gone.
        XChangeProperty(display_, window_, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&window_), 1);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                        XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name), static_cast<int>(strlen(name)));
        // Set on the root last, so a client that follows it finds a window that already has its
        // name.
        XChangeProperty(display_, root, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&window_), 1);
        // Waits until the server has handled the requests. The program started next uses another
        // connection and could otherwise look before the claim is there.
        XSync(display_, False);
    }
    ~FakeWindowManager() {
        // The root property goes before the window, so it does not point at a destroyed window in
        // between.
        XDeleteProperty(display_, DefaultRootWindow(display_), XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False));
        XDestroyWindow(display_, window_);
        XSync(display_, False);
    }
    FakeWindowManager(const FakeWindowManager&) = delete;
    FakeWindowManager& operator=(const FakeWindowManager&) = delete;

private:
    Display* display_;
    Window window_;
};

// A connection of the test's own, apart from GDK's. The display stays null if it cannot be opened,
// so users check it first.
struct XConnection {
    Display* display = XOpenDisplay(nullptr);
    ~XConnection() {
        if (display) XCloseDisplay(display);
    }
};

TEST_F(RunnerTest, ShowsAHeaderBarOnlyUnderGnomeShellOnX11) {
    XConnection x;
    ASSERT_NE(x.display, nullptr);
    struct Case {
        const char* windowManager;  // none: no window manager
        bool headerBar;
    };
    // The runner compares the name with exactly "GNOME Shell", so both an absent name and any
    // other one lead to the plain title.
    for (const Case& c : {Case{nullptr, false}, Case{"Openbox", false}, Case{"GNOME Shell", true}}) {
        SCOPED_TRACE(c.windowManager ? c.windowManager : "no window manager");
        // Lives for one pass of the loop, so each claim is withdrawn before the next case starts.
        // It is also gone before x closes the connection it borrows.
        std::optional<FakeWindowManager> wm;
        if (c.windowManager) wm.emplace(x.display, c.windowManager);
        Outcome r = run({});
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.headerBar) {
            EXPECT_EQ(r.report.get("titlebar"), "header_bar");
            EXPECT_EQ(r.report.get("header_bar_title"), "quillory");
            EXPECT_EQ(r.report.get("header_bar_close_button"), "1");
            EXPECT_EQ(r.report.get("header_bar_visible"), "1");
        } else {
            EXPECT_EQ(r.report.get("titlebar"), "none");
            EXPECT_EQ(r.report.get("title"), "quillory");
        }
    }
}

TEST_F(RunnerTest, NumbersUseTheDecimalPointUnderADecimalCommaLocale) {
    // A private German locale, so the test does not depend on what the machine has built.
    std::string locales = tmp_.makeDir("locales");
    std::string target = locales + "/de_DE.UTF-8";
    // An output name with a slash in it makes localedef write to that directory instead of the
    // system's locale archive, so no special rights are needed.
    gchar* localedef[] = {const_cast<gchar*>("localedef"), const_cast<gchar*>("-i"), const_cast<gchar*>("de_DE"),
                          const_cast<gchar*>("-f"), const_cast<gchar*>("UTF-8"), target.data(), nullptr};
    int wait = 0;
    g_autofree gchar* localedefErr = nullptr;
    ASSERT_TRUE(g_spawn_sync(nullptr, localedef, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                             &localedefErr, &wait, nullptr));
    ASSERT_EQ(exitStatus(wait), 0) << localedefErr;

    // LOCPATH tells glibc where to find the private locale, and LC_ALL selects it for every
    // category, overriding whatever the test inherited.
    Outcome r = run({.env = {{"LOCPATH", locales}, {"LC_ALL", "de_DE.UTF-8"}}});
    ASSERT_EQ(r.status, 0) << r.err;
    // The locale did take effect; only the numeric category is back to C.
    EXPECT_EQ(r.report.get("lc_time"), "de_DE.UTF-8");
    EXPECT_EQ(r.report.get("lc_numeric"), "C");
    // With the German numeric category still in force this would print as "1,5".
    EXPECT_EQ(r.report.get("number"), "1.5");
}

// Sends what a window manager sends when the user closes the window.
void closeWindow(Display* display, Window window) {
    // The message is of type WM_PROTOCOLS with WM_DELETE_WINDOW as its first value. It asks the
    // program to close the window itself, so its normal shutdown runs, unlike destroying the
    // window from outside.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Pushes the request out now, since the caller goes on to wait for a process and may make no
    // further X call.
    XFlush(display);
}

// Gives no value when the window does not carry the property.
std::optional<long> windowPid(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<long> pid;
    // Asks for one 32-bit unit. Xlib hands back format 32 data as an array of long, even where
    // long has 64 bits, which is why the value is read through a long pointer.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 1) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data) XFree(data);
    return pid;
}

// Starts the programs directly instead of through run, which would wait for the first to end
// before making the second.
TEST_F(RunnerTest, TwoStartsRunAsTwoProcessesEachWithItsOwnWindow) {
    // A private session bus: a unique application would hand the second start to the first.
    // (Bringing it up unsets DISPLAY, which the starts still need.)
    std::string display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    g_setenv("DISPLAY", display.c_str(), TRUE);
    XConnection x;
    ASSERT_NE(x.display, nullptr);

    struct Child {
        GPid pid = 0;
        std::string reportPath;
        Report report;
        int status = -1;
    };
    Child children[2];
    for (Child& child : children) {
        Start start{.env = {{"QUILLORY_TEST_HOLD", "1"}}};
        child.reportPath = nextReportPath();
        g_auto(GStrv) env = environment(start, child.reportPath);
        auto args = argv(start);
        g_autoptr(GError) error = nullptr;
        // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would detach the child, and waitpid below could
        // not collect its status.
        ASSERT_TRUE(g_spawn_async(start.cwd.c_str(), args.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                  &child.pid, &error))
            << error->message;
    }
    // Polls without blocking. Once a status is stored the child is not waited for again, because a
    // process can be collected just once; later calls answer from the stored value.
    auto exited = [](Child& child) {
        int wait = 0;
        if (child.status < 0 && waitpid(child.pid, &wait, WNOHANG) == child.pid) child.status = exitStatus(wait);
        return child.status >= 0;
    };
    for (Child& child : children) {
        // Also stops when the child ends early, so a crash does not use up the full 30 seconds.
        EXPECT_TRUE(pumpUntil([&] { return exited(child) || g_file_test(child.reportPath.c_str(), G_FILE_TEST_EXISTS); },
                              std::chrono::seconds(30)));
        child.report = Report::read(child.reportPath);
    }
    for (Child& child : children) {
        EXPECT_EQ(child.status, -1) << "ended before closing its window";
        EXPECT_EQ(child.report.get("pid"), std::to_string(child.pid));
        // Without a report, get would return its "<missing xid>" text, on which stoul throws; "0"
        // stands in for it.
        Window window = std::stoul(child.report.present() ? child.report.get("xid") : "0");
        XWindowAttributes attributes{};
        ASSERT_NE(XGetWindowAttributes(x.display, window, &attributes), 0);
        EXPECT_EQ(attributes.map_state, IsViewable);
        EXPECT_EQ(windowPid(x.display, window), std::optional<long>(child.pid));
    }
    EXPECT_NE(children[0].report.get("xid"), children[1].report.get("xid"));

    // Closing a window ends its own process, and only that one.
    closeWindow(x.display, std::stoul(children[0].report.get("xid")));
    EXPECT_TRUE(pumpUntil([&] { return exited(children[0]); }, std::chrono::seconds(30)));
    EXPECT_EQ(children[0].status, 0);
    // The second child must still be running at this point: a shared process would have ended or
    // lost both windows together.
    EXPECT_FALSE(exited(children[1]));
    closeWindow(x.display, std::stoul(children[1].report.get("xid")));
    EXPECT_TRUE(pumpUntil([&] { return exited(children[1]); }, std::chrono::seconds(30)));
    EXPECT_EQ(children[1].status, 0);

    // Any child still running after a failed expectation is killed and collected, so it does not
    // outlive the test.
    for (Child& child : children) {
        if (child.status < 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
    }
    g_test_dbus_down(bus);
    g_object_unref(bus);
    g_setenv("DISPLAY", display.c_str(), TRUE);
}

TEST_F(RunnerTest, EndsWithStatusOneWhenTheApplicationLibraryIsMissing) {
    // A bundle with every library but the application's.
    std::string libs = tmp_.makeDir("bundle/lib");
    std::string bundleLib = bundleDir() + "/lib";
    GDir* dir = g_dir_open(bundleLib.c_str(), 0, nullptr);
    ASSERT_NE(dir, nullptr);
    while (const gchar* name = g_dir_read_name(dir)) {
        // The other libraries are linked, so the program itself can start and the failure is
        // narrowed to this one.
        if (g_strcmp0(name, "libappcore.so") == 0) continue;
        ASSERT_EQ(symlink((bundleLib + "/" + name).c_str(), (libs + "/" + name).c_str()), 0);
    }
    g_dir_close(dir);
    std::string exe = tmp_.path("bundle/quillory");
    g_autofree gchar* program = nullptr;
    gsize length = 0;
    // The program is copied rather than linked, so that the directory it really lies in is the
    // temporary bundle; the message expected below names the library under that bundle.
    ASSERT_TRUE(g_file_get_contents(QUILLORY_EXE, &program, &length, nullptr));
    ASSERT_TRUE(g_file_set_contents(exe.c_str(), program, static_cast<gssize>(length), nullptr));
    // g_file_set_contents creates a file without execute permission, so it has to be added before
    // the start.
    ASSERT_EQ(g_chmod(exe.c_str(), 0700), 0);

    Outcome r = run({.cwd = tmp_.path("bundle"), .exe = exe, .env = {{FL_ENGINE_PROJECT_APP_LIBRARY_ENV, std::nullopt}}});
    EXPECT_EQ(r.status, 1);
    // The comparison stops after the colon, since the text that follows comes from the system's
    // loader and varies.
    EXPECT_NE(r.err.find("Cannot load the application library " + libs + "/libappcore.so: "), std::string::npos)
        << r.err;
    EXPECT_FALSE(r.report.present());
}

TEST(AppCore, ShowsTheRootViewInTheView) {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    g_autoptr(FlEngineProject) project = fl_engine_project_new();
    fl_engine_project_set_application_library_path(project, APPCORE_LIBRARY);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    FlView* view = fl_view_new(project);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    // The root widget appears while the main loop runs, so the loop is pumped until the view has a
    // child.
    ASSERT_TRUE(pumpUntil([&] { return gtk_bin_get_child(GTK_BIN(view)) != nullptr; }));
    GtkWidget* root = gtk_bin_get_child(GTK_BIN(view));
    EXPECT_STREQ(gtk_widget_get_name(root), "quillory_app");
    EXPECT_TRUE(gtk_widget_get_visible(root));
    EXPECT_TRUE(GTK_IS_BOX(root));
    gtk_widget_destroy(window);
}

// Runs the application class in this process: the test has to hold the object path on the very
// connection the application will use, which a separate program could not share.
TEST(MyApplicationRegistration, AFailureIsLoggedAndEndsWithStatusOneWithoutAWindow) {
    // The application's object path is taken on the session bus connection, so registering fails.
    std::string display = g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "";
    const std::string sessionBus = g_getenv("DBUS_SESSION_BUS_ADDRESS") ? g_getenv("DBUS_SESSION_BUS_ADDRESS") : "";
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);
    // GLib keeps one shared connection per bus type, so the application gets this same one when it
    // registers.
    GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(connection, nullptr);
    g_autoptr(GSimpleActionGroup) actions = g_simple_action_group_new();
    // The path is the application id with its dots turned into slashes, "com.quillory.app" to
    // "/com/quillory/app". GApplication exports its own actions there, and a second export of that
    // interface on one connection is refused.
    guint exported =
        g_dbus_connection_export_action_group(connection, "/com/quillory/app", G_ACTION_GROUP(actions), nullptr);
    ASSERT_NE(exported, 0u);

    std::vector<std::string> warnings;
    // Collects warnings of the default log domain into the vector passed as user data; the lambda
    // captures nothing because GLib takes a plain function pointer.
    guint handler = g_log_set_handler(
        nullptr, G_LOG_LEVEL_WARNING,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer out) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(message);
        },
        &warnings);
    MyApplication* app = my_application_new();
    char program[] = "quillory";
    char argument[] = "a";
    char* argv[] = {program, argument, nullptr};
    // The command line handler fails to register, sets status 1 and returns before activating, so
    // no window is made.
    int status = g_application_run(G_APPLICATION(app), 2, argv);
    g_log_remove_handler(nullptr, handler);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(warnings.size(), 1u);
    // rfind with position 0 can match just at the start, which makes it a test for the prefix.
    for (const std::string& warning : warnings) EXPECT_EQ(warning.rfind("Failed to register: ", 0), 0u) << warning;
    // GTK represents an empty window list as a null pointer.
    EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(app)), nullptr);
    g_object_unref(app);

    g_dbus_connection_unexport_action_group(connection, exported);
    // What an earlier test started in this process (the plug-ins of a view)
    // keeps a hold on the shared connection, so waiting for it to go
    // (g_test_dbus_down, also run when the bus object is freed) only runs into
    // GLib's 30 s limit: the bus is stopped under it and its object left.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    g_object_unref(connection);
    g_test_dbus_stop(bus);
    // Bringing up the test bus changed both variables for the whole process, so they are put back
    // for tests that run later.
    g_setenv("DISPLAY", display.c_str(), TRUE);
    // An address that was unset before is removed rather than left empty, because environment
    // decides by its presence whether to add "disabled:".
    if (sessionBus.empty()) {
        g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    } else {
        g_setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.c_str(), TRUE);
    }
}

}  // namespace
