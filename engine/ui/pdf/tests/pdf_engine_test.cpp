// The PDF engine: the range reader's checks, documents opened by URL against
// a loopback server, shared keyed documents, and the page view in a window.
#include "engine/async/task_scope.h"
#include "engine/async/worker.h"
#include "engine/ui/pdf/document_ref.h"
#include "engine/ui/pdf/pdf_document.h"
#include "engine/ui/pdf/pdf_view.h"
#include "engine/ui/pdf/range_reader.h"
#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/loop.h"
#include "testing/range_reply.h"
#include "testing/widgets.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>
#include <map>

#include <deque>
#include <string>

using namespace engine::ui::pdf;
using testing_support::FakeBackend;
using testing_support::LoggedRequest;
using testing_support::RangeFaults;
using testing_support::Reply;
using testing_support::runUntilComplete;

namespace {

const std::string& smallDrawing() {
    static const std::string bytes =
        testing_support::drawingSheetsPdf({.sheets = 3, .lineSegments = 300, .hatchedRegions = 5, .textRuns = 20});
    return bytes;
}

// Serves text by the range rules of the test helper, with faults, straight to the reader.
class ScriptedTransport : public RangeTransport {
public:
    ScriptedTransport(std::string bytes, RangeFaults faults, bool drop = false)
        : bytes_(std::move(bytes)), faults_(faults), drop_(drop) {}
    TransportReply get(std::optional<std::pair<std::int64_t, std::int64_t>> range) override {
        LoggedRequest request;
        if (range) request.headers.add("Range", "bytes=" + std::to_string(range->first) + "-" + std::to_string(range->second));
        ranges.push_back(range);
        Reply reply = testing_support::rangeReply(request, bytes_, faults_);
        TransportReply out;
        out.status = reply.status;
        out.body = reply.body;
        for (const auto& chunk : reply.chunks) out.body += chunk.data;
        for (const auto& [name, value] : reply.headers.entries()) out.headers.emplace_back(name, value);
        if (drop_) {
            out.failed = true;
            out.error = "the connection closed";
        }
        return out;
    }
    std::deque<std::optional<std::pair<std::int64_t, std::int64_t>>> ranges;

private:
    std::string bytes_;
    RangeFaults faults_;
    bool drop_;
};

}  // namespace

TEST(RangeReader, ReadsOrFailsByTheServersAnswer) {
    const std::string bytes(700'000, 'x');
    struct Case {
        const char* name;
        bool useRanges;
        RangeFaults faults;
        bool drop;
        bool opens;
        bool ranged;
    } cases[] = {
        {"whole body in one request", false, {}, false, true, false},
        {"ranges", true, {}, false, true, true},
        {"200 to a range is a whole body", true, {.ignoreRanges = true}, false, true, false},
        {"no total: whole body after all", true, {.unknownTotal = true}, false, true, false},
        {"wrong Content-Range", true, {.wrongRange = true}, false, false, false},
        {"short body", true, {.shortBody = true}, false, false, false},
        {"dropped connection", true, {}, true, false, false},
        {"dropped whole body", false, {}, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto transport = std::make_unique<ScriptedTransport>(bytes, c.faults, c.drop);
        auto* seen = transport.get();
        RangeReader reader(std::move(transport), c.useRanges);
        if (!c.opens) {
            EXPECT_THROW(reader.open(), DocumentReadError);
            continue;
        }
        reader.open();
        EXPECT_EQ(reader.size(), 700'000);
        EXPECT_EQ(reader.usesRanges(), c.ranged);
        std::string out(10, '\0');
        EXPECT_EQ(reader.read(699'995, out.data(), 10), 5u);
        EXPECT_EQ(reader.read(400'000, out.data(), 10), 10u);
        EXPECT_EQ(out, std::string(10, 'x'));
        EXPECT_EQ(seen->ranges.front().has_value(), c.useRanges);
        if (c.ranged) {
            // Reads past the first fetch ask for their blocks only.
            ASSERT_EQ(seen->ranges.size(), 3u);
            EXPECT_EQ(seen->ranges[1]->first, 655'360);
            EXPECT_EQ(seen->ranges[1]->second, 699'999);
        }
    }
}

TEST(RangeReader, ContentRangeParsing) {
    EXPECT_TRUE(parseContentRange("bytes 0-9/10"));
    EXPECT_FALSE(parseContentRange("bytes 0-9/10")->total == std::nullopt);
    EXPECT_EQ(parseContentRange("bytes 5-9/*")->total, std::nullopt);
    for (const char* bad : {"", "bytes", "bytes 9-0/10", "bytes 0-10/10", "items 0-1/2", "bytes -1-2/3", "bytes 0-1/x"}) {
        EXPECT_FALSE(parseContentRange(bad)) << bad;
    }
}

TEST(RenderCap, EveryRenderStaysWithinThePixelCap) {
    struct Case {
        PageSize size;
        double scale;
        bool usable;
    } cases[] = {
        {{612, 792}, 2, true},
        {{2384, 1684}, 8, true},  // capped
        {{1e9, 1e9}, 2, true},    // an absurd media box: tiny scale
        {{1e12, 1e-9}, 2, true},  // a sliver: one pixel high, the length cut down to fit
        {{1e-9, 1e12}, 2, true},
        {{0, 792}, 2, false},
        {{-5, 792}, 2, false},
        {{std::nan(""), 792}, 2, false},
        {{612, std::numeric_limits<double>::infinity()}, 2, false},
    };
    for (const Case& c : cases) {
        const CappedRender capped = capRender(c.size, c.scale);
        EXPECT_EQ(capped.width > 0, c.usable);
        EXPECT_LE(static_cast<std::int64_t>(capped.width) * capped.height, kMaxRenderPixels);
        if (!c.usable) continue;
        // The whole page lies inside the image at the capped scale.
        EXPECT_LE(c.size.width * capped.scale, capped.width + 1.0);
        EXPECT_LE(c.size.height * capped.scale, capped.height + 1.0);
    }
    EXPECT_EQ(capRender({612, 792}, 2).width, 1224);
}

class PdfEngine : public ::testing::Test {
protected:
    FakeBackend store;
    RangeFaults faults;
    void SetUp() override {
        store.on("GET", "/doc.pdf", [this](const LoggedRequest& request) {
            return testing_support::rangeReply(request, smallDrawing(), faults);
        });
    }
    std::string url() const { return store.baseUrl() + "/doc.pdf?X-Amz-Signature=secret"; }
};

std::vector<std::uint32_t> pixelsOf(const RenderedImage& image) {
    std::vector<std::uint32_t> out;
    const unsigned char* data = cairo_image_surface_get_data(image.surface.get());
    const int stride = cairo_image_surface_get_stride(image.surface.get());
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        out.insert(out.end(), row, row + image.width);
    }
    return out;
}

// The worker keeps the pages it drew last; what it draws does not depend on what
// it drew before. A quick look is marked as one and draws the page too.
TEST(PdfRenders, APageDrawsTheSameWhateverCameBeforeAndAQuickLookIsMarked) {
    auto document = Document::openBytesNow(std::make_shared<const std::string>(
        testing_support::drawingSheetsPdf({.sheets = 6, .lineSegments = 300, .hatchedRegions = 5, .textRuns = 40})));
    const RenderRequest whole{.page = 0, .scale = 0.2};
    const auto first = pixelsOf(document->renderNow(whole));
    const RenderedImage quick = document->renderNow({.page = 0, .scale = 0.2, .preview = true});
    EXPECT_TRUE(quick.preview);
    EXPECT_EQ(pixelsOf(document->renderNow(whole)), first);
    for (int page = 1; page < 6; ++page) document->renderNow({.page = page, .scale = 0.1});
    document->renderNow({.page = 0, .scale = 0.5, .x = 10, .y = 10, .width = 60, .height = 40});
    const RenderedImage again = document->renderNow(whole);
    EXPECT_FALSE(again.preview);
    EXPECT_EQ(pixelsOf(again), first);

    ASSERT_EQ(quick.width, again.width);
    ASSERT_EQ(quick.height, again.height);
    const auto ink = [](const std::vector<std::uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    };
    const auto full = ink(first), looked = ink(pixelsOf(quick));
    EXPECT_GT(looked, full / 3);
    EXPECT_LT(looked, full * 3);
}

TEST_F(PdfEngine, OpensByUrlWithAndWithoutRangesAndSendsNoCredentials) {
    for (bool ranges : {false, true}) {
        SCOPED_TRACE(ranges);
        std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> heard;
        auto document = runUntilComplete(Document::openUrl(url(), ranges, [&](std::int64_t r, std::optional<std::int64_t> t) {
            heard.emplace_back(r, t);
        }));
        EXPECT_EQ(document->pageCount(), 3);
        EXPECT_DOUBLE_EQ(document->pageSize(0).width, testing_support::kA1WidthPt);
        EXPECT_EQ(document->loadedByRanges(), ranges);
        auto image = runUntilComplete(document->render({.page = 2, .scale = 0.25}));
        EXPECT_EQ(image.width, 596);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return !heard.empty(); }));
        EXPECT_EQ(heard.back().second, static_cast<std::int64_t>(smallDrawing().size()));
    }
    for (const LoggedRequest& request : store.requests()) {
        EXPECT_FALSE(request.header("Authorization"));
        EXPECT_FALSE(request.header("Cookie"));
        // Ranges count stored bytes, so no compressed answer is invited.
        EXPECT_FALSE(request.header("Accept-Encoding"));
    }
}

TEST_F(PdfEngine, AWrongRangeOrShortBodyFailsTheLoadWithoutTheAddress) {
    for (RangeFaults fault : {RangeFaults{.wrongRange = true}, RangeFaults{.shortBody = true}}) {
        faults = fault;
        auto opening = Document::openUrl(url(), true, nullptr);
        const std::string text = testing_support::failureText(opening);
        EXPECT_NE(text.find("the server sent a"), std::string::npos) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos);
        EXPECT_EQ(text.find("127.0.0.1"), std::string::npos);
    }
}

TEST_F(PdfEngine, EqualKeysShareOneDocumentThatReloadsInPlace) {
    auto first = SharedDocument::acquire(std::make_shared<UrlDocumentRef>("k", url(), false));
    auto second = SharedDocument::acquire(std::make_shared<UrlDocumentRef>("k", url(), true));
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->ref()->key().empty());
    ASSERT_TRUE(testing_support::pumpUntil([&] { return first->status() == SharedDocument::Status::ready; }));
    EXPECT_EQ(store.requestsTo("/doc.pdf").size(), 1u);
    // The first reference stays the one the document reloads through.
    EXPECT_FALSE(static_cast<UrlDocumentRef&>(*first->ref()).useRanges());

    int changes = 0;
    auto listening = first->listen([&] { ++changes; });
    auto before = first->document();
    runUntilComplete(first->reload(false));
    EXPECT_EQ(first->document(), before);
    runUntilComplete(first->reload(true));
    EXPECT_NE(first->document(), before);
    EXPECT_GE(changes, 2);
    EXPECT_EQ(store.requestsTo("/doc.pdf").size(), 2u);

    // Nobody holds it: it closes, and the key opens afresh.
    first.reset();
    second.reset();
    EXPECT_EQ(SharedDocument::find("k"), nullptr);
}

TEST_F(PdfEngine, AFailedLoadIsHeardWithItsText) {
    faults.shortBody = true;
    auto shared = SharedDocument::acquire(std::make_shared<UrlDocumentRef>("bad", url(), true));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shared->status() == SharedDocument::Status::failed; }));
    EXPECT_EQ(shared->error(), "the server sent a short body");
    faults = {};
    runUntilComplete(shared->reload(true));
    EXPECT_EQ(shared->status(), SharedDocument::Status::ready);
}

TEST_F(PdfEngine, AReloadLandsEvenWhenItsWaiterGoes) {
    auto shared = SharedDocument::acquire(std::make_shared<UrlDocumentRef>("left", url(), false));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return shared->status() == SharedDocument::Status::ready; }));
    {
        // A view that asked for the reload closes before the document is back.
        engine::TaskScope scope;
        scope.spawn([](std::shared_ptr<SharedDocument> s) -> engine::Future<void> { co_await s->reload(true); }(shared));
        scope.close();
    }
    EXPECT_TRUE(testing_support::pumpUntil([&] { return shared->status() == SharedDocument::Status::ready; }));
    EXPECT_EQ(store.requestsTo("/doc.pdf").size(), 2u);
}

class PdfPageViewTest : public ::testing::Test {
protected:
    Gtk::Window window;
    std::shared_ptr<PdfViewController> controller = std::make_shared<PdfViewController>();
    std::vector<std::optional<int>> pages;
    std::shared_ptr<Document> readyDocument;
    std::vector<ViewRect> painted;
    PdfPageView* view = nullptr;

    void open(PdfPageViewParams params = {}, bool settle = true) {
        params.onPageChanged = [this](std::optional<int> page) { pages.push_back(page); };
        params.onReady = [this](std::shared_ptr<Document> document, PdfViewController&) { readyDocument = document; };
        params.paintPage = [this](cairo_t* cr, int, ViewRect rect) {
            painted.push_back(rect);
            cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
            cairo_rectangle(cr, rect.x, rect.y, 20, 20);
            cairo_fill(cr);
        };
        auto bytes = std::make_shared<const std::string>(smallDrawing());
        view = Gtk::manage(new PdfPageView(std::make_shared<BytesDocumentRef>("view-test", bytes), controller, params));
        window.set_default_size(800, 600);
        window.add(*view);
        window.show_all();
        if (!settle) return;
        const bool settled = testing_support::pumpUntil([&] { return controller->ready() && view->rendersInFlight() == 0; });
        ASSERT_TRUE(settled) << controller->ready() << " " << view->rendersInFlight();
    }

    // Renders asked for once zoomed to 4 under a memory cap given at display scale 1: the
    // part in view, then the pages ahead once, where a loop asks again on every turn.
    int rendersZoomedUnderACapOf(std::size_t bytesAtScaleOne) {
        const auto monitor = Gdk::Display::get_default()->get_monitor(0);
        const std::size_t scale = monitor ? std::max(1, monitor->get_scale_factor()) : 1;
        open({.maxImageBytes = bytesAtScaleOne * scale * scale,
              .renderingScale = [](int, PageSize, ViewSize, double r) { return 0.3 * r; }});
        controller->zoomTo(4);
        for (int i = 0; i < 20; ++i) {
            if (!testing_support::pumpUntil([&] { return view->rendersInFlight() == 0; })) return std::numeric_limits<int>::max();
            testing_support::pumpUntilIdle();
        }
        return view->rendersRequested();
    }
};

TEST_F(PdfPageViewTest, ReadyLaysOutPagesAndReportsTheShownPage) {
    open({.initialPageNumber = 2});
    ASSERT_TRUE(readyDocument);
    EXPECT_EQ(readyDocument->pageCount(), 3);
    const auto rects = controller->pageRects();
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_DOUBLE_EQ(rects[1].y, rects[0].y + rects[0].height + 8);
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.back(), 2);
    controller->jumpToPage(3);
    EXPECT_EQ(pages.back(), 3);

    // A point of the view maps into the page under it.
    auto local = controller->globalToLocal({400, 300});
    ASSERT_TRUE(local);
    EXPECT_EQ(local->first, 2);
    EXPECT_TRUE(testing_support::pumpUntil([&] { return !painted.empty(); }));
}

TEST_F(PdfPageViewTest, PageOverlaysFollowThePageOnScreen) {
    std::map<int, Gtk::Widget*> built;
    open({.buildPageOverlay = [&](int page) -> Gtk::Widget* {
        auto* overlay = Gtk::manage(new Gtk::EventBox());
        overlay->set_name("page_overlay_" + std::to_string(page));
        built[page] = overlay;
        return overlay;
    }});
    ASSERT_TRUE(built.count(0));
    testing_support::pumpUntilIdle();
    const auto onScreen = [&] {
        const ViewRect r = controller->pageRects()[0];
        const ViewTransform t = controller->transform();
        return ViewRect{r.x * t.scale + t.x, r.y * t.scale + t.y, r.width * t.scale, r.height * t.scale};
    };
    const auto placed = [&] {
        const Gtk::Allocation a = built[0]->get_allocation();
        const ViewRect want = onScreen();
        return std::abs(a.get_x() - want.x) <= 1 && std::abs(a.get_width() - want.width) <= 1 &&
               std::abs(a.get_height() - want.height) <= 1;
    };
    ASSERT_TRUE(testing_support::pumpUntil(placed));
    controller->zoomTo(1.5, ViewPoint{100, 100});
    ASSERT_TRUE(testing_support::pumpUntil(placed));
}

TEST_F(PdfPageViewTest, GesturesPanAndZoomOnlyWhenEnabled) {
    open();
    testing_support::InputDriver input(window);
    controller->zoomTo(2);
    const ViewTransform zoomed = controller->transform();
    EXPECT_DOUBLE_EQ(zoomed.scale, 2);
    input.drag(input.at(*view, 400, 300), input.at(*view, 300, 250));
    EXPECT_NEAR(controller->transform().x, zoomed.x - 100, 1);
    input.scroll(input.at(*view), 0, 1);
    input.scroll(input.at(*view), 0, -1);  // Ctrl not held: a scroll, not a zoom
    EXPECT_DOUBLE_EQ(controller->transform().scale, 2);

    view->setGesturesEnabled(false);
    const ViewTransform before = controller->transform();
    input.drag(input.at(*view, 400, 300), input.at(*view, 200, 100));
    EXPECT_DOUBLE_EQ(controller->transform().x, before.x);
}

// A page's painting handed to a worker runs off the main loop and shows once
// back; asked for again while it runs, the page is painted once more after it,
// never twice at a time.
TEST_F(PdfPageViewTest, APaintingForAWorkerRunsThereOneAtATimeAndShowsOnceBack) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<bool> hold{false};
    std::atomic<int> ran{0};
    std::atomic<bool> offTheLoop{true};
    int prepared = 0;
    open({.preparePagePaint = [&](int page, ViewRect rect) -> std::function<void(cairo_t*)> {
        if (page != 0) return {};
        ++prepared;
        return [&, rect](cairo_t* cr) {
            if (std::this_thread::get_id() == mainThread) offTheLoop = false;
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cairo_set_source_rgb(cr, 1, 0, 0);
            cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
            cairo_fill(cr);
            ++ran;
        };
    }});
    const auto quiet = [&] {
        return testing_support::pumpUntil([&] { return engine::backgroundWorkInFlight() == 0 && ran == prepared; });
    };
    ASSERT_TRUE(testing_support::pumpUntil([&] { return ran >= 1; }));
    ASSERT_TRUE(quiet());
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(offTheLoop);
    EXPECT_TRUE(painted.empty());

    // The painting shows over the page.
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(frame);
    view->drawFrame(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    const ViewRect r = controller->pageRects()[0];
    const ViewTransform t = controller->transform();
    const int x = static_cast<int>((r.x + r.width / 2) * t.scale + t.x), y = static_cast<int>((r.y + 10) * t.scale + t.y);
    const auto* row = cairo_image_surface_get_data(frame) + y * cairo_image_surface_get_stride(frame);
    EXPECT_EQ(reinterpret_cast<const std::uint32_t*>(row)[x], 0xFFFF0000u);
    cairo_surface_destroy(frame);

    const int before = prepared;
    hold = true;
    view->invalidatePage(0);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return prepared == before + 1; }));
    view->invalidatePage(0);
    view->invalidatePage(0);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(prepared, before + 1);
    hold = false;
    ASSERT_TRUE(quiet());
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(prepared, before + 2);
}

// A page first shows as a quick look, then in full at its rendering scale; from
// its first image on it is never blank, also while a larger view renders it anew.
TEST_F(PdfPageViewTest, APageShowsAQuickLookFirstThenInFullAndStaysShownThroughAResize) {
    // The rendering scale follows the view's width, as the drawing viewer's does.
    open({.renderingScale = [](int, PageSize page, ViewSize shown, double r) { return 1.25 * r * shown.width / page.width; }},
         false);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->pageImageReady(0); }));
    // The quick look is shown scaled until the full image comes.
    EXPECT_FALSE(view->pageCrisp(0));
    bool blank = false;
    const auto settledCrisp = [&] {
        blank = blank || !view->pageImageReady(0);
        return view->rendersInFlight() == 0 && view->pageCrisp(0);
    };
    ASSERT_TRUE(testing_support::pumpUntil(settledCrisp));
    EXPECT_FALSE(blank);
    EXPECT_GE(view->rendersRequested(), 2);

    const int before = view->rendersRequested();
    const int width = view->get_allocated_width();
    view->set_size_request(width + 300, -1);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        blank = blank || !view->pageImageReady(0);
        return view->get_allocated_width() == width + 300;
    }));
    ASSERT_TRUE(testing_support::pumpUntil(settledCrisp));
    EXPECT_FALSE(blank);
    EXPECT_GT(view->rendersRequested(), before);
}

// Nothing renders for a view that has no size yet: a page ahead would queue in
// front of the page the view is about to show.
TEST_F(PdfPageViewTest, NothingRendersBeforeTheViewHasASize) {
    auto bytes = std::make_shared<const std::string>(smallDrawing());
    view = Gtk::manage(new PdfPageView(std::make_shared<BytesDocumentRef>("unsized", bytes), controller, {}));
    window.add(*view);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return controller->ready(); }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(view->rendersRequested(), 0);
    window.set_default_size(800, 600);
    window.show_all();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->pageImageReady(0); }));
}

TEST_F(PdfPageViewTest, ZoomedDetailRendersTheVisiblePartWithinTheMemoryCap) {
    open({.maxImageBytes = 24 * 1024 * 1024,
          .renderingScale = [](int, PageSize, ViewSize, double r) { return 0.3 * r; }});
    controller->zoomTo(4);
    ASSERT_TRUE(testing_support::pumpUntil([&] { return view->rendersInFlight() == 0; }));
    for (int page = 1; page <= 3; ++page) {
        controller->jumpToPage(page);
        ASSERT_TRUE(testing_support::pumpUntil([&] { return view->rendersInFlight() == 0; }));
        EXPECT_LE(view->cachedImageBytes(), 24u * 1024 * 1024);
    }
    // A frame draws from the cache.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(surface);
    view->drawFrame(cr);
    cairo_destroy(cr);
    EXPECT_EQ(view->rendersInFlight(), 0);
    cairo_surface_destroy(surface);
}

// A zoomed part larger than the memory allows comes back at a lower scale than
// asked; it serves, and the same part is not asked for again.
TEST_F(PdfPageViewTest, APartHeldToTheMemoryCapIsNotRenderedAgain) {
    // The part in view is about 785 x 554 device pixels a display scale; a sixth of the memory holds fewer.
    EXPECT_LE(rendersZoomedUnderACapOf(9 * 1024 * 1024), 8);
}

// Marks over the pages take most of the memory: the two pages in view must not
// push each other's image out and ask for it again, turn after turn.
TEST_F(PdfPageViewTest, PagesInViewKeepTheirImagesWhenMarksFillTheMemory) {
    // The marks' image of the view is about 1.9 MB a display scale; the cap leaves little beside it.
    EXPECT_LE(rendersZoomedUnderACapOf(9 * 1024 * 1024 / 4), 8);
}
