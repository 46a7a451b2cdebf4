/*
 * Runs a pulseaudio process of its own in a new temporary folder and ends it with the object. The
 * constructor either leaves a running server behind pid_ or puts the reason in unavailable_, so a
 * caller asks unavailable() before it connects. Home, runtime folder, socket and log all lie under
 * dir_, which the destructor deletes after the process has ended. A pid_ above zero means a child
 * that still has to be waited for.
 */
#include "testing/sound_server.h"

#include "testing/loop.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <vector>

namespace testing_support {

namespace {

// An empty name means the constructor gave up before it had a folder. A link to a folder is
// removed as a link, so the deletion does not follow it out of the tree.
void removeTree(const std::string& dir) {
    if (dir.empty()) return;
    g_autoptr(GDir) handle = g_dir_open(dir.c_str(), 0, nullptr);
    if (handle) {
        while (const char* name = g_dir_read_name(handle)) {
            std::string path = dir + "/" + name;
            if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) && !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK)) {
                removeTree(path);
            } else {
                g_remove(path.c_str());
            }
        }
    }
    // Takes an empty folder only, hence after the contents.
    g_rmdir(dir.c_str());
}

}  // namespace

SoundServer& SoundServer::instance() {
    static SoundServer server;
    return server;
}

SoundServer::SoundServer() {
    g_autofree gchar* program = g_find_program_in_path("pulseaudio");
    if (program == nullptr) {
        unavailable_ = "pulseaudio is not installed";
        return;
    }
    g_autofree gchar* dir = g_dir_make_tmp("recorder-test-XXXXXX", nullptr);
    dir_ = dir;
    for (const char* sub : {"/home", "/run"}) g_mkdir((dir_ + sub).c_str(), 0700);
    socket_ = dir_ + "/socket";
    const std::string log = dir_ + "/server.log";
    std::vector<std::string> args = {
        program, "--daemonize=no", "-n", "--exit-idle-time=-1", "--disallow-exit", "--system=false",
        "--use-pid-file=false", "--disable-shm=true", "--log-target=file:" + log,
        "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1",
        "-L", "module-sine-source source_name=sine rate=48000 frequency=440"};
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "HOME", (dir_ + "/home").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), TRUE);
    env = g_environ_setenv(env, "XDG_CONFIG_HOME", (dir_ + "/home").c_str(), TRUE);
    // No session bus and no display to start one through: two servers would share it and clash.
    env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir_ + "/no-bus").c_str(), TRUE);
    env = g_environ_unsetenv(env, "DISPLAY");
    // Told of another server, it would take that one as already running and quit.
    env = g_environ_unsetenv(env, "PULSE_SERVER");
    GError* error = nullptr;
    GPid pid = 0;
    // Without DO_NOT_REAP_CHILD the waitpid calls in this class could not see the server end.
    if (!g_spawn_async(nullptr, argv.data(), env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error)) {
        unavailable_ = std::string("cannot start pulseaudio: ") + error->message;
        g_error_free(error);
        g_strfreev(env);
        return;
    }
    g_strfreev(env);
    pid_ = pid;
    // Ready once its socket takes connections; a server that cannot start
    // exits, so the wait ends on either. The limit only guards against a hang:
    // on a loaded machine the start alone can take many seconds.
    bool exited = false;
    const bool up = pumpUntil(
        [&] {
            if (accepts()) return true;
            // With WNOHANG this gives 0 while the server runs, and its pid once it has ended,
            // which also reaps it.
            exited = waitpid(pid_, nullptr, WNOHANG) == pid_;
            return exited;
        },
        std::chrono::seconds(120));
    if (!up || exited) {
        g_autofree gchar* text = nullptr;
        g_file_get_contents(log.c_str(), &text, nullptr, nullptr);
        // A reaped pid may go to another process, so stop() must not signal it. After a mere
        // timeout pid_ stays set and stop() still ends the server.
        if (exited) pid_ = 0;
        unavailable_ = std::string("pulseaudio did not come up") + (exited ? " (it exited)" : "") + ": " +
                       (text ? text : "no log");
    }
}

SoundServer::~SoundServer() {
    stop();
    removeTree(dir_);
}

std::string SoundServer::log() const {
    g_autofree gchar* text = nullptr;
    g_file_get_contents((dir_ + "/server.log").c_str(), &text, nullptr, nullptr);
    return text ? text : "";
}

// Blocks until the child is gone, so the destructor deletes no folder still in use. A second call
// finds pid_ at 0 and does nothing.
void SoundServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
}

bool SoundServer::accepts() const {
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(socket_.c_str());
    g_autoptr(GSocket) socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr);
    return socket && g_socket_connect(socket, address, nullptr, nullptr);
}

}  // namespace testing_support
