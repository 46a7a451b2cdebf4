/*
 * Finds the measurements that account for a line item's quantity and draws each as a ladder of
 * signed steps ending in a result, along with a summary of how many terms were measured.
 * howManyChildren copies its inputs into one shared data object, and the folds' closures build
 * ladders from that copy, now or when a fold opens. A first batch of lines is made at once;
 * further steps queue in the shared data and are filled in idle turns. selectLadderStep writes the
 * new key into the shared data before it touches a widget, so lines built later agree with those
 * already shown. Builders are short-lived and hold only references.
 */
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder.h"

#include "app/screens/assessments/widgets/line_items/takeoff_tier.h"
#include "app/screens/assessments/widgets/takeoff_detail/fact_bullets.h"
#include "app/screens/assessments/widgets/takeoff_detail/painted_texts.h"
#include "app/screens/assessments/widgets/takeoff_detail/quantity_ladder_lines.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_detail_icons.h"
#include "app/screens/assessments/widgets/takeoff_detail/takeoff_resize.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_callout.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"

#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <glibmm/main.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <numbers>
#include <set>
#include <utility>

namespace quillory {
namespace {

// Largest difference at which a measurement's value still counts as the stored quantity itself; it
// absorbs floating-point noise and not real deviations.
constexpr double kSameQuantity = 0.000001;
// Entries shown before a fold: kStepPreview for the top-level steps of one ladder, kLadderPreview
// for the ladders of the block.
constexpr int kStepPreview = 10;
constexpr int kLadderPreview = 4;
// Lines built with the panel's first frame, about a screenful; the others
// follow in idle turns of this many lines each, so no frame waits on them all.
constexpr int kFirstFrameLines = 24;
constexpr int kIdleLines = 20;

std::string trimmed(const std::string& text) { return std::string(vondi::trimWhitespace(text)); }
std::string trimmed(const vondi::OptionalBox<std::string>& text) { return text ? trimmed(*text) : std::string(); }

// A heading or a note of the block, painted (managed).
PaintedTexts* paintedText(std::string text, const vondi::TextStyle& style, std::optional<vondi::Argb> color) {
    auto* painted = Gtk::manage(new PaintedTexts({{std::move(text), style, color}}));
    painted->set_halign(Gtk::ALIGN_START);
    return painted;
}

PaintedTexts* smallText(std::string text, const vondi::AppThemeData& theme, vondi::Argb color) {
    return paintedText(std::move(text), theme.textTheme.bodySmall, color);
}

// The proportion of measured to trusted terms, pill-ended.
class HowSolidBar : public Gtk::DrawingArea {
public:
    HowSolidBar(HowSolidCounts counts, vondi::Argb measured, vondi::Argb trusted)
        : counts_(counts), measured_(measured), trusted_(trusted) {
        set_size_request(-1, 8);
        set_hexpand(true);
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width();
        const double h = get_allocated_height();
        const double total = counts_.measured + counts_.trusted;
        // A total of 0 would divide by zero at the split, so a bar without terms stays unpainted.
        if (w <= 0 || h <= 0 || total <= 0) return true;
        // The end radius is half the height, but no more than half the width, so the two ends do
        // not cross in a very narrow bar.
        const double r = std::min(h / 2, w / 2);
        cr->save();
        cr->begin_new_sub_path();
        // The left end runs from bottom to top and the right end from top to bottom, and cairo
        // joins them with straight edges. Clipping to this shape lets the colours be plain
        // rectangles and still end round.
        cr->arc(r, h / 2, r, std::numbers::pi / 2, 3 * std::numbers::pi / 2);
        cr->arc(w - r, h / 2, r, -std::numbers::pi / 2, std::numbers::pi / 2);
        cr->close_path();
        cr->clip();
        // With 3 measured and 1 trusted term in a width of 200 the split is at 150. The width is a
        // double, so the division keeps its fraction.
        const double split = w * counts_.measured / total;
        const auto paint = [&](vondi::Argb c, double x, double width) {
            if (width <= 0) return;
            cr->set_source_rgba(vondi::redOf(c) / 255.0, vondi::greenOf(c) / 255.0, vondi::blueOf(c) / 255.0,
                                vondi::alphaOf(c) / 255.0);
            cr->rectangle(x, 0, width, h);
            cr->fill();
        };
        if (counts_.measured > 0) paint(measured_, 0, split);
        if (counts_.trusted > 0) paint(trusted_, split, w - split);
        cr->restore();
        return true;
    }

private:
    HowSolidCounts counts_;
    vondi::Argb measured_;
    vondi::Argb trusted_;
};

// Null when the step names no result or none matches. The pointer goes into the given vector, so
// it holds only while that vector stays unchanged.
const vondi::MeasurementRef* refFor(const std::vector<vondi::MeasurementRef>* refs, const vondi::QuantityStep& step) {
    if (!refs || !step.ref || step.ref->empty()) return nullptr;
    for (const auto& ref : *refs) {
        if (ref.resultId == step.ref) return &ref;
    }
    return nullptr;
}

class StepUnit;

// A measurement's result, or the total of several, painted as a line of its own named name.
Gtk::Widget* resultLine(const std::string& name, std::string label, std::string amount, bool highlighted) {
    // The line gets no onTap and belongs to no StepUnit, so the selection code leaves it alone.
    // Its key is the widget's own name.
    auto line = std::make_shared<LadderLine>();
    line->key = name;
    line->sign = "=";
    line->label = std::move(label);
    line->amount = std::move(amount);
    line->total = true;
    line->highlighted = highlighted;
    auto* run = Gtk::manage(new LadderLines({std::move(line)}));
    run->set_name(name);
    run->show();
    return run;
}

// What the step lines built later read: copies, since a fold may open long
// after the panel's own copies are gone. The selection changes in place.
struct LadderData {
    std::vector<vondi::AssessmentMeasurement> basis;
    std::vector<vondi::MeasurementRef> references;
    // Its basis and references pointers are set to the two copies above in howManyChildren, so
    // this struct must not be copied or moved afterwards.
    QuantityLadderInputs inputs;
    // Lines the build under way may still make at once, and whether one is under way.
    int budget = 0;
    bool building = false;
    // Units whose lines wait for an idle turn, in order.
    std::deque<StepUnit*> pending;
    sigc::connection filling;
    // The idle handler holds a bare pointer to this object, so it has to be disconnected before
    // the object goes.
    ~LadderData() { filling.disconnect(); }
    void fillPending();
};

// Marks a build of lines: the outermost one starts with a fresh budget when asked to.
class LadderPass {
public:
    // outer_ is read before the flag is raised, so a nested pass sees it raised and leaves the
    // budget alone. On the first build the pass for ladder 0 sets 24 lines, the passes for its
    // steps share them, and ladder 1 goes on with what is left. When a steps fold opens on its
    // own, its pass for step 0 is the outermost and starts a new budget.
    LadderPass(LadderData& data, bool fresh) : data_(data), outer_(!data.building) {
        if (outer_ && fresh) data_.budget = kFirstFrameLines;
        data_.building = true;
    }
    ~LadderPass() {
        if (outer_) data_.building = false;
    }

private:
    LadderData& data_;
    bool outer_;
};

// A unit owns its own key and the keys below it. The test for '_' keeps "q1" from claiming "q10",
// while "q1_0" is accepted.
bool ownsStep(const std::string& unitKey, const std::optional<std::string>& key) {
    return key && (*key == unitKey || (key->size() > unitKey.size() && key->compare(0, unitKey.size(), unitKey) == 0 &&
                                       (*key)[unitKey.size()] == '_'));
}

// One top-level step with its sub-steps, painted in one run of lines, or two
// when the source panel of a line sits between them: a new selection repaints
// the lines that held it or now hold it, and moves the source panel.
class StepUnit : public Gtk::Box {
public:
    // One line of the unit, in order.
    struct Line {
        std::string key;
        // Points into the steps of the unit's measurement, which the shared data keeps alive and
        // does not change.
        const vondi::QuantityStep* step;
        int depth;
        std::shared_ptr<LadderLine> drawn;
    };

    // m has to be an element of data's basis: the unit keeps only a reference to it, and its share
    // in data is what keeps that reference valid.
    StepUnit(std::shared_ptr<LadderData> data, const vondi::AssessmentMeasurement& m, std::string key)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), data_(std::move(data)), m_(m), key_(std::move(key)) {}
    // A unit destroyed while it still waits takes itself off the queue, or fillPending would later
    // use a dead pointer.
    ~StepUnit() override { std::erase(data_->pending, this); }

    // Gives the key when it lies in this unit and nothing otherwise. Comparing the result with
    // shown tells whether a new selection concerns the unit.
    std::optional<std::string> selectionInside(const std::optional<std::string>& key) const {
        return ownsStep(key_, key) ? key : std::nullopt;
    }
    const std::shared_ptr<LadderData>& data() const { return data_; }
    const vondi::AssessmentMeasurement& measurement() const { return m_; }
    const std::string& key() const { return key_; }
    std::size_t index = 0;
    // What the unit's lines show as selected.
    std::optional<std::string> shown;
    std::vector<Line> lines;
    // The runs of lines, in order, and the line each starts at.
    std::vector<LadderLines*> runs;
    std::vector<std::size_t> runStarts;
    // Its lines are built (else it waits in the ladder's pending units).
    bool filled = false;
    // The selected line's source panel, when it has one.
    Gtk::Widget* source = nullptr;

private:
    std::shared_ptr<LadderData> data_;
    const vondi::AssessmentMeasurement& m_;
    std::string key_;
};

// A folded column whose entries are built only when shown, and which opens
// as the user left it when built again with the same flags and name.
vondi::DocFoldedList* keptFoldColumn(const vondi::AppThemeData& theme, int count, int preview, int spacing,
                                     const std::shared_ptr<std::map<std::string, bool>>& flags, const std::string& name,
                                     std::function<Gtk::Widget*(int, const vondi::AppThemeData&)> entry) {
    // Read before setInputs, because the builder below writes the same flag and could overwrite
    // the remembered state with a closed one.
    const bool wasOpen = flags && flags->count(name) && flags->at(name);
    // Built in the panel's theme, so placing the list does not build it again.
    const vondi::AppThemeForNewWidgets scope(theme);
    auto* list = Gtk::manage(new vondi::DocFoldedList({}));
    // The inputs are set in a second step because the builder needs the list itself, to read the
    // theme that applies at each build.
    list->setInputs({count, preview, Gtk::ALIGN_START,
                     [list, count, preview, spacing, flags, name, entry = std::move(entry)](
                         int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
                         // The flag is written only when there is something to fold. With 12
                         // entries and a preview of 10, building 10 stores false and building 12
                         // stores true.
                         if (flags && preview < count) (*flags)[name] = shown > preview;
                         const vondi::AppThemeData& theme = vondi::appThemeOf(*list);
                         auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
                         box->set_name("doc_fold_column");
                         for (int i = 0; i < shown && i < count; ++i) {
                             Gtk::Widget* child = entry(i, theme);
                             // The gap is a margin above each entry but the first, as the box has
                             // no spacing of its own; the toggle therefore follows the last entry
                             // without a gap.
                             child->set_margin_top(i > 0 ? spacing : 0);
                             child->set_halign(Gtk::ALIGN_FILL);
                             box->pack_start(*child, Gtk::PACK_SHRINK);
                             child->show();
                         }
                         if (toggle) box->pack_start(*toggle, Gtk::PACK_SHRINK);
                         return box;
                     }});
    // Reopening clicks the toggle, so it takes the same path as a user's click and the builder
    // records the open state again. A list without a toggle has nothing to open.
    if (wasOpen && list->toggle()) list->toggle()->clicked();
    return list;
}

class LadderBuilder {
public:
    // Both arguments are kept by reference and must outlive the builder. Closures that run later
    // therefore make a builder of their own and do not capture this one.
    LadderBuilder(const QuantityLadderInputs& inputs, const vondi::AppThemeData& theme)
        : in_(inputs), theme_(theme), muted_(theme.colorScheme.onSurfaceVariant) {}

    // One step with its sub-steps and source panel (managed); `data` owns `m`.
    Gtk::Widget* stepUnit(const std::shared_ptr<LadderData>& data, const vondi::AssessmentMeasurement& m, int index,
                          bool single, std::size_t i) {
        // Selection keys are compared with this form, so it must stay stable. Step 3 is "q3" in a
        // single ladder and "q1_3" in the ladder at index 1; sub-steps append their own index, as
        // in "q3_0". The two forms would be ambiguous together, but single is the same for the
        // whole block.
        const std::string key = single ? "q" + std::to_string(i) : "q" + std::to_string(index) + "_" + std::to_string(i);
        auto* unit = Gtk::manage(new StepUnit(data, m, key));
        unit->index = i;
        // Only the sign of the budget is tested, so a unit is built whole or not at all. With 1
        // line left, a unit of 5 is still built and leaves -4, and the next unit waits.
        if (data->budget > 0) {
            fill(*unit);
            data->budget -= static_cast<int>(unit->lines.size());
        } else {
            data->pending.push_back(unit);
            // One idle handler serves the whole queue. It ends itself once the queue is empty, and
            // a unit queued after that finds it disconnected and starts another.
            if (!data->filling.connected()) {
                // A bare pointer on purpose: a shared one inside the handler would keep the data
                // alive through its own connection.
                LadderData* raw = data.get();
                data->filling = Glib::signal_idle().connect([raw] {
                    raw->fillPending();
                    return !raw->pending.empty();
                });
            }
        }
        return unit;
    }

    // The unit's lines for the selection of the ladder's data.
    void fill(StepUnit& unit) {
        // The order matters: collect lists the lines, lineData gives each its drawn part, and
        // place dereferences that part for every line. Once filled is set, selectLadderStep no
        // longer passes the unit over.
        unit.filled = true;
        collect(unit, unit.measurement().steps[unit.index], unit.key(), 0);
        for (StepUnit::Line& line : unit.lines) line.drawn = lineData(unit.measurement(), line);
        place(unit, unit.selectionInside(in_.selectedStep));
    }

    // Moves the unit's selection to the ladder's: the line that held it and
    // the line that takes it are painted again, the others stay as they are.
    void reselect(StepUnit& unit) { place(unit, unit.selectionInside(in_.selectedStep)); }

    // `shared` owns `m` and the inputs for the step lines built when the fold opens.
    Gtk::Widget* ladder(const std::shared_ptr<LadderData>& shared, const vondi::AssessmentMeasurement& m, int index,
                        bool single) {
        std::vector<Gtk::Widget*> children;
        if (!m.steps.empty()) {
            // The fold's name carries the ladder's index, so each ladder remembers its open state
            // separately under openFolds.
            children.push_back(keptFoldColumn(
                theme_, static_cast<int>(m.steps.size()), kStepPreview, 0, in_.openFolds, "steps_" + std::to_string(index),
                [shared, &m, index, single](int i, const vondi::AppThemeData& theme) {
                    // The steps built again on their own (their fold opened) start a build of their own.
                    const LadderPass pass(*shared, i == 0);
                    // The builder is made anew with the theme handed to this call, since the one
                    // that created the fold is gone when the user opens it.
                    return LadderBuilder(shared->inputs, theme)
                        .stepUnit(shared, m, index, single, static_cast<std::size_t>(i));
                }));
        }
        // With several ladders the "Total" line added in howManyChildren takes both the plain name
        // and the highlight, so in either layout a single widget carries them.
        Gtk::Widget* result = resultLine(single ? "takeoff_detail_quantity_result"
                                                : "takeoff_detail_quantity_result_" + std::to_string(index),
                                         m.label, in_.format.quantityWithUnit(m.value, m.unit), single && in_.highlighted);
        children.push_back(result);
        if (const std::string gap = trimmed(m.gap); !gap.empty()) {
            auto* text = smallText(gap, theme_, vondi::docToneColor(vondi::DocTone::warning, *result));
            text->set_name("takeoff_detail_quantity_gap_" + std::to_string(index));
            children.push_back(text);
        }

        auto* section = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
        section->set_name(single ? "takeoff_detail_quantity" : "takeoff_detail_quantity_" + std::to_string(index));
        section->set_hexpand(true);
        PaintedTexts* heading = nullptr;
        // A single ladder shows its measurement's label on the result line only, which leaves the
        // heading free for the hint; with several, the label is also needed on top to tell them
        // apart.
        if (single) {
            heading = smallText("Tap a line to see where it comes from", theme_, muted_);
            heading->set_name("takeoff_detail_quantity_hint");
        } else {
            heading = paintedText(m.label, theme_.textTheme.bodyMedium.withWeight(700), std::nullopt);
            heading->set_name("takeoff_detail_quantity_heading_" + std::to_string(index));
        }
        heading->set_margin_bottom(4);
        section->pack_start(*heading, Gtk::PACK_SHRINK);
        auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        for (Gtk::Widget* child : children) body->pack_start(*child, Gtk::PACK_SHRINK);
        section->pack_start(*body, Gtk::PACK_SHRINK);
        section->show_all();
        return section;
    }

private:
    // Lists a step before its sub-steps, which is also the painting order. A group "q2" of two
    // numbers gives "q2" at depth 0, then "q2_0" and "q2_1" at depth 1. Sub-steps are followed for
    // groups alone.
    void collect(StepUnit& unit, const vondi::QuantityStep& step, const std::string& key, int depth) {
        unit.lines.push_back({key, &step, depth, nullptr});
        if (step.kind != "group") return;
        for (std::size_t i = 0; i < step.steps.size(); ++i)
            collect(unit, step.steps[i], key + "_" + std::to_string(i), depth + 1);
    }

    // Shows `now` as the unit's selection, with its source panel straight
    // after its line: the runs are made again only when the panel moves
    // between lines of one run, and keep the lines' shapes and the focus.
    void place(StepUnit& unit, const std::optional<std::string>& now) {
        // Recorded first, so that selectLadderStep can later skip this unit when its selection has
        // not changed. The lines' flags are set before any run is made or repainted, as the runs
        // share these same line objects.
        unit.shown = now;
        for (StepUnit::Line& line : unit.lines) line.drawn->selected = now == line.key;
        if (unit.source) {
            unit.remove(*unit.source);
            engine::ui::destroyOnIdle(*unit.source);
            unit.source = nullptr;
        }
        // The number of lines stands for "no panel". A selected step that has nothing to tell
        // leaves it so, and the lines stay in one run.
        std::size_t at = unit.lines.size();
        for (std::size_t i = 0; i < unit.lines.size(); ++i) {
            if (unit.lines[i].key != now) continue;
            unit.source = sourcePanel(unit.measurement(), *unit.lines[i].step, unit.lines[i].depth);
            if (unit.source) at = i;
        }
        std::vector<std::size_t> starts{0};
        if (at + 1 < unit.lines.size()) starts.push_back(at + 1);
        // Equal starts mean the same split, so the runs stay and only their selection is
        // repainted. On the first fill runStarts is empty, which always differs and makes the
        // runs.
        if (starts != unit.runStarts) {
            // The focused line is remembered by key, since its run is about to be removed; the new
            // run that holds the key takes the focus back.
            std::optional<std::string> focused;
            for (LadderLines* run : unit.runs) {
                if (run->has_focus()) focused = run->focusedLine();
                // The tapped run may be this one: it goes at the idle turn.
                unit.remove(*run);
                engine::ui::destroyOnIdle(*run);
            }
            unit.runs.clear();
            unit.runStarts = starts;
            for (std::size_t r = 0; r < starts.size(); ++r) {
                const std::size_t end = r + 1 < starts.size() ? starts[r + 1] : unit.lines.size();
                LadderLines::Lines lines;
                for (std::size_t i = starts[r]; i < end; ++i) lines.push_back(unit.lines[i].drawn);
                auto* run = Gtk::manage(new LadderLines(std::move(lines)));
                run->set_name("takeoff_detail_steps_" + unit.lines[starts[r]].key);
                unit.pack_start(*run, Gtk::PACK_SHRINK);
                run->show();
                unit.runs.push_back(run);
            }
            if (focused) {
                for (LadderLines* run : unit.runs) {
                    if (run->holds(*focused)) run->focusLine(*focused);
                }
            }
        } else {
            for (LadderLines* run : unit.runs) run->showSelected(now);
        }
        if (unit.source) {
            // Packing appends the panel after the last run. Position 1 puts it directly behind the
            // first run, whose last line is the selected one whenever there is a panel.
            unit.pack_start(*unit.source, Gtk::PACK_SHRINK);
            unit.reorder_child(*unit.source, 1);
            unit.source->show();
        }
    }

    std::shared_ptr<LadderLine> lineData(const vondi::AssessmentMeasurement& m, const StepUnit::Line& at) {
        const vondi::QuantityStep& step = *at.step;
        const std::string& key = at.key;
        const bool function = step.kind == "function";
        const bool group = step.kind == "group";
        auto line = std::make_shared<LadderLine>();
        line->key = key;
        // Roundings and groups carry no tier of their own, so they get no tag.
        if (!function && !group) {
            const TakeoffTier tier = takeoffTierOf(step.tier);
            std::string name = toString(tier);
            // Keeps what follows the first dot: "a.b" gives "b". Without a dot, npos + 1 wraps to
            // 0 and the whole name stays.
            name = name.substr(name.find('.') + 1);
            line->tags.push_back({name, takeoffTierColor(theme_, tier)});
        }
        // A rounding step shows the running figure in the measurement's unit; other kinds show
        // their own value and unit.
        const std::optional<double> number = function ? step.running : step.value;
        const std::optional<std::string> unit = function ? std::optional<std::string>(m.unit) : step.unit;
        line->sign = quantityOpSymbol(step.op);
        line->label = quantityStepLabel(step);
        line->amount = number ? in_.format.quantityWithUnit(*number, unit) : "—";
        line->depth = at.depth;
        // Rounding lines cannot be tapped, as sourcePanel has nothing to show for them. A tap on a
        // selected line sends no key and so clears the selection. The bare pointer is valid
        // because the line owns this function; a shared one would be a cycle that is never freed.
        if (!function && in_.onSelect) {
            // The line outlives no tap of its own: it reads its selection as it is then.
            line->onTap = [select = in_.onSelect, key, self = line.get()] {
                select(self->selected ? std::nullopt : std::optional<std::string>(key));
            };
        }
        return line;
    }

    // Returns null when there is neither a text nor a jump, as for a rounding step, and place then
    // splits nothing. What it says depends on the kind: a measurement speaks of its reference, a
    // number of the clause, context and basis of the whole measurement, and a group has a fixed
    // sentence.
    Gtk::Widget* sourcePanel(const vondi::AssessmentMeasurement& m, const vondi::QuantityStep& step, int depth) {
        std::vector<std::string> lines;
        Gtk::Widget* jump = nullptr;
        if (step.kind == "measurement") {
            const vondi::MeasurementRef* ref = refFor(in_.references, step);
            if (ref && ref->label && !trimmed(*ref->label).empty()) lines.push_back(trimmed(*ref->label));
            if (ref && ref->pageNumber) lines.push_back("Page " + std::to_string(*ref->pageNumber));
            if (!step.value) lines.emplace_back("Read off the drawing when the row was derived; not stored.");
            // refFor finds a reference only for a step that names one, so step.ref can be
            // dereferenced here. The click handler gets copies, as the builder is gone when the
            // button is pressed.
            if (ref && in_.onJumpToMeasurement) {
                auto* button = makeFoldTextButton("takeoff_detail_step_jump_" + *step.ref);
                auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
                row->pack_start(*vondi::docIcon(takeoff_icons::kShowOnDrawing, 14), Gtk::PACK_SHRINK);
                row->pack_start(*Gtk::manage(new Gtk::Label("Show on drawing")), Gtk::PACK_SHRINK);
                button->add(*row);
                button->set_halign(Gtk::ALIGN_START);
                button->signal_clicked().connect(
                    [open = in_.onJumpToMeasurement, target = *ref] { vondi::runDocCallback([&] { open(target); }); });
                jump = button;
            }
        } else if (step.kind == "number") {
            const std::pair<const char*, std::string> rows[] = {
                {"Rule: ", trimmed(m.clause)}, {"Applied to: ", trimmed(m.contextFact)}, {"Basis: ", trimmed(m.basis)}};
            for (const auto& [label, text] : rows) {
                if (!text.empty()) lines.push_back(label + text);
            }
        } else if (step.kind == "group") {
            lines.emplace_back("Worked out on its own, then joined to the total.");
        }
        if (lines.empty() && !jump) return nullptr;
        std::vector<PaintedText> texts;
        for (std::string& line : lines) texts.push_back({std::move(line), theme_.textTheme.bodySmall, muted_});
        // The rule down its side and the texts beside it are painted; only a jump is a widget of its own.
        const int ruleWidth = 2, ruleGap = 8, insetY = 6, spacing = 4;
        // The indent follows the line's depth: 24 at the top level, 56 at depth 2.
        const int start = 24 + 16 * depth;
        // Without a button the whole panel is one painted widget. Its texts start at 10, which is
        // the bar's 2 plus the gap of 8, so they clear the bar.
        if (!jump) {
            auto* panel = Gtk::manage(new PaintedTexts(std::move(texts), {.fill = theme_.colorScheme.surfaceContainerLow,
                                                                          .rule = theme_.colorScheme.primary,
                                                                          .ruleWidth = ruleWidth,
                                                                          .insetStart = ruleWidth + ruleGap,
                                                                          .insetTop = insetY,
                                                                          .insetBottom = insetY,
                                                                          .spacing = spacing}));
            panel->set_name("takeoff_detail_step_source");
            panel->set_margin_start(start);
            panel->show();
            return panel;
        }
        // The button needs real containers, so the same look is put together from boxes. They use
        // the same widths, gaps and insets as the painted form, and a change to one form has to be
        // made in the other.
        auto* panel = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_VERTICAL, 4));
        panel->set_name("takeoff_detail_step_source");
        panel->setLook({.fill = theme_.colorScheme.surfaceContainerLow});
        panel->set_margin_start(start);
        auto* rule = Gtk::manage(new vondi::DocBox(Gtk::ORIENTATION_HORIZONTAL, 0));
        rule->setLook({.fill = theme_.colorScheme.primary});
        rule->set_size_request(ruleWidth, -1);
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, ruleGap));
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
        column->set_margin_top(insetY);
        column->set_margin_bottom(insetY);
        if (!texts.empty()) {
            column->pack_start(*Gtk::manage(new PaintedTexts(std::move(texts), {.spacing = spacing})), Gtk::PACK_SHRINK);
        }
        column->pack_start(*jump, Gtk::PACK_SHRINK);
        row->pack_start(*rule, Gtk::PACK_SHRINK);
        row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
        panel->pack_start(*row, Gtk::PACK_SHRINK);
        panel->show_all();
        return panel;
    }

    const QuantityLadderInputs& in_;
    const vondi::AppThemeData& theme_;
    vondi::Argb muted_;
};

void LadderData::fillPending() {
    int lines = 0;
    // The limit is tested before each unit, so a turn fills at least one and may run past 20:
    // units of 15 and 12 lines are both filled in the same turn, 27 in all.
    while (!pending.empty() && lines < kIdleLines) {
        StepUnit* unit = pending.front();
        pending.pop_front();
        // Theme and inputs are read at this moment, so a unit that waited through a new selection
        // is built with the current one.
        LadderBuilder(inputs, vondi::appThemeOf(*unit)).fill(*unit);
        queueResizeAtWidth(*unit);
        lines += static_cast<int>(unit->lines.size());
    }
}

// Counts leaf terms only: a group adds its sub-steps but not itself, and a rounding adds nothing.
// Derived terms count as measured, and every other tier as trusted.
void countTerms(const std::vector<vondi::QuantityStep>& steps, HowSolidCounts& counts) {
    for (const auto& step : steps) {
        if (step.kind == "group") {
            countTerms(step.steps, counts);
        } else if (step.kind != "function") {
            const TakeoffTier tier = takeoffTierOf(step.tier);
            (tier == TakeoffTier::measured || tier == TakeoffTier::derived ? counts.measured : counts.trusted)++;
        }
    }
}

double basisValue(const std::vector<vondi::AssessmentMeasurement>& basis) {
    if (basis.size() == 1) return basis.front().value;
    double sum = 0;
    for (const auto& m : basis) sum += m.value;
    return sum;
}

}  // namespace

// Tries the simplest explanation first: a missing quantity takes the first measurement with steps,
// then a measurement equal to the quantity is taken alone, then the sum of the roots is compared.
// The second member is a message, filled only when that sum fails, and the basis is empty then.
QuantityBasis quantityBasisOf(const vondi::LineItem& item, const QsFormat& format) {
    std::vector<const vondi::AssessmentMeasurement*> candidates;
    for (const auto& m : item.measurements) {
        if (!m.steps.empty()) candidates.push_back(&m);
    }
    if (candidates.empty()) return {};
    if (!item.quantity) return {{*candidates.front()}, std::nullopt};
    const double stored = *item.quantity;
    for (const auto* m : candidates) {
        if (std::abs(m->value - stored) < kSameQuantity) return {{*m}, std::nullopt};
    }
    std::set<std::string> derived;
    // A measurement that another one was derived from is already contained in it, so only the
    // remaining roots are added up. If a net area comes from a gross area, the gross one drops out
    // and is not counted twice. Sources are gathered from all measurements, including those
    // without steps.
    for (const auto& m : item.measurements) derived.insert(m.derivedFromUIDs.begin(), m.derivedFromUIDs.end());
    std::vector<vondi::AssessmentMeasurement> roots;
    for (const auto* m : candidates) {
        if (!derived.count(m->id)) roots.push_back(*m);
    }
    // No root is left when every candidate is a source of some measurement, for example when two
    // name each other; the first candidate then stands in.
    if (roots.empty()) return {{*candidates.front()}, std::nullopt};
    double sum = 0;
    for (const auto& m : roots) sum += m.value;
    // One percent of the sum, but at least 0.01: a sum of 200 accepts a stored 201.5, and a sum of
    // 0.5 accepts a difference of 0.01 where one percent would be 0.005.
    const double tolerance = std::max(std::abs(sum) * 0.01, 0.01);
    const double difference = std::abs(stored - sum);
    // Written as a negation so that a NaN in either figure counts as a disagreement; with a plain
    // "greater than" it would pass as a match.
    if (!(difference <= tolerance)) {
        const std::size_t n = roots.size();
        return {{},
                "Stored quantity " + format.quantityWithUnit(stored, item.unit) + " does not come to what its " +
                    std::to_string(n) + " linked " + (n == 1 ? "measurement" : "measurements") + " total (" +
                    format.quantityWithUnit(sum, item.unit) + ")."};
    }
    return {std::move(roots), std::nullopt};
}

// An absent or unknown operation gives no sign. Rounding steps rely on this, as their "ceil" and
// "floor" are spelled out by quantityStepLabel.
std::string quantityOpSymbol(const std::optional<std::string>& op) {
    if (!op) return {};
    if (*op == "+") return "+";
    if (*op == "-") return "−";
    if (*op == "*") return "×";
    if (*op == "/") return "÷";
    return {};
}

std::string quantityStepLabel(const vondi::QuantityStep& step) {
    const std::string label = step.label ? trimmed(*step.label) : std::string();
    // A rounding is named from its operation even when the step has a label. Further down, a
    // measurement without a label falls back to its reference id, which may itself be empty.
    if (step.kind == "function") {
        if (step.op == "ceil") return "Rounded up";
        if (step.op == "floor") return "Rounded down";
        return "Rounded";
    }
    if (step.kind == "number" && label.empty()) return "Fixed number, unnamed";
    if (step.kind == "measurement" && label.empty()) return step.ref.value_or("");
    return label;
}

HowSolidCounts howSolidCounts(const std::vector<vondi::AssessmentMeasurement>& measurements) {
    HowSolidCounts counts;
    for (const auto& m : measurements) countTerms(m.steps, counts);
    return counts;
}

// Counts of 3 and 1 read "3 of 4 terms measured off the drawing; check the other 1 before you
// order."; 1 and 0 read "1 of 1 term measured off the drawing."
std::string howSolidSummary(HowSolidCounts counts) {
    const int total = counts.measured + counts.trusted;
    std::string out = std::to_string(counts.measured) + " of " + std::to_string(total) +
                      (total == 1 ? " term" : " terms") + " measured off the drawing";
    if (counts.trusted >= 1) out += "; check the other " + std::to_string(counts.trusted) + " before you order";
    return out + ".";
}

std::vector<Gtk::Widget*> howManyChildren(const QuantityLadderInputs& inputs, const vondi::AppThemeData& theme) {
    // The basis is dereferenced without a test, so callers must set it; references may be null.
    const auto& basis = *inputs.basis;
    const bool single = basis.size() == 1;
    auto shared = std::make_shared<LadderData>();
    shared->basis = basis;
    if (inputs.references) shared->references = *inputs.references;
    shared->inputs = inputs;
    // The copied inputs still point at the caller's vectors. Both pointers are turned to the
    // copies here, before any fold can read them; with no references given, the ladders then see
    // an empty list instead of null.
    shared->inputs.basis = &shared->basis;
    shared->inputs.references = &shared->references;
    std::shared_ptr<LadderData> data = shared;
    std::vector<Gtk::Widget*> out{keptFoldColumn(
        theme, static_cast<int>(basis.size()), kLadderPreview, 16, inputs.openFolds, "ladders",
        [data, single](int m, const vondi::AppThemeData& theme) {
            // Ladder 0 starts the line budget and the later ladders go on with the rest, so the
            // first frame's limit covers the block as a whole.
            const LadderPass pass(*data, m == 0);
            return LadderBuilder(data->inputs, theme).ladder(data, data->basis[m], m, single);
        })};
    if (!single && !basis.empty()) {
        out.push_back(resultLine("takeoff_detail_quantity_result", "Total",
                                 inputs.format.quantityWithUnit(basisValue(basis), basis.front().unit),
                                 inputs.highlighted));
    }
    return out;
}

void selectLadderStep(Gtk::Widget& root, const std::optional<std::string>& key) {
    std::vector<StepUnit*> units;
    std::set<LadderData*> ladders;
    // The walk stops at a unit, as units do not contain one another, and collects before changing
    // anything: reselecting adds and removes children, which would disturb a walk in progress.
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (auto* unit = dynamic_cast<StepUnit*>(&widget)) {
            units.push_back(unit);
            ladders.insert(unit->data().get());
            return;
        }
        if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
            for (Gtk::Widget* child : container->get_children()) walk(*child);
        }
    };
    walk(root);
    // Lines a fold builds later show the new selection too.
    for (LadderData* data : ladders) data->inputs.selectedStep = key;
    for (StepUnit* unit : units) {
        // A unit still waiting reads the selection when its lines are built.
        if (!unit->filled || unit->shown == unit->selectionInside(key)) continue;
        // Reached only by units whose selection differs: going from "q0" to "q3_1" touches the
        // units "q0" and "q3" and leaves the others as painted.
        LadderBuilder(unit->data()->inputs, vondi::appThemeOf(*unit)).reselect(*unit);
        queueResizeAtWidth(*unit);
    }
}

std::string howManySummary(const std::vector<vondi::AssessmentMeasurement>& basis, const QsFormat& format) {
    if (basis.empty()) return {};
    return format.quantityWithUnit(basisValue(basis), basis.front().unit);
}

Gtk::Widget* howSolidContent(HowSolidCounts counts, const vondi::AppThemeData& theme) {
    const vondi::Argb measured = takeoffTierColor(theme, TakeoffTier::measured);
    // The colour of the assumed tier stands for all trusted terms, whatever tier each has.
    const vondi::Argb trusted = takeoffTierColor(theme, TakeoffTier::assumed);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    column->set_name("takeoff_detail_how_solid");
    auto* bar = Gtk::manage(new HowSolidBar(counts, measured, trusted));
    bar->set_name("takeoff_detail_how_solid_bar");
    column->pack_start(*bar, Gtk::PACK_SHRINK);
    auto* tags = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
    auto* measuredTag = Gtk::manage(
        new vondi::DocTag({.label = std::to_string(counts.measured) + " measured off the drawing", .color = measured}));
    measuredTag->set_name("takeoff_detail_how_solid_measured");
    tags->pack_start(*measuredTag, Gtk::PACK_SHRINK);
    // The measured tag appears even at 0, while the trusted one is left out when nothing is taken
    // on trust.
    if (counts.trusted > 0) {
        auto* trustedTag = Gtk::manage(
            new vondi::DocTag({.label = std::to_string(counts.trusted) + " taken on trust", .color = trusted}));
        trustedTag->set_name("takeoff_detail_how_solid_trusted");
        tags->pack_start(*trustedTag, Gtk::PACK_SHRINK);
    }
    column->pack_start(*tags, Gtk::PACK_SHRINK);
    auto* summary = smallText(howSolidSummary(counts), theme, theme.colorScheme.onSurfaceVariant);
    summary->set_name("takeoff_detail_how_solid_summary");
    column->pack_start(*summary, Gtk::PACK_SHRINK);
    column->show_all();
    return column;
}

Gtk::Widget* quantityDisagreementBand(const std::string& text) {
    auto* band = Gtk::manage(
        new vondi::DocCallout({.tone = vondi::DocTone::warning, .title = "Quantity does not add up", .body = text}));
    band->set_name("takeoff_detail_quantity_disagreement");
    band->show_all();
    return band;
}

}  // namespace quillory
