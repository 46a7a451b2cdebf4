#include "bench/measurement_page_support.h"

#include "vondi_common/models/annotation.h"

#include <map>
#include <random>
#include <string>

namespace bench_support {

using namespace vondi;

namespace {

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 1) {}
    // Uniform in [0, 1).
    double next() {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) / static_cast<double>(1u << 24);
    }
    double between(double low, double high) { return low + (high - low) * next(); }

private:
    std::uint32_t state_;
};

Json point(double x, double y) { return Json::object({{"x", x}, {"y", y}}); }
Json pair(double x, double y) { return Json::array({x, y}); }

AnnotationPaint paint() { return {0xFF3B82F6u, 2.0f, PaintingStyle::stroke}; }

AnnotationPtr rectangleMark(const std::string& id, Random& r) {
    const double x = r.between(0.02, 0.9), y = r.between(0.02, 0.9);
    auto mark = std::make_shared<RectangleAnnotation>(id, paint(), MarkRect{x, y, x + r.between(0.01, 0.08), y + r.between(0.01, 0.08)},
                                                      AnnotationType::rectangle);
    if (r.next() < 0.3) mark->metadata["pitchDegrees"] = 30;
    return mark;
}

AnnotationPtr polygonMark(const std::string& id, Random& r) {
    const double x = r.between(0.05, 0.85), y = r.between(0.05, 0.85), s = r.between(0.02, 0.08);
    std::vector<MarkPoint> points = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    auto mark = std::make_shared<FreeformAnnotation>(id, paint(), points, AnnotationType::freeform);
    mark->isClosed = true;
    const double h = s / 4;
    mark->metadata["holes"] = Json::array({Json::array({point(x + h, y + h), point(x + 2 * h, y + h), point(x + 2 * h, y + 2 * h),
                                                        point(x + h, y + 2 * h)})});
    // Three straight sides and a bulging arc for the fourth.
    mark->metadata["pieces"] = Json::array({
        Json::object({{"kind", "line"}, {"start", pair(x, y)}, {"end", pair(x + s, y)}}),
        Json::object({{"kind", "line"}, {"start", pair(x + s, y)}, {"end", pair(x + s, y + s)}}),
        Json::object({{"kind", "line"}, {"start", pair(x + s, y + s)}, {"end", pair(x, y + s)}}),
        Json::object({{"kind", "arc"}, {"start", pair(x, y + s)}, {"end", pair(x, y)}, {"centre", pair(x, y + s / 2)},
                      {"sweep_degrees", 180}, {"radius_pts", s * 841 / 2 / 0.35277777777777775}}),
    });
    return mark;
}

AnnotationPtr lineMark(const std::string& id, Random& r) {
    const double x = r.between(0.02, 0.9), y = r.between(0.02, 0.9);
    auto mark = std::make_shared<LinearAnnotation>(id, paint(), MarkPoint{x, y},
                                                   MarkPoint{x + r.between(-0.1, 0.1), y + r.between(-0.1, 0.1)},
                                                   AnnotationType::line);
    if (r.next() < 0.2) mark->metadata["repeatCount"] = 2;
    return mark;
}

AnnotationPtr frameMark(const std::string& id, const std::string& run, Random& r) {
    const double x = r.between(0.02, 0.9), y = r.between(0.02, 0.9), l = r.between(0.01, 0.05);
    auto mark = std::make_shared<FreeformAnnotation>(id, paint(), std::vector<MarkPoint>{{x, y}, {x + l, y}},
                                                     AnnotationType::freeform);
    mark->metadata["type"] = "frameMember";
    mark->metadata["layer"] = run;
    mark->metadata["memberLengthMM"] = l * 841 * 100;
    mark->metadata["pieces"] = Json::array({Json::object({{"kind", "line"}, {"start", pair(x, y)}, {"end", pair(x + l, y)}})});
    return mark;
}

}  // namespace

AnnotationOverlayData generatedMarkPage(std::size_t count, std::uint32_t seed) {
    Random r(seed);
    AnnotationOverlayData data;
    data.pageUid = "bench-page";
    data.scaleDenominator = 100;
    data.paperFormat = "A1 landscape";
    data.annotations.reserve(count);
    // Blocks of sixteen: four of each kind, the frame members as one run.
    for (std::size_t i = 0; data.annotations.size() < count; ++i) {
        const std::string id = "mark-" + std::to_string(i);
        const std::size_t slot = i % 13;
        if (slot < 4) data.annotations.push_back(rectangleMark(id, r));
        else if (slot < 8) data.annotations.push_back(polygonMark(id, r));
        else if (slot < 12) data.annotations.push_back(lineMark(id, r));
        else {
            const std::string run = "Run " + std::to_string(i);
            for (int member = 0; member < 4 && data.annotations.size() < count; ++member) {
                data.annotations.push_back(frameMark(id + "-" + std::to_string(member), run, r));
            }
        }
    }
    return data;
}

const std::vector<AnnotationPtr>& keptMarkPage(std::size_t count) {
    static std::map<std::size_t, std::vector<AnnotationPtr>> pages;
    auto [it, fresh] = pages.try_emplace(count);
    if (fresh) it->second = generatedMarkPage(count).annotations;
    return it->second;
}

const std::vector<MarkPoint>& pointerPositions() {
    static const std::vector<MarkPoint> points = [] {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, kPageWidthPx);
        std::uniform_real_distribution<double> y(0, kPageHeightPx);
        std::vector<MarkPoint> out;
        for (int i = 0; i < 256; ++i) out.push_back({x(random), y(random)});
        return out;
    }();
    return points;
}

std::vector<CanvasPoint> labelCentres(std::size_t count, std::uint32_t seed) {
    Random r(seed);
    std::vector<CanvasPoint> centres;
    centres.reserve(count);
    for (std::size_t i = 0; i < count; ++i) centres.push_back({r.between(0, kPageWidthPx), r.between(0, kPageHeightPx)});
    return centres;
}

CanvasSize KnownSizeCanvas::measureText(std::string_view text, double fontSize, int) {
    std::size_t codePoints = 0;
    for (unsigned char c : text) codePoints += (c & 0xC0) != 0x80;
    return {0.55 * fontSize * static_cast<double>(codePoints), 1.25 * fontSize};
}

}  // namespace bench_support
