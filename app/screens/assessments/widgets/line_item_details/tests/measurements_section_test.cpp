// The measurements section and its preview figure, hosted directly.

#include "app/screens/assessments/tender/widgets/layer_chip_bar.h"
#include "app/screens/assessments/widgets/line_item_details/measurement_preview_figure.h"
#include "app/screens/assessments/widgets/line_item_details/measurements_section.h"
#include "line_item_details_fixture.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <cmath>

namespace quillory::details_testing {
namespace {

using vondi::MeasurementRef;

// Builds a reference whose own fields and source anchor agree, so tests can compare what comes
// back with a fresh mark() of the same arguments. Leaving out file and page, and giving an image,
// makes a photo mark; leaving out all three makes a mark that belongs to no sheet.
MeasurementRef mark(const std::string& id, std::optional<std::string> file, std::optional<std::int64_t> page,
                    std::optional<std::string> layer = std::nullopt, std::optional<std::string> image = std::nullopt) {
    MeasurementRef ref(id);
    ref.label = "Mark " + id;
    ref.fileId = std::move(file);
    ref.pageNumber = page;
    // Tests ref.fileId because file has already been moved from. File "f1" with page 3 gives
    // "f1-p3"; without either part the mark has no pageId.
    if (ref.fileId && page) ref.pageId = *ref.fileId + "-p" + std::to_string(*page);
    ref.imageId = std::move(image);
    ref.layer = std::move(layer);
    ref.colour = "#2255aa";
    ref.value = 2.5;
    ref.unit = "m2";
    vondi::SourceAnchor anchor(id, id);
    // Copied from the reference, so these lines must come after pageId has been derived above.
    anchor.fileId = ref.fileId;
    anchor.pageId = ref.pageId;
    anchor.annotationId = id;
    // Four different values, so that a mixed-up edge shows: the focus frame test reads the first
    // back as left and the last as bottom.
    anchor.normalizedBounds = {0.1, 0.2, 0.3, 0.4};
    ref.sourceAnchor = anchor;
    return ref;
}

// Hosts a section or a figure in the fixture's window and records what its callbacks report. Tests
// place a widget, drive it with taps or crossing events, let the UI settle and then read labels,
// inputs or the recorded lists.
class MeasurementsSectionTest : public DetailsBlocksTest {
protected:
    // The widget is managed, so its container owns it, and the returned reference must not be used
    // after the widget has been removed. The cast is to a reference, so a wrong type throws
    // instead of giving null.
    MeasurementsSection& section(MeasurementsSectionInputs inputs) {
        return dynamic_cast<MeasurementsSection&>(
            place(Gtk::manage(new MeasurementsSection(screenRef(), std::move(inputs)))));
    }
    MeasurementPreviewFigure& figure(MeasurementPreviewInputs inputs) {
        return dynamic_cast<MeasurementPreviewFigure&>(
            place(Gtk::manage(new MeasurementPreviewFigure(screenRef(), std::move(inputs)))));
    }
    static std::vector<std::string> headers(Gtk::Widget& root) {
        return labelsNamed(root, "line_item_details_measurement_layer_header");
    }
    // The foreground the label's text attributes give it.
    static vondi::Argb attributeInk(Gtk::Widget& widget) {
        auto* label = dynamic_cast<Gtk::Label*>(&widget);
        // The list still belongs to the label and is not released here.
        PangoAttrList* list = gtk_label_get_attributes(label->gobj());
        // Zero is fully transparent, so a label without attributes can't match an opaque theme
        // colour by accident.
        if (!list) return 0;
        // The iterator starts at the first range of the text, so this reads the colour at the
        // beginning of the label.
        PangoAttrIterator* it = pango_attr_list_get_iterator(list);
        vondi::Argb out = 0;
        if (auto* fg = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
            // Pango channels have 16 bits and Argb has 8, so the upper byte of each is kept: a red
            // of 0x2222 becomes 0x22. Alpha is set to opaque, because the attribute holds no
            // alpha.
            out = 0xFF000000u | (fg->color.red >> 8) << 16 | (fg->color.green >> 8) << 8 | (fg->color.blue >> 8);
        }
        // Unlike the list, the iterator belongs to the caller and has to be destroyed.
        pango_attr_iterator_destroy(it);
        return out;
    }
    // Sends a made-up crossing event straight to the widget, for entering or leaving according to
    // type. The widget must already be realized, since the event needs its window.
    void enter(Gtk::Widget& widget, GdkEventType type) {
        GdkEvent* event = gdk_event_new(type);
        // gdk_event_free drops a reference on the event's window, so one is taken here; without it
        // the widget's own window would lose a reference with each event.
        event->crossing.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
        // Marks the pointer as coming from or going to an unrelated window, not a child of this
        // one, so it counts as a real enter or leave.
        event->crossing.detail = GDK_NOTIFY_NONLINEAR;
        gtk_widget_event(widget.gobj(), event);
        gdk_event_free(event);
        settleUi();
    }
    // An empty entry records that the pointer left a row.
    std::vector<std::optional<std::string>> hovers;
    std::vector<std::pair<MeasurementRef, bool>> jumps;
    // Hovers and jumps go into one list so that their order relative to each other can be checked,
    // which two separate lists could not show.
    std::vector<std::string> calls;
};

// The table fixes several rules. The caption counts distinct sheets, not marks: pages 3, 3 and 4
// of one file give "2 sheets". Three marks start expanded and four start collapsed. Headers appear
// only when there is more than one group, with unnamed marks under "No layer". The bar needs an
// assessment, a file and at least one named layer. Layer names are trimmed, so " A " and "A" form
// one group.
TEST_F(MeasurementsSectionTest, LayersSheetsAndTheBarFollowTheReferences) {
    const struct {
        const char* name;
        std::vector<MeasurementRef> refs;
        std::optional<std::string> assessment;
        bool expanded;
        std::optional<std::string> caption;
        std::vector<std::string> headers;
        std::optional<std::vector<std::pair<std::string, std::int64_t>>> bar;
    } cases[] = {
        {"three on one layer",
         {mark("a", "f1", 3, "Walls"), mark("b", "f1", 3, "Walls"), mark("c", "f1", 4, "Walls")},
         "a1", true, "2 sheets", {}, std::vector<std::pair<std::string, std::int64_t>>{{"Walls", 3}}},
        {"four start collapsed",
         {mark("a", "f1", 3), mark("b", "f1", 3), mark("c", "f1", 3), mark("d", "f1", 3)},
         "a1", false, "1 sheet", {}, std::nullopt},
        {"a named layer and none",
         {mark("a", "f1", 3, "Walls"), mark("b", "f1", 3)},
         "a1", true, "1 sheet", {"Walls", "No layer"}, std::vector<std::pair<std::string, std::int64_t>>{{"Walls", 1}}},
        {"spaces round a name", {mark("a", "f1", 3, " A "), mark("b", "f1", 3, "A"), mark("c", "f1", 3)},
         "a1", true, "1 sheet", {"A", "No layer"}, std::vector<std::pair<std::string, std::int64_t>>{{"A", 2}}},
        {"no assessment, no bar", {mark("a", "f1", 3, "Walls"), mark("b", "f1", 3)},
         std::nullopt, true, "1 sheet", {"Walls", "No layer"}, std::nullopt},
        {"no file, no bar",
         {mark("a", std::nullopt, std::nullopt, "Walls", "img1"), mark("b", std::nullopt, std::nullopt, "Walls", "img1"),
          mark("c", std::nullopt, std::nullopt, "Walls", "img2")},
         "a1", true, "2 sheets", {}, std::nullopt},
        {"no sheet at all", {mark("a", std::nullopt, std::nullopt)}, "a1", true, std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& view = section({.references = c.refs, .assessmentId = c.assessment});
        vondi::DocSection* doc = view.section();
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc->title().visibleText(), "Measurements (" + std::to_string(c.refs.size()) + ")");
        EXPECT_EQ(doc->expanded(), c.expanded);
        // A section without sheets has no summary widget at all, so a null pointer is mapped to an
        // empty optional before comparing.
        EXPECT_EQ(doc->summary() ? std::optional<std::string>(doc->summary()->visibleText()) : std::nullopt, c.caption);
        // The checks below look inside the section, so a collapsed one is opened first.
        if (!c.expanded) doc->controller().expand();
        settleUi();
        EXPECT_EQ(headers(view), c.headers);
        auto* bar = dynamic_cast<LayerChipBar*>(findByName(view, "line_item_details_measurement_layers"));
        // Has to be an ASSERT: the block below reads c.bar whenever a bar was found, which is
        // valid only if both exist or neither does.
        ASSERT_EQ(bar != nullptr, c.bar.has_value());
        if (bar) {
            std::vector<std::string> names;
            for (const auto& [layer, count] : *c.bar) names.push_back(layer);
            for (const auto& name : names) EXPECT_EQ(bar->visibilityOf(name), LayerChipVisibility::shown) << name;
        }
        // Takes this case's section out so that the next one starts in an empty place; view must
        // not be used after this.
        content->remove(view);
        settleUi();
    }
}

// With no onJump the row shows just the label as its tooltip, uses the plain text colour and has
// no edit button, but it still reports the pointer.
TEST_F(MeasurementsSectionTest, RowsWithoutAJumpOnlyReportTheHover) {
    MeasurementRef spaces = mark("a", "f1", 3);
    // A label of spaces counts as empty and is replaced by "Measurement" in both the row and its
    // tooltip.
    spaces.label = "   ";
    auto& view = section({.references = {spaces},
                          .onHover = [this](const std::optional<std::string>& id) { hovers.push_back(id); }});
    Gtk::Widget* row = findByName(view, "line_item_details_measurement_a");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get_tooltip_text(), "Measurement");
    EXPECT_EQ(labelsNamed(view, "line_item_details_measurement_label"), std::vector<std::string>{"Measurement"});
    EXPECT_EQ(attributeInk(*findByName(view, "line_item_details_measurement_label")), theme().colorScheme.onSurface);
    EXPECT_FALSE(findByName(view, "line_item_details_measurement_edit_a"));
    EXPECT_EQ(labelsNamed(view, "line_item_details_measurement_page"), std::vector<std::string>{"p.3"});
    enter(*row, GDK_ENTER_NOTIFY);
    enter(*row, GDK_LEAVE_NOTIFY);
    EXPECT_EQ(hovers, (std::vector<std::optional<std::string>>{"a", std::nullopt}));
}

TEST_F(MeasurementsSectionTest, RowsTakeTheThemeOfThePlaceTheyAreShownIn) {
    // Built before it is placed, as a host builds it: the rows are coloured once it is in the dark window.
    auto* built = Gtk::manage(new MeasurementsSection(screenRef(), {.references = {mark("a", "f1", 3)}}));
    auto& view = place(built, true);
    EXPECT_EQ(attributeInk(*findByName(view, "line_item_details_measurement_label")), theme().colorScheme.onSurface);
    // Guards the check above: if the light theme had the same colour, a row coloured too early
    // would pass as well.
    EXPECT_NE(theme().colorScheme.onSurface,
              vondi::AppTheme::build(std::nullopt, vondi::Brightness::light, vondi::AppStyle::material, 1).colorScheme.onSurface);
}

TEST_F(MeasurementsSectionTest, ATapShowsTheMarkAndTheEditButtonOpensItsEditTarget) {
    auto& view = section({.references = {mark("a", "f1", 3)},
                          .onJump = [this](const MeasurementRef& ref, bool edit) {
                              jumps.emplace_back(ref, edit);
                              calls.push_back("jump " + ref.annotationId);
                          },
                          .canEdit = true,
                          .onHover = [this](const std::optional<std::string>& id) {
                              calls.push_back("hover " + id.value_or("none"));
                          }});
    Gtk::Widget* row = findByName(view, "line_item_details_measurement_a");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->get_tooltip_text(), "Mark a · Show on drawing");
    EXPECT_EQ(attributeInk(*findByName(view, "line_item_details_measurement_label")), theme().colorScheme.primary);
    // The value 2.5 is shown with two decimals, and the unit "m2" is written as m².
    EXPECT_EQ(labelsNamed(view, "line_item_details_measurement_value"), std::vector<std::string>{"2.50 m²"});
    testing_support::tap(*row);
    settleUi();
    // Stops the test here if there are fewer than two entries, since the iterator arithmetic below
    // would otherwise run before the start of the list.
    ASSERT_GE(calls.size(), 2u);
    // The pointer's own enter may come first; the tap reports the mark and then jumps.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"hover a", "jump a"}));
    ASSERT_EQ(jumps.size(), 1u);
    EXPECT_FALSE(jumps[0].second);
    // A tap hands over the reference unchanged, while the edit button further down hands over the
    // result of editTarget.
    EXPECT_EQ(jumps[0].first, mark("a", "f1", 3));

    auto& edit = named<Gtk::Button>("line_item_details_measurement_edit_a");
    EXPECT_EQ(edit.get_tooltip_text(), "Edit on drawing");
    testing_support::click(edit);
    settleUi();
    ASSERT_EQ(jumps.size(), 2u);
    EXPECT_TRUE(jumps[1].second);
    EXPECT_EQ(jumps[1].first, MeasurementsSection::editTarget(mark("a", "f1", 3)));
}

// An edit target gets a new anchor under the key "edit:" plus the mark's id. The old anchor
// supplies the place, such as file and page, but its bounds, layers and colour are dropped.
TEST_F(MeasurementsSectionTest, EditTargetsOpenTheMarkOnItsPageOrPhoto) {
    MeasurementRef photo("m9");
    photo.imageId = "img4";
    photo.sourceAnchor = vondi::SourceAnchor("old", "old-key");
    // Filled in so that the empty checks below prove the old values were dropped, not that they
    // were never there.
    photo.sourceAnchor->normalizedBounds = {1, 2, 3, 4};
    photo.sourceAnchor->cadLayers = {"L"};
    MeasurementRef pdf("m1");
    pdf.sourceAnchor = vondi::SourceAnchor("old", "old-key");
    // File and page are set on the anchor alone, so the target can only have taken them from
    // there.
    pdf.sourceAnchor->fileId = "f7";
    pdf.sourceAnchor->pageId = "p2";
    pdf.sourceAnchor->pageNumber = 2;
    pdf.sourceAnchor->colour = "#ff0000";
    pdf.label = "Wall";

    const vondi::MeasurementRef image = MeasurementsSection::editTarget(photo);
    ASSERT_TRUE(image.sourceAnchor);
    EXPECT_EQ(image.sourceAnchor->kind, vondi::SourceAnchorKind::assessmentImageAnnotation);
    EXPECT_EQ(image.sourceAnchor->id, "m9");
    EXPECT_EQ(image.sourceAnchor->identityKey, "edit:m9");
    EXPECT_EQ(image.sourceAnchor->imageId, std::optional<std::string>("img4"));
    EXPECT_TRUE(image.sourceAnchor->normalizedBounds.empty());
    EXPECT_TRUE(image.sourceAnchor->cadLayers.empty());

    const vondi::MeasurementRef page = MeasurementsSection::editTarget(pdf);
    ASSERT_TRUE(page.sourceAnchor);
    EXPECT_EQ(page.sourceAnchor->kind, vondi::SourceAnchorKind::pdfAnnotation);
    EXPECT_EQ(page.sourceAnchor->identityKey, "edit:m1");
    EXPECT_EQ(page.sourceAnchor->fileId, std::optional<std::string>("f7"));
    EXPECT_EQ(page.sourceAnchor->pageId, std::optional<std::string>("p2"));
    EXPECT_EQ(page.sourceAnchor->pageNumber, std::optional<std::int64_t>(2));
    EXPECT_EQ(page.sourceAnchor->annotationId, std::optional<std::string>("m1"));
    EXPECT_FALSE(page.sourceAnchor->colour);
    EXPECT_EQ(page.label, pdf.label);
    EXPECT_FALSE(page.fileId);  // the reference's own fields stay
}

TEST_F(MeasurementsSectionTest, HundredsOfReferencesBuildOnlyTheRowsInView) {
    std::vector<MeasurementRef> refs;
    // Pages run from 1 to 20 and layers alternate, with even numbers on "B" and odd ones on "A".
    // That makes two groups, hence 300 rows plus 2 headers.
    for (int i = 0; i < 300; ++i) refs.push_back(mark("m" + std::to_string(i), "f1", 1 + i % 20, i % 2 ? "A" : "B"));
    auto& view = section({.references = refs});
    view.section()->controller().expand();
    settleUi();
    auto* list = testing_support::findByType<engine::ui::VirtualList>(view);
    ASSERT_TRUE(list);
    // Rows are built only once the list has been laid out, so wait for the first ones before
    // counting.
    pumpUntil([&] { return list->builtCount() > 0; });
    EXPECT_EQ(list->rowCount(), 302u);  // two headers and the rows
    // A loose limit, because the exact number depends on the height of the view; what matters is
    // that it stays far below 302.
    EXPECT_LT(list->builtCount(), 100u);
    EXPECT_TRUE(findByName(view, "line_item_details_measurement_m0"));
}

// --- The preview figure ---

class PreviewFigureTest : public MeasurementsSectionTest {
protected:
    // Needs at least one reference with a page or a photo, because the optional preview is
    // dereferenced unchecked.
    MeasurementPreviewInputs inputs(std::vector<MeasurementRef> refs, std::optional<std::string> assessment = "a1") {
        MeasurementPreviewInputs in;
        // Must run before refs is moved from on the next line.
        in.preview = *measurementPreviewRef(refs);
        in.references = std::move(refs);
        in.assessmentId = std::move(assessment);
        in.focusedMarkId = focused;
        in.onJump = std::make_shared<const vondi::MeasurementJumpAction>(
            [this](const MeasurementRef& ref, const std::set<std::string>& ids) {
                opened.emplace_back(ref.annotationId, ids);
            });
        return in;
    }
    // Every set of inputs shares this notifier, so setting its value reaches a figure that is
    // already placed.
    std::shared_ptr<FocusedMarkNotifier> focused = std::make_shared<FocusedMarkNotifier>(std::nullopt);
    std::vector<std::pair<std::string, std::set<std::string>>> opened;
};

TEST_F(PreviewFigureTest, PagesTurnWithTheFocusedMark) {
    const std::vector<MeasurementRef> refs{mark("a", "f1", 1), mark("b", "f1", 1), mark("c", "f1", 2),
                                           mark("d", "f2", 5)};
    auto& preview = figure(inputs(refs));
    // Marks a and b share page 1 of f1, c is on page 2 and d is on page 5 of f2, which gives three
    // pages at indexes 0 to 2.
    ASSERT_EQ(preview.pages().size(), 3u);
    ASSERT_TRUE(preview.figure());
    EXPECT_TRUE(preview.figure()->previousButton());
    EXPECT_TRUE(preview.figure()->nextButton());
    EXPECT_EQ(preview.figure()->figure().inputs().ref, "assessment-page:f1-p1");
    EXPECT_EQ(preview.figure()->figure().inputs().annotationIds->ids(), (std::vector<std::string>{"a", "b"}));

    focused->setValue("d");
    settleUi();
    EXPECT_EQ(preview.shownIndex(), 2);
    EXPECT_EQ(preview.figure()->figure().inputs().ref, "assessment-page:f2-p5");
    // An id that belongs to no page leaves the figure where it is.
    focused->setValue("nobody");
    settleUi();
    EXPECT_EQ(preview.shownIndex(), 2);

    // A tap opens the current page's mark with its page's marks.
    preview.figure()->figure().tap();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, "d");
    EXPECT_EQ(opened[0].second, std::set<std::string>{"d"});

    // Fewer references: the stored page is past the last one.
    preview.setInputs(inputs({mark("a", "f1", 1), mark("c", "f1", 2)}));
    settleUi();
    // The stored index stays at 2, while the shown one is limited to the last of the two pages,
    // index 1.
    EXPECT_EQ(preview.pageIndex(), 2);
    EXPECT_EQ(preview.shownIndex(), 1);
    EXPECT_EQ(preview.figure()->figure().inputs().ref, "assessment-page:f1-p2");

    // One page: no page buttons.
    preview.setInputs(inputs({mark("a", "f1", 1), mark("b", "f1", 1)}));
    settleUi();
    EXPECT_EQ(preview.pages().size(), 1u);
    EXPECT_FALSE(preview.figure()->previousButton());
}

// A frame needs exactly four numbers, all finite. Three, five, or four with a NaN among them give
// no frame at all, not a partial one.
TEST_F(PreviewFigureTest, FocusFramesNeedFourFiniteBounds) {
    const struct {
        std::vector<double> bounds;
        bool framed;
    } cases[] = {{{0.1, 0.2, 0.3, 0.4}, true},
                 {{0.1, 0.2, 0.3}, false},
                 {{0.1, 0.2, 0.3, 0.4, 0.5}, false},
                 {{0.1, std::nan(""), 0.3, 0.4}, false}};
    for (const auto& c : cases) {
        MeasurementRef ref = mark("a", "f1", 1);
        ref.sourceAnchor->normalizedBounds = c.bounds;
        auto& preview = figure(inputs({ref}));
        const auto& rect = preview.figure()->figure().inputs().focusRect;
        EXPECT_EQ(rect.has_value(), c.framed) << c.bounds.size();
        if (rect) {
            EXPECT_EQ(rect->left, 0.1);
            EXPECT_EQ(rect->bottom, 0.4);
        }
        // rect refers into this figure's inputs, so it must not be read after this.
        content->remove(preview);
        settleUi();
    }
}

TEST_F(PreviewFigureTest, TheVisibilityAndTheHoveredMarkReachThePainter) {
    const std::vector<MeasurementRef> refs{mark("a", "f1", 1, "Walls"), mark("b", "f1", 1, "Walls"),
                                           mark("c", "f1", 1, "Roof"), mark("d", "f1", 2, "Walls")};
    auto& preview = figure(inputs(refs));
    // Each measurement once: the preview reference is one of the item's.
    const auto entries = preview.layerEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Walls");
    // Mark d is on "Walls" too but lies on page 2; the count covers the shown page, so only a and
    // b are in it.
    EXPECT_EQ(entries[0].count, 2);
    EXPECT_EQ(entries[1].name, "Roof");
    EXPECT_EQ(entries[1].count, 1);
    EXPECT_TRUE(findByName(preview, "line_item_details_preview_layers"));

    // The scope joins the assessment and the file. It has to match the figure's "a1" and "f1", or
    // the toggles would change a state the figure doesn't read.
    auto notifier = screenRef().read(takeoffOverlayVisibilityProvider(TakeoffOverlayScope{"a1", "f1"}).notifier());
    notifier->toggleLayer("Roof");
    notifier->toggleFocus({"b"});
    settleUi();
    // Read after the toggles have settled, so that builds they cause aren't blamed on the hover
    // below.
    const int builds = preview.builds();
    focused->setValue("a");
    settleUi();
    const auto& visibility = preview.figure()->figure().inputs().visibility;
    EXPECT_EQ(visibility.hiddenLayers, std::set<std::string>{"Roof"});
    // The painter gets the toggled focus and the hovered mark together: b from the notifier and a
    // from the hover.
    EXPECT_EQ(visibility.focusedAnnotationIds, (std::set<std::string>{"a", "b"}));
    // A hover on the same page gives the figure new marks without building it again.
    EXPECT_EQ(preview.builds(), builds);
    EXPECT_GT(preview.focusUpdates(), 0);
}

// The photo has a layer and an assessment and still gets no layer bar, and focusing its mark
// leaves the overlay options at their defaults.
TEST_F(PreviewFigureTest, APhotoHasNoLayerBarAndNoFocusedMarks) {
    MeasurementRef photo = mark("p", std::nullopt, std::nullopt, "Walls", "img1");
    auto& preview = figure(inputs({photo}));
    EXPECT_EQ(preview.figure()->figure().inputs().ref, "assessment-image:img1");
    EXPECT_FALSE(findByName(preview, "line_item_details_preview_layers"));
    focused->setValue("p");
    settleUi();
    EXPECT_EQ(preview.overlayOptions(), vondi::RemoteUiOverlayVisibility{});
    EXPECT_EQ(preview.figure()->figure().inputs().labelDetail, vondi::MeasurementLabelDetail::none);

    // Without a jump the figure cannot be tapped open.
    auto in = inputs({photo});
    in.onJump = nullptr;
    preview.setInputs(std::move(in));
    settleUi();
    EXPECT_FALSE(preview.figure()->figure().inputs().onOpen);
}

TEST_F(PreviewFigureTest, ReferencesWithoutPageOrPhotoHaveNoPreview) {
    // A file without a page number isn't enough for a preview, so neither mark qualifies and the
    // result is empty.
    EXPECT_FALSE(measurementPreviewRef({mark("a", std::nullopt, std::nullopt), mark("b", "f1", std::nullopt)}));
    const std::vector<MeasurementRef> refs{mark("a", std::nullopt, std::nullopt, std::nullopt, "img1"),
                                           mark("b", "f1", 2)};
    // A page goes before a photo.
    EXPECT_EQ(measurementPreviewRef(refs)->annotationId, "b");
    // Spaces around the image id are trimmed, so " img1 " and "img1" share one page key.
    EXPECT_EQ(measurementPageKey(mark("a", std::nullopt, std::nullopt, std::nullopt, " img1 ")),
              "assessment-image:img1");
}

}  // namespace
}  // namespace quillory::details_testing
