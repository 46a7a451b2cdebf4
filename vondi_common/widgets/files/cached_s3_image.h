#pragma once

// The one view that draws a picture kept in object storage (avatars, logos,
// tiles, thumbnails). It shows given bytes at once; otherwise the shared
// image cache, else the object's signed read address, or its bytes when the
// caller wants the picture's size. Only the outcome of the load matching the
// current object is applied, so a quick A -> B -> A never ends on B.

#include "vondi_common/models/s3_object.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace engine {
class TaskScope;
}
namespace engine::ui {
class ImageLoader;
class DecodedImage;
}

namespace vondi {

enum class ImageFit { cover, contain, fill };

// Makes a fresh managed widget each time it is called.
using WidgetBuilder = std::function<Gtk::Widget*()>;

struct CachedS3ImageParams {
    std::optional<S3Object> s3Object{};
    std::optional<std::string> assessmentFileId{};
    // Bytes the caller already holds; empty ones count as none.
    std::shared_ptr<const Bytes> bytes{};
    std::optional<int> width{};
    std::optional<int> height{};
    ImageFit fit = ImageFit::cover;
    // Shown when there is nothing to draw, and while loading.
    WidgetBuilder placeholder{};
    // Shown when loading or decoding fails.
    WidgetBuilder errorView{};
    std::optional<CornerRadius> borderRadius{};
    // The decoded picture's size in pixels, after the frame that showed it.
    std::function<void(int width, int height)> onImageSize{};
    // Where signed addresses load from; none: the process's loader (no token sent).
    std::shared_ptr<engine::ui::ImageLoader> imageLoader{};
    // Bytes on hand are decoded to fit within this many pixels a side (the aspect kept). A
    // picture from a signed address, in a box of a set width and height, drawn from the process's
    // loaders, is decoded to cover a square of this side (a 4:3 picture; a step at or above it),
    // and decoded again, larger, when its box would enlarge it.
    std::optional<int> decodeMaxSide{};
};

class CachedS3Image : public Gtk::Box, public engine::MemberTaskOwner {
public:
    explicit CachedS3Image(CachedS3ImageParams params);
    ~CachedS3Image() override;

    // The view rebuilt with new parameters.
    void update(CachedS3ImageParams params);

    // What is shown, for tests.
    bool loading() const { return loading_; }
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& signedUrl() const { return url_; }
    const std::shared_ptr<const Bytes>& loadedBytes() const { return bytes_; }
    // The picture is drawn (decoded from the bytes or loaded from the address).
    bool pictureShown() const;
    // The memory of the drawn picture kept at its drawn size (none before it is drawn).
    std::size_t keptPictureBytes() const;
    // The widget shown now (the picture, a placeholder, loading or error view).
    Gtk::Widget* shownChild() const { return child_; }

    // The process's network image loader for stored objects.
    static std::shared_ptr<engine::ui::ImageLoader> sharedImageLoader();
    // The process's loader that decodes within bound pixels a side (0: the full size).
    static std::shared_ptr<engine::ui::ImageLoader> sharedImageLoader(int bound);
    // The drawn picture's pixel size, for tests (none before it is decoded).
    std::optional<std::pair<int, int>> pictureSize() const;

private:
    class Picture;
    void adoptMemberTask(std::shared_ptr<engine::detail::FutureStateBase> task) override;
    void loadImage();
    // Shows these bytes (none: nothing to draw), done loading and without error.
    void showBytes(std::shared_ptr<const Bytes> bytes);
    std::optional<std::string> cacheKey() const;
    engine::Future<void> fetch(std::string key, S3Object object, bool wantBytes);
    engine::Future<void> showPicture(std::uint64_t generation, std::shared_ptr<const Bytes> bytes,
                                     std::optional<std::string> url, int bound);
    // The longest side the signed address's picture is decoded within now (0: the full size).
    int decodeBound() const;
    // The shown picture was decoded within a bound smaller than the one wanted now.
    bool largerDecodeWanted() const;
    enum class Shown { placeholder, loading, error, picture };
    void render();
    void present(Shown kind);
    void setChild(Gtk::Widget* child);
    Gtk::Widget* builtIn(const char* icon, bool spinner);
    Gtk::Widget* placeholderView();
    Gtk::Widget* loadingView();
    Gtk::Widget* errorView();
    void reportSizeAfterFrame(int width, int height);
    void cancelSizeReport();

    CachedS3ImageParams params_;
    std::shared_ptr<const Bytes> bytes_;
    std::optional<std::string> url_;
    bool loading_ = false;
    std::optional<std::string> error_;
    std::optional<std::string> loadedKey_;

    std::unique_ptr<Picture> picture_;
    // What the picture shows or is decoding; the same source is not decoded twice.
    std::shared_ptr<const Bytes> pictureBytes_;
    std::optional<std::string> pictureUrl_;
    std::uint64_t pictureGeneration_ = 0;
    // The bound the shown (or decoding) picture was asked within; 0: the full size.
    int pictureBound_ = 0;
    // The longest side a box has needed of this view's picture.
    int neededSide_ = 0;
    bool pictureFailed_ = false;
    Gtk::Widget* child_ = nullptr;
    Shown shown_ = Shown::placeholder;
    unsigned sizeTick_ = 0;
    std::unique_ptr<engine::TaskScope> tasks_;
};

}  // namespace vondi
