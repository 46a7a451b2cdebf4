// The take-off file list over 2,000 files and the file picker over one folder
// of 5,000. Goals: the list from building to its first painted frame under
// 100 ms; one scroll step, until painted, under 16 ms; one file's status
// changing (new inputs, the row updated in place) until painted, under 16 ms;
// the picker's folder from building to its first painted frame under 100 ms;
// one tick until painted under 16 ms. Each timed step starts once the last
// frame is drawn and its frame interval has passed.
//
//   xvfb-run -a -s "-screen 0 1280x1000x24" build-rel/bench/takeoff_file_library_bench

#include "app/screens/assessments/tender/widgets/file_list_panel.h"
#include "app/widgets/file_picker/file_picker_dialog.h"
#include "bench/bench_goal.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "engine/ui/frame_wait.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/virtual_list.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/session/user_files_providers.h"

#include <benchmark/benchmark.h>
#include <gtkmm.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// BM_PickerFolderFirstFrame compares the picker's row count with kFolderFiles, so the folder must
// list exactly the files built from it.
constexpr int kListFiles = 2000;
constexpr int kFolderFiles = 5000;

void drain() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

// Sleeps in the main loop until the callback has run. There is no time limit: without a paint this
// does not return. The callback writes to a local by reference, so the function must not leave
// before it has fired.
void waitForPaint(Gtk::Widget& widget) {
    bool painted = false;
    auto wait = engine::ui::afterNextPaint(widget.gobj(), [&] { painted = true; });
    while (!painted) Gtk::Main::iteration(true);
}

// The paints of a window's frame clock. A step is made once the last frame is
// drawn and its frame interval has passed, as a user's next input comes;
// otherwise the clock's wait for that interval is what gets timed.
class Paints {
public:
    // A widget has a frame clock only once it is realized, so the window must be shown before this
    // is built; showList and showPicker see to that. Without a clock nothing is watched and last_
    // keeps the time of construction.
    explicit Paints(Gtk::Window& window) {
        clock_ = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
        if (clock_) {
            // Held: the window may go first.
            g_object_ref(clock_);
            // The handler is given this object's address, so the object must stay where it was
            // built until the destructor disconnects it. G_CONNECT_AFTER puts it behind handlers
            // connected the normal way, so the time is taken after they have run.
            watch_ = g_signal_connect_data(
                clock_, "after-paint",
                G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                    static_cast<Paints*>(self)->last_ = std::chrono::steady_clock::now();
                }),
                this, nullptr, G_CONNECT_AFTER);
        }
    }
    // Disconnects only a handler that is still connected, then gives back the reference taken in
    // the constructor. The handler must go first, as it writes into this object.
    ~Paints() {
        if (!clock_) return;
        if (watch_ && g_signal_handler_is_connected(clock_, watch_)) g_signal_handler_disconnect(clock_, watch_);
        g_object_unref(clock_);
    }
    // Waits until 20 ms have passed since the last paint, longer than a 60 Hz frame of about 17
    // ms. Draining can paint again and move last_ on: a paint at 0 and one at 15 ms give a wait
    // until 35 ms. A widget that draws every frame would therefore keep the loop going.
    void settle() const {
        drain();
        while (std::chrono::steady_clock::now() < last_ + std::chrono::milliseconds(20)) {
            drain();
            // Half a millisecond of sleep keeps the wait from spinning a core while frames are
            // still served soon.
            g_usleep(500);
        }
        drain();
    }
    // Seconds from start until widget's next frame is painted.
    static double until(Gtk::Widget& widget, std::chrono::steady_clock::time_point start) {
        // The caller takes start just before its change, so the result covers the change itself,
        // the layout and the paint.
        waitForPaint(widget);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    GdkFrameClock* clock_ = nullptr;
    gulong watch_ = 0;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// Read with the same index as kTypes, n % 6, so the two arrays must keep the same length and order
// for a name to match its content type.
const char* const kNames[] = {"Ground floor plan.pdf", "Scope of works.docx", "Survey.png", "Services layout.dwg",
                              "Schedule.xlsx", "Notes.txt"};
const char* const kTypes[] = {"application/pdf", "application/msword", "image/png", "application/acad",
                              "application/vnd.ms-excel", "text/plain"};

// Everything follows from n. With prefix "f", file 15 has the id "f15", the name "15 Services
// layout.dwg", the type application/acad, 16,384 bytes, a finished outline and a failed summary.
vondi::AssessmentFilePtr fileOf(int n, const std::string& prefix) {
    vondi::S3Object object("o-" + prefix + std::to_string(n), "bucket", "files/" + std::to_string(n));
    object.contentType = kTypes[n % 6];
    object.size = 1024 * (n + 1);
    auto file = std::make_shared<vondi::AssessmentFile>(prefix + std::to_string(n),
                                                        std::to_string(n) + " " + kNames[n % 6], object);
    file->status = vondi::ProcessingStatus::succeeded;
    file->outlineStatus = n % 3 == 0 ? "done" : "running";
    file->summaryStatus = n % 5 == 0 ? "failed" : "done";
    return file;
}

std::vector<vondi::AssessmentFilePtr> listFiles() {
    std::vector<vondi::AssessmentFilePtr> files;
    for (int n = 0; n < kListFiles; ++n) files.push_back(fileOf(n, "f"));
    return files;
}

// The vector is taken by value, but it holds shared pointers: the copy is new and the file records
// behind it are the same ones. The callbacks are set but do nothing.
quillory::FileListPanelInputs panelInputs(std::vector<vondi::AssessmentFilePtr> files) {
    quillory::FileListPanelInputs inputs;
    inputs.files = std::move(files);
    inputs.title = "Files";
    inputs.onFileSelected = [](const vondi::AssessmentFilePtr&) {};
    inputs.onDownloadFile = [](const vondi::AssessmentFilePtr&) {};
    inputs.onDeleteFile = [](const vondi::AssessmentFilePtr&) {};
    return inputs;
}

// The layer is managed and belongs to the window. The content set into it is managed by the
// callers too, so destroying a Host ends the panel or picker inside and pointers to it must not be
// used afterwards.
struct Host {
    Gtk::Window window;
    engine::ui::OverlayLayer* layer = nullptr;
};

// Builds the window but does not show it. The caller does that, so showing falls inside the part
// being timed.
std::unique_ptr<Host> hostOf(Gtk::Widget& content, int width, int height) {
    auto host = std::make_unique<Host>();
    host->window.set_default_size(width, height);
    host->layer = Gtk::manage(new engine::ui::OverlayLayer());
    host->layer->setContent(content);
    host->window.add(*host->layer);
    return host;
}

void BM_FileListFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    auto container = std::make_shared<engine::ProviderContainer>();
    const auto files = listFiles();
    std::size_t built = 0;
    {
        // The inner block ends the scope before the container is disposed below.
        auto root = std::make_unique<engine::ListenerScope>(*container);
        for (auto _ : state) {
            auto* panel = Gtk::manage(new quillory::FileListPanel(root->ref(), panelInputs(files)));
            auto host = hostOf(*panel, 420, 900);
            host->window.show_all();
            waitForPaint(*panel);
            // Only teardown and the count are left out of the time; building the panel, its inputs
            // and its window all count. The count has to be read before host.reset(), which
            // destroys the panel.
            state.PauseTiming();
            built = panel->list()->builtCount();
            host->window.hide();
            host.reset();
            drain();
            state.ResumeTiming();
        }
    }
    state.counters["rows_built"] = double(built);
    container->dispose();
    drain();
}

// The list shown and its first rows in place.
struct ShownList {
    // Members are destroyed in reverse order, so the host with its panel goes before the scope
    // whose ref the panel was given.
    std::unique_ptr<engine::ListenerScope> root;
    quillory::FileListPanel* panel = nullptr;
    std::unique_ptr<Host> host;
};

// Runs the loop until idle after the first paint, so work left over from building the list does
// not fall into the first timed step.
ShownList showList(engine::ProviderContainer& container, const std::vector<vondi::AssessmentFilePtr>& files) {
    ShownList shown;
    shown.root = std::make_unique<engine::ListenerScope>(container);
    shown.panel = Gtk::manage(new quillory::FileListPanel(shown.root->ref(), panelInputs(files)));
    shown.host = hostOf(*shown.panel, 420, 900);
    shown.host->window.show_all();
    waitForPaint(*shown.panel);
    testing_support::pumpUntilIdle();
    return shown;
}

void BM_FileListScrollStep(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    const auto files = listFiles();
    {
        auto shown = showList(*container, files);
        auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(testing_support::findByName(*shown.panel, "file_list_scroller"));
        if (!scroller) {
            state.SkipWithError("no scroller");
        } else {
            auto adjustment = scroller->get_vadjustment();
            const Paints paints(shown.host->window);
            double y = 0;
            for (auto _ : state) {
                y += 240;
                // The largest scroll value is upper less one page. Past it GTK would clamp the
                // value, and a step that changes nothing would not scroll, so y starts again at
                // the top. Sixty steps of 240 reach 14,400 pixels at most.
                if (y > adjustment->get_upper() - adjustment->get_page_size()) y = 0;
                paints.settle();
                const auto start = std::chrono::steady_clock::now();
                adjustment->set_value(y);
                state.SetIterationTime(Paints::until(*scroller, start));
            }
            state.counters["rows_built"] = double(shown.panel->list()->builtCount());
        }
        shown.host->window.hide();
        shown.host.reset();
        drain();
    }
    container->dispose();
    drain();
}

void BM_FileListStatusChange(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = std::make_shared<engine::ProviderContainer>();
    auto files = listFiles();
    {
        auto shown = showList(*container, files);
        // States without a spinner: a running one would draw every frame, and the
        // change would wait for the frame already under way.
        const vondi::ProcessingStatus::Value states[] = {vondi::ProcessingStatus::errored,
                                                         vondi::ProcessingStatus::notStarted,
                                                         vondi::ProcessingStatus::succeeded};
        const Paints paints(shown.host->window);
        int step = 0;
        for (auto _ : state) {
            // The service's refresh: a new record for the third file, the rest as they were.
            auto changed = std::make_shared<vondi::AssessmentFile>(*files[2]);
            // Files start as succeeded and the cycle starts with errored, so each step shows a new
            // status: errored, notStarted, succeeded, then errored again.
            changed->status = states[step++ % 3];
            // The record is replaced and not edited, because earlier inputs share the old pointer
            // and would change along with it. The new inputs are also made before the clock
            // starts, so only setInputs and its frame are timed.
            files[2] = changed;
            auto inputs = panelInputs(files);
            paints.settle();
            const auto start = std::chrono::steady_clock::now();
            shown.panel->setInputs(std::move(inputs));
            state.SetIterationTime(Paints::until(*shown.panel, start));
        }
        shown.host->window.hide();
        shown.host.reset();
        drain();
    }
    container->dispose();
    drain();
}

// The library as loaded: one path folder of 5,000 files.
class BenchLibrary : public vondi::UserFilesNotifier {
protected:
    // Completes without waiting for anything. The path "big" must match the folder showPicker
    // opens. Each file is a minute older than the one before, so t0 is the newest and t4999 about
    // three and a half days older.
    engine::Future<vondi::LibraryFiles> build() override {
        vondi::LibraryFiles library;
        for (int n = 0; n < kFolderFiles; ++n) {
            auto file = fileOf(n, "t");
            file->path = "big";
            file->createdAt = vondi::DateTime::now().subtract(std::chrono::minutes(n));
            library.files.push_back(file);
        }
        co_return library;
    }
};

// Puts BenchLibrary in place of the real notifier, so the picker reads its files from memory
// through the same provider.
std::shared_ptr<engine::ProviderContainer> libraryContainer() {
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::userFilesProvider.overrideWith([] { return std::make_shared<BenchLibrary>(); })}});
    container->setUserScope("bench");
    return container;
}

// The picker's folder with its rows in place.
struct ShownPicker {
    std::unique_ptr<engine::ListenerScope> root;
    quillory::FilePickerDialog* picker = nullptr;
    std::unique_ptr<Host> host;
};

// Returns right after the first paint, unlike showList, because BM_PickerFolderFirstFrame times
// this whole call. BM_PickerTick runs the loop until idle itself.
ShownPicker showPicker(engine::ProviderContainer& container) {
    ShownPicker shown;
    shown.root = std::make_unique<engine::ListenerScope>(container);
    shown.picker = Gtk::manage(
        new quillory::FilePickerDialog(shown.root->ref(), std::string("big"), [](std::optional<quillory::PickedFiles>) {}));
    shown.picker->set_size_request(500, 700);
    shown.host = hostOf(*shown.picker, 500, 700);
    shown.host->window.show_all();
    waitForPaint(*shown.picker);
    return shown;
}

// Gives null when the body or the list inside it is missing; the caller counts that as 0 rows.
engine::ui::VirtualList* pickerList(quillory::FilePickerDialog& picker) {
    auto* body = testing_support::findByName(picker, "picker_body");
    return body ? testing_support::findByType<engine::ui::VirtualList>(*body) : nullptr;
}

void BM_PickerFolderFirstFrame(benchmark::State& state) {
    quillory::bench::goalMs(state, 100);
    auto container = libraryContainer();
    // The library loaded once, as the signed-in user's library is.
    auto keep = container->listen(vondi::userFilesProvider, [](const auto&) {});
    testing_support::runUntilComplete(container->read(vondi::userFilesProvider.future()), std::chrono::seconds(60));
    std::size_t rows = 0;
    for (auto _ : state) {
        auto shown = showPicker(*container);
        state.PauseTiming();
        auto* list = pickerList(*shown.picker);
        rows = list ? list->rowCount() : 0;
        shown.host->window.hide();
        shown.host.reset();
        shown.root.reset();
        drain();
        state.ResumeTiming();
    }
    // Looks at the last iteration's count, so a folder that listed nothing is reported as an error
    // and not as a quick result.
    if (rows != kFolderFiles) state.SkipWithError("the folder did not list its files");
    state.counters["rows"] = double(rows);
    keep.close();
    container->dispose();
    drain();
}

void BM_PickerTick(benchmark::State& state) {
    quillory::bench::goalMs(state, 16);
    auto container = libraryContainer();
    auto keep = container->listen(vondi::userFilesProvider, [](const auto&) {});
    testing_support::runUntilComplete(container->read(vondi::userFilesProvider.future()), std::chrono::seconds(60));
    {
        auto shown = showPicker(*container);
        testing_support::pumpUntilIdle();
        const Paints paints(shown.host->window);
        int n = 0;
        for (auto _ : state) {
            // Ticks and unticks the rows in view.
            const std::string id = "t" + std::to_string(n++ % 8);
            paints.settle();
            const auto start = std::chrono::steady_clock::now();
            shown.picker->toggleKey(id);
            state.SetIterationTime(Paints::until(*shown.picker, start));
        }
        state.counters["ticked"] = double(shown.picker->selectedKeys().size());
        shown.host->window.hide();
        shown.host.reset();
        shown.root.reset();
        drain();
    }
    keep.close();
    container->dispose();
    drain();
}

// The two first-frame benchmarks use the library's own clock with pauses; the other three report
// their own times, which leaves the settling before each step out.
BENCHMARK(BM_FileListFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FileListScrollStep)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
BENCHMARK(BM_FileListStatusChange)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
BENCHMARK(BM_PickerFolderFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PickerTick)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
