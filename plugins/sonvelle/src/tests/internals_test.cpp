// The plug-in's code linked in and registered straight on a messenger, for
// what the channels cannot show: dispose, orphan names, path normalisation
// and directory syncs. Its own program: the implementation library, once
// opened, would bring a second copy of the same types.
#include "plugins/sonvelle/src/durability.h"
#include "plugins/sonvelle/src/protocol.h"
#include "plugins/sonvelle/src/sonvelle_plugin_object.h"
#include "plugins/sonvelle/src/tasks.h"
#include "plugins/sonvelle/src/tests/harness.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace sonvelle_test {
namespace {

using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

class DirectPluginHarness : public PluginHarness {
protected:
    void registerPlugin(FlPluginRegistrar* registrar) override {
        sonvelle::native::register_on_messenger(fl_plugin_registrar_get_messenger(registrar));
    }
};

// In the running application the plug-in goes only once the channel lets
// go of it, which waits for the calls in flight; dispose is driven directly here.
TEST(PluginDispose, AnswersEveryQueuedCallAndRelaysTheClosingLines) {
    char pattern[] = "/tmp/sonvelle-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    FlBinaryMessenger* platform = nullptr;
    FlBinaryMessenger* app = nullptr;
    fl_binary_messenger_new_pair(&platform, &app);
    auto* plugin = SONVELLE_PLUGIN(g_object_ref(sonvelle::native::register_on_messenger(platform)));
    engine::MethodChannel channel(sonvelle::kMethodChannelName, app);
    std::vector<std::string> lines;
    sonvelle::MethodChannelSonvelle client(app);
    auto subscription = client.logs().listen(
        [&](const sonvelle::NativeEncoderLog& log) { lines.push_back(log.message); });

    {
        const std::string fifo = dir + "/pipe.aac";
        Blocker blocker(fifo);
        std::vector<engine::Future<Value>> answers = {
            channel.invokeMethod("start", captureArgs(fifo)),
            channel.invokeMethod("append", Value::uint8List(tonePcm(0, 2 * kRate))),
            channel.invokeMethod("resume"),
            channel.invokeMethod("append", Value::map()),
            channel.invokeMethod("append", Value::uint8List(tonePcm(0, 100))),
        };
        // The calls reach the plug-in and wait behind the blocked append.
        pumpUntilIdle();
        EXPECT_FALSE(answers[1].isDone());

        std::atomic<bool> done{false};
        std::thread reader([&] {
            while (!done) {
                blocker.waitReadable();
                if (blocker.drain()) break;
            }
        });
        g_object_run_dispose(G_OBJECT(plugin));
        done = true;
        reader.join();
        ASSERT_TRUE(pumpUntil([&] {
            return std::all_of(answers.begin(), answers.end(), [](const auto& a) { return a.isDone(); });
        }));
        EXPECT_TRUE(answers[0].value().isNull());
        EXPECT_TRUE(answers[1].value().isNull());
        EXPECT_TRUE(answers[2].value().isNull());
        try {
            answers[3].value();
            ADD_FAILURE() << "expected a refusal";
        } catch (const engine::PlatformException& e) {
            EXPECT_EQ(e.message(), "append requires Uint8List");
        }
        EXPECT_TRUE(answers[4].value().isNull());
        // The capture left open is closed by dispose, and the listening application hears of it.
        pumpUntilIdle();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.rfind("closed capture on plugin dispose: " + fifo + " frames=", 0) == 0;
        }));
    }

    // A second dispose does nothing; a call after it finds no plug-in behind the channel.
    g_object_run_dispose(G_OBJECT(plugin));
    EXPECT_THROW(runUntilComplete(channel.invokeMethod("pause")), engine::MissingPluginException);

    subscription.cancel();
    fl_binary_messenger_shutdown(platform);
    pumpUntilIdle();
    g_object_unref(plugin);
    g_object_unref(platform);
    g_object_unref(app);
    std::filesystem::remove_all(dir);
}

TEST(OrphanNames, FollowTheCapturePathsDirectoryStemAndExtension) {
    using sonvelle::native::orphan_candidates;
    auto names = orphan_candidates("/data/rec/capture.aac");
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names[0], "/data/rec/capture.orphan.aac");
    EXPECT_EQ(names[1], "/data/rec/capture.orphan1.aac");
    EXPECT_EQ(names[99], "/data/rec/capture.orphan99.aac");
    EXPECT_EQ(orphan_candidates("rec")[0], "rec.orphan");
    EXPECT_EQ(orphan_candidates("rec")[1], "rec.orphan1");
    EXPECT_EQ(orphan_candidates("/d/.aac")[0], "/d/.orphan.aac");
    EXPECT_EQ(orphan_candidates("/d.x/a.b.aac")[2], "/d.x/a.b.orphan2.aac");
}

TEST(NormalizePath, IsLexicalAndAbsolute) {
    using sonvelle::native::normalize_path;
    std::string cwd = std::filesystem::current_path().string();
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"/a/./x/../b.aac", "/a/b.aac"}, {"/../x", "/x"},       {"/", "/"},
        {"//a//b/", "/a/b"},             {"/a/b/../..", "/"},   {"a/./b//c/../d", cwd + "/a/b/d"},
        {"", cwd == "/" ? "/" : cwd},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_path(c.in), c.out) << c.in;
}

TEST_F(DirectPluginHarness, SyncsTheDirectoryAfterCreatingMovingAndSealing) {
    using sonvelle::native::directory_sync_count;
    const std::string p = path("durable.aac");
    int64_t before = directory_sync_count();
    call("start", captureArgs(p));
    EXPECT_EQ(directory_sync_count(), before + 1);
    int64_t position = 0;
    appendTone(0.3, &position);
    call("finalizePath", finalizeArgs(p, p));
    EXPECT_EQ(directory_sync_count(), before + 2);
    // Over existing audio: once for the move, once for the new file.
    call("start", captureArgs(p));
    EXPECT_EQ(directory_sync_count(), before + 4);
    call("cancel");
}

}  // namespace
}  // namespace sonvelle_test
