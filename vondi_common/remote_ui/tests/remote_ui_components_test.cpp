// The table, chart, image, image grid, annotated figure and gantt
// components in documents from the test compiler, over the product's library.

#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/remote_ui_compiler.h"
#include "testing/widgets.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"
#include "vondi_common/widgets/gantt/gantt_chart.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;

class ComponentsSignedOut : public AuthController {
public:
    engine::Future<UserPtr> build() override { co_return UserPtr(); }
};

std::string rootOf(const std::string& component, const std::string& args) {
    return R"({"imports": ["quillory"], "components": {"root": {"$": "widget", "name": ")" + component +
           R"(", "args": )" + args + "}}}";
}

std::vector<std::string> textsNamed(Gtk::Widget& root, const char* name) {
    std::vector<std::string> texts;
    for (Gtk::Widget* widget : findAllByName(root, name)) {
        if (auto* label = dynamic_cast<Gtk::Label*>(widget)) texts.push_back(label->get_text());
        else if (auto* text = dynamic_cast<DocText*>(widget)) texts.push_back(text->visibleText());
    }
    return texts;
}

class RemoteUiComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool fonts = registerIconFonts(REMOTE_UI_TEST_FONTS_DIR);
        (void)fonts;
        engine::ProviderContainerOptions options;
        options.overrides.push_back(remoteUiFigureMediaResolverProvider.overrideWithValue(
            [this](engine::Ref&, std::string reference) -> engine::Future<std::optional<RemoteUiFigureMedia>> {
                resolved_.push_back(reference);
                RemoteUiFigureMedia media;
                media.image = S3Object(reference, "bucket", reference + ".png");
                const std::string png = testing_support::solidPicture(400, 300);
                media.image.holdBytes(Bytes(png.begin(), png.end()));
                co_return media;
            }));
        options.overrides.push_back(
            authControllerProvider.overrideWith([] { return std::make_shared<ComponentsSignedOut>(); }));
        container_ = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(700, 900);
        window_->add(layer_);
        layer_.setContent(scroll_);
    }
    void TearDown() override {
        window_->hide();
        window_.reset();
        testing_support::pumpUntilIdle();
        scope_.reset();
    }
    RemoteUiDocumentView& show(const std::string& json, std::vector<std::string> events = {"open"}) {
        if (view_) scroll_.remove();
        RemoteUiDocumentViewInputs in;
        in.document = testing_support::compileRemoteUiDocument(json, {.events = std::move(events)});
        in.data = std::make_shared<const RemoteUiHostData>();
        in.onEvent = [this](const std::string& name, const RemoteUiMap& args) { events_.emplace_back(name, args); };
        view_ = Gtk::manage(new RemoteUiDocumentView(scope_->ref(), std::move(in)));
        scroll_.add(*view_);
        window_->show_all();
        pumpUntil([&] { return window_->get_mapped() && view_->get_allocated_width() > 1; });
        testing_support::pumpUntilIdle();
        EXPECT_FALSE(view_->showingError());
        return *view_;
    }
    std::string lastEventArg(const std::string& key) {
        if (events_.empty()) return "<none>";
        for (const auto& [name, value] : events_.back().second)
            if (name == key && value.text()) return *value.text();
        return "<absent>";
    }

    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    engine::ui::OverlayLayer layer_;
    Gtk::ScrolledWindow scroll_;
    RemoteUiDocumentView* view_ = nullptr;
    std::vector<std::pair<std::string, RemoteUiMap>> events_;
    std::vector<std::string> resolved_;
};

TEST_F(RemoteUiComponentsTest, TableHeadsCellsFoldsAndEmptyStates) {
    auto& empty = show(rootOf("Table", R"({"columns": ["a"], "rows": [], "caption": "Shown nowhere"})"));
    EXPECT_NE(testing_support::findLabelByText(empty, "No rows"), nullptr);
    EXPECT_TRUE(textsNamed(empty, "table_caption").empty());
    auto& none = show(rootOf("Table", R"({"rows": [{"a": 1}]})"));
    EXPECT_EQ(findByName(none, "table_grid"), nullptr);
    EXPECT_EQ(testing_support::findLabelByText(none, "No rows"), nullptr);

    std::string rows = "[";
    for (int i = 0; i < 12; ++i) rows += std::string(i ? "," : "") + R"({"unit_price": 3, "qty": "q)" + std::to_string(i) + R"("})";
    rows += "]";
    auto& table = show(rootOf("Table", R"({"columns": ["unit_price", {"key": "qty", "label": "Quantity", "align": "right"}],
        "rows": )" + rows + R"(, "caption": "  Rates  "})"));
    std::vector<std::string> headers = textsNamed(table, "table_header_cell");
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(headers, (std::vector<std::string>{"Quantity", "Unit price"}));
    std::vector<Gtk::Widget*> cells = findAllByName(table, "table_cell");
    ASSERT_EQ(cells.size(), 20u);  // 10 rows of 2 shown
    auto* first = dynamic_cast<DocText*>(cells.front());
    ASSERT_NE(first, nullptr);
    const auto cellTexts = textsNamed(table, "table_cell");
    EXPECT_NE(std::find(cellTexts.begin(), cellTexts.end(), "3.0"), cellTexts.end());
    for (Gtk::Widget* cell : cells) {
        auto* text = dynamic_cast<DocText*>(cell);
        if (text->visibleText() == "3.0") EXPECT_EQ(cell->get_halign(), Gtk::ALIGN_START);
        else EXPECT_EQ(cell->get_halign(), Gtk::ALIGN_END);
    }
    EXPECT_EQ(textsNamed(table, "table_caption"), std::vector<std::string>{"  Rates  "});
    auto* folded = dynamic_cast<DocFoldedList*>(findByName(table, "table_rows"));
    ASSERT_NE(folded, nullptr);
    ASSERT_NE(folded->toggle(), nullptr);
    testing_support::tap(*folded->toggle());
    EXPECT_EQ(findAllByName(table, "table_cell").size(), 24u);
}

TEST_F(RemoteUiComponentsTest, CostBreakdownSharesBarsAndColours) {
    auto& chart = show(rootOf("CostBreakdown", R"({"data": [
        {"label": "Framing", "value": "$50", "amount": 50}, {"label": "Lining", "value": "$30", "amount": 30.0},
        {"label": "Paint", "value": "$20", "amount": 20}, {"value": "-$5", "amount": -5}]})"));
    EXPECT_EQ(textsNamed(chart, "bar_chart_share"), (std::vector<std::string>{"50%", "30%", "20%"}));
    EXPECT_EQ(textsNamed(chart, "bar_chart_label").back(), "Unclassified");
    std::vector<double> fills;
    std::vector<Argb> colours;
    for (Gtk::Widget* bar : findAllByName(chart, "bar_chart_bar")) {
        fills.push_back(static_cast<remote_ui::RemoteUiBarTrack*>(bar)->fill());
        colours.push_back(static_cast<remote_ui::RemoteUiBarTrack*>(bar)->color());
    }
    EXPECT_EQ(fills, (std::vector<double>{1.0, 0.6, 0.4, 0.0}));
    const auto palette = semanticColors(chart).chartCategorical();
    EXPECT_EQ(colours, (std::vector<Argb>{palette[0], palette[1], palette[2], palette[3]}));

    auto& zeros = show(rootOf("BarChart", R"({"data": [{"label": "a", "amount": 0}, {"label": "b"}]})"));
    EXPECT_TRUE(textsNamed(zeros, "bar_chart_share").empty());
    for (Gtk::Widget* bar : findAllByName(zeros, "bar_chart_bar"))
        EXPECT_EQ(static_cast<remote_ui::RemoteUiBarTrack*>(bar)->fill(), 0.0);
    // Colours cycle through the eight; halves round away from zero.
    EXPECT_EQ(remote_ui::barShare(1, 8), 13);
    EXPECT_EQ(remote_ui::barShare(5, 200), 3);
}

TEST_F(RemoteUiComponentsTest, ImageGridColumnsReferencesEventsAndEmptyLabel) {
    struct Case {
        const char* columns;
        int perRow;
    } cases[] = {{"9", 6}, {"0", 1}, {"2.7", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        std::string data = "[";
        for (int i = 0; i < 7; ++i) data += std::string(i ? "," : "") + R"({"id": "d)" + std::to_string(i) + R"("})";
        auto& grid = show(rootOf("ImageGrid", R"({"columns": )" + std::string(c.columns) + R"(, "data": )" + data +
                                                  R"(], "onOpen": {"$": "event", "name": "open", "args": {}}})"));
        int widest = 0;
        for (Gtk::Widget* tile : findAllByName(grid, "image_grid_tile")) {
            int left = 0;
            gtk_container_child_get(GTK_CONTAINER(tile->get_parent()->gobj()), tile->gobj(), "left-attach", &left,
                                    nullptr);
            widest = std::max(widest, left + 1);
        }
        EXPECT_EQ(widest, std::min(c.perRow, 7));
    }
    // An element with only an id: the id is its reference and its event value.
    RemoteUiFigure* tile = nullptr;
    for (Gtk::Widget* widget : findAllByName(*view_, "image_grid_tile"))
        if (auto* figure = dynamic_cast<RemoteUiFigure*>(widget); figure && figure->inputs().ref == "d0") tile = figure;
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->inputs().ref, "d0");
    EXPECT_EQ(tile->inputs().height, 132.0);
    EXPECT_TRUE(tile->inputs().enlargeOnTap);
    tile->inputs().onOpen();
    EXPECT_EQ(lastEventArg("drawingId"), "d0");

    auto& empty = show(rootOf("DrawingGallery", R"({"data": []})"));
    EXPECT_NE(testing_support::findLabelByText(empty, "No images"), nullptr);
    auto& labelled = show(rootOf("ImageGrid", R"({"data": [], "emptyLabel": "No drawings yet"})"));
    EXPECT_NE(testing_support::findLabelByText(labelled, "No drawings yet"), nullptr);
}

TEST_F(RemoteUiComponentsTest, ImageTapEnlargesAndOpenSourceFiresTheEvent) {
    auto& image = show(rootOf("Image", R"({"mediaRef": "img-7", "caption": "Kitchen",
        "onOpen": {"$": "event", "name": "open", "args": {}}})"));
    auto* figure = dynamic_cast<RemoteUiFigure*>(findByName(image, "remote_ui_figure"));
    ASSERT_NE(figure, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return figure->picture() && figure->picture()->pictureShown(); }));
    testing_support::tap(*findByName(*figure, "figure_tap"));
    Gtk::Widget* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (dialog = findByName(layer_, "enlarged_image")) != nullptr; }));
    EXPECT_TRUE(events_.empty());
    testing_support::tap(*findByName(*dialog, "enlarged_image_open"));
    ASSERT_TRUE(pumpUntil([&] { return !events_.empty(); }));
    EXPECT_EQ(events_.back().first, "open");
    EXPECT_EQ(lastEventArg("imageId"), "img-7");
}

TEST_F(RemoteUiComponentsTest, AnnotatedFigureFiltersIdsOpensWithItsReferenceAndHidesLabels) {
    auto& shown = show(rootOf("AnnotatedFigure", R"({"ref": "page-3", "annotationIds": [" a1 ", "", "a1", 4],
        "height": 220, "onOpen": {"$": "event", "name": "open", "args": {}}})"));
    auto* figure = dynamic_cast<RemoteUiFigure*>(findByName(shown, "remote_ui_figure"));
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->inputs().annotationIds->ids(), std::vector<std::string>{"a1"});
    EXPECT_TRUE(figure->inputs().showOverlay);
    EXPECT_FALSE(figure->inputs().enlargeOnTap);
    EXPECT_EQ(figure->inputs().labelDetail, MeasurementLabelDetail::full);
    ASSERT_TRUE(pumpUntil([&] { return figure->picture() && figure->picture()->pictureShown(); }));
    testing_support::tap(*findByName(*figure, "figure_tap"));
    EXPECT_EQ(lastEventArg("ref"), "page-3");

    auto& plain = show(rootOf("AnnotatedFigure", R"({"ref": "page-3", "showLabels": false, "height": -5})"));
    auto* quiet = dynamic_cast<RemoteUiFigure*>(findByName(plain, "remote_ui_figure"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->inputs().labelDetail, MeasurementLabelDetail::none);
    EXPECT_FALSE(quiet->inputs().height.has_value());  // a negative height takes the default
    EXPECT_EQ(remote_ui::documentLength(1e12), remote_ui::kMaxDocumentLength);
}

TEST_F(RemoteUiComponentsTest, GanttRowsHeightsKindsLinksAndEvents) {
    auto& empty = show(rootOf("Gantt", R"({"data": []})"));
    EXPECT_NE(testing_support::findLabelByText(empty, "No scheduled work"), nullptr);
    auto& labelled = show(rootOf("Gantt", R"({"data": [], "emptyLabel": "Nothing planned"})"));
    EXPECT_NE(testing_support::findLabelByText(labelled, "Nothing planned"), nullptr);

    const std::string rows = R"([
        {"id": "p", "name": "Frame", "kind": "Phase", "timeStart": "2025-12-01", "timeEnd": "2025-12-10", "parentId": "p"},
        {"id": "m", "name": "Sign-off", "kind": "Milestone", "timeStart": "2025-12-10", "parentId": "p"},
        {"name": "Walls", "kind": "deliverable", "timeStart": "2025-12-02", "timeEnd": "2025-12-05",
         "parentId": "p", "dependsOn": ["m", "ghost", 7, "row-2"]},
        {"id": "r", "name": "Roof", "timeStart": "2025-12-06", "timeEnd": "2025-12-09", "dependsOn": ["row-2"]}])";
    struct Case {
        const char* extra;
        int height;
    } heights[] = {{"", 212}, {R"(, "rowHeight": 30)", 180}, {R"(, "height": 400)", 400}, {R"(, "rowHeight": -1)", 212}};
    for (const Case& c : heights) {
        SCOPED_TRACE(c.extra);
        auto& gantt = show(rootOf("Gantt", R"({"data": )" + rows + c.extra + "}"));
        int width = 0, requested = 0;
        findByName(gantt, "gantt_box")->get_size_request(width, requested);
        EXPECT_EQ(requested, c.height);
    }
    auto& gantt = show(rootOf("Gantt", R"({"data": )" + rows + R"(, "title": "Programme",
        "onOpen": {"$": "event", "name": "open", "args": {}}})"));
    auto* chart = dynamic_cast<GanttChart*>(findByName(gantt, "gantt_chart"));
    ASSERT_NE(chart, nullptr);
    std::map<std::string, LineItemPtr> byId;
    for (const auto& listed : chart->listedRows()) byId[listed.item->id] = listed.item;
    ASSERT_EQ(byId.size(), 4u);
    EXPECT_EQ(byId["p"]->lineItemType, "GROUP");
    EXPECT_EQ(byId["m"]->lineItemType, "MILESTONE");
    EXPECT_EQ(byId["row-2"]->lineItemType, "TASK");
    EXPECT_EQ(byId["p"]->parentLineItem, nullptr);  // its own parent
    EXPECT_EQ(byId["row-2"]->parentLineItem, byId["p"]);
    ASSERT_EQ(byId["row-2"]->dependencyLineItems.size(), 1u);
    EXPECT_EQ(byId["row-2"]->dependencyLineItems[0], byId["m"]);  // unknown ids, numbers and itself left out
    EXPECT_EQ(byId["r"]->dependencyLineItems[0], byId["row-2"]);
    EXPECT_EQ(textsNamed(gantt, "gantt_title"), std::vector<std::string>{"Programme"});
    int walls = -1;
    for (std::size_t i = 0; i < chart->listedRows().size(); ++i)
        if (chart->listedRows()[i].item->id == "row-2") walls = static_cast<int>(i);
    chart->openRow(walls);
    EXPECT_EQ(lastEventArg("itemId"), "row-2");

    // Without an event bound to onOpen the chart opens nothing.
    events_.clear();
    auto& silent = show(rootOf("Gantt", R"({"data": )" + rows + "}"));
    dynamic_cast<GanttChart*>(findByName(silent, "gantt_chart"))->openRow(0);
    EXPECT_TRUE(events_.empty());
}

TEST_F(RemoteUiComponentsTest, GanttCalendarWeekendsWorkingDaysAndHolidays) {
    // The calendar as the component reads it, straight from a document's data source.
    struct Probe {
        std::optional<remote_ui::GanttCalendar> calendar;
    };
    auto probe = std::make_shared<Probe>();
    RemoteUiWidgetLibrary library = createWidgetLibrary({});
    library.emplace_back("Probe", [probe](Gtk::Widget* existing, RemoteUiBuild& build) -> Gtk::Widget* {
        probe->calendar = remote_ui::GanttCalendar::read(build.source(), {"calendar"});
        return existing ? existing : Gtk::manage(new Gtk::Box());
    });
    const auto read = [&](const std::string& calendar) {
        if (view_) scroll_.remove();
        RemoteUiDocumentViewInputs in;
        in.document = testing_support::compileRemoteUiDocument(rootOf("Probe", R"({"calendar": )" + calendar + "}"));
        in.data = std::make_shared<const RemoteUiHostData>();
        in.localLibrary = [library](const RemoteUiRenderConfig&) { return library; };
        view_ = Gtk::manage(new RemoteUiDocumentView(scope_->ref(), std::move(in)));
        scroll_.add(*view_);
        window_->show_all();
        testing_support::pumpUntilIdle();
        return probe->calendar;
    };
    const auto reason = [](const remote_ui::GanttCalendar& c, int day) { return c.nonWorkReason(DateTime::local(2025, 12, day)); };
    // 2025-12-01 is a Monday, 12-06 a Saturday, 12-07 a Sunday, 12-25 a Thursday.
    auto six = read(R"({"workingDays": [1, 2, 3, 4, 5, 6, "7"]})");
    ASSERT_TRUE(six.has_value());
    EXPECT_FALSE(reason(*six, 6).has_value());
    EXPECT_EQ(reason(*six, 7), (NonWorkReason{NonWorkKind::weekend, "Weekend"}));
    auto noMonday = read(R"({"workingDays": [2, 3, 4, 5, 6]})");
    EXPECT_EQ(reason(*noMonday, 1), (NonWorkReason{NonWorkKind::weekend, "Non-working day"}));
    auto holiday = read(R"({"nonWorkingDates": [{"date": "2025-12-25", "kind": "holiday", "name": "Christmas Day"},
        {"date": "not a date", "kind": "holiday"}]})");
    ASSERT_TRUE(holiday.has_value());
    EXPECT_EQ(holiday->workingDays, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(holiday->nonWorkingDates.size(), 1u);
    EXPECT_FALSE(reason(*holiday, 24).has_value());
    EXPECT_EQ(reason(*holiday, 25), (NonWorkReason{NonWorkKind::holiday, "Christmas Day"}));
    EXPECT_TRUE(holiday->isNonWorkDay(DateTime::local(2025, 12, 6)));
    auto shutdown = read(R"({"nonWorkingDates": [{"date": "2025-12-29", "kind": "shutdown"}, {"date": "2025-12-29"}]})");
    EXPECT_EQ(reason(*shutdown, 29), (NonWorkReason{NonWorkKind::weekend, ""}));  // the later entry holds
    EXPECT_FALSE(read(R"({"workingDays": [], "nonWorkingDates": []})").has_value());
    EXPECT_FALSE(read("null").has_value());

    // Both lists empty: the chart shades nothing, not even weekends.
    auto& plain = show(rootOf("Gantt", R"({"data": [{"id": "a", "timeStart": "2025-12-01", "timeEnd": "2025-12-31"}],
        "calendar": {"workingDays": [], "nonWorkingDates": []}})"));
    auto* chart = dynamic_cast<GanttChart*>(findByName(plain, "gantt_chart"));
    ASSERT_NE(chart, nullptr);
    const double dayWidth = (chart->get_allocated_width() - GanttChart::kLabelWidth) / chart->dayCount();
    for (int day = 0; day < chart->dayCount(); ++day)
        EXPECT_FALSE(chart->reasonAt(GanttChart::kLabelWidth + (day + 0.5) * dayWidth).has_value());
    auto& shaded = show(rootOf("Gantt", R"({"data": [{"id": "a", "timeStart": "2025-12-01", "timeEnd": "2025-12-31"}],
        "calendar": {"workingDays": [1, 2, 3, 4, 5]}})"));
    chart = dynamic_cast<GanttChart*>(findByName(shaded, "gantt_chart"));
    // The grid starts on Sunday 11-30.
    EXPECT_EQ(chart->reasonAt(GanttChart::kLabelWidth + 0.5 * dayWidth), (NonWorkReason{NonWorkKind::weekend, "Weekend"}));
}

}  // namespace
