// Gantt: the document's rows made schedule rows, linked by id, drawn by the
// chart over the document's working calendar.

#include "vondi_common/models/line_item.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_readers.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <gtkmm/label.h>

#include <unordered_map>

namespace vondi::remote_ui {

// Compares without regard to case, and an absent or unknown word falls through to TASK: "Phase"
// gives GROUP, "review" gives TASK.
std::string ganttLineItemType(const std::optional<std::string>& kind) {
    std::string word = kind.value_or("");
    // tolower is undefined for a negative char, so each byte of a UTF-8 word is made unsigned
    // first.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "phase" || word == "group" || word == "summary") return "GROUP";
    if (word == "milestone") return "MILESTONE";
    return "TASK";
}

// Fills only what the row's own element says; parent, children and dependencies need all the rows
// and come from linkGanttRows. A row without an id is named by its index, so the third one becomes
// row-2 and other rows can refer to it by that.
LineItemPtr ganttRow(const RemoteUiDataSource& source, std::size_t i, const GanttKeys& keys) {
    auto row = std::make_shared<LineItem>(source.text({"data", i, "id"}).value_or("row-" + std::to_string(i)));
    row->name = source.text({"data", i, keys.label});
    row->timeStart = parseCalendarDate(source.text({"data", i, keys.start}));
    row->timeEnd = parseCalendarDate(source.text({"data", i, keys.end}));
    row->lineItemType = ganttLineItemType(source.text({"data", i, keys.kind}));
    return row;
}

// Call it once all rows are made, so that a row can name a parent that comes later in the data.
// rows[j] must be the row of data element j, because the references are read from the source by
// position.
void linkGanttRows(const std::vector<LineItemPtr>& rows, const RemoteUiDataSource& source, const GanttKeys& keys) {
    std::unordered_map<std::string, LineItemPtr> byId;
    // With duplicate ids the last row takes the entry; the earlier ones stay in the chart, but no
    // reference leads to them.
    for (const LineItemPtr& row : rows) byId[row->id] = row;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        const LineItemPtr& row = rows[j];
        if (const auto parentId = source.text({"data", j, keys.parent})) {
            const auto found = byId.find(*parentId);
            if (found != byId.end() && found->second != row) {
                row->parentLineItem = found->second;
                // Children are appended in data order, so siblings keep the order of the document.
                found->second->childLineItems.push_back(row);
            }
        }
        std::vector<LineItemPtr> dependencies;
        for (std::size_t k = 0, n = source.length({"data", j, keys.dependsOn}); k < n; ++k) {
            const auto id = source.text({"data", j, keys.dependsOn, k});
            if (!id) continue;
            const auto found = byId.find(*id);
            if (found != byId.end() && found->second != row) dependencies.push_back(found->second);
        }
        // When no id resolved, the field keeps the value the row was made with instead of being
        // given an empty list.
        if (!dependencies.empty()) row->dependencyLineItems = std::move(dependencies);
    }
}

// at is the path of the calendar map itself; both lists are looked up one step below it.
std::optional<GanttCalendar> GanttCalendar::read(const RemoteUiDataSource& source, const RemoteUiPath& at) {
    RemoteUiPath days = at, dates = at;
    days.emplace_back("workingDays");
    dates.emplace_back("nonWorkingDates");
    const std::size_t dayCount = source.length(days), dateCount = source.length(dates);
    if (dayCount == 0 && dateCount == 0) return std::nullopt;
    GanttCalendar calendar;
    for (std::size_t i = 0; i < dayCount; ++i) {
        RemoteUiPath path = days;
        path.emplace_back(i);
        if (const auto day = source.integer(path)) calendar.workingDays.insert(static_cast<int>(*day));
    }
    // Reached when the document lists only dates, or when none of its days reads as an integer.
    // Monday to Friday then apply; with an empty set nonWorkReason would call every weekday
    // non-working.
    if (calendar.workingDays.empty()) calendar.workingDays = {1, 2, 3, 4, 5};
    for (std::size_t i = 0; i < dateCount; ++i) {
        RemoteUiPath entry = dates;
        entry.emplace_back(i);
        const auto field = [&](const char* key) {
            RemoteUiPath path = entry;
            path.emplace_back(key);
            return source.text(path);
        };
        const std::optional<DateTime> date = parseCalendarDate(field("date"));
        // An entry whose date cannot be read is skipped, and the rest of the list still counts.
        if (!date) continue;
        const std::string kind = field("kind").value_or("");
        NonWorkReason reason;
        // An absent kind, or one that is neither holiday nor shutdown, counts as weekend.
        reason.kind = kind == "holiday" ? NonWorkKind::holiday
                      : kind == "shutdown" ? NonWorkKind::shutdown
                                           : NonWorkKind::weekend;
        reason.text = field("name").value_or("");
        // The key is written by the same formatter nonWorkReason looks days up with, so the two
        // must change together. When a date is listed twice, the later entry replaces the earlier
        // one.
        calendar.nonWorkingDates[formatCalendarDate(*date)] = std::move(reason);
    }
    return calendar;
}

std::optional<NonWorkReason> GanttCalendar::nonWorkReason(const DateTime& day) const {
    // Listed dates come before the weekday rule: a holiday on a working Monday is non-working, and
    // a listed Saturday gives its own reason and not "Weekend".
    if (const auto listed = nonWorkingDates.find(formatCalendarDate(day)); listed != nonWorkingDates.end())
        return listed->second;
    const int weekday = day.weekday();
    if (workingDays.count(weekday)) return std::nullopt;
    // The kind is weekend in both cases; only the text differs. A Wednesday left out of
    // workingDays reads "Non-working day", while days 6 and 7 read "Weekend".
    return NonWorkReason{NonWorkKind::weekend, weekday >= 6 ? "Weekend" : "Non-working day"};
}

RemoteUiBuilder ganttBuilder() {
    // The existing widget is ignored, so each build makes a new chart, or a new label when there
    // are no rows.
    return [](Gtk::Widget*, RemoteUiBuild& build) -> Gtk::Widget* {
        const RemoteUiDataSource& source = build.source();
        const AppThemeData& theme = build.theme();
        const std::size_t count = source.length({"data"});
        if (count == 0) {
            auto* label = Gtk::manage(
                new Gtk::Label(source.text({"emptyLabel"}).value_or("No scheduled work"), Gtk::ALIGN_START));
            label->set_name("gantt_empty");
            setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
            return label;
        }
        GanttKeys keys;
        // The document can rename the fields its rows are read from: with labelKey "title" a row's
        // name comes from its title field. A key it leaves out keeps the default from GanttKeys.
        keys.label = source.text({"labelKey"}).value_or(keys.label);
        keys.start = source.text({"startKey"}).value_or(keys.start);
        keys.end = source.text({"endKey"}).value_or(keys.end);
        keys.kind = source.text({"kindKey"}).value_or(keys.kind);
        keys.parent = source.text({"parentKey"}).value_or(keys.parent);
        keys.dependsOn = source.text({"dependsOnKey"}).value_or(keys.dependsOn);
        const std::string eventArgument = source.text({"eventArgument"}).value_or("itemId");
        const double rowHeight = documentLength(numberValue(source, {"rowHeight"})).value_or(38);
        std::vector<LineItemPtr> rows;
        rows.reserve(count);
        for (std::size_t i = 0; i < count; ++i) rows.push_back(ganttRow(source, i, keys));
        linkGanttRows(rows, source, keys);
        const std::optional<GanttCalendar> calendar = GanttCalendar::read(source, {"calendar"});
        // Without a usable height the box gets one row height for each row plus 60: 10 rows at 38
        // give 440. That sum has not been through documentLength, hence the outer min: 5000 rows
        // at 38 give 190060, cut to 100000.
        const double height = std::min(
            documentLength(numberValue(source, {"height"})).value_or(static_cast<double>(count) * rowHeight + 60),
            kMaxDocumentLength);

        GanttChartOptions options;
        options.fillHeight = true;
        options.showToolbar = false;
        options.showDateRangeSlider = false;
        options.rowHeight = rowHeight;
        options.foldSummaryRows = false;
        if (calendar) {
            // Both callbacks share one copy of the calendar, which lives as long as either of them
            // does; calendar itself ends with this build. Without a calendar neither callback is
            // set.
            auto shared = std::make_shared<const GanttCalendar>(*calendar);
            options.isNonWorkDay = [shared](const DateTime& day) { return shared->isNonWorkDay(day); };
            options.nonWorkReason = [shared](const DateTime& day) { return shared->nonWorkReason(day); };
        }
        GanttInteractions interactions;
        if (std::optional<RemoteUiHandler> handler = source.handler({"onOpen"})) {
            // The event carries the row's id, which is the index-made one, such as row-2, when the
            // document gave none.
            interactions.open = [handler = std::move(*handler), eventArgument](const LineItemPtr& row) {
                handler.fire({{eventArgument, RemoteUiValue(row->id)}});
            };
        }
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        column->set_name("Gantt");
        if (const auto title = source.text({"title"}); title && !title->empty()) {
            auto* text = Gtk::manage(new DocText(*title, {.style = theme.textTheme.titleSmall}));
            text->set_name("gantt_title");
            text->set_halign(Gtk::ALIGN_START);
            column->pack_start(*text, false, false);
        }
        auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        box->set_name("gantt_box");
        // -1 leaves the width to the layout; only the height is asked for.
        box->set_size_request(-1, static_cast<int>(height));
        box->pack_start(*Gtk::manage(new GanttChart(std::move(rows), std::move(interactions), std::move(options))),
                        true, true);
        column->pack_start(*box, false, false);
        return column;
    };
}

}  // namespace vondi::remote_ui
