// The program killed (SIGKILL) in the middle of a write and started again
// against the same service: run-fakes clients connected to a service in this
// process, each keeping its preferences, caches, queues and sign-in where a
// real run does. What each kill keeps:
//   - a line-item save the service had made when the kill came is shown after
//     the restart; one the service never made is put to the user, with what
//     was typed, and can be sent again;
//   - a photo upload cut before the storage kept the bytes leaves nothing:
//     no object, no photo record, and nothing waiting to be sent again;
//   - a site-visit capture survives in the program's queue on disk and is
//     delivered, photo and all, once the program is back and signed in.
// And the service as its own process (QUILLORY_FAKES_SERVE=1) serves a
// client, stops on SIGTERM and, started again, keeps what it was told.

#include "testing/fake_service.h"
#include "testing/loop.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/utils/json.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::FakeService;
using vondi::Json;

// A run-fakes process whose output lines are collected on the main loop.
class RunFakesProcess {
public:
    explicit RunFakesProcess(const std::map<std::string, std::string>& variables) {
        gchar** environment = g_get_environ();
        for (const auto& [name, value] : variables) environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
        gchar* argv[] = {const_cast<gchar*>(QUILLORY_WITH_FAKES), nullptr};
        int out = -1;
        GError* error = nullptr;
        started_ = g_spawn_async_with_pipes(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                            &pid_, nullptr, &out, nullptr, &error);
        g_strfreev(environment);
        if (!started_) {
            output_ = error ? error->message : "not started";
            g_clear_error(&error);
            return;
        }
        channel_ = g_io_channel_unix_new(out);
        g_io_channel_set_close_on_unref(channel_, TRUE);
        g_io_channel_set_flags(channel_, G_IO_FLAG_NONBLOCK, nullptr);
        watch_ = g_io_add_watch(channel_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), &RunFakesProcess::onOutput, this);
        g_child_watch_add_full(G_PRIORITY_DEFAULT, pid_, &RunFakesProcess::onExit,
                               new std::shared_ptr<std::optional<int>>(exit_),
                               [](gpointer data) { delete static_cast<std::shared_ptr<std::optional<int>>*>(data); });
    }
    ~RunFakesProcess() {
        if (started_ && !exited()) {
            ::kill(pid_, SIGKILL);
            testing_support::pumpUntil([&] { return exited(); }, std::chrono::seconds(10));
        }
        if (watch_) g_source_remove(watch_);
        if (channel_) g_io_channel_unref(channel_);
    }
    RunFakesProcess(const RunFakesProcess&) = delete;
    RunFakesProcess& operator=(const RunFakesProcess&) = delete;

    bool started() const { return started_; }
    const std::string& output() const { return output_; }
    bool printed(const std::string& text) const { return output_.find(text) != std::string::npos; }
    bool waitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        return testing_support::pumpUntil([&] { return printed(text) || exited(); }, limit) && printed(text);
    }
    // The text after "[run-fakes] read <name>: " on its line.
    std::optional<std::string> reading(const std::string& name) const {
        const std::string mark = "[run-fakes] read " + name + ": ";
        const auto at = output_.find(mark);
        if (at == std::string::npos) return std::nullopt;
        const auto end = output_.find('\n', at);
        return output_.substr(at + mark.size(), end == std::string::npos ? std::string::npos : end - at - mark.size());
    }
    void kill9() { ::kill(pid_, SIGKILL); }
    void terminate() { ::kill(pid_, SIGTERM); }
    bool waitForExit(std::chrono::seconds limit = std::chrono::seconds(60)) {
        return testing_support::pumpUntil([&] { return exited(); }, limit);
    }
    bool exited() const { return exit_->has_value(); }
    // The wait status.
    int status() const { return exit_->value_or(-1); }

private:
    static gboolean onOutput(GIOChannel* channel, GIOCondition, gpointer data) {
        auto* self = static_cast<RunFakesProcess*>(data);
        char buffer[4096];
        gsize read = 0;
        GIOStatus status;
        while ((status = g_io_channel_read_chars(channel, buffer, sizeof buffer, &read, nullptr)) == G_IO_STATUS_NORMAL &&
               read > 0) {
            self->output_.append(buffer, read);
        }
        if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
            self->watch_ = 0;
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }
    static void onExit(GPid pid, gint status, gpointer data) {
        **static_cast<std::shared_ptr<std::optional<int>>*>(data) = status;
        g_spawn_close_pid(pid);
    }

    bool started_ = false;
    GPid pid_ = 0;
    GIOChannel* channel_ = nullptr;
    guint watch_ = 0;
    std::string output_;
    // Shared with the child watch, which may fire after this object is gone.
    std::shared_ptr<std::optional<int>> exit_ = std::make_shared<std::optional<int>>();
};

// The sign-in an earlier test's client kept in the Secret Service is of a
// service that is gone: the next client would start from it.
void forgetKeptSignIns() {
    vondi::identity::SecretServiceCredentialStore store(vondi::identity::credentialScope(
        testing_support::FakeIdentity::userPoolId, testing_support::FakeIdentity::appClientId));
    for (const char* key : {vondi::identity::credentialSessionKey, vondi::identity::credentialVersionKey}) {
        testing_support::runUntilComplete(store.remove(key));
    }
}

// "£1,095.85" → 1095.85
double money(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if ((c >= '0' && c <= '9') || c == '.') digits += c;
    }
    return digits.empty() ? NAN : std::stod(digits);
}

class ClientKill : public ::testing::Test {
protected:
    fs::path dir;
    std::optional<FakeService> service;
    fs::path description;

    void SetUp() override {
        forgetKeptSignIns();
        char pattern[] = "/tmp/quillory-kill-XXXXXX";
        dir = ::mkdtemp(pattern);
        for (const char* sub : {"client/config", "client/cache", "client/data"}) fs::create_directories(dir / sub);
        service.emplace(testing_support::FakeServiceOptions{.dataFolder = dir / "service", .reportUnseeded = false});
    }
    void TearDown() override {
        service.reset();
        fs::remove_all(dir);
        forgetKeptSignIns();
    }
    // After the test has staged the service's holds.
    void startService() {
        service->start();
        description = dir / "service.json";
        std::ofstream(description) << service->description().dump();
    }
    // A client of the service, keeping its state in the test's client folder.
    std::map<std::string, std::string> client(std::map<std::string, std::string> more) {
        std::map<std::string, std::string> variables{{"QUILLORY_FAKES_CONNECT", description.string()},
                                                     {"QUILLORY_FAKES_SCENE", "signed-in"},
                                                     {"QUILLORY_FAKES_SIZE", "1280x1000"},
                                                     {"XDG_CONFIG_HOME", (dir / "client/config").string()},
                                                     {"XDG_CACHE_HOME", (dir / "client/cache").string()},
                                                     {"XDG_DATA_HOME", (dir / "client/data").string()}};
        for (auto& [name, value] : more) variables[name] = value;
        return variables;
    }
    // The total of asm-damage's line items as the service holds them.
    double keptDamageTotal() {
        double total = 0;
        for (const auto& item : service->store().list("line-item", "asm-damage")) {
            if (item.body.contains("unitPrice")) total += item.body["quantity"].get<double>() * item.body["unitPrice"].get<double>();
        }
        return total;
    }
    // A restarted client's reading of the damage page's total, and whether it came back signed in.
    double restartedTotal(bool* stillSignedIn) {
        RunFakesProcess again(client({{"QUILLORY_FAKES_GO", "/assessments/asm-damage"},
                                      {"QUILLORY_FAKES_READ", "total_bar_total"},
                                      {"QUILLORY_FAKES_QUIT", "1"}}));
        EXPECT_TRUE(again.waitFor("[run-fakes] done")) << again.output();
        *stillSignedIn = again.printed("[run-fakes] still signed in");
        return money(again.reading("total_bar_total").value_or(""));
    }
    static bool keyringHere() { return g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr; }
    std::string photo() {
        const std::string path = (dir / "hall.png").string();
        std::ofstream(path, std::ios::binary) << testing_support::photoPng({.id = "hall", .name = "Hall"});
        return path;
    }
};

// The minimised chat bubble sits over the last row's actions at this size: the
// user drags it out of the way first.
const char* kEditFirstItem =
    "chat_minimize_button,@1228:878>700:300,line_item_row_li-dm-gutter/line_item_actions,line_item_menu_edit,"
    "edit_item_quantity=30,edit_item_confirm";

// The service had made the save; the client died before it heard so. Started
// again, the client shows the saved total (and, with a Secret Service, is still signed in).
TEST_F(ClientKill, ALineItemSaveTheServiceMadeIsShownAfterTheRestart) {
    service->backend().holdAnswers("PUT", "/go-api/line-items/batch-edit");
    startService();
    const double before = keptDamageTotal();
    {
        RunFakesProcess first(client({{"QUILLORY_FAKES_GO", "/assessments/asm-damage"}, {"QUILLORY_FAKES_CLICK", kEditFirstItem}}));
        ASSERT_TRUE(first.started()) << first.output();
        ASSERT_TRUE(testing_support::pumpUntil([&] { return service->backend().pendingCount() > 0 || first.exited(); },
                                               std::chrono::seconds(90)))
            << first.output();
        ASSERT_FALSE(first.exited()) << first.output();
        first.kill9();
        ASSERT_TRUE(first.waitForExit());
        EXPECT_TRUE(WIFSIGNALED(first.status()));
    }
    service->backend().stopHoldingAnswers();
    const double kept = keptDamageTotal();
    EXPECT_NE(kept, before) << "the service made the save";
    bool signedIn = false;
    EXPECT_NEAR(restartedTotal(&signedIn), kept, 0.005);
    if (keyringHere()) EXPECT_TRUE(signedIn) << "the sign-in is kept in the Secret Service";
}

// The service never made the save: the edit waits on disk, and after the
// restart the user is told which item's change may not have been saved and
// what was typed; "Send again" sends it, and once answered it is gone from disk.
TEST_F(ClientKill, ALineItemSaveTheServiceNeverMadeIsPutToTheUserAfterTheRestart) {
    service->backend().on("PUT", "/go-api/line-items/batch-edit", testing_support::Reply::never());
    startService();
    const double before = keptDamageTotal();
    {
        RunFakesProcess first(client({{"QUILLORY_FAKES_GO", "/assessments/asm-damage"}, {"QUILLORY_FAKES_CLICK", kEditFirstItem}}));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return service->backend().pendingCount() > 0 || first.exited(); },
                                               std::chrono::seconds(90)))
            << first.output();
        first.kill9();
        ASSERT_TRUE(first.waitForExit());
    }
    EXPECT_EQ(keptDamageTotal(), before);
    const fs::path records = dir / "client/data/com.quillory.app/unanswered_line_item_edits";
    auto recorded = [&] {
        std::string text;
        if (fs::exists(records)) {
            for (const auto& entry : fs::directory_iterator(records)) {
                if (entry.path().extension() != ".json") continue;
                std::ifstream in(entry.path());
                text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        return text;
    };
    EXPECT_NE(recorded().find(R"("uid":"li-dm-gutter")"), std::string::npos) << "the unanswered edit is on disk";
    EXPECT_NE(recorded().find(R"("quantity":30)"), std::string::npos) << recorded();

    {
        RunFakesProcess told(client({{"QUILLORY_FAKES_READ", "overlay_confirmation_title,overlay_confirmation_message"},
                                     {"QUILLORY_FAKES_QUIT", "1"}}));
        ASSERT_TRUE(told.waitFor("[run-fakes] done")) << told.output();
        EXPECT_EQ(told.reading("overlay_confirmation_title"), std::optional<std::string>("A change may not have been saved"))
            << told.output();
        const std::string message = told.reading("overlay_confirmation_message").value_or("");
        EXPECT_NE(message.find("your change to \"Clear and re-seal gutter\""), std::string::npos) << message;
        EXPECT_NE(message.find("quantity 30"), std::string::npos) << message;
    }
    EXPECT_FALSE(recorded().empty()) << "not answered, the edit stays for the next start";

    const std::size_t sent = service->backend().requestsTo("PUT", "/go-api/line-items/batch-edit").size();
    RunFakesProcess again(client({{"QUILLORY_FAKES_CLICK", "overlay_confirmation_confirm@0.5:0.5"}}));
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return service->backend().requestsTo("PUT", "/go-api/line-items/batch-edit").size() > sent || again.exited(); },
        std::chrono::seconds(90)))
        << again.output();
    const std::string body = service->backend().requestsTo("PUT", "/go-api/line-items/batch-edit").back().body;
    EXPECT_NE(body.find(R"("uid":"li-dm-gutter")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("quantity":30)"), std::string::npos) << body;
    service->backend().releasePending(testing_support::Reply::json(
        200, Json::object({{"items", Json::array({Json::object({{"uid", "li-dm-gutter"}, {"quantity", 30}})})}})));
    EXPECT_TRUE(testing_support::pumpUntil([&] { return recorded().empty() || again.exited(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(recorded().empty()) << "answered, the edit leaves the disk";
}

// The photo's bytes were on their way to the storage: nothing of the photo is
// kept anywhere, and the restarted page offers the upload again.
TEST_F(ClientKill, APhotoUploadCutOffLeavesNothingBehind) {
    startService();
    service->storage().holdUploads(true);
    const std::size_t objects = service->store().objects().size();
    {
        RunFakesProcess first(client({{"QUILLORY_FAKES_GO", "/assessments/asm-damage-empty"},
                                      {"QUILLORY_FAKES_PICK", photo()},
                                      {"QUILLORY_FAKES_CLICK", "empty_state_drop_zone"}}));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return service->storage().heldUploadCount() > 0 || first.exited(); },
                                               std::chrono::seconds(90)))
            << first.output();
        first.kill9();
        ASSERT_TRUE(first.waitForExit());
    }
    service->storage().holdUploads(false);
    EXPECT_EQ(service->store().objects().size(), objects);
    EXPECT_TRUE(service->store().list("image", "asm-damage-empty").empty());
    EXPECT_TRUE(service->store().list("s3-object").empty());
    RunFakesProcess again(client({{"QUILLORY_FAKES_GO", "/assessments/asm-damage-empty"},
                                  {"QUILLORY_FAKES_READ", "empty_state_title,empty_state_pending"},
                                  {"QUILLORY_FAKES_QUIT", "1"}}));
    ASSERT_TRUE(again.waitFor("[run-fakes] done")) << again.output();
    EXPECT_EQ(again.reading("empty_state_title"), std::optional<std::string>("No images uploaded yet")) << again.output();
    const std::string pending = again.reading("empty_state_pending").value_or("");
    EXPECT_TRUE(pending == "(none)" || pending.empty()) << "nothing waits to be sent again: " << pending;
    EXPECT_TRUE(service->store().list("image", "asm-damage-empty").empty());
}

// The capture waits in the program's queue on disk; the program started again
// and signed in sends it: the site visit gets its photo, once, and the queue empties.
TEST_F(ClientKill, ASiteVisitCaptureIsDeliveredAfterTheRestart) {
    startService();
    // The seeded estate holds the user's own library already: the capture adds one file.
    const std::size_t userFiles = service->store().list("user-file").size();
    service->storage().holdUploads(true);
    {
        RunFakesProcess first(client({{"QUILLORY_FAKES_CAPTURE", photo() + "@sv-dm-1"}}));
        ASSERT_TRUE(testing_support::pumpUntil([&] { return service->storage().heldUploadCount() > 0 || first.exited(); },
                                               std::chrono::seconds(90)))
            << first.output();
        EXPECT_TRUE(first.printed("[run-fakes] captured")) << first.output();
        first.kill9();
        ASSERT_TRUE(first.waitForExit());
    }
    service->storage().holdUploads(false);
    const fs::path queue = dir / "client/data/com.quillory.app/pending_captures";
    auto queued = [&] {
        std::size_t n = 0;
        if (fs::exists(queue)) {
            for (const auto& entry : fs::directory_iterator(queue)) n += entry.path().extension() == ".json";
        }
        return n;
    };
    EXPECT_EQ(queued(), 1u) << "the capture's sidecar outlived the kill";
    auto photos = [&] {
        std::size_t n = 0;
        for (const Json& entry : service->store().get("site-visit", "sv-dm-1")->body.value("entries", Json::array())) {
            n += entry.value("images", Json::array()).size();
        }
        return n;
    };
    EXPECT_EQ(photos(), 0u);
    RunFakesProcess again(client({}));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return photos() > 0 || again.exited(); }, std::chrono::seconds(60)))
        << again.output();
    EXPECT_EQ(photos(), 1u);
    EXPECT_EQ(service->store().list("user-file").size(), userFiles + 1);
    // The sidecar goes once the last step (the analysis) is done.
    EXPECT_TRUE(testing_support::pumpUntil([&] { return queued() == 0 || again.exited(); }, std::chrono::seconds(30)));
    EXPECT_EQ(queued(), 0u) << "delivered, the capture leaves the queue";
    EXPECT_EQ(photos(), 1u) << "the photo is filed once";
}

// The service as its own process: it names its addresses, serves a client,
// stops on SIGTERM, and started again over its data folder keeps what it was told.
TEST(ServiceProcess, ServesStopsAndKeepsWhatItWasTold) {
    forgetKeptSignIns();
    char pattern[] = "/tmp/quillory-serve-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    const fs::path data = dir / "data";
    const auto description = data / "service.json";
    auto clientOf = [&](std::map<std::string, std::string> more) {
        std::map<std::string, std::string> variables{{"QUILLORY_FAKES_CONNECT", description.string()},
                                                     {"QUILLORY_FAKES_SCENE", "signed-in"},
                                                     {"QUILLORY_FAKES_QUIT", "1"},
                                                     {"XDG_CONFIG_HOME", (dir / "config").string()},
                                                     {"XDG_CACHE_HOME", (dir / "cache").string()},
                                                     {"XDG_DATA_HOME", (dir / "share").string()}};
        for (auto& [name, value] : more) variables[name] = value;
        return variables;
    };
    {
        RunFakesProcess serving({{"QUILLORY_FAKES_SERVE", "1"}, {"QUILLORY_FAKES_DATA", data.string()}});
        ASSERT_TRUE(serving.waitFor("[run-fakes] serving until stopped")) << serving.output();
        EXPECT_TRUE(serving.printed("[run-fakes] service description " + description.string())) << serving.output();
        EXPECT_TRUE(serving.printed("[run-fakes] user ann@example.test / Correct-horse-1"));
        RunFakesProcess creating(clientOf(
            {{"QUILLORY_FAKES_CLICK", "new_menu_button,new_menu_new_assessment,assessment_name=Kept across a restart,"
                                      "assessment_type_damageAssessment,assessment_creation_submit"}}));
        ASSERT_TRUE(creating.waitFor("[run-fakes] done")) << creating.output();
        EXPECT_FALSE(creating.printed("could not be done")) << creating.output();
        serving.terminate();
        ASSERT_TRUE(serving.waitForExit());
        EXPECT_TRUE(WIFEXITED(serving.status()) && WEXITSTATUS(serving.status()) == 0) << serving.output();
        EXPECT_TRUE(serving.printed("[run-fakes] stopped"));
        EXPECT_FALSE(fs::exists(description)) << "a stopped service names no addresses";
    }
    RunFakesProcess again({{"QUILLORY_FAKES_SERVE", "1"}, {"QUILLORY_FAKES_DATA", data.string()}});
    ASSERT_TRUE(again.waitFor("[run-fakes] serving until stopped")) << again.output();
    RunFakesProcess reading(clientOf({{"QUILLORY_FAKES_READ", "dashboard_collection"}}));
    ASSERT_TRUE(reading.waitFor("[run-fakes] done")) << reading.output();
    EXPECT_NE(reading.reading("dashboard_collection").value_or("").find("Kept across a restart"), std::string::npos)
        << reading.output();
    again.terminate();
    ASSERT_TRUE(again.waitForExit());
    fs::remove_all(dir);
    forgetKeptSignIns();
}

// What a service over a data folder was told outlives it; QUILLORY_FAKES_RESET
// (FakeServiceOptions::reset) starts the next one from the seeded estate.
TEST(ServiceStore, AResetStartsFromTheSeededEstateAndOtherwiseKeepsWhatWasTold) {
    char pattern[] = "/tmp/quillory-reset-XXXXXX";
    const fs::path dir = ::mkdtemp(pattern);
    auto open = [&](bool reset) {
        auto service = std::make_unique<testing_support::FakeService>(
            testing_support::FakeServiceOptions{.dataFolder = dir, .reset = reset, .reportUnseeded = false});
        service->start();
        return service;
    };
    {
        auto first = open(false);
        first->store().put({.kind = "assessment", .id = "asm-told", .body = vondi::Json::object({{"name", "Told"}})});
        ASSERT_TRUE(first->store().remove("assessment", "asm-damage"));
    }
    {
        auto again = open(false);
        EXPECT_TRUE(again->store().get("assessment", "asm-told"));
        EXPECT_FALSE(again->store().get("assessment", "asm-damage"));
    }
    {
        auto fresh = open(true);
        EXPECT_FALSE(fresh->store().get("assessment", "asm-told"));
        EXPECT_TRUE(fresh->store().get("assessment", "asm-damage")) << "seeded again";
    }
    fs::remove_all(dir);
}

}  // namespace
