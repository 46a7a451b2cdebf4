// The spreadsheet and DOCX views against their goals, each library cost
// measured in the same run:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/office_viewers_bench
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/data_grid/data_grid.h"
#include "testing/loop.h"
#include "testing/office_samples.h"
#include "vondi_common/widgets/files/office/docx_document_view.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <gtkmm.h>
#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

const std::string& bigWorkbook() {
    static const std::string bytes =
        testing_support::sampleXlsx({{"Take-off", testing_support::generatedRows(50'000, 20)}});
    return bytes;
}

const std::string& longDocument() {
    static const std::string bytes = testing_support::sampleDocx(100);
    return bytes;
}

// The container the views are made in, as a screen's scope gives them.
engine::Ref viewRef() {
    static auto* container = new std::shared_ptr<engine::ProviderContainer>(std::make_shared<engine::ProviderContainer>());
    static auto* scope = new engine::ListenerScope(**container);
    return scope->ref();
}

std::shared_ptr<const vondi::Bytes> asBytes(const std::string& text) {
    return std::make_shared<const vondi::Bytes>(text.begin(), text.end());
}

void drawFrame(Gtk::Widget& widget, cairo_surface_t* surface) {
    // The layout a frame runs before it draws.
    testing_support::pumpUntilIdle();
    if (GTK_IS_CONTAINER(widget.gobj())) gtk_container_check_resize(GTK_CONTAINER(widget.gobj()));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget.gobj(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

// Bare libzip inflating the named entries and bare pugixml parsing each.
void bareRead(const std::string& archive, const std::vector<const char*>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    for (const char* name : entries) {
        zip_stat_t stat;
        zip_stat(zip, name, 0, &stat);
        std::string xml(stat.size, '\0');
        zip_file_t* file = zip_fopen(zip, name, 0);
        zip_fread(file, xml.data(), stat.size);
        zip_fclose(file);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(xml.data(), xml.size()));
    }
    zip_discard(zip);
    zip_error_fini(&error);
}

// ---- The 50,000-row workbook ----

vondi::SpreadsheetPreview* openWorkbook(Gtk::OffscreenWindow& window, int n) {
    const auto bytes = asBytes(bigWorkbook());
    vondi::SpreadsheetPreviewInputs inputs;
    inputs.loadBytes = [bytes] { return engine::makeReadyFuture(vondi::Bytes(*bytes)); };
    inputs.loadBytesWithProgress = [bytes](vondi::S3ProgressCallback) { return engine::makeReadyFuture(vondi::Bytes(*bytes)); };
    inputs.fileType = vondi::SupportedFileType::xlsx;
    inputs.fileName = "take-off.xlsx";
    inputs.recordId = "book-" + std::to_string(n);
    auto* preview = Gtk::manage(new vondi::SpreadsheetPreview(viewRef(), std::move(inputs)));
    window.add(*preview);
    window.show_all();
    testing_support::pumpUntil([&] { return !preview->loading(); }, std::chrono::seconds(120));
    return preview;
}

// From the bytes in hand to the first painted frame of the sheet, parsed on the worker.
void BM_XlsxFirstPaint(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    (void)bigWorkbook();
    int n = 0;
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_default_size(kWidth, kHeight);
        const auto start = Clock::now();
        auto* preview = openWorkbook(window, n++);
        drawFrame(window, surface);
        state.SetIterationTime(msSince(start) / 1000.0);
        if (preview->error() || !preview->grid()) state.SkipWithError("the workbook did not load");
    }
    state.counters["rows"] = 50'000;
    quillory::bench::goalWithin(state, "BM_BareXlsxInflateAndParse", 1.5);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_XlsxFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareXlsxInflateAndParse(benchmark::State& state) {
    const std::string& archive = bigWorkbook();
    for (auto _ : state) bareRead(archive, {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"});
}
BENCHMARK(BM_BareXlsxInflateAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// Frames while the sheet scrolls: the longest of 60 jumps down the 50,000 rows.
void BM_XlsxScrollFrame(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    Gtk::OffscreenWindow window;
    window.set_default_size(kWidth, kHeight);
    auto* preview = openWorkbook(window, 0);
    drawFrame(window, surface);
    auto& grid = *preview->grid();
    double longest = 0;
    int step = 0;
    for (auto _ : state) {
        const double extent = grid.stateManager().maxScrollExtent();
        const auto start = Clock::now();
        grid.stateManager().jumpTo(extent * ((step * 37) % 60) / 60.0);
        ++step;
        drawFrame(window, surface);
        const double ms = msSince(start);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["longest_frame_ms"] = longest;
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "longest_frame_ms", 16);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_XlsxScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// ---- The 100-page document ----

void BM_DocxFirstPaint(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    const auto bytes = asBytes(longDocument());
    std::size_t pages = 0, built = 0;
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_default_size(kWidth, kHeight);
        const auto start = Clock::now();
        auto* view = Gtk::manage(new vondi::DocxDocumentView(viewRef(), bytes));
        window.add(*view);
        window.show_all();
        testing_support::pumpUntil([&] { return !view->parsing(); }, std::chrono::seconds(120));
        state.counters["parsed_and_built_ms"] = msSince(start);
        drawFrame(window, surface);
        state.SetIterationTime(msSince(start) / 1000.0);
        pages = view->pageCount();
        built = view->builtPages();
        if (view->failed()) state.SkipWithError("the document did not render");
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_built_at_first_paint"] = static_cast<double>(built);
    quillory::bench::goalWithin(state, "BM_BareDocxInflateAndParse", 2.0);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DocxFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader alone, for where the first paint's time goes.
void BM_DocxReaderAlone(benchmark::State& state) {
    const std::string& archive = longDocument();
    for (auto _ : state) benchmark::DoNotOptimize(vondi::readDocx(archive));
}
BENCHMARK(BM_DocxReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareDocxInflateAndParse(benchmark::State& state) {
    const std::string& archive = longDocument();
    for (auto _ : state) bareRead(archive, {"word/document.xml"});
}
BENCHMARK(BM_BareDocxInflateAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
