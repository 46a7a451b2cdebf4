#pragma once

// The page view: a scrolling column of pages drawn with cairo, with its
// controller. Whole-page images render at the owner's rendering scale; past
// it the visible part renders at screen resolution. Cached images move by
// whole device pixels on a pan and scale with the fast filter while a zoom
// gesture runs.

#include "engine/async/subscription.h"
#include "engine/ui/pdf/listener_list.h"
#include "engine/ui/pdf/pdf_document.h"

#include <gtkmm/eventbox.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace Gtk {
class DrawingArea;
class Fixed;
class Overlay;
}

namespace engine::ui::pdf {

class DocumentRef;
class PdfPageView;

struct ViewPoint {
    double x = 0;
    double y = 0;
};
struct ViewRect {
    double x = 0, y = 0, width = 0, height = 0;
};
struct ViewSize {
    double width = 0;
    double height = 0;
};
// Screen = document × scale + (x, y); the scale is the zoom.
struct ViewTransform {
    double scale = 1;
    double x = 0;
    double y = 0;
};

class PdfViewController {
public:
    PdfViewController();
    ~PdfViewController();
    PdfViewController(const PdfViewController&) = delete;
    PdfViewController& operator=(const PdfViewController&) = delete;

    bool ready() const;
    ViewTransform transform() const;
    void setTransform(ViewTransform transform);
    // Zooms to zoom about a point of the view (its middle when none).
    void zoomTo(double zoom, std::optional<ViewPoint> about = std::nullopt);
    // The page under a point of the view and the point in that page's own space at zoom 1.
    std::optional<std::pair<int, ViewPoint>> globalToLocal(ViewPoint point) const;
    // Page rectangles in document space (zoom 1).
    std::vector<ViewRect> pageRects() const;
    // 1-based.
    void jumpToPage(int pageNumber);
    Subscription addListener(std::function<void()> listener);

private:
    friend class PdfPageView;
    void notify();
    PdfPageView* view_ = nullptr;
    ListenerList listeners_;
};

struct PdfPageViewParams {
    int initialPageNumber = 1;
    bool gesturesEnabled = true;
    double margin = 8;
    double background[3] = {0.62, 0.62, 0.62};
    std::size_t maxImageBytes = 104'857'600;
    // Paints into document space (already scaled by the zoom) over a page; gets its rectangle at zoom 1.
    std::function<void(cairo_t*, int pageIndex, ViewRect pageRect)> paintPage;
    // In place of paintPage: called on the main loop, gives the page's painting
    // (document space, as paintPage) to run on a worker into an image of its own,
    // so it must hold what it needs and touch no application state. The image
    // shown until then stays; none paints nothing.
    std::function<std::function<void(cairo_t*)>(int pageIndex, ViewRect pageRect)> preparePagePaint;
    // A widget laid over a page's on-screen rectangle and sized to it; none for no overlay.
    std::function<Gtk::Widget*(int pageIndex)> buildPageOverlay;
    // Device pixels per point of a page's whole image; 2 × r when not given.
    std::function<double(int pageIndex, PageSize page, ViewSize view, double pixelRatio)> renderingScale;
    std::function<void(std::int64_t received, std::optional<std::int64_t> total)> onProgress;
    std::function<void(std::optional<int> pageNumber)> onPageChanged;
    std::function<void(ViewSize size)> onViewSizeChanged;
    // Each time a document opens in the view: the first time, and after a reload in place.
    std::function<void(std::shared_ptr<Document> document, PdfViewController& controller)> onReady;
    std::function<void(const std::string& error, const std::string& stackText)> onError;
};

class PdfPageView : public Gtk::EventBox {
public:
    PdfPageView(std::shared_ptr<DocumentRef> ref, std::shared_ptr<PdfViewController> controller,
                PdfPageViewParams params);
    ~PdfPageView() override;

    void setGesturesEnabled(bool enabled);
    // One step of a running zoom gesture (Ctrl+wheel, pinch): cached images
    // scale with the fast filter until the gesture settles.
    void zoomGesture(double zoom, ViewPoint about);
    // The owner's hook output of a page is stale (its marks changed).
    void invalidatePage(int pageIndex);
    // Draws one frame of the view into cr (the widget's own draw calls it; benchmarks too).
    void drawFrame(cairo_t* cr);
    // Bytes of rendered images held now.
    std::size_t cachedImageBytes() const;
    // Renders asked for and not yet back.
    int rendersInFlight() const;
    // Renders asked of the document since the view was made.
    int rendersRequested() const;
    // Whether the page's whole image is at hand (rendered, rendered ahead, or a
    // quick first look still to be followed by the full render).
    bool pageImageReady(int pageIndex) const;
    // Whether what is in view of the page is at screen resolution now.
    bool pageCrisp(int pageIndex) const;

    struct Impl;

private:
    friend class PdfViewController;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::ui::pdf
