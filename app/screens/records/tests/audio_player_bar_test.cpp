// The audio player bar on libmpv with a null audio output, on short WAVs
// the test writes, and without the library.
#include "app/screens/records/audio_player_bar.h"

#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdint>
#include <fstream>

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

namespace {

std::string wavBytes(int milliseconds) { return testing_support::wavTone(milliseconds); }

class PlayerBar : public ::testing::Test {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    std::shared_ptr<vondi::AppLoggingService> previousLogs;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* root = nullptr;
    std::string dir;

    void SetUp() override {
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        AudioPlayerBar::configure({.audioOutput = "null"});
        gchar* made = g_dir_make_tmp("player-bar-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(600, 200);
        root = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        window->add(*root);
        window->show_all();
    }
    void TearDown() override {
        window.reset();
        pumpUntilIdle();
        AudioPlayerBar::configure({});
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        GDir* listing = g_dir_open(dir.c_str(), 0, nullptr);
        while (const char* name = listing ? g_dir_read_name(listing) : nullptr) g_remove((dir + "/" + name).c_str());
        if (listing) g_dir_close(listing);
        g_rmdir(dir.c_str());
    }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    AudioPlayerBar& mount(const std::string& source) {
        auto* bar = Gtk::manage(new AudioPlayerBar(source));
        root->pack_start(*bar, false, false);
        bar->show();
        return *bar;
    }
    static std::string text(Gtk::Widget& root, const char* name) {
        return static_cast<Gtk::Label*>(findByName(root, name))->get_text();
    }
    static bool shown(Gtk::Widget& root, const char* name) {
        auto* w = findByName(root, name);
        return w && w->get_mapped();
    }
};

TEST(PlayerTime, MinutesAndSecondsWithTwoDigitsAndNoCap) {
    const struct {
        std::optional<std::int64_t> ms;
        const char* text;
    } cases[] = {{std::nullopt, "--:--"}, {0, "00:00"}, {999, "00:00"}, {65'000, "01:05"},
                 {4'500'000, "75:00"}, {4'505'900, "75:05"}};
    for (const auto& c : cases) EXPECT_EQ(formatPlayerTime(c.ms), c.text);
}

TEST(PlayerSource, SchemeDecidesBetweenAddressAndPath) {
    const struct {
        const char* source;
        bool address;
    } cases[] = {{"HTTPS://x.test/a.m4a", true}, {"http://x.test/a", true}, {"data:audio/wav;base64,AA", true},
                 {"/home/u/a.m4a", false}, {"file:///tmp/a.wav", false}, {"not a uri", false},
                 {"ftp://x.test/a", false}};
    for (const auto& c : cases) EXPECT_EQ(isAddressSource(c.source), c.address) << c.source;
}

TEST_F(PlayerBar, WithoutTheLibraryPlaybackIsNotSupported) {
    AudioPlayerBar::configure({.loader = [] { return static_cast<void*>(nullptr); }});
    auto& bar = mount(file("a.wav", wavBytes(200)));
    EXPECT_EQ(bar.error(), "Audio playback is not supported on this platform.");
    EXPECT_EQ(text(bar, "audio_player_error"), "Audio playback is not supported on this platform.");
}

TEST_F(PlayerBar, LoadsThenPlaysSeeksAndReplaysFromTheStart) {
    auto& bar = mount(file("tone.wav", wavBytes(600)));
    // Loading first; the slider waits for a duration.
    EXPECT_TRUE(bar.loading());
    EXPECT_TRUE(shown(bar, "audio_player_loading"));
    EXPECT_EQ(text(bar, "audio_player_loading"), "Loading audio...");
    EXPECT_EQ(text(bar, "audio_player_duration"), "--:--");
    EXPECT_FALSE(findByName(bar, "audio_player_slider")->get_sensitive());

    ASSERT_TRUE(pumpUntil([&] { return !bar.loading() && bar.durationMs(); }));
    EXPECT_FALSE(bar.error());
    EXPECT_NEAR(static_cast<double>(*bar.durationMs()), 600, 30);
    EXPECT_EQ(text(bar, "audio_player_duration"), "00:00");
    EXPECT_EQ(text(bar, "audio_player_position"), "00:00");
    auto* slider = static_cast<Gtk::Scale*>(findByName(bar, "audio_player_slider"));
    EXPECT_TRUE(slider->get_sensitive());
    EXPECT_FALSE(bar.playing());

    // Moving the slider seeks there.
    slider->set_value(400);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(bar.positionMs() - 400) < 40; }));

    // Played to the end: replay, which starts again from 0 and plays.
    testing_support::tap(*findByName(bar, "audio_player_play"));
    ASSERT_TRUE(pumpUntil([&] { return bar.processingState() == PlayerProcessingState::completed; }));
    EXPECT_EQ(findByName(bar, "audio_player_play")->get_tooltip_text(), "Replay");
    testing_support::tap(*findByName(bar, "audio_player_play"));
    ASSERT_TRUE(pumpUntil([&] { return bar.playing() && bar.processingState() != PlayerProcessingState::completed; }));
    EXPECT_LT(bar.positionMs(), 400);
    EXPECT_EQ(findByName(bar, "audio_player_play")->get_tooltip_text(), "Pause");
}

TEST_F(PlayerBar, ABrokenSourceFailsWithoutLoggingItsAddress) {
    const struct {
        std::string source;
    } cases[] = {
        {file("broken.wav", "RIFF but nothing audible in here")},
        {"http://127.0.0.1:9/blob/voice?X-Amz-Signature=secret-sig"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto& bar = mount(c.source);
        ASSERT_TRUE(pumpUntil([&] { return bar.error().has_value(); }, std::chrono::seconds(20)));
        EXPECT_EQ(bar.error()->rfind("Failed to load audio: ", 0), 0u) << *bar.error();
        EXPECT_FALSE(bar.loading());
    }
    for (const auto& record : logs->bufferedRecords()) {
        EXPECT_EQ(record.dump().find("secret-sig"), std::string::npos) << record.dump();
        EXPECT_EQ(record.dump().find("127.0.0.1:9"), std::string::npos) << record.dump();
    }
}

TEST_F(PlayerBar, AddressesAFileListsAreNotFollowed) {
    testing_support::FakeBackend backend;
    backend.on("GET", "/tone.wav", testing_support::Reply::text(200, wavBytes(600), "audio/wav"));
    const std::string tone = backend.baseUrl() + "/tone.wav";
    const struct {
        const char* path;
        std::string body;
    } cases[] = {
        {"/list.m3u", "#EXTM3U\n" + tone + "\n"},
        {"/list.pls", "[playlist]\nFile1=" + tone + "\nNumberOfEntries=1\n"},
        {"/live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\n" + tone + "\n#EXT-X-ENDLIST\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        backend.on("GET", c.path, testing_support::Reply::text(200, c.body, "audio/mpeg"));
        auto& bar = mount(backend.baseUrl() + c.path);
        ASSERT_TRUE(pumpUntil([&] { return bar.error().has_value() || bar.durationMs().has_value(); },
                              std::chrono::seconds(20)));
        EXPECT_EQ(bar.error()->rfind("Failed to load audio: ", 0), 0u);
        EXPECT_TRUE(backend.requestsTo("/tone.wav").empty());
    }
}

}  // namespace
