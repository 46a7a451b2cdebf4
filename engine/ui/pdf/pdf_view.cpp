#include "engine/ui/pdf/pdf_view.h"

#include "engine/async/scheduler.h"
#include "engine/async/timer.h"
#include "engine/async/worker.h"
#include "engine/ui/pdf/document_ref.h"

#include <cairo.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/fixed.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>

namespace engine::ui::pdf {

namespace {

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 64;
// The visible part renders with this much of the view around it, so a short pan needs no render.
constexpr double kDetailMargin = 0.1;
constexpr auto kZoomSettle = std::chrono::milliseconds(40);

bool usable(PageSize size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

struct CachedImage {
    RenderedImage image;
    double pageScale = 0;  // the scale the image was asked for
    std::uint64_t lastUse = 0;
    bool resampled = false;  // a copy of the page's whole image, not a render
};

}  // namespace

struct PdfPageView::Impl {
    PdfPageView& self;
    std::shared_ptr<PdfViewController> controller;
    PdfPageViewParams params;
    Gtk::Overlay overlay;
    Gtk::DrawingArea area;
    Gtk::Fixed fixed;

    std::shared_ptr<SharedDocument> shared;
    Subscription sharedListener;
    std::shared_ptr<Document> document;
    bool ready = false;
    bool reportedFailure = false;

    // Layout at zoom 1, in view pixels.
    std::vector<PageSize> sizes;
    std::vector<ViewRect> rects;
    double fitScale = 1;  // view pixels per point at zoom 1
    ViewSize docSize;
    ViewSize viewSize;
    ViewTransform transform;
    bool transformSet = false;
    std::optional<int> currentPage;  // 0-based

    // Images: whole pages (key page*2) and visible parts (key page*2+1).
    std::map<int, CachedImage> images;
    std::map<int, CachedImage> hookImages;
    // Bumped whenever the hook images are dropped: a page painted on a worker
    // for the layout before is not kept.
    std::uint64_t hookEpoch = 0;
    // A page's painting on a worker: whether one is on its way, at what zoom, and
    // whether the page was asked for again meanwhile.
    struct HookPainting {
        bool painting = false;
        bool again = false;
        double scale = 0;
    };
    std::map<int, HookPainting> hookPaintings;
    std::size_t imageBytes = 0;
    std::uint64_t useClock = 0;
    std::map<int, std::shared_ptr<std::atomic<bool>>> pending;  // key -> stale flag of the render in flight
    std::map<int, double> pendingScale;
    std::map<int, Gtk::Widget*> overlays;

    bool gesturing = false;
    Timer settle;
    bool dragging = false;
    double dragX = 0, dragY = 0;
    bool scheduled = false;
    int requested = 0;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    Impl(PdfPageView& view, std::shared_ptr<PdfViewController> c, PdfPageViewParams p)
        : self(view), controller(std::move(c)), params(std::move(p)) {}

    double ratio() const { return std::max(1, self.get_scale_factor()); }

    void attach(std::shared_ptr<DocumentRef> ref) {
        shared = SharedDocument::acquire(std::move(ref));
        sharedListener = shared->listen([this] { onShared(); });
        // The owner hears the state it joined once it has finished building around the view.
        std::weak_ptr<bool> weak = alive;
        engine::postTask([this, weak] {
            if (!weak.expired()) onShared();
        });
    }

    void onShared() {
        switch (shared->status()) {
        case SharedDocument::Status::loading:
            reportedFailure = false;
            if (params.onProgress) params.onProgress(shared->received(), shared->total());
            break;
        case SharedDocument::Status::failed:
            if (!reportedFailure) {
                reportedFailure = true;
                if (params.onError) params.onError(shared->error(), shared->stackText());
            }
            break;
        case SharedDocument::Status::ready:
            if (shared->document() != document) adopt(shared->document());
            break;
        }
    }

    void adopt(std::shared_ptr<Document> next) {
        document = std::move(next);
        reportedFailure = false;
        for (auto& [key, stale] : pending) *stale = true;
        pending.clear();
        pendingScale.clear();
        images.clear();
        hookImages.clear();
        ++hookEpoch;
        imageBytes = 0;
        sizes = document->pageSizes();
        layout();
        ready = true;
        if (params.onReady) params.onReady(document, *controller);
        controller->notify();
        changed();
    }

    void layout() {
        double maxW = 0, maxH = 0;
        for (auto& size : sizes) {
            if (!usable(size)) continue;
            maxW = std::max(maxW, size.width);
            maxH = std::max(maxH, size.height);
        }
        if (maxW <= 0) maxW = 612, maxH = 792;
        const double m = params.margin;
        const double w = std::max(1.0, viewSize.width - 2 * m), h = std::max(1.0, viewSize.height - 2 * m);
        fitScale = std::min(w / maxW, h / maxH);
        if (!std::isfinite(fitScale) || fitScale <= 0) fitScale = 1;
        rects.clear();
        double y = m;
        const double contentW = maxW * fitScale;
        for (auto size : sizes) {
            if (!usable(size)) size = {maxW, maxH};
            // Absurd page sizes are shown at the largest usable page's size.
            const double pw = std::min(size.width, maxW * 100) * fitScale;
            const double ph = std::min(size.height, maxH * 100) * fitScale;
            rects.push_back({m + (contentW - pw) / 2, y, pw, ph});
            y += ph + m;
        }
        docSize = {contentW + 2 * m, y};
        if (!transformSet && !rects.empty()) {
            const int first = std::clamp(params.initialPageNumber - 1, 0, static_cast<int>(rects.size()) - 1);
            transform = {1, 0, -(rects[first].y - m)};
            transformSet = true;
        }
        clamp();
    }

    void clamp() {
        const double z = transform.scale;
        const double w = docSize.width * z, h = docSize.height * z;
        if (w <= viewSize.width) transform.x = (viewSize.width - w) / 2;
        else transform.x = std::clamp(transform.x, viewSize.width - w, 0.0);
        if (h <= viewSize.height) transform.y = (viewSize.height - h) / 2;
        else transform.y = std::clamp(transform.y, viewSize.height - h, 0.0);
    }

    ViewRect onScreen(int page) const {
        const ViewRect& r = rects[static_cast<std::size_t>(page)];
        const double z = transform.scale;
        return {r.x * z + transform.x, r.y * z + transform.y, r.width * z, r.height * z};
    }

    bool visible(const ViewRect& r) const {
        return r.x < viewSize.width && r.y < viewSize.height && r.x + r.width > 0 && r.y + r.height > 0;
    }

    double pageScale(int page) const {
        const double r = ratio();
        PageSize size = sizes[static_cast<std::size_t>(page)];
        double scale = params.renderingScale ? params.renderingScale(page, size, viewSize, r) : 2 * r;
        if (!std::isfinite(scale) || scale <= 0) scale = 2 * r;
        return scale;
    }

    // Device pixels per point of a page on screen now.
    double screenScale(int page) const {
        PageSize size = sizes[static_cast<std::size_t>(page)];
        const double width = rects[static_cast<std::size_t>(page)].width;
        const double points = usable(size) ? size.width : 612;
        return width / points * transform.scale * ratio();
    }

    void changed() {
        placeOverlays();
        updateCurrentPage();
        area.queue_draw();
        schedule();
    }

    void updateCurrentPage() {
        if (!ready || rects.empty()) return;
        const double middle = (viewSize.height / 2 - transform.y) / transform.scale;
        int best = 0;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].y - params.margin / 2 <= middle) best = static_cast<int>(i);
        }
        if (currentPage != best) {
            currentPage = best;
            if (params.onPageChanged) params.onPageChanged(best + 1);
        }
    }

    void placeOverlays() {
        if (!params.buildPageOverlay || !ready) return;
        for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
            const ViewRect r = onScreen(i);
            auto found = overlays.find(i);
            if (!visible(r)) {
                if (found != overlays.end() && found->second) found->second->hide();
                continue;
            }
            if (found == overlays.end()) {
                Gtk::Widget* widget = params.buildPageOverlay(i);
                found = overlays.emplace(i, widget).first;
                if (widget) fixed.put(*widget, 0, 0);
            }
            if (Gtk::Widget* widget = found->second) {
                // Fixed takes whole pixels; a page partly above the view starts at 0 there.
                fixed.move(*widget, static_cast<int>(std::round(r.x)), static_cast<int>(std::round(r.y)));
                widget->set_size_request(std::max(1, static_cast<int>(std::round(r.width))),
                                         std::max(1, static_cast<int>(std::round(r.height))));
                widget->show();
            }
        }
    }

    void touch(CachedImage& image) { image.lastUse = ++useClock; }

    void store(int key, RenderedImage image, double scale, bool resampled = false) {
        if (auto old = images.find(key); old != images.end()) {
            imageBytes -= old->second.image.bytes();
            images.erase(old);
        }
        // A copy made from the whole image before would stand in front of the new one.
        if (key % 2 == 0) {
            if (auto copy = images.find(key + 1); copy != images.end() && copy->second.resampled) {
                imageBytes -= copy->second.image.bytes();
                images.erase(copy);
            }
        }
        imageBytes += image.bytes();
        auto& entry = images[key] = CachedImage{std::move(image), scale, 0, resampled};
        touch(entry);
        evict();
    }

    // A shown page's image stays even over the cap: the view would ask for it again at
    // once, and two shown pages would push each other out for ever. The render caps keep
    // what is shown near the cap.
    void evict() { makeRoom(0); }

    // Frees what is out of view, least recently used first, until bytes more fit.
    bool makeRoom(std::size_t bytes) {
        std::size_t hookBytes = 0;
        for (auto& [k, v] : hookImages) hookBytes += v.image.bytes();
        while (imageBytes + hookBytes + bytes > params.maxImageBytes) {
            auto oldest = images.end();
            for (auto it = images.begin(); it != images.end(); ++it) {
                const int page = it->first / 2;
                if (page < static_cast<int>(rects.size()) && visible(onScreen(page))) continue;
                if (oldest == images.end() || it->second.lastUse < oldest->second.lastUse) oldest = it;
            }
            if (oldest == images.end()) return false;
            imageBytes -= oldest->second.image.bytes();
            images.erase(oldest);
        }
        return true;
    }

    void request(int key, RenderRequest request) {
        if (auto old = pending.find(key); old != pending.end()) *old->second = true;
        auto stale = std::make_shared<std::atomic<bool>>(false);
        request.stale = stale;
        pending[key] = stale;
        pendingScale[key] = request.scale;
        const double scale = request.scale;
        ++requested;
        auto future = document->render(request);
        std::weak_ptr<bool> weak = alive;
        auto doc = document;
        future.onComplete([this, weak, key, stale, scale, doc, done = future] {
            done.ignoreError();
            if (weak.expired() || doc != document) return;
            if (auto p = pending.find(key); p != pending.end() && p->second == stale) {
                pending.erase(p);
                pendingScale.erase(key);
            }
            if (done.hasError()) {
                try {
                    std::rethrow_exception(done.error());
                } catch (const RenderDropped&) {
                } catch (const std::exception& error) {
                    if (params.onError && !reportedFailure) {
                        reportedFailure = true;
                        params.onError(error.what(), done.stackText());
                    }
                }
                return;
            }
            if (*stale) return;
            store(key, done.value(), scale);
            area.queue_draw();
            schedule();
        });
    }

    void schedule() {
        if (scheduled || !ready) return;
        scheduled = true;
        std::weak_ptr<bool> weak = alive;
        engine::postTask([this, weak] {
            if (weak.expired()) return;
            scheduled = false;
            requestRenders();
        });
    }

    ViewRect visiblePart(int page, double scale) const {
        // The page's visible part plus a margin, in device pixels of a render at scale.
        const ViewRect r = onScreen(page);
        const double mx = viewSize.width * kDetailMargin, my = viewSize.height * kDetailMargin;
        const double x0 = std::max(0.0, -r.x - mx), y0 = std::max(0.0, -r.y - my);
        const double x1 = std::min(r.width, viewSize.width - r.x + mx), y1 = std::min(r.height, viewSize.height - r.y + my);
        const double toDevice = scale / (r.width / (usable(sizes[page]) ? sizes[page].width : 612));
        return {std::floor(x0 * toDevice), std::floor(y0 * toDevice), std::ceil((x1 - x0) * toDevice),
                std::ceil((y1 - y0) * toDevice)};
    }

    // Whether the image spans the part (device pixels at scale), whatever its own scale.
    // A smaller image's edges were rounded down to its own pixels: two of those are the slack.
    bool spans(const CachedImage& image, const ViewRect& part, double scale) const {
        const double f = scale / image.image.scale;
        const double slack = f > 1 ? 2 * f : 1.0;
        return image.image.x * f <= part.x + slack && image.image.y * f <= part.y + slack &&
               (image.image.x + image.image.width) * f >= part.x + part.width - slack &&
               (image.image.y + image.image.height) * f >= part.y + part.height - slack;
    }

    // Whether the image was asked for at scale and spans the needed part (without its
    // margin). A render held to the memory cap comes back at a lower scale than asked:
    // it still serves, or the view would ask for the same part again and again.
    bool covers(const CachedImage& image, const ViewRect& part, double scale) const {
        if (std::abs(image.pageScale - scale) > scale * 0.01) return false;
        return spans(image, part, scale);
    }

    // Whole-page images of every page in view, and two ahead, fit the memory together.
    std::int64_t pagePixelCap() const {
        std::size_t shown = 0;
        for (int i = 0; i < static_cast<int>(rects.size()); ++i) shown += visible(onScreen(i)) ? 1 : 0;
        const auto share = params.maxImageBytes / 4 / std::max<std::size_t>(6, shown + 4);
        return std::min<std::int64_t>(kMaxRenderPixels, static_cast<std::int64_t>(share));
    }
    std::int64_t detailPixelCap() const {
        return std::min<std::int64_t>(kMaxRenderPixels, static_cast<std::int64_t>(params.maxImageBytes / 4 / 6));
    }

    void requestRenders() {
        if (!document || rects.empty()) return;
        bool busy = false;
        for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
            if (!visible(onScreen(i))) {
                // A part of a page gone from view is no longer wanted.
                if (auto p = pending.find(i * 2 + 1); p != pending.end()) {
                    *p->second = true;
                    pending.erase(p);
                }
                continue;
            }
            double whole = pageScale(i);
            const double needed = screenScale(i);
            auto found = images.find(i * 2);
            // A page shown for the first time comes as a quick look at the scale it is
            // shown at, then in full at the rendering scale; the image shown stays
            // until its successor comes (also after the view's size changed).
            // One a little larger than now wanted still serves (the view shrank a little).
            const bool lasting = found != images.end() && !found->second.image.preview &&
                                 found->second.pageScale >= whole * 0.99 && found->second.pageScale <= whole * 1.25;
            if (!lasting && !pending.count(i * 2)) {
                const bool first = found == images.end();
                request(i * 2, {.page = i, .scale = first ? std::min(whole, needed) : whole,
                                .priority = RenderPriority::main, .maxPixels = pagePixelCap(), .preview = first});
            }
            if (found != images.end()) whole = std::min(whole, found->second.image.scale);
            busy = busy || pending.count(i * 2);
            if (gesturing) continue;
            // The part in view decides whether the image still serves; a new one takes a margin around it.
            auto detail = images.find(i * 2 + 1);
            if (detail != images.end() && covers(detail->second, strictPart(i, needed), needed)) continue;
            const ViewRect strict = visiblePart(i, needed);
            if (needed <= whole * 1.01) {
                // At or below the page image's resolution: one resampled copy at screen resolution,
                // so pans composite whole device pixels.
                // An image about to be replaced is shown scaled: a copy of it would be made again at once.
                if (found != images.end() && lasting) resample(i, found->second.image, needed, strict);
                continue;
            }
            auto p = pendingScale.find(i * 2 + 1);
            if (p != pendingScale.end() && std::abs(p->second - needed) < needed * 0.01) continue;
            request(i * 2 + 1, {.page = i, .scale = needed, .x = static_cast<int>(strict.x), .y = static_cast<int>(strict.y),
                                .width = static_cast<int>(strict.width), .height = static_cast<int>(strict.height),
                                .priority = RenderPriority::main, .maxPixels = detailPixelCap()});
            busy = true;
        }
        // Renders ahead for a page the view has moved away from are no longer wanted.
        for (auto it = pending.begin(); it != pending.end();) {
            const int page = it->first / 2;
            if (currentPage && std::abs(page - *currentPage) > 1 && !visible(onScreen(page))) {
                *it->second = true;
                pendingScale.erase(it->first);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // Nothing is ahead of what the view shows: no neighbour before the view has its size.
        if (busy || !currentPage || viewSize.width <= 0 || viewSize.height <= 0) return;
        // Idle: render the neighbours of the shown page ahead.
        for (int n : {*currentPage + 1, *currentPage - 1}) {
            if (n < 0 || n >= static_cast<int>(rects.size())) continue;
            if (images.count(n * 2) || pending.count(n * 2)) continue;
            const PageSize size = usable(sizes[n]) ? sizes[n] : PageSize{612, 792};
            const CappedRender ahead = capRender(size, pageScale(n), pagePixelCap());
            // Only into free memory: rendering ahead never pushes out what is shown.
            if (!makeRoom(static_cast<std::size_t>(ahead.width) * ahead.height * 4)) continue;
            request(n * 2, {.page = n, .scale = pageScale(n), .priority = RenderPriority::ahead, .maxPixels = pagePixelCap()});
        }
    }

    void resample(int page, const RenderedImage& whole, double scale, const ViewRect& part) {
        const int w = static_cast<int>(part.width), h = static_cast<int>(part.height);
        if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > detailPixelCap()) return;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        const double k = scale / whole.scale;
        cairo_translate(cr, -part.x, -part.y);
        cairo_scale(cr, k, k);
        cairo_set_source_surface(cr, whole.surface.get(), whole.x, whole.y);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_destroy(cr);
        RenderedImage copy;
        copy.surface = SurfacePtr(surface, cairo_surface_destroy);
        copy.page = page;
        copy.scale = scale;
        copy.x = static_cast<int>(part.x);
        copy.y = static_cast<int>(part.y);
        copy.width = w;
        copy.height = h;
        store(page * 2 + 1, std::move(copy), scale, true);
        area.queue_draw();
    }

    ViewRect strictPart(int page, double scale) const {
        const ViewRect r = onScreen(page);
        const double x0 = std::max(0.0, -r.x), y0 = std::max(0.0, -r.y);
        const double x1 = std::min(r.width, viewSize.width - r.x), y1 = std::min(r.height, viewSize.height - r.y);
        const double toDevice = scale / (r.width / (usable(sizes[page]) ? sizes[page].width : 612));
        return {std::floor(x0 * toDevice), std::floor(y0 * toDevice), std::ceil((x1 - x0) * toDevice),
                std::ceil((y1 - y0) * toDevice)};
    }

    void paintImage(cairo_t* cr, const ViewRect& page, CachedImage& cached, double pageDeviceWidth) {
        const RenderedImage& image = cached.image;
        touch(cached);
        const double r = ratio();
        cairo_save(cr);
        const double k = page.width * r / pageDeviceWidth;  // device pixels on screen per image pixel
        const double ox = page.x * r + image.x * k, oy = page.y * r + image.y * k;
        cairo_scale(cr, 1 / r, 1 / r);
        if (std::abs(k - 1) < 1e-3) {
            // A pan: whole device pixels, no resampling.
            cairo_set_source_surface(cr, image.surface.get(), std::round(ox), std::round(oy));
            cairo_rectangle(cr, std::round(ox), std::round(oy), image.width, image.height);
            cairo_fill(cr);
        } else {
            cairo_translate(cr, ox, oy);
            cairo_scale(cr, k, k);
            cairo_set_source_surface(cr, image.surface.get(), 0, 0);
            // Scaled images show only until the screen-resolution copy comes: bilinear is enough.
            cairo_pattern_set_filter(cairo_get_source(cr), gesturing ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR);
            cairo_rectangle(cr, 0, 0, image.width, image.height);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    }

    void drawFrame(cairo_t* cr) {
        // Zoomed in, one page fills the view and the grey would be painted over at once.
        bool filled = false;
        for (int i = 0; ready && i < static_cast<int>(rects.size()) && !filled; ++i) {
            const ViewRect r = onScreen(i);
            filled = r.x <= 0 && r.y <= 0 && r.x + r.width >= viewSize.width && r.y + r.height >= viewSize.height;
        }
        if (!filled) {
            cairo_set_source_rgb(cr, params.background[0], params.background[1], params.background[2]);
            cairo_paint(cr);
        }
        if (!ready) return;
        for (int i = 0; i < static_cast<int>(rects.size()); ++i) {
            const ViewRect r = onScreen(i);
            if (!visible(r)) continue;
            if (!images.count(i * 2) && !images.count(i * 2 + 1)) {
                // Paper until the page's image comes.
                cairo_set_source_rgb(cr, 1, 1, 1);
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                cairo_fill(cr);
            }
            cairo_save(cr);
            {
                // A clip on whole device pixels keeps cairo on its copying path.
                const double k = ratio();
                const double x0 = std::round(r.x * k) / k, y0 = std::round(r.y * k) / k;
                const double x1 = std::round((r.x + r.width) * k) / k, y1 = std::round((r.y + r.height) * k) / k;
                cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            }
            cairo_clip(cr);
            const PageSize size = usable(sizes[i]) ? sizes[i] : PageSize{612, 792};
            const double pointsToView = r.width / size.width;
            auto detail = images.find(i * 2 + 1);
            const double needed = screenScale(i);
            auto whole = images.find(i * 2);
            // A screen-resolution image of the part in view is the whole frame: no resampling under it.
            // While a gesture runs, one image is scaled: the finer of the two that spans the view.
            bool paintWhole = whole != images.end(), paintDetail = detail != images.end();
            if (paintDetail && covers(detail->second, strictPart(i, needed), needed)) {
                paintWhole = false;
            } else if (gesturing && paintWhole && paintDetail) {
                const bool detailFiner = detail->second.image.scale >= whole->second.image.scale;
                if (detailFiner && spans(detail->second, strictPart(i, needed), needed)) paintWhole = false;
                else paintDetail = false;
            }
            if (paintWhole) paintImage(cr, r, whole->second, size.width * whole->second.image.scale);
            if (paintDetail) paintImage(cr, r, detail->second, size.width * detail->second.image.scale);
            if (params.paintPage) paintHook(cr, i, r, pointsToView);
            cairo_restore(cr);
        }
    }

    // The hook's output is kept as a transparent image at the zoom it was painted at.
    void paintHook(cairo_t* cr, int page, const ViewRect& r, double) {
        const double z = transform.scale;
        auto found = hookImages.find(page);
        // A painting at this zoom already on its way needs no other.
        const HookPainting& painting = hookPaintings[page];
        const bool coming = painting.painting && std::abs(z / painting.scale - 1) <= 1e-3;
        if (found == hookImages.end()) {
            if (!coming) scheduleHook(page);
            return;
        }
        CachedImage& cached = found->second;
        const double k = z / cached.pageScale;  // the hook image's scale is the zoom it was made at
        cairo_save(cr);
        const double ratioNow = ratio();
        cairo_translate(cr, r.x, r.y);
        cairo_scale(cr, k / ratioNow, k / ratioNow);
        cairo_set_source_surface(cr, cached.image.surface.get(), cached.image.x, cached.image.y);
        // Scaled, it shows only until the painting at this zoom comes: bilinear is enough.
        if (std::abs(k - 1) > 1e-3)
            cairo_pattern_set_filter(cairo_get_source(cr), gesturing ? CAIRO_FILTER_FAST : CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        if (!gesturing && std::abs(k - 1) > 1e-3 && !coming) scheduleHook(page);
    }

    std::map<int, bool> hookQueued;
    void scheduleHook(int page) {
        if (hookQueued[page]) return;
        hookQueued[page] = true;
        std::weak_ptr<bool> weak = alive;
        engine::postTask([this, weak, page] {
            if (weak.expired()) return;
            hookQueued[page] = false;
            paintHookImage(page);
        });
    }

    void paintHookImage(int page) {
        if ((!params.paintPage && !params.preparePagePaint) || page >= static_cast<int>(rects.size())) return;
        const ViewRect r = onScreen(page);
        const double ratioNow = ratio();
        const double z = transform.scale;
        // The visible part of the page, in device pixels relative to the page's corner.
        double x0 = std::max(0.0, -r.x), y0 = std::max(0.0, -r.y);
        double x1 = std::min(r.width, viewSize.width - r.x), y1 = std::min(r.height, viewSize.height - r.y);
        if (x1 <= x0 || y1 <= y0) return;
        int w = static_cast<int>(std::ceil((x1 - x0) * ratioNow)), h = static_cast<int>(std::ceil((y1 - y0) * ratioNow));
        if (static_cast<std::int64_t>(w) * h > kMaxRenderPixels) return;
        if (params.preparePagePaint) return paintHookImageOnWorker(page, x0, y0, w, h, ratioNow, z);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* hook = cairo_create(surface);
        cairo_scale(hook, ratioNow, ratioNow);
        cairo_translate(hook, -x0 - rects[page].x * z, -y0 - rects[page].y * z);
        cairo_scale(hook, z, z);
        params.paintPage(hook, page, rects[page]);
        cairo_destroy(hook);
        adoptHookImage(page, SurfacePtr(surface, cairo_surface_destroy), x0, y0, w, h, ratioNow, z);
    }

    void adoptHookImage(int page, SurfacePtr surface, double x0, double y0, int w, int h, double ratioNow, double z) {
        RenderedImage image;
        image.surface = std::move(surface);
        image.x = static_cast<int>(std::floor(x0 * ratioNow));
        image.y = static_cast<int>(std::floor(y0 * ratioNow));
        image.width = w;
        image.height = h;
        image.page = page;
        hookImages[page] = CachedImage{image, z, 0};
        evict();
        area.queue_draw();
    }

    // One painting per page at a time: a page asked for again while it paints
    // is painted once more when it is done, from what holds then.
    void paintHookImageOnWorker(int page, double x0, double y0, int w, int h, double ratioNow, double z) {
        HookPainting& painting = hookPaintings[page];
        if (painting.painting) {
            painting.again = true;
            return;
        }
        std::function<void(cairo_t*)> paint = params.preparePagePaint(page, rects[page]);
        painting.painting = true;
        painting.scale = z;
        const double dx = -x0 - rects[page].x * z, dy = -y0 - rects[page].y * z;
        auto painted = std::make_shared<SurfacePtr>();
        std::weak_ptr<bool> weak = alive;
        const std::uint64_t epoch = hookEpoch;
        engine::detail::runJobOnWorker(
            [paint = std::move(paint), painted, w, h, ratioNow, dx, dy, z] {
                cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
                cairo_t* hook = cairo_create(surface);
                cairo_scale(hook, ratioNow, ratioNow);
                cairo_translate(hook, dx, dy);
                cairo_scale(hook, z, z);
                if (paint) paint(hook);
                cairo_destroy(hook);
                cairo_surface_flush(surface);
                *painted = SurfacePtr(surface, cairo_surface_destroy);
            },
            [this, weak, page, painted, epoch, x0, y0, w, h, ratioNow, z] {
                if (weak.expired()) return;
                hookPaintings[page].painting = false;
                if (epoch == hookEpoch && *painted && page < static_cast<int>(rects.size())) {
                    adoptHookImage(page, *painted, x0, y0, w, h, ratioNow, z);
                }
                if (std::exchange(hookPaintings[page].again, false) || epoch != hookEpoch) scheduleHook(page);
            });
    }

    void zoomGesture(double zoom, ViewPoint about) {
        startGesture();
        zoomTo(zoom, about);
    }

    void setTransform(ViewTransform next) {
        next.scale = std::clamp(next.scale, kMinZoom, kMaxZoom);
        transform = next;
        transformSet = true;
        clamp();
        controller->notify();
        changed();
    }

    void zoomTo(double zoom, ViewPoint about) {
        zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
        const double k = zoom / transform.scale;
        setTransform({zoom, about.x - (about.x - transform.x) * k, about.y - (about.y - transform.y) * k});
    }

    void startGesture() {
        gesturing = true;
        std::weak_ptr<bool> weak = alive;
        settle.start(kZoomSettle, [this, weak] {
            if (weak.expired()) return;
            gesturing = false;
            for (auto& [page, image] : hookImages) scheduleHook(page);
            area.queue_draw();
            schedule();
        });
    }
};

PdfViewController::PdfViewController() = default;
PdfViewController::~PdfViewController() = default;

bool PdfViewController::ready() const { return view_ && view_->impl_->ready; }
ViewTransform PdfViewController::transform() const { return view_ ? view_->impl_->transform : ViewTransform{}; }
void PdfViewController::setTransform(ViewTransform transform) {
    if (view_) view_->impl_->setTransform(transform);
}
void PdfViewController::zoomTo(double zoom, std::optional<ViewPoint> about) {
    if (!view_) return;
    auto& impl = *view_->impl_;
    impl.zoomTo(zoom, about.value_or(ViewPoint{impl.viewSize.width / 2, impl.viewSize.height / 2}));
}
std::optional<std::pair<int, ViewPoint>> PdfViewController::globalToLocal(ViewPoint point) const {
    if (!ready()) return std::nullopt;
    auto& impl = *view_->impl_;
    const double x = (point.x - impl.transform.x) / impl.transform.scale;
    const double y = (point.y - impl.transform.y) / impl.transform.scale;
    for (std::size_t i = 0; i < impl.rects.size(); ++i) {
        const ViewRect& r = impl.rects[i];
        if (x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height)
            return std::make_pair(static_cast<int>(i), ViewPoint{x - r.x, y - r.y});
    }
    return std::nullopt;
}
std::vector<ViewRect> PdfViewController::pageRects() const { return view_ ? view_->impl_->rects : std::vector<ViewRect>{}; }
void PdfViewController::jumpToPage(int pageNumber) {
    if (!view_) return;
    auto& impl = *view_->impl_;
    if (impl.rects.empty()) {
        impl.params.initialPageNumber = pageNumber;
        return;
    }
    const int index = std::clamp(pageNumber - 1, 0, static_cast<int>(impl.rects.size()) - 1);
    ViewTransform t = impl.transform;
    t.y = -(impl.rects[static_cast<std::size_t>(index)].y - impl.params.margin) * t.scale;
    impl.setTransform(t);
}
Subscription PdfViewController::addListener(std::function<void()> listener) { return listeners_.add(std::move(listener)); }
void PdfViewController::notify() { listeners_.notify(); }

PdfPageView::PdfPageView(std::shared_ptr<DocumentRef> ref, std::shared_ptr<PdfViewController> controller,
                         PdfPageViewParams params)
    : impl_(std::make_unique<Impl>(*this, std::move(controller), std::move(params))) {
    set_name("pdf_page_view");
    Impl& impl = *impl_;
    impl.controller->view_ = this;
    impl.area.set_name("pdf_page_area");
    impl.overlay.add(impl.area);
    impl.overlay.add_overlay(impl.fixed);
    add(impl.overlay);
    impl.overlay.show_all();
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK |
               Gdk::SMOOTH_SCROLL_MASK);
    impl.area.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        impl_->drawFrame(cr->cobj());
        return true;
    });
    impl.area.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        Impl& impl = *impl_;
        const ViewSize size{static_cast<double>(allocation.get_width()), static_cast<double>(allocation.get_height())};
        if (size.width == impl.viewSize.width && size.height == impl.viewSize.height) return;
        // Keep the top of the view on the same point of the document.
        const double docTop = (0 - impl.transform.y) / impl.transform.scale;
        const double oldFit = impl.fitScale;
        impl.viewSize = size;
        if (impl.ready) {
            impl.layout();
            impl.transform.y = -docTop * impl.fitScale / oldFit * impl.transform.scale;
            impl.clamp();
            // The pages' images stay, scaled, until their renders for the new size come.
            impl.hookImages.clear();
            ++impl.hookEpoch;
            if (impl.params.onViewSizeChanged) impl.params.onViewSizeChanged(size);
            impl.controller->notify();
            impl.changed();
        }
    });
    signal_button_press_event().connect([this](GdkEventButton* event) {
        Impl& impl = *impl_;
        if (!impl.params.gesturesEnabled || event->button != 1) return false;
        // Screen positions: a press a page overlay left to the view comes in
        // the overlay's coordinates, and the overlay moves with the pan.
        impl.dragging = true;
        impl.dragX = event->x_root;
        impl.dragY = event->y_root;
        return true;
    });
    signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        Impl& impl = *impl_;
        if (!impl.dragging) return false;
        ViewTransform t = impl.transform;
        t.x += event->x_root - impl.dragX;
        t.y += event->y_root - impl.dragY;
        impl.dragX = event->x_root;
        impl.dragY = event->y_root;
        impl.setTransform(t);
        return true;
    });
    signal_button_release_event().connect([this](GdkEventButton* event) {
        if (event->button != 1 || !impl_->dragging) return false;
        impl_->dragging = false;
        return true;
    });
    signal_scroll_event().connect([this](GdkEventScroll* event) {
        Impl& impl = *impl_;
        if (!impl.params.gesturesEnabled || !impl.ready) return false;
        double dx = 0, dy = 0;
        if (event->direction == GDK_SCROLL_SMOOTH) {
            dx = event->delta_x;
            dy = event->delta_y;
        } else {
            dy = event->direction == GDK_SCROLL_UP ? -1 : event->direction == GDK_SCROLL_DOWN ? 1 : 0;
            dx = event->direction == GDK_SCROLL_LEFT ? -1 : event->direction == GDK_SCROLL_RIGHT ? 1 : 0;
        }
        if (event->state & GDK_CONTROL_MASK) {
            // From the screen position too: over a page overlay the wheel comes in its coordinates.
            int originX = 0, originY = 0;
            if (Glib::RefPtr<Gdk::Window> own = impl.area.get_window()) own->get_root_coords(0, 0, originX, originY);
            impl.zoomGesture(impl.transform.scale * std::pow(1.1, -dy),
                             {event->x_root - originX, event->y_root - originY});
        } else {
            ViewTransform t = impl.transform;
            t.x -= dx * 60;
            t.y -= dy * 60;
            impl.setTransform(t);
        }
        return true;
    });
    impl.attach(std::move(ref));
}

PdfPageView::~PdfPageView() {
    *impl_->alive = false;
    impl_->alive.reset();
    for (auto& [key, stale] : impl_->pending) *stale = true;
    if (impl_->controller->view_ == this) impl_->controller->view_ = nullptr;
}

void PdfPageView::setGesturesEnabled(bool enabled) {
    impl_->params.gesturesEnabled = enabled;
    if (!enabled) impl_->dragging = false;
}

void PdfPageView::invalidatePage(int pageIndex) { impl_->scheduleHook(pageIndex); }
void PdfPageView::zoomGesture(double zoom, ViewPoint about) { impl_->zoomGesture(zoom, about); }
void PdfPageView::drawFrame(cairo_t* cr) { impl_->drawFrame(cr); }
std::size_t PdfPageView::cachedImageBytes() const {
    std::size_t bytes = impl_->imageBytes;
    for (auto& [k, v] : impl_->hookImages) bytes += v.image.bytes();
    return bytes;
}
int PdfPageView::rendersInFlight() const { return static_cast<int>(impl_->pending.size()); }
int PdfPageView::rendersRequested() const { return impl_->requested; }
bool PdfPageView::pageImageReady(int pageIndex) const { return impl_->images.count(pageIndex * 2) > 0; }
bool PdfPageView::pageCrisp(int pageIndex) const {
    const Impl& impl = *impl_;
    if (pageIndex < 0 || pageIndex >= static_cast<int>(impl.rects.size())) return false;
    auto detail = impl.images.find(pageIndex * 2 + 1);
    const double needed = impl.screenScale(pageIndex);
    return detail != impl.images.end() && impl.covers(detail->second, impl.strictPart(pageIndex, needed), needed);
}

}  // namespace engine::ui::pdf
