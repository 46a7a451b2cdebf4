/*
 * Builds the band that tells of an item's last change: a one-line heading that opens to a few
 * detail lines. The heading text is put together from the change record by title() and summary(),
 * each part appearing only when its values are present. The constructor creates all widgets at
 * once, with the details hidden, and toggle() then only shows or hides them. Text styles and the
 * background tint are set in the theme callback, which reaches the heading and the detail lines
 * through pointers to widgets that the band's own tree holds.
 */
#include "app/screens/assessments/widgets/takeoff_detail/last_change_band.h"

#include "app/screens/assessments/widgets/line_items/edited_lock_badge_texts.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "engine/async/clock.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/document/doc_tone.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <cmath>

namespace quillory {
namespace {

// The button keeps its own copy of onTap, so the caller's function need not outlive it. The button
// is managed, so the caller must pack it into a container, which then owns it.
Gtk::Button* iconButton(const std::string& name, char32_t icon, const std::string& tooltip,
                        const std::function<void()>& onTap) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_tooltip_text(tooltip);
    button->add(*vondi::docIcon(icon, 16));
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect([onTap] { vondi::runDocCallback(onTap); });
    return button;
}

}  // namespace

// The first match wins: a link outranks the source, and the source outranks who made the change. A
// name or label of nothing but spaces is trimmed to empty and gets the same wording as a missing
// one, so a person named "  " reads "A person edited". An unknown or absent kind ends at
// "Changed".
std::string LastChangeBand::title(const vondi::LineItemLastChange& change) {
    if (change.link) {
        const std::string label =
            change.link->measurementLabel ? std::string(vondi::trimWhitespace(*change.link->measurementLabel)) : "";
        return label.empty() ? "Linked to a taken-off measurement" : "Linked to " + label;
    }
    if (change.source == "link_rows_undo") return "Link undone";
    const std::string name = change.changedByName ? std::string(vondi::trimWhitespace(*change.changedByName)) : "";
    const std::string kind = change.changedByKind.value_or("");
    if (kind == "person") return name.empty() ? "A person edited" : name + " edited";
    if (kind == "agent") return name.empty() ? "Agent updated" : name + " updated";
    if (kind == "system") return "Drawing change";
    return "Changed";
}

// A part needs both of its values, so a change with only a quantity before shows no quantity at
// all. The first quantity goes without its unit because the second one carries it.
std::string LastChangeBand::summary() const {
    const auto& c = inputs_.change;
    const QsFormat& f = inputs_.format;
    std::string out = title(c);
    if (c.before && c.after) {
        out += " · Qty " + f.quantity(inputs_.unit, *c.before) + " → " + f.quantityWithUnit(*c.after, inputs_.unit);
    }
    if (c.costBefore && c.costAfter) {
        // The sign is written by hand and the amount formatted without one: a cost going from 100
        // to 80 gives a delta of -20, shown as "−" and the total of 20. A delta of zero takes the
        // "+".
        const double delta = *c.costAfter - *c.costBefore;
        out += std::string(" · ") + (delta >= 0 ? "+" : "−") + f.total(std::abs(delta));
    }
    if (c.at) {
        // Both sides are microseconds since the epoch, so the wall clock is needed here, not a
        // monotonic one.
        const engine::Duration elapsed(engine::Clock::current().wallNowMicros() - c.at->microsecondsSinceEpoch());
        out += " · " + EditedLockBadgeTexts::ago(elapsed);
    }
    return out;
}

LastChangeBand::LastChangeBand(LastChangeBandInputs inputs)
    : DocBox(Gtk::ORIENTATION_VERTICAL, 6), inputs_(std::move(inputs)) {
    set_name("takeoff_detail_lastchange");
    set_margin_top(0);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    row->set_margin_start(8);
    row->set_margin_end(4);
    auto* toggleButton = Gtk::manage(new Gtk::Button());
    toggleButton->set_name("takeoff_detail_lastchange_toggle");
    toggleButton->set_relief(Gtk::RELIEF_NONE);
    toggleButton->set_hexpand(true);
    // The summary is composed once, here, so the age shown is that at construction. Cutting it to
    // one line keeps a long name from making the row taller.
    auto* text = Gtk::manage(new vondi::DocText(summary(), {.maxLines = 1, .overflow = vondi::DocTextOverflow::ellipsis}));
    text->set_name("takeoff_detail_lastchange_summary");
    text->set_halign(Gtk::ALIGN_START);
    toggleButton->add(*text);
    toggleButton->signal_clicked().connect([this] { toggle(); });
    row->pack_start(*toggleButton, Gtk::PACK_EXPAND_WIDGET);
    // Undo needs a link as well as a callback; other kinds of change never offer it, even when the
    // host passes onUndo.
    if (inputs_.onUndo && inputs_.change.link) {
        row->pack_start(*iconButton("takeoff_detail_lastchange_undo", takeoff_icons::kUndo, "Undo this link",
                                    inputs_.onUndo),
                        Gtk::PACK_SHRINK);
    }
    if (inputs_.onDismiss) {
        row->pack_start(*iconButton("takeoff_detail_lastchange_dismiss", takeoff_icons::kDismiss, "Got it",
                                    inputs_.onDismiss),
                        Gtk::PACK_SHRINK);
    }
    pack_start(*row, Gtk::PACK_SHRINK);

    details_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
    details_->set_name("takeoff_detail_lastchange_details");
    details_->set_margin_start(12);
    details_->set_margin_end(12);
    details_->set_margin_bottom(8);
    const auto& c = inputs_.change;
    const QsFormat& f = inputs_.format;
    std::vector<std::string> lines;
    if (c.before && c.after) {
        lines.push_back("Quantity " + f.quantityWithUnit(*c.before, inputs_.unit) + " → " +
                        f.quantityWithUnit(*c.after, inputs_.unit));
    }
    if (c.costBefore && c.costAfter) lines.push_back("Cost " + f.total(*c.costBefore) + " → " + f.total(*c.costAfter));
    // The names number the lines actually present: with no quantities, the cost line is the one
    // ending in 0.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* line = Gtk::manage(new vondi::DocText(lines[i]));
        line->set_name("takeoff_detail_lastchange_line_" + std::to_string(i));
        line->set_halign(Gtk::ALIGN_START);
        details_->pack_start(*line, Gtk::PACK_SHRINK);
    }
    if (!c.markIds.empty()) {
        const std::size_t n = c.markIds.size();
        auto* marks = makeFoldTextButton("takeoff_detail_lastchange_marks");
        auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        content->pack_start(*vondi::docIcon(takeoff_icons::kShowMarks, 14), Gtk::PACK_SHRINK);
        content->pack_start(*Gtk::manage(new Gtk::Label(n == 1 ? std::string("Show 1 mark on the drawing")
                                                                : "Show " + std::to_string(n) + " marks on the drawing")),
                            Gtk::PACK_SHRINK);
        marks->add(*content);
        // The handler holds copies of the callback and the ids, the latter turned into the set
        // that onShowMarks takes. An empty callback is skipped.
        marks->signal_clicked().connect(
            [show = inputs_.onShowMarks, ids = std::set<std::string>(c.markIds.begin(), c.markIds.end())] {
                if (show) vondi::runDocCallback([&] { show(ids); });
            });
        details_->pack_start(*marks, Gtk::PACK_SHRINK);
    }
    pack_start(*details_, Gtk::PACK_SHRINK);
    // The order matters. The details' children are shown first, since showing a box alone does not
    // show what is in it. Then no-show-all is set, so that a show_all from a parent passes over
    // the details, and only then are they hidden.
    show_all();
    details_->set_no_show_all(true);
    details_->hide();
    // The options are given as a whole, so the line limit and ellipsis are repeated with the
    // style; otherwise they would fall back to their defaults.
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this, text](const vondi::AppThemeData& theme) {
        text->setOptions({.style = theme.textTheme.bodySmall.withWeight(600),
                          .maxLines = 1,
                          .overflow = vondi::DocTextOverflow::ellipsis});
        // Only the direct text children are restyled; the marks button fails the cast and is left
        // as it is.
        for (Gtk::Widget* child : details_->get_children()) {
            if (auto* line = dynamic_cast<vondi::DocText*>(child)) line->setOptions({.style = theme.textTheme.bodySmall});
        }
        setLook({.fill = vondi::withOpacity(vondi::docToneColor(vondi::DocTone::info, *this), 0.08), .radius = 6});
    });
}

LastChangeBand::~LastChangeBand() = default;

void LastChangeBand::toggle() {
    expanded_ = !expanded_;
    if (expanded_) {
        // GTK ignores show_all on a widget marked no-show-all, so the mark must be cleared first
        // or the details would stay hidden.
        details_->set_no_show_all(false);
        details_->show_all();
    } else {
        details_->hide();
    }
}

}  // namespace quillory
