#include "app/screens/assessments/widgets/semantic_area_naming.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

#include <set>

namespace quillory {

namespace {

std::optional<std::string> nonBlank(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto trimmed = vondi::trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::string metadataType(const vondi::Annotation& annotation) {
    if (!annotation.metadata.is_object()) return {};
    auto found = annotation.metadata.find("type");
    if (found == annotation.metadata.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

// The single distinct name of the linked items without children.
std::optional<std::string> leafItemName(const std::vector<vondi::LineItemPtr>& items) {
    std::optional<std::string> only;
    for (const auto& item : items) {
        if (!item || !item->childLineItems.empty()) continue;
        auto name = nonBlank(item->name);
        if (!name) continue;
        if (only && *only != *name) return std::nullopt;
        only = std::move(name);
    }
    return only;
}

}  // namespace

std::string stableIdSuffix(const std::string& id) {
    std::string rest(vondi::trimWhitespace(id));
    if (rest.empty()) return "unnamed";
    if (rest.starts_with("0x")) rest.erase(0, 2);
    // Counted in characters, so a cut never splits a UTF-8 sequence.
    std::size_t start = rest.size();
    int characters = 0;
    while (start > 0 && characters < 8) {
        --start;
        if ((static_cast<unsigned char>(rest[start]) & 0xC0) != 0x80) ++characters;
    }
    return rest.substr(start);
}

std::string annotationShapeName(const vondi::Annotation& annotation) {
    const std::string type = metadataType(annotation);
    if (annotation.type == vondi::AnnotationType::freeform && type == "polygon") return "Polygon";
    if (type == "boundary") return "Boundary";
    return std::string(annotation.type.displayName());
}

std::string semanticAreaName(const SemanticAreaNamingContext& context) {
    if (!context.annotation) return "unnamed";
    const vondi::Annotation& annotation = *context.annotation;
    if (auto label = nonBlank(annotation.label)) return *label;
    if (auto name = leafItemName(context.linkedLineItems)) return *name;
    std::string name = annotationShapeName(annotation);
    std::vector<std::string> parts;
    if (auto text = nonBlank(context.measurementText)) parts.push_back(*text);
    if (auto source = nonBlank(context.sourceName)) parts.push_back(*source);
    if (context.pageNumber) parts.push_back("Page " + std::to_string(*context.pageNumber));
    if (parts.empty()) return name + kMarkNameSeparator + stableIdSuffix(annotation.id);
    for (const auto& part : parts) name += kMarkNameSeparator + part;
    return name;
}

std::map<std::string, std::string> semanticAreaNames(const std::vector<SemanticAreaNamingContext>& contexts) {
    std::map<std::string, std::string> names;
    std::set<std::string> taken;
    for (const auto& context : contexts) {
        if (!context.annotation) continue;
        std::string name = semanticAreaName(context);
        if (taken.contains(name)) {
            const std::string withId = name + kMarkNameSeparator + stableIdSuffix(context.annotation->id);
            name = withId;
            for (int n = 2; taken.contains(name); ++n) name = withId + "-" + std::to_string(n);
        }
        taken.insert(name);
        names[context.annotation->id] = name;
    }
    return names;
}

bool isSavedMark(const std::string& annotationId) { return annotationId.starts_with("0x"); }

std::optional<std::string> markOriginChip(const std::optional<std::string>& source) {
    if (!source || *source == "drawing_tool") return "Drawn";
    if (*source == "ai_agent" || *source == "ai_vision") return "Agent";
    if (*source == "file_index") return "Detected";
    return std::nullopt;
}

std::optional<std::string> markRowFigure(const std::optional<std::string>& measurementText, int pieceCount,
                                         const std::optional<std::string>& combinedText) {
    if (pieceCount > 1 && combinedText) return combinedText;
    return measurementText;
}

std::optional<std::string> combinedPiecesText(int pieceCount) {
    if (pieceCount <= 1) return std::nullopt;
    return std::string("Combined") + kMarkNameSeparator + std::to_string(pieceCount) + " pieces";
}

std::string linkedItemsText(const std::vector<vondi::LineItemPtr>& items) {
    std::string text;
    for (const auto& item : items) {
        if (!item) continue;
        text += text.empty() ? "Linked: " : ", ";
        text += item->name && !item->name->empty() ? *item->name : item->id;
    }
    return text.empty() ? "Not linked" : text;
}

}  // namespace quillory
