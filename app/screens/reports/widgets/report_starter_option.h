#pragma once

// Where a new report starts: one of the user's saved templates, one of the
// server's built-in styles, or the blank custom HTML report; and the list of
// them that the hub and the report start view offer. No widgets here.

#include "engine/state/providers.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct ReportTemplate;
struct ReportStyle;

class ReportStarterOption {
public:
    enum class Kind { savedTemplate, builtInStyle, blank };

    // Neither a template nor a style.
    ReportStarterOption() = default;
    static ReportStarterOption blank() { return {}; }
    static ReportStarterOption fromTemplate(ReportTemplate reportTemplate);
    static ReportStarterOption fromStyle(ReportStyle style);

    Kind kind() const;
    bool isBlank() const { return kind() == Kind::blank; }
    // Null unless the option is of that kind.
    const ReportTemplate* reportTemplate() const { return template_.get(); }
    const ReportStyle* style() const { return style_.get(); }

    // The template's id, the style's name, or "blank".
    std::string id() const;
    // The title, or the name when the title is empty.
    std::string title() const;
    // The description, or the kind's standing text when it is empty.
    std::string description() const;
    // "Saved template", "Built-in" or "Custom".
    std::string kindTag() const;
    // The number of sections; none for the blank option or below 1.
    std::optional<int> sectionCount() const;

private:
    std::shared_ptr<const ReportTemplate> template_;
    std::shared_ptr<const ReportStyle> style_;
};

// "1 section", "<n> sections".
std::string reportSectionCountText(int count);

// The saved templates in the order received, then the system styles in the
// order received, then the blank option.
std::vector<ReportStarterOption> reportStarterOptions(const std::vector<ReportTemplate>& templates,
                                                      const std::vector<ReportStyle>& styles);

// Both lists are asked for before either is awaited; either failing fails it.
// Released when nothing watches it.
extern const engine::FutureProvider<std::vector<ReportStarterOption>> reportStarterOptionsProvider;

}  // namespace quillory
