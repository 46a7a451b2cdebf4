#include "engine/ui/pdf/pdf_document.h"

#include "engine/async/scheduler.h"
#include "engine/async/thread_priority.h"
#include "engine/async/worker.h"

#include <cairo.h>
#include <gio/gio.h>
#include <libsoup/soup.h>
#include "engine/ui/pdf/poppler_library.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace engine::ui::pdf {

namespace {

std::string takeError(GError* error, const char* fallback) {
    std::string text = error && error->message ? error->message : fallback;
    if (error) g_error_free(error);
    return withoutAddresses(text);
}

// One GET at a time over a session of the worker thread: no cookies, no
// authorisation; the signed address carries its own rights.
class SoupTransport final : public RangeTransport {
public:
    SoupTransport(std::string url, GCancellable* cancellable) : url_(std::move(url)), cancellable_(cancellable) {
        session_ = soup_session_new_with_options("timeout", 60u, "idle-timeout", 60u, nullptr);
        soup_session_remove_feature_by_type(session_, SOUP_TYPE_COOKIE_JAR);
        soup_session_remove_feature_by_type(session_, SOUP_TYPE_AUTH_MANAGER);
        // Offsets and lengths count the stored bytes: a compressed answer would not match them.
        soup_session_remove_feature_by_type(session_, SOUP_TYPE_CONTENT_DECODER);
    }
    ~SoupTransport() override { g_object_unref(session_); }

    TransportReply get(std::optional<std::pair<std::int64_t, std::int64_t>> range) override {
        TransportReply reply;
        SoupMessage* message = soup_message_new("GET", url_.c_str());
        if (!message) {
            reply.failed = true;
            reply.error = "the document address is not valid";
            return reply;
        }
        SoupMessageHeaders* request = soup_message_get_request_headers(message);
        if (range) soup_message_headers_set_range(request, range->first, range->second);
        GError* error = nullptr;
        GInputStream* body = soup_session_send(session_, message, cancellable_, &error);
        if (!body) {
            reply.failed = true;
            reply.error = takeError(error, "the connection failed");
            g_object_unref(message);
            return reply;
        }
        reply.status = static_cast<int>(soup_message_get_status(message));
        SoupMessageHeaders* headers = soup_message_get_response_headers(message);
        soup_message_headers_foreach(
            headers,
            [](const char* name, const char* value, gpointer data) {
                static_cast<TransportReply*>(data)->headers.emplace_back(name, value);
            },
            &reply);
        std::optional<std::int64_t> expected;
        if (goffset length = soup_message_headers_get_content_length(headers); length > 0) expected = length;
        char chunk[64 * 1024];
        for (;;) {
            gssize got = g_input_stream_read(body, chunk, sizeof chunk, cancellable_, &error);
            if (got < 0) {
                reply.failed = true;
                reply.error = takeError(error, "the connection closed early");
                break;
            }
            if (got == 0) break;
            reply.body.append(chunk, static_cast<std::size_t>(got));
            if (onBody) onBody(static_cast<std::int64_t>(reply.body.size()), expected);
        }
        g_input_stream_close(body, nullptr, nullptr);
        g_object_unref(body);
        g_object_unref(message);
        if (!reply.failed && expected && static_cast<std::int64_t>(reply.body.size()) < *expected) {
            reply.failed = true;
            reply.error = "the connection closed early";
        }
        return reply;
    }

private:
    std::string url_;
    GCancellable* cancellable_;
    SoupSession* session_;
};

constexpr int kWorkerNiceness = 5;

// The worker threads alive in the process. At exit they stop and are waited
// for, so none is inside poppler while the library's globals go away.
struct Workers {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
    bool exiting = false;
    std::vector<std::weak_ptr<Document::State>> states;
};
Workers& workers() {
    static auto* all = new Workers();
    return *all;
}
void stopState(Document::State& state);
void stopWorkersAtExit() {
    Workers& w = workers();
    std::vector<std::weak_ptr<Document::State>> states;
    {
        std::lock_guard lock(w.mutex);
        w.exiting = true;
        states.swap(w.states);
    }
    for (auto& weak : states) {
        if (auto state = weak.lock()) stopState(*state);
    }
    std::unique_lock lock(w.mutex);
    w.done.wait_for(lock, std::chrono::seconds(3), [&] { return w.running == 0; });
}

}  // namespace

std::string withoutAddresses(std::string text) {
    for (const char* scheme : {"https://", "http://"}) {
        for (auto at = text.find(scheme); at != std::string::npos; at = text.find(scheme, at)) {
            auto end = text.find_first_of(" \t\r\n\"'<>", at);
            text.replace(at, end == std::string::npos ? std::string::npos : end - at, "<address>");
        }
    }
    return text;
}

struct Document::State {
    struct Job {
        int priority;
        std::uint64_t seq;
        std::function<void()> run;
        std::function<void()> drop;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    bool threadStarted = false;
    std::uint64_t nextSeq = 0;

    // Worker-side objects.
    PopplerDocument* document = nullptr;
    // The pages rendered last, newest first: a page object keeps the text poppler
    // gathers at its first full render, so later renders of it skip that work.
    std::deque<std::pair<int, PopplerPage*>> pages;
    GInputStream* stream = nullptr;
    GBytes* bytes = nullptr;
    std::shared_ptr<const std::string> bytesHold;
    // A second poppler instance over the same bytes, with its own thread, for
    // renders ahead and thumbnails, so they never queue in front of the main view.
    std::shared_ptr<State> second;
    std::unique_ptr<RangeReader> reader;
    GCancellable* cancellable = g_cancellable_new();

    // Written before the open completes, read on the main loop afterwards.
    std::vector<PageSize> sizes;
    bool ranged = false;
    std::atomic<int> requests{0};
    std::atomic<bool> readFailed{false};
    std::string readError;  // under mutex

    ~State() {
        for (auto& [index, page] : pages) g_object_unref(page);
        if (document) g_object_unref(document);
        if (stream) g_object_unref(stream);
        if (bytes) g_bytes_unref(bytes);
        g_object_unref(cancellable);
    }

    void post(RenderPriority priority, std::function<void()> run, std::function<void()> drop,
              const std::shared_ptr<State>& self) {
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                drop();
                return;
            }
            queue.push_back({static_cast<int>(priority), nextSeq++, std::move(run), std::move(drop)});
            beginBackgroundWork();
            if (!threadStarted) {
                threadStarted = true;
                Workers& w = workers();
                std::lock_guard all(w.mutex);
                static const bool registered = [] { return std::atexit(stopWorkersAtExit) == 0; }();
                (void)registered;
                ++w.running;
                std::erase_if(w.states, [](const std::weak_ptr<State>& s) { return s.expired(); });
                w.states.push_back(self);
                std::thread([state = std::shared_ptr<State>(self)]() mutable {
                    // Behind the UI thread when both want a core: the full render after a
                    // quick look runs while the screen is still being built around it.
                    putThreadBehindUi(kWorkerNiceness);
                    state->loop();
                    // The poppler objects go before the thread counts as ended.
                    state.reset();
                    Workers& w = workers();
                    std::lock_guard all(w.mutex);
                    --w.running;
                    w.done.notify_all();
                }).detach();
            }
        }
        wake.notify_one();
    }

    void loop() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queue.empty(); });
                if (stopping) break;
                auto best = std::min_element(queue.begin(), queue.end(), [](const Job& a, const Job& b) {
                    return a.priority != b.priority ? a.priority < b.priority : a.seq < b.seq;
                });
                job = std::move(*best);
                queue.erase(best);
            }
            job.run();
            endBackgroundWork();
        }
        std::deque<Job> left;
        {
            std::lock_guard lock(mutex);
            left.swap(queue);
        }
        {
            std::lock_guard all(workers().mutex);
            if (workers().exiting) return;
        }
        for (auto& job : left) {
            job.drop();
            endBackgroundWork();
        }
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        g_cancellable_cancel(cancellable);
        wake.notify_all();
    }

    void noteReadError(const std::string& text) {
        std::lock_guard lock(mutex);
        if (!readFailed.exchange(true)) readError = text;
    }
    void throwIfReadFailed() {
        if (!readFailed) return;
        std::lock_guard lock(mutex);
        throw DocumentReadError(readError);
    }

    void readSizes() {
        const int count = popplerLibrary().documentGetNPages(document);
        sizes.clear();
        for (int i = 0; i < count; ++i) {
            PageSize size;
            if (PopplerPage* page = popplerLibrary().documentGetPage(document, i)) {
                popplerLibrary().pageGetSize(page, &size.width, &size.height);
                g_object_unref(page);
            }
            sizes.push_back(size);
        }
    }

    void openFromBytes() {
        bytes = g_bytes_new_static(bytesHold->data(), bytesHold->size());
        GError* error = nullptr;
        document = popplerLibrary().documentNewFromBytes(bytes, nullptr, &error);
        if (!document) throw DocumentReadError(takeError(error, "the document did not open"));
        readSizes();
    }

    void openFromReader();

    static constexpr std::size_t kKeptPages = 4;
    // The page's object, kept for the next renders; none when it does not open.
    PopplerPage* page(int index) {
        for (auto it = pages.begin(); it != pages.end(); ++it) {
            if (it->first != index) continue;
            auto held = *it;
            pages.erase(it);
            pages.push_front(held);
            return held.second;
        }
        PopplerPage* opened = popplerLibrary().documentGetPage(document, index);
        if (!opened) return nullptr;
        pages.emplace_front(index, opened);
        if (pages.size() > kKeptPages) {
            g_object_unref(pages.back().second);
            pages.pop_back();
        }
        return opened;
    }
};

namespace {

// A seekable stream over the range reader, read by poppler on the worker thread.
struct QuilloryPdfRangeStream {
    GInputStream parent;
    Document::State* state;
    std::int64_t position;
};
struct QuilloryPdfRangeStreamClass {
    GInputStreamClass parent_class;
};

void quillory_pdf_range_stream_seekable_init(GSeekableIface* iface);

G_DEFINE_TYPE_WITH_CODE(QuilloryPdfRangeStream, quillory_pdf_range_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_SEEKABLE, quillory_pdf_range_stream_seekable_init))

QuilloryPdfRangeStream* asRangeStream(gpointer object) { return reinterpret_cast<QuilloryPdfRangeStream*>(object); }

gssize rangeStreamRead(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error) {
    auto* self = asRangeStream(stream);
    try {
        const std::size_t got = self->state->reader->read(self->position, buffer, count);
        self->position += static_cast<std::int64_t>(got);
        return static_cast<gssize>(got);
    } catch (const std::exception& failure) {
        self->state->noteReadError(failure.what());
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, failure.what());
        return -1;
    }
}

void quillory_pdf_range_stream_class_init(QuilloryPdfRangeStreamClass* klass) {
    G_INPUT_STREAM_CLASS(klass)->read_fn = rangeStreamRead;
}
void quillory_pdf_range_stream_init(QuilloryPdfRangeStream* self) {
    self->state = nullptr;
    self->position = 0;
}

goffset rangeStreamTell(GSeekable* seekable) { return asRangeStream(seekable)->position; }
gboolean rangeStreamCanSeek(GSeekable*) { return TRUE; }
gboolean rangeStreamSeek(GSeekable* seekable, goffset offset, GSeekType type, GCancellable*, GError** error) {
    auto* self = asRangeStream(seekable);
    const std::int64_t size = self->state->reader->size();
    std::int64_t target = offset;
    if (type == G_SEEK_CUR) target = self->position + offset;
    if (type == G_SEEK_END) target = size + offset;
    if (target < 0) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "seek before the start");
        return FALSE;
    }
    self->position = target;
    return TRUE;
}
gboolean rangeStreamCanTruncate(GSeekable*) { return FALSE; }
gboolean rangeStreamTruncate(GSeekable*, goffset, GCancellable*, GError** error) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED, "read only");
    return FALSE;
}

void quillory_pdf_range_stream_seekable_init(GSeekableIface* iface) {
    iface->tell = rangeStreamTell;
    iface->can_seek = rangeStreamCanSeek;
    iface->seek = rangeStreamSeek;
    iface->can_truncate = rangeStreamCanTruncate;
    iface->truncate_fn = rangeStreamTruncate;
}

}  // namespace

namespace {
void stopState(Document::State& state) { state.stop(); }
}  // namespace

void Document::State::openFromReader() {
    reader->open();
    ranged = reader->usesRanges();
    auto* raw = asRangeStream(g_object_new(quillory_pdf_range_stream_get_type(), nullptr));
    raw->state = this;
    stream = G_INPUT_STREAM(raw);
    GError* error = nullptr;
    document = popplerLibrary().documentNewFromStream(stream, reader->size(), nullptr, cancellable, &error);
    requests = reader->requestCount();
    throwIfReadFailed();
    if (!document) throw DocumentReadError(takeError(error, "the document did not open"));
    readSizes();
    requests = reader->requestCount();
    throwIfReadFailed();
}

CappedRender capRender(PageSize size, double scale, std::int64_t maxPixels) {
    const auto usable = [](double v) { return std::isfinite(v) && v > 0; };
    if (!usable(size.width) || !usable(size.height) || !usable(scale)) return {};
    double w = size.width * scale, h = size.height * scale;
    if (!std::isfinite(w) || !std::isfinite(h)) {
        scale = std::sqrt(static_cast<double>(maxPixels) / size.width / size.height);
        w = size.width * scale;
        h = size.height * scale;
    }
    if (w * h > static_cast<double>(maxPixels)) {
        const double factor = std::sqrt(static_cast<double>(maxPixels) / (w * h));
        scale *= factor;
        w *= factor;
        h *= factor;
    }
    CappedRender out;
    out.width = std::max(1, static_cast<int>(std::floor(std::min(w, 1e9))));
    out.height = std::max(1, static_cast<int>(std::floor(std::min(h, 1e9))));
    // A side under one pixel still takes one, so the other side comes down to fit
    // (and the scale with it, so the whole page stays in the image).
    if (static_cast<std::int64_t>(out.width) * out.height > maxPixels) {
        if (maxPixels < 1) return {};
        if (out.width >= out.height) {
            const auto fitted = static_cast<int>(std::max<std::int64_t>(1, maxPixels / out.height));
            scale *= static_cast<double>(fitted) / w;
            out.width = fitted;
        } else {
            const auto fitted = static_cast<int>(std::max<std::int64_t>(1, maxPixels / out.width));
            scale *= static_cast<double>(fitted) / h;
            out.height = fitted;
        }
    }
    out.scale = scale;
    return out;
}

Document::Document(std::shared_ptr<State> state) : state_(std::move(state)) {}

Document::~Document() {
    state_->stop();
    if (state_->second) state_->second->stop();
}

int Document::pageCount() const { return static_cast<int>(state_->sizes.size()); }
PageSize Document::pageSize(int page) const {
    return page >= 0 && page < pageCount() ? state_->sizes[static_cast<std::size_t>(page)] : PageSize{};
}
const std::vector<PageSize>& Document::pageSizes() const { return state_->sizes; }
bool Document::loadedByRanges() const { return state_->ranged; }
int Document::requestCount() const { return state_->requests; }

namespace {

Future<std::shared_ptr<Document>> openOnWorker(std::shared_ptr<Document::State> state,
                                               std::function<void(Document::State&)> open,
                                               const std::function<std::shared_ptr<Document>(std::shared_ptr<Document::State>)>& wrap) {
    Completer<std::shared_ptr<Document>> completer;
    auto raw = state.get();
    raw->post(
        RenderPriority::main,
        [weak = std::weak_ptr<Document::State>(state), completer, open = std::move(open), wrap] {
            auto state = weak.lock();
            if (!state) return;
            try {
                open(*state);
                completer.complete(wrap(state));
            } catch (const std::exception& error) {
                completer.completeError(std::make_exception_ptr(DocumentReadError(withoutAddresses(error.what()))));
                state->stop();
            }
        },
        [completer] { completer.completeError(std::make_exception_ptr(DocumentReadError("the document was closed"))); },
        state);
    return completer.future();
}

}  // namespace

Future<std::shared_ptr<Document>> Document::openBytes(std::shared_ptr<const std::string> bytes) {
    auto state = std::make_shared<State>();
    state->bytesHold = std::move(bytes);
    return openOnWorker(state, [](State& s) { s.openFromBytes(); },
                        [](std::shared_ptr<State> s) { return std::shared_ptr<Document>(new Document(std::move(s))); });
}

Future<std::shared_ptr<Document>> Document::openUrl(std::string url, bool useRanges, ReadProgress progress,
                                                    AbortSignal signal) {
    auto state = std::make_shared<State>();
    auto stopping = std::make_shared<Subscription>(signal.onAbort([weak = std::weak_ptr<State>(state)] {
        if (auto s = weak.lock()) s->stop();
    }));
    ReadProgress toMain;
    if (progress) {
        toMain = [progress](std::int64_t received, std::optional<std::int64_t> total) {
            postTaskFromAnyThread([progress, received, total] { progress(received, total); });
        };
    }
    auto opening = openOnWorker(
        state,
        [url = std::move(url), useRanges, toMain](State& s) {
            s.reader = std::make_unique<RangeReader>(std::make_unique<SoupTransport>(url, s.cancellable), useRanges, toMain);
            s.openFromReader();
        },
        [](std::shared_ptr<State> s) { return std::shared_ptr<Document>(new Document(std::move(s))); });
    // The abort stays registered while the open runs.
    return [](Future<std::shared_ptr<Document>> opened, std::shared_ptr<Subscription>) -> Future<std::shared_ptr<Document>> {
        co_return co_await opened;
    }(std::move(opening), std::move(stopping));
}

std::shared_ptr<Document> Document::openBytesNow(std::shared_ptr<const std::string> bytes) {
    auto state = std::make_shared<State>();
    state->bytesHold = std::move(bytes);
    state->openFromBytes();
    return std::shared_ptr<Document>(new Document(std::move(state)));
}

std::shared_ptr<Document> Document::openReaderNow(std::unique_ptr<RangeReader> reader) {
    auto state = std::make_shared<State>();
    state->reader = std::move(reader);
    state->openFromReader();
    return std::shared_ptr<Document>(new Document(std::move(state)));
}

namespace {

RenderedImage renderOn(Document::State& s, const RenderRequest& request) {
    if (request.page < 0 || request.page >= static_cast<int>(s.sizes.size())) throw std::out_of_range("no such page");
    const PageSize size = s.sizes[static_cast<std::size_t>(request.page)];
    RenderedImage image;
    image.page = request.page;
    double scale = request.scale;
    const std::int64_t cap = std::clamp<std::int64_t>(request.maxPixels, 1, kMaxRenderPixels);
    int x = 0, y = 0, w = 0, h = 0;
    if (request.width <= 0 || request.height <= 0) {
        const CappedRender whole = capRender(size, scale, cap);
        if (whole.width == 0) throw DocumentReadError("the page has no usable size");
        scale = whole.scale;
        w = whole.width;
        h = whole.height;
    } else {
        const CappedRender whole = capRender(size, scale, std::numeric_limits<std::int64_t>::max() / 4);
        if (whole.width == 0) throw DocumentReadError("the page has no usable size");
        x = std::clamp(request.x, 0, whole.width);
        y = std::clamp(request.y, 0, whole.height);
        w = std::clamp(request.width, 0, whole.width - x);
        h = std::clamp(request.height, 0, whole.height - y);
        if (w <= 0 || h <= 0) throw DocumentReadError("the part lies outside the page");
        const double pixels = static_cast<double>(w) * h;
        if (pixels > static_cast<double>(cap)) {
            const double factor = std::sqrt(static_cast<double>(cap) / pixels);
            scale *= factor;
            x = static_cast<int>(x * factor);
            y = static_cast<int>(y * factor);
            w = std::max(1, static_cast<int>(w * factor));
            h = std::max(1, static_cast<int>(h * factor));
        }
    }
    PopplerPage* page = s.page(request.page);
    if (!page) throw DocumentReadError("the page did not open");
    // Paper is opaque: cairo then copies the image instead of blending it.
    cairo_surface_t* surface =
        cairo_image_surface_create(request.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw DocumentReadError("no memory for the page image");
    }
    cairo_t* cr = cairo_create(surface);
    if (!request.transparent) {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
    }
    cairo_translate(cr, -x, -y);
    cairo_scale(cr, scale, scale);
    // Printing is poppler's one way to draw without gathering the text.
    if (request.preview) popplerLibrary().pageRenderForPrinting(page, cr, POPPLER_PRINT_ALL);
    else popplerLibrary().pageRender(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    image.surface = SurfacePtr(surface, cairo_surface_destroy);
    image.scale = scale;
    image.x = x;
    image.y = y;
    image.width = w;
    image.height = h;
    image.preview = request.preview;
    s.requests = s.reader ? s.reader->requestCount() : 0;
    s.throwIfReadFailed();
    return image;
}

}  // namespace

RenderedImage Document::renderNow(const RenderRequest& request) { return renderOn(*state_, request); }

Future<RenderedImage> Document::render(RenderRequest request) {
    Completer<RenderedImage> completer;
    std::shared_ptr<State> target = state_;
    if (request.priority != RenderPriority::main && state_->bytesHold) {
        if (!state_->second) {
            state_->second = std::make_shared<State>();
            state_->second->bytesHold = state_->bytesHold;
            state_->second->sizes = state_->sizes;
            state_->second->post(
                RenderPriority::main, [weak = std::weak_ptr<State>(state_->second)] {
                    if (auto s = weak.lock()) {
                        try {
                            const auto sizes = s->sizes;
                            s->openFromBytes();
                            s->sizes = sizes;
                        } catch (const std::exception&) {
                        }
                    }
                },
                [] {}, state_->second);
        }
        target = state_->second;
    }
    std::weak_ptr<State> weak = target;
    target->post(
        request.priority,
        [weak, completer, request] {
            auto state = weak.lock();
            if (!state) return;
            if (request.stale && request.stale->load()) {
                completer.completeError(std::make_exception_ptr(RenderDropped()));
                return;
            }
            try {
                completer.complete(renderOn(*state, request));
            } catch (...) {
                completer.completeError(std::current_exception());
            }
        },
        [completer] { completer.completeError(std::make_exception_ptr(RenderDropped())); }, target);
    return completer.future();
}

}  // namespace engine::ui::pdf
