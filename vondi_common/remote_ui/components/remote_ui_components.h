#pragma once

// The builders of the table, bar chart, image, image grid, annotated figure
// and gantt components, and the readers the gantt component turns its rows
// and working calendar with.

#include "vondi_common/remote_ui/remote_ui_widget_library.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/gantt/gantt_chart.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vondi::remote_ui {

RemoteUiBuilder tableBuilder();
// BarChart and CostBreakdown.
RemoteUiBuilder barChartBuilder();
RemoteUiBuilder imageBuilder();
// ImageGrid and DrawingGallery.
RemoteUiBuilder imageGridBuilder();
RemoteUiBuilder annotatedFigureBuilder();
RemoteUiBuilder ganttBuilder();

// Layout and text.
RemoteUiBuilder reportBuilder();
RemoteUiBuilder sectionBuilder();
RemoteUiBuilder columnBuilder();
RemoteUiBuilder rowBuilder();
RemoteUiBuilder textBuilder();
RemoteUiBuilder paragraphBuilder();
RemoteUiBuilder spacerBuilder();
// BulletList, or NumberedList when ordered.
RemoteUiBuilder itemListBuilder(bool ordered);
// Callout and StatusBanner.
RemoteUiBuilder calloutBuilder();
RemoteUiBuilder badgeBuilder();
RemoteUiBuilder codeBlockBuilder();
RemoteUiBuilder actionButtonBuilder();

// Records and fields.
struct RecordListPreset {
    std::string icon;
    std::string emptyLabel;
    std::string eventKey;
    int previewRows = 6;
};
// hidden: the list shows nothing (CitationList on the details surfaces).
RemoteUiBuilder recordListBuilder(std::string name, RecordListPreset preset, bool hidden = false);
enum class FieldFallback { none, keyValue, provenance, commercial };
RemoteUiBuilder fieldTableBuilder(std::string name, FieldFallback fallback);
RemoteUiBuilder commercialSummaryBuilder();
RemoteUiBuilder detailHeaderBuilder();
RemoteUiBuilder evidenceQualityBuilder();
RemoteUiBuilder provenanceBuilder();
RemoteUiBuilder metricBuilder();
RemoteUiBuilder metricGridBuilder();
// '0%', '0.0%', '0.00%': one or more of "0" and "." then "%".
bool isZeroPercent(std::string_view text);
// The evidence bar's colour for an unclamped score.
Argb evidenceColor(double score, Argb error);

// Tabs and collapsibles.
RemoteUiBuilder tabsBuilder();
// expandByDefault: when the document gives no initiallyExpanded.
RemoteUiBuilder collapsibleBuilder(bool expandByDefault);

// A length a document asks for: none (the default) when negative or not
// finite, and never above 100,000 units.
std::optional<double> documentLength(std::optional<double> value);
inline constexpr double kMaxDocumentLength = 100000;

// A bar's track and its fill, 6 units high with round ends.
class RemoteUiBarTrack : public Gtk::DrawingArea {
public:
    RemoteUiBarTrack(double fill, Argb color, Argb track);
    double fill() const { return fill_; }
    Argb color() const { return color_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    double fill_;
    Argb color_, track_;
};

// How far one bar is filled (0..1), for tests and the chart's own drawing.
double barFill(double amount, double largest);
// amount ÷ total × 100 rounded, halves away from zero; none unless both are above 0.
std::optional<long long> barShare(double amount, double total);

// The upper-case row type of a kind word.
std::string ganttLineItemType(const std::optional<std::string>& kind);

struct GanttKeys {
    std::string label = "name";
    std::string start = "timeStart";
    std::string end = "timeEnd";
    std::string kind = "kind";
    std::string parent = "parentId";
    std::string dependsOn = "dependsOn";
};
// The row of data element i.
LineItemPtr ganttRow(const RemoteUiDataSource& source, std::size_t i, const GanttKeys& keys);
// Parents, children and dependencies by id; unknown ids and self references ignored.
void linkGanttRows(const std::vector<LineItemPtr>& rows, const RemoteUiDataSource& source, const GanttKeys& keys);

class GanttCalendar {
public:
    // 1 (Monday) to 7 (Sunday).
    std::set<int> workingDays;
    // yyyy-MM-dd to the reason.
    std::map<std::string, NonWorkReason> nonWorkingDates;

    // None when both of the calendar's lists are empty or absent.
    static std::optional<GanttCalendar> read(const RemoteUiDataSource& source, const RemoteUiPath& at);
    std::optional<NonWorkReason> nonWorkReason(const DateTime& day) const;
    bool isNonWorkDay(const DateTime& day) const { return nonWorkReason(day).has_value(); }
};

}  // namespace vondi::remote_ui
