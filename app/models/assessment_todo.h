#pragma once

// The agent's to-dos on an assessment (tasks, assumptions, checks) and the
// items one to-do covers.

#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The enumerations below are read by exact name; their wire text is the name.

class TodoType {
public:
    enum Value : std::uint8_t { task, assumption, check };
    static constexpr std::size_t count = 3;
    constexpr TodoType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // Any other, missing or non-text value gives task.
    static TodoType parse(const vondi::Json* value);

private:
    Value v_;
};

class TodoResolver {
public:
    enum Value : std::uint8_t { person, agent, system };
    constexpr TodoResolver(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    static std::optional<TodoResolver> parse(const vondi::Json* value);

private:
    Value v_;
};

class TodoResolution {
public:
    enum Value : std::uint8_t { done, confirmed, corrected, withdrawn, accepted, fixed, dismissed, cleared, merged };
    constexpr TodoResolution(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // Sent as the resolution of a to-do.
    std::string_view name() const;
    static std::optional<TodoResolution> parse(const vondi::Json* value);

private:
    Value v_;
};

class TodoItemKind {
public:
    enum Value : std::uint8_t { finding, lineItem, component, measurement, annotation, sheet };
    constexpr TodoItemKind(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // Any other value gives finding.
    static TodoItemKind parse(const vondi::Json* value);

private:
    Value v_;
};

// One to-do: served as a line item with extra keys.
struct AssessmentTodo {
    // The whole object read as a line item: id, name, description, custom values.
    vondi::LineItemPtr task;
    TodoType todoType = TodoType::task;
    // Upper case; "" when missing.
    std::string status;
    // Plain-text details only; details sent as a JSON object are not kept.
    std::optional<std::string> details;
    std::optional<TodoResolution> resolution;
    std::optional<TodoResolver> resolvedBy;
    std::optional<std::string> resolvedByUser;
    std::optional<vondi::DateTime> resolvedAt;
    std::optional<std::string> resolutionNote;
    std::int64_t lineItemCount = 0;
    std::vector<std::string> targetLineItems;
    std::int64_t componentCount = 0;
    std::int64_t measurementCount = 0;
    std::int64_t annotationCount = 0;
    std::int64_t sheetCount = 0;
    std::int64_t coveredRefCount = 0;

    static AssessmentTodo fromJson(const vondi::Json& json);

    // The task's name, else "Untitled to-do".
    std::string name() const;
    // Settled: a resolution, else a status of SUCCEEDED, CANCELLED or APPROVED.
    bool isDone() const;
    bool isNeedsInput() const { return status == "NEEDS_INPUT"; }
    // Marks still to cover, once some are covered; none before any or after all.
    std::optional<std::int64_t> itemsLeft() const;
    // Who settled it, as the views name them.
    std::string resolverLabel() const;
};

// Open and settled to-dos of one type.
struct TodoTypeCount {
    std::int64_t open = 0;
    std::int64_t done = 0;

    static TodoTypeCount fromJson(const vondi::Json& json);
};

// One thing a to-do covers: a finding, line item, component, measurement, mark or sheet.
struct TodoItem {
    TodoItemKind kind = TodoItemKind::finding;
    std::string label;
    std::optional<std::string> id;
    std::optional<std::string> reference;
    std::optional<std::string> fileUid;
    std::optional<std::int64_t> page;
    std::optional<std::string> layer;
    bool decided = false;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<double> cost;
    std::optional<std::string> fixHint;
    std::vector<std::string> markIds;

    static TodoItem fromJson(const vondi::Json& json);

    // A finding on marks that editing the component's properties settles (a
    // build-up thickness, a disputed height, a wall or slab thickness, a
    // height above ground, a section) rather than redrawing the marks.
    bool fixedByProperties() const;
};

}  // namespace quillory
