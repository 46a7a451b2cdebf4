/*
 * Shows one picture, from bytes the caller gives or from an S3 object, and swaps in a placeholder,
 * spinner or error view when there is none to draw. loadImage picks the source, and either
 * showBytes or the fetch task records it in bytes_ or url_ together with loading_ and error_.
 * render turns that state into a view and starts showPicture to decode a new source, and present
 * replaces the child widget. Both tasks can finish late, so fetch compares cache keys and
 * showPicture compares generations before they change the view.
 */
#include "vondi_common/widgets/files/cached_s3_image.h"

#include "engine/ui/widget_signals.h"

#include "engine/async/task_scope.h"
#include "engine/async/uncaught.h"
#include "engine/async/worker.h"
#include "engine/ui/image_loader.h"
#include "engine/ui/kept_picture.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/storage/signed_url_cache.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/files/shared_s3_image_cache.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>

#include <glibmm/main.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace vondi {

namespace {

// A null pointer and an empty buffer both count as having no picture.
bool hasBytes(const std::shared_ptr<const Bytes>& bytes) { return bytes && !bytes->empty(); }

// The longest side a signed address's picture is decoded within, for a picture that needs at least
// `need` pixels on its longest side: steps of 128 and 192 times a power of two, so few loaders are
// made; none (the full size) past the largest step.
int decodeBoundFor(int need) {
    // A need of 134 fails 128 and takes 192; 200 takes 256 and 300 takes 384. The largest bound is
    // 6144, so 6145 returns 0 for the full size.
    for (int step = 128; step <= 4096; step *= 2) {
        if (need <= step) return step;
        if (need <= step + step / 2) return step + step / 2;
    }
    return 0;
}

// Two absent objects are equal, one absent is not. Only id, key and bucket count, so an object
// that differs in other ways is still the same picture.
bool sameObject(const std::optional<S3Object>& a, const std::optional<S3Object>& b) {
    if (!a || !b) return !a && !b;
    return a->id == b->id && a->key == b->key && a->bucket == b->bucket;
}

// Cairo's y axis points down, so growing angles run clockwise: top right, bottom right, bottom
// left, top left. Each arc joins the last with a straight line, and the new sub-path keeps a line
// from being drawn from an earlier point.
void roundedRect(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height, const CornerRadius& r) {
    const double pi = M_PI;
    cr->begin_new_sub_path();
    cr->arc(width - r.topRight, r.topRight, r.topRight, -pi / 2, 0);
    cr->arc(width - r.bottomRight, height - r.bottomRight, r.bottomRight, 0, pi / 2);
    cr->arc(r.bottomLeft, height - r.bottomLeft, r.bottomLeft, pi / 2, pi);
    cr->arc(r.topLeft, r.topLeft, r.topLeft, pi, 3 * pi / 2);
    cr->close_path();
}

}  // namespace

// Draws one decoded picture into the box with the fit, clipped to the corners.
class CachedS3Image::Picture : public Gtk::DrawingArea {
public:
    // Keeps a pointer to the owner's parameters, not a copy. update assigns them in place, so a
    // new fit, size or corner radius is seen at the next measure or draw, and they must outlive
    // this widget.
    explicit Picture(const CachedS3ImageParams& params) : params_(&params) {
        set_name("cached-s3-image-picture");
        // Drawn on its parent's window: a page of previews makes no window each.
        set_has_window(false);
    }

    // bound: the longest side the picture was decoded within (none: its full size).
    void setImage(engine::ui::DecodedImage image, int bound = 0) {
        // The kept surface was scaled from the previous picture and must not be painted for the
        // new one.
        kept_.drop();
        image_.emplace(std::move(image));
        // Smaller than the bound on both sides: already the full size.
        reducedBound_ = bound > 0 && std::max(image_->width(), image_->height()) >= bound - 1 ? bound : 0;
        // Each new picture may ask for a larger one once more.
        askedLarger_ = false;
        queue_resize();
        queue_draw();
    }
    void clear() {
        kept_.drop();
        image_.reset();
        reducedBound_ = 0;
    }
    // Called, once an idle turn comes, with the longest side a reduced picture must have to be
    // drawn at its box without being enlarged.
    std::function<void(int longestSide)> onTooCoarse;
    bool hasImage() const { return image_.has_value(); }
    std::optional<std::pair<int, int>> imageSize() const {
        if (!image_) return std::nullopt;
        return std::make_pair(image_->width(), image_->height());
    }
    const engine::ui::KeptPicture& kept() const { return kept_; }

protected:
    Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SIZE_REQUEST_CONSTANT_SIZE; }
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        // Without a set width the box takes the picture's own pixel width, or 0 before there is
        // one. The height works the same way.
        minimum = natural = params_->width.value_or(image_ ? image_->width() : 0);
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = natural = params_->height.value_or(image_ ? image_->height() : 0);
    }
    void on_unrealize() override {
        // The surface was made for this widget's window, so it is let go before the base class
        // gives the window up.
        kept_.drop();
        Gtk::DrawingArea::on_unrealize();
    }
    void on_screen_changed(const Glib::RefPtr<Gdk::Screen>& previous) override {
        kept_.drop();
        Gtk::DrawingArea::on_screen_changed(previous);
    }

    // Scales the picture to the box by the fit, centres it and clips what sticks out. The early
    // return also keeps a zero width or height from reaching the divisions below.
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        if (!image_ || image_->width() <= 0 || image_->height() <= 0) return true;
        const int width = get_allocated_width();
        const int height = get_allocated_height();
        const double iw = image_->width();
        const double ih = image_->height();
        double sx = width / iw;
        double sy = height / ih;
        // For a 400 by 300 picture in a 200 by 200 box the factors are 0.5 and 0.667. Cover takes
        // 0.667 and draws about 267 by 200, contain takes 0.5 and draws 200 by 150, and fill keeps
        // both and stretches.
        switch (params_->fit) {
            case ImageFit::cover: sx = sy = std::max(sx, sy); break;
            case ImageFit::contain: sx = sy = std::min(sx, sy); break;
            case ImageFit::fill: break;
        }
        // A factor above 1 means a reduced picture is being enlarged and would look soft. The
        // small margin ignores rounding in the sizes.
        if (reducedBound_ && std::max(sx, sy) > 1.001) askForLarger(iw, ih, std::max(sx, sy));
        if (params_->borderRadius) {
            roundedRect(cr, width, height, *params_->borderRadius);
        } else {
            cr->rectangle(0, 0, width, height);
        }
        cr->clip();
        // Half the spare room goes on each side. With cover the spare room can be negative: 200
        // minus 267 starts the picture about 33 pixels left of the box, and the clip trims it.
        const engine::ui::PicturePlacement placement{(width - iw * sx) / 2, (height - ih * sy) / 2, sx, sy};
        // Scaled once per size into a surface beside the window, not converted and sent each frame.
        kept_.paint(cr->cobj(), gtk_widget_get_window(GTK_WIDGET(gobj())), width, height, image_->pixbuf(), placement);
        return true;
    }

private:
    void askForLarger(double iw, double ih, double scale) {
        // Drawing repeats while the larger decode is under way, so only the first coarse frame
        // sends a request.
        if (askedLarger_ || !onTooCoarse) return;
        askedLarger_ = true;
        // A 192 by 144 picture drawn at 1.5 times its size needs 288 pixels on its longest side.
        const int need = static_cast<int>(std::ceil(std::max(iw, ih) * scale));
        // Not from inside the frame; a bound slot goes with the widget.
        Glib::signal_idle().connect_once(sigc::bind(sigc::mem_fun(*this, &Picture::tooCoarse), need));
    }
    void tooCoarse(int need) {
        if (onTooCoarse) onTooCoarse(need);
    }

    const CachedS3ImageParams* params_;
    std::optional<engine::ui::DecodedImage> image_;
    engine::ui::KeptPicture kept_;
    // Non-zero only while the held picture may have been shrunk, so a larger decode could add
    // detail.
    int reducedBound_ = 0;
    bool askedLarger_ = false;
};

CachedS3Image::CachedS3Image(CachedS3ImageParams params)
    : params_(std::move(params)),
      picture_(std::make_unique<Picture>(params_)),
      tasks_(std::make_unique<engine::TaskScope>()) {
    set_name("cached-s3-image");
    // neededSide_ only grows, which stops two draws from asking in turn for different sizes. A new
    // decode starts only if the picture belongs to the current address and a larger bound would
    // result.
    picture_->onTooCoarse = [this](int need) {
        if (need <= neededSide_) return;
        neededSide_ = need;
        if (url_ && pictureUrl_ == url_ && largerDecodeWanted()) render();
    };
    loadImage();
}

// The pending tick and the tasks both hold a plain pointer to this view, so both are stopped
// before its members go.
CachedS3Image::~CachedS3Image() {
    cancelSizeReport();
    tasks_->close();
}

void CachedS3Image::adoptMemberTask(std::shared_ptr<engine::detail::FutureStateBase> task) {
    tasks_->own(std::move(task));
}

std::shared_ptr<engine::ui::ImageLoader> CachedS3Image::sharedImageLoader() {
    // Signed addresses carry their own authority: no bearer token goes with them.
    static auto* loader = new std::shared_ptr<engine::ui::ImageLoader>(
        std::make_shared<engine::ui::ImageLoader>(engine::ui::ImageLoaderOptions{}));
    return *loader;
}

// The file id is part of the key, so one object loaded under two ids is cached twice. A missing id
// and an empty one give the same key.
std::optional<std::string> CachedS3Image::cacheKey() const {
    if (!params_.s3Object) return std::nullopt;
    return SharedS3ImageCache::keyFor(*params_.s3Object, params_.assessmentFileId.value_or(""));
}

// Equal bytes, scope and object mean that only the drawing changes, and nothing is loaded. Any
// other difference goes back through loadImage.
void CachedS3Image::update(CachedS3ImageParams params) {
    const bool sameBytes = params.bytes == params_.bytes;
    const bool sameScope = params.assessmentFileId == params_.assessmentFileId;
    if (sameBytes && sameScope && sameObject(params.s3Object, params_.s3Object)) {
        // Same picture: only how it is drawn may change.
        params_ = std::move(params);
        picture_->queue_resize();
        // A box grown past what the picture was decoded for has it decoded again.
        if (url_ && pictureUrl_ == url_ && largerDecodeWanted()) render();
        return;
    }
    if (sameBytes) {
        // The bytes are unchanged here, so the object or the scope differs, and the old entry
        // leaves the shared cache. cacheKey reads params_, so this has to come before the new
        // parameters are moved in.
        if (auto oldKey = cacheKey()) SharedS3ImageCache::remove(*oldKey);
    }
    params_ = std::move(params);
    loadImage();
}

// Tries the cheapest source first: the caller's bytes, then bytes the object already holds, then
// the shared cache, and a download last. With neither bytes nor an object it ends at the
// placeholder.
void CachedS3Image::loadImage() {
    std::shared_ptr<const Bytes> given = params_.bytes;
    if (!given && params_.s3Object) {
        if (auto held = params_.s3Object->cachedBytes()) given = std::make_shared<const Bytes>(std::move(*held));
    }
    if (hasBytes(given)) return showBytes(std::move(given));
    if (!params_.s3Object) return showBytes(nullptr);
    const std::string key = *cacheKey();
    if (key == loadedKey_ && (bytes_ || url_)) return;
    if (auto hit = SharedS3ImageCache::get(key)) {
        loadedKey_ = key;
        return showBytes(std::move(hit));
    }
    loading_ = true;
    error_.reset();
    render();
    // The last argument asks for raw bytes when the caller wants the picture's size, because
    // showPicture reports a size only for a picture decoded from bytes.
    tasks_->spawn(fetch(key, *params_.s3Object, static_cast<bool>(params_.onImageSize)));
}

// bytes_ and url_ are alternatives, so setting one clears the other. Null bytes are allowed and
// lead render to the placeholder.
void CachedS3Image::showBytes(std::shared_ptr<const Bytes> bytes) {
    bytes_ = std::move(bytes);
    url_.reset();
    error_.reset();
    loading_ = false;
    render();
}

// Gets either the raw bytes or a signed address for the object. The arguments are taken by value
// because the coroutine goes on after its caller has returned, when params_ may describe another
// picture.
engine::Future<void> CachedS3Image::fetch(std::string key, S3Object object, bool wantBytes) {
    std::exception_ptr failure;
    try {
        if (wantBytes) {
            Bytes raw = co_await object.getBinary();
            auto bytes = std::make_shared<const Bytes>(std::move(raw));
            // Stored before the check below, so a finished download is kept for later use even if
            // the view has moved on.
            SharedS3ImageCache::put(key, bytes);
            // cacheKey is worked out again from the present parameters; a different result means
            // that update switched the picture during the wait.
            if (cacheKey() != key) co_return;
            bytes_ = std::move(bytes);
            url_.reset();
        } else {
            S3PreviewUrlOptions options;
            options.assessmentFileId = params_.assessmentFileId;
            SignedReadUrl signedUrl = co_await object.previewUrl(std::move(options));
            if (cacheKey() != key) co_return;
            url_ = signedUrl.url;
            bytes_.reset();
        }
        error_.reset();
        loading_ = false;
        loadedKey_ = key;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A load for an object no longer shown changes nothing.
        if (cacheKey() != key) co_return;
        error_ = engine::describeException(failure);
        loading_ = false;
    }
    render();
}

bool CachedS3Image::pictureShown() const { return child_ == picture_.get() && picture_->hasImage(); }

std::optional<std::pair<int, int>> CachedS3Image::pictureSize() const { return picture_->imageSize(); }

std::size_t CachedS3Image::keptPictureBytes() const { return picture_->kept().keptBytes(); }

// Chooses the view in a fixed order: loading, then error, then picture, then placeholder. It can
// be called at any time, since it starts a decode only when the source or the wanted size has
// changed.
void CachedS3Image::render() {
    const bool hasSource = params_.s3Object || hasBytes(params_.bytes);
    if (hasSource && loading_) {
        present(Shown::loading);
        return;
    }
    if (hasSource && error_) {
        logError("Error loading S3 image: " + *error_);
        present(Shown::error);
        return;
    }
    if (hasSource && (url_ || bytes_)) {
        // Bytes are compared by pointer, not by content, so equal bytes in a new buffer are
        // decoded again. An address counts as new too when the box now needs a larger decode.
        const bool sameSource =
            url_ ? (pictureUrl_ == url_ && !largerDecodeWanted()) : (pictureBytes_ == bytes_ && !pictureUrl_);
        if (!sameSource) {
            pictureBytes_ = url_ ? nullptr : bytes_;
            pictureUrl_ = url_;
            pictureBound_ = url_ ? decodeBound() : 0;
            pictureFailed_ = false;
            // Raising the generation makes the result of a decode still running stale; it is
            // dropped when it arrives.
            tasks_->spawn(showPicture(++pictureGeneration_, pictureBytes_, pictureUrl_, pictureBound_));
        }
        // The previous frame stays while a new picture decodes.
        if (pictureFailed_) {
            present(Shown::error);
        } else if (picture_->hasImage()) {
            present(Shown::picture);
        } else {
            present(Shown::loading);
        }
        return;
    }
    present(Shown::placeholder);
}

// Returns the longest side to decode an address's picture within, where 0 stands for the full size
// and not for nothing.
int CachedS3Image::decodeBound() const {
    // A caller's own loader, or a box that takes the picture's pixel size, gets the full size.
    if (params_.imageLoader || !params_.width || !params_.height) return 0;
    const int side = params_.decodeMaxSide.value_or(0);
    if (side <= 0) return 0;
    // A third more than the side: a 4:3 picture still covers a square of the side.
    return decodeBoundFor(std::max((side * 4 + 2) / 3, neededSide_));
}

// A bound of 0 is already the full size, so nothing can be larger. A smaller wanted bound returns
// false, so a box that shrinks keeps its finer picture.
bool CachedS3Image::largerDecodeWanted() const {
    if (pictureBound_ == 0) return false;
    const int wanted = decodeBound();
    return wanted == 0 || wanted > pictureBound_;
}

std::shared_ptr<engine::ui::ImageLoader> CachedS3Image::sharedImageLoader(int bound) {
    if (bound <= 0) return sharedImageLoader();
    // One loader per bound, each keeping its own decodes: the full-size one keeps only full sizes.
    static auto* loaders = new std::map<int, std::shared_ptr<engine::ui::ImageLoader>>();
    auto& loader = (*loaders)[bound];
    if (!loader) {
        engine::ui::ImageLoaderOptions options;
        options.maxDecodedSide = bound;
        // 32 shifted left by 20 is 33554432 bytes, and it applies to each bound's loader on its
        // own.
        options.memoryCacheBytes = 32u << 20;
        loader = std::make_shared<engine::ui::ImageLoader>(std::move(options));
    }
    return loader;
}

// Decodes one source and puts it on screen if it is still the latest. Addresses go through an
// image loader tied to the task scope's signal, and bytes are decoded on a worker thread so the
// interface does not stall.
engine::Future<void> CachedS3Image::showPicture(std::uint64_t generation, std::shared_ptr<const Bytes> bytes,
                                                std::optional<std::string> url, int bound) {
    std::exception_ptr failure;
    std::optional<engine::ui::DecodedImage> image;
    try {
        if (url) {
            auto loader = params_.imageLoader ? params_.imageLoader : sharedImageLoader(bound);
            image.emplace(co_await loader->load(*url, tasks_->signal()));
        } else {
            engine::ui::DecodeSizeChooser chooser;
            if (const auto side = params_.decodeMaxSide; side && *side > 0) {
                chooser = [side = *side](int width, int height) {
                    // For a side of 200, a 400 by 300 picture gets scale 0.5 and becomes 200 by
                    // 150. The cap of 1 prevents enlarging, and the minimum of 1 keeps a 1000 by 2
                    // picture from getting a height of 0.
                    const double scale = std::min(1.0, static_cast<double>(side) / std::max(width, height));
                    return std::make_pair(std::max(1, static_cast<int>(width * scale)),
                                          std::max(1, static_cast<int>(height * scale)));
                };
            }
            // The worker captures the shared pointer by value, so the bytes stay alive even if the
            // view drops them meanwhile.
            image.emplace(co_await engine::runOnWorker([bytes, chooser] {
                return engine::ui::decodeImage(std::string(bytes->begin(), bytes->end()), chooser);
            }));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Comes before the failure branch, so an outdated decode can neither replace the newer picture
    // nor show its error.
    if (generation != pictureGeneration_) co_return;
    if (failure) {
        logError(std::string(url ? "Error displaying S3 image: " : "Error displaying image: ") +
                 engine::describeException(failure));
        picture_->clear();
        pictureFailed_ = true;
        present(Shown::error);
        co_return;
    }
    // Read now because the image is moved into the picture widget next. These are the decoded
    // sizes, after any reduction by the chooser.
    const int width = image->width();
    const int height = image->height();
    picture_->setImage(std::move(*image), bound);
    // The view may have let go of this source meanwhile (nothing to draw now).
    const bool stillShown = url ? url_ == url : bytes_ == bytes;
    if (!stillShown) co_return;
    // If another load has started or failed since, its spinner or error view stays in front.
    if (!loading_ && !error_) present(Shown::picture);
    if (!url && params_.onImageSize) reportSizeAfterFrame(width, height);
}

// Waits for the next frame, so the callback does not run in the middle of the decode task. At most
// one report is pending, as a new one cancels the last. GTK calls the delete function when the
// tick ends or is removed, which frees the Report in both cases.
void CachedS3Image::reportSizeAfterFrame(int width, int height) {
    cancelSizeReport();
    struct Report {
        CachedS3Image* view;
        int width;
        int height;
    };
    sizeTick_ = gtk_widget_add_tick_callback(
        GTK_WIDGET(gobj()),
        [](GtkWidget*, GdkFrameClock*, gpointer raw) -> gboolean {
            auto* report = static_cast<Report*>(raw);
            CachedS3Image* view = report->view;
            // Cleared before the callback: if that leads to another report, the new tick's id must
            // not be wiped afterwards.
            view->sizeTick_ = 0;
            try {
                if (view->params_.onImageSize) view->params_.onImageSize(report->width, report->height);
            } catch (...) {
                engine::reportUncaughtError(std::current_exception(), engine::captureStackText());
            }
            return G_SOURCE_REMOVE;
        },
        new Report{this, width, height}, [](gpointer raw) { delete static_cast<Report*>(raw); });
}

void CachedS3Image::cancelSizeReport() {
    if (sizeTick_ == 0) return;
    // Destroyed with its parent, the widget's ticks went with it.
    if (gobj()) gtk_widget_remove_tick_callback(GTK_WIDGET(gobj()), sizeTick_);
    sizeTick_ = 0;
}

// A repeated call with the kind already on screen keeps the present widget. The test of child_
// lets the first call through, when shown_ has a value but nothing has been packed yet.
void CachedS3Image::present(Shown kind) {
    if (kind == shown_ && child_) return;
    shown_ = kind;
    switch (kind) {
        case Shown::placeholder: return setChild(placeholderView());
        case Shown::loading: return setChild(loadingView());
        case Shown::error: return setChild(errorView());
        case Shown::picture: return setChild(picture_.get());
    }
}

// picture_ is owned by this view and used again, so it is only taken out of the box. Other
// children are made anew each time and are destroyed once replaced.
void CachedS3Image::setChild(Gtk::Widget* child) {
    if (child == child_) return;
    if (child_ == picture_.get()) {
        remove(*child_);
    } else if (child_) {
        // A built placeholder or error view: dropped, maybe from its own handler.
        engine::ui::destroyOnIdle(*child_);
    }
    child_ = child;
    pack_start(*child, true, true);
    child->show_all();
}

// icon is read only when spinner is false, so the loading view may pass null. A missing width or
// height becomes -1, which leaves that side to GTK's natural size.
Gtk::Widget* CachedS3Image::builtIn(const char* icon, bool spinner) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_size_request(params_.width.value_or(-1), params_.height.value_or(-1));
    applyThemeRole(GTK_WIDGET(box->gobj()), spinner ? ThemeRole::surfaceContainer : ThemeRole::surfaceContainerHigh);
    if (spinner) {
        auto* progress = Gtk::manage(new Gtk::Spinner());
        progress->set_valign(Gtk::ALIGN_CENTER);
        progress->set_halign(Gtk::ALIGN_CENTER);
        progress->set_vexpand(true);
        progress->start();
        box->pack_start(*progress, true, true);
    } else {
        auto* image = Gtk::manage(new Gtk::Image());
        image->set_from_icon_name(icon, Gtk::ICON_SIZE_DIALOG);
        // The icon takes three tenths of the box's width, so a width of 200 gives 60 pixels.
        image->set_pixel_size(params_.width ? static_cast<int>(*params_.width * 0.3) : 40);
        image->set_valign(Gtk::ALIGN_CENTER);
        image->set_vexpand(true);
        applyThemeRole(GTK_WIDGET(image->gobj()), ThemeRole::onSurfaceVariant);
        box->pack_start(*image, true, true);
    }
    return box;
}

Gtk::Widget* CachedS3Image::placeholderView() {
    if (params_.placeholder) {
        // A caller's function may return null to decline, and the built-in view is used then.
        if (Gtk::Widget* custom = params_.placeholder()) return custom;
    }
    auto* view = builtIn("image-x-generic", false);
    view->set_name("cached-s3-image-placeholder");
    return view;
}

// The caller's placeholder also stands in while loading, so the spinner appears only when there is
// none or it returns null.
Gtk::Widget* CachedS3Image::loadingView() {
    if (params_.placeholder) {
        if (Gtk::Widget* custom = params_.placeholder()) return custom;
    }
    auto* view = builtIn(nullptr, true);
    view->set_name("cached-s3-image-loading");
    return view;
}

// Follows the same rule with the caller's error view: the built-in icon is used when the function
// is unset or returns null.
Gtk::Widget* CachedS3Image::errorView() {
    if (params_.errorView) {
        if (Gtk::Widget* custom = params_.errorView()) return custom;
    }
    auto* view = builtIn("image-missing", false);
    view->set_name("cached-s3-image-error");
    return view;
}

}  // namespace vondi
