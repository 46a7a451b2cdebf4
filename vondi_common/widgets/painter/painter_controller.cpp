#include "vondi_common/widgets/painter/painter_controller.h"

#include "engine/async/uncaught.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vondi::painter {

namespace {

double distance(Offset a, Offset b) { return std::hypot(a.x - b.x, a.y - b.y); }

double pointToSegment(Offset p, Offset a, Offset b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    if (lengthSquared == 0) return distance(p, a);
    const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
    return distance(p, {a.x + t * dx, a.y + t * dy});
}

double cross(Offset o, Offset a, Offset b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double segmentToSegment(Offset a, Offset b, Offset c, Offset d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return 0;
    return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b),
                     pointToSegment(d, a, b)});
}

Offset rotated(Offset centre, double dx, double dy, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c};
}

// The drawable's outline as a polyline, with half its stroke width.
struct Outline {
    std::vector<Offset> points;
    double halfWidth = 0;
};

template <typename Kind>
Outline outlineOf(const LinearDrawable<Kind>& line) {
    const double half = line.length * line.scale / 2;
    return {{rotated(line.position, -half, 0, line.rotationAngle), rotated(line.position, half, 0, line.rotationAngle)},
             line.paint.strokeWidth / 2};
}

Outline outlineOf(const RectangleDrawable& rect) {
    const double w = rect.size.width * rect.scale / 2, h = rect.size.height * rect.scale / 2;
    const double a = rect.rotationAngle;
    return {{rotated(rect.position, -w, -h, a), rotated(rect.position, w, -h, a), rotated(rect.position, w, h, a),
             rotated(rect.position, -w, h, a), rotated(rect.position, -w, -h, a)},
            rect.paint.strokeWidth / 2};
}

Outline outlineOf(const OvalDrawable& oval) {
    Outline outline{{}, oval.paint.strokeWidth / 2};
    const double w = oval.size.width * oval.scale / 2, h = oval.size.height * oval.scale / 2;
    constexpr int kSides = 32;
    for (int i = 0; i <= kSides; ++i) {
        const double t = 2 * std::numbers::pi * i / kSides;
        outline.points.push_back(rotated(oval.position, w * std::cos(t), h * std::sin(t), oval.rotationAngle));
    }
    return outline;
}

Outline outlineOf(const FreeStyleDrawable& stroke) { return {stroke.path, stroke.strokeWidth / 2}; }

Outline outlineOf(const TextDrawable& text) {
    // A box about the text's position, roughly its size; erasing text needs no more.
    const double h = text.style.fontSize * text.scale / 2;
    const double w = std::max(h, h * 1.2 * static_cast<double>(text.text.size()) / 2);
    RectangleDrawable box{.position = text.position, .size = {w * 2, h * 2}, .rotationAngle = text.rotationAngle};
    return outlineOf(box);
}

Outline outlineOf(const EraseDrawable&) { return {}; }

}  // namespace

bool drawableTouchesSegment(const Drawable& drawable, Offset from, Offset to, double width) {
    const Outline outline = std::visit([](const auto& d) { return outlineOf(d); }, drawable);
    const double reach = width / 2 + outline.halfWidth;
    if (outline.points.size() == 1) return pointToSegment(outline.points[0], from, to) <= reach;
    for (std::size_t i = 1; i < outline.points.size(); ++i) {
        if (segmentToSegment(from, to, outline.points[i - 1], outline.points[i]) <= reach) return true;
    }
    return false;
}

struct PainterController::Step {
    enum class Kind { add, remove, clear };
    Kind kind = Kind::add;
    // add: what was appended; clear: everything before it; remove: the
    // drawables removed, with their indices ascending.
    std::vector<Drawable> drawables;
    std::vector<std::size_t> indices;
};

struct PainterController::Gesture {
    enum class Kind { stroke, shape, erase };
    Kind kind = Kind::stroke;
    ShapeFactory factory = ShapeFactory::none;
    Offset start;
    Offset current;
    std::vector<Offset> path;
    std::vector<std::size_t> hits;
};

PainterController::PainterController() = default;
PainterController::PainterController(std::vector<Drawable> drawables) : drawables_(std::move(drawables)) {
    stampAll();
}
PainterController::PainterController(PainterSettings settings, std::vector<Drawable> drawables)
    : drawables_(std::move(drawables)), settings_(std::move(settings)) {
    stampAll();
}

void PainterController::stampAll() {
    stamps_.clear();
    for (std::size_t i = 0; i < drawables_.size(); ++i) stamps_.push_back(nextStamp());
}
PainterController::~PainterController() = default;

void PainterController::changed() {
    ++revision_;
    notifyListeners();
}

void PainterController::setSettings(PainterSettings settings) {
    if (disposed_) return;
    settings_ = std::move(settings);
    notifyListeners();
}

void PainterController::setShapeFactory(ShapeFactory factory) {
    if (disposed_) return;
    settings_.shape.factory = factory;
    notifyListeners();
}

void PainterController::setDrawables(std::vector<Drawable> drawables) {
    if (disposed_) return;
    endEraseGesture();
    drawables_ = std::move(drawables);
    stampAll();
    undo_.clear();
    redo_.clear();
    changed();
}

void PainterController::replaceDrawable(std::size_t index, Drawable drawable) {
    if (disposed_ || index >= drawables_.size()) return;
    drawables_[index] = std::move(drawable);
    stamps_[index] = nextStamp();
    changed();
}

void PainterController::apply(const Step& step) {
    switch (step.kind) {
        case Step::Kind::add:
            drawables_.insert(drawables_.end(), step.drawables.begin(), step.drawables.end());
            for (std::size_t k = 0; k < step.drawables.size(); ++k) stamps_.push_back(nextStamp());
            break;
        case Step::Kind::remove:
            for (auto i = step.indices.rbegin(); i != step.indices.rend(); ++i) {
                drawables_.erase(drawables_.begin() + static_cast<std::ptrdiff_t>(*i));
                stamps_.erase(stamps_.begin() + static_cast<std::ptrdiff_t>(*i));
            }
            break;
        case Step::Kind::clear:
            drawables_.clear();
            stamps_.clear();
            break;
    }
}

void PainterController::revert(const Step& step) {
    switch (step.kind) {
        case Step::Kind::add:
            drawables_.erase(drawables_.end() - static_cast<std::ptrdiff_t>(step.drawables.size()), drawables_.end());
            stamps_.resize(drawables_.size());
            break;
        case Step::Kind::remove:
            for (std::size_t k = 0; k < step.indices.size(); ++k) {
                drawables_.insert(drawables_.begin() + static_cast<std::ptrdiff_t>(step.indices[k]), step.drawables[k]);
                stamps_.insert(stamps_.begin() + static_cast<std::ptrdiff_t>(step.indices[k]), nextStamp());
            }
            break;
        case Step::Kind::clear:
            drawables_ = step.drawables;
            stampAll();
            break;
    }
}

void PainterController::push(Step step) {
    apply(step);
    undo_.push_back(std::move(step));
    redo_.clear();
    changed();
}

void PainterController::addDrawables(std::vector<Drawable> drawables) {
    if (disposed_ || drawables.empty()) return;
    push(Step{Step::Kind::add, std::move(drawables), {}});
}

void PainterController::addDrawable(Drawable drawable) { addDrawables({std::move(drawable)}); }

void PainterController::removeDrawable(std::size_t index) {
    if (disposed_ || index >= drawables_.size()) return;
    endEraseGesture();
    push(Step{Step::Kind::remove, {drawables_[index]}, {index}});
}

void PainterController::clearDrawables() {
    if (disposed_ || drawables_.empty()) return;
    endEraseGesture();
    push(Step{Step::Kind::clear, drawables_, {}});
}

bool PainterController::canUndo() const { return !undo_.empty(); }
bool PainterController::canRedo() const { return !redo_.empty(); }

void PainterController::undo() {
    if (disposed_ || undo_.empty()) return;
    pointerCancel();
    revert(undo_.back());
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    changed();
}

void PainterController::redo() {
    if (disposed_ || redo_.empty()) return;
    pointerCancel();
    apply(redo_.back());
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    changed();
}

void PainterController::pointerDown(Offset point) {
    if (disposed_) return;
    pointerCancel();
    auto gesture = std::make_unique<Gesture>();
    gesture->start = gesture->current = point;
    if (settings_.shape.factory != ShapeFactory::none) {
        gesture->kind = Gesture::Kind::shape;
        gesture->factory = settings_.shape.factory;
    } else if (settings_.freeStyle.mode == FreeStyleMode::draw) {
        gesture->kind = Gesture::Kind::stroke;
        gesture->path.push_back(point);
    } else if (settings_.freeStyle.mode == FreeStyleMode::erase) {
        gesture->kind = Gesture::Kind::erase;
        gesture->path.push_back(point);
    } else {
        return;
    }
    gesture_ = std::move(gesture);
    if (gesture_->kind == Gesture::Kind::erase) eraseAlong(point, point);
}

void PainterController::eraseAlong(Offset from, Offset to) {
    bool hit = false;
    for (std::size_t i = 0; i < drawables_.size(); ++i) {
        if (std::find(gesture_->hits.begin(), gesture_->hits.end(), i) != gesture_->hits.end()) continue;
        if (drawableTouchesSegment(drawables_[i], from, to, settings_.freeStyle.strokeWidth)) {
            gesture_->hits.push_back(i);
            hit = true;
        }
    }
    if (hit) {
        std::sort(gesture_->hits.begin(), gesture_->hits.end());
        ++revision_;
    }
}

void PainterController::pointerMove(Offset point) {
    if (disposed_ || !gesture_) return;
    gesture_->current = point;
    if (gesture_->kind == Gesture::Kind::shape) return;
    const Offset last = gesture_->path.back();
    if (distance(last, point) < kMinimumPointDistance) return;
    gesture_->path.push_back(point);
    if (gesture_->kind == Gesture::Kind::erase) eraseAlong(last, point);
}

std::optional<Drawable> PainterController::gestureDrawable() const {
    if (!gesture_) return std::nullopt;
    switch (gesture_->kind) {
        case Gesture::Kind::stroke:
            return FreeStyleDrawable{gesture_->path, settings_.freeStyle.color, settings_.freeStyle.strokeWidth};
        case Gesture::Kind::shape: {
            const Offset a = gesture_->start, b = gesture_->current;
            const Offset centre{(a.x + b.x) / 2, (a.y + b.y) / 2};
            if (gesture_->factory == ShapeFactory::line) {
                return LineDrawable{.position = centre,
                                    .length = distance(a, b),
                                    .rotationAngle = std::atan2(b.y - a.y, b.x - a.x),
                                    .paint = settings_.shape.paint};
            }
            return RectangleDrawable{.position = centre,
                                     .size = {std::abs(b.x - a.x), std::abs(b.y - a.y)},
                                     .paint = settings_.shape.paint};
        }
        case Gesture::Kind::erase: return std::nullopt;
    }
    return std::nullopt;
}

const std::vector<Offset>& PainterController::eraserPath() const {
    static const std::vector<Offset> none;
    return gesture_ && gesture_->kind == Gesture::Kind::erase ? gesture_->path : none;
}

const std::vector<std::size_t>& PainterController::pendingErase() const {
    static const std::vector<std::size_t> none;
    return gesture_ ? gesture_->hits : none;
}

bool PainterController::gestureActive() const { return gesture_ != nullptr; }

void PainterController::pointerUp(Offset point) {
    if (disposed_ || !gesture_) return;
    pointerMove(point);
    std::unique_ptr<Gesture> gesture = std::move(gesture_);
    switch (gesture->kind) {
        case Gesture::Kind::stroke: {
            if (gesture->path.size() < 2) return;
            FreeStyleDrawable stroke{gesture->path, settings_.freeStyle.color, settings_.freeStyle.strokeWidth};
            push(Step{Step::Kind::add, {stroke}, {}});
            report(created_, stroke);
            return;
        }
        case Gesture::Kind::shape: {
            if (distance(gesture->start, gesture->current) < kMinimumPointDistance) return;
            gesture_ = std::move(gesture);
            Drawable shape = *gestureDrawable();
            gesture_.reset();
            if (settings_.shape.drawOnce) settings_.shape.factory = ShapeFactory::none;
            push(Step{Step::Kind::add, {shape}, {}});
            report(created_, shape);
            return;
        }
        case Gesture::Kind::erase: {
            if (gesture->hits.empty()) return;
            Step step{Step::Kind::remove, {}, gesture->hits};
            for (std::size_t i : step.indices) step.drawables.push_back(drawables_[i]);
            const std::vector<Drawable> removed = step.drawables;
            push(std::move(step));
            for (const Drawable& d : removed) report(deleted_, d);
            return;
        }
    }
}

void PainterController::endEraseGesture() {
    // Its indices would point past or at other drawables once the list shifts.
    if (gesture_ && gesture_->kind == Gesture::Kind::erase) gesture_.reset();
}

void PainterController::pointerCancel() {
    if (!gesture_) return;
    const bool hadHits = !gesture_->hits.empty();
    gesture_.reset();
    if (hadHits) changed();
}

engine::Subscription PainterController::addTo(const std::shared_ptr<Listeners>& listeners,
                                               DrawableListener listener) {
    const auto id = nextListener_++;
    listeners->emplace(id, std::make_shared<DrawableListener>(std::move(listener)));
    std::weak_ptr<Listeners> weak = listeners;
    return engine::Subscription([weak, id] {
        if (auto l = weak.lock()) l->erase(id);
    });
}

engine::Subscription PainterController::onDrawableCreated(DrawableListener listener) {
    return addTo(created_, std::move(listener));
}

engine::Subscription PainterController::onDrawableDeleted(DrawableListener listener) {
    return addTo(deleted_, std::move(listener));
}

void PainterController::report(const std::shared_ptr<Listeners>& listeners, const Drawable& drawable) {
    std::vector<std::weak_ptr<DrawableListener>> snapshot;
    for (auto& [id, l] : *listeners) snapshot.push_back(l);
    for (auto& weak : snapshot) {
        auto l = weak.lock();
        if (!l) continue;
        try {
            (*l)(drawable);
        } catch (...) {
            engine::reportUncaughtError(std::current_exception(), engine::captureStackText());
        }
    }
}

void PainterController::dispose() {
    if (disposed_) return;
    gesture_.reset();
    undo_.clear();
    redo_.clear();
    created_->clear();
    deleted_->clear();
    disposed_ = true;
}

}  // namespace vondi::painter
