#include "app/screens/assessments/reports/report_generation_options_dialog.h"
#include "app/screens/assessments/tests/reports/views/reports_fixture.h"
#include "vondi_common/models/user.h"

#include <gtest/gtest.h>

namespace assessment_reports_testing {
namespace {

using quillory::ReportGenerationOptions;
using quillory::ReportGenerationOptionsDialog;

Json templateJson(const std::string& id, const std::string& name, const std::string& title,
                  const std::string& renderTemplate = "", const std::string& description = "") {
    return Json::object({{"id", id},
                         {"name", name},
                         {"title", title},
                         {"description", description},
                         {"renderTemplate", renderTemplate}});
}

class OptionsDialogTest : public ReportsViewsTest {
protected:
    vondi::UserPtr userWithRate(std::optional<double> rate) {
        auto user = std::make_shared<vondi::User>("u1", "ann@site.test", "Ann", "Lee", vondi::UserType::customer);
        user->taxRate = rate;
        user->taxName = rate ? std::optional<std::string>("Sales tax") : std::nullopt;
        return user;
    }
    vondi::UserPtr companyWithRate(double rate) {
        auto user = std::make_shared<vondi::User>("c1", "co@site.test", "Co", "", vondi::UserType::company);
        user->taxRate = rate;
        user->taxName = std::string("GST");
        return user;
    }
    engine::Future<std::optional<ReportGenerationOptions>> open(vondi::AssessmentPtr of) {
        auto shown = ReportGenerationOptionsDialog::show(*screen, root->ref(), std::move(of));
        settle();
        return shown;
    }
    ReportGenerationOptionsDialog* dialog() {
        return dynamic_cast<ReportGenerationOptionsDialog*>(find("report_generation_options"));
    }
    Gtk::ComboBoxText* picker() { return dynamic_cast<Gtk::ComboBoxText*>(find("report_generation_template")); }
    std::vector<std::string> pickerLabels() {
        std::vector<std::string> out;
        auto model = picker()->get_model();
        for (const auto& row : model->children()) {
            Glib::ustring label;
            row.get_value(0, label);
            out.push_back(label);
        }
        return out;
    }
    ReportGenerationOptions generate(engine::Future<std::optional<ReportGenerationOptions>>& shown) {
        tap("report_generation_generate");
        auto result = settle(shown);
        if (!result) throw std::logic_error("the dialog gave no options");
        return *result;
    }
};

TEST_F(OptionsDialogTest, TaxDefaultsResolveAssessmentThenCompanyThenUser) {
    startRouted();
    session->signInAs(userWithRate(0.25));
    company->arrive(companyWithRate(0.15));
    settle();
    auto taxed = assessment();
    taxed->taxRate = 0.2;
    taxed->taxName = std::string("VAT");
    const struct {
        const char* label;
        vondi::AssessmentPtr assessment;
        std::optional<double> rate;
        std::optional<std::string> name;
    } cases[] = {
        {"the assessment's", taxed, 0.2, "VAT"},
        {"the company's", assessment(), 0.15, "GST"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto shown = open(c.assessment);
        const auto options = generate(shown);
        EXPECT_EQ(options.lineItemDisplayOptions.taxRate(), c.rate);
        EXPECT_EQ(options.lineItemDisplayOptions.taxName(), c.name);
        EXPECT_TRUE(options.lineItemDisplayOptions.includeTotalWithTax());
        EXPECT_TRUE(options.lineItemDisplayOptions.showTotalPrice());
        EXPECT_FALSE(options.reportTemplate.has_value());
    }
}

TEST_F(OptionsDialogTest, NoRateAnywhereAndACompanyArrivingLate) {
    startRouted();
    session->signInAs(userWithRate(std::nullopt));
    auto shown = open(assessment());
    EXPECT_FALSE(dialog()->currentOptions().includeTotalWithTax());
    EXPECT_FALSE(dialog()->currentOptions().taxRate().has_value());
    // The company's rate arrives while the dialog is open.
    company->arrive(companyWithRate(0.15));
    settle();
    const auto options = generate(shown);
    EXPECT_EQ(options.lineItemDisplayOptions.taxRate(), std::optional<double>(0.15));
    EXPECT_TRUE(options.lineItemDisplayOptions.includeTotalWithTax());
}

TEST_F(OptionsDialogTest, ScopeOfWorksHidesPricesAndNoTemplateKeepsThemHiddenUntilTheCompanyArrives) {
    templatesReply = Reply::json(200, Json::object({{"templates", Json::array({templateJson("t1", "Scope", "Scope",
                                                                                            " scope-of-works ")})}}));
    startRouted();
    session->signInAs(userWithRate(0.1));
    auto shown = open(assessment());
    ASSERT_NE(picker(), nullptr);
    picker()->set_active_id("t1");
    settle();
    picker()->set_active_id("");
    settle();
    auto options = dialog()->currentOptions();
    EXPECT_FALSE(options.showTotalPrice() || options.showUnitPrice() || options.showDiscount());
    EXPECT_FALSE(options.includeTotalWithTax());
    EXPECT_EQ(options.taxRate(), std::optional<double>(0.1));

    // The company rebuilds the options from the defaults, with no template chosen.
    company->arrive(companyWithRate(0.15));
    settle();
    const auto result = generate(shown);
    EXPECT_TRUE(result.lineItemDisplayOptions.showTotalPrice());
    EXPECT_TRUE(result.lineItemDisplayOptions.includeTotalWithTax());
    EXPECT_FALSE(result.reportTemplate.has_value());

    // A scope-of-works template chosen: name only, whatever the rate.
    auto again = open(assessment());
    picker()->set_active_id("t1");
    settle();
    const auto scoped = generate(again);
    ASSERT_TRUE(scoped.reportTemplate.has_value());
    EXPECT_EQ(scoped.reportTemplate->id, "t1");
    EXPECT_FALSE(scoped.lineItemDisplayOptions.showTotalPrice() || scoped.lineItemDisplayOptions.includeTotalWithTax());
    EXPECT_EQ(scoped.lineItemDisplayOptions.taxRate(), std::optional<double>(0.15));
}

TEST_F(OptionsDialogTest, PickerListsTemplatesWithTheirDescription) {
    templatesReply = Reply::json(
        200, Json::object({{"templates", Json::array({templateJson("t1", "Formal", "Formal report", "", "For clients"),
                                                      templateJson("t2", "Untitled one", "")})}}));
    startRouted();
    auto shown = open(assessment());
    ASSERT_NE(picker(), nullptr);
    EXPECT_EQ(text("report_generation_template_label"), "Saved template");
    EXPECT_EQ(pickerLabels(), (std::vector<std::string>{"No saved template", "Formal report", "Untitled one"}));
    EXPECT_EQ(picker()->get_active_id(), "");
    EXPECT_FALSE(find("report_generation_template_description")->get_visible());
    picker()->set_active_id("t1");
    settle();
    EXPECT_EQ(text("report_generation_template_description"), "For clients");
    EXPECT_TRUE(find("report_generation_template_description")->get_visible());
    picker()->set_active_id("t2");
    settle();
    EXPECT_FALSE(find("report_generation_template_description")->get_visible());
    EXPECT_EQ(generate(shown).reportTemplate->id, "t2");
}

TEST_F(OptionsDialogTest, ALongTitleOrDescriptionStaysInsideTheDialog) {
    std::string description;
    for (int i = 0; i < 1500; ++i) description += "word ";
    const Json long_ = templateJson("t1", "n", std::string(600, 'w'), "", description);
    templatesReply = Reply::json(200, Json::object({{"templates", Json::array({long_})}}));
    startRouted();
    auto shown = open(assessment());
    picker()->set_active_id("t1");
    Gtk::Widget* content = find("report_generation_content");
    ASSERT_TRUE(pumpUntil([&] { return content->get_allocated_height() > 100; }));
    EXPECT_EQ(dialog()->get_allocated_width(), 420);
    EXPECT_LE(content->get_allocated_height(), 680);
    EXPECT_TRUE(find("report_generation_generate")->get_mapped());
    tap("report_generation_cancel");
    EXPECT_FALSE(settle(shown).has_value());
}

TEST_F(OptionsDialogTest, TemplateListStates) {
    const struct {
        const char* label;
        Reply reply;
        const char* shown;
    } cases[] = {
        {"failed", Reply::json(422, Json::object({{"error", "templates down"}})), "report_generation_templates_error"},
        {"empty", Reply::json(200, Json::object({{"templates", Json::array()}})), nullptr},
        {"loading", Reply::never(), "report_generation_templates_loading"},
    };
    startRouted();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        templatesReply = c.reply;
        container->read(quillory::reportTemplatesVersionProvider.notifier())->increment();
        auto shown = open(assessment());
        settle();
        for (const char* name : {"report_generation_templates_loading", "report_generation_templates_error",
                                 "report_generation_template"}) {
            EXPECT_EQ(find(name) != nullptr, c.shown != nullptr && std::string(name) == c.shown) << name;
        }
        if (std::string(c.label) == "failed") {
            EXPECT_EQ(text("report_generation_templates_error").rfind("Could not load saved templates: ", 0), 0u);
            EXPECT_NE(text("report_generation_templates_error").find("templates down"), std::string::npos);
        }
        // "Generate" works in every state, without a template.
        EXPECT_FALSE(generate(shown).reportTemplate.has_value());
    }
}

TEST_F(OptionsDialogTest, CompanyFailureOnlyWarnsAndClosingEarlyChangesNothing) {
    startRouted();
    session->signInAs(userWithRate(0.1));
    auto shown = open(assessment());
    company->fail("company down");
    settle();
    EXPECT_TRUE(logged("warn", "Failed to load company tax defaults for report options: "));
    EXPECT_TRUE(logged("warn", "company down"));
    EXPECT_EQ(generate(shown).lineItemDisplayOptions.taxRate(), std::optional<double>(0.1));

    // Cancel and a tap outside give none.
    auto cancelled = open(assessment());
    tap("report_generation_cancel");
    EXPECT_FALSE(settle(cancelled).has_value());
    auto dismissed = open(assessment());
    tap("ReportGenerationOptionsDialog-scrim");
    EXPECT_FALSE(settle(dismissed).has_value());
}

TEST_F(OptionsDialogTest, TheCompanyArrivingAfterTheDialogClosedChangesNothing) {
    startRouted();
    auto shown = open(assessment());
    tap("report_generation_cancel");
    EXPECT_FALSE(settle(shown).has_value());
    settle();
    company->arrive(companyWithRate(0.15));
    settle();
    EXPECT_EQ(find("report_generation_options"), nullptr);
}

}  // namespace
}  // namespace assessment_reports_testing
