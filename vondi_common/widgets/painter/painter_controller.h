#pragma once

// The free-hand painter's controller: the drawables in drawing order (an
// index is a position), the painter's settings, an undo and redo history, and
// the pointer gestures that draw and erase. A change notice goes out on every
// change of the drawables or the settings; views that label or measure the
// drawing (the photo measurement overlay) listen to it.
//
// History steps are: add a list, remove drawables, clear all. Steps made from
// code report nothing; steps made by a gesture report each drawable created
// or deleted.

#include "engine/async/listenable.h"
#include "engine/async/subscription.h"
#include "vondi_common/widgets/painter/drawables.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vondi::painter {

enum class FreeStyleMode { none, draw, erase };
enum class ShapeFactory { none, line, rectangle };

struct FreeStyleSettings {
    FreeStyleMode mode = FreeStyleMode::none;
    std::uint32_t color = 0xFF000000u;
    double strokeWidth = 1;
    bool operator==(const FreeStyleSettings&) const = default;
};

struct TextSettings {
    TextStyle style{.fontSize = 16, .fontWeight = 700, .color = 0xFF000000u};
    bool operator==(const TextSettings&) const = default;
};

struct ShapeSettings {
    ShapeFactory factory = ShapeFactory::none;
    // The factory is cleared after each finished shape.
    bool drawOnce = true;
    Paint paint{.color = 0xFF000000u, .strokeWidth = 1, .style = PaintStyle::stroke};
    bool operator==(const ShapeSettings&) const = default;
};

struct ScaleSettings {
    // The painter's own zoom; off when the host transforms the whole canvas.
    bool enabled = false;
    bool operator==(const ScaleSettings&) const = default;
};

struct PainterSettings {
    FreeStyleSettings freeStyle;
    TextSettings text;
    ShapeSettings shape;
    ScaleSettings scale;
    bool operator==(const PainterSettings&) const = default;
};

// Strokes drop points closer than this to the previous one; a shape drag
// shorter than this adds nothing.
inline constexpr double kMinimumPointDistance = 0.5;

class PainterController : public engine::ChangeNotifier {
public:
    using DrawableListener = std::function<void(const Drawable&)>;

    PainterController();
    explicit PainterController(std::vector<Drawable> drawables);
    explicit PainterController(PainterSettings settings, std::vector<Drawable> drawables = {});
    ~PainterController();

    const std::vector<Drawable>& drawables() const { return drawables_; }
    const PainterSettings& settings() const { return settings_; }
    ShapeFactory shapeFactory() const { return settings_.shape.factory; }
    // Goes up on every change of the committed drawables or of what an erase
    // gesture is about to remove, so a view knows when its cache is stale.
    std::uint64_t revision() const { return revision_; }
    // One stamp per drawable, new for each drawable put in place, so a view can
    // tell a list that only grew at its end from one that changed.
    const std::vector<std::uint64_t>& stamps() const { return stamps_; }

    void setSettings(PainterSettings settings);
    void setShapeFactory(ShapeFactory factory);

    // Replaces the drawables and forgets the history.
    void setDrawables(std::vector<Drawable> drawables);
    // Edits one drawable in place, outside the history; nothing out of range.
    void replaceDrawable(std::size_t index, Drawable drawable);

    // One history step each; nothing reported.
    void addDrawables(std::vector<Drawable> drawables);
    void addDrawable(Drawable drawable);
    // Nothing for an index out of range.
    void removeDrawable(std::size_t index);
    // Nothing when there is nothing to clear.
    void clearDrawables();

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // Gestures, in canvas coordinates.
    void pointerDown(Offset point);
    void pointerMove(Offset point);
    void pointerUp(Offset point);
    void pointerCancel();
    bool gestureActive() const;
    // The drawable the gesture in progress would add: a stroke, line or rectangle.
    std::optional<Drawable> gestureDrawable() const;
    // The eraser's path so far, empty when not erasing.
    const std::vector<Offset>& eraserPath() const;
    // Indices the erase gesture in progress has passed over.
    const std::vector<std::size_t>& pendingErase() const;

    [[nodiscard]] engine::Subscription onDrawableCreated(DrawableListener listener);
    [[nodiscard]] engine::Subscription onDrawableDeleted(DrawableListener listener);

    // Drops the history, the gesture and the report listeners; edits after it do nothing.
    void dispose();
    bool disposed() const { return disposed_; }

private:
    struct Step;
    struct Gesture;
    using Listeners = std::map<std::uint64_t, std::shared_ptr<DrawableListener>>;

    void apply(const Step& step);
    void revert(const Step& step);
    void push(Step step);
    void changed();
    void report(const std::shared_ptr<Listeners>& listeners, const Drawable& drawable);
    engine::Subscription addTo(const std::shared_ptr<Listeners>& listeners, DrawableListener listener);
    void eraseAlong(Offset from, Offset to);
    void endEraseGesture();

    void stampAll();
    std::uint64_t nextStamp() { return ++lastStamp_; }

    std::vector<Drawable> drawables_;
    std::vector<std::uint64_t> stamps_;
    std::uint64_t lastStamp_ = 0;
    PainterSettings settings_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::unique_ptr<Gesture> gesture_;
    std::shared_ptr<Listeners> created_ = std::make_shared<Listeners>();
    std::shared_ptr<Listeners> deleted_ = std::make_shared<Listeners>();
    std::uint64_t nextListener_ = 1;
    std::uint64_t revision_ = 0;
    bool disposed_ = false;
};

// Whether a path of the given width passes within reach of drawable.
bool drawableTouchesSegment(const Drawable& drawable, Offset from, Offset to, double width);

}  // namespace vondi::painter
