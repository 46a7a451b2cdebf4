#include "vondi_common/widgets/gantt/gantt_chart.h"

#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/errors.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace vondi {

namespace {

void setColor(const Cairo::RefPtr<Cairo::Context>& cr, Argb color, double alpha = 1) {
    setSourceArgb(cr->cobj(), color, alpha);
}

std::string upper(const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

DateTime dayOf(const DateTime& time) {
    const DateTime::Day day = time.toLocal().calendarDay();
    return DateTime::local(day.year, day.month, day.day);
}

// Local midnight days after day, or none past either end of the calendar.
std::optional<DateTime> dayAfter(const DateTime& day, int days) {
    const DateTime::Day d = day.calendarDay();
    try {
        return DateTime::local(d.year, d.month, d.day + days);
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

constexpr int kMaxDays = 3660;  // ten years: a hostile range cannot make the grid endless

}  // namespace

GanttChart::GanttChart(std::vector<LineItemPtr> rows, GanttInteractions interactions, GanttChartOptions options)
    : rows_(std::move(rows)), interactions_(std::move(interactions)), options_(std::move(options)) {
    set_name("gantt_chart");
    set_can_focus(true);
    set_has_tooltip(true);
    signal_query_tooltip().connect(sigc::mem_fun(*this, &GanttChart::queryTooltip), false);
    add_events(Gdk::BUTTON_PRESS_MASK | Gdk::KEY_PRESS_MASK);
    listRows();
    std::optional<DateTime> first, last;
    for (const LineItemPtr& row : rows_) {
        for (const auto& time : {row->timeStart, row->timeEnd}) {
            if (!time) continue;
            const DateTime day = dayOf(*time);
            if (!first || day < *first) first = day;
            if (!last || day > *last) last = day;
        }
    }
    if (first) {
        // A day of margin each side, so the first and last bars do not touch the edges
        // (where the calendar has one: a document may give its first or last day).
        firstDay_ = dayAfter(*first, -1).value_or(*first);
        const std::int64_t days = calendarDaysBetween(*firstDay_, *last) + (dayAfter(*last, 1) ? 2 : 1);
        dayCount_ = static_cast<int>(std::min<std::int64_t>(days, kMaxDays));
    }
    // Filling the given height, the chart asks for none of its own.
    if (!options_.fillHeight)
        set_size_request(-1, static_cast<int>(std::min(kHeaderHeight + listed_.size() * options_.rowHeight, 100000.0)));
}

GanttChart::~GanttChart() {
    // Parents and children point at one another: let go of both sides.
    for (const LineItemPtr& row : rows_) {
        row->parentLineItem.reset();
        row->childLineItems.clear();
        row->dependencyLineItems.clear();
    }
}

void GanttChart::listRows() {
    std::unordered_set<const LineItem*> known;
    for (const LineItemPtr& row : rows_) known.insert(row.get());
    std::unordered_set<const LineItem*> listed;
    // Depth first with a stack of its own: a chain of parents as long as the document makes it
    // cannot run out of call stack.
    const auto visit = [&](const LineItemPtr& root) {
        std::vector<std::pair<LineItemPtr, int>> stack{{root, 0}};
        while (!stack.empty()) {
            auto [row, depth] = std::move(stack.back());
            stack.pop_back();
            if (!listed.insert(row.get()).second) continue;
            listed_.push_back({row, depth});
            for (auto child = row->childLineItems.rbegin(); child != row->childLineItems.rend(); ++child)
                if (known.count(child->get()) && !listed.count(child->get())) stack.emplace_back(*child, depth + 1);
        }
    };
    for (const LineItemPtr& row : rows_)
        if (!row->parentLineItem || !known.count(row->parentLineItem.get())) visit(row);
    // Rows whose parents form a cycle have no root: list each cycle from its first row.
    for (const LineItemPtr& row : rows_) visit(row);
}

double GanttChart::dayWidth(double width) const {
    if (dayCount_ <= 0) return 0;
    return std::clamp((width - kLabelWidth) / dayCount_, 2.0, 48.0);
}

std::optional<int> GanttChart::dayIndex(const std::optional<DateTime>& day) const {
    if (!day || !firstDay_) return std::nullopt;
    return static_cast<int>(std::clamp<std::int64_t>(calendarDaysBetween(*firstDay_, dayOf(*day)), -1, kMaxDays));
}

DateTime GanttChart::dayAt(int index) const {
    const DateTime::Day d = firstDay_->calendarDay();
    return DateTime::local(d.year, d.month, d.day + index);
}

int GanttChart::rowAt(double y) const {
    if (y < kHeaderHeight || options_.rowHeight <= 0) return -1;
    const auto i = static_cast<std::size_t>((y - kHeaderHeight) / options_.rowHeight);
    return i < listed_.size() ? static_cast<int>(i) : -1;
}

std::optional<NonWorkReason> GanttChart::reasonAt(double x) const {
    const double dw = dayWidth(get_allocated_width());
    if (!firstDay_ || dw <= 0 || x < kLabelWidth) return std::nullopt;
    const int index = static_cast<int>((x - kLabelWidth) / dw);
    if (index >= dayCount_) return std::nullopt;
    const DateTime day = dayAt(index);
    if (!options_.isNonWorkDay || !options_.isNonWorkDay(day)) return std::nullopt;
    if (options_.nonWorkReason) return options_.nonWorkReason(day);
    return NonWorkReason{};
}

void GanttChart::selectRow(int index) {
    selected_ = index >= 0 && index < static_cast<int>(listed_.size()) ? index : -1;
    queue_draw();
}

void GanttChart::openRow(int index) {
    if (!interactions_.open || index < 0 || index >= static_cast<int>(listed_.size())) return;
    interactions_.open(listed_[index].item);
}

bool GanttChart::on_button_press_event(GdkEventButton* event) {
    if (event->button != 1) return false;
    const int row = rowAt(event->y);
    if (event->type == GDK_2BUTTON_PRESS) {
        openRow(row);
        return true;
    }
    if (event->type != GDK_BUTTON_PRESS) return true;
    grab_focus();
    selectRow(row);
    return true;
}

bool GanttChart::on_key_press_event(GdkEventKey* event) {
    const int count = static_cast<int>(listed_.size());
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            openRow(selected_);
            return selected_ >= 0;
        case GDK_KEY_Down:
            if (count) selectRow(std::min(selected_ + 1, count - 1));
            return true;
        case GDK_KEY_Up:
            if (count) selectRow(std::max(selected_ - 1, 0));
            return true;
        default:
            return false;
    }
}

bool GanttChart::queryTooltip(int x, int y, bool, const Glib::RefPtr<Gtk::Tooltip>& tooltip) {
    if (y < kHeaderHeight) return false;
    const std::optional<NonWorkReason> reason = reasonAt(x);
    if (!reason || reason->text.empty()) return false;
    tooltip->set_text(reason->text);
    return true;
}

bool GanttChart::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paint(cr, get_allocated_width(), get_allocated_height());
    return true;
}

void GanttChart::paint(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
    ++paints_;
    const AppThemeData& theme = appThemeOf(*this);
    const ColorScheme& colors = theme.colorScheme;
    const double rh = options_.rowHeight;
    double clipLeft, clipTop, clipRight, clipBottom;
    cr->get_clip_extents(clipLeft, clipTop, clipRight, clipBottom);
    clipBottom = std::min(clipBottom, height);

    setColor(cr, colors.surface);
    cr->paint();
    const double dw = dayWidth(width);
    const int firstRow = std::max(0, static_cast<int>((clipTop - kHeaderHeight) / std::max(rh, 1.0)));
    const int lastRow = std::min(static_cast<int>(listed_.size()),
                                 static_cast<int>((clipBottom - kHeaderHeight) / std::max(rh, 1.0)) + 1);

    // Shaded days and the day header.
    if (firstDay_ && dw > 0) {
        const int firstCol = std::max(0, static_cast<int>((clipLeft - kLabelWidth) / dw));
        const int lastCol = std::min(dayCount_, static_cast<int>((clipRight - kLabelWidth) / dw) + 1);
        for (int i = firstCol; i < lastCol; ++i) {
            const DateTime day = dayAt(i);
            const double x = kLabelWidth + i * dw;
            if (options_.isNonWorkDay && options_.isNonWorkDay(day)) {
                std::optional<NonWorkReason> reason;
                if (options_.nonWorkReason) reason = options_.nonWorkReason(day);
                const bool holiday = reason && reason->kind != NonWorkKind::weekend;
                setColor(cr, holiday ? colors.tertiaryContainer : colors.surfaceContainerHighest, 0.7);
                cr->rectangle(x, kHeaderHeight, dw, height - kHeaderHeight);
                cr->fill();
            }
            if (day.day() == 1 || (dw >= 16 && day.weekday() == 1) || (dw < 16 && i % 7 == 1)) {
                setColor(cr, colors.outlineVariant);
                cr->rectangle(x, 0, 1, kHeaderHeight);
                cr->fill();
                setColor(cr, colors.onSurfaceVariant);
                cr->set_font_size(11);
                cr->move_to(x + 3, 16);
                cr->show_text(formatCalendarDate(day).substr(5));
            }
        }
    }

    // Row rules, labels and bars.
    std::unordered_map<const LineItem*, int> rowIndex;
    for (std::size_t i = 0; i < listed_.size(); ++i) rowIndex.emplace(listed_[i].item.get(), static_cast<int>(i));
    const auto span = [&](const LineItem& row) -> std::optional<std::pair<double, double>> {
        const std::optional<int> start = dayIndex(row.timeStart);
        const std::optional<int> end = dayIndex(row.timeEnd ? row.timeEnd : row.timeStart);
        if (!start || !end) return std::nullopt;
        return std::pair{kLabelWidth + *start * dw, kLabelWidth + (std::max(*start, *end) + 1) * dw};
    };
    cr->set_font_size(13);
    for (int i = firstRow; i < lastRow; ++i) {
        const ListedRow& listed = listed_[i];
        const LineItem& row = *listed.item;
        const double top = kHeaderHeight + i * rh;
        if (i == selected_) {
            setColor(cr, colors.primary, 0.12);
            cr->rectangle(0, top, width, rh);
            cr->fill();
        }
        setColor(cr, colors.outlineVariant);
        cr->rectangle(0, top + rh - 1, width, 1);
        cr->fill();
        const std::string type = upper(row.lineItemType);
        cr->save();
        cr->rectangle(0, top, kLabelWidth - 8, rh);
        cr->clip();
        setColor(cr, type == "GROUP" ? colors.onSurface : colors.onSurfaceVariant);
        cr->select_font_face("sans-serif", Cairo::FONT_SLANT_NORMAL,
                             type == "GROUP" ? Cairo::FONT_WEIGHT_BOLD : Cairo::FONT_WEIGHT_NORMAL);
        cr->move_to(12 + listed.depth * 16, top + rh / 2 + 4);
        cr->show_text(row.name.value_or(""));
        cr->restore();
        const auto bar = span(row);
        if (!bar) continue;
        const double mid = top + rh / 2;
        if (type == "MILESTONE") {
            const double r = std::min(rh * 0.3, 9.0);
            setColor(cr, colors.tertiary);
            cr->move_to(bar->first, mid - r);
            cr->line_to(bar->first + r, mid);
            cr->line_to(bar->first, mid + r);
            cr->line_to(bar->first - r, mid);
            cr->close_path();
            cr->fill();
        } else if (type == "GROUP") {
            // A group spans its children when they have dates.
            double left = bar->first, right = bar->second;
            for (const LineItemPtr& child : row.childLineItems)
                if (const auto c = span(*child)) left = std::min(left, c->first), right = std::max(right, c->second);
            setColor(cr, colors.onSurface, 0.75);
            cr->rectangle(left, mid - 4, right - left, 8);
            cr->fill();
        } else {
            setColor(cr, colors.primary);
            const double h = std::min(rh * 0.5, 18.0);
            cr->rectangle(bar->first, mid - h / 2, std::max(bar->second - bar->first, 2.0), h);
            cr->fill();
        }
    }

    // Dependency arrows: from the end of what a row depends on to its start.
    setColor(cr, colors.outline);
    cr->set_line_width(1.2);
    for (int i = 0; i < static_cast<int>(listed_.size()); ++i) {
        const LineItem& row = *listed_[i].item;
        if (row.dependencyLineItems.empty()) continue;
        const auto to = span(row);
        if (!to) continue;
        for (const LineItemPtr& dependency : row.dependencyLineItems) {
            const auto found = rowIndex.find(dependency.get());
            if (found == rowIndex.end()) continue;
            const int j = found->second;
            if (std::max(i, j) < firstRow || std::min(i, j) >= lastRow) continue;
            const auto from = span(*dependency);
            if (!from) continue;
            const double y0 = kHeaderHeight + j * rh + rh / 2, y1 = kHeaderHeight + i * rh + rh / 2;
            const double x0 = from->second, x1 = to->first;
            cr->move_to(x0, y0);
            cr->line_to(x0 + 6, y0);
            cr->line_to(x0 + 6, y1);
            cr->line_to(x1, y1);
            cr->stroke();
            cr->move_to(x1, y1);
            cr->line_to(x1 - 5, y1 - 4);
            cr->line_to(x1 - 5, y1 + 4);
            cr->close_path();
            cr->fill();
        }
    }
    setColor(cr, colors.outlineVariant);
    cr->rectangle(kLabelWidth - 1, 0, 1, height);
    cr->rectangle(0, kHeaderHeight - 1, width, 1);
    cr->fill();
}

}  // namespace vondi
