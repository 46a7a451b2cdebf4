// Records a tone through the plug-in until it is killed. After each answered
// append it writes, to the descriptor given, the PCM bytes taken so far (an
// int64), so the parent knows what reached the worker before the kill.
//
//   sonvelle_crash_child <capture path> <progress fd>
#include "plugins/sonvelle/client/sonvelle.h"
#include "plugins/sonvelle/src/sonvelle_plugin_object.h"
#include "plugins/sonvelle/src/tests/tone.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

template <typename T>
void wait(const engine::Future<T>& future) {
    while (!future.isDone()) g_main_context_iteration(nullptr, TRUE);
    future.value();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string path = argv[1];
    const int progress = std::atoi(argv[2]);
    // As in the application: the main thread owns the default context.
    g_main_context_acquire(g_main_context_default());
    FlBinaryMessenger* platform = nullptr;
    FlBinaryMessenger* app = nullptr;
    fl_binary_messenger_new_pair(&platform, &app);
    sonvelle::native::register_on_messenger(platform);
    sonvelle::MethodChannelSonvelle client(app);
    wait(client.start(path, sonvelle_test::kRate, 1, 64000));
    // Ends by itself after two minutes of audio should the parent never kill it.
    for (int64_t taken = 0; taken < int64_t{120} * sonvelle_test::kRate * 2;) {
        auto pcm = sonvelle_test::tonePcm(taken / 2, sonvelle_test::kChunkBytes / 2);
        wait(client.appendPcm(pcm));
        taken += static_cast<int64_t>(pcm.size());
        if (write(progress, &taken, sizeof taken) != sizeof taken) return 3;
    }
    return 4;
}
