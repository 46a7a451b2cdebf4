#include "vondi_common/remote_ui/remote_ui_widget_library.h"

#include "vondi_common/remote_ui/components/remote_ui_components.h"

#include <gtkmm/box.h>
#include <gtkmm/separator.h>

namespace vondi {

RemoteUiRenderConfig RemoteUiRenderConfig::forSurface(std::string_view surface) {
    const bool details = surface == "lineItem.details" || surface == "damageItem.details";
    return {details, details};
}

RemoteUiBuilder remoteUiPlaceholder(std::string name) {
    return [name = std::move(name)](Gtk::Widget* existing, RemoteUiBuild&) -> Gtk::Widget* {
        if (existing) return existing;
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->set_name(name);
        return box;
    };
}

RemoteUiWidgetLibrary createWidgetLibrary(const RemoteUiRenderConfig& config) {
    (void)config;  // read by the builders of Collapsible and CitationList
    static const char* const names[] = {
        "Report", "Section", "Column", "Row", "Text", "Paragraph", "Spacer", "Divider", "BulletList", "NumberedList",
        "Callout", "StatusBanner", "Badge", "CodeBlock", "Collapsible", "Tabs", "ActionButton", "MetricGrid",
        "Metric", "Table", "RecordList", "FieldTable", "BarChart", "Image", "ImageGrid", "AnnotatedFigure",
        "Provenance", "Gantt", "CostBreakdown", "EvidenceQuality", "DetailHeader", "CommercialSummary",
        "ProvenancePanel", "KeyValueTable", "LineItemTable", "ReviewTaskList", "DrawingGallery", "DamageList",
        "CitationList", "MeasurementList", "RelationshipList", "ComplianceList"};
    RemoteUiWidgetLibrary library;
    for (const char* name : names) {
        const std::string_view component(name);
        if (component == "Table") {
            library.emplace_back(name, remote_ui::tableBuilder());
        } else if (component == "BarChart" || component == "CostBreakdown") {
            library.emplace_back(name, remote_ui::barChartBuilder());
        } else if (component == "Image") {
            library.emplace_back(name, remote_ui::imageBuilder());
        } else if (component == "ImageGrid" || component == "DrawingGallery") {
            library.emplace_back(name, remote_ui::imageGridBuilder());
        } else if (component == "AnnotatedFigure") {
            library.emplace_back(name, remote_ui::annotatedFigureBuilder());
        } else if (component == "Gantt") {
            library.emplace_back(name, remote_ui::ganttBuilder());
        } else if (component == "Divider") {
            library.emplace_back(name, [](Gtk::Widget* existing, RemoteUiBuild&) -> Gtk::Widget* {
                if (existing) return existing;
                auto* rule = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
                rule->set_name("Divider");
                return rule;
            });
        } else {
            library.emplace_back(name, remoteUiPlaceholder(name));
        }
    }
    return library;
}

std::vector<std::string> remoteUiComponentNames(const RemoteUiWidgetLibrary& library) {
    std::vector<std::string> names;
    names.reserve(library.size());
    for (const auto& [name, builder] : library) names.push_back(name);
    return names;
}

}  // namespace vondi
