// The spreadsheet and DOCX views against their goals, each library cost
// measured in the same run (a 50,000-row workbook, a 50 MB CSV, a 100-page
// document as a word processor writes it, the old repeated-page one for
// comparison, and one with two embedded fonts):
//   xvfb-run -a -s "-screen 0 1920x1080x24" build-rel/bench/office_viewers_bench
#include "bench/bench_goal.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/data_grid/data_grid.h"
#include "testing/loop.h"
#include "testing/office_samples.h"
#include "vondi_common/widgets/files/office/docx_document_view.h"
#include "vondi_common/widgets/files/office/office_readers.h"
#include "vondi_common/widgets/files/office/paragraph_flow.h"
#include "vondi_common/widgets/files/office/spreadsheet_preview.h"
#include "bench/stall_watch.h"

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

// A hundred pages as a word processor writes them: varied prose, each run's properties, revision
// ids, proofing marks, bookmarks, lists, tables and a picture.
const std::string& longDocument() {
    static const std::string bytes = testing_support::sampleWordDocx(100);
    return bytes;
}

// One short page of the same sentences a hundred times over: its XML deflates about 94:1, so
// it reads far cheaper than any document a user opens. Kept for comparison, without a goal.
const std::string& repeatedPageDocument() {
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

using quillory::bench::StallWatch;

// The main loop while the workbook is decoded on the worker, up to the sheet
// made in the grid (the frame's paint is the first-paint figure's): its
// longest gap between two turns.
void BM_XlsxDecodeMainLoopStall(benchmark::State& state) {
    (void)bigWorkbook();
    double longest = 0;
    int n = 0;
    for (auto _ : state) {
        Gtk::OffscreenWindow window;
        window.set_default_size(kWidth, kHeight);
        const auto start = Clock::now();
        StallWatch watch;
        auto* preview = openWorkbook(window, 1000 + n++);
        state.SetIterationTime(msSince(start) / 1000.0);
        longest = std::max(longest, watch.longest);
        if (preview->error() || !preview->grid()) state.SkipWithError("the workbook did not load");
    }
    state.counters["longest_stall_ms"] = longest;
    quillory::bench::goalAtMost(state, "longest_stall_ms", 16);
}
BENCHMARK(BM_XlsxDecodeMainLoopStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareXlsxInflateAndParse(benchmark::State& state) {
    const std::string& archive = bigWorkbook();
    for (auto _ : state) bareRead(archive, {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"});
}
BENCHMARK(BM_BareXlsxInflateAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// A frame after a scroll: its layout and its one paint. Pumping the loop first, as drawFrame does,
// lets the window's own frame clock paint the scrolled sheet, and the frame would be painted twice.
void paintFrame(Gtk::Widget& widget, cairo_surface_t* surface) {
    if (GTK_IS_CONTAINER(widget.gobj())) gtk_container_check_resize(GTK_CONTAINER(widget.gobj()));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget.gobj(), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
}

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
        paintFrame(window, surface);
        const double ms = msSince(start);
        longest = std::max(longest, ms);
        state.SetIterationTime(ms / 1000.0);
        // The loop's own repaint of the jump, outside the figure, so the next frame starts from rest.
        testing_support::pumpUntilIdle();
    }
    state.counters["longest_frame_ms"] = longest;
    quillory::bench::goalMs(state, 16);
    quillory::bench::goalAtMost(state, "longest_frame_ms", 16);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_XlsxScrollFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

// ---- The 100-page document ----

// What a frame shows when it has been painted, read in its after-paint, before anything that
// waited for it runs.
struct FirstFrame {
    Clock::time_point at;
    std::size_t pagesBuilt = 0;
    std::size_t blocksShaped = 0;
    bool painted = false;
};

// The window a document opens in: shown and painted before the first repetition and kept across
// them, as the tender page's files tab is when a file is opened in it, so a repetition is charged
// with the document's work and not with making and mapping a toplevel.
struct ShownWindow {
    ShownWindow() {
        window.set_default_size(kWidth, kHeight);
        window.add(pane);
        window.show_all();
        settle();
    }

    // Nothing left to do and the last frame a refresh behind, so the next frame is not held back
    // for pacing: the document's frame comes as soon as it is ready, as in a window idle before a
    // file is opened.
    void settle() {
        testing_support::pumpUntil([] { return testing_support::loopIsQuiet(); }, std::chrono::seconds(60));
        g_usleep(20'000);
        testing_support::pumpUntilIdle();
    }

    Gtk::OffscreenWindow window;
    Gtk::Box pane{Gtk::ORIENTATION_VERTICAL};
};

void docxFirstPaint(benchmark::State& state, const std::string& archive) {
    const auto bytes = asBytes(archive);
    std::size_t pages = 0, built = 0, shaped = 0;
    double stall = 0;
    ShownWindow shown;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* view = Gtk::manage(new vondi::DocxDocumentView(viewRef(), bytes));
        shown.pane.pack_start(*view, true, true);
        view->show();
        testing_support::pumpUntil([&] { return !view->parsing(); }, std::chrono::seconds(120));
        const auto ready = Clock::now();
        state.counters["parsed_and_built_ms"] = msSince(start);
        // The first page is in place: the next frame GTK paints is the document's first.
        FirstFrame frame;
        struct Watch {
            FirstFrame* frame;
            vondi::DocxDocumentView* view;
            Clock::time_point begun;
        } watch{&frame, view, ready};
        GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(shown.window.gobj()));
        const gulong begins = g_signal_connect(
            clock, "before-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                auto& w = *static_cast<Watch*>(data);
                if (!w.frame->painted) w.begun = Clock::now();
            }),
            &watch);
        const gulong handler = g_signal_connect(
            clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                auto& w = *static_cast<Watch*>(data);
                if (w.frame->painted) return;
                w.frame->at = Clock::now();
                w.frame->painted = true;
                w.frame->pagesBuilt = w.view->builtPages();
                w.frame->blocksShaped = w.view->pageFlow(0) ? static_cast<std::size_t>(w.view->pageFlow(0)->layoutsMade()) : 0;
            }),
            &watch);
        testing_support::pumpUntil([&] { return frame.painted; }, std::chrono::seconds(120));
        g_signal_handler_disconnect(clock, handler);
        g_signal_handler_disconnect(clock, begins);
        // A frame painted while the document was read (the spinner's, as the view was added) holds
        // the next frame back to the display's next refresh: that wait is the frame clock's pacing,
        // not work, so it is counted apart and left out of the figure.
        const auto waited = std::max(watch.begun, ready) - ready;
        state.counters["frame_wait_ms"] = std::chrono::duration<double, std::milli>(waited).count();
        state.SetIterationTime(std::chrono::duration<double>(frame.at - start - waited).count());
        // What the first frame left to do ends before the view goes, outside the figure: the rest
        // of the first page shaped, the pages after it taken in. Its longest stall of the loop is
        // what a reader scrolling at once would feel.
        {
            quillory::bench::StallWatch watch;
            testing_support::pumpUntil([&] { return !view->readingRest(); }, std::chrono::seconds(120));
            testing_support::pumpUntil([] { return testing_support::loopIsQuiet(); }, std::chrono::seconds(60));
            stall = std::max(stall, watch.longest);
        }
        pages = view->pageCount();
        built = frame.pagesBuilt;
        shaped = frame.blocksShaped;
        if (view->failed() || !frame.painted) state.SkipWithError("the document did not render");
        shown.pane.remove(*view);
        delete view;
        shown.settle();
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_built_at_first_paint"] = static_cast<double>(built);
    state.counters["blocks_shaped_at_first_paint"] = static_cast<double>(shaped);
    state.counters["longest_stall_after_first_paint_ms"] = stall;
}

void BM_DocxFirstPaint(benchmark::State& state) {
    docxFirstPaint(state, longDocument());
    quillory::bench::goalWithin(state, "BM_BareDocxInflateAndParse", 2.0);
}
BENCHMARK(BM_DocxFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DocxFirstPaintRepeatedPage(benchmark::State& state) { docxFirstPaint(state, repeatedPageDocument()); }
BENCHMARK(BM_DocxFirstPaintRepeatedPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The reader alone, for where the first paint's time goes.
void BM_DocxReaderAlone(benchmark::State& state) {
    const std::string& archive = longDocument();
    for (auto _ : state) benchmark::DoNotOptimize(vondi::readDocx(archive));
}
BENCHMARK(BM_DocxReaderAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the viewer reads before its first page can show, on the worker.
void BM_DocxFirstPageRead(benchmark::State& state) {
    const std::string& archive = longDocument();
    for (auto _ : state) {
        vondi::DocxReader reader(archive, vondi::kDocxOpeningBytes);
        benchmark::DoNotOptimize(reader.readFirstPage());
    }
}
BENCHMARK(BM_DocxFirstPageRead)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_BareDocxInflateAndParse(benchmark::State& state) {
    const std::string& archive = longDocument();
    for (auto _ : state) bareRead(archive, {"word/document.xml"});
}
BENCHMARK(BM_BareDocxInflateAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareDocxInflateAndParseRepeatedPage(benchmark::State& state) {
    const std::string& archive = repeatedPageDocument();
    for (auto _ : state) bareRead(archive, {"word/document.xml"});
}
BENCHMARK(BM_BareDocxInflateAndParseRepeatedPage)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- A 50 MB CSV ----

const std::string& bigCsv() {
    static const std::string bytes = [] {
        std::string out;
        out.reserve(52u << 20);
        for (int r = 0; out.size() < (50u << 20); ++r) {
            out += "R" + std::to_string(r) + ",\"Partition, 70 mm stud\",m2," + std::to_string(r % 997) + ".50,\"say \"\"hi\"\"\"\r\n";
        }
        return out;
    }();
    return bytes;
}

// The reader: quotes, line ends, valid UTF-8 and the cell cap, into rows of texts.
void BM_Csv50MbRead(benchmark::State& state) {
    const std::string& bytes = bigCsv();
    for (auto _ : state) benchmark::DoNotOptimize(vondi::readCsv(bytes));
    state.counters["mb"] = static_cast<double>(bytes.size()) / (1u << 20);
    quillory::bench::goalWithin(state, "BM_BareCsvSplit", 1.5);
}
BENCHMARK(BM_Csv50MbRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// A bare RFC 4180 split of the same bytes into rows of field strings.
void BM_BareCsvSplit(benchmark::State& state) {
    const std::string& bytes = bigCsv();
    for (auto _ : state) {
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> row;
        std::string field;
        bool quoted = false;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (quoted) {
                if (c == '"') {
                    if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                        field += '"';
                        ++i;
                    } else {
                        quoted = false;
                    }
                } else {
                    field += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                row.push_back(std::move(field));
                field.clear();
            } else if (c == '\r' || c == '\n') {
                if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
                row.push_back(std::move(field));
                field.clear();
                rows.push_back(std::move(row));
                row.clear();
            } else {
                field += c;
            }
        }
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_BareCsvSplit)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- A DOCX with two embedded fonts ----

// Two paragraphs, each in its own embedded family.
std::string twoFontDocx(const std::string& first, const std::string& firstFont, const std::string& second,
                        const std::string& secondFont, const std::string& guid) {
    const auto paragraph = [](const std::string& family, const std::string& text) {
        return "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"" + family + "\"/></w:rPr><w:t>" + text + "</w:t></w:r></w:p>";
    };
    const auto font = [&](const std::string& family, const char* id) {
        return "<w:font w:name=\"" + family + "\"><w:embedRegular r:id=\"" + id + "\" w:fontKey=\"" + guid +
               "\"/></w:font>";
    };
    return testing_support::zipOf({
        {"word/document.xml",
         "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
         "<w:body>" + paragraph(first, "Set in the first embedded face.") +
             paragraph(second, "Set in the second embedded face.") + "</w:body></w:document>"},
        {"word/fontTable.xml",
         "<?xml version=\"1.0\"?><w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
             font(first, "rIdF1") + font(second, "rIdF2") + "</w:fonts>"},
        {"word/_rels/fontTable.xml.rels",
         "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rIdF1\" Target=\"fonts/font1.odttf\" Type=\"font\"/>"
         "<Relationship Id=\"rIdF2\" Target=\"fonts/font2.odttf\" Type=\"font\"/></Relationships>"},
        {"word/fonts/font1.odttf", firstFont},
        {"word/fonts/font2.odttf", secondFont},
    });
}

// Each run registers two families of its own, as a new document's fonts would be.
void BM_DocxTwoEmbeddedFontsFirstPaint(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    const std::string guid = "{6C3A1F0E-92B4-4D7A-8E15-3F0B2C9D7A41}";
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string serif = "Qvs" + std::to_string(n) + std::string(9 - std::to_string(n).size(), 'a');
        const std::string sans = "Qvn" + std::to_string(n) + std::string(8 - std::to_string(n).size(), 'a');
        const std::string a = testing_support::renamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                                                           "DejaVu Serif", serif);
        const std::string b = testing_support::renamedFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                                           "DejaVu Sans", sans);
        const std::string docx = twoFontDocx(serif, testing_support::obfuscatedFont(a, guid), sans,
                                             testing_support::obfuscatedFont(b, guid), guid);
        const auto bytes = asBytes(docx);
        ++n;
        state.ResumeTiming();
        Gtk::OffscreenWindow window;
        window.set_default_size(kWidth, kHeight);
        const auto start = Clock::now();
        auto* view = Gtk::manage(new vondi::DocxDocumentView(viewRef(), bytes));
        window.add(*view);
        window.show_all();
        testing_support::pumpUntil([&] { return !view->parsing(); }, std::chrono::seconds(60));
        drawFrame(window, surface);
        state.SetIterationTime(msSince(start) / 1000.0);
        if (view->failed() || view->embeddedFamilies().size() < static_cast<std::size_t>(2 * n)) {
            state.SkipWithError("the fonts were not registered");
        }
    }
    quillory::bench::goalMs(state, 200);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_DocxTwoEmbeddedFontsFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Gtk::Main::init_gtkmm_internals();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
