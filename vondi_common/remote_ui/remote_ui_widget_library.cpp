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

namespace {

// The record list presets: icon, empty label, event key and preview rows.
const remote_ui::RecordListPreset* recordPreset(std::string_view component) {
    static const std::pair<std::string_view, remote_ui::RecordListPreset> presets[] = {
        {"RecordList", {"circleDot", "No records", "itemId", 6}},
        {"LineItemTable", {"listTree", "No line items", "itemId", 6}},
        {"ReviewTaskList", {"clipboardCheck", "No review tasks", "taskId", 5}},
        {"DamageList", {"triangleAlert", "No damage items", "itemId", 6}},
        {"CitationList", {"bookOpenCheck", "No citations", "citationId", 6}},
        {"MeasurementList", {"ruler", "No measurements", "measurementId", 6}},
        {"RelationshipList", {"network", "No related items", "itemId", 6}},
        {"ComplianceList", {"shieldCheck", "No compliance records", "complianceId", 6}}};
    for (const auto& [name, preset] : presets) {
        if (name == component) return &preset;
    }
    return nullptr;
}

}  // namespace

RemoteUiWidgetLibrary createWidgetLibrary(const RemoteUiRenderConfig& config) {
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
        if (component == "Report") {
            library.emplace_back(name, remote_ui::reportBuilder());
        } else if (component == "Section") {
            library.emplace_back(name, remote_ui::sectionBuilder());
        } else if (component == "Column") {
            library.emplace_back(name, remote_ui::columnBuilder());
        } else if (component == "Row") {
            library.emplace_back(name, remote_ui::rowBuilder());
        } else if (component == "Text") {
            library.emplace_back(name, remote_ui::textBuilder());
        } else if (component == "Paragraph") {
            library.emplace_back(name, remote_ui::paragraphBuilder());
        } else if (component == "Spacer") {
            library.emplace_back(name, remote_ui::spacerBuilder());
        } else if (component == "BulletList" || component == "NumberedList") {
            library.emplace_back(name, remote_ui::itemListBuilder(component == "NumberedList"));
        } else if (component == "Callout" || component == "StatusBanner") {
            library.emplace_back(name, remote_ui::calloutBuilder());
        } else if (component == "Badge") {
            library.emplace_back(name, remote_ui::badgeBuilder());
        } else if (component == "CodeBlock") {
            library.emplace_back(name, remote_ui::codeBlockBuilder());
        } else if (component == "Collapsible") {
            library.emplace_back(name, remote_ui::collapsibleBuilder(config.expandCollapsibles));
        } else if (component == "Tabs") {
            library.emplace_back(name, remote_ui::tabsBuilder());
        } else if (component == "ActionButton") {
            library.emplace_back(name, remote_ui::actionButtonBuilder());
        } else if (component == "MetricGrid") {
            library.emplace_back(name, remote_ui::metricGridBuilder());
        } else if (component == "Metric") {
            library.emplace_back(name, remote_ui::metricBuilder());
        } else if (const remote_ui::RecordListPreset* preset = recordPreset(component)) {
            library.emplace_back(name, remote_ui::recordListBuilder(
                                           name, *preset, component == "CitationList" && config.hideCitationLists));
        } else if (component == "FieldTable") {
            library.emplace_back(name, remote_ui::fieldTableBuilder(name, remote_ui::FieldFallback::none));
        } else if (component == "KeyValueTable") {
            library.emplace_back(name, remote_ui::fieldTableBuilder(name, remote_ui::FieldFallback::keyValue));
        } else if (component == "ProvenancePanel") {
            library.emplace_back(name, remote_ui::fieldTableBuilder(name, remote_ui::FieldFallback::provenance));
        } else if (component == "CommercialSummary") {
            library.emplace_back(name, remote_ui::commercialSummaryBuilder());
        } else if (component == "DetailHeader") {
            library.emplace_back(name, remote_ui::detailHeaderBuilder());
        } else if (component == "EvidenceQuality") {
            library.emplace_back(name, remote_ui::evidenceQualityBuilder());
        } else if (component == "Provenance") {
            library.emplace_back(name, remote_ui::provenanceBuilder());
        } else if (component == "Table") {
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
