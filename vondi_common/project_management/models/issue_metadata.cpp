#include "vondi_common/project_management/models/issue_metadata.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

#include <limits>
#include <unordered_set>
#include <utility>

namespace vondi {

namespace {

constexpr std::string_view kMetaOpen = "<!-- ovrin-meta\n";
constexpr std::string_view kMetaClose = "\novrin-meta -->";

// Where one block lies: [begin, end) of the whole block and its JSON text.
struct MetaBlock {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string_view json;
};

// The first block at or after `from`: the first opening marker, then the
// nearest closing marker after it. One forward pass, no backtracking: when the
// first opening has no closing after it, no later one has either.
std::optional<MetaBlock> findMetaBlock(std::string_view text, std::size_t from) {
    const std::size_t open = text.find(kMetaOpen, from);
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t content = open + kMetaOpen.size();
    const std::size_t close = text.find(kMetaClose, content);
    if (close == std::string_view::npos) return std::nullopt;
    return MetaBlock{open, close + kMetaClose.size(), text.substr(content, close - content)};
}

[[noreturn]] void wrongMember(std::string_view key, const Json& value, const char* expected) {
    throw TypeError("type '" + std::string(value.type_name()) + "' is not a subtype of type '" + expected +
                    "' in type cast (" + std::string(key) + ")");
}

// A text member: absent or null gives none; another type fails.
std::optional<std::string> textMember(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) wrongMember(key, *value, "String?");
    return value->get<std::string>();
}

std::optional<std::int64_t> integerMember(const Json& json, std::string_view key) {
    const Json* value = json.findMember(key);
    if (!value || value->is_null()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            wrongMember(key, *value, "int?");
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (!value->is_number_integer()) wrongMember(key, *value, "int?");
    return value->get<std::int64_t>();
}

IssueMetadata readMetadata(const Json& json) {
    if (!json.is_object()) wrongMember("ovrin-meta", json, "Map<String, dynamic>");
    IssueMetadata m;
    m.severity = textMember(json, "severity");
    if (const Json* steps = json.findMember("reproSteps"); steps && steps->is_array()) {
        for (const Json& step : *steps) {
            if (step.is_string()) m.reproSteps.push_back(step.get<std::string>());
        }
    }
    m.expectedBehavior = textMember(json, "expectedBehavior");
    m.actualBehavior = textMember(json, "actualBehavior");
    m.environment = textMember(json, "environment");
    m.userStoryAs = textMember(json, "userStoryAs");
    m.userStoryIWant = textMember(json, "userStoryIWant");
    m.userStorySoThat = textMember(json, "userStorySoThat");
    if (const Json* criteria = json.findMember("acceptanceCriteria"); criteria && criteria->is_array()) {
        for (const Json& criterion : *criteria) {
            if (criterion.is_object()) m.acceptanceCriteria.push_back(AcceptanceCriterion::fromJson(criterion));
        }
    }
    m.sprintGoal = textMember(json, "sprintGoal");
    m.epicGoal = textMember(json, "epicGoal");
    m.epicColorArgb = integerMember(json, "epicColorArgb");
    return m;
}

// Text from a description: nesting is bounded so a hostile block cannot run deep.
JsonLimits metadataLimits() {
    JsonLimits limits;
    limits.maxDepth = 64;
    limits.maxKeys = 10000;
    return limits;
}

// A TASK or a BUG by its wire name; the service's own spelling is matched
// without the case-folding parse.
bool countsInRollup(const std::optional<std::string>& lineItemType) {
    if (!lineItemType) return false;
    if (*lineItemType == "TASK" || *lineItemType == "BUG") return true;
    const LineItemType type = LineItemType::fromString(lineItemType);
    return type == LineItemType::TASK || type == LineItemType::BUG;
}

}  // namespace

AcceptanceCriterion AcceptanceCriterion::fromJson(const Json& json) {
    if (!json.is_object()) wrongMember("acceptanceCriteria", json, "Map<String, dynamic>");
    AcceptanceCriterion criterion;
    criterion.text = textMember(json, "text").value_or("");
    if (const Json* done = json.findMember("done"); done && !done->is_null()) {
        if (!done->is_boolean()) wrongMember("done", *done, "bool?");
        criterion.done = done->get<bool>();
    }
    return criterion;
}

Json AcceptanceCriterion::toJson() const { return Json::object({{"text", text}, {"done", done}}); }

IssueMetadata IssueMetadata::parse(std::optional<std::string_view> description) {
    if (!description) return {};
    const std::optional<MetaBlock> block = findMetaBlock(*description, 0);
    if (!block) return {};
    try {
        return readMetadata(Json::parse(block->json, metadataLimits()));
    } catch (const std::exception& e) {
        logWarning(std::string("IssueMetadata.parse failed: ") + e.what());
        return {};
    }
}

std::string IssueMetadata::stripMeta(std::optional<std::string_view> optionalDescription) {
    if (!optionalDescription) return {};
    const std::string_view description = *optionalDescription;
    std::string visible;
    std::size_t from = 0;
    while (const std::optional<MetaBlock> block = findMetaBlock(description, from)) {
        visible.append(description.substr(from, block->begin - from));
        from = block->end;
    }
    visible.append(description.substr(from));
    return std::string(trimWhitespace(visible));
}

Json IssueMetadata::toJson() const {
    Json json = Json::object();
    if (severity) json["severity"] = *severity;
    if (!reproSteps.empty()) {
        Json steps = Json::array();
        for (const std::string& step : reproSteps) steps.push_back(step);
        json["reproSteps"] = std::move(steps);
    }
    if (expectedBehavior) json["expectedBehavior"] = *expectedBehavior;
    if (actualBehavior) json["actualBehavior"] = *actualBehavior;
    if (environment) json["environment"] = *environment;
    if (userStoryAs) json["userStoryAs"] = *userStoryAs;
    if (userStoryIWant) json["userStoryIWant"] = *userStoryIWant;
    if (userStorySoThat) json["userStorySoThat"] = *userStorySoThat;
    if (!acceptanceCriteria.empty()) {
        Json criteria = Json::array();
        for (const AcceptanceCriterion& criterion : acceptanceCriteria) criteria.push_back(criterion.toJson());
        json["acceptanceCriteria"] = std::move(criteria);
    }
    if (sprintGoal) json["sprintGoal"] = *sprintGoal;
    if (epicGoal) json["epicGoal"] = *epicGoal;
    if (epicColorArgb) json["epicColorArgb"] = *epicColorArgb;
    return json;
}

std::string IssueMetadata::embed(std::string_view visible) const {
    std::string out;
    if (!visible.empty()) {
        out.append(visible);
        out.push_back('\n');
    }
    out.append(kMetaOpen);
    // Compact: one line, so the block's line feeds are only its markers'.
    toJson().writeTo(out);
    out.append(kMetaClose);
    return out;
}

IssueMetadata IssueMetadata::copyWith(std::optional<std::optional<std::string>> severity,
                                      std::optional<std::vector<std::string>> reproSteps,
                                      std::optional<std::optional<std::string>> expectedBehavior,
                                      std::optional<std::optional<std::string>> actualBehavior,
                                      std::optional<std::optional<std::string>> environment,
                                      std::optional<std::optional<std::string>> userStoryAs,
                                      std::optional<std::optional<std::string>> userStoryIWant,
                                      std::optional<std::optional<std::string>> userStorySoThat,
                                      std::optional<std::vector<AcceptanceCriterion>> acceptanceCriteria,
                                      std::optional<std::optional<std::string>> sprintGoal,
                                      std::optional<std::optional<std::string>> epicGoal,
                                      std::optional<std::optional<std::int64_t>> epicColorArgb) const {
    IssueMetadata copy = *this;
    if (severity) copy.severity = std::move(*severity);
    if (reproSteps) copy.reproSteps = std::move(*reproSteps);
    if (expectedBehavior) copy.expectedBehavior = std::move(*expectedBehavior);
    if (actualBehavior) copy.actualBehavior = std::move(*actualBehavior);
    if (environment) copy.environment = std::move(*environment);
    if (userStoryAs) copy.userStoryAs = std::move(*userStoryAs);
    if (userStoryIWant) copy.userStoryIWant = std::move(*userStoryIWant);
    if (userStorySoThat) copy.userStorySoThat = std::move(*userStorySoThat);
    if (acceptanceCriteria) copy.acceptanceCriteria = std::move(*acceptanceCriteria);
    if (sprintGoal) copy.sprintGoal = std::move(*sprintGoal);
    if (epicGoal) copy.epicGoal = std::move(*epicGoal);
    if (epicColorArgb) copy.epicColorArgb = *epicColorArgb;
    return copy;
}

IssueRollup IssueRollup::of(const LineItem& task) {
    IssueRollup rollup;
    // An explicit stack and one visit per id: a deep or cyclic tree from the
    // server cannot exhaust the call stack or loop.
    std::unordered_set<std::string_view> visited;
    visited.reserve(64);
    std::vector<const LineItem*> pending{&task};
    while (!pending.empty()) {
        const LineItem* current = pending.back();
        pending.pop_back();
        if (!visited.insert(current->id).second) continue;
        if (!current->childLineItems.empty()) {
            // Reversed onto the stack, so the children are walked in order.
            for (auto it = current->childLineItems.rbegin(); it != current->childLineItems.rend(); ++it) {
                if (*it) pending.push_back(it->get());
            }
            continue;
        }
        if (!countsInRollup(current->lineItemType)) continue;
        ++rollup.total;
        if (current->status &&
            (*current->status == ProcessingStatus::succeeded || *current->status == ProcessingStatus::approved)) {
            ++rollup.completed;
        }
    }
    return rollup;
}

}  // namespace vondi
