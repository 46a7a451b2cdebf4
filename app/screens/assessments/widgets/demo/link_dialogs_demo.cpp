// The link dialogs of a mark, saved as PNG files in OUTPUT_DIR:
//   link_dialog.png: the link dialog over a small tree with one linked chip;
//   link_dialog_query.png: the same with a query typed;
//   link_dialog_no_match.png: a query that matches nothing;
//   link_candidate_picker.png: the choice between two measurements of a mark;
//   mark_rows.png: mark rows (linked with chips, combined, agent, unsaved) and
//     one asking to confirm its deletion;
//   page_annotations.png: the marks of one page in their dialog, the tree not
//     loaded (no container), so every row reads "Not linked".
//   link_dialogs_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "app/screens/assessments/widgets/annotation_link_dialogs.h"
#include "app/screens/assessments/widgets/annotation_list_item.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Makes a line item; without the last argument it is a leaf. Children are handed over ready made,
// so a tree is built from the inside out, the items first and then the group that takes them.
vondi::LineItemPtr demoItem(std::string id, std::string name, std::vector<vondi::LineItemPtr> children = {}) {
    auto made = std::make_shared<vondi::LineItem>(std::move(id));
    made->name = std::move(name);
    made->childLineItems = std::move(children);
    return made;
}

// Picks the annotation class by type: rectangle, line, or for any other value a freeform mark. The
// geometry is left empty in all three cases, so no size can be worked out from a mark, and the
// callers pass the measured text, such as "42.50 m²", beside it.
std::shared_ptr<vondi::Annotation> demoMark(std::string id, vondi::AnnotationType type, std::uint32_t color,
                                            std::optional<std::string> label, std::optional<std::string> source) {
    std::shared_ptr<vondi::Annotation> made;
    if (type == vondi::AnnotationType::rectangle) {
        made = std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{.color = color},
                                                            vondi::MarkRect{}, type);
    } else if (type == vondi::AnnotationType::line) {
        made = std::make_shared<vondi::LinearAnnotation>(std::move(id), vondi::AnnotationPaint{.color = color},
                                                         vondi::MarkPoint{}, vondi::MarkPoint{}, type);
    } else {
        made = std::make_shared<vondi::FreeformAnnotation>(std::move(id), vondi::AnnotationPaint{.color = color},
                                                           std::vector<vondi::MarkPoint>{}, type);
        // Set in this branch alone: a freeform mark has no shape name in its class, and the
        // metadata is what says polygon.
        made->metadata = vondi::Json{{"type", "polygon"}};
    }
    // The base pointer lets the three kinds share these lines. An empty optional leaves the mark
    // without a label or source.
    made->label = std::move(label);
    made->source = std::move(source);
    return made;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.linkdialogsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);

    Gtk::Window window;
    window.set_title("mark link dialogs");
    window.set_default_size(900, 700);
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* page = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    page->set_border_width(16);
    page->pack_start(*Gtk::manage(new Gtk::Label("Drawing page 2 · Ground floor plan")), false, false);
    auto* rows = Gtk::manage(new Gtk::ListBox());
    rows->set_selection_mode(Gtk::SELECTION_NONE);
    page->pack_start(*rows, false, false);
    overlay->setContent(*page);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();

    // Held by name because the same pointer is used twice, as a node of the tree and as the linked
    // item that the dialog shows as a chip.
    const auto carpet = demoItem("li-carpet", "Carpet, loop pile, 4 m roll");
    // Two groups and one item at the top level. "Carpet" occurs both inside a group and at the
    // top, so that query has matches at two depths. No name contains "Tiling", though "Carpet
    // tiles" comes near, which gives the empty result.
    const std::vector<vondi::LineItemPtr> roots{
        demoItem("g-floor", "Floor finishes", {carpet, demoItem("li-underlay", "Underlay 10 mm"),
                                               demoItem("li-skirting", "Skirting board, MDF")}),
        demoItem("g-walls", "Walls", {demoItem("li-paint", "Paint, two coats"), demoItem("li-plaster", "Plaster skim")}),
        demoItem("li-carpet-tiles", "Carpet tiles 500 x 500"),
    };
    // Adds what the rows have in common, then moves the inputs into the new row, so a caller's own
    // fields must be filled before the call. Editing does nothing here, and deleting is a
    // coroutine that finishes at once without removing anything.
    auto addRow = [&](quillory::AnnotationListItemInputs inputs) {
        inputs.lineItems = roots;
        inputs.onEditGeometry = [](std::shared_ptr<const vondi::Annotation>) {};
        inputs.onDelete = [](std::shared_ptr<const vondi::Annotation>) -> engine::Future<void> { co_return; };
        rows->add(*Gtk::manage(new quillory::AnnotationListItem(engine::Ref(), std::move(inputs))));
    };
    {
        quillory::AnnotationListItemInputs linkedRow;
        linkedRow.entry = {demoMark("0x5f1a2b3c4d", vondi::AnnotationType::freeform, 0xFF1E88E5u, std::nullopt,
                                    "drawing_tool"), "42.50 m²"};
        // These are ids, not items; both occur in roots, which addRow() passes along. This is the
        // one row with onOpenLineItem set.
        linkedRow.alsoLinkedIds = {"li-carpet", "li-underlay"};
        linkedRow.onOpenLineItem = [](const vondi::LineItemPtr&) {};
        addRow(std::move(linkedRow));
        quillory::AnnotationListItemInputs combined;
        combined.entry = {demoMark("0x77aa88bb", vondi::AnnotationType::rectangle, 0xFFFB8C00u, "Bedroom 2", "ai_vision"),
                          "11.20 m²"};
        // The row stands for three pieces. The combined text is written out by hand, not added up
        // from the row's own 11.20.
        combined.pieceCount = 3;
        combined.combinedText = "31.75 m²";
        combined.alsoLinkedIds = {"li-paint", "li-plaster"};
        addRow(std::move(combined));
        quillory::AnnotationListItemInputs unsaved;
        unsaved.entry = {demoMark("local-4", vondi::AnnotationType::line, 0xFF43A047u, std::nullopt, std::nullopt),
                         "6.30 m"};
        addRow(std::move(unsaved));
        quillory::AnnotationListItemInputs detected;
        detected.entry = {demoMark("0x90ff1234", vondi::AnnotationType::rectangle, 0xFF8E24AAu, "Window W3", "file_index"),
                          "2.16 m²"};
        addRow(std::move(detected));
        // The window was shown before these rows existed, and a new widget starts hidden, so the
        // list has to be shown again.
        rows->show_all();
    }
    auto find = [&](const char* name) { return testing_support::findByName(window, name); };
    auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/" + name + ".png"); };
    auto type = [&](const char* text) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(find("link_annotation_search"))) entry->set_text(text);
    };
    // No step is spent waiting for data, since the dialogs get their contents as arguments. A
    // change still comes one step before its picture.
    const std::vector<std::function<void()>> steps = {
        [&] { (void)quillory::showLinkAnnotationDialogView(*page, roots, {carpet}); },
        [&] { shot("link_dialog"); },
        [&] { type("CARPET"); },
        [&] { shot("link_dialog_query"); },
        [&] { type("Tiling "); },
        [&] { shot("link_dialog_no_match"); },
        [&] {
            // The link dialog is closed first, or the picker would open over it; of() gets the
            // layer from a widget inside it. The last of the three candidates has neither name nor
            // unit.
            engine::ui::OverlayLayer::of(*page)->closeTop();
            (void)quillory::showMeasurementCandidatePicker(
                *page, {{"m-1", "Floor area", 42.5, "m²"}, {"m-2", "Perimeter", 27, "m"}, {"m-3", "", 4, ""}}, true);
        },
        [&] { shot("link_candidate_picker"); },
        [&] {
            engine::ui::OverlayLayer::of(*page)->closeTop();
            auto deletes = testing_support::findAllByName(window, "annotation_list_item_delete");
            // Index 1 needs two matches, which the size check makes sure of; with fewer, nothing
            // is pressed. The press asks for confirmation, and that question is what the next
            // picture shows.
            if (deletes.size() > 1) static_cast<Gtk::Button*>(deletes[1])->clicked();
        },
        [&] { shot("mark_rows"); },
        [&] {
            // The ids repeat those of three rows above, but the last mark is a line without a
            // label here. The list is moved into the dialog, so it is built within this step.
            std::vector<quillory::PageAnnotationEntry> entries;
            entries.push_back({demoMark("0x5f1a2b3c4d", vondi::AnnotationType::freeform, 0xFF1E88E5u, std::nullopt,
                                        "drawing_tool"), "42.50 m²"});
            entries.push_back({demoMark("0x77aa88bb", vondi::AnnotationType::rectangle, 0xFFFB8C00u, "Bedroom 2",
                                        "ai_vision"), "11.20 m²"});
            entries.push_back({demoMark("0x90ff1234", vondi::AnnotationType::line, 0xFF43A047u, std::nullopt,
                                        "file_index"), "6.30 m"});
            (void)quillory::showPageAnnotationsDialog("a-demo", *page, std::move(entries), engine::Ref());
        },
        [&] { shot("page_annotations"); },
        [&] { window.hide(); },
    };
    return demo::runSteps(app, window, steps, argv);
}
