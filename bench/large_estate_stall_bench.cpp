// Four screens opened over the large estate (testing/fake_estate_large.h),
// served from loopback as run-fakes serves it: the damage page and its chat
// transcript (asm-large), the tender page's Line Items tab and a drawing page
// put in measure mode (asm-large-tender, the same items and drawing). While each
// opens, a 1 ms GLib timer notes the gaps between its ticks: the longest is
// the main loop's worst stall (goal at most 50 ms). The first frame is the
// screen's first painted frame with its content (goal under 200 ms). Each
// open is cold: a container of its own, nothing cached from the one before.
// The five worst stalls of each screen are printed, with the step they fell in.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-bench/bench/large_estate_stall_bench

#include "app/core/app_ui_preferences.h"
#include "app/core/ui_preferences_controller.h"
#include "app/screens/assessments/assessment_detail_screen.h"
#include "app/screens/assessments/tender/line_items_tab.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/fake_estate_large.h"
#include "testing/fake_store.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"
#include "vondi_common/models/chat/go_agent_session_state.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/chat/chat_adapter_registry.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "bench/own_directories.h"
#include "bench/default_app_theme.h"

#include <benchmark/benchmark.h>
#include <glib/gstdio.h>
#include <gtkmm.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The main loop's gaps while a screen opens: a 1 ms timer notes the time
// between its ticks. The step names where a gap fell.
class StallWatch {
public:
    struct Stall {
        double ms = 0;
        double atMs = 0;  // since the watch started
        std::string step;
    };
    StallWatch() : start_(Clock::now()), last_(start_), source_(g_timeout_add(1, &StallWatch::tick, this)) {}
    ~StallWatch() { g_source_remove(source_); }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void step(std::string name) { step_ = std::move(name); }
    // The gap up to now too, so a stall still running at the end is counted.
    void stop() { note(Clock::now()); }
    double worst() const { return worst_.empty() ? 0 : worst_.front().ms; }
    const std::vector<Stall>& worstStalls() const { return worst_; }

private:
    static gboolean tick(gpointer data) {
        static_cast<StallWatch*>(data)->note(Clock::now());
        return G_SOURCE_CONTINUE;
    }
    void note(Clock::time_point now) {
        const double gap = msBetween(last_, now);
        last_ = now;
        if (worst_.size() == 5 && gap <= worst_.back().ms) return;
        worst_.push_back({gap, msBetween(start_, now) - gap, step_});
        std::sort(worst_.begin(), worst_.end(), [](const Stall& a, const Stall& b) { return a.ms > b.ms; });
        if (worst_.size() > 5) worst_.pop_back();
    }
    Clock::time_point start_, last_;
    guint source_;
    std::string step_ = "open";
    std::vector<Stall> worst_;
};

// Runs the loop until done, or until the limit: false then.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto giveUp = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > giveUp) return false;
        Gtk::Main::iteration(true);
    }
    return true;
}

// Runs the loop for a while: what a screen does after it shows (photos, the outline, late replies).
void runFor(std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    while (Clock::now() < until) Gtk::Main::iteration(true);
}

// When the widget's next frame has been painted once the caller's condition holds.
// The condition is asked every 5 ms, not at every turn of the loop: a walk over a
// big page's widgets would otherwise be a stall of the bench's own.
Clock::time_point paintedOnceShown(Gtk::Widget& widget, const std::function<bool()>& shown) {
    std::optional<Clock::time_point> at;
    auto lastAsked = Clock::now() - std::chrono::milliseconds(5);
    const auto throttled = [&] {
        if (Clock::now() - lastAsked < std::chrono::milliseconds(5)) return false;
        lastAsked = Clock::now();
        return shown();
    };
    while (!at) {
        if (!runUntil(throttled)) return Clock::now();
        auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { at = Clock::now(); });
        widget.queue_draw();
        runUntil([&] { return at.has_value(); });
    }
    return *at;
}

class LoadedPreferences : public quillory::UIPreferencesController {
protected:
    engine::Future<quillory::AppUIPreferences> build() override { co_return quillory::AppUIPreferences::defaults(); }
};

const vondi::AppThemeData& appTheme() { return quillory::bench::defaultAppTheme(); }

// The large estate's records, as the screens are opened with them (the list record, the drawing's file).
struct EstateData {
    std::shared_ptr<testing_support::FakeEstate> estate = std::make_shared<testing_support::FakeEstate>();
    EstateData() { testing_support::addLargeEstate(*estate); }
    const testing_support::EstateAssessment& large() const { return *estate->find(testing_support::largeAssessmentId); }
    const testing_support::EstateAssessment& tender() const { return *estate->find(testing_support::largeTenderId); }
    // The list record the dashboard opens a page with.
    vondi::AssessmentPtr listRecord(const testing_support::EstateAssessment& assessment) const {
        return vondi::Assessment::fromJson(estate->assessmentJson(assessment, false));
    }
};

// The large estate on loopback: its records through the estate's own routes, the
// agent service with asm-large's chat, and the stored bytes (the drawing, its page
// images, the photos) behind a signing broker, drawn the first time they are asked for.
// It runs in a process of its own (main), as a user's service does: the replies are
// built and written off the client's main loop, which is what the stalls are of.
// A real service answers from machines of its own, so the records' replies the
// opens ask for are built before the timed opens (ServedReplies) and the figures
// wait on the client, not on this process building them on the bench's cores.
struct LargeEstate {
    testing_support::FakeBackend backend;
    // The estate's routes, answered through backend's.
    testing_support::FakeBackend records;
    testing_support::FakeBackend blobs;
    testing_support::FakeAgentService agent{backend};
    std::shared_ptr<testing_support::FakeEstate> estate = std::make_shared<testing_support::FakeEstate>();
    std::shared_ptr<testing_support::FakeStore> store;
    std::map<std::string, std::function<std::string()>> makers;
    std::map<std::string, std::string> made;
    std::mutex madeLock;
    double seedMs = 0;

    LargeEstate() {
        const auto start = Clock::now();
        testing_support::addLargeEstate(*estate);
        store = testing_support::serveEstate(estate, records, nullptr);
        testing_support::seedLargeChat(*store);
        agent.keepSessionsIn(store);
        // As the run-fakes service does: a chat created again for the same assessment is the one kept.
        agent.setReuseSessionsOnCreate(true);
        seedMs = msBetween(start, Clock::now());
        for (const auto* assessment : {&large(), &tender()}) {
            addMakers(*assessment);
        }
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json::object({{"url", blobs.baseUrl() + "/blob/" + key + "?X-Amz-Signature=bench"},
                                                  {"expiresIn", 3600}}));
        });
        blobs.on("GET", "/blob/*", [this](const LoggedRequest& request) {
            const std::string key = request.path.substr(6);
            const std::string* bytes = bytesOf(key);
            if (!bytes) return Reply::text(404, "missing");
            if (key.ends_with(".pdf")) return testing_support::rangeReply(request, *bytes);
            return Reply::text(200, *bytes, "image/png");
        });
    }
    void addMakers(const testing_support::EstateAssessment& assessment) {
        for (const auto& drawing : assessment.drawings) {
            makers[testing_support::FakeEstate::drawingKey(assessment, drawing)] = [&drawing] {
                return testing_support::drawingPdf(drawing);
            };
            for (const auto& page : drawing.pages)
                makers[testing_support::FakeEstate::pageImageKey(assessment, page)] = [&drawing, &page] {
                    return testing_support::drawingPagePng(drawing, page);
                };
        }
        for (const auto& photo : assessment.photos)
            makers[testing_support::FakeEstate::photoKey(assessment, photo)] = [&photo] { return testing_support::photoPng(photo); };
    }
    // The drawing's bytes are made before the timed opens: a real store holds them already.
    void makeDrawing() {
        const testing_support::EstateAssessment& drawn = tender();
        (void)bytesOf(testing_support::FakeEstate::drawingKey(drawn, drawn.drawings.front()));
    }
    const std::string* bytesOf(const std::string& key) {
        std::lock_guard lock(madeLock);
        if (auto it = made.find(key); it != made.end()) return &it->second;
        auto maker = makers.find(key);
        if (maker == makers.end()) return nullptr;
        return &made.emplace(key, maker->second()).first->second;
    }
    const testing_support::EstateAssessment& large() const { return *estate->find(testing_support::largeAssessmentId); }
    const testing_support::EstateAssessment& tender() const { return *estate->find(testing_support::largeTenderId); }
};

// The records' replies in front of the estate's routes: a reading the opens
// make is answered with the reply built before the timed opens; any other
// request goes to the routes, and a write (which may change what a reading
// gives) drops every reply built before it. Each reply built during the opens
// is told on stderr, so one the list below misses shows.
class ServedReplies {
public:
    explicit ServedReplies(LargeEstate& served) : served_(served) {
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            served_.backend.on(method, "/*", [this](const LoggedRequest& request) { return answer(request); });
        }
    }

    // Builds the replies to the readings the four opens make.
    void build() {
        const auto start = Clock::now();
        for (const auto* assessment : {&served_.large(), &served_.tender()}) {
            for (const std::string& target : readingsOf(*assessment)) (void)keep(target);
        }
        buildMs_ = msBetween(start, Clock::now());
        built_ = true;
    }
    double buildMs() const { return buildMs_; }

private:
    // The readings the opens make of an assessment, as the client sends them:
    // the record, its lists, and each drawing's pages with their marks.
    static std::vector<std::string> readingsOf(const testing_support::EstateAssessment& assessment) {
        const std::string base = "/go-api/assessments/" + assessment.id;
        std::vector<std::string> readings = {base,
                                             base + "/files",
                                             base + "/line-items-tree",
                                             base + "/measurements",
                                             base + "/objects/measurements?limit=10000",
                                             base + "/uncounted-marks"};
        for (const auto& drawing : assessment.drawings) {
            readings.push_back(base + "/files/" + drawing.id + "/takeoff");
            for (std::size_t n = 0; n < drawing.pages.size(); ++n) {
                readings.push_back("/go-api/assessment/" + assessment.id + "/file/" + drawing.id + "/page/" +
                                   std::to_string(n + 1));
                readings.push_back("/go-api/pdf-pages/" + drawing.pages[n].id);
            }
        }
        return readings;
    }

    static std::string keyOf(const LoggedRequest& request) {
        return request.rawQuery.empty() ? request.path : request.path + "?" + request.rawQuery;
    }

    // A reading built now and kept; its reply.
    Reply keep(const std::string& target) {
        LoggedRequest request;
        request.method = "GET";
        const auto query = target.find('?');
        request.path = target.substr(0, query);
        if (query != std::string::npos) request.rawQuery = target.substr(query + 1);
        Reply reply = served_.records.answer(request);
        if (reply.kind == Reply::Kind::Respond && reply.delay <= engine::Duration(0)) replies_[target] = reply;
        return reply;
    }

    Reply answer(const LoggedRequest& request) {
        const std::string key = keyOf(request);
        if (request.method == "GET") {
            if (auto it = replies_.find(key); it != replies_.end()) return it->second;
        } else {
            replies_.clear();
        }
        const auto start = Clock::now();
        Reply reply = served_.records.answer(request);
        if (built_) {
            std::fprintf(stderr, "[service] built during the opens: %s %s (%.1f ms, %zu bytes)\n", request.method.c_str(),
                         key.c_str(), msBetween(start, Clock::now()), reply.body.size());
        }
        return reply;
    }

    LargeEstate& served_;
    std::map<std::string, Reply> replies_;
    double buildMs_ = 0;
    bool built_ = false;
};

// Where the service process serves, and how long it took to seed.
struct Service {
    std::string restUrl;
    double seedMs = 0;
    pid_t pid = -1;
};
Service& service() {
    static Service served;
    return served;
}
const EstateData& estateData() {
    static const auto* data = new EstateData();
    return *data;
}

class SignedIn : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", "ann@example.test", "Ann", "Lee", vondi::UserType::customer);
    }
};

// A signed-in run of its own against the service: nothing cached from an earlier open.
struct Session {
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    engine::Subscription keepSignedIn;
    Session() {
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = service().restUrl;
        vondi::Config::setDeploymentSettings(settings);
        auto token = [] { return engine::makeReadyFuture(std::optional<std::string>("bench-token")); };
        container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{.overrides = {
            vondi::httpClientProvider.overrideWithValue(std::make_shared<vondi::HttpClientWrapper>(token, token)),
            vondi::authControllerProvider.overrideWith([] { return std::make_shared<SignedIn>(); }),
            quillory::uiPreferencesControllerProvider.overrideWith([] { return std::make_shared<LoadedPreferences>(); }),
            vondi::authenticatedChatSessionProvider.overrideWithValue(true)}});
        container->setUserScope("u1");
        engine::initializeGlobalProviderContainer(container);
        scope = std::make_unique<engine::ListenerScope>(*container);
        keepSignedIn = container->listen(vondi::authControllerProvider, [](const auto&) {});
    }
    ~Session() {
        testing_support::pumpUntilIdle();
        keepSignedIn = {};
        scope.reset();
        engine::initializeGlobalProviderContainer(nullptr);
        container->dispose();
        testing_support::pumpUntilIdle();
    }
    engine::Ref ref() const { return scope->ref(); }
};

class Screen : public engine::ui::View<Gtk::Box> {
public:
    explicit Screen(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_VERTICAL) {}
};

// A window as the program's: the theme, then toasts and overlays above the content.
struct Window {
    Gtk::Window window;
    engine::ui::OverlayLayer* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    Window(int width, int height) {
        window.set_default_size(width, height);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        toasts->setContent(*overlay);
        vondi::provideAppTheme(*toasts, appTheme());
        window.add(*toasts);
    }
    ~Window() {
        window.hide();
        testing_support::pumpUntilIdle();
    }
    void show(Gtk::Widget& content) {
        overlay->setContent(content);
        window.show_all();
    }
};

struct Figures {
    std::vector<double> firstFrames, worstStalls, settled, extra;
    std::vector<StallWatch::Stall> worst;
    void take(const StallWatch& watch) {
        worstStalls.push_back(watch.worst());
        for (const auto& stall : watch.worstStalls()) worst.push_back(stall);
        std::sort(worst.begin(), worst.end(), [](const auto& a, const auto& b) { return a.ms > b.ms; });
        if (worst.size() > 5) worst.resize(5);
    }
    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    void report(benchmark::State& state, const char* screen, const char* extraName = nullptr) const {
        quillory::bench::goalAtMost(state, "worst_stall_ms", 50);
        quillory::bench::goalAtMost(state, "first_frame_ms", 200);
        // The worst stall of any open: the one a user meets.
        state.counters["worst_stall_ms"] = worstStalls.empty() ? 0 : *std::max_element(worstStalls.begin(), worstStalls.end());
        state.counters["first_frame_ms"] = median(firstFrames);
        state.counters["settled_ms"] = median(settled);
        if (extraName) state.counters[extraName] = median(extra);
        std::fprintf(stderr, "[stalls] %s:", screen);
        for (const auto& stall : worst) std::fprintf(stderr, " %.1f ms at %.0f ms (%s);", stall.ms, stall.atMs, stall.step.c_str());
        std::fprintf(stderr, "\n");
    }
};

// ---- the damage page ----

void BM_DamagePage(benchmark::State& state) {
    const EstateData& estate = estateData();
    state.counters["seed_ms"] = service().seedMs;
    Figures figures;
    for (auto _ : state) {
        Session session;
        Window window(1280, 800);
        const auto start = Clock::now();
        StallWatch watch;
        auto* page = Gtk::manage(new quillory::AssessmentDetailScreen(session.ref(), estate.listRecord(estate.large()), false, std::nullopt));
        window.show(*page);
        const auto painted = paintedOnceShown(window.window, [&] {
            return testing_support::findByName(window.window, "assessment-tab-pages") != nullptr;
        });
        figures.firstFrames.push_back(msBetween(start, painted));
        watch.step("line items");
        auto& container = *session.container;
        const bool items = runUntil([&] {
            const auto& tree = container.read(quillory::assessmentLineItemsProvider(testing_support::largeAssessmentId));
            return tree.hasValue() || tree.hasError();
        });
        watch.step("after the items");
        runFor(std::chrono::milliseconds(1500));
        figures.settled.push_back(msBetween(start, Clock::now()));
        watch.stop();
        figures.take(watch);
        state.SetIterationTime(msBetween(start, painted) / 1000.0);
        if (!items) state.SkipWithError("the line items never came");
    }
    figures.report(state, "damage page");
}
BENCHMARK(BM_DamagePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the Line Items tab ----

void BM_LineItemsTab(benchmark::State& state) {
    const EstateData& estate = estateData();
    Figures figures;
    for (auto _ : state) {
        Session session;
        Window window(1280, 800);
        auto& container = *session.container;
        const auto start = Clock::now();
        StallWatch watch;
        // As the tender page holds it: its controller loads the assessment and its tree.
        auto keepTender = container.listen(quillory::tenderAssessmentControllerProvider(testing_support::largeTenderId),
                                           [](const auto&) {});
        engine::unawaited(container.read(quillory::tenderAssessmentControllerProvider(testing_support::largeTenderId).notifier())
                              ->loadAssessment(estate.listRecord(estate.tender())));
        quillory::LineItemsTabInputs inputs;
        inputs.assessmentId = testing_support::largeTenderId;
        inputs.readOnly = false;
        inputs.onAdd = [] {};
        auto* tab = Gtk::manage(new quillory::LineItemsTab(session.ref(), std::move(inputs)));
        window.show(*tab);
        const auto painted = paintedOnceShown(window.window, [&] { return tab->panel() && !tab->shownItems().empty(); });
        figures.firstFrames.push_back(msBetween(start, painted));
        watch.step("after the first frame");
        runFor(std::chrono::milliseconds(1500));
        figures.settled.push_back(msBetween(start, Clock::now()));
        watch.stop();
        figures.take(watch);
        state.counters["top_level_items"] = static_cast<double>(tab->shownItems().size());
        state.SetIterationTime(msBetween(start, painted) / 1000.0);
        keepTender = {};
    }
    figures.report(state, "line items tab");
}
BENCHMARK(BM_LineItemsTab)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a drawing page in measure mode ----

// Asks every 5 ms, from a timer of the loop, until asked returns false.
class CrispWatch {
public:
    explicit CrispWatch(std::function<bool()> asked) : asked_(std::move(asked)), source_(g_timeout_add(5, &CrispWatch::tick, this)) {}
    ~CrispWatch() {
        if (source_) g_source_remove(source_);
    }
    CrispWatch(const CrispWatch&) = delete;
    CrispWatch& operator=(const CrispWatch&) = delete;

private:
    static gboolean tick(gpointer data) {
        auto* self = static_cast<CrispWatch*>(data);
        if (self->asked_()) return G_SOURCE_CONTINUE;
        self->source_ = 0;
        return G_SOURCE_REMOVE;
    }
    std::function<bool()> asked_;
    guint source_;
};

void BM_DrawingPageInMeasureMode(benchmark::State& state) {
    const EstateData& estate = estateData();
    // The tender page's drawing: the same sheets and marks as the damage assessment's.
    const auto& large = estate.tender();
    const auto& drawing = large.drawings.front();
    Figures figures;
    std::vector<double> crispFrames;
    for (auto _ : state) {
        Session session;
        Window window(1920, 1080);
        auto& container = *session.container;
        auto* screen = Gtk::manage(new Screen(session.ref()));
        // The record the files list gave when the drawing was picked: in the
        // program it is decoded with that list, before the page opens.
        auto file = vondi::AssessmentFile::fromJson(estate.estate->drawingJson(large, drawing));
        const auto start = Clock::now();
        StallWatch watch;
        auto keepTender = container.listen(quillory::tenderAssessmentControllerProvider(large.id), [](const auto&) {});
        engine::unawaited(container.read(quillory::tenderAssessmentControllerProvider(large.id).notifier())
                              ->loadAssessment(estate.listRecord(large)));
        auto* viewer = Gtk::manage(new quillory::DocumentViewer(
            screen->scopes().ref(), {.assessmentId = large.id, .file = file, .pageIndex = 0, .onPageChanged = [](int) {}}));
        screen->pack_start(*viewer, true, true);
        window.show(*screen);
        // The page shows once its image is in (a quick look at the scale shown;
        // the full render follows it, timed apart as crisp_ms).
        std::optional<Clock::time_point> crisp;
        engine::ui::pdf::PdfPageView* shownView = nullptr;
        CrispWatch crispWatch([&] {
            if (!shownView) shownView = testing_support::findByType<engine::ui::pdf::PdfPageView>(*viewer);
            if (shownView && shownView->pageCrisp(0)) crisp = Clock::now();
            return !crisp;
        });
        const auto painted = paintedOnceShown(window.window, [&] {
            auto* view = testing_support::findByType<engine::ui::pdf::PdfPageView>(*viewer);
            return !viewer->loading() && viewer->pdfController().ready() && view && view->pageImageReady(0) &&
                   viewer->pageOverlays().count(1) && viewer->pageOverlays().at(1);
        });
        figures.firstFrames.push_back(msBetween(start, painted));
        watch.step("measure mode");
        const auto toggled = Clock::now();
        viewer->toggleMeasureMode();
        const auto measuring = paintedOnceShown(window.window, [&] { return viewer->editor().pageNumber().has_value(); });
        figures.extra.push_back(msBetween(toggled, measuring));
        watch.step("after measure mode");
        runFor(std::chrono::milliseconds(1500));
        figures.settled.push_back(msBetween(start, Clock::now()));
        if (crisp) crispFrames.push_back(msBetween(start, *crisp));
        watch.stop();
        figures.take(watch);
        state.counters["marks"] = static_cast<double>(viewer->editor().annotations().size());
        state.SetIterationTime(msBetween(start, painted) / 1000.0);
        keepTender = {};
    }
    figures.report(state, "drawing page in measure mode", "measure_frame_ms");
    state.counters["crisp_ms"] = Figures::median(crispFrames);
    quillory::bench::goalAtMost(state, "measure_frame_ms", 200);
}
BENCHMARK(BM_DrawingPageInMeasureMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the chat transcript ----

class LargeChatAdapter final : public vondi::ChatDomainAdapter {
public:
    std::string sessionKey() const override { return testing_support::largeAssessmentId; }
    vondi::ChatSessionParams sessionParams() const override { return {.assessmentUid = testing_support::largeAssessmentId}; }
};

void BM_ChatTranscript(benchmark::State& state) {
    estateData();  // made before the timed opens
    Figures figures;
    for (auto _ : state) {
        Session session;
        Window window(480, 900);
        auto& container = *session.container;
        const std::string key = testing_support::largeAssessmentId;
        auto adapter = std::make_shared<LargeChatAdapter>();
        container.read(vondi::chatAdapterRegistryProvider)->registerAdapter(key, adapter);
        const auto start = Clock::now();
        StallWatch watch;
        auto* panel = vondi::makeFloatingChatPanel(
            session.ref(), {.sessionKey = key, .adapter = adapter, .bounds = {480, 900}, .embedded = true,
                                 .identityKey = "assessment_chat_tab_panel"});
        window.show(*panel);
        const auto messages = [&] {
            const auto& list = container.read(vondi::goAgentSessionControllerProvider(key)).messages;
            return list ? list->size() : std::size_t(0);
        };
        const auto painted = paintedOnceShown(window.window, [&] { return messages() >= 2000; });
        figures.firstFrames.push_back(msBetween(start, painted));
        watch.step("after the first frame");
        runFor(std::chrono::milliseconds(1500));
        figures.settled.push_back(msBetween(start, Clock::now()));
        watch.stop();
        figures.take(watch);
        state.counters["messages"] = static_cast<double>(messages());
        state.SetIterationTime(msBetween(start, painted) / 1000.0);
        container.read(vondi::chatAdapterRegistryProvider)->unregister(key, adapter.get());
    }
    figures.report(state, "chat transcript");
}
BENCHMARK(BM_ChatTranscript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

// The service's process: serves until the bench ends (or is gone), telling its
// address and its seeding time on out.
[[noreturn]] void serve(int out) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    auto* estate = new LargeEstate();
    estate->makeDrawing();
    auto* replies = new ServedReplies(*estate);
    replies->build();
    std::fprintf(stderr, "[service] the opens' readings built in %.0f ms\n", replies->buildMs());
    const std::string told = estate->backend.baseUrl() + "\n" + std::to_string(estate->seedMs) + "\n";
    if (write(out, told.data(), told.size()) != static_cast<ssize_t>(told.size())) _exit(1);
    close(out);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    _exit(0);
}

int main(int argc, char** argv) {
    quillory::bench::OwnDirectories own("large-estate-bench");
    // Before any thread starts: the service is a copy of this process, apart from here on.
    int told[2];
    if (pipe(told) != 0) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        close(told[0]);
        serve(told[1]);
    }
    close(told[1]);
    std::string text;
    char chunk[256];
    for (ssize_t n; (n = read(told[0], chunk, sizeof chunk)) > 0;) text.append(chunk, static_cast<std::size_t>(n));
    close(told[0]);
    const auto newline = text.find('\n');
    if (newline == std::string::npos) {
        std::fprintf(stderr, "the estate's service did not start\n");
        return 1;
    }
    service().restUrl = text.substr(0, newline);
    service().seedMs = std::atof(text.c_str() + newline + 1);
    service().pid = pid;
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    vondi::installAppTheme(appTheme());
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return 0;
}
