// The file share dialogs over a large selection: a batch share of one user to
// 200 files with 20 roles each against the loopback backend, beside the same
// 200 requests sent one after another with bare libsoup in the same run
// (goal: within 1.2x); the members of those 4,000 roles (goal: under 1 ms);
// and the batch dialog's first frame for the 200 files (goal: under 100 ms).
#include "app/screens/files/assessment_file_share_dialogs.h"
#include "app/screens/files/assessment_file_share_rules.h"
#include "bench/bench_goal.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/providers/http_client_provider.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>
#include <libsoup/soup.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::FakeBackend;
using testing_support::Reply;
using vondi::Json;

// The batch share and its bare libsoup twin send invitations to one loopback backend, held by a
// Service that is set up once per process. Both report manual times, which keeps the making of the
// files out of the figure. The member benchmark works on files in memory and needs no backend. The
// dialog benchmark opens the dialog in an offscreen window, draws it onto a Cairo image and closes
// it again, which is why main starts GTK before any benchmark runs.
constexpr int kFiles = 200;
constexpr int kRolesPerFile = 20;
constexpr int kPeople = 60;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const std::string& inviteReply() {
    static const std::string text =
        R"({"id":"new-role","role":"EDITOR","user":{"id":"user-new","email":"new@site.example"}})";
    return text;
}

// The loopback backend as the REST base, and the global container's client.
struct Service {
    FakeBackend backend;
    std::shared_ptr<engine::ProviderContainer> container;
    Service() {
        auto settings = vondi::Config::deploymentSettings();
        // The base URL is stored before the client is made, and the client before the container
        // that hands it out.
        settings.prodRestUrl = backend.baseUrl();
        vondi::Config::setDeploymentSettings(settings);
        backend.on("POST", "/go-api/user-roles/invite", Reply::text(201, inviteReply(), "application/json"));
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        auto http = std::make_shared<vondi::HttpClientWrapper>(token, token);
        container = std::make_shared<engine::ProviderContainer>(
            engine::ProviderContainerOptions{.overrides = {vondi::httpClientProvider.overrideWithValue(http)}});
        engine::initializeGlobalProviderContainer(container);
    }
    // Built on the first call and never deleted, so the settings and the global container are set
    // once and the backend stays up for every benchmark that uses it.
    static Service& shared() {
        static Service* service = new Service();
        return *service;
    }
};

// 200 files, each with 20 roles of 60 people.
std::vector<vondi::AssessmentFilePtr> selection() {
    std::vector<vondi::AssessmentFilePtr> files;
    for (int f = 0; f < kFiles; ++f) {
        auto file = std::make_shared<vondi::AssessmentFile>("file-" + std::to_string(f), "Sheet " + std::to_string(f));
        for (int r = 0; r < kRolesPerFile; ++r) {
            // Twenty consecutive numbers below 60, wrapping round, so nobody appears twice in a
            // file. File 0 has people 0 to 19, file 1 has 7 to 26, and file 8 starts at 56 and
            // wraps to 0 to 15. Neighbouring files share 13 people, and the person at r = 0 is the
            // owner.
            const int who = (f * 7 + r) % kPeople;
            auto entry = std::make_shared<vondi::UserRole>("role-" + std::to_string(f) + "-" + std::to_string(r));
            entry->role = r == 0 ? vondi::Role(vondi::Role::owner) : vondi::Role(vondi::Role::viewer);
            entry->user = std::make_shared<vondi::User>("user-" + std::to_string(who), "p" + std::to_string(who) + "@site.example",
                                                        "Person", std::to_string(who), vondi::UserType::contractor);
            file->userRoles.push_back(entry);
        }
        files.push_back(file);
    }
    return files;
}

void BM_BatchShareOneUser(benchmark::State& state) {
    Service::shared();
    // The id and email match the user in inviteReply() and lie outside user-0 to user-59, so no
    // file starts with a role for this user.
    auto user = std::make_shared<vondi::User>("user-new", "new@site.example", "New", "Person", vondi::UserType::contractor);
    for (auto _ : state) {
        // Fresh files each time, made before the clock starts, so no iteration can begin with
        // roles left by the one before.
        auto files = selection();
        const auto start = Clock::now();
        testing_support::runUntilComplete(quillory::file_share_rules::upsertUserRole(files, user, vondi::Role::editor),
                                          std::chrono::seconds(60));
        // The library wants seconds: 250 ms is passed as 0.25.
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    quillory::bench::goalWithin(state, "BM_BareSequentialRequests", 1.2);
}
BENCHMARK(BM_BatchShareOneUser)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 200 invitations, one after another, with bare libsoup.
void BM_BareSequentialRequests(benchmark::State& state) {
    Service& service = Service::shared();
    const std::string url = service.backend.baseUrl() + "/go-api/user-roles/invite";
    // One session for all requests, so a kept-alive connection can serve them in turn.
    SoupSession* session = soup_session_new();
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int f = 0; f < kFiles; ++f) {
            const std::string body = Json::object({{"entityId", "file-" + std::to_string(f)},
                                                   {"targetEmail", "new@site.example"},
                                                   {"role", "EDITOR"}})
                                         .dump();
            SoupMessage* message = soup_message_new("POST", url.c_str());
            soup_message_headers_replace(soup_message_get_request_headers(message), "Authorization", "Bearer bench-token");
            // g_bytes_new copies the body and the message takes its own reference, so this one can
            // be dropped at once.
            GBytes* bytes = g_bytes_new(body.data(), body.size());
            soup_message_set_request_body_from_bytes(message, "application/json", bytes);
            g_bytes_unref(bytes);
            GBytes* reply = nullptr;
            bool done = false;
            soup_session_send_and_read_async(
                session, message, G_PRIORITY_DEFAULT, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer data) {
                    // The callback owns the pair and deletes it. The pointers inside lead to
                    // locals of this one request, so the wait below has to finish before they go
                    // out of scope.
                    auto* out = static_cast<std::pair<GBytes**, bool*>*>(data);
                    *out->first = soup_session_send_and_read_finish(SOUP_SESSION(source), result, nullptr);
                    *out->second = true;
                    delete out;
                },
                new std::pair<GBytes**, bool*>(&reply, &done));
            testing_support::pumpUntil([&] { return done; }, std::chrono::seconds(60));
            // What a client does with the reply: decode it.
            gsize size = 0;
            const auto* data = static_cast<const char*>(g_bytes_get_data(reply, &size));
            // The reply has a length but no terminating null, so the string is built from both
            // data and size. DoNotOptimize keeps the decoding from being dropped as unused.
            benchmark::DoNotOptimize(vondi::UserRole::fromJson(Json::parse(std::string(data, size))));
            g_bytes_unref(reply);
            g_object_unref(message);
        }
        state.SetIterationTime(msSince(start) / 1000.0);
    }
    g_object_unref(session);
}
BENCHMARK(BM_BareSequentialRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadSharedUsers(benchmark::State& state) {
    const auto files = selection();
    for (auto _ : state) {
        auto members = quillory::file_share_rules::loadSharedUsers(files);
        benchmark::DoNotOptimize(members.data());
    }
    quillory::bench::goalMs(state, 1.0);
}
// No fixed count here: the library repeats so short a call until the total is long enough to time.
BENCHMARK(BM_LoadSharedUsers)->Unit(benchmark::kMillisecond);

void BM_BatchDialogFirstFrame(benchmark::State& state) {
    Service::shared();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024, 768);
    // Handles pending events, settles the sizes, then draws at once into the image, so the clock
    // stops on a finished drawing and does not wait for a screen refresh. The resize check comes
    // first because drawing uses the sizes already allocated.
    const auto frame = [&](Gtk::Widget& window) {
        testing_support::pumpUntilIdle();
        gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(window.gobj(), cr);
        cairo_destroy(cr);
    };
    const auto open = [&](bool timed, benchmark::State* timing) {
        Gtk::OffscreenWindow window;
        window.set_default_size(1024, 768);
        auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
        auto* content = Gtk::manage(new Gtk::Box());
        overlay->setContent(*content);
        window.add(*overlay);
        window.show_all();
        testing_support::pumpUntilIdle();
        auto files = selection();
        // The host window is already shown and idle and the files exist, so only the dialog and
        // its first drawing are timed.
        const auto start = Clock::now();
        auto shown = quillory::AssessmentFileBatchShareDialog::show(*content, true, files);
        frame(window);
        if (timed) timing->SetIterationTime(msSince(start) / 1000.0);
        if (auto* close = dynamic_cast<Gtk::Button*>(testing_support::findByName(window, "share-dialog-close"))) {
            close->clicked();
        }
        // The window is a local, so the dialog must have finished before this function returns and
        // destroys it. Closing falls after the time was recorded.
        testing_support::pumpUntil([&] { return shown.isDone(); });
    };
    // Fonts, styles and first calls once per process, not per dialog.
    open(false, nullptr);
    for (auto _ : state) open(true, &state);
    cairo_surface_destroy(surface);
    quillory::bench::goalMs(state, 100.0);
}
BENCHMARK(BM_BatchDialogFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    // GTK takes its own options out of argv first and leaves the rest to the benchmark library. As
    // GTK is started through its C function, the gtkmm wrappers need the separate call that
    // follows before any C++ widget is made.
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
