#pragma once

// The measurements panel in a window over a loopback backend serving the
// assessment's measurements, its line-item tree, the marks' overlay states,
// the staging and approval of link changes and the layer edits, with the
// fake agent service for the quantity updates.

#include "app/screens/assessments/tender/widgets/assessment_measurements_panel.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/measurement_signals.h"
#include "app/services/providers/measurement_update_batch_provider.h"
#include "app/services/providers/takeoff_overlay_visibility_provider.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "app/services/providers/twin_highlight_provider.h"
#include "engine/ui/virtual_list.h"
#include "tender_kit_fixture.h"
#include "vondi_common/models/assessment_file.h"

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>

#include <map>
#include <string>
#include <vector>

namespace measurements_panel_testing {

using namespace assessment_views_testing;
using quillory::AssessmentMeasurementsPanel;
using quillory::MeasurementBatchChange;
using quillory::MeasurementBatchChangeKind;
using quillory::TakeoffOverlayScope;
using vondi::Json;

struct M {
    std::string id;
    std::string label;
    std::optional<std::string> file;
    std::optional<int> page;
    std::optional<std::string> layer;
    std::vector<std::string> lineItems{};
    std::optional<std::string> mark{};
    double value = 1;
    std::string unit = "m2";
    std::optional<std::string> colour{};
};

inline Json measurementJson(const M& m) {
    Json j{{"id", m.id}, {"label", m.label}, {"value", m.value}, {"unit", m.unit}};
    if (m.file) j["sourceFileUID"] = *m.file;
    if (m.page) j["sourcePage"] = *m.page;
    if (m.layer) j["layer"] = *m.layer;
    if (m.mark) j["annotationId"] = *m.mark;
    if (m.colour) j["colour"] = *m.colour;
    Json ids = Json::array();
    for (const auto& id : m.lineItems) ids.push_back(id);
    j["lineItemIds"] = ids;
    return j;
}

inline Json lineItemJson(const std::string& id, const std::string& name, double quantity, const std::string& unit,
                         Json children = Json::array()) {
    return Json{{"id", id}, {"name", name}, {"quantity", quantity}, {"unit", unit}, {"childLineItems", children}};
}

class MeasurementsPanelTest : public TenderKitTest {
protected:
    static constexpr const char* kId = "a1";
    std::vector<M> measurements;
    bool measurementsFail = false;
    // Mark id to the overlay state's reply; a missing mark gets revision "r1" on page 1 of f1.
    std::map<std::string, Reply> overlayReplies;
    std::map<std::string, std::vector<std::string>> overlayItems;
    // The staging replies, by the mark the change is for.
    std::map<std::string, Reply> stagingReplies;
    std::optional<Reply> decisionReply;
    bool holdSecondStaging = false;
    std::optional<Reply> layerReply;
    int stagings = 0;
    AssessmentMeasurementsPanel* panel = nullptr;
    std::vector<std::string> opened;

    void SetUp() override {
        TenderKitTest::SetUp();
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/assessments/:a/objects/measurements", [this](const LoggedRequest&) {
            if (measurementsFail) return Reply::json(500, Json{{"error", "down"}});
            Json objects = Json::array();
            for (const auto& m : measurements) objects.push_back(measurementJson(m));
            return Reply::json(200, Json{{"objects", objects}});
        });
        backend.on("GET", "/go-api/assessments/:a/measurement-overlays/:o/state", [this](const LoggedRequest& r) {
            const std::string mark = r.params.at("o");
            if (auto found = overlayReplies.find(mark); found != overlayReplies.end()) return found->second;
            Json ids = Json::array();
            for (const auto& id : overlayItems[mark]) ids.push_back(id);
            return Reply::json(200, Json{{"id", mark}, {"revision", "r1"}, {"fileId", "f1"}, {"pageNumber", 1},
                                         {"lineItemIds", ids}});
        });
        backend.on("POST", "/go-api/assessments/:a/measurement-changes", [this](const LoggedRequest& r) {
            ++stagings;
            if (holdSecondStaging && stagings == 2) return Reply::never();
            for (const auto& [mark, reply] : stagingReplies)
                if (r.body.find("\"subjectOverlayId\":\"" + mark + "\"") != std::string::npos) return reply;
            return Reply::json(200, Json{{"proposals", Json::array({Json{{"id", "p" + std::to_string(stagings)}}})}});
        });
        backend.on("POST", "/go-api/pm/projects/:p/proposals/decisions", [this](const LoggedRequest&) {
            if (decisionReply) return *decisionReply;
            return Reply::json(200, Json{{"applied", 1}});
        });
        backend.on("PATCH", "/go-api/assessments/:a/annotation-layers", [this](const LoggedRequest&) {
            if (layerReply) return *layerReply;
            return Reply::json(200, Json{{"updated", 2}});
        });
    }

    static std::shared_ptr<vondi::AssessmentFile> file(const std::string& id, std::optional<std::string> name) {
        vondi::S3Object object(id + "-object", "test-bucket", id + ".pdf");
        return std::make_shared<vondi::AssessmentFile>(id, std::move(name), object);
    }
    std::shared_ptr<quillory::TenderAssessmentController> tender() {
        return container->read(quillory::tenderAssessmentControllerProvider(kId).notifier());
    }
    // The viewer shows page index `page` of `fileId` (none: no file).
    void view(std::optional<std::string> fileId, std::int64_t page = 0) {
        quillory::TenderAssessmentState state = container->read(quillory::tenderAssessmentControllerProvider(kId));
        state.files = {file("f1", "Ground floor"), file("f2", std::nullopt)};
        state.selectedFile = nullptr;
        for (const auto& f : state.files)
            if (fileId && f->id == *fileId) state.selectedFile = f;
        state.selectedPage = page;
        tender()->setState(state);
        settle();
    }
    void open(int width = 480, int height = 700) {
        if (!container) {
            start(900, 800);
            keep.push_back(container->listen(quillory::tenderAssessmentControllerProvider(kId), [](const auto&) {}));
            settle();
        }
        panel = Gtk::manage(new AssessmentMeasurementsPanel(
            root->ref(), {kId, [this](const vondi::SourceAnchor&) { opened.push_back("source"); },
                          [this](const std::string& id) { opened.push_back(id); }}));
        panel->set_size_request(width, height);
        place(panel);
        loaded();
    }
    void loaded() {
        for (int i = 0; i < 50; ++i) {
            settle();
            clock->advance(std::chrono::milliseconds(50));
            const auto& list = container->read(quillory::assessmentMeasurementsProvider(kId));
            if (!list.isLoading()) break;
        }
        frames(2);
    }
    // Lets the window draw n frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            window->queue_draw();
            settle();
            clock->advance(std::chrono::milliseconds(20));
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(20));
        }
        settle();
    }
    bool loggedText(const std::string& text) const {
        for (const Json& record : logs->bufferedRecords())
            if (record.value("message", "").find(text) != std::string::npos) return true;
        return false;
    }
    // Held on the row's label until the long press selects it.
    void longPress(const std::string& id) {
        auto* label = find("measurement_label_" + id);
        ASSERT_NE(label, nullptr) << id;
        auto driver = testing_support::InputDriver::of(*label);
        const auto at = driver.at(*label);
        driver.press(at);
        EXPECT_TRUE(testing_support::pumpUntil([&] { return panel->selected().count(id) > 0; }));
        driver.release(at);
        settle();
    }
    void reload() {
        container->invalidate(quillory::assessmentMeasurementsProvider(kId));
        loaded();
    }
    quillory::MeasurementUpdateBatchNotifier& batch() {
        return *container->read(quillory::measurementUpdateBatchProvider(kId).notifier());
    }
    std::shared_ptr<quillory::TakeoffOverlayVisibilityNotifier> overlay(const std::string& fileId) {
        return container->read(quillory::takeoffOverlayVisibilityProvider(TakeoffOverlayScope{kId, fileId}).notifier());
    }
    // The listed rows: "#" for a header, else the measurement id.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (const auto& row : panel->listedRows()) out.push_back(row.value_or("#"));
        return out;
    }
    std::vector<std::string> selectorEntries() {
        std::vector<std::string> out;
        auto* combo = dynamic_cast<Gtk::ComboBoxText*>(find("measurement_page_selector"));
        if (!combo) return out;
        auto model = combo->get_model();
        for (const auto& row : model->children()) {
            Glib::ustring text;
            row.get_value(0, text);
            out.push_back(text);
        }
        return out;
    }
    static std::vector<std::string> labelsUnder(Gtk::Widget& root) {
        std::vector<std::string> out;
        for (auto* widget : testing_support::widgetTree(root))
            if (auto* label = dynamic_cast<Gtk::Label*>(widget); label && !label->get_text().empty())
                out.push_back(label->get_text());
        return out;
    }
    bool shown(const std::string& name) {
        auto* widget = find(name);
        return widget && widget->get_mapped();
    }
    // The message of a banner, "<none>" without it.
    std::string banner(const std::string& name) {
        auto* widget = find(name);
        if (!widget || !widget->get_mapped()) return "<none>";
        const auto labels = labelsUnder(*widget);
        return labels.empty() ? "" : labels.front();
    }
    std::string buttonLabel(Gtk::Widget* under, const std::string& name) {
        auto* widget = under ? testing_support::findByName(*under, name) : nullptr;
        if (!widget) return "<none>";
        const auto labels = labelsUnder(*widget);
        return labels.empty() ? "<none>" : labels.front();
    }
        std::vector<LoggedRequest> sent(const std::string& method) const {
        std::vector<LoggedRequest> out;
        for (const auto& r : backend.requests())
            if (r.method == method && r.path.find("/objects/measurements") == std::string::npos &&
                r.path.find("line-items-tree") == std::string::npos)
                out.push_back(r);
        return out;
    }
    void highlight(std::optional<std::string> guid, std::vector<std::string> measurementIds) {
        container->read(quillory::twinHighlightProvider(kId).notifier())->show(guid, {}, {}, {}, measurementIds);
        settle();
    }
};

}  // namespace measurements_panel_testing
