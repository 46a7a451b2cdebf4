// A line item's site-visit evidence: titles, disabled entries without a site
// visit, the order kept, and opening the site visit at the chosen entry.

#include "app/screens/assessments/widgets/inspection_evidence_links.h"
#include "app/screens/assessments/widgets/tests/todos/todo_view_fixture.h"
#include "app/screens/inspections/inspection_screen.h"

#include "engine/router/router.h"
#include "engine/router/router_view.h"

#include <gtkmm.h>

namespace quillory::dialog_testing {
namespace {

vondi::InspectionEntryReference entry(std::string id, std::optional<std::string> record,
                                      std::optional<std::string> section) {
    vondi::InspectionEntryReference out(std::move(id));
    out.recordId = std::move(record);
    out.sectionTitle = std::move(section);
    return out;
}

using EvidenceLinksTest = TodoViewTest;

TEST_F(EvidenceLinksTest, ListsEntriesInOrderAndOpensTheVisitAtOne) {
    // The links on a routed page, so the site visit opens over it.
    engine::RouterConfig config;
    config.initialLocation = "/links";
    config.routes.push_back(engine::Route{.path = "/links", .builder = [](const engine::PageContext& page) {
                                              return static_cast<Gtk::Widget*>(Gtk::manage(new InspectionEvidenceLinks(
                                                  page.ref, {.assessmentId = "a1",
                                                             .recordEntries = {entry("e3", "sv-1", "Roof"),
                                                                               entry("e1", std::nullopt, "Kitchen"),
                                                                               entry("e2", "sv-2", ""),
                                                                               entry("e4", "sv-2", std::nullopt)}})));
                                          }});
    config.routes.push_back(engine::Route{.path = "/inspections/:recordId", .builder = inspectionRoutePage});
    auto router = std::make_shared<engine::Router>(std::move(config));
    auto* view = Gtk::manage(new engine::RouterView(router, screenRef()));
    view->set_size_request(600, 600);
    content->pack_start(*view, true, true);
    content->show_all();
    settleUi();
    EXPECT_EQ(text("inspection_evidence_heading"), "Site visit evidence");
    std::vector<std::string> order;
    for (Gtk::Widget* w : testing_support::widgetTree(*window)) {
        const std::string name = w->get_name();
        if (name.rfind("inspection_evidence_title_", 0) == 0) order.push_back(static_cast<Gtk::Label*>(w)->get_text());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Roof", "Kitchen", "Needs a section", "Needs a section"}));
    // No site visit named: listed, but it opens nothing.
    EXPECT_FALSE(named("inspection_evidence_e1").is_sensitive());
    EXPECT_TRUE(named("inspection_evidence_e2").is_sensitive());

    press("inspection_evidence_e2");
    ASSERT_TRUE(pumpUntil([&] { return exists("InspectionScreen"); }));
    auto* screen = dynamic_cast<InspectionScreen*>(&named("InspectionScreen"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->target(), (InspectionTarget{.record = "sv-2", .assessment = "a1"}));
    EXPECT_EQ(screen->entryId(), std::optional<std::string>("e2"));
    EXPECT_EQ(router->location(), "/inspections/sv-2");
    EXPECT_TRUE(router->pop());
    ASSERT_TRUE(pumpUntil([&] { return !exists("InspectionScreen"); }));
    content->remove(*view);
    settleUi();
}

}  // namespace
}  // namespace quillory::dialog_testing
