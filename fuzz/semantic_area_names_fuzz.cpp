// Mark names over contexts built from the input: never a crash, and every
// name unique within the list.
#include "app/screens/assessments/widgets/semantic_area_naming.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

std::optional<std::string> field(const std::vector<std::string>& fields, std::size_t index) {
    if (index >= fields.size() || fields[index] == "~") return std::nullopt;
    return fields[index];
}

// One line: shape digit | id | label | metadata type | linked names (",", "+" before a group) | text | source | page.
quillory::SemanticAreaNamingContext contextOf(const std::string& line) {
    const auto fields = split(line, '|');
    const auto& values = vondi::AnnotationType::values();
    const std::size_t shape = fields[0].empty() ? 0 : static_cast<unsigned char>(fields[0][0]) % values.size();
    auto annotation = std::make_shared<vondi::FreeformAnnotation>(field(fields, 1).value_or(""), vondi::AnnotationPaint{},
                                                                  std::vector<vondi::MarkPoint>{}, values[shape]);
    annotation->label = field(fields, 2);
    if (auto type = field(fields, 3)) annotation->metadata = vondi::Json{{"type", *type}};
    quillory::SemanticAreaNamingContext context{annotation, {}, field(fields, 5), field(fields, 6), std::nullopt};
    if (auto names = field(fields, 4)) {
        for (const auto& name : split(*names, ',')) {
            auto item = std::make_shared<vondi::LineItem>("li");
            const bool group = !name.empty() && name[0] == '+';
            item->name = group ? name.substr(1) : name;
            if (group) item->childLineItems.push_back(std::make_shared<vondi::LineItem>("child"));
            context.linkedLineItems.push_back(item);
        }
    }
    if (auto page = field(fields, 7); page && !page->empty() && page->size() < 12) {
        context.pageNumber = std::strtoll(page->c_str(), nullptr, 10);
    }
    return context;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    std::vector<quillory::SemanticAreaNamingContext> contexts;
    for (const auto& line : split(std::string_view(reinterpret_cast<const char*>(data), size), '\n')) {
        contexts.push_back(contextOf(line));
    }
    const auto names = quillory::semanticAreaNames(contexts);
    // The same list names the same way every time.
    if (quillory::semanticAreaNames(contexts) != names) std::abort();
    std::set<std::string> seen;
    for (const auto& [id, name] : names) {
        if (name.empty() || !seen.insert(name).second) std::abort();
    }
    // The last context of each id gives its name: its own name, or that name extended.
    std::set<std::string> checked;
    for (auto it = contexts.rbegin(); it != contexts.rend(); ++it) {
        if (!checked.insert(it->annotation->id).second) continue;
        const std::string own = quillory::semanticAreaName(*it);
        const auto found = names.find(it->annotation->id);
        if (found == names.end() || found->second.compare(0, own.size(), own) != 0) std::abort();
    }
    return 0;
}
