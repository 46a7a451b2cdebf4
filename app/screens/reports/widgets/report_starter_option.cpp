/*
 * Models a starting point as a value holding a saved template, a built-in style or neither, and
 * assembles the list of them offered to the user. The factories set at most one of the two
 * pointers, and the accessors work out their answer from whichever is set, with no separate kind
 * stored. The provider obtains templates and styles and passes both lists to reportStarterOptions,
 * which wraps each entry and fixes the order.
 */
#include "app/screens/reports/widgets/report_starter_option.h"

#include "app/services/api/report_templates_api.h"
#include "app/services/providers/report_controller.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"

#include <utility>

namespace quillory {

// The template is moved into a shared, constant object, so copies of the option share it and are
// cheap to capture in handlers. The header only forward-declares the type; shared_ptr allows that
// because the deleter is fixed here, where the type is complete.
ReportStarterOption ReportStarterOption::fromTemplate(ReportTemplate reportTemplate) {
    ReportStarterOption option;
    option.template_ = std::make_shared<const ReportTemplate>(std::move(reportTemplate));
    return option;
}

ReportStarterOption ReportStarterOption::fromStyle(ReportStyle style) {
    ReportStarterOption option;
    option.style_ = std::make_shared<const ReportStyle>(std::move(style));
    return option;
}

// The template is tested before the style, the same order as in the other accessors. Neither
// pointer set is what makes an option blank.
ReportStarterOption::Kind ReportStarterOption::kind() const {
    if (template_) return Kind::savedTemplate;
    if (style_) return Kind::builtInStyle;
    return Kind::blank;
}

// The result carries no mark of the kind, and the card list compares it as a plain string to find
// the selected option.
std::string ReportStarterOption::id() const {
    if (template_) return template_->id;
    if (style_) return style_->name;
    return "blank";
}

std::string ReportStarterOption::title() const {
    if (template_) return template_->title.empty() ? template_->name : template_->title;
    if (style_) return style_->title.empty() ? style_->name : style_->title;
    return "Custom HTML report";
}

std::string ReportStarterOption::description() const {
    if (template_) {
        return template_->description.empty() ? "Your saved template, copied complete with its layout and wording."
                                              : template_->description;
    }
    if (style_) {
        return style_->description.empty() ? "Standard section structure for this kind of report." : style_->description;
    }
    return "No template or fixed chapter structure. Generate the HTML report your request calls for.";
}

std::string ReportStarterOption::kindTag() const {
    switch (kind()) {
        case Kind::savedTemplate: return "Saved template";
        case Kind::builtInStyle: return "Built-in";
        // Blank leaves the switch and gets the return below, so every path returns a value. With
        // no default case, compilers can warn when a new kind is not handled.
        case Kind::blank: break;
    }
    return "Custom";
}

std::optional<int> ReportStarterOption::sectionCount() const {
    std::size_t count = 0;
    if (template_) {
        count = template_->sections.size();
    } else if (style_) {
        count = style_->sections.size();
    }
    // Zero covers both the blank option, which has no list to count, and a template or style with
    // an empty list. A card then shows no count tag where it would otherwise read "0 sections".
    if (count < 1) return std::nullopt;
    return static_cast<int>(count);
}

std::string reportSectionCountText(int count) {
    return count == 1 ? std::string("1 section") : std::to_string(count) + " sections";
}

// Each entry is copied, so the inputs stay intact and the options do not depend on them. Two
// templates and five styles give eight options with the blank one at index 7; two empty lists
// still give the blank one.
std::vector<ReportStarterOption> reportStarterOptions(const std::vector<ReportTemplate>& templates,
                                                      const std::vector<ReportStyle>& styles) {
    std::vector<ReportStarterOption> options;
    options.reserve(templates.size() + styles.size() + 1);
    for (const ReportTemplate& reportTemplate : templates) options.push_back(ReportStarterOption::fromTemplate(reportTemplate));
    for (const ReportStyle& style : styles) options.push_back(ReportStarterOption::fromStyle(style));
    options.push_back(ReportStarterOption::blank());
    return options;
}

const engine::FutureProvider<std::vector<ReportStarterOption>> reportStarterOptionsProvider =
    engine::futureProvider("reportStarterOptionsProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<ReportStarterOption>> {
                               // Both requests go out before either is awaited.
                               engine::Future<std::vector<ReportTemplate>> templates =
                                   ref.watch(reportTemplatesProvider.future());
                               engine::Future<std::vector<ReportStyle>> styles =
                                   ref.watch(systemReportStylesProvider.future());
                               // As both requests are already running, the wait is about as long
                               // as the slower one, not the sum of the two. The order of these
                               // awaits has no effect on the order of the options.
                               std::vector<ReportTemplate> saved = co_await templates;
                               std::vector<ReportStyle> system = co_await styles;
                               co_return reportStarterOptions(saved, system);
                           })
        .autoDispose()
        .userScoped();

}  // namespace quillory
