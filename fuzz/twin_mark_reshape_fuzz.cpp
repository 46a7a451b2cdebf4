// Arbitrary bytes in two parts split at the first NUL: a stored mark with the
// points dragged on the plan ({"mark": {...}, "points": [[x, y], ...]}, or
// numbers as raw doubles after the JSON), and a saved-measurement reply. The
// mark goes through reshapedAnnotation: a rebuilt mark holds only finite
// points and writes JSON that reads back; the reply, once decoded, through
// reviewMessage, which never fails.
#include "app/screens/assessments/tender/widgets/twin_mark_reshape.h"
#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "fuzz/fuzz_guard.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/annotation.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using quillory::TwinPagePoint;
using vondi::Json;

const Json* member(const Json& root, std::string_view key) { return root.is_object() ? root.findMember(key) : nullptr; }

// The doubles packed in bytes, 16 bytes a point, so non-finite values come up too.
std::vector<TwinPagePoint> rawPoints(std::string_view bytes) {
    std::vector<TwinPagePoint> points;
    for (std::size_t at = 0; at + 16 <= bytes.size() && points.size() < 64; at += 16) {
        TwinPagePoint p;
        std::memcpy(&p.x, bytes.data() + at, 8);
        std::memcpy(&p.y, bytes.data() + at + 8, 8);
        points.push_back(p);
    }
    return points;
}

// Every point the rebuilt mark writes is finite.
void checkFinite(const Json& value) {
    if (value.is_number()) {
        fuzzing::require(std::isfinite(value.get<double>()), "a non-finite number is written", value.dump());
    } else if (value.is_array() || value.is_object()) {
        for (const Json& child : value) checkFinite(child);
    }
}

void reshape(std::string_view text) {
    Json root;
    std::size_t end = text.size();
    try {
        root = Json::parse(text, vondi::JsonLimits{.maxDepth = 32, .maxKeys = 1024});
    } catch (const std::exception&) {
        // The JSON is a prefix up to the first newline; raw points follow it.
        end = text.find('\n');
        if (end == std::string_view::npos) return;
        try {
            root = Json::parse(text.substr(0, end), vondi::JsonLimits{.maxDepth = 32, .maxKeys = 1024});
        } catch (const std::exception&) {
            return;
        }
    }
    const Json* stored = member(root, "mark");
    if (!stored) return;
    vondi::AnnotationPtr mark;
    fuzzing::guarded("Annotation::fromJson", [&] { mark = vondi::Annotation::fromJson(*stored); });
    if (!mark) return;
    std::vector<TwinPagePoint> points;
    if (const Json* list = member(root, "points"); list && list->is_array()) {
        for (const Json& p : *list) {
            if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number()) {
                points.push_back({p[0].get<double>(), p[1].get<double>()});
            }
        }
    }
    if (end < text.size()) {
        for (const auto& p : rawPoints(text.substr(end + 1))) points.push_back(p);
    }
    vondi::AnnotationPtr rebuilt;
    fuzzing::mustNotThrow("reshapedAnnotation", [&] { rebuilt = quillory::reshapedAnnotation(*mark, points); });
    if (!rebuilt) return;
    for (const auto& p : points) {
        fuzzing::require(std::isfinite(p.x) && std::isfinite(p.y), "a mark rebuilt from a non-finite point",
                         std::to_string(p.x) + " " + std::to_string(p.y));
    }
    fuzzing::require(rebuilt->id == mark->id, "the rebuilt mark changed its id", rebuilt->id);
    Json written;
    fuzzing::mustNotThrow("Annotation::toJson", [&] { written = rebuilt->toJson(); });
    checkFinite(written);
    const std::string dumped = written.dump();
    fuzzing::mustNotThrow("reading the rebuilt mark back", [&] { (void)Json::parse(dumped); });
}

void review(std::string_view body) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(body);
    quillory::TwinReshapeResult result;
    fuzzing::guarded("SavedMeasurements::fromReply", [&] { result.saved = quillory::SavedMeasurements::fromReply(reply); });
    if (!result.saved) return;
    std::string message;
    fuzzing::mustNotThrow("reviewMessage", [&] { message = result.reviewMessage(); });
    fuzzing::require(message.empty() || message.back() != ' ', "the review text ends in a blank", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);
    const std::size_t split = text.find('\0');
    reshape(text.substr(0, split));
    if (split != std::string_view::npos) review(text.substr(split + 1));
    return 0;
}
