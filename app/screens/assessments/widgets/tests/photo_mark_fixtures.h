#pragma once

// Marks for the photo-measurement tests, made the way the readers make them.

#include "vondi_common/models/annotation.h"
#include "vondi_common/utils/json.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace photo_marks_test {

using namespace vondi;

// The photo of most cases: 4000 x 3000 pixels, read as an A4 sheet.
inline constexpr MarkSize kPhoto{4000, 3000};

inline constexpr AnnotationPaint kRedPaint{0xFFF44336u, 2.0f, PaintingStyle::stroke};

inline AnnotationPtr lineMark(std::string id, MarkPoint a, MarkPoint b, Json metadata = Json::object(),
                              AnnotationType type = AnnotationType::line) {
    auto mark = std::make_shared<LinearAnnotation>(std::move(id), kRedPaint, a, b, type);
    mark->metadata = std::move(metadata);
    return mark;
}

inline AnnotationPtr rectMark(std::string id, MarkRect r, Json metadata = Json::object()) {
    auto mark = std::make_shared<RectangleAnnotation>(std::move(id), kRedPaint, r, AnnotationType::rectangle);
    mark->metadata = std::move(metadata);
    return mark;
}

inline AnnotationPtr ovalMark(std::string id, MarkRect r) {
    return std::make_shared<OvalAnnotation>(std::move(id), kRedPaint, r, AnnotationType::oval);
}

inline AnnotationPtr freeformMark(std::string id, std::vector<MarkPoint> points, bool closed,
                                  Json metadata = Json::object(), std::optional<std::string> label = std::nullopt) {
    auto mark = std::make_shared<FreeformAnnotation>(std::move(id), kRedPaint, std::move(points),
                                                     AnnotationType::freeform);
    mark->isClosed = closed;
    mark->metadata = std::move(metadata);
    mark->label = std::move(label);
    return mark;
}

inline AnnotationPtr labelled(AnnotationPtr mark, std::string label) {
    mark->label = std::move(label);
    return mark;
}

// Structure, key order and texts equal; numbers within a relative 1e-9.
inline bool sameJson(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) {
        const double x = a.get<double>(), y = b.get<double>();
        return std::fabs(x - y) <= 1e-9 * std::max({1.0, std::fabs(x), std::fabs(y)});
    }
    if (a.type() != b.type()) return false;
    if (a.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (!sameJson(a[i], b[i])) return false;
        }
        return true;
    }
    if (a.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !sameJson(*i, *j)) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace photo_marks_test
