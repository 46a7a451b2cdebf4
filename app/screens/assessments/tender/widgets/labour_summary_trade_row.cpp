/*
 * Builds the widgets that make up the labour table: the caption line, a trade's own line, the
 * details of an open trade, one line per task and the button for listing more tasks. Each is a
 * separate widget, so a list can hold them as separate rows. They take figures, texts and
 * callbacks when they are made, and taps go back to the caller through those callbacks. TradeRow
 * can also be altered in place, through setExpanded, which swaps its chevron and divider. The
 * caption line and the wide trade line use the same column and chevron widths, which keeps figures
 * under their captions.
 */
#include "app/screens/assessments/tender/widgets/labour_summary_trade_row.h"

#include "app/screens/assessments/tender/widgets/labour_summary_widgets.h"
#include "app/screens/assessments/tender/widgets/pane_kit.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <glibmm/ustring.h>
#include <gtkmm/button.h>
#include <gtkmm/expander.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

#include <cmath>

namespace quillory {

using vondi::AppThemeData;

namespace {

constexpr char32_t kChevronDownGlyph = 0xE06D;  // chevron-down
constexpr char32_t kChevronUpGlyph = 0xE070;    // chevron-up
constexpr char32_t kTaskGlyph = 0xE1B1;         // wrench
constexpr char32_t kNotInHoursGlyph = 0xE193;        // triangle-alert

// The table's columns: trade, hours, person-days, rate, cost, share.
constexpr int kFlex[] = {4, 2, 2, 2, 2, 3};
// Multiplied by kFlex, this makes the columns ask for 160, 80, 80, 80, 80 and 120, which is 600 in
// total before the chevron.
constexpr int kFlexUnit = 40;
// Used by the chevron and by the empty gap at the end of the caption line; the two must stay equal
// or the captions shift against the figures.
constexpr int kChevronWidth = 16;

// Cells share the width by their flex: each asks for its part and expands as much.
void flexCell(Gtk::Box& line, Gtk::Widget& cell, int flex) {
    // The request is a minimum, not a fixed width: a cell whose content needs more still grows
    // beyond it.
    cell.set_size_request(flex * kFlexUnit, -1);
    line.pack_start(cell, true, true);
}

Gtk::Widget* figure(const AppThemeData& theme, const std::string& text, const std::string& key = {}) {
    auto* label = labourLabel(text, {});
    if (!key.empty()) engine::ui::setTestKey(*label, key);
    // Figures sit at the right edge of their cell, as the captions of all columns but the first
    // do.
    label->set_xalign(1);
    vondi::setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurface, true);
    return label;
}

Gtk::Widget* nameCell(const AppThemeData& theme, const TradeRollup& rollup, vondi::Argb colour) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    box->pack_start(*Gtk::manage(new PaneSwatch(colour, 8)), false, false);
    auto* name = labourLabel(humanize(rollup.key), "labour_trade_name");
    labourOneLine(*name);
    vondi::setLabelTextStyle(*name, theme.textTheme.titleSmall.withWeight(600), theme.colorScheme.onSurface);
    box->pack_start(*name, true, true);
    return box;
}

Gtk::Widget* miniBar(const TradeRollup& rollup, vondi::Argb colour) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_size_request(64, -1);
    // Centring lets the thin bar keep its own height instead of being stretched over the height of
    // the line.
    box->set_valign(Gtk::ALIGN_CENTER);
    box->pack_start(*Gtk::manage(new ProportionBar({{.share = rollup.costShare, .color = colour}}, 4)), false, false);
    return box;
}

Gtk::Widget* chevron(const AppThemeData& theme, bool expanded) {
    auto* icon = vondi::docIcon(expanded ? kChevronUpGlyph : kChevronDownGlyph, 16, theme.colorScheme.onSurfaceVariant);
    icon->set_size_request(kChevronWidth, -1);
    return icon;
}

Gtk::Widget* legend(const AppThemeData& theme, vondi::Argb colour, const std::string& text, const std::string& name) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    box->pack_start(*Gtk::manage(new PaneSwatch(colour, 8)), false, false);
    auto* label = labourLabel(text, name);
    vondi::setLabelTextStyle(*label, theme.textTheme.labelSmall, theme.colorScheme.onSurfaceVariant);
    box->pack_start(*label, false, false);
    return box;
}

Gtk::FlowBox* wrapping(int spacing, int runSpacing) {
    auto* flow = Gtk::manage(new Gtk::FlowBox());
    // The children are only displayed or tapped, never chosen, so the flow box must not mark them
    // as selected.
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(spacing);
    flow->set_row_spacing(runSpacing);
    flow->set_homogeneous(false);
    // A flow box starts a new line after seven children by default, even where there is room. The
    // higher limit leaves the wrapping to the width.
    flow->set_max_children_per_line(32);
    return flow;
}

void addToFlow(Gtk::FlowBox& flow, Gtk::Widget& child) {
    // Adding wraps the child in a GtkFlowBoxChild, and that wrapper is what get_parent returns
    // below, so the order of the two steps matters.
    flow.add(child);
    // The flow box's own child takes no focus and no tap: the chip does.
    if (auto* holder = child.get_parent()) holder->set_can_focus(false);
}

// Keys that name one trade or task are test keys, not widget names: a name is the
// widget's style node id, and rows built side by side then share their styles.
Gtk::Label* labourKeyedLabel(const std::string& text, const std::string& key) {
    auto* label = labourLabel(text, {});
    engine::ui::setTestKey(*label, key);
    return label;
}

// A trade without hours gets empty segments rather than a division by zero.
double shareOf(double part, double whole) { return whole == 0 ? 0 : part / whole; }

}  // namespace

LabourTableHeader::LabourTableHeader(const AppThemeData& theme) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
    set_name("labour_table_header");
    // The same padding as on the line inside TradeRow, so both start and end at the same place.
    labourPad(*this, 12, 8, 12, 8);
    static const char* const captions[] = {"Trade", "Hours", "Person-days", "Avg rate", "Cost", "Share"};
    const auto style = theme.textTheme.labelSmall.withLetterSpacing(0.5);
    for (std::size_t i = 0; i < std::size(captions); ++i) {
        auto* label = labourLabel(Glib::ustring(captions[i]).uppercase(), "labour_header_cell");
        label->set_xalign(i == 0 ? 0 : 1);
        vondi::setLabelTextStyle(*label, style, theme.colorScheme.onSurfaceVariant);
        flexCell(*this, *label, kFlex[i]);
    }
    // Stands in for the chevron, which has no caption of its own. Without it the expanding
    // captions would spread over that width too and no longer match the rows.
    auto* gap = Gtk::manage(new Gtk::Box());
    gap->set_size_request(kChevronWidth, -1);
    pack_start(*gap, false, false);
}

// in.rollup must not be null, as it is read at once. The figures are turned into texts and bar
// shares here, so new data needs a new row or a rebuilt one; setExpanded refreshes none of them.
TradeRow::TradeRow(const AppThemeData& theme, TradeRowInputs in) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    const TradeRollup& rollup = *in.rollup;
    const std::string index = std::to_string(in.index);
    // The swatch beside the name and the small share bar both take this colour, so the slot passed
    // in decides how the trade is recognised.
    const vondi::Argb colour = paneShareColour(theme.colorScheme, vondi::semanticColors(theme), in.slot);
    const std::string share = labourShareText(rollup.costShare);
    const std::string rate = labourRateText(rollup.cost, rollup.hours);

    auto* area = Gtk::manage(new vondi::DocTapArea(in.onToggle));
    engine::ui::setTestKey(*area, "labour_group_toggle_" + index);
    // Wide, the line is one row of six cells and a chevron. Narrow, it stacks two rows: name and
    // cost above, the remaining figures and the share below. The choice is made once, here.
    auto* line = Gtk::manage(new Gtk::Box(in.wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL,
                                          in.wide ? 0 : 4));
    labourPad(*line, 12, 8, 12, 8);
    if (in.wide) {
        flexCell(*line, *nameCell(theme, rollup, colour), kFlex[0]);
        flexCell(*line, *figure(theme, labourHoursText(rollup.hours)), kFlex[1]);
        flexCell(*line, *figure(theme, formatPaneNumber(rollup.personDays), "labour_group_days_" + index), kFlex[2]);
        flexCell(*line, *figure(theme, rate), kFlex[3]);
        flexCell(*line, *figure(theme, in.money(rollup.cost), "labour_group_cost_" + index), kFlex[4]);
        auto* shareCell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        shareCell->set_margin_start(12);
        shareCell->set_halign(Gtk::ALIGN_END);
        shareCell->pack_start(*miniBar(rollup, colour), false, false);
        auto* shareText = labourKeyedLabel(share, "labour_group_share_" + index);
        vondi::setLabelTextStyle(*shareText, theme.textTheme.bodySmall, theme.colorScheme.onSurface);
        shareCell->pack_start(*shareText, false, false);
        flexCell(*line, *shareCell, kFlex[5]);
        // An empty holder with a fixed place in the line, so setExpanded can exchange the icon
        // without touching the cells around it. The narrow layout does the same in its top row.
        chevronSlot_ = Gtk::manage(new Gtk::Box());
        line->pack_start(*chevronSlot_, false, false);
    } else {
        auto* top = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        top->pack_start(*nameCell(theme, rollup, colour), true, true);
        auto* cost = labourKeyedLabel(in.money(rollup.cost), "labour_group_cost_" + index);
        vondi::setLabelTextStyle(*cost, theme.textTheme.titleSmall.withWeight(700), theme.colorScheme.onSurface, true);
        top->pack_start(*cost, false, false);
        chevronSlot_ = Gtk::manage(new Gtk::Box());
        chevronSlot_->set_margin_start(8);
        top->pack_start(*chevronSlot_, false, false);
        line->pack_start(*top, false, false);

        auto* bottom = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
        // In this layout the test key for the person-days names the whole line of hours, days and
        // rate, for example "12.5 h · 2 days · $85.00/h", whereas in the wide layout it names the
        // days alone.
        auto* figures = labourKeyedLabel(labourHoursText(rollup.hours) + " h · " +
                                             formatPaneNumber(rollup.personDays) + " days · " + rate,
                                         "labour_group_days_" + index);
        labourOneLine(*figures);
        vondi::setLabelTextStyle(*figures, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        bottom->pack_start(*figures, true, true);
        bottom->pack_start(*miniBar(rollup, colour), false, false);
        auto* shareText = labourKeyedLabel(share, "labour_group_share_" + index);
        shareText->set_margin_start(8);
        vondi::setLabelTextStyle(*shareText, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
        bottom->pack_start(*shareText, false, false);
        line->pack_start(*bottom, false, false);
    }
    area->add(*line);
    pack_start(*area, false, false);
    // Starting from the opposite state makes the call below count as a change, so it creates the
    // first chevron and, for a closed trade, the divider. It has to come after the tap area is
    // packed, because the divider is appended below whatever is already there.
    expanded_ = !in.expanded;
    setExpanded(theme, in.expanded);
}

void TradeRow::setExpanded(const AppThemeData& theme, bool expanded) {
    // Repeating the current state does nothing once the icon exists, so callers may pass the state
    // on every update without widgets being rebuilt.
    if (expanded == expanded_ && chevronSlot_->get_children().size() == 1) return;
    expanded_ = expanded;
    // get_children returns a separate vector, so destroying the icons while walking through it
    // does not disturb the loop.
    for (Gtk::Widget* old : chevronSlot_->get_children()) gtk_widget_destroy(old->gobj());
    Gtk::Widget* icon = chevron(theme, expanded);
    chevronSlot_->pack_start(*icon, false, false);
    // GTK 3 widgets start hidden. This icon may arrive long after the row itself was shown, so
    // nothing else would reveal it; the same goes for the divider below.
    icon->show();
    // Closed, the line carries the trade's divider; open, the trade's last row does.
    if (expanded && divider_) {
        gtk_widget_destroy(divider_->gobj());
        // The pointer has to be cleared along with the widget: closing the trade again tests it to
        // decide whether a new divider is needed.
        divider_ = nullptr;
    } else if (!expanded && !divider_) {
        divider_ = labourDivider(theme);
        pack_start(*divider_, false, false);
        divider_->show();
    }
}

// Covers the part of an open trade between its line and its tasks. The tasks themselves are not
// built here; taskCount only decides the heading and the closing space.
TradeRowDetails::TradeRowDetails(const AppThemeData& theme, TradeDetailsInputs in)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    const TradeRollup& rollup = *in.rollup;
    const std::string index = std::to_string(in.index);
    const auto semantic = vondi::semanticColors(theme);
    const auto& scheme = theme.colorScheme;
    // Without tasks this is where the trade's content ends, so the last value adds space; with
    // tasks the heading and the task lines follow directly.
    labourPad(*this, 12, 0, 12, in.taskCount > 0 ? 0 : 12);

    auto* expander = Gtk::manage(new Gtk::Expander());
    engine::ui::setTestKey(*expander, "labour_breakdown_" + index);
    auto* title = labourLabel("Grades & time", "labour_breakdown_title");
    vondi::setLabelTextStyle(*title, theme.textTheme.labelMedium, scheme.onSurface);
    expander->set_label_widget(*title);
    // Set before the handler is connected further down, so restoring an open section does not
    // report a toggle that nobody made.
    expander->set_expanded(in.breakdownOpen);
    // The whole title line opens it, not only the arrow and the words.
    expander->set_label_fill(true);
    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    body->set_margin_top(4);
    for (std::size_t i = 0; i < rollup.rows.size(); ++i) {
        const auto& row = rollup.rows[i];
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        // Numbered by trade and then by the row's place within the trade: the second grade of
        // trade 0 is "labour_grade_0_1".
        engine::ui::setTestKey(*line, "labour_grade_" + index + "_" + std::to_string(i));
        line->set_margin_bottom(4);
        line->pack_start(*Gtk::manage(new TonePill(humanize(row.grade), PaneTone::neutral)), false, false);
        auto* figures = labourLabel(labourHoursText(row.hours) + " h · " + formatPaneNumber(row.personDays) + " days",
                                    "labour_grade_figures");
        vondi::setLabelTextStyle(*figures, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
        line->pack_start(*figures, true, true);
        auto* cost = labourLabel(in.money(row.cost), "labour_grade_cost");
        vondi::setLabelTextStyle(*cost, theme.textTheme.bodySmall.withWeight(600), scheme.onSurface, true);
        line->pack_start(*cost, false, false);
        body->pack_start(*line, false, false);
    }
    // Both segments are parts of the trade's hours, not of its cost: 30 productive and 10
    // non-productive out of 40 hours give 0.75 and 0.25.
    auto* split = Gtk::manage(new ProportionBar(
        {{.share = shareOf(rollup.productiveHours, rollup.hours), .color = semantic.success},
         {.share = shareOf(rollup.nonProductiveHours, rollup.hours), .color = semantic.warning}},
        6));
    engine::ui::setTestKey(*split, "labour_split_" + index);
    split->set_margin_top(4);
    split->set_margin_bottom(4);
    body->pack_start(*split, false, false);
    auto* legends = wrapping(12, 4);
    addToFlow(*legends, *legend(theme, semantic.success, "Productive " + labourHoursText(rollup.productiveHours) + " h",
                                "labour_legend_productive"));
    addToFlow(*legends,
              *legend(theme, semantic.warning, "Non-productive " + labourHoursText(rollup.nonProductiveHours) + " h",
                      "labour_legend_non_productive"));
    body->pack_start(*legends, false, false);
    const auto types = listedTimeTypes(rollup);
    // listedTimeTypes leaves out types without hours, so a trade can end up with none; then
    // neither the box nor its top margin is added.
    if (!types.empty()) {
        auto* pills = wrapping(4, 4);
        engine::ui::setTestKey(*pills, "labour_time_types_" + index);
        pills->set_margin_top(8);
        for (const auto& [type, split] : types) {
            // Ordinary time stays neutral and every other type is highlighted. The hours go into
            // the pill's main text and the cost is handed over as a separate one.
            auto* pill = Gtk::manage(new TonePill(humanize(type) + " " + labourHoursText(split.hours) + " h",
                                                  type == "normal" ? PaneTone::neutral : PaneTone::primary, 0,
                                                  in.money(split.cost)));
            // This key has no trade number, so two trades with normal time both hold a
            // "labour_time_type_normal". The box around the pills carries the number and tells
            // them apart.
            engine::ui::setTestKey(*pill, "labour_time_type_" + type);
            addToFlow(*pills, *pill);
        }
        body->pack_start(*pills, false, false);
    }
    // The count covers the entries of all the trade's rows together, so one banner speaks for the
    // whole trade.
    if (const std::size_t count = rollup.notInHoursCount(); count > 0) {
        auto* banner = Gtk::manage(new PaneBanner({.icon = kNotInHoursGlyph, .message = notInHoursText(count),
                                                   .tone = PaneTone::warning}));
        engine::ui::setTestKey(*banner, "labour_not_in_hours_" + index);
        banner->set_margin_top(8);
        body->pack_start(*banner, false, false);
    }
    expander->add(*body);
    // The signal belongs to the expander, so the captured pointer cannot outlive it. The
    // notification comes after the property has changed, which means get_expanded already gives
    // the new state. The callback is copied into the handler and may be empty.
    expander->property_expanded().signal_changed().connect(
        [expander, toggled = in.onBreakdownToggled] { if (toggled) toggled(expander->get_expanded()); });
    pack_start(*expander, false, false);

    // The number comes from the inputs, because rollup.tasks() would copy every task just to count
    // them.
    if (in.taskCount > 0) {
        auto* heading = labourKeyedLabel(taskCountText(in.taskCount), "labour_task_count_" + index);
        heading->set_margin_top(8);
        heading->set_margin_bottom(4);
        vondi::setLabelTextStyle(*heading, theme.textTheme.labelMedium, scheme.primary);
        pack_start(*heading, false, false);
    }
}

TradeTaskLine::TradeTaskLine(const AppThemeData& theme, const vondi::MaterialUsage& task,
                             const std::function<std::string(double)>& money, std::function<void()> onOpen)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    const auto& scheme = theme.colorScheme;
    // The 12 lies outside the tap area, while the 8 set on the line below lies inside it and
    // therefore belongs to what can be tapped.
    labourPad(*this, 12, 0, 12, 0);
    auto* area = Gtk::manage(new vondi::DocTapArea(std::move(onOpen)));
    // Built from the task's uid alone, so a usage listed under two grades of a trade gives two
    // lines with the same key.
    engine::ui::setTestKey(*area, "labour_task_" + task.uid);
    auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    labourPad(*line, 0, 8, 0, 8);
    auto* icon = vondi::docIcon(kTaskGlyph, 14, scheme.onSurfaceVariant);
    // The column beside it is two or three texts high; the icon, like the cost at the other end,
    // stays level with the task's name instead of moving to the middle.
    icon->set_valign(Gtk::ALIGN_START);
    line->pack_start(*icon, false, false);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    auto* name = labourLabel(task.name, "labour_task_name");
    labourOneLine(*name);
    vondi::setLabelTextStyle(*name, theme.textTheme.bodySmall, scheme.onSurface);
    column->pack_start(*name, false, false);
    auto* hours = labourLabel(labourTaskHoursText(task), "labour_task_hours");
    vondi::setLabelTextStyle(*hours, theme.textTheme.labelSmall, scheme.onSurfaceVariant);
    column->pack_start(*hours, false, false);
    // An empty label would still take up a line's height, so it is left out altogether.
    if (!task.usedIn.empty()) {
        auto* usedIn = labourLabel(task.usedIn, "labour_task_used_in");
        labourOneLine(*usedIn);
        vondi::setLabelTextStyle(*usedIn, theme.textTheme.labelSmall, scheme.onSurfaceVariant);
        column->pack_start(*usedIn, false, false);
    }
    line->pack_start(*column, true, true);
    auto* cost = labourLabel(money(task.sellCost), "labour_task_cost");
    cost->set_valign(Gtk::ALIGN_START);
    vondi::setLabelTextStyle(*cost, theme.textTheme.bodySmall.withWeight(600), scheme.onSurface, true);
    line->pack_start(*cost, false, false);
    area->add(*line);
    pack_start(*area, false, false);
}

// The name must suit a widget name, since it is set on the button and, with "_label" added, on its
// text. Anything that identifies a single trade belongs in a test key, as moreTasksButton does it.
Gtk::Widget* labourTextButton(const AppThemeData& theme, const std::string& text, const std::string& name,
                              std::function<void()> onTap) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_halign(Gtk::ALIGN_START);
    auto* label = labourLabel(text, name + "_label");
    vondi::setLabelTextStyle(*label, theme.textTheme.labelLarge, theme.colorScheme.primary);
    button->add(*label);
    // The handler owns its callback, so the caller's copy may go away while the button is still on
    // screen.
    button->signal_clicked().connect([onTap = std::move(onTap)] { vondi::runDocCallback(onTap); });
    return button;
}

// Every trade's button shares one widget name and differs only in its test key: index 2 with count
// 14 reads "Show all 14 tasks" and has the key "labour_tasks_show_all_2". The padding goes on a
// box around the button, which keeps it out of the clickable part.
Gtk::Widget* moreTasksButton(const AppThemeData& theme, std::size_t index, std::size_t count,
                             std::function<void()> onTap) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    labourPad(*box, 12, 0, 12, 8);
    auto* button = labourTextButton(theme, "Show all " + std::to_string(count) + " tasks", "labour_tasks_show_all",
                                    std::move(onTap));
    engine::ui::setTestKey(*button, "labour_tasks_show_all_" + std::to_string(index));
    box->pack_start(*button, false, false);
    return box;
}

}  // namespace quillory
