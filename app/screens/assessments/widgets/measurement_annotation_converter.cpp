#include "app/screens/assessments/widgets/measurement_annotation_converter.h"

#include "engine/async/clock.h"
#include "vondi_common/models/annotation.h"

#include <cmath>
#include <exception>
#include <string>
#include <type_traits>

namespace vondi {

namespace {

std::int64_t nowMillis() {
    const std::int64_t micros = engine::Clock::current().wallNowMicros();
    // Rounded down, before the epoch too.
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

struct PhotoFrame {
    MarkPoint origin;
    MarkSize displayed;
    MarkSize image;

    MarkPoint normalize(const painter::Offset& p) const {
        return MeasurementAnnotationConverter::_normalizePoint(origin, displayed, p.x, p.y);
    }
};

// Null when nothing can be converted: an image or fitted rectangle without size.
std::optional<PhotoFrame> frameFor(const MarkSize& image, const std::optional<MarkRect>& fitted) {
    if (!(image.width > 0 && image.height > 0)) return std::nullopt;
    if (!fitted) return PhotoFrame{{0, 0}, image, image};
    const MarkSize displayed{fitted->right - fitted->left, fitted->bottom - fitted->top};
    if (!(displayed.width > 0 && displayed.height > 0)) return std::nullopt;
    return PhotoFrame{fitted->topLeft(), displayed, image};
}

AnnotationPaint markPaint(const painter::Paint& paint) {
    return {paint.color, static_cast<float>(paint.strokeWidth),
            paint.style == painter::PaintStyle::fill ? PaintingStyle::fill : PaintingStyle::stroke};
}

painter::Paint drawablePaint(const AnnotationPaint& paint) {
    return {paint.color, paint.strokeWidth, paint.style == PaintingStyle::fill ? painter::PaintStyle::fill : painter::PaintStyle::stroke};
}

template <typename Kind>
AnnotationPtr linearMark(const painter::LinearDrawable<Kind>& d, const PhotoFrame& frame, std::string id, AnnotationType type) {
    const double half = d.length / 2;
    const double dx = std::cos(d.rotationAngle) * half;
    const double dy = std::sin(d.rotationAngle) * half;
    auto mark = std::make_shared<LinearAnnotation>(std::move(id), markPaint(d.paint),
                                                   frame.normalize({d.position.x - dx, d.position.y - dy}),
                                                   frame.normalize({d.position.x + dx, d.position.y + dy}), type);
    mark->referenceSize = frame.image;
    return mark;
}

template <typename Mark, typename Kind>
AnnotationPtr boxMark(const painter::BoxDrawable<Kind>& d, const PhotoFrame& frame, std::string id, AnnotationType type) {
    const double halfWidth = d.size.width * d.scale / 2;
    const double halfHeight = d.size.height * d.scale / 2;
    const MarkPoint a = frame.normalize({d.position.x - halfWidth, d.position.y - halfHeight});
    const MarkPoint b = frame.normalize({d.position.x + halfWidth, d.position.y + halfHeight});
    auto mark = std::make_shared<Mark>(std::move(id), markPaint(d.paint), MarkRect{a.x, a.y, b.x, b.y}, type);
    mark->referenceSize = frame.image;
    return mark;
}

AnnotationPtr freeformMark(std::string id, AnnotationPaint paint, std::vector<MarkPoint> points, const PhotoFrame& frame) {
    auto mark = std::make_shared<FreeformAnnotation>(std::move(id), paint, std::move(points), AnnotationType::freeform);
    mark->referenceSize = frame.image;
    return mark;
}

AnnotationPtr toMark(const painter::Drawable& drawable, const PhotoFrame& frame, std::string id) {
    return std::visit(
        [&](const auto& d) -> AnnotationPtr {
            using T = std::decay_t<decltype(d)>;
            if constexpr (std::is_same_v<T, painter::LineDrawable>) {
                return linearMark(d, frame, std::move(id), AnnotationType::line);
            } else if constexpr (std::is_same_v<T, painter::ArrowDrawable>) {
                return linearMark(d, frame, std::move(id), AnnotationType::arrow);
            } else if constexpr (std::is_same_v<T, painter::DoubleArrowDrawable>) {
                return linearMark(d, frame, std::move(id), AnnotationType::doubleArrow);
            } else if constexpr (std::is_same_v<T, painter::RectangleDrawable>) {
                return boxMark<RectangleAnnotation>(d, frame, std::move(id), AnnotationType::rectangle);
            } else if constexpr (std::is_same_v<T, painter::OvalDrawable>) {
                return boxMark<OvalAnnotation>(d, frame, std::move(id), AnnotationType::oval);
            } else if constexpr (std::is_same_v<T, painter::FreeStyleDrawable>) {
                if (d.path.empty()) return nullptr;
                std::vector<MarkPoint> points;
                points.reserve(d.path.size());
                for (const painter::Offset& p : d.path) points.push_back(frame.normalize(p));
                return freeformMark(std::move(id),
                                    {d.color, static_cast<float>(d.strokeWidth), PaintingStyle::stroke},
                                    std::move(points), frame);
            } else if constexpr (std::is_same_v<T, painter::TextDrawable>) {
                auto mark = freeformMark(std::move(id), {0x00000000u, 1.0f, PaintingStyle::stroke},
                                         {frame.normalize(d.position)}, frame);
                mark->label = d.text;
                mark->metadata = Json::object({{"type", "text"}, {"text", d.text}});
                return mark;
            } else {
                return nullptr;
            }
        },
        drawable);
}

painter::Offset inImage(const MarkPoint& p, const MarkSize& image) { return {p.x * image.width, p.y * image.height}; }

std::optional<painter::Drawable> toDrawable(const Annotation& mark, const MarkSize& image) {
    if (const auto* linear = dynamic_cast<const LinearAnnotation*>(&mark)) {
        const painter::Offset s = inImage(linear->startPoint, image);
        const painter::Offset e = inImage(linear->endPoint, image);
        const painter::Offset centre{(s.x + e.x) / 2, (s.y + e.y) / 2};
        const double length = std::hypot(e.x - s.x, e.y - s.y);
        const double angle = std::atan2(e.y - s.y, e.x - s.x);
        const painter::Paint paint = drawablePaint(linear->paint);
        switch (linear->type) {
            case AnnotationType::arrow: return painter::ArrowDrawable{centre, length, angle, 1, paint};
            case AnnotationType::doubleArrow: return painter::DoubleArrowDrawable{centre, length, angle, 1, paint};
            default: return painter::LineDrawable{centre, length, angle, 1, paint};
        }
    }
    const auto* rectangle = dynamic_cast<const RectangleAnnotation*>(&mark);
    const auto* oval = dynamic_cast<const OvalAnnotation*>(&mark);
    if (rectangle || oval) {
        const MarkRect& r = rectangle ? rectangle->rectangle : oval->boundingRect;
        const painter::Offset topLeft = inImage(r.topLeft(), image);
        const painter::Extent size{inImage(r.topRight(), image).x - topLeft.x, inImage(r.bottomLeft(), image).y - topLeft.y};
        const painter::Offset centre{topLeft.x + size.width / 2, topLeft.y + size.height / 2};
        const painter::Paint paint = drawablePaint(mark.paint);
        if (rectangle) return painter::RectangleDrawable{centre, size, 0, 1, paint};
        return painter::OvalDrawable{centre, size, 0, 1, paint};
    }
    const auto* freeform = dynamic_cast<const FreeformAnnotation*>(&mark);
    if (!freeform || freeform->points.empty()) return std::nullopt;
    const Json* type = mark.metadata.is_object() ? mark.metadata.findMember("type") : nullptr;
    if (type && *type == "text" && mark.label) {
        const std::uint32_t color = (mark.paint.color >> 24) == 0 ? kMeasurementDefaultColor : mark.paint.color;
        return painter::TextDrawable{inImage(freeform->points.front(), image), *mark.label, painter::TextStyle{16, 700, color}};
    }
    painter::FreeStyleDrawable stroke{{}, mark.paint.color, mark.paint.strokeWidth};
    stroke.path.reserve(freeform->points.size() + 1);
    for (const MarkPoint& p : freeform->points) stroke.path.push_back(inImage(p, image));
    if (freeform->isClosed && freeform->points.size() > 2) stroke.path.push_back(stroke.path.front());
    return stroke;
}

}  // namespace

MarkPoint MeasurementAnnotationConverter::_normalizePoint(const MarkPoint& origin, const MarkSize& displayed, double x,
                                                          double y) {
    return {(x - origin.x) / displayed.width, (y - origin.y) / displayed.height};
}

std::vector<AnnotationPtr> MeasurementAnnotationConverter::drawablesToAnnotations(
    const std::vector<painter::Drawable>& drawables, const MarkSize& imageSize, const std::optional<MarkRect>& fittedRect) {
    std::vector<AnnotationPtr> marks;
    const std::optional<PhotoFrame> frame = frameFor(imageSize, fittedRect);
    if (!frame) return marks;
    for (std::size_t i = 0; i < drawables.size(); ++i) {
        try {
            std::string id = "annotation_" + std::to_string(i) + "_" + std::to_string(nowMillis());
            if (AnnotationPtr mark = toMark(drawables[i], *frame, std::move(id))) marks.push_back(std::move(mark));
        } catch (const std::exception&) {
            // A drawable that does not convert is left out; the others are saved.
        }
    }
    return marks;
}

std::vector<AnnotationPtr> MeasurementAnnotationConverter::polygonsToAnnotations(
    const std::vector<std::vector<MarkPoint>>& polygons, const MarkSize& imageSize, std::uint32_t color,
    const std::optional<MarkRect>& fittedRect, std::int64_t startIndex) {
    std::vector<AnnotationPtr> marks;
    const std::optional<PhotoFrame> frame = frameFor(imageSize, fittedRect);
    if (!frame) return marks;
    const std::string millis = std::to_string(nowMillis());
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        if (polygons[i].size() <= 2) continue;
        std::vector<MarkPoint> points;
        points.reserve(polygons[i].size());
        for (const MarkPoint& p : polygons[i]) points.push_back(frame->normalize({p.x, p.y}));
        auto mark = std::make_shared<FreeformAnnotation>(
            "annotation_polygon_" + std::to_string(startIndex + static_cast<std::int64_t>(i)) + "_" + millis,
            AnnotationPaint{color, 3.0f, PaintingStyle::stroke}, std::move(points), AnnotationType::freeform);
        mark->isClosed = true;
        mark->referenceSize = frame->image;
        mark->metadata = Json::object({{"type", "polygon"}});
        marks.push_back(std::move(mark));
    }
    return marks;
}

std::vector<painter::Drawable> MeasurementAnnotationConverter::annotationsToDrawables(const std::vector<AnnotationPtr>& marks,
                                                                             const MarkSize& imageSize) {
    std::vector<painter::Drawable> drawables;
    if (!(imageSize.width > 0 && imageSize.height > 0)) return drawables;
    drawables.reserve(marks.size());
    for (const AnnotationPtr& mark : marks) {
        if (!mark) continue;
        try {
            if (std::optional<painter::Drawable> drawable = toDrawable(*mark, imageSize)) drawables.push_back(std::move(*drawable));
        } catch (const std::exception&) {
            // A mark that does not convert is not shown; the others are.
        }
    }
    return drawables;
}

}  // namespace vondi
