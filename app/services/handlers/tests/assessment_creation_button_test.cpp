// The button that starts a creation: its labels, its busy state while the
// dialog is open, and what each end of the flow does to it.
#include "app/services/handlers/assessment_creation_handler.h"
#include "app/services/handlers/tests/creation_fixture.h"
#include "app/widgets/shared/components/assessment_creation_button.h"

#include "vondi_common/models/event.h"
#include "vondi_common/models/property.h"

#include <stdexcept>

using namespace quillory;
using namespace creation_testing;
using testing_support::pumpUntil;
using testing_support::tap;

namespace {

class ButtonTest : public CreationTest {
protected:
    AssessmentCreationButton* button = nullptr;
    int created = 0;

    void place(AssessmentCreationButton* made) {
        button = made;
        auto* page = static_cast<Gtk::Box*>(&named("dashboard_page"));
        page->pack_start(*button, false, false);
        button->show();
        testing_support::pumpUntilIdle();
    }
    AssessmentCreationButton* make(AssessmentCreationContext context, AssessmentCreationButton::Run run = {}) {
        return Gtk::manage(new AssessmentCreationButton(scope->ref(), std::move(context), [this] { ++created; },
                                                        std::move(run)));
    }
    std::string label() {
        return static_cast<Gtk::Label*>(testing_support::findByName(*button, "assessment_creation_button_label"))
            ->get_text();
    }
    bool spinning() {
        auto* spinner = testing_support::findByName(*button, "assessment_creation_button_spinner");
        return spinner->get_mapped() && !testing_support::findByName(*button, "assessment_creation_button_icon")->get_mapped();
    }
};

TEST_F(ButtonTest, TheLabelFollowsTheContext) {
    signInAnn();
    showWindow();
    struct Case {
        AssessmentCreationContext context;
        const char* label;
    };
    const std::vector<Case> cases = {
        {AssessmentCreationContext::forEvent(nullptr, "DAMAGEASSESSMENT"), "Create Assessment"},
        {AssessmentCreationContext::forProperty(std::make_shared<vondi::Property>()), "New Assessment"},
        {AssessmentCreationContext::standalone(), "New Assessment"},
    };
    for (const Case& c : cases) {
        place(make(c.context));
        EXPECT_EQ(label(), c.label);
        EXPECT_FALSE(spinning());
        static_cast<Gtk::Box*>(&named("dashboard_page"))->remove(*button);
        delete button;
    }
}

TEST_F(ButtonTest, APressOpensOneDialogAndItsEndFreesTheButton) {
    signInAnn();
    showWindow();
    place(make(AssessmentCreationContext::standalone()));
    tap(*button);
    ASSERT_TRUE(waitForDialog());
    EXPECT_TRUE(button->busy());
    EXPECT_TRUE(spinning());
    EXPECT_FALSE(button->get_sensitive());
    button->clicked();  // a second press while the dialog is open
    testing_support::pumpUntilIdle();
    EXPECT_EQ(testing_support::findAllByName(*window, "assessment_creation_dialog").size(), 1u);

    ASSERT_TRUE(closeDialog());
    ASSERT_TRUE(pumpUntil([&] { return !button->busy(); }));
    EXPECT_TRUE(button->get_sensitive());
    EXPECT_FALSE(spinning());
    EXPECT_EQ(toastText(), "");
    EXPECT_EQ(created, 0);

    // Created: the callback once, then the handler's navigation.
    tap(*button);
    ASSERT_TRUE(waitForDialog());
    ASSERT_TRUE(submitDialog());
    ASSERT_TRUE(pumpUntil([&] { return router->location() == "/assessments/new%201"; }));
    EXPECT_EQ(created, 1);
}

TEST_F(ButtonTest, AFailedStartFreesTheButtonWithoutAToastAndAThrowingRunSaysSo) {
    signInAnn();
    showWindow();
    place(make(AssessmentCreationContext::forProperty(nullptr)));
    tap(*button);
    ASSERT_TRUE(pumpUntil([&] { return !button->busy(); }));
    EXPECT_EQ(toastText(), "");
    EXPECT_FALSE(dialogOpen());
    EXPECT_TRUE(logged("Assessment creation error: Property is required for property-based assessment"));

    static_cast<Gtk::Box*>(&named("dashboard_page"))->remove(*button);
    delete button;
    place(make(AssessmentCreationContext::standalone(),
               [](const AssessmentCreationHandler&, AssessmentCreationContext,
                  AssessmentCreationCallbacks) -> engine::Future<void> {
                   throw std::runtime_error("no dialog layer");
                   co_return;
               }));
    tap(*button);
    ASSERT_TRUE(pumpUntil([&] { return !button->busy(); }));
    EXPECT_EQ(toastText(), "Failed to create assessment: no dialog layer");
    EXPECT_EQ(created, 0);
}

TEST_F(ButtonTest, AButtonRemovedWhileTheDialogIsOpenIsLeftAlone) {
    signInAnn();
    showWindow();
    place(make(AssessmentCreationContext::standalone()));
    tap(*button);
    ASSERT_TRUE(waitForDialog());
    static_cast<Gtk::Box*>(&named("dashboard_page"))->remove(*button);
    delete button;
    button = nullptr;
    // The dialog goes with the screen's control that opened it; the flow ends without touching it.
    ASSERT_TRUE(pumpUntil([&] { return !dialogOpen(); }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(created, 0);
    EXPECT_EQ(router->location(), "/dashboard");
    EXPECT_EQ(toastText(), "");
}

}  // namespace
