// The line-item column panel and the success dialog on their own.
#include "app/screens/assessments/widgets/integrations/export_success_dialog.h"
#include "app/screens/assessments/widgets/integrations/line_item_export_options.h"
#include "export_dialog_fixture.h"
#include "plugins/clipboard/client/clipboard.h"
#include "vondi_common/models/integrations/export_response.h"

namespace export_dialog_testing {
namespace {

using quillory::ExportOptions;
using quillory::LineItemExportOptions;

// Puts one report into a single string, such as "Name, hide no-tax". The column list is
// dereferenced unchecked, so each report must contain "columns".
std::string describe(const ExportOptions& options) {
    std::string out;
    for (const auto& column : *quillory::optionList(options, "columns")) out += column + ",";
    out += quillory::optionFlag(options, "hideLeafItems") ? " hide" : " show";
    out += quillory::optionFlag(options, "includeTotalWithTax") ? " tax" : " no-tax";
    return out;
}

// Builds the panel without the export dialog around it and collects the callback's reports in
// order, so tests can check both their content and their number.
class LineItemPanelTest : public ExportDialogTest {
protected:
    std::vector<std::string> reports;
    LineItemExportOptions* panel = nullptr;

    // The panel reports its first state only after a frame, so painted() is needed before a test
    // looks at reports. Gtk::manage hands the panel to its container, which is why the fixture
    // keeps just a raw pointer.
    void build(std::optional<double> rate, std::string name = "GST") {
        start();
        panel = Gtk::manage(new LineItemExportOptions(root->ref(), "XLSX", rate, std::move(name),
                                                      [this](ExportOptions options) { reports.push_back(describe(options)); }));
        screen->pack_start(*panel, false, false);
        panel->show_all();
        settle();
        painted();
    }
};

// Each toggle must give exactly one report. The total of 14 is the initial report, 2 added
// columns, 9 removed columns and 2 check boxes.
TEST_F(LineItemPanelTest, ReportsAfterTheFirstFrameAndOnEveryChangeInColumnOrder) {
    build(0.1);
    const std::string defaults = "Level,Name,Type,Quantity,Unit,Unit Price,Total Cost,Source,";
    ASSERT_EQ(reports, std::vector<std::string>{defaults + " show tax"});
    EXPECT_EQ(text("export-line-items-caption"), "Export all line items from this assessment as XLSX.");
    EXPECT_EQ(dynamic_cast<Gtk::CheckButton*>(find("export-include-total-with-tax"))->get_label(), "Include total with GST");
    // The Name column is locked, so it is the one left at the end when the others have been
    // switched off.
    EXPECT_FALSE(find("export-column-Name")->is_sensitive());
    // Discount is switched on before Margin, yet Margin comes first in the report: the order is
    // that of the columns, not of the clicks.
    toggle("export-column-Discount");
    toggle("export-column-Margin");
    EXPECT_EQ(reports.back(), "Level,Name,Type,Quantity,Unit,Unit Price,Margin,Discount,Total Cost,Source, show tax");
    for (const char* column : {"Level", "Type", "Quantity", "Unit", "Unit Price", "Margin", "Discount", "Total Cost", "Source"}) {
        toggle(std::string("export-column-") + column);
    }
    toggle("export-include-total-with-tax");
    toggle("export-hide-leaf-items");
    EXPECT_EQ(reports.back(), "Name, hide no-tax");
    EXPECT_EQ(reports.size(), 14u);
}

// Without a rate the tax box is hidden and its flag false; when a rate arrives the box appears
// already switched on. The suffix checks include the leading space, since " no-tax" also ends in
// "tax".
TEST_F(LineItemPanelTest, TaxThatComesOrGoesResetsTheTotalAfterTheFrame) {
    build(std::nullopt, "TAX");
    EXPECT_FALSE(shown("export-include-total-with-tax"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports.back().substr(reports.back().size() - 7), " no-tax");
    // The change is reported with the next frame, not from inside setTax, so the count must still
    // be 1 until painted() has run.
    panel->setTax(0.15, "VAT");
    EXPECT_EQ(reports.size(), 1u);  // not at once
    painted();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().substr(reports.back().size() - 4), " tax");
    EXPECT_TRUE(shown("export-include-total-with-tax"));
    // Going from 0.15 to 0.2 leaves tax available, so the choice stands and no report follows.
    // Only a rate that appears or vanishes resets it.
    panel->setTax(0.2, "VAT");  // still available: nothing to report
    painted();
    EXPECT_EQ(reports.size(), 2u);
    panel->setTax(std::nullopt, "TAX");
    painted();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back().substr(reports.back().size() - 7), " no-tax");
    EXPECT_FALSE(shown("export-include-total-with-tax"));
}

// The company has a rate but no tax name, so the label falls back to "TAX" while the box is shown
// and active.
TEST_F(ExportDialogTest, DialogPassesTheResolvedTaxAndResetsOnAnotherFileTarget) {
    FixedCompany::company = std::make_shared<vondi::User>("c1", "co@site.test", "Co", "", vondi::UserType::customer);
    // The shared pointer is to a const User, so the rate is written through a cast. It has to be
    // set before start() and open() for the dialog to see it.
    std::const_pointer_cast<vondi::User>(FixedCompany::company)->taxRate = 0.15;
    start();
    auto closed = open();
    auto* tax = dynamic_cast<Gtk::CheckButton*>(find("export-include-total-with-tax"));
    ASSERT_NE(tax, nullptr);
    EXPECT_EQ(tax->get_label(), "Include total with TAX");
    EXPECT_TRUE(tax->get_active());
    toggle("export-hide-leaf-items");
    choose("xlsx");
    // The box is looked up again after the switch instead of reusing an earlier pointer. The
    // choice made for the previous file target must not carry over.
    EXPECT_FALSE(dynamic_cast<Gtk::CheckButton*>(find("export-hide-leaf-items"))->get_active());
    EXPECT_EQ(text("export-line-items-caption"), "Export all line items from this assessment as XLSX.");
}

// Stands in for the system clipboard and records each text, so the test can check both what was
// copied and how often. Reading gives the latest text, or nothing before the first copy.
class FakeClipboard : public clipboard::ClipboardPlatform {
public:
    std::vector<std::string> copied;
    engine::Future<void> setText(std::string text) override {
        copied.push_back(std::move(text));
        co_return;
    }
    engine::Future<std::optional<std::string>> getText() override {
        co_return copied.empty() ? std::nullopt : std::optional(copied.back());
    }
};

TEST_F(ExportDialogTest, SuccessDialogRowsAndCopy) {
    auto clip = std::make_shared<FakeClipboard>();
    // The platform instance is shared, so the previous one is kept and put back at the end.
    auto previous = clipboard::ClipboardPlatform::instance();
    clipboard::ClipboardPlatform::setInstance(clip);
    start();
    struct Case {
        const char* what;
        const char* id;
        const char* reply;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"white-space url", "fergus", R"({"message":"ok","externalUrl":"   ","fergusJobId":"J1"})",
         {"export-row-fergus-job-id"}, {"export-row-link", "export-success-open", "export-row-fergus-quote-id",
                                        "export-additional-details"}},
        {"quickbooks link", "quickbooks", R"({"message":"ok","externalUrl":"https://qb.test/1"})",
         {"export-row-link", "export-success-open"}, {"export-additional-details"}},
        {"metadata", "primeeco", R"({"message":"ok","metadata":{"estimateId":7}})", {"export-additional-details"},
         {"export-row-prime-estimate-id"}},
    };
    // Each pass opens one dialog, checks which named widgets exist, and closes it, so the next
    // pass does not find widgets of the one before.
    for (const auto& c : cases) {
        auto done = quillory::ExportSuccessDialog::show(*screen, root->ref(), c.id,
                                                        vondi::exportResponseFromJson(c.id, Json::parse(c.reply)));
        settle();
        for (const auto& name : c.present) EXPECT_NE(find(name), nullptr) << c.what << " " << name;
        for (const auto& name : c.absent) EXPECT_EQ(find(name), nullptr) << c.what << " " << name;
        if (std::string(c.id) == "quickbooks") {
            auto* link = find("export-row-link");
            auto labels = testing_support::findAllByName(*link, "export-row-value");
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(static_cast<Gtk::Label*>(labels[0])->get_text(), "https://qb.test/1");
            // The label lies outside the link widget, so the search starts two parents up.
            auto rowLabels = testing_support::findAllByName(*find("export-row-link")->get_parent()->get_parent(),
                                                            "export-row-label");
            ASSERT_FALSE(rowLabels.empty());
            EXPECT_EQ(static_cast<Gtk::Label*>(rowLabels[0])->get_text(), "View in quickbooks");
        }
        if (std::string(c.id) == "fergus") {
            auto copies = testing_support::findAllByName(*find("export-row-fergus-job-id"), "export-row-copy");
            ASSERT_EQ(copies.size(), 1u);
            EXPECT_EQ(copies[0]->get_tooltip_text(), "Copy");
            // Copying must place the bare value "J1" on the clipboard, without the row label, and
            // confirm it with a toast.
            testing_support::tap(*copies[0]);
            settle();
            EXPECT_EQ(clip->copied, std::vector<std::string>{"J1"});
            EXPECT_EQ(toasts().back(), "Copied to clipboard");
        }
        tap("export-success-close");
        // The future returned by show completes when the dialog is closed, so this also proves
        // that the close button ended it.
        EXPECT_TRUE(done.isDone()) << c.what;
    }
    clipboard::ClipboardPlatform::setInstance(previous);
}

}  // namespace
}  // namespace export_dialog_testing
