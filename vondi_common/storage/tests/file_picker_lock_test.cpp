// The one-dialog lock over a scripted file selector plug-in.
#include "vondi_common/storage/file_picker_lock.h"

#include "engine/async/clock.h"
#include "engine/async/task_scope.h"
#include "engine/embedding/method_channel.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "testing/loop.h"
#include "vondi_common/logging/app_logging_service.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <fstream>
#include <string>

using namespace vondi;
using testing_support::ScriptedFileSelector;

namespace {

// Runs the real FileSelector against the scripted plug-in's messenger, so a test judges the lock
// by two things: the calls the plug-in recorded and the records in the log buffer.
class FilePickerLockTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    ScriptedFileSelector plugin;
    std::shared_ptr<AppLoggingService> logs = std::make_shared<AppLoggingService>();
    // Holds the log service that was installed before the test, so that TearDown can put it back.
    std::shared_ptr<AppLoggingService> previousLogs;

    void SetUp() override {
        previousLogs = AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(plugin.messenger()));
    }
    void TearDown() override {
        // The selector is static state that outlives the fixture. Left in place, it would keep
        // using the messenger of a plug-in that is destroyed with this test.
        FilePickerLock::setSelectorForTesting(nullptr);
        AppLoggingService::replaceInstanceForTesting(previousLogs);
    }

    template <typename T>
    T settle(const engine::Future<T>& future) {
        return testing_support::settleOnVirtualClock(*clock, future);
    }
    // The records with this message, as logged.
    std::vector<Json> records(const std::string& message) const {
        // Copies the matches in logging order, which is why the tests can tie index 0 to the
        // earlier request.
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("message", "") == message) out.push_back(record);
        }
        return out;
    }
    // Properties sit beside the record's own fields; one named like a field gets a "prop_" prefix.
    static std::string property(const Json& record, const std::string& key) {
        // The prefixed name is tried first because a plain lookup can hit the record's own field.
        // For the native failure, "message" alone would give "File picker native failure", while
        // "prop_message" holds "bad filter".
        return record.value("prop_" + key, record.value(key, "<missing>"));
    }
};

// Covers both ways a dialog can end. With nothing scripted the plug-in's answer counts as a
// cancel, which is a null pointer for a single pick and an empty list for a multiple one.
TEST_F(FilePickerLockTest, CancelledDialogGivesNoneAndAChoiceGivesTheFile) {
    EXPECT_EQ(settle(FilePickerLock::pickFile(FilePickerType::image)), nullptr);
    EXPECT_TRUE(settle(FilePickerLock::pickFiles(FilePickerType::custom, std::vector<std::string>{"pdf"})).empty());
    auto closed = records("File picker closed without selecting files");
    ASSERT_EQ(closed.size(), 2u);
    EXPECT_EQ(property(closed[0], "platform"), "linux");
    // The duration is read from the virtual clock, which has not moved yet, so it is exactly zero.
    EXPECT_EQ(property(closed[0], "durationMs"), "0");

    gchar* dir = g_dir_make_tmp("picker-XXXXXX", nullptr);
    const std::string path = std::string(dir) + "/brand.logo.png";
    // The temporary stream is destroyed at the end of this statement, so the nine bytes are on
    // disk before the dialog returns the path.
    std::ofstream(path, std::ios::binary) << "png bytes";
    // The user takes a while to choose.
    plugin.script(ScriptedFileSelector::held());
    auto picking = FilePickerLock::pickFile(FilePickerType::image);
    testing_support::pumpUntil([&] { return plugin.heldCount() == 1; });
    // Advanced only once the plug-in holds the call, so the whole 1250 ms falls while the dialog
    // is open and turns up unchanged as durationMs below.
    clock->advance(std::chrono::milliseconds(1250));
    plugin.answerHeld(ScriptedFileSelector::selected({path}));
    PlatformFilePtr file = settle(picking);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->name(), "brand.logo.png");
    EXPECT_EQ(file->path(), path);
    EXPECT_EQ(settle(file->length()), 9);
    const Bytes bytes = settle(file->readAsBytes());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "png bytes");
    auto selected = records("File picker selected files");
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(property(selected[0], "fileCount"), "1");
    EXPECT_EQ(property(selected[0], "durationMs"), "1250");
    // The file has to go first, since g_rmdir removes only an empty directory. The name from
    // g_dir_make_tmp belongs to the caller and is released with g_free.
    g_remove(path.c_str());
    g_rmdir(dir);
    g_free(dir);

    // The dialog is told what to offer: image types, or the given extensions in both cases.
    ASSERT_EQ(plugin.calls().size(), 3u);
    // Calls are kept in request order: 0 is the cancelled image pick, 1 the cancelled pdf pick and
    // 2 the held one.
    EXPECT_EQ(plugin.calls()[0].args.lookup("filters")->at(0).lookup("mimeTypes")->at(0), engine::Value("image/*"));
    EXPECT_EQ(plugin.calls()[0].args.lookup("multiple"), engine::Value(false));
    EXPECT_EQ(*plugin.calls()[1].args.lookup("filters")->at(0).lookup("patterns"),
              engine::Value::list({"*.pdf", "*.PDF"}));
    EXPECT_EQ(plugin.calls()[1].args.lookup("multiple"), engine::Value(true));
}

// The lock refuses a second picker instead of queueing it: the refused call completes with an
// empty result while the first dialog is still open.
TEST_F(FilePickerLockTest, SecondPickerWhileOneIsOpenGetsNothingAtOnce) {
    plugin.script(ScriptedFileSelector::held());
    auto first = FilePickerLock::pickFile(FilePickerType::image);
    // Asked in the same turn: the lock is already taken.
    auto second = FilePickerLock::pickFiles(FilePickerType::any);
    // No loop turn has run since the first request, so pickFile must take the lock before it
    // returns its future.
    EXPECT_TRUE(FilePickerLock::isActive());
    EXPECT_TRUE(settle(second).empty());
    // A refused single pick gives null, the same result as a cancelled dialog. Only the log tells
    // the two apart.
    EXPECT_EQ(settle(FilePickerLock::pickFile(FilePickerType::image)), nullptr);
    auto ignored = records("File picker request ignored because another picker is active");
    ASSERT_EQ(ignored.size(), 2u);
    EXPECT_EQ(ignored[0]["level"], "warn");
    EXPECT_EQ(property(ignored[0], "platform"), "linux");
    EXPECT_EQ(property(ignored[0], "type"), "any");
    EXPECT_EQ(property(ignored[0], "allowMultiple"), "true");
    EXPECT_EQ(property(ignored[1], "allowMultiple"), "false");
    testing_support::pumpUntil([&] { return plugin.heldCount() == 1; });
    // Neither refused request reached the plug-in, not even later: the held dialog is its single
    // call.
    EXPECT_EQ(plugin.calls().size(), 1u);

    plugin.answerHeld(ScriptedFileSelector::cancelled());
    EXPECT_EQ(settle(first), nullptr);
    EXPECT_FALSE(FilePickerLock::isActive());
    // Once it has closed, the next request opens a dialog.
    settle(FilePickerLock::pickFile());
    EXPECT_EQ(plugin.calls().size(), 2u);
}

// The lock follows the dialog and not the caller. If it were released with the caller, a new
// request could open a second dialog over the one still showing.
TEST_F(FilePickerLockTest, CallerThatGoesAwayLeavesTheLockToTheOpenDialog) {
    plugin.script(ScriptedFileSelector::held());
    bool resumed = false;
    auto view = std::make_unique<engine::TaskScope>();
    view->spawn([&]() -> engine::Future<void> {
        co_await FilePickerLock::pickFile(FilePickerType::image);
        resumed = true;
    }());
    testing_support::pumpUntil([&] { return plugin.heldCount() == 1; });
    // The view that asked closes while the dialog still shows.
    view.reset();
    EXPECT_TRUE(FilePickerLock::isActive());

    plugin.answerHeld(ScriptedFileSelector::cancelled());
    // Nobody awaits the pick any more, so the loop is pumped until the dialog's answer has
    // released the lock.
    testing_support::pumpUntil([&] { return !FilePickerLock::isActive(); });
    EXPECT_FALSE(FilePickerLock::isActive());
    EXPECT_FALSE(resumed);
    // The close is still logged once, so the work after the answer runs without its caller.
    EXPECT_EQ(records("File picker closed without selecting files").size(), 1u);
    settle(FilePickerLock::pickFile());
    EXPECT_EQ(plugin.calls().size(), 2u);
}

// Each way a dialog can fail must give the lock back, whether the failure reaches the caller or is
// turned into an empty result.
TEST_F(FilePickerLockTest, FailuresReleaseTheLockAndMultipleRequestIsEmpty) {
    struct Case {
        ScriptedFileSelector::Answer answer;
        bool throws;
        std::string logged;
    };
    // A multiple_request failure is treated like a refused pick and gives an empty list. Other
    // plug-in failures are thrown, and so is a reply that arrives without error but is not a map.
    const Case cases[] = {
        {ScriptedFileSelector::failure("multiple_request", "a dialog is already open"), false,
         "File picker native multiple request ignored"},
        {ScriptedFileSelector::failure("invalid_arguments", "bad filter"), true, "File picker native failure"},
        {{engine::Value("not a map")}, true, "File picker failed"},
    };
    for (const Case& c : cases) {
        plugin.script(c.answer);
        auto picking = FilePickerLock::pickFiles(FilePickerType::image);
        if (c.throws) {
            EXPECT_ANY_THROW(settle(picking)) << c.logged;
        } else {
            EXPECT_TRUE(settle(picking).empty());
        }
        // Checked in every round, because a lock left behind would make the next case an ignored
        // request that never meets its scripted answer.
        EXPECT_FALSE(FilePickerLock::isActive()) << c.logged;
        EXPECT_EQ(records(c.logged).size(), 1u) << c.logged;
    }
    const Json native = records("File picker native failure")[0];
    EXPECT_EQ(native["level"], "error");
    EXPECT_EQ(property(native, "code"), "invalid_arguments");
    EXPECT_EQ(property(native, "message"), "bad filter");
    EXPECT_NE(property(records("File picker failed")[0], "error").find("not a map"), std::string::npos);
    EXPECT_EQ(records("File picker native multiple request ignored")[0]["level"], "warn");

    // The lock is free again: the next request reaches the dialog.
    settle(FilePickerLock::pickFile());
    // Three failing cases and this last request make four calls.
    EXPECT_EQ(plugin.calls().size(), 4u);
}

}  // namespace
