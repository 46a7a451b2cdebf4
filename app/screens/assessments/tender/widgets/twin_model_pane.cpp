/*
 * Shows an assessment's model in a viewer, with a card for the picked element, a side window for
 * working on its mark and a footer of figures. Viewer callbacks, provider changes and finished
 * loads change the pane's state and then call rebuild(), which hands new inputs to the viewer and
 * creates, updates or deletes the card and side window to match. The content appears once both the
 * authorization and the saved preferences are there, and an error replaces it for good. Successful
 * edits announce changed measurements, which brings the viewer to reload.
 */
#include "app/screens/assessments/tender/widgets/twin_model_pane.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/measurement_line_item_links.h"
#include "app/screens/assessments/tender/widgets/twin_element_popover.h"
#include "app/screens/assessments/tender/widgets/twin_model_pane_evidence.h"
#include "app/screens/assessments/tender/widgets/twin_mark_reshape.h"
#include "app/screens/assessments/tender/widgets/twin_review_texts.h"
#include "app/screens/assessments/widgets/line_items/line_item_grounding.h"
#include "app/services/api/annotation_mutation_result.h"
#include "app/services/api/assessment_files_api.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/pdf_pages_api.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/providers/takeoff_workspace_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "app/widgets/twin_viewer/twin_model_view.h"
#include "app/widgets/viewer_host/viewer_credential.h"
#include "engine/async/task_scope.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/kit_utils/record_units.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/takeoff/measurement_swatch.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <utility>

namespace quillory {

namespace {

// The limit is exclusive: a pane 599 wide stacks its parts, one 600 wide sets them side by side.
constexpr int kNarrowWidth = 600;
constexpr int kMinViewerWidth = 300;
// Less the border of kSlotInset on both sides, 316 leaves 300 for the card, the room
// twinPaneLayout() tests for. Change them together.
constexpr int kCardSlotWidth = 316;
constexpr int kSlotInset = 8;

// Two decimals, so 12.5 reads "12.50". A text longer than the buffer is cut, not overrun.
std::string m2(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// Absent, NaN and infinite figures fail alike, so the texts leave them out instead of printing
// "nan".
bool finite(const std::optional<double>& value) { return value && std::isfinite(*value); }

// These words are also what is stored as the preference. loadLayer() compares with "plan", so
// renaming it there or here alone would lose saved choices.
std::string modeName(TwinViewMode mode) { return mode == TwinViewMode::plan ? "plan" : "model"; }

// The token the viewer is handed, and the first failure to read one.
struct TokenRead {
    // Empty until a refresh throws; a later failure does not replace the first.
    std::optional<std::string> failure;
};

// A freshly refreshed access token of the shared client; a failure is kept for the pane's log line.
engine::Future<std::optional<std::string>> refreshedToken(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                          std::shared_ptr<TokenRead> read) {
    try {
        co_await http->refreshToken();
    } catch (...) {
        // Only noted here and then rethrown, so the credential still sees the refresh fail.
        if (!read->failure) read->failure = vondi::errorText(std::current_exception());
        throw;
    }
    co_return http->currentToken();
}

// This and the next three coroutines take what they need by value and touch no pane, which lets
// them run on under outlivingTheCaller() after the pane has been destroyed.
engine::Future<AnnotationMutationResult> deleteAnnotationOf(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                            std::string markId) {
    co_return co_await ImageMeasurementResultsApi(std::move(http)).deleteAnnotation(std::move(markId));
}

engine::Future<AnnotationMutationResult> restateMeasuredOf(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                           std::string markId, std::string measurementId,
                                                           double value) {
    // Sends the one changed figure, named by its measurement id, rather than the mark's whole set.
    Json figure = Json::object({{"measurementId", measurementId}, {"value", value}});
    co_return co_await ImageMeasurementResultsApi(std::move(http))
        .updateAnnotation(std::move(markId), Json::object({{"figures", Json::array({figure})}}));
}

engine::Future<ComponentSectionEditResult> restateHeightOf(std::shared_ptr<vondi::HttpClientWrapper> http,
                                                           std::string assessmentId, std::string markId,
                                                           double heightMM) {
    ComponentSectionEdit edit;
    edit.selector = ComponentSectionSelector{.annotationIds = {std::move(markId)}};
    edit.heightMm = heightMM;
    co_return co_await AssessmentFilesApi(std::move(http)).updateComponentSections(std::move(assessmentId), edit);
}

engine::Future<TwinReshapeResult> reshapeOf(std::shared_ptr<vondi::HttpClientWrapper> http, std::string assessmentId,
                                            TwinGeometryEdit edit, std::optional<std::string> unitSystem) {
    // Lives in this coroutine's frame because saveTwinReshape() takes it by reference and suspends
    // while using it.
    PdfPagesApi pages(http);
    co_return co_await saveTwinReshape(std::move(assessmentId), std::move(edit), pages,
                                       ImageMeasurementResultsApi(http), std::move(unitSystem));
}

// A height's value in millimetres: a length unit converts, none is metres.
double heightInMillimetres(const TwinEditableFigure& figure, double value) {
    const std::string unit = normalizeMeasurementUnit(figure.unit ? std::optional<std::string_view>(*figure.unit)
                                                                  : std::nullopt);
    // 2400 in mm, 240 in cm and 2.4 without a unit all give 2400.
    if (unit == "mm") return value;
    if (unit == "cm") return value * 10;
    return value * 1000;
}

std::string fieldName(TwinEditableField field) {
    switch (field) {
        case TwinEditableField::length: return "length";
        case TwinEditableField::height: return "height";
        case TwinEditableField::area: return "area";
        case TwinEditableField::count: return "count";
    }
    // Reached only by a value outside the enum. With no default in the switch, a compiler can warn
    // when a field is added and not named here.
    return "value";
}

// Name, then kind, then id; an empty string counts as absent, so the toast never lists a blank.
std::string markName(const TwinElementMark& mark) {
    if (mark.name && !mark.name->empty()) return *mark.name;
    if (mark.kind && !mark.kind->empty()) return *mark.kind;
    return mark.markId;
}

}  // namespace

// The viewer, the side window and the card, placed from the size the pane is
// given rather than from what they ask: a wide side window never holds the pane wide.
class TwinPaneSlots : public Gtk::Container {
public:
    // The children are parented by hand, so this class must also unparent them, in the destructor
    // or in on_remove(). A slot that has been given up is null.
    TwinPaneSlots(Gtk::Widget& side, Gtk::Widget& viewer, Gtk::Widget& card) : side_(&side), viewer_(&viewer), card_(&card) {
        set_has_window(false);
        set_name("twin_model_area");
        for (Gtk::Widget* child : {side_, viewer_, card_}) child->set_parent(*this);
    }
    ~TwinPaneSlots() override {
        for (Gtk::Widget* child : {side_, viewer_, card_}) {
            if (child) child->unparent();
        }
    }
    // Given the allocated size: where things go.
    std::function<TwinPaneLayout(int width, int height)> plan;
    // Called at the end of each allocation with the layout just used.
    std::function<void(const TwinPaneLayout&)> placed;

protected:
    // GTK reaches the children through this, for drawing, show_all() and teardown. The loop runs
    // over copies of the pointers, so a callback that removes its child does not disturb it.
    void forall_vfunc(gboolean, GtkCallback callback, gpointer data) override {
        for (Gtk::Widget* child : {side_, viewer_, card_}) {
            if (child) callback(child->gobj(), data);
        }
    }
    // Clearing the slot is what keeps the destructor, forall_vfunc() and the placing code off a
    // child that has left, for instance during teardown.
    void on_remove(Gtk::Widget* child) override {
        for (Gtk::Widget** slot : {&side_, &viewer_, &card_}) {
            if (*slot == child) {
                child->unparent();
                *slot = nullptr;
            }
        }
    }
    // Tells GTK that no further children can be added.
    GType child_type_vfunc() const override { return G_TYPE_NONE; }
    // Fixed figures that ask no child, so the pane can shrink below what its contents would like.
    // The height below works the same way.
    void get_preferred_width_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = 600;
    }
    void get_preferred_height_vfunc(int& minimum, int& natural) const override {
        minimum = 1;
        natural = 400;
    }
    void on_size_allocate(Gtk::Allocation& allocation) override {
        set_allocation(allocation);
        // Having no window of its own, the container places children in its parent's coordinates,
        // so its own x and y must be added to each position.
        const int x = allocation.get_x(), y = allocation.get_y();
        const int w = allocation.get_width(), h = allocation.get_height();
        const TwinPaneLayout layout = plan ? plan(w, h) : TwinPaneLayout{};
        // Uses the child-visible flag instead of show() or hide(), which would queue another
        // resize in the middle of an allocation. Width and height are raised to at least 1, since
        // a size of zero or less is not a valid allocation.
        auto place = [](Gtk::Widget* child, bool shown, int cx, int cy, int cw, int ch) {
            if (!child) return;
            child->set_child_visible(shown);
            if (!shown || !child->get_visible()) return;
            // The answers are not used. GTK 3 warns when a widget is allocated a size without
            // having been asked for its preferred one first.
            int minW = 0, natW = 0, minH = 0, natH = 0;
            child->get_preferred_width(minW, natW);
            child->get_preferred_height_for_width(std::max(cw, 1), minH, natH);
            Gtk::Allocation a(cx, cy, std::max(cw, 1), std::max(ch, 1));
            child->size_allocate(a);
        };
        // Zero for a missing or hidden child, so an empty card takes no room.
        auto naturalHeight = [](Gtk::Widget* child, int width) {
            int minH = 0, natH = 0;
            if (child && child->get_visible()) child->get_preferred_height_for_width(std::max(width, 1), minH, natH);
            return natH;
        };
        // Stacked: the viewer on top and one panel below it. An open side window takes the panel,
        // and the card waits until it closes.
        if (layout.narrow) {
            int below = 0;
            if (layout.side) {
                // In a height of 800 the side window gets 440 and the viewer the remaining 360.
                below = std::min(layout.sideHeight, h);
                place(side_, true, x, y + h - below, w, below);
                place(card_, false, 0, 0, 0, 0);
            } else {
                place(side_, false, 0, 0, 0, 0);
                // The card takes its natural height up to the cap. In a height of 800 the cap is
                // 360, so a card asking 200 gets 200 and leaves 600 for the viewer.
                below = layout.card ? std::min(naturalHeight(card_, w), layout.cardMaxHeight) : 0;
                place(card_, layout.card, x, y + h - below, w, below);
            }
            place(viewer_, true, x, y, w, h - below);
        } else {
            // Side window left, card right, viewer between. At 1200 wide with the drawing tool
            // open that is 504, 316 and 380.
            const int sideWidth = layout.side ? layout.sideWidth : 0;
            place(side_, layout.side, x, y, sideWidth, h);
            // Limited to what the side window leaves, so the card cannot reach over it.
            const int cardWidth = layout.card ? std::min(kCardSlotWidth, std::max(0, w - sideWidth)) : 0;
            place(card_, layout.card, x + w - cardWidth, y, cardWidth, std::min(naturalHeight(card_, cardWidth), h));
            place(viewer_, true, x + sideWidth, y, std::max(1, w - sideWidth - cardWidth), h);
        }
        if (placed) placed(layout);
    }

private:
    Gtk::Widget* side_;
    Gtk::Widget* viewer_;
    Gtk::Widget* card_;
};

// ---- Texts ----

std::string twinEmptyModelSummary(const std::optional<std::string>& message) {
    // A message of blanks alone counts as none and gets the standard text.
    const std::string trimmed = message ? std::string(vondi::trimWhitespace(*message)) : std::string();
    return trimmed.empty() ? "Nothing buildable yet" : trimmed;
}

// Parts that have nothing to say are left out: 12 elements, 3 provisional and a plane tagged P
// with 40.5 above read "12 elements · 3 provisional · 40.50 m² above P".
std::string twinModelFooter(const TwinModelSummary& summary) {
    std::vector<std::string> parts;
    parts.push_back(std::to_string(summary.elements) + " element" + (summary.elements == 1 ? "" : "s"));
    if (summary.provisional > 0) parts.push_back(std::to_string(summary.provisional) + " provisional");
    for (const auto& plane : summary.planes) {
        if (finite(plane.aboveM2)) parts.push_back(m2(*plane.aboveM2) + " m² above " + plane.tag);
    }
    if (summary.doubleReadings > 0) {
        parts.push_back(std::to_string(summary.doubleReadings) + " shape" + (summary.doubleReadings == 1 ? "" : "s") +
                        " measured twice — plane figures are high");
    }
    return joined(parts, " · ");
}

// Empty unless the pick is on a face.
std::string twinFaceLine(const TwinElementSelection& selection) {
    if (!selection.face) return {};
    std::vector<std::string> parts;
    for (const auto& plane : selection.planes) {
        // Both sides are needed here, as the phrase names both; the footer asks only for the part
        // above.
        if (finite(plane.aboveM2) && finite(plane.belowM2)) {
            parts.push_back(m2(*plane.aboveM2) + " m² above " + plane.tag + ", " + m2(*plane.belowM2) + " below");
        }
    }
    const auto& face = *selection.face;
    if (std::isfinite(face.totalM2)) parts.push_back("face " + m2(face.totalM2) + " m²");
    if (face.topZWitness && !face.topZWitness->empty()) parts.push_back("height from " + *face.topZWitness);
    if (face.provisional) parts.push_back("provisional");
    return joined(parts, " · ");
}

// Depends on its arguments alone. At 1000 wide with the drawing tool open, the side window gets
// 420 and only 280 would remain beside a viewer of 300, so the card is left out even with an
// element held.
TwinPaneLayout twinPaneLayout(int width, int height, std::optional<TwinSideTool> side, bool cardSelection) {
    TwinPaneLayout layout;
    layout.narrow = width < kNarrowWidth;
    layout.side = side.has_value();
    if (side && !layout.narrow) {
        // Properties ask a fixed 380; the drawing takes 42 percent of the width, held between 300
        // and 720.
        double w = *side == TwinSideTool::properties ? 380.0 : std::clamp(0.42 * width, 300.0, 720.0);
        // The viewer's minimum wins over the side window's wish: at 650 wide, properties get 350
        // instead of 380. The inner max keeps the upper bound from going below the lower one,
        // which std::clamp requires.
        w = std::clamp(w, 0.0, std::max(0.0, static_cast<double>(width - kMinViewerWidth)));
        layout.sideWidth = static_cast<int>(std::lround(w));
    }
    // Without a side window the card is not tested for room, and in a narrow pane it goes below
    // the viewer, where width is no matter.
    const bool cardFits = !side || layout.narrow || width - layout.sideWidth - kMinViewerWidth >= 300;
    layout.card = cardSelection && cardFits && !(layout.narrow && side);
    if (layout.narrow) {
        // The two heights are worked out for the narrow arrangement only; the wide one does not
        // read them.
        layout.sideHeight = side ? static_cast<int>(std::lround(0.55 * height)) : 0;
        layout.cardMaxHeight = static_cast<int>(std::lround(0.45 * height));
    }
    return layout;
}

// ---- The pane ----

TwinModelPane::TwinModelPane(engine::Ref ref, TwinModelPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    // Only widgets are built here. Theme, providers and loads wait for onMount().
    set_name("TwinModelPane");
    buildChrome();
}

TwinModelPane::~TwinModelPane() {
    // Out of the view tree's teardown: the highlight clears once the pane has gone.
    if (auto highlight = highlight_) {
        // Captures the notifier and not the pane, which no longer exists when the idle callback
        // runs.
        Glib::signal_idle().connect_once([highlight] { highlight->clearAfterClose(); });
    }
}

// Spinner, notice and content are alternatives in one box: rebuild() shows exactly one of them, by
// whether there is an error and whether the pane is ready.
void TwinModelPane::buildChrome() {
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_name("twin_model_loading");
    spinner_->set_size_request(24, 24);
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->start();
    pack_start(*spinner_, true, true);

    notice_ = plainTextLabel("", "twin_model_notice");
    notice_->set_halign(Gtk::ALIGN_CENTER);
    notice_->set_valign(Gtk::ALIGN_CENTER);
    notice_->set_xalign(0.5);
    notice_->set_line_wrap(true);
    // Keeps a show_all() from a parent from revealing the notice; the content is guarded in the
    // same way, and only rebuild() decides.
    notice_->set_no_show_all(true);
    pack_start(*notice_, true, true);

    content_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    content_->set_name("twin_model_content");
    content_->set_no_show_all(true);
    pack_start(*content_, true, true);

    auto* toolbar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    toolbar->set_border_width(4);
    auto* modes = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    modes->set_name("twin_model_mode");
    modes->get_style_context()->add_class("linked");
    model3d_ = Gtk::make_managed<Gtk::ToggleButton>("3D");
    model3d_->set_name("twin_model_mode_model");
    plan2d_ = Gtk::make_managed<Gtk::ToggleButton>("2D");
    plan2d_->set_name("twin_model_mode_plan");
    model3d_->set_active(true);
    // The toggled signal also fires when rebuild() calls set_active(), hence the guard. Pressing
    // the segment that is already on releases it, and setMode() then puts it back through
    // rebuild().
    model3d_->signal_toggled().connect([this] {
        if (settingMode_) return;
        setMode(TwinViewMode::model);
    });
    plan2d_->signal_toggled().connect([this] {
        if (settingMode_) return;
        setMode(TwinViewMode::plan);
    });
    modes->pack_start(*model3d_, false, false);
    modes->pack_start(*plan2d_, false, false);
    toolbar->pack_start(*modes, false, false);
    hint_ = plainTextLabel("", "twin_model_hint");
    hint_->set_ellipsize(Pango::ELLIPSIZE_END);
    toolbar->pack_start(*hint_, true, true);
    content_->pack_start(*toolbar, false, false);

    sideSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    sideSlot_->set_name("twin_side_slot");
    sideSlot_->set_border_width(kSlotInset);
    viewSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    viewSlot_->set_name("twin_view");
    cardSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    cardSlot_->set_name("twin_card_slot");
    cardSlot_->set_border_width(kSlotInset);
    auto* slots = Gtk::manage(new TwinPaneSlots(*sideSlot_, *viewSlot_, *cardSlot_));
    // Layout follows the pane's own size; a resize moves the slots, it rebuilds nothing.
    slots->plan = [this](int width, int height) {
        // Reads the pane's state afresh at each allocation, so a change of side window or card
        // needs no more than a queued resize. The side window counts only once both its state and
        // its widget exist.
        return twinPaneLayout(width, height, side_ && sideWindow_ ? std::optional<TwinSideTool>(side_->tool) : std::nullopt,
                              heldGuid().has_value() && card_ != nullptr);
    };
    slots->placed = [this](const TwinPaneLayout& layout) { layout_ = layout; };
    area_ = slots;
    content_->pack_start(*area_, true, true);

    footer_ = plainTextLabel("", "twin_model_footer");
    footer_->set_line_wrap(true);
    footer_->set_ellipsize(Pango::ELLIPSIZE_END);
    faceLine_ = plainTextLabel("", "twin_model_face");
    faceLine_->set_ellipsize(Pango::ELLIPSIZE_END);
    auto* foot = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    foot->set_border_width(4);
    foot->pack_start(*footer_, false, false);
    foot->pack_start(*faceLine_, false, false);
    content_->pack_start(*foot, false, false);
    // The children are shown one by one because show_all() on the content itself would do nothing:
    // it is marked no-show-all.
    for (Gtk::Widget* child : content_->get_children()) child->show_all();
}

void TwinModelPane::onMount() {
    // Must come first, because rebuild() returns at once while highlight_ is not set.
    highlight_ = read(twinHighlightProvider(inputs_.assessmentId).notifier());
    const auto& theme = vondi::appThemeOf(*this);
    vondi::setLabelTextStyle(*notice_, theme.textTheme.bodyMedium);
    vondi::setLabelTextStyle(*hint_, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
    vondi::setLabelTextStyle(*footer_, theme.textTheme.bodySmall);
    // A line item chosen elsewhere lets go of the picked element. The pane's own picks set
    // focusLineItemId_ before they select, so they pass this test and stay.
    listen(selectedLineItemIdProvider(inputs_.assessmentId), [this](const std::optional<std::string>& selected) {
        if (selection_ && selected != focusLineItemId_) {
            selection_.reset();
            focusLineItemId_.reset();
            clearHighlight();
        }
        rebuild();
    });
    // Either version going up changes the reload token in viewerInputs().
    listen(measurementVersionProvider, [this](const int&) { rebuild(); });
    listen(twinPlanesVersionProvider, [this](const int&) { rebuild(); });
    // The two loads run independently and may finish in either order; each calls rebuild(), and
    // the later one reveals the content.
    spawn(loadCredential());
    spawn(loadLayer());
}

engine::Future<void> TwinModelPane::loadCredential() {
    auto read = std::make_shared<TokenRead>();
    std::string failure;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await this->read(vondi::httpClientProvider.future());
        // The callback shares ownership of the client and the failure note, so it stays usable
        // after this coroutine has ended. The local variable hides the member read(), which is why
        // that one is called through this.
        credential_ = std::make_shared<ViewerCredential>([http, read] { return refreshedToken(http, read); });
        // Built before there is a token; viewerInputs() passes an empty authorization until one
        // arrives.
        view_ = Gtk::manage(new TwinModelView(containerRef(), this->read(twinViewerPageUrlProvider), viewerInputs()));
        view_->set_name("twin_model_view");
        viewSlot_->pack_start(*view_, true, true);
        view_->show();
        // A local owner keeps the credential alive over the await below.
        auto credential = credential_;
        co_await credential->attach(*view_, [this](const std::string& authorization) {
            authorization_ = authorization;
            rebuild();
        });
        // Finishing without a throw is not enough: an empty authorization is a failure too. Its
        // cause is the first refresh error, or "no sign-in" when no refresh threw.
        if (!credential->authorization().empty()) co_return;
        failure = read->failure.value_or("no sign-in");
    } catch (...) {
        failure = vondi::errorText(std::current_exception());
    }
    vondi::logError("TwinModelPane: could not read the session credential: " + failure);
    // The cause goes to the log only; the user sees this general text.
    errorText_ = "The 3D model could not be opened.";
    rebuild();
}

// Restores the layer and mode saved for this assessment. The values are held in locals first and
// reach the members together after the try block.
engine::Future<void> TwinModelPane::loadLayer() {
    std::optional<std::string> layer;
    std::optional<std::string> mode;
    try {
        auto store = vondi::Preferences::instance();
        layer = co_await store->getString("twin_model_layer_" + inputs_.assessmentId);
        mode = co_await store->getString("twin_model_mode_" + inputs_.assessmentId);
    } catch (...) {
        vondi::logWarning("TwinModelPane: could not read the saved layer: " +
                          vondi::errorText(std::current_exception()));
    }
    layer_ = layer;
    // Anything other than "plan", including nothing saved or a failed read, means the 3D model.
    mode_ = mode == std::optional<std::string>("plan") ? TwinViewMode::plan : TwinViewMode::model;
    // Set after a failed read as well. Otherwise rebuild() would keep the spinner up for ever over
    // a mere preference.
    preferencesLoaded_ = true;
    rebuild();
}

void TwinModelPane::setMode(TwinViewMode mode) {
    if (mode == mode_) {
        rebuild();  // puts the pressed segment back
        return;
    }
    mode_ = mode;
    rebuild();
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine's frame. Captures would live in the lambda object, which may be gone by the time
    // the coroutine resumes.
    spawn([](std::string key, std::string value) -> engine::Future<void> {
        try {
            co_await vondi::Preferences::instance()->setString(std::move(key), std::move(value));
        } catch (...) {
            vondi::logWarning("TwinModelPane: could not save the mode: " + vondi::errorText(std::current_exception()));
        }
    }, "twin_model_mode_" + inputs_.assessmentId, modeName(mode));
}

// The viewer has already switched when it reports this, so there is no rebuild(). Both copies are
// set so that the next update does not send the former layer.
void TwinModelPane::saveLayer(const std::string& layer) {
    layer_ = layer;
    viewInputs_.layer = layer;
    spawn([](std::string key, std::string value) -> engine::Future<void> {
        try {
            co_await vondi::Preferences::instance()->setString(std::move(key), std::move(value));
        } catch (...) {
            vondi::logWarning("TwinModelPane: could not save the layer: " + vondi::errorText(std::current_exception()));
        }
    }, "twin_model_layer_" + inputs_.assessmentId, layer);
}

// Reads without subscribing; the listener in onMount() takes care of changes.
std::optional<std::string> TwinModelPane::selectedLineItem() const {
    return ref().read(selectedLineItemIdProvider(inputs_.assessmentId));
}

// The one test for whether an element counts as picked, used for the card, the face line, the
// layout and the viewer. It needs a selection, a focus item and that item still being the selected
// one. An element without line items, picked while none is selected, has no focus and is therefore
// not held.
std::optional<std::string> TwinModelPane::heldGuid() const {
    if (!selection_ || !focusLineItemId_) return std::nullopt;
    if (selectedLineItem() != focusLineItemId_) return std::nullopt;
    return selection_->guid;
}

// Made anew with each set of viewer inputs, so it carries the theme in force at that rebuild.
vondi::Json TwinModelPane::themeTable() const {
    const auto& theme = vondi::appThemeOf(*this);
    const auto& s = theme.colorScheme;
    auto hex = [](vondi::Argb c) { return vondi::MeasurementSwatch::hexOf(c); };
    return Json::object({{"bg", hex(s.surface)},
                         {"fg", hex(s.onSurface)},
                         {"panel", hex(s.surfaceContainerHighest)},
                         {"border", hex(s.outlineVariant)},
                         {"accent", hex(s.primary)},
                         {"solid", hex(s.surfaceContainerHighest)},
                         {"muted", hex(s.onSurfaceVariant)},
                         {"error", hex(s.error)},
                         {"warn", hex(s.tertiary)},
                         {"grounded", hex(lineItemGroundingColor(theme, LineItemGroundingBand::grounded))},
                         {"inferred", hex(lineItemGroundingColor(theme, LineItemGroundingBand::inferred))},
                         {"assumed", hex(lineItemGroundingColor(theme, LineItemGroundingBand::assumed))}});
}

// Describes the whole state the viewer should show. It is called for the first build and on each
// rebuild() without an error, so it must only read state; the changes happen later, in the
// callbacks.
TwinModelInputs TwinModelPane::viewerInputs() {
    TwinModelInputs in;
    in.modelUrl = vondi::apiUrl({"assessments", inputs_.assessmentId, "twin"});
    in.manifestUrl = in.modelUrl + "/manifest";
    in.authorization = authorization_.value_or("");
    in.theme = themeTable();
    in.layer = layer_;
    in.mode = mode_;
    in.selectedGuid = heldGuid();
    in.selectedLineItemId = selectedLineItem();
    // One number for two counters: versions 3 and 1 give 4, and a step of the second gives 5, so a
    // step of either one alters the token.
    in.reloadToken = ref().read(measurementVersionProvider) + ref().read(twinPlanesVersionProvider);
    in.onError = [this](const std::string& message, bool nothingBuilt) {
        // Told of each error, including the report that nothing is built.
        if (credential_) credential_->viewerFailed();
        nothingBuilt_ = nothingBuilt;
        // A model with nothing built is not a failure: the content stays and the message goes to
        // the footer. Any other error sets errorText_, which makes rebuild() take the content
        // away.
        if (nothingBuilt) {
            emptyMessage_ = message;
            errorText_.reset();
        } else {
            emptyMessage_.reset();
            errorText_ = message;
        }
        rebuild();
    };
    in.onSelection = [this](const std::optional<TwinElementSelection>& selection) { onElementSelected(selection); };
    // Clears the empty state but not errorText_, because an error is final for the pane.
    in.onReady = [this](const TwinModelSummary& summary) {
        summary_ = summary;
        nothingBuilt_ = false;
        emptyMessage_.reset();
        rebuild();
    };
    // In read-only use the two edit callbacks stay unset; the edit methods test the flag again
    // themselves.
    if (!inputs_.readOnly) {
        in.onGeometryEdit = [this](const TwinGeometryEdit& edit) { spawn(saveReshape(edit)); };
        in.onEditOnDrawing = [this](const TwinEditRequest& request) { onEditOnDrawing(request); };
    }
    in.onLayerChanged = [this](const std::string& layer) { saveLayer(layer); };
    return in;
}

// Brings the widgets in line with the state and can be called as often as wished. State must be
// changed before the call, since everything below derives from it.
void TwinModelPane::rebuild() {
    if (!highlight_) return;  // not mounted yet
    const bool failed = errorText_.has_value();
    const bool ready = !failed && authorization_ && preferencesLoaded_;
    spinner_->set_visible(!failed && !ready);
    notice_->set_text(errorText_.value_or(""));
    notice_->set_visible(failed);
    content_->set_visible(ready);
    if (failed) {
        // Final for this pane: the card and the side window go with the pick.
        if (selection_) clearHighlight();
        // Reset before the two sync calls, which delete their widgets because they find nothing to
        // show.
        selection_.reset();
        focusLineItemId_.reset();
        side_.reset();
        syncCard();
        syncSide();
        return;
    }
    // Comes before the ready test, so a viewer still hidden behind the spinner already gets its
    // authorization, theme and mode.
    viewInputs_ = viewerInputs();
    if (view_) view_->update(viewInputs_);
    if (!ready) return;
    // set_active() emits toggled; without the flag the handlers would call setMode() and come back
    // here.
    settingMode_ = true;
    model3d_->set_active(mode_ == TwinViewMode::model);
    plan2d_->set_active(mode_ == TwinViewMode::plan);
    settingMode_ = false;
    hint_->set_text(mode_ == TwinViewMode::plan ? "Plan of one storey; drag a chosen mark's corners to reshape it"
                                                : "Orbit to look around; reshape marks on the 2D plan");
    showFooter();
    // Both come before layOut(), because the plan asks whether the side window and the card exist.
    syncSide();
    syncCard();
    layOut();
}

void TwinModelPane::showFooter() {
    if (nothingBuilt_) {
        // The reason for an empty model can be a longer text, so it gets six lines where the
        // figures get two.
        footer_->set_text(twinEmptyModelSummary(emptyMessage_));
        footer_->set_lines(6);
    } else {
        footer_->set_text(twinModelFooter(summary_));
        footer_->set_lines(2);
    }
    const auto& theme = vondi::appThemeOf(*this);
    const bool held = heldGuid().has_value();
    // selection_ is read only when held is true; otherwise it may be empty. The provisional test
    // below relies on the same order.
    const std::string line = held ? twinFaceLine(*selection_) : std::string();
    faceLine_->set_text(line);
    const bool provisional = held && selection_->face && selection_->face->provisional;
    vondi::setLabelTextStyle(*faceLine_, theme.textTheme.bodySmall,
                             provisional ? theme.colorScheme.tertiary : theme.colorScheme.onSurfaceVariant);
}

// Leads to a new allocation, in which the plan is asked again with the state just set.
void TwinModelPane::layOut() { area_->queue_resize(); }

// ---- Selection and highlight ----

void TwinModelPane::onElementSelected(const std::optional<TwinElementSelection>& next) {
    // The line item to focus is the element's own choice, else the first one linked to it, else
    // none.
    std::optional<std::string> focus;
    if (next) {
        if (next->focusLineItemId) {
            focus = next->focusLineItemId;
        } else if (!next->lineItemIds.empty()) {
            focus = next->lineItemIds.front();
        }
    }
    const auto openSideWas = side_;
    // An open side window follows the pick with the same tool. Quiet, because the user did not ask
    // for it: if the new element does not suit, the window just closes. With the pick cleared it
    // stays as it is.
    if (openSideWas && next) {
        side_.reset();
        openSide(openSideWas->tool, *next, /*quiet=*/true);
    }
    selection_ = next;
    // Must be set before select() below. The listener from onMount() compares the new selection
    // with this and would otherwise drop the element just picked. Without a line item of its own,
    // the element is tied to the one already selected.
    focusLineItemId_ = focus ? focus : selectedLineItem();
    if (!next) {
        clearHighlight();
    } else {
        showHighlight(*next);
    }
    if (focus) {
        read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(*focus, LineItemSelectionOrigin::model);
    }
    rebuild();
}

void TwinModelPane::showHighlight(const TwinElementSelection& selection) {
    if (!highlight_) return;
    std::vector<std::string> marks;
    // The highlight takes a list, which here holds the element's one mark or nothing.
    if (selection.markId) marks.push_back(*selection.markId);
    highlight_->show(selection.guid, selection.lineItemIds, marks, selection.materialNames, selection.measurementIds);
}

void TwinModelPane::clearHighlight() {
    if (highlight_) highlight_->clear();
}

// Lets go of the element only: the selected line item and an open side window stay as they are.
void TwinModelPane::closeCard() {
    selection_.reset();
    focusLineItemId_.reset();
    clearHighlight();
    rebuild();
}

void TwinModelPane::syncCard() {
    const auto guid = heldGuid();
    if (!guid) {
        if (card_) {
            // Deleting a widget also takes it out of its parent, so the slot is left empty for the
            // next card.
            delete card_;
            card_ = nullptr;
        }
        return;
    }
    // The widget's name doubles as the key: the same guid means fresh data for the same element,
    // another guid means the card must change over.
    const std::string key = "twin_card_" + *guid;
    if (card_ && card_->get_name() == key) {
        card_->update(*selection_);
        return;
    }
    // The callbacks below keep this copy, so they act on the element the card was given even after
    // selection_ has moved on.
    const TwinElementSelection element = *selection_;
    TwinElementPopoverInputs in;
    in.assessmentId = inputs_.assessmentId;
    in.selection = element;
    in.readOnly = inputs_.readOnly;
    // The evidence needs file, page and mark together; without one of them the card goes without
    // it.
    if (element.fileId && element.page && element.markId) {
        auto* evidence = Gtk::manage(new TwinMarkEvidence(
            containerRef(), {inputs_.assessmentId, *element.fileId, *element.page, *element.markId,
                             [this, element] { openSource(markAnchorOf(element, *element.markId)); }}));
        in.evidence = evidence;
    }
    in.onClose = [this] { closeCard(); };
    // Hands the future back, so the card can wait for the save and receive the error
    // restateFigure() throws.
    in.onRestateFigure = [this, element](TwinEditableFigure figure, double value) {
        return restateFigure(element, std::move(figure), value);
    };
    // The drawing link needs only a file and page, while the properties tool needs a mark. The
    // page and component it also needs are tested in openSide(), which gives the reason in a
    // toast.
    if (element.markId && element.fileId) in.onOpenProperties = [this, element] { openProperties(element); };
    if (element.fileId && element.page) in.onOpenDrawing = [this, element] { openSource(anchorOf(element)); };
    in.onEditOnDrawing = [this, element] { editOnDrawing(element); };
    in.onDelete = [this, element] { return deleteMark(element); };
    in.onOpenDetails = [this](std::string lineItemId) { openDetails(lineItemId); };
    in.onChanged = [this] { notifyMeasurementsChangedFromWidget(containerRef()); };
    // Another element keeps the card: building a new one is most of a pick's frame.
    if (card_) {
        card_->showElement(std::move(in));
        // Renamed together with the new element; otherwise the next sync would take the card for
        // the former one.
        card_->set_name(key);
        return;
    }
    card_ = Gtk::manage(new TwinElementPopover(containerRef(), std::move(in)));
    card_->set_name(key);
    cardSlot_->pack_start(*card_, true, true);
    card_->show_all();
}

// ---- The side window ----

void TwinModelPane::openSide(TwinSideTool tool, const TwinElementSelection& selection, bool quiet) {
    // Sets state only, and the caller must rebuild() for the window to appear. Each reason
    // completes a sentence that starts with the element's name, as in "Wall 3 names no drawing."
    std::optional<std::string> reason;
    if (!selection.markId) {
        reason = "carries no mark of its own";
    } else if (!selection.fileId || !selection.page) {
        reason = "names no drawing";
    } else if (tool == TwinSideTool::properties && !selection.componentId) {
        reason = "has no component to set";
    }
    if (!reason) {
        side_ = Side{tool, selection, *selection.markId};
        // Pages count from 1 and the window's index from 0, so page 3 becomes 2.
        sidePageIndex_ = static_cast<int>(*selection.page - 1);
        return;
    }
    // A refused request also closes the window that was open for another element.
    side_.reset();
    if (!quiet) BuildContextExtensions::showInfoToast(*this, selection.displayName() + " " + *reason + ".");
}

void TwinModelPane::closeSide() {
    side_.reset();
    rebuild();
}

void TwinModelPane::syncSide() {
    if (!side_) {
        if (sideWindow_) {
            delete sideWindow_;
            sideWindow_ = nullptr;
        }
        return;
    }
    TwinSideWindowInputs in;
    in.assessmentId = inputs_.assessmentId;
    in.tool = side_->tool;
    in.selection = side_->selection;
    in.markId = side_->markId;
    in.pageIndex = sidePageIndex_;
    // Remembers where the user has paged to. Without it the next rebuild(), which passes
    // sidePageIndex_ again, would throw the window back to the mark's page.
    in.onPageChanged = [this](int page) { sidePageIndex_ = page; };
    in.onClose = [this] { closeSide(); };
    // Copies the selection and mark, because side_ may be reset or replaced before the link is
    // used.
    in.onOpenInDocument = [this, selection = side_->selection, mark = side_->markId] {
        openSource(markAnchorOf(selection, mark));
    };
    if (sideWindow_) {
        // An existing window is changed in place, also when the tool or the element is another.
        sideWindow_->update(std::move(in));
        return;
    }
    sideWindow_ = Gtk::manage(new TwinSideWindow(containerRef(), std::move(in)));
    sideWindow_->set_name("twin_side_window");
    sideSlot_->pack_start(*sideWindow_, true, true);
    sideWindow_->show_all();
}

void TwinModelPane::openProperties(const TwinElementSelection& selection) {
    if (inputs_.readOnly) return;
    openSide(TwinSideTool::properties, selection);
    rebuild();
}

void TwinModelPane::editOnDrawing(const TwinElementSelection& selection) {
    if (inputs_.readOnly) return;
    // Goes the way of a request from the viewer, so the card and the viewer give the same toasts
    // and checks.
    onEditOnDrawing(TwinEditRequest::of(selection));
}

void TwinModelPane::onEditOnDrawing(const TwinEditRequest& request) {
    if (inputs_.readOnly) return;
    const auto& selection = request.selection;
    if (!selection.markId) {
        BuildContextExtensions::showInfoToast(
            *this, request.displayName + " carries no mark of its own — there is nothing on the drawing to edit.");
        return;
    }
    // An element can be built from several marks, but only its own is opened. With marks A, B and
    // C and A opened, the toast names B and C.
    std::vector<std::string> others;
    for (const auto& mark : request.marks) {
        if (mark.markId != *selection.markId) others.push_back(markName(mark));
    }
    if (!others.empty()) {
        BuildContextExtensions::showInfoToast(*this, "Opening the mark " + request.displayName +
                                                         " was built from. Also built from: " + joined(others, ", ") +
                                                         ".");
    }
    openSide(TwinSideTool::drawing, selection);
    rebuild();
}

// ---- Anchors and details ----

vondi::SourceAnchor TwinModelPane::anchorOf(const TwinElementSelection& selection) const {
    // Points at a page, so it works without a mark: the guid then stands in for the mark's id.
    vondi::SourceAnchor anchor(selection.markId.value_or(selection.guid), "twin:" + selection.guid);
    anchor.kind = vondi::SourceAnchorKind::pdfPage;
    anchor.fileId = selection.fileId;
    anchor.pageNumber = selection.page;
    return anchor;
}

vondi::SourceAnchor TwinModelPane::markAnchorOf(const TwinElementSelection& selection, const std::string& markId) const {
    // Points at the mark on the page, unlike anchorOf(), whose kind is the page and which sets no
    // annotation id.
    vondi::SourceAnchor anchor(markId, "twin-edit:" + markId);
    anchor.kind = vondi::SourceAnchorKind::pdfAnnotation;
    anchor.fileId = selection.fileId;
    anchor.annotationId = markId;
    anchor.pageNumber = selection.page;
    return anchor;
}

void TwinModelPane::openSource(const vondi::SourceAnchor& anchor) const {
    // Without a handler from the owner, the request is dropped silently.
    if (inputs_.onOpenSource) inputs_.onOpenSource(anchor);
}

void TwinModelPane::openDetails(const std::string& lineItemId) {
    // Set before select(), so the listener sees a match and the card stays open when the user
    // moves to another of the element's line items.
    focusLineItemId_ = lineItemId;
    read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->select(lineItemId);
    read(takeoffWorkspaceProvider(inputs_.assessmentId).notifier())->showDetails();
    rebuild();
}

void TwinModelPane::takeoffChanged() {
    notifyMeasurementsChangedFromWidget(containerRef());
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    // Not awaited: the caller's toast need not wait for the list to be read again.
    engine::unawaited(controller->refreshLineItems());
}

// ---- Mark edits ----
// Each request is the application's once sent: a pane closed meanwhile lets it finish and shows nothing.

engine::Future<void> TwinModelPane::deleteMark(TwinElementSelection selection) {
    if (!selection.markId || inputs_.readOnly) co_return;
    AnnotationMutationResult result;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        // The client is fetched before this point, so a pane closed during the fetch sends
        // nothing; from here on the request finishes regardless.
        result = co_await engine::outlivingTheCaller(deleteAnnotationOf(http, *selection.markId));
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("TwinModelPane: could not delete the mark: " + error);
        BuildContextExtensions::showErrorToast(*this, "Could not delete the mark: " + error);
        co_return;
    }
    // The element's mark is gone, so the pick is dropped first; the rebuilds that follow then take
    // the card down.
    selection_.reset();
    focusLineItemId_.reset();
    clearHighlight();
    takeoffChanged();
    rebuild();
    try {
        // The mark is already deleted at this point. The exception says only that linked
        // quantities did not follow, so it changes the toast and nothing is undone.
        result.requireQuantitiesUpdated();
    } catch (const MeasurementPropagationException&) {
        BuildContextExtensions::showWarningToast(*this, "Measurement deleted; linked quantities need review.");
        co_return;
    }
    const std::string summary = result.summary();
    BuildContextExtensions::showSuccessToast(*this, "Measurement deleted" + (summary.empty() ? "" : " · " + summary));
}

engine::Future<void> TwinModelPane::restateFigure(TwinElementSelection selection, TwinEditableFigure figure,
                                                  double value) {
    // Refusals are thrown, not returned as in deleteMark(), because the card holds the future and
    // has to learn that the value was not taken.
    if (inputs_.readOnly || !selection.markId) throw std::runtime_error("This measurement cannot be edited");
    if (!std::isfinite(value)) throw std::runtime_error("This measurement cannot be edited");
    // A height can be written to the component without a measurement; any other figure needs a
    // measurement id to have a place to go.
    if (!figure.isMeasured() && figure.field != TwinEditableField::height) {
        throw std::runtime_error("This figure has no editable measurement");
    }
    std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
    std::string summary;
    try {
        if (figure.isMeasured()) {
            // A measured figure goes to its mark, in the unit it is shown in. An unmeasured height
            // goes to the component section below, in millimetres.
            AnnotationMutationResult result = co_await engine::outlivingTheCaller(
                restateMeasuredOf(http, *selection.markId, *figure.measurementId, value));
            result.requireQuantitiesUpdated();
            summary = result.summary();
        } else {
            ComponentSectionEditResult result = co_await engine::outlivingTheCaller(
                restateHeightOf(http, inputs_.assessmentId, *selection.markId, heightInMillimetres(figure, value)));
            if (result.lineItemsLocked() >= 1) {
                summary = std::to_string(result.lineItemsLocked()) + " locked quantities preserved";
            }
            // Throws the same exception as requireQuantitiesUpdated(), so both routes end in the
            // one catch below.
            if (!result.notRederived.empty()) throw MeasurementPropagationException(joined(result.notRederived, ", "));
        }
    } catch (const MeasurementPropagationException&) {
        // The value itself is stored, so the lists are refreshed here too. The rethrow lets the
        // card know; failures of the request are not caught here and go straight to it.
        takeoffChanged();
        BuildContextExtensions::showWarningToast(*this, "Measurement saved; dependent quantities need review.");
        throw;
    }
    takeoffChanged();
    // An empty label falls back to the field's name, so the toast reads "height saved" and not "
    // saved".
    const std::string label = figure.label && !figure.label->empty() ? *figure.label : fieldName(figure.field);
    BuildContextExtensions::showSuccessToast(*this, label + " saved" + (summary.empty() ? "" : " · " + summary));
}

engine::Future<void> TwinModelPane::saveReshape(TwinGeometryEdit edit) {
    if (inputs_.readOnly) co_return;
    const std::string name = edit.selection.displayName();
    const auto page = edit.selection.page;
    TwinReshapeResult result;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await read(vondi::httpClientProvider.future());
        // With no assessment loaded the choice stays empty, and the unit system is resolved from
        // the user and that empty choice.
        vondi::AssessmentUnitChoice choice;
        if (const auto& assessment = read(tenderAssessmentControllerProvider(inputs_.assessmentId)).assessment) {
            choice = {assessment->country, assessment->unitSystem};
        }
        const vondi::UserPtr user = currentSignedInUser(containerRef());
        auto unitSystem = vondi::resolveAssessmentUnitSystem(user.get(), choice);
        result = co_await engine::outlivingTheCaller(reshapeOf(http, inputs_.assessmentId, edit, unitSystem));
    } catch (...) {
        const std::string error = vondi::errorText(std::current_exception());
        vondi::logError("TwinModelPane: could not save the reshaped mark: " + error);
        BuildContextExtensions::showErrorToast(*this, "Could not save the mark: " + error);
        // Also sent after a failure, so that the viewer reloads and does not go on showing a shape
        // that was not stored.
        notifyMeasurementsChangedFromWidget(containerRef());
        co_return;
    }
    switch (result.outcome) {
        case TwinReshapeOutcome::saved: {
            // Runs for a drag that changed nothing as well, since that also counts as saved. This
            // case returns on its own because takeoffChanged() already gives the notice the
            // refusals share after the switch.
            takeoffChanged();
            const std::string review = result.reviewMessage();
            if (!review.empty()) {
                BuildContextExtensions::showWarningToast(*this, name + " reshaped. " + review);
            } else {
                BuildContextExtensions::showSuccessToast(*this, name + " reshaped");
            }
            co_return;
        }
        case TwinReshapeOutcome::noScale:
            // Reached only after saveTwinReshape() has found a page number in the selection, so
            // the text has one to name.
            BuildContextExtensions::showWarningToast(
                *this, "Set the scale for page " + (page ? std::to_string(*page) : std::string()) +
                           " to save this change. It has not been saved, so the quantities have not moved.");
            break;
        case TwinReshapeOutcome::notFound:
            BuildContextExtensions::showWarningToast(*this,
                                                     "The mark " + name + " was built from is no longer on its drawing.");
            break;
        case TwinReshapeOutcome::curved:
            BuildContextExtensions::showWarningToast(*this, name + " has curved runs; reshape it on its drawing.");
            break;
        case TwinReshapeOutcome::unsupported:
            BuildContextExtensions::showWarningToast(
                *this, name + " cannot be reshaped on the plan; reshape it on its drawing.");
            break;
    }
    // The viewer reloads, and the dragged shape goes back to what is stored.
    notifyMeasurementsChangedFromWidget(containerRef());
}

}  // namespace quillory
