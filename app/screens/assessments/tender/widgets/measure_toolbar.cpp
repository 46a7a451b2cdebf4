/*
 * Builds the bar for measuring on a sheet: a scrolling strip of tools on the left, and a tail on
 * the right with the scale status and Done. The constructor and then each editor notification run
 * rebuild(), which treats the strip as two halves. The tool buttons, walls toggle, layer menu and
 * colour menu are built once and afterwards only have the editor's state copied into them, while
 * the actions that depend on the draft or selection, and the tail, are discarded and made again.
 * Presses travel the other way, into the editor or an input callback, and the resulting change
 * comes back through the listener.
 */
#include "app/screens/assessments/tender/widgets/measure_toolbar.h"

#include "app/models/traced_region.h"
#include "app/screens/assessments/tender/widgets/document_viewer_saving.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_look.h"
#include "app/screens/assessments/widgets/current_layer_menu.h"
#include "app/screens/assessments/widgets/measurement_drawing_toolbar.h"
#include "app/widgets/scrollable_tool_strip/scrollable_tool_strip.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/theme/tokens/argb.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>
#include <gtkmm/togglebutton.h>

namespace quillory {

namespace {

// The widget is managed, so the container it is added to owns it; add it straight away, as the
// callers here do.
Gtk::Widget* glyph(const char* name, int size = 16) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

// With border, shadow and minimum size gone, only the padding surrounds the icon: a 16px glyph
// gives a button 16 + 2 * 6 = 28px across. The extra css follows the base rule, so it can add a
// checked look.
void compact(Gtk::Button& button, const std::string& css = {}) {
    button.set_relief(Gtk::RELIEF_NONE);
    button.set_valign(Gtk::ALIGN_CENTER);
    // Alike buttons, one parsed sheet: the bar is made on the turn measure mode opens.
    vondi::setSharedStylesheet(button, "measure-compact",
                               "button { padding: 6px; min-width: 0; min-height: 0; border: none; box-shadow: none; } " + css);
}

// The enabled flag is applied once and not followed afterwards. That is enough because rebuild()
// makes these buttons afresh whenever the editor reports a change.
Gtk::Button* actionButton(const char* name, const char* icon, const std::string& tooltip, bool enabled,
                          std::function<void()> action) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    button->set_tooltip_text(tooltip);
    button->add(*glyph(icon));
    compact(*button);
    button->set_sensitive(enabled);
    // Callers pass optional input callbacks straight in. An empty std::function throws when
    // called, so it is left unconnected and the button then does nothing when pressed.
    if (action) button->signal_clicked().connect(std::move(action));
    return button;
}

// Unlike actionButton, this connects its action without testing it, so pass something callable.
// The callers here pass lambdas, which test any optional callback themselves.
Gtk::Button* textButton(const char* name, const char* icon, const char* text, std::function<void()> action) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name(name);
    auto* inner = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4));
    inner->pack_start(*glyph(icon), false, false);
    inner->pack_start(*Gtk::manage(new Gtk::Label(text)), false, false);
    button->add(*inner);
    button->set_relief(Gtk::RELIEF_NONE);
    button->set_valign(Gtk::ALIGN_CENTER);
    button->signal_clicked().connect(std::move(action));
    return button;
}

// The boxes in the strip have zero spacing, so breathing room is an empty box of fixed width. A
// height of -1 leaves the height to the layout.
Gtk::Widget* gap(int width) {
    auto* space = Gtk::manage(new Gtk::Box());
    space->set_size_request(width, -1);
    return space;
}

}  // namespace

// Row order is button order, since buildLastingTools walks this table from the top. A new row is
// enough to give a tool its button, but each tool value must appear only once: the button to light
// is found by comparing that value with the editor's tool.
const std::vector<MeasureToolDescription>& measureTools() {
    using T = PdfMeasureTool;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Each row gives the tool, its widget name, its icon name and its tooltip.
    static const std::vector<MeasureToolDescription> tools = {
        {T::select, "measure-tool-select", "near_me",
         "Select / move — drag to pan the page, shift-drag a box round marks to take them all, then Delete. On a "
         "selected mark, drag the dot in the middle of a side to bend it into a curve, or back onto the line to "
         "straighten it"},
        {T::line, "measure-tool-line", "show_chart", "Line"},
        {T::rectangle, "measure-tool-rectangle", "crop_square", "Rectangle"},
        {T::polygon, "measure-tool-polygon", "pentagon", "Polygon"},
        {T::arc, "measure-tool-arc", "gesture",
         "Arc — click where the curve starts, a point it bows through, then where it ends. Keep clicking to add more "
         "legs, then Finish to keep it as a run or Close to make it an outline"},
        {T::circle, "measure-tool-circle", "radio_button_unchecked",
         "Circle — press at the centre and drag out to the edge"},
        {T::corner, "measure-tool-corner", "rounded_corner",
         "Corner outline — click the corners of a shape nothing on the sheet encloses, a roof plane or a paved area its "
         "own hatch crosses, and each click is put on the coordinate the drafter wrote. The sides follow the ink "
         "between them, so a step or a chamfer comes back without being clicked. Click the first corner again to finish"},
        {T::space, "measure-tool-space", "space_dashboard",
         "The page's own spaces — every space this sheet's line work encloses, read at once and offered over the "
         "drawing with its area and the sheet's own name for it. Click one to measure it as the drawing's shape rather "
         "than aiming at it. Press again to read the page afresh"},
        {T::candidates, "measure-tool-candidates", "architecture",
         "The page's walls, openings and rooms — what the page ledger found, drawn over the sheet at the thickness it "
         "read. Hover one for its card, click walls to choose them, then file them as a type. Press again to read the "
         "page afresh"},
        {T::magnetic, "measure-tool-magnetic", "auto_awesome",
         "Magnetic trace — click inside an area to measure it, or hold and sweep the pointer through several to take "
         "them as one quantity with any lap counted once. Hold alt while sweeping to keep them as separate take-offs, "
         "still without measuring a lap twice"},
        {T::fill, "measure-tool-fill", "format_color_fill",
         "Fill areas — hold and sweep over several spaces at once and each is taken whole out to the drawing's own "
         "lines, added into one total: paving cut into bays by its joints, a floor a setback line crosses, a roof a hip "
         "divides"},
        {T::alike, "measure-tool-alike", "texture",
         "Same material — click one area and every area the sheet draws the same way is taken with it, counted and "
         "totalled: a stone facade's bands, a run of rafters, the cladding between the openings. Drag a box instead of "
         "clicking to say which part of the sheet it may be taken from"},
        {T::count, "measure-tool-count", "pin",
         "Count symbols — click one door, outlet, downlight or pile and every place the sheet lays that same mark down "
         "is found, counted and marked. Drag a box instead of clicking to say which part of the sheet is being counted"},
        {T::frame, "measure-tool-frame", "roofing",
         "Frame — click one rafter, joist or stud and the whole run it is set out with is lit up and marked: every "
         "length, its spacing, and how much member that comes to in metres. Drag a box instead of clicking to read one "
         "plane or wall line at a time"},
        {T::boundary, "measure-tool-boundary", "border_outer",
         "Add boundary — draw the line the drawing leaves out, across a doorway or an open side, and the magnetic "
         "trace will stop against it"},
        {T::combine, "measure-tool-combine", "call_merge",
         "Combine areas — click two or more marks already on this sheet and they become one measured area: a room the "
         "drafter ran a beam across, a paved yard drawn in strips, a floor a setback line divides. Click a mark again "
         "to take it back out"},
        {T::cutOut, "measure-tool-cut-out", "content_cut",
         "Cut out — click the area being cut into FIRST, then every shape coming out of it: a plant void, a stair "
         "well, a lightwell, a bay somebody else is pricing. The order is what says which is which"},
    };
    return tools;
}

// inputs.editor must be set: it is dereferenced here and in every rebuild without a test. The
// strip and the tail have to exist before the first rebuild(), which fills both.
MeasureToolbar::MeasureToolbar(engine::Ref ref, MeasureToolbarInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 8), inputs_(std::move(inputs)) {
    set_name("measure_toolbar");
    set_hexpand(true);
    const auto& theme = viewers::themeOf(*this);
    vondi::setOwnStylesheet(*this, "measure-toolbar",
                            "box { border-bottom: 1px solid " + vondi::cssColor(theme.divider) + "; padding: 0 8px; }");
    // Starts without children; buildLastingTools hands it its two boxes during the first rebuild.
    strip_ = Gtk::manage(new ScrollableToolStrip(engine::Ref(), {}, inputs_.scroll));
    pack_start(*strip_, true, true);
    tail_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    pack_end(*tail_, false, false);
    editorListener_ = inputs_.editor->addListener([this] { rebuild(); });
    rebuild();
    show_all();
}

// Both callbacks capture this, so they are cancelled before the members go. Otherwise an editor
// change or a finished frame could call into a destroyed bar.
MeasureToolbar::~MeasureToolbar() {
    editorListener_.cancel();
    revealAfterFrame_.cancel();
}

// Can run inside a click on one of the bar's own buttons, for example when Undo changes the editor
// and the editor notifies. Nothing here may therefore delete a widget on the spot.
void MeasureToolbar::rebuild() {
    ++builds_;
    const PdfMeasurementEditorController& editor = *inputs_.editor;
    // The same condition that enables Rename and Delete in changingTools. The scroll it may start
    // waits for the next frame, so it can be requested before the actions are built.
    revealSelectionActions(editor.selectedAnnotation() != nullptr || !editor.boxPicks().empty());
    // Must come before the lines below, as it also creates changing_, which they fill.
    if (!lasting_) buildLastingTools();
    updateLastingTools();
    // The button being pressed may be among these children and still emitting its signal, so they
    // are destroyed on idle rather than now.
    for (Gtk::Widget* child : changing_->get_children()) engine::ui::destroyOnIdle(*child);
    for (Gtk::Widget* child : changingTools()) {
        child->set_valign(Gtk::ALIGN_CENTER);
        changing_->pack_start(*child, false, false);
    }
    // New GTK widgets start hidden, and the constructor's show_all covers only the first build, so
    // each later batch has to be shown here.
    changing_->show_all();
    for (Gtk::Widget* child : tail_->get_children()) engine::ui::destroyOnIdle(*child);
    // Asked again on each rebuild, and null means no status. The widget goes the way of the rest
    // of the tail at the next rebuild, so the callback has to return a new one each time.
    if (inputs_.scaleStatus) {
        if (Gtk::Widget* status = inputs_.scaleStatus()) tail_->pack_start(*status, false, false);
    }
    auto* done = Gtk::manage(new Gtk::Button("Done"));
    done->set_name("measure_done");
    done->set_valign(Gtk::ALIGN_CENTER);
    const auto& theme = viewers::themeOf(*this);
    vondi::setSharedStylesheet(*done, "measure-done",
                               "button { background: " + vondi::cssColor(theme.colorScheme.primary) +
                                   "; color: " + vondi::cssColor(theme.colorScheme.onPrimary) +
                                   "; border: none; box-shadow: none; padding: 6px 16px; border-radius: " +
                                   std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
    done->signal_clicked().connect([this] {
        if (inputs_.onDone) inputs_.onDone();
    });
    tail_->pack_start(*done, false, false);
    tail_->show_all();
}

// Makes a toggle that behaves like one of a radio group, though no group exists: the click handler
// keeps the current tool's button down, and updateLastingTools releases the others.
Gtk::ToggleButton* MeasureToolbar::toolButton(const MeasureToolDescription& tool) {
    const auto& scheme = viewers::themeOf(*this).colorScheme;
    auto* button = Gtk::manage(new Gtk::ToggleButton());
    button->set_name(tool.key);
    button->set_tooltip_text(tool.tooltip);
    button->add(*glyph(tool.icon));
    compact(*button, "button:checked { background: " + vondi::cssColor(scheme.primaryContainer) + "; color: " +
                         vondi::cssColor(scheme.onPrimaryContainer) + "; border-radius: " +
                         std::to_string(static_cast<int>(vondi::AppShape::sm)) + "px; }");
    // Set before the handler is connected, so lighting the starting tool does not count as a
    // press.
    button->set_active(inputs_.editor->tool() == tool.tool);
    const PdfMeasureTool value = tool.tool;
    button->signal_clicked().connect([this, button, value] {
        // set_active emits clicked again; that one is no press.
        if (settingActive_) return;
        // The current tool stays chosen: its button cannot be pressed off.
        if (inputs_.editor->tool() == value && !button->get_active()) {
            // GTK has already flipped the toggle when this handler runs. With Line current,
            // pressing Line again arrives here inactive; it is put back under the guard, because
            // set_active emits clicked and would re-enter this handler.
            settingActive_ = true;
            button->set_active(true);
            settingActive_ = false;
        }
        // Runs for the current tool as well, so a second press still reaches onToolPressed, which
        // tools that read the page afresh rely on. The editor is set first, so the callback sees
        // the new tool.
        inputs_.editor->setTool(value);
        if (inputs_.onToolPressed) inputs_.onToolPressed(value);
    });
    return button;
}

// Runs once per bar. These widgets must survive rebuilds, since a press, an open menu or a drag
// may be under way on them when the editor notifies.
void MeasureToolbar::buildLastingTools() {
    PdfMeasurementEditorController& editor = *inputs_.editor;
    const auto& scheme = viewers::themeOf(*this).colorScheme;
    lasting_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    lasting_->set_name("measure_lasting_tools");
    for (const MeasureToolDescription& tool : measureTools()) {
        auto* button = toolButton(tool);
        toolButtons_.push_back({tool.tool, button});
        lasting_->pack_start(*button, false, false);
    }
    walls_ = Gtk::manage(new Gtk::ToggleButton());
    walls_->set_name("measure-walls-view");
    walls_->set_tooltip_text(
        "Walls view — dims the sheet and draws the walls that were read on top, so a missed wall is easy to see. Tap a "
        "wall to select its mark. A wall read from a lighter pen than the sheet draws walls with is shown fainter");
    walls_->add(*glyph("view_in_ar"));
    compact(*walls_, "button:checked { background: " + vondi::cssColor(scheme.primaryContainer) + "; }");
    walls_->set_active(editor.wallsView());
    // GTK flips the button itself, but the editor's flag is what counts: if onWallsView leaves the
    // flag alone, the next updateLastingTools puts the button back to match it.
    walls_->signal_clicked().connect([this] {
        if (settingActive_) return;
        if (inputs_.onWallsView) inputs_.onWallsView();
        else inputs_.editor->setWallsView(!inputs_.editor->wallsView());
    });
    lasting_->pack_start(*walls_, false, false);
    // Left empty here; updateLastingTools fills it with whatever control the current tool has.
    toolControlSlot_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    lasting_->pack_start(*toolControlSlot_, false, false);
    lasting_->pack_start(*gap(6), false, false);
    // Read only at this point, so layers_ stays null for the bar's life when it is false, and
    // updateLastingTools tests for that. Missing callbacks give an empty list and no current
    // layer.
    if (inputs_.withLayers) {
        layers_ = Gtk::manage(new CurrentLayerMenu(engine::Ref(),
                                                   inputs_.layers ? inputs_.layers() : std::vector<MeasurementLayer>{},
                                                   inputs_.currentLayer ? inputs_.currentLayer() : std::nullopt,
                                                   [this](std::string layer) {
                                                       if (inputs_.chooseLayer) inputs_.chooseLayer(std::move(layer));
                                                   }));
        layers_->set_name("measure_layer_menu");
        lasting_->pack_start(*layers_, false, false);
        lasting_->pack_start(*gap(6), false, false);
    }
    colour_ = Gtk::manage(new MeasurementColorMenuButton(
        engine::Ref(), editor.drawColor(), [this](std::uint32_t color) { inputs_.editor->setDrawColor(color); }, true));
    colour_->set_name("measure_color_menu");
    lasting_->pack_start(*colour_, false, false);
    lasting_->show_all();
    changing_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    changing_->set_name("measure_changing_tools");
    // Called this once. Later rebuilds change only what is inside changing_, so the strip keeps
    // the same two children.
    strip_->setChildren({lasting_, changing_});
}

void MeasureToolbar::updateLastingTools() {
    PdfMeasurementEditorController& editor = *inputs_.editor;
    // set_active emits clicked, so the guard covers the whole sync. Without it, a change from line
    // to polygon made elsewhere would undo itself: switching the Line button off would run its
    // press handler, which sees another tool current and calls setTool(line).
    settingActive_ = true;
    for (const auto& [tool, button] : toolButtons_) {
        if (button->get_active() != (editor.tool() == tool)) button->set_active(editor.tool() == tool);
    }
    if (walls_->get_active() != editor.wallsView()) walls_->set_active(editor.wallsView());
    settingActive_ = false;
    if (colour_->color() != editor.drawColor()) colour_->setColor(editor.drawColor());
    if (layers_) {
        layers_->update(inputs_.layers ? inputs_.layers() : std::vector<MeasurementLayer>{},
                        inputs_.currentLayer ? inputs_.currentLayer() : std::nullopt);
    }
    // The same control handed back stays in place: a slider keeps its drag.
    Gtk::Widget* control = inputs_.toolControl ? inputs_.toolControl(editor.tool()) : nullptr;
    const std::vector<Gtk::Widget*> shown = toolControlSlot_->get_children();
    // Leaves the function, so work that must always happen belongs above this line. With no
    // control and an empty slot it falls through, and the rest does nothing.
    if (shown.size() == 1 && shown.front() == control) return;
    // A control that is replaced is destroyed, so toolControl may return the one now showing or a
    // new one, but not one it gave before the last switch.
    for (Gtk::Widget* child : shown) engine::ui::destroyOnIdle(*child);
    if (control) toolControlSlot_->pack_start(*control, false, false);
    toolControlSlot_->show_all();
}

// Returns managed widgets in display order, and the caller must pack them all. Labels, counts and
// enabled states are a snapshot of the editor at this call.
std::vector<Gtk::Widget*> MeasureToolbar::changingTools() {
    PdfMeasurementEditorController& editor = *inputs_.editor;
    const auto& scheme = viewers::themeOf(*this).colorScheme;
    const vondi::AnnotationPtr selected = editor.selectedAnnotation();
    const std::vector<std::string> picks = editor.boxPicks();
    const bool hasPicks = !picks.empty();
    const std::string count = std::to_string(picks.size());
    std::vector<Gtk::Widget*> children;
    const PdfMeasureTool tool = editor.tool();
    // Three corners are the fewest that enclose an area, so two corners offer no Finish and the
    // third brings it up.
    if (tool == PdfMeasureTool::polygon && editor.draftCorners().size() > 2) {
        children.push_back(textButton("polygon-finish", "done", "Finish", [this] { inputs_.editor->closePolygon(); }));
    }
    if (tool == PdfMeasureTool::arc && editor.canFinishArcChain()) {
        children.push_back(textButton("arc-chain-finish", "done", "Finish", [this] { inputs_.editor->finishArcChain(); }));
    }
    // Tested apart from Finish, so a chain that allows both shows both buttons.
    if (tool == PdfMeasureTool::arc && editor.canCloseArcChain()) {
        children.push_back(textButton("arc-chain-close", "radio_button_unchecked", "Close",
                                      [this] { inputs_.editor->closeArcChain(); }));
    }
    // Same corner count as the polygon, but finishing goes to the owner's callback instead of the
    // editor.
    if (tool == PdfMeasureTool::corner && editor.draftCorners().size() > 2) {
        children.push_back(textButton("corner-finish", "done", "Finish", [this] {
            if (inputs_.onFinishCorners) inputs_.onFinishCorners();
        }));
    }
    children.push_back(gap(4));
    auto* divider = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_VERTICAL));
    divider->set_margin_top(8);
    divider->set_margin_bottom(8);
    children.push_back(divider);

    // Undo, redo, rename, pitch and delete are always present and only greyed out when they don't
    // apply; the other actions appear and disappear. Box picks win the wording: three picks read
    // "Rename 3 marks", a lone selected mark just "Rename".
    const bool acting = selected != nullptr || hasPicks;
    children.push_back(actionButton("measure_undo", "undo", "Undo", editor.canUndo(), [this] { inputs_.editor->undo(); }));
    children.push_back(actionButton("measure_redo", "redo", "Redo", editor.canRedo(), [this] { inputs_.editor->redo(); }));
    children.push_back(actionButton("measure_rename", "drive_file_rename_outline",
                                    hasPicks ? "Rename " + count + " marks" : std::string("Rename"), acting,
                                    inputs_.onRename));
    // Grouping needs at least two marks, so the button is left out below that and needs no
    // disabled state.
    if (picks.size() >= 2) {
        children.push_back(actionButton("measure_group", "merge_type", "Make these " + count + " marks one take-off", true,
                                        inputs_.onGroup));
    }
    // Empty when nothing is selected or the mark has no pitch, and the tooltip then offers to set
    // one. Whether the button can be pressed is a separate question, decided by the mark enclosing
    // an area.
    const std::optional<double> pitch = selected ? editor.selectedPitchDegrees() : std::nullopt;
    auto* pitchButton = actionButton("measure_pitch", "roofing",
                                     pitch ? "Pitch: " + describePitch(*pitch) : std::string("Set surface pitch"),
                                     editor.selectedEnclosesArea(), inputs_.onPitch);
    if (pitch) {
        vondi::setOwnStylesheet(*pitchButton->get_child(), "measure-pitch-set",
                                "label { color: " + vondi::cssColor(scheme.primary) + "; }");
    }
    children.push_back(pitchButton);
    // Only marks whose id passes this test can be linked or filed; others get neither button.
    if (selected && isServerMarkId(selected->id)) {
        // Copied into the handlers, which run long after the local selection pointer is gone. A
        // missing or empty label becomes "this mark", so onFile always receives some text.
        const std::string id = selected->id;
        const std::string label = selected->label && !selected->label->empty() ? *selected->label : "this mark";
        children.push_back(actionButton("selected_mark_link", "link", "Link to line item", true, [this, id] {
            if (inputs_.onLink) inputs_.onLink(id);
        }));
        children.push_back(actionButton("selected_mark_file", "inventory_2", "File where it counts", true, [this, id, label] {
            if (inputs_.onFile) inputs_.onFile(id, label);
        }));
    }
    // Null adds nothing. A returned widget is destroyed with the other changing tools at the next
    // rebuild, so it must be made anew for each call.
    if (selected && inputs_.lineItemsControl) {
        if (Gtk::Widget* items = inputs_.lineItemsControl(selected->id)) children.push_back(items);
    }
    children.push_back(actionButton("measure_delete", "delete_outline",
                                    hasPicks ? "Delete " + count + " marks" : std::string("Delete"), acting,
                                    inputs_.onDelete));
    return children;
}

// Acts only on the change from no selection to some. Selecting a mark scrolls; picking a second
// one or editing it finds the flag already true and leaves the user's scroll position alone;
// clearing the selection resets the flag, so the next one scrolls again.
void MeasureToolbar::revealSelectionActions(bool shown) {
    if (shown == selectionActionsShown_) return;
    selectionActionsShown_ = shown;
    if (!shown) return;
    // After this frame, once the strip has laid out the actions it just got.
    revealAfterFrame_ = afterFrame([this] {
        const std::shared_ptr<ToolStripScroll>& scroll = strip_->scroll();
        // Checked when the frame is done, not when the scroll was requested, as the strip may have
        // detached by then. An extent of zero means everything fits and there is nowhere to
        // scroll.
        if (!scroll->attached() || scroll->maxExtent() <= 0) return;
        // The selection's actions sit at the far end of the strip, so the full extent is what
        // brings them into view.
        scroll->animateTo(scroll->maxExtent(), kRevealDuration);
    });
}

}  // namespace quillory
