#pragma once

// An open PDF document with a worker thread of its own (poppler objects are
// not safe across threads). Pages render off the UI thread into cairo image
// surfaces; results come back on the main loop.

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "engine/ui/pdf/range_reader.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace engine::ui::pdf {

struct PageSize {
    double width = 0;  // points
    double height = 0;
};

// Every render stays within this many pixels, whatever the page asks for.
inline constexpr std::int64_t kMaxRenderPixels = 16'000'000;

enum class RenderPriority { main = 0, ahead = 1, thumbnail = 2 };

struct RenderRequest {
    int page = 0;        // 0-based
    double scale = 1;    // device pixels per point
    // The part of the page in device pixels at that scale; an empty part is the whole page.
    int x = 0, y = 0, width = 0, height = 0;
    bool transparent = false;  // no white paper under the page
    RenderPriority priority = RenderPriority::main;
    // The render's own pixel cap (at most kMaxRenderPixels); the scale comes down to meet it.
    std::int64_t maxPixels = kMaxRenderPixels;
    // A quick first look: drawn without gathering the page's text, about half of
    // a text-heavy page's first render. Hairlines come out thinner and annotations
    // not meant for print are left out, so a full render should follow it.
    bool preview = false;
    // Set by the owner when the view moved on; a request still queued then is dropped.
    std::shared_ptr<std::atomic<bool>> stale;
};

using SurfacePtr = std::shared_ptr<cairo_surface_t>;

struct RenderedImage {
    SurfacePtr surface;
    int page = 0;
    double scale = 1;
    int x = 0, y = 0, width = 0, height = 0;  // device pixels at scale
    bool preview = false;                     // drawn as a quick first look
    std::size_t bytes() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4; }
};

// A render that went stale before it started.
class RenderDropped : public std::runtime_error {
public:
    RenderDropped() : std::runtime_error("the render was no longer wanted") {}
};

// The pixel size of a render of page size at scale, capped to kMaxRenderPixels
// (the scale comes down with it); none for a page with no usable size.
struct CappedRender {
    int width = 0, height = 0;
    double scale = 0;
};
CappedRender capRender(PageSize size, double scale, std::int64_t maxPixels = kMaxRenderPixels);

class Document {
public:
    // Throws nothing; the futures fail with the reason (no address in it).
    static Future<std::shared_ptr<Document>> openBytes(std::shared_ptr<const std::string> bytes);
    // An abort stops the reads of an open still running.
    static Future<std::shared_ptr<Document>> openUrl(std::string url, bool useRanges, ReadProgress progress,
                                                     AbortSignal signal = {});
    // For fuzzing and benchmarks: opens on the calling thread, no main loop needed.
    static std::shared_ptr<Document> openBytesNow(std::shared_ptr<const std::string> bytes);
    static std::shared_ptr<Document> openReaderNow(std::unique_ptr<RangeReader> reader);

    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    int pageCount() const;
    PageSize pageSize(int page) const;
    const std::vector<PageSize>& pageSizes() const;
    // Whether it came from ranges (for tests and diagnostics).
    bool loadedByRanges() const;
    int requestCount() const;

    Future<RenderedImage> render(RenderRequest request);
    // On the calling thread (fuzzing, benchmarks of the raw cost).
    RenderedImage renderNow(const RenderRequest& request);

    struct State;

private:
    explicit Document(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace engine::ui::pdf
