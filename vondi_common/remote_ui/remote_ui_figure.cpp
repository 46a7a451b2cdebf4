/*
 * Shows a picture found by its reference, with optional annotation marks, a zoom onto the marked
 * part, a tap action and a caption. Media results and new inputs both end in rebuild(), which
 * picks a placeholder or the picture and makes widgets again only when a key describing their
 * shape changes. Two facts arrive later through callbacks: the frame's width and the picture's own
 * size. They lead to fitPicture() or layoutFocused(), which resize the existing picture. A second
 * widget wraps the figure with a header and page buttons.
 */
#include "vondi_common/remote_ui/remote_ui_figure.h"

#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/remote_ui/remote_ui_clip_stage.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/measurement/annotation_overlay_painter.h"
#include "vondi_common/widgets/measurement/annotation_overlay_sources.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"
#include "vondi_common/widgets/measurement/measurement_units.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {

constexpr double kPlaceholderHeight = 132;
constexpr double kFrameRadius = 5;

// Accepts sides in reversed order, since the placement takes absolute spans, but not a rectangle
// without width or height. Marks that all lie on one point therefore give no usable focus.
bool usableFocus(const MarkRect& r) {
    return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom) &&
           r.right != r.left && r.bottom != r.top;
}

// A sum over the ids, so equal sets give equal hashes; overflow simply wraps, as the type is
// unsigned.
std::size_t setHash(const std::set<std::string>& ids) {
    std::size_t h = ids.size();
    for (const std::string& id : ids) h += std::hash<std::string>{}(id) * 0x9E3779B97F4A7C15ull;
    return h;
}

// An empty set becomes no set, so it reaches the filters as a null pointer and not as a set with
// nothing in it.
std::optional<AnnotationIdSet> idSet(const std::set<std::string>& ids) {
    if (ids.empty()) return std::nullopt;
    AnnotationIdSet set;
    for (const std::string& id : ids) set.insert(id);
    return set;
}

// Paints the figure's overlay with the painter the figure holds.
class OverlayArea : public Gtk::DrawingArea {
public:
    // Takes a function and not a painter, because rebuild() replaces or drops the painter while
    // the area lives on. Each draw asks for the current one, and without one nothing is drawn or
    // counted.
    OverlayArea(std::function<const RemoteUiFigureOverlayPainter*()> painter, std::function<void()> painted)
        : painter_(std::move(painter)), painted_(std::move(painted)) {
        set_name("figure_overlay");
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const RemoteUiFigureOverlayPainter* painter = painter_();
        if (!painter) return false;
        CairoMeasurementCanvas canvas(cr->cobj());
        painter->paint(canvas, {static_cast<double>(get_allocated_width()),
                                static_cast<double>(get_allocated_height())});
        painted_();
        return false;
    }

private:
    std::function<const RemoteUiFigureOverlayPainter*()> painter_;
    std::function<void()> painted_;
};

// The figure takes the width it is given: a picture's own pixel width asks for none.
class FigureFrame : public DocBox {
protected:
    // fitPicture() makes the picture as wide as the frame. If that width came back as the frame's
    // minimum, the frame could not become narrower again.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override { minimum = natural = 0; }
};

}  // namespace

// The sets are folded in a fixed order, so an id counts differently as hidden than as shown. Four
// empty sets give 17 * 31^4 = 15699857.
std::size_t RemoteUiOverlayVisibility::hash() const {
    std::size_t h = 17;
    for (const auto* set : {&hiddenLayers, &hiddenAnnotationIds, &shownAnnotationIds, &focusedAnnotationIds})
        h = h * 31 + setHash(*set);
    return h;
}

// Gives the smallest rectangle around all marks of both lists, skipping null marks and boxes with
// a side that is not finite. Visibility is not looked at, so hidden marks count too. Without a
// single usable box the result is empty.
std::optional<MarkRect> focusedAnnotationBounds(const AnnotationOverlayData& overlay) {
    std::optional<MarkRect> bounds;
    for (const auto* marks : {&overlay.annotations, &overlay.indexAnnotations}) {
        for (const AnnotationPtr& mark : *marks) {
            if (!mark) continue;
            const MarkRect box = mark->getBoundingBox();
            if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.right) ||
                !std::isfinite(box.bottom))
                continue;
            // The first box is taken whole; starting from a zero rectangle would stretch the
            // bounds to the origin. Boxes (0.1, 0.2, 0.3, 0.4) and (0.2, 0.1, 0.5, 0.3) give (0.1,
            // 0.1, 0.5, 0.4).
            if (!bounds) {
                bounds = box;
                continue;
            }
            bounds->left = std::min(bounds->left, box.left);
            bounds->top = std::min(bounds->top, box.top);
            bounds->right = std::max(bounds->right, box.right);
            bounds->bottom = std::max(bounds->bottom, box.bottom);
        }
    }
    return bounds;
}

MarkRect focusedFigurePlacement(const MarkRect& focus, const MarkSize& imageSize, const MarkSize& box) {
    // Adds a margin of 0.08 on each side. The lower limit takes effect for spans under 0.02 and
    // keeps a tiny mark from being magnified without bound.
    const double fw = std::clamp(std::abs(focus.right - focus.left) + 0.16, 0.18, 1.0);
    const double fh = std::clamp(std::abs(focus.bottom - focus.top) + 0.16, 0.18, 1.0);
    // The smaller scale is used, so the padded focus fits in both directions.
    const double s = std::min(box.width / (fw * imageSize.width), box.height / (fh * imageSize.height));
    const double w = imageSize.width * s;
    const double h = imageSize.height * s;
    double left = box.width / 2 - (focus.left + focus.right) / 2 * w;
    double top = box.height / 2 - (focus.top + focus.bottom) / 2 * h;
    // Keeps a picture wider than the box from leaving a gap at an edge: a left of 89 becomes 0.
    // The test is needed because for a narrower picture the lower bound would exceed the upper
    // one, which std::clamp does not allow; such a picture stays centred on the focus.
    if (w > box.width) left = std::clamp(left, box.width - w, 0.0);
    if (h > box.height) top = std::clamp(top, box.height - h, 0.0);
    return {left, top, left + w, top + h};
}

void RemoteUiFigureOverlayPainter::paint(MeasurementCanvas& canvas, const CanvasSize& size) const {
    if (!overlay || imageSize.width <= 0 || imageSize.height <= 0) return;
    // The marks are laid over the part of the area that the fitted picture takes up, not over the
    // whole area.
    const MarkRect fitted = computeFittedImageRect(imageSize, {size.width, size.height});
    // These four sets must live until the paint call returns, because the filters only point to
    // them.
    const std::optional<AnnotationIdSet> hiddenLayers = idSet(visibility.hiddenLayers);
    const std::optional<AnnotationIdSet> hidden = idSet(visibility.hiddenAnnotationIds);
    const std::optional<AnnotationIdSet> shown = idSet(visibility.shownAnnotationIds);
    const std::optional<AnnotationIdSet> focused = idSet(visibility.focusedAnnotationIds);
    AnnotationOverlayFilters filters;
    filters.hiddenLayers = hiddenLayers ? &*hiddenLayers : nullptr;
    filters.hiddenAnnotationIds = hidden ? &*hidden : nullptr;
    filters.shownAnnotationIds = shown ? &*shown : nullptr;
    filters.focusedAnnotationIds = focused ? &*focused : nullptr;
    filters.showAllIndexAnnotations = true;
    AnnotationOverlayPainter::paint(canvas, {fitted.left, fitted.top, fitted.right, fitted.bottom}, temperatureColor,
                                    *overlay, infoColor, highlightColor, 1, highlightedIds.get(), labelDetail,
                                    unitSystem, filters);
}

// The overlay and the highlighted ids are compared by pointer, so a new object with equal contents
// counts as a change, and contents changed in place would go unnoticed.
bool RemoteUiFigureOverlayPainter::shouldRepaint(const RemoteUiFigureOverlayPainter& old) const {
    return overlay != old.overlay || imageSize.width != old.imageSize.width ||
           imageSize.height != old.imageSize.height || unitSystem != old.unitSystem ||
           highlightedIds != old.highlightedIds || labelDetail != old.labelDetail || !(visibility == old.visibility) ||
           temperatureColor != old.temperatureColor || infoColor != old.infoColor;
}

// What the figure shows now, and what it was built from.
struct RemoteUiFigure::Shown {
    engine::ListenerHandle media;
    bool loading = true;
    std::optional<RemoteUiFigureMedia> value;
    // Raised when a lookup starts and whenever it delivers. The overlay and the widget key both
    // record it, so new media renews both.
    std::uint64_t generation = 0;
    std::shared_ptr<const AnnotationOverlayData> overlay;
    // What the overlay was computed from.
    std::uint64_t overlayGeneration = 0;
    std::shared_ptr<const AnnotationIdSet> overlayFilter;
    bool overlayShown = false;
    std::optional<RemoteUiFigureOverlayPainter> painter;
    // Pointers into the tree under content, kept to queue redraws; they must be cleared whenever
    // that tree is deleted.
    std::vector<Gtk::DrawingArea*> overlayAreas;
    // The key of the widgets now on show, compared by rebuild() with the one it has just put
    // together.
    std::string structure;
    Gtk::Widget* content = nullptr;
    Gtk::Widget* caption = nullptr;
    RemoteUiClipStage* stage = nullptr;
    Gtk::Widget* focusedChild = nullptr;
    // Written only while the figure is focused, and kept so that a later change of width can place
    // the picture without a rebuild.
    std::optional<MarkRect> focus;
    // What the picture was made with; its size follows the box.
    CachedS3ImageParams pictureParams;
    FigureFrame frame;
};

RemoteUiFigure::RemoteUiFigure(engine::Ref ref, RemoteUiFigureInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), shown_(std::make_unique<Shown>()) {
    set_name("remote_ui_figure");
    set_valign(Gtk::ALIGN_START);
    shown_->frame.set_name("figure_frame");
    shown_->frame.setLook({.radius = kFrameRadius});
    pack_start(shown_->frame, false, false);
    shown_->frame.signal_size_allocate().connect([this](Gtk::Allocation& allocation) {
        // Only the width matters here. fitPicture() changes the height itself, and reacting to
        // that would start the work over.
        if (allocation.get_width() == boxWidth_) return;
        boxWidth_ = allocation.get_width();
        Glib::signal_idle().connect_once(sigc::mem_fun(*this, &RemoteUiFigure::fitPicture));
    });
    // Nothing is listened to before the mount, so this shows the loading placeholder, or the one
    // for a missing reference if it is blank.
    rebuild();
}

RemoteUiFigure::~RemoteUiFigure() = default;

void RemoteUiFigure::onMount() { watchMedia(); }

void RemoteUiFigure::watchMedia() {
    // The old listener is closed first, so a late result for the former reference cannot overwrite
    // the state reset below.
    shown_->media.close();
    shown_->loading = true;
    shown_->value.reset();
    ++shown_->generation;
    if (!trimWhitespace(inputs_.ref).empty()) {
        shown_->media = listen(
            remoteUiFigureMediaProvider(inputs_.ref),
            [this](const engine::AsyncValue<std::optional<RemoteUiFigureMedia>>& media) {
                // Loading counts only while there is neither a value nor an error, so a reload
                // that still holds a value keeps the picture up.
                shown_->loading = media.isLoading() && !media.hasValue() && !media.hasError();
                // An error wins over a value that is still held. No value and an empty value both
                // end as nullopt, which rebuild() shows as unavailable.
                const auto* value = media.hasError() ? nullptr : media.valueOrNull();
                shown_->value = value ? *value : std::nullopt;
                ++shown_->generation;
                rebuild();
            },
            {.fireImmediately = true});
    }
    // Needed for a blank reference, which has no listener. If the listener has already rebuilt,
    // the unchanged key makes this call return early.
    rebuild();
}

void RemoteUiFigure::update(RemoteUiFigureInputs inputs) {
    // Compared before the move, which overwrites the old reference.
    const bool newRef = inputs.ref != inputs_.ref;
    inputs_ = std::move(inputs);
    if (newRef) {
        // The old image's size says nothing of the new one.
        imageSize_.reset();
        watchMedia();
        return;
    }
    rebuild();
}

// A missing user is passed on as null, and any exception gives no unit system, so a failed read of
// the session does not stop the figure from being built.
std::optional<std::string> RemoteUiFigure::unitSystem() const {
    try {
        const UserPtr* user = read(authControllerProvider).valueOrNull();
        return resolveAssessmentUnitSystem(user ? user->get() : nullptr);
    } catch (...) {
        return std::nullopt;
    }
}

// A painter can exist without an area to draw it, as when the overlay has no marks; this then
// returns null. The pointer leads into state that rebuild() replaces, so it should not be kept
// past one.
const RemoteUiFigureOverlayPainter* RemoteUiFigure::overlayPainter() const {
    return shown_->painter && !shown_->overlayAreas.empty() ? &*shown_->painter : nullptr;
}

void RemoteUiFigure::onImageSize(int width, int height) {
    if (scopes().ended()) return;
    // A side of zero or less says nothing usable of the picture.
    if (width <= 0 || height <= 0) return;
    const MarkSize size{static_cast<double>(width), static_cast<double>(height)};
    // Stops a loop: rebuild() may make a new picture, which can report the same size again.
    if (imageSize_ && *imageSize_ == size) return;
    imageSize_ = size;
    // The size decides whether marks and focus can be shown, so widgets come first. The fit has to
    // follow because a rebuild that finds the same key returns without sizing a plain picture.
    rebuild();
    fitPicture();
}

Gtk::Widget* RemoteUiFigure::placeholderBox(const std::string& text) const {
    const AppThemeData& theme = appThemeOf(*this);
    auto* box = Gtk::manage(new DocBox(Gtk::ORIENTATION_HORIZONTAL, 6));
    box->set_name("figure_placeholder");
    // A colour of zero counts as not set and falls back to the surface colour.
    const Argb fill = theme.colorScheme.surfaceContainerHighest ? theme.colorScheme.surfaceContainerHighest
                                                                 : theme.colorScheme.surface;
    box->setLook({.fill = fill});
    box->set_size_request(-1, static_cast<int>(inputs_.height.value_or(kPlaceholderHeight)));
    box->set_halign(Gtk::ALIGN_FILL);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    row->set_halign(Gtk::ALIGN_CENTER);
    row->set_valign(Gtk::ALIGN_CENTER);
    row->set_hexpand(true);
    row->pack_start(*docIcon(remote_ui::namedIcon("image").value_or(0xE0F6), 15, theme.colorScheme.onSurfaceVariant), false,
                   false);
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name("figure_placeholder_text");
    setLabelTextStyle(*label, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    row->pack_start(*label, false, false);
    box->pack_start(*row, true, true);
    return box;
}

// Returns the picture itself when there is nothing to mark or its size is still unknown, otherwise
// a stack around it. The caller adds whichever widget comes back.
Gtk::Widget* RemoteUiFigure::withOverlay(Gtk::Widget* picture) {
    if (!shown_->overlay || !shown_->overlay->hasAnnotations() || !imageSize_) return picture;
    auto* stack = Gtk::manage(new Gtk::Overlay());
    stack->add(*picture);
    auto* area = Gtk::manage(new OverlayArea([this] { return shown_->painter ? &*shown_->painter : nullptr; },
                                             [this] { ++overlayPaints_; }));
    stack->add_overlay(*area);
    // Lets presses go through the marks to the picture and the tap area around it.
    stack->set_overlay_pass_through(*area, true);
    shown_->overlayAreas.push_back(area);
    return stack;
}

// Enlarging takes precedence; the open callback then goes to the dialog, which offers it as a
// button.
void RemoteUiFigure::tap() {
    if (inputs_.enlargeOnTap) {
        if (!shown_->value) return;
        spawn(showEnlargedImage(*this, inputs_.caption, inputs_.onOpen, shown_->value->image));
    } else if (inputs_.onOpen) {
        runDocCallback(inputs_.onOpen);
    }
}

void RemoteUiFigure::rebuild() {
    Shown& s = *shown_;
    const AppThemeData& theme = appThemeOf(*this);
    std::optional<std::string> placeholder;
    // The order matters: for a blank reference loading stays true, so testing that first would
    // show the loading text for good.
    if (trimWhitespace(inputs_.ref).empty()) placeholder = kMissing;
    else if (s.loading) placeholder = kLoading;
    else if (!s.value) placeholder = kUnavailable;

    // The overlay, computed again only when what it comes from changed.
    if (!placeholder && inputs_.showOverlay) {
        // The filter is compared by pointer, so passing a new set with the same ids computes the
        // overlay again.
        if (!s.overlay || !s.overlayShown || s.overlayGeneration != s.generation ||
            s.overlayFilter != inputs_.annotationIds) {
            const RemoteUiFigureMedia& media = *s.value;
            AnnotationOverlayData data =
                annotationOverlayFromResults(inputs_.ref, media.results, media.paperFormat,
                                             media.physicalPageSize.value_or(MarkSize{}), media.scaleDenominator);
            // Without a filter, or with an empty one, all marks stay.
            if (inputs_.annotationIds && !inputs_.annotationIds->empty())
                data = filterAnnotationOverlay(data, *inputs_.annotationIds);
            s.overlay = std::make_shared<const AnnotationOverlayData>(std::move(data));
            s.overlayGeneration = s.generation;
            s.overlayFilter = inputs_.annotationIds;
            s.overlayShown = true;
        }
    } else {
        s.overlay.reset();
        s.overlayShown = false;
    }

    std::optional<MarkRect> focus;
    // The marks' own bounds come first, and the given rectangle is used only when they are not
    // usable. Without an overlay neither applies.
    if (s.overlay && inputs_.focusAnnotations) {
        focus = focusedAnnotationBounds(*s.overlay);
        if (focus && !usableFocus(*focus)) focus.reset();
        if (!focus && inputs_.focusRect && usableFocus(*inputs_.focusRect)) focus = inputs_.focusRect;
    }
    // The placement needs the picture's size and a fixed height. The first build is therefore
    // plain, and once the size is reported the key changes and the focused widgets are made.
    const bool focused = focus && imageSize_ && inputs_.height;
    const bool hasMarks = s.overlay && s.overlay->hasAnnotations();

    if (s.overlay && imageSize_) {
        const AppSemanticColors palette = semanticColors(theme);
        RemoteUiFigureOverlayPainter next{s.overlay,          *imageSize_,         unitSystem(),
                                          inputs_.annotationIds, 0xFFE6007E,       inputs_.labelDetail,
                                          inputs_.visibility, palette.warning,     palette.info};
        // The new painter is stored either way, but existing areas are redrawn only if something
        // they show has changed.
        const bool repaint = !s.painter || next.shouldRepaint(*s.painter);
        s.painter = std::move(next);
        if (repaint)
            for (Gtk::DrawingArea* area : s.overlayAreas) area->queue_draw();
    } else {
        s.painter.reset();
    }

    // The widgets are made again only when their shape changes.
    std::string structure = placeholder.value_or("media");
    // With media, the key may read "media|2|o|m|f|240.000000|e|" for a focused figure of height
    // 240 without a caption. Placeholders use 0 here, so repeated loading results do not make the
    // same box again.
    structure += '|' + std::to_string(placeholder ? 0 : s.generation);
    structure += inputs_.showOverlay ? "|o" : "|-";
    structure += hasMarks && imageSize_ ? "|m" : "|-";
    structure += focused ? "|f" : "|-";
    structure += '|' + std::to_string(inputs_.height.value_or(-1));
    // Only the kind of tap is part of the key. tap() reads the inputs when it runs, so a new
    // callback needs no new widgets.
    structure += inputs_.enlargeOnTap ? "|e" : (inputs_.onOpen ? "|t" : "|-");
    structure += '|' + inputs_.caption.value_or("");
    // Stored before the early return, so that moved marks shift the existing picture through
    // layoutFocused().
    if (focused) s.focus = focus;
    placeholder_ = placeholder;
    if (structure == s.structure) {
        if (focused) layoutFocused();
        return;
    }
    s.structure = structure;

    // Each widget is taken out of its parent before it is deleted. The pointers reset below lead
    // into the deleted tree and would dangle.
    if (s.content) s.frame.remove(*s.content), delete s.content;
    if (s.caption) remove(*s.caption), delete s.caption;
    s.content = nullptr;
    s.caption = nullptr;
    s.stage = nullptr;
    s.focusedChild = nullptr;
    s.overlayAreas.clear();
    picture_ = nullptr;
    placement_.reset();

    Gtk::Widget* content = nullptr;
    if (placeholder) {
        content = placeholderBox(*placeholder);
    } else {
        const RemoteUiFigureMedia& media = *s.value;
        const auto pictureParams = [&](ImageFit fit) {
            CachedS3ImageParams params;
            params.s3Object = media.image;
            if (inputs_.height) params.height = static_cast<int>(*inputs_.height);
            params.fit = fit;
            params.placeholder = [this] { return placeholderBox(kLoading); };
            params.errorView = [this] { return placeholderBox(kUnavailable); };
            return params;
        };
        // With an overlay the whole picture must show, so that it matches the fitted rectangle the
        // marks are painted in. Without one it may be cropped to fill its box.
        CachedS3ImageParams params = pictureParams(s.overlay ? ImageFit::contain : ImageFit::cover);
        // The size is asked for to place the marks, and to give a picture without a height its shape.
        if (s.overlay || !inputs_.height) {
            params.onImageSize = [this](int width, int height) { onImageSize(width, height); };
        }
        if (focused) {
            auto* stage = Gtk::manage(new RemoteUiClipStage());
            stage->set_name("figure_focus_box");
            stage->set_size_request(-1, static_cast<int>(*inputs_.height));
            // The placement already has the picture's proportions, so filling it does not distort.
            // No size callback is set, since a focused figure knows the size; layoutFocused()
            // replaces the width and height of 1.
            s.pictureParams = pictureParams(ImageFit::fill);
            s.pictureParams.width = 1;
            s.pictureParams.height = 1;
            auto* image = Gtk::manage(new CachedS3Image(s.pictureParams));
            picture_ = image;
            s.focusedChild = withOverlay(image);
            stage->put(*s.focusedChild, 0, 0);
            s.stage = stage;
            content = stage;
        } else {
            // The picture asks for the box's width, not its own pixel width, and until its
            // shape is known for the placeholder's height, not its own pixel height.
            params.width = std::max(boxWidth_, 1);
            if (!inputs_.height) params.height = static_cast<int>(kPlaceholderHeight);
            s.pictureParams = params;
            auto* image = Gtk::manage(new CachedS3Image(std::move(params)));
            picture_ = image;
            content = hasMarks ? withOverlay(image) : image;
        }
        const bool taps = inputs_.enlargeOnTap || static_cast<bool>(inputs_.onOpen);
        if (taps) {
            auto* area = Gtk::manage(new DocTapArea([this] { tap(); }, kFrameRadius));
            area->set_name("figure_tap");
            // The picture draws in a window of its own, made after the area's: with a window of
            // its own the area is that window's parent, so presses on the picture come up to it.
            area->set_visible_window(true);
            area->add(*content);
            content = area;
        }
    }
    // A placeholder asks for its own height, so the frame's request is lifted for it.
    if (inputs_.height && !placeholder) s.frame.set_size_request(-1, static_cast<int>(*inputs_.height));
    else s.frame.set_size_request(-1, -1);
    s.content = content;
    s.frame.pack_start(*content, true, true);
    content->show_all();
    // Trimming only decides whether there is a caption; the text is shown as it was given.
    if (const std::string caption(trimWhitespace(inputs_.caption.value_or(""))); !caption.empty()) {
        auto* text = Gtk::manage(new DocText(*inputs_.caption, {.style = theme.textTheme.bodySmall,
                                                                .maxLines = 2,
                                                                .overflow = DocTextOverflow::ellipsis,
                                                                .color = theme.colorScheme.onSurfaceVariant}));
        text->set_name("figure_caption");
        text->set_margin_top(5);
        pack_start(*text, false, false);
        text->show_all();
        s.caption = text;
    }
    // Sizes the new picture now, because the frame may keep its width and then no call would come
    // from the allocation handler.
    if (focused) layoutFocused();
    else fitPicture();
}

void RemoteUiFigure::fitPicture() {
    if (shown_->stage) return layoutFocused();
    if (!picture_ || boxWidth_ <= 0) return;
    CachedS3ImageParams& params = shown_->pictureParams;
    std::optional<int> height = params.height;
    // Without a height of its own the picture is as high as its shape at the box's width.
    if (!inputs_.height && imageSize_)
        height = std::clamp(static_cast<int>(std::lround(boxWidth_ * imageSize_->height / imageSize_->width)), 1, 100000);
    // Nothing is sent to the picture when its size is already right, so a repeated call ends here.
    if (params.width == boxWidth_ && params.height == height) return;
    params.width = boxWidth_;
    params.height = height;
    picture_->update(params);
}

void RemoteUiFigure::layoutFocused() {
    Shown& s = *shown_;
    // Callable at any time: until the stage, the focus, both sizes and the height are there it
    // does nothing, and a later callback tries again.
    if (!s.stage || !s.focusedChild || !s.focus || !imageSize_ || !inputs_.height || boxWidth_ <= 0) return;
    const MarkRect placed =
        focusedFigurePlacement(*s.focus, *imageSize_, {static_cast<double>(boxWidth_), *inputs_.height});
    // Keeps the exact placement; the picture and the move below get whole pixels.
    placement_ = placed;
    const int w = static_cast<int>(std::lround(placed.right - placed.left));
    const int h = static_cast<int>(std::lround(placed.bottom - placed.top));
    s.pictureParams.width = std::clamp(w, 1, 100000);
    s.pictureParams.height = std::clamp(h, 1, 100000);
    picture_->update(s.pictureParams);
    // Moves the overlay stack when there is one, so the marks travel with the picture.
    s.stage->move(*s.focusedChild, static_cast<int>(std::lround(placed.left)),
                  static_cast<int>(std::lround(placed.top)));
}

// Copies the inputs once into a figure that has its overlay and focus switched on. Enlarging is
// not set here, so this code gives the figure only the open callback as a tap action.
RemoteUiAnnotatedFigure::RemoteUiAnnotatedFigure(engine::Ref ref, RemoteUiAnnotatedFigureInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("remote_ui_annotated_figure");
    RemoteUiFigureInputs figure;
    figure.ref = inputs.ref;
    figure.onOpen = inputs.onOpen;
    figure.height = inputs.height;
    figure.showOverlay = true;
    figure.annotationIds = inputs.annotationIds;
    figure.labelDetail = inputs.labelDetail;
    figure.visibility = inputs.visibility;
    figure.focusAnnotations = true;
    figure.focusRect = inputs.focusRect;
    figure_ = Gtk::manage(new RemoteUiFigure(std::move(ref), std::move(figure)));
    Gtk::Widget* shown = figure_;
    // Page buttons need both a callback and at least two pages; otherwise the figure is packed
    // without a stack.
    if (inputs.onPageChanged && inputs.pageCount >= 2) {
        auto* stack = Gtk::manage(new Gtk::Overlay());
        stack->add(*figure_);
        const auto button = [&](const char* name, const char* tooltip, char32_t glyph, int target, bool enabled,
                                Gtk::Align side) {
            auto* b = Gtk::manage(new Gtk::Button());
            b->set_name(name);
            b->set_tooltip_text(tooltip);
            b->add(*docIcon(glyph, 18));
            b->set_halign(side);
            b->set_valign(Gtk::ALIGN_CENTER);
            b->set_margin_start(6);
            b->set_margin_end(6);
            b->set_sensitive(enabled);
            // The callback and target are copied into the handler, because the inputs are gone
            // once the constructor returns.
            b->signal_clicked().connect([onPageChanged = inputs.onPageChanged, target] { onPageChanged(target); });
            stack->add_overlay(*b);
            return b;
        };
        // The page index counts from zero. On page 0 of 3 the previous button aims at -1 but is
        // insensitive, and the next one aims at 1; on page 2 it is the next button that is off.
        previous_ = button("figure_previous_page", "Previous page", 0xE06E, inputs.pageIndex - 1, inputs.pageIndex >= 1,
                           Gtk::ALIGN_START);
        next_ = button("figure_next_page", "Next page", 0xE06F, inputs.pageIndex + 1,
                       inputs.pageIndex < inputs.pageCount - 1, Gtk::ALIGN_END);
        shown = stack;
    }
    // Packed before the figure, so the header stands above it and outside the page buttons' stack.
    if (inputs.header) {
        set_halign(Gtk::ALIGN_FILL);
        pack_start(*inputs.header, false, false);
    }
    pack_start(*shown, false, false);
}

}  // namespace vondi
