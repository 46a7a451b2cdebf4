// The export dialog's decisions: targets, selection, requests, names and rows.
#include "app/screens/assessments/widgets/integrations/export_options.h"

#include "vondi_common/config/config.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/models/integrations/integration_settings.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using vondi::Json;

// Goes through Settings::fromJson, so the test accounts are read from JSON keys instead of being
// set field by field. The two type parameters must belong together, since the parsed settings are
// handed straight to the Integration constructor.
template <typename Integration, typename Settings>
vondi::IntegrationPtr account(const std::string& instanceId, const std::string& displayName, bool isDefault = false,
                              bool enabled = true) {
    return std::make_shared<Integration>(Settings::fromJson(Json::object({{"instanceId", instanceId},
                                                                          {"displayName", displayName},
                                                                          {"isEnabled", enabled},
                                                                          {"isDefault", isDefault}})));
}
// Exposes both flags because the ordering and filtering tests need default and disabled accounts.
// The xero helper leaves them out, so its accounts are enabled and not default.
vondi::IntegrationPtr fergus(const std::string& id, const std::string& name, bool isDefault = false, bool enabled = true) {
    return account<vondi::FergusIntegration, vondi::FergusSettings>(id, name, isDefault, enabled);
}
vondi::IntegrationPtr xero(const std::string& id, const std::string& name) {
    return account<vondi::XeroIntegration, vondi::XeroSettings>(id, name);
}

// Flattens each target to "label=value", with a star after the label of a default account, so that
// one vector comparison checks order, text, value and default flag together. The default account
// f1 named Yard becomes "Fergus - Yard*=fergus:f1".
std::vector<std::string> labels(const std::vector<ExportTarget>& targets) {
    std::vector<std::string> out;
    for (const auto& t : targets) out.push_back(t.dropdownLabel() + (t.isDefault ? "*" : "") + "=" + t.dropdownValue());
    return out;
}

// The file targets in the order the dropdown must offer them. No entry has a star, so a file
// target marked as default would fail the comparison, and none has a colon in its value because a
// file has no account behind it.
const std::vector<std::string> kFileEntries{
    "CSV Export=csv",          "XLSX Export=xlsx", "Prime XLSX Export=prime-xlsx", "Material List (CSV)=material-list-csv",
    "Material List (XLSX)=material-list-xlsx", "Labour Summary (CSV)=labour-summary-csv",
    "Labour Summary (XLSX)=labour-summary-xlsx"};

// Covers the whole list twice, first without accounts and then with two systems. The expected
// order is system by system, then the default account, then the remaining names alphabetically,
// with the file targets at the end.
TEST(ExportTargets, AccountsInStateOrderDefaultsFirstThenFileTargets) {
    // No account: the file targets alone, "CSV Export" chosen first.
    auto none = availableExportTargets({}, MaterialScheduleState::noValue);
    EXPECT_EQ(labels(none), kFileEntries);
    // A null link pointer stands for links that are not available. With no account to prefer, the
    // first target wins, and its selection has no instance id.
    EXPECT_EQ(initialExportSelection(none, nullptr), (ExportSelection{"csv", std::nullopt}));

    // xero goes in before fergus and is expected first, so the systems are not sorted by name.
    vondi::IntegrationLists lists;
    lists.emplace("xero", std::vector{xero("x1", "Xero")});
    // Inserted as Zed, Yard, Off, Alpha but expected as Yard, Alpha, Zed: the default moves to the
    // front, the other two are sorted by name, and the disabled Off disappears. An implementation
    // that kept insertion order would fail here.
    lists.emplace("fergus", std::vector{fergus("f2", "Zed"), fergus("f1", "Yard", true), fergus("f0", "Off", false, false),
                                        fergus("f3", "Alpha")});
    auto targets = availableExportTargets(lists, MaterialScheduleState::hasGroups);
    std::vector<std::string> expected{"Xero=xero:x1", "Fergus - Yard*=fergus:f1", "Fergus - Alpha=fergus:f3",
                                      "Fergus - Zed=fergus:f2"};
    // The file entries must come through unchanged after the accounts, so the same constant serves
    // both halves of the test.
    expected.insert(expected.end(), kFileEntries.begin(), kFileEntries.end());
    EXPECT_EQ(labels(targets), expected);
}

// A schedule that has no value yet still offers the material lists; only one that is known to have
// no groups hides them. Treating noValue like noGroups would take the choice away while nothing is
// known.
TEST(ExportTargets, MaterialListOnlyWithoutALoadedEmptySchedule) {
    for (auto [state, offered] : {std::pair{MaterialScheduleState::noValue, true},
                                  std::pair{MaterialScheduleState::hasGroups, true},
                                  std::pair{MaterialScheduleState::noGroups, false}}) {
        auto targets = availableExportTargets({}, state);
        // Only the XLSX material list is looked up by id. The size check below covers its CSV
        // partner: both go together, so 7 targets become 5.
        const bool has = std::any_of(targets.begin(), targets.end(),
                                     [](const auto& t) { return t.targetId == "material-list-xlsx"; });
        EXPECT_EQ(has, offered) << static_cast<int>(state);
        EXPECT_EQ(targets.size(), offered ? 7u : 5u);
    }
}

// Links are tried in their own order, not in the order of the targets. A link without an available
// target is skipped, and when none matches the first target is chosen.
TEST(ExportTargets, InitialSelectionFollowsTheFirstMatchingLink) {
    vondi::IntegrationLists lists;
    // f2 is disabled and so has no target, which is what makes a link to it unusable in the first
    // case.
    lists.emplace("fergus", std::vector{fergus("f1", "One"), fergus("f2", "Two", false, false)});
    lists.emplace("xero", std::vector{xero("x1", "Books")});
    auto targets = availableExportTargets(lists, MaterialScheduleState::noValue);
    using Links = std::vector<vondi::AssessmentExportLink>;
    // An empty optional is passed on as a null pointer, the form the function takes for links that
    // could not be loaded. In the third case myob has no target, so xero:x1 is chosen although
    // fergus:f1 stands first in the target list.
    struct Case {
        const char* what;
        std::optional<Links> links;
        ExportSelection expected;
    } cases[] = {
        {"a link to a disabled account", Links{{"fergus", "f2"}}, {"fergus", "f1"}},
        {"links failed", std::nullopt, {"fergus", "f1"}},
        {"first matching link wins", Links{{"myob", "m1"}, {"xero", "x1"}, {"fergus", "f1"}}, {"xero", "x1"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(initialExportSelection(targets, c.links ? &*c.links : nullptr), c.expected) << c.what;
    }
    // Without any target there is nothing to fall back to, so the result is empty rather than a
    // made-up selection.
    EXPECT_EQ(initialExportSelection({}, nullptr), std::nullopt);
}

// The shown value is found in three steps: the exact account, else the first target of the same
// system, else the first target in the list. Each result is therefore an entry the dropdown holds.
// Having no selection at all is different and shows nothing.
TEST(ExportTargets, DropdownValueAndChoice) {
    vondi::IntegrationLists lists;
    lists.emplace("fergus", std::vector{fergus("f1", "One"), fergus("f2", "Two")});
    lists.emplace("xero", std::vector{xero("x1", "Books")});
    auto targets = availableExportTargets(lists, MaterialScheduleState::noValue);
    struct Case {
        // For {"fergus", "gone"} no account matches, so the first fergus target gives "fergus:f1".
        // For myob not even the system matches, and the list's first entry happens to be the same
        // "fergus:f1".
        std::optional<ExportSelection> selection;
        std::optional<std::string> shown;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {ExportSelection{"fergus", "f2"}, "fergus:f2"},
        {ExportSelection{"csv", std::nullopt}, "csv"},
        {ExportSelection{"xero", std::nullopt}, "xero:x1"},      // the only xero entry
        {ExportSelection{"fergus", std::nullopt}, "fergus:f1"},  // several: the first
        {ExportSelection{"fergus", "gone"}, "fergus:f1"},
        {ExportSelection{"myob", std::nullopt}, "fergus:f1"},  // the list's first
    };
    for (const auto& c : cases) EXPECT_EQ(exportDropdownValue(targets, c.selection), c.shown);

    // This is the way back from a dropdown value to a selection. The part after the colon becomes
    // the instance id, a value without a colon has none, and an empty value means no selection.
    EXPECT_EQ(ExportSelection::fromDropdownValue("fergus:f2"), (ExportSelection{"fergus", "f2"}));
    EXPECT_EQ(ExportSelection::fromDropdownValue("csv"), (ExportSelection{"csv", std::nullopt}));
    EXPECT_EQ(ExportSelection::fromDropdownValue(""), std::nullopt);
}

// Option values can hold several types, so a flag counts only if it is a bool holding true. Text
// such as "true" and a missing key both read as not set. Targets without readiness flags of their
// own, and no target at all, are ready even with empty options.
TEST(ExportOptionsMap, ReadinessSyncTargetAndFlagsCountOnlyWhenExactlyTrue) {
    const ExportOptions primeReady{{"jobReady", true}, {"estimateReady", true}, {"mappingReady", true}};
    // Differs from primeReady in one entry only, which now holds text instead of a bool. That
    // alone must make primeeco not ready.
    ExportOptions primeHalf = primeReady;
    primeHalf["mappingReady"] = std::string("true");
    struct Case {
        std::optional<std::string> target;
        ExportOptions options;
        bool ready;
    } cases[] = {
        {"primeeco", primeReady, true},
        {"primeeco", primeHalf, false},
        {"primeeco", {}, false},
        {"dizaredezed", {{"ready", true}}, true},
        {"dizaredezed", {{"ready", false}}, false},
        {"dizaredezed", {}, false},
        {"fergus", {}, true},
        {"csv", {}, true},
        {std::nullopt, {}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(exportOptionsReady(c.target, c.options), c.ready) << c.target.value_or("-");
    // The sync target follows the same strict typing the other way round: it must be text, and a
    // bool under the same key gives no value.
    EXPECT_EQ(exportSyncTarget({{"syncTarget", std::string("Job 12")}}), "Job 12");
    EXPECT_EQ(exportSyncTarget({{"syncTarget", true}}), std::nullopt);
    EXPECT_TRUE(exportRunsInBackground("fergus") && exportRunsInBackground("dizaredezed") &&
                exportRunsInBackground("primeeco"));
    EXPECT_FALSE(exportRunsInBackground("xero") || exportRunsInBackground("csv"));
}

// fergus has no text of its own here and so shows the general fallback sentence.
TEST(ExportOptionsMap, TextsInPlaceOfAPanel) {
    EXPECT_EQ(exportOptionsText("material-list-xlsx"),
              "Exports material resource groups from the priced MATERIAL rows, with sell and purchase totals.");
    EXPECT_EQ(exportOptionsText("labour-summary-csv"),
              "Exports labour hours, grades, time types and costs from priced LABOUR rows.");
    EXPECT_EQ(exportOptionsText("prime-xlsx"),
              "Exports material and labour leaf items aggregated into Prime category rows using the Prime "
              "quote-import workbook format.");
    EXPECT_EQ(exportOptionsText("fergus"), "No export options available for this integration.");
}

// Turns the validation error into a plain string so that a table can compare messages. If the
// request is built after all, "<built>" is returned and shows up in the mismatch. Other exception
// types are not caught and fail the test as unexpected.
std::string failure(const std::string& target, const ExportOptions& options) {
    try {
        buildExportRequest(target, "a1", options);
    } catch (const ExportValidationError& e) {
        return e.what();
    }
    return "<built>";
}

// buildExportRequest returns a common base, so each block casts to the expected concrete type. The
// cast gives null for a wrong type, which is why ASSERT_TRUE stands before the first dereference.
TEST(ExportRequests, EachSystemReadsItsKeys) {
    auto fergusRequest = std::dynamic_pointer_cast<const vondi::FergusExportRequest>(
        buildExportRequest("fergus", "a1", {{"customerId", std::string("7")}, {"jobId", std::string("9")}}));
    ASSERT_TRUE(fergusRequest);
    EXPECT_EQ(fergusRequest->customerId, "7");
    EXPECT_EQ(fergusRequest->siteId, std::nullopt);
    EXPECT_EQ(fergusRequest->jobId, "9");

    // Mixes present, wrongly typed and missing keys. createEstimate holds the text "true" and
    // reads as false, the missing unitAssignments becomes an empty map, and the missing
    // estimateType takes the default "Authorised Works".
    auto prime = std::dynamic_pointer_cast<const vondi::PrimeEcoExportRequest>(buildExportRequest(
        "primeeco", "a1",
        {{"jobId", std::string("j1")}, {"rememberMappings", true}, {"createEstimate", std::string("true")},
         {"tradeAssignments", std::map<std::string, std::string>{{"Paint", "t9"}}}}));
    ASSERT_TRUE(prime);
    EXPECT_EQ(prime->estimateType, "Authorised Works");
    EXPECT_EQ(prime->jobId, "j1");
    EXPECT_TRUE(prime->rememberMappings);
    EXPECT_FALSE(prime->createEstimate);
    EXPECT_EQ(prime->tradeAssignments.at("Paint"), "t9");
    EXPECT_TRUE(prime->unitAssignments.empty());
    // A newJob entry replaces the jobId, even when it is default constructed: presence is enough.
    // The estimate type given here must override the default.
    auto primeNew = std::dynamic_pointer_cast<const vondi::PrimeEcoExportRequest>(buildExportRequest(
        "primeeco", "a1", {{"newJob", vondi::PrimeEcoNewJob{}}, {"estimateType", std::string("Variation")}}));
    ASSERT_TRUE(primeNew);
    EXPECT_TRUE(primeNew->newJob.has_value());
    EXPECT_EQ(primeNew->estimateType, "Variation");

    // allowExistingItems is passed as true but expected as false, because a request that creates
    // the opportunity does not carry it over.
    auto create = std::dynamic_pointer_cast<const vondi::DizaredezedExportRequest>(buildExportRequest(
        "dizaredezed", "a1",
        {{"createOpportunity", true}, {"opportunityName", std::string("Smith St")}, {"allowExistingItems", true}}));
    ASSERT_TRUE(create);
    EXPECT_TRUE(create->createOpportunity);
    EXPECT_EQ(create->opportunityName, "Smith St");
    EXPECT_FALSE(create->allowExistingItems);
    auto existing = std::dynamic_pointer_cast<const vondi::DizaredezedExportRequest>(buildExportRequest(
        "dizaredezed", "a1", {{"opportunityId", std::string("o1")}, {"replaceExistingItems", true}}));
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->opportunityId, "o1");
    EXPECT_TRUE(existing->replaceExistingItems);
    EXPECT_FALSE(existing->allowExistingItems || existing->createOpportunity);

    // The last three systems check that given text is passed through and that a missing optional
    // key, such as groupBy for myob or accountCode for xero, stays empty instead of becoming an
    // empty string.
    auto quickbooks = std::dynamic_pointer_cast<const vondi::QuickBooksExportRequest>(
        buildExportRequest("quickbooks", "a1", {{"customerId", std::string("c")}, {"groupBy", std::string("location")}}));
    ASSERT_TRUE(quickbooks);
    EXPECT_EQ(quickbooks->groupBy, "location");
    auto myob = std::dynamic_pointer_cast<const vondi::MyobExportRequest>(
        buildExportRequest("myob", "a1", {{"customerUid", std::string("u")}, {"taxCodeUid", std::string("GST")}}));
    ASSERT_TRUE(myob);
    EXPECT_EQ(myob->customerUid, "u");
    EXPECT_EQ(myob->groupBy, std::nullopt);
    auto xeroRequest = std::dynamic_pointer_cast<const vondi::XeroExportRequest>(
        buildExportRequest("xero", "a1", {{"contactId", std::string("c1")}, {"taxType", std::string("OUTPUT")}}));
    ASSERT_TRUE(xeroRequest);
    EXPECT_EQ(xeroRequest->contactId, "c1");
    EXPECT_EQ(xeroRequest->accountCode, std::nullopt);
}

// An empty id counts as no choice, and createOpportunity set to the text "yes" does not count as
// true, so both still end in the validation message. An unknown target fails as well, with its id
// in the text.
TEST(ExportRequests, MissingChoicesFailWithTheUsersText) {
    struct Case {
        const char* target;
        ExportOptions options;
        const char* message;
    } cases[] = {
        {"primeeco", {}, "Select a Prime job or create a new one."},
        {"primeeco", {{"jobId", std::string("")}}, "Select a Prime job or create a new one."},
        {"dizaredezed", {}, "Select a Dizaredezed opportunity first."},
        {"dizaredezed", {{"opportunityId", std::string("")}, {"createOpportunity", std::string("yes")}},
         "Select a Dizaredezed opportunity first."},
        {"sage", {}, "Unsupported integration: sage"},
    };
    for (const auto& c : cases) EXPECT_EQ(failure(c.target, c.options), c.message) << c.target;
}

// The name comes from the system and not from the account: an account called Yard still gives
// "Fergus". With no account in the lists, the raw id is returned, hence the lower-case "xero".
TEST(ExportRequests, DisplayNameIsTheFirstAccountsNameElseTheId) {
    vondi::IntegrationLists lists;
    lists.emplace("fergus", std::vector{fergus("f1", "Yard")});
    EXPECT_EQ(exportDisplayName(lists, "fergus"), "Fergus");
    EXPECT_EQ(exportDisplayName(lists, "xero"), "xero");
}

// The export URLs are built from the global Config, so it is reset before and after each test to
// keep the test address out of other tests.
class FileExports : public ::testing::Test {
protected:
    void SetUp() override {
        vondi::Config::resetForTesting();
        // Works on a copy of the settings so that only the REST address changes. The copy has no
        // effect until it is handed back, and the reset has to come first or it would wipe the
        // address again.
        auto settings = vondi::Config::deploymentSettings();
        settings.prodRestUrl = "https://api.example.test";
        vondi::Config::setDeploymentSettings(settings);
    }
    void TearDown() override { vondi::Config::resetForTesting(); }
};

// The column and flag parameters belong to the two plain line-item formats. There they are all
// sent even when nothing is chosen, with an empty column list and both flags false.
TEST_F(FileExports, ColumnQueryOnlyForThePlainLineItemFiles) {
    // The columns are joined with commas and then encoded, so a comma becomes %2C and the space in
    // "Unit Price" becomes a plus sign. includeTotalWithTax holds text and is therefore sent as
    // false.
    const ExportOptions chosen{{"columns", std::vector<std::string>{"Level", "Name", "Unit Price"}},
                               {"hideLeafItems", true},
                               {"includeTotalWithTax", std::string("true")}};
    EXPECT_EQ(fileExportUrl("a1", LineItemExportFormat::csv, chosen),
              "https://api.example.test/go-api/assessments/a1/line-items-csv"
              "?columns=Level%2CName%2CUnit+Price&hideLeafItems=true&includeTotalWithTax=false");
    EXPECT_EQ(fileExportUrl("a1", LineItemExportFormat::xlsx, {}),
              "https://api.example.test/go-api/assessments/a1/line-items-xlsx"
              "?columns=&hideLeafItems=false&includeTotalWithTax=false");
    // The same options are passed on purpose: these formats must ignore them and give the bare
    // path without a question mark.
    for (auto format : {LineItemExportFormat::primeXlsx, LineItemExportFormat::materialListXlsx,
                        LineItemExportFormat::labourSummaryCsv}) {
        EXPECT_EQ(fileExportUrl("a1", format, chosen),
                  std::string("https://api.example.test/go-api/assessments/a1/") + formatInfo(format).pathSegment);
    }
}

// Checks each format from its target id through to label, MIME type and fallback file name.
// prime-xlsx has its own label but shares the fallback name of plain xlsx.
TEST_F(FileExports, FormatsAndTheirNames) {
    struct Case {
        const char* target;
        const char* label;
        const char* fallback;
        const char* mime;
    } cases[] = {
        {"csv", "CSV", "lineitems_export.csv", "text/csv"},
        {"xlsx", "XLSX", "lineitems_export.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"prime-xlsx", "Prime XLSX", "lineitems_export.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"material-list-csv", "Material List CSV", "material_list_export.csv", "text/csv"},
        {"material-list-xlsx", "Material List XLSX", "material_list_export.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"labour-summary-csv", "Labour Summary CSV", "labour_summary_export.csv", "text/csv"},
        {"labour-summary-xlsx", "Labour Summary XLSX", "labour_summary_export.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    for (const auto& c : cases) {
        auto format = formatFromIntegrationId(c.target);
        // ASSERT instead of EXPECT, because the optional is dereferenced in the next lines.
        ASSERT_TRUE(format) << c.target;
        EXPECT_STREQ(formatInfo(*format).label, c.label);
        EXPECT_STREQ(formatInfo(*format).mimeType, c.mime);
        EXPECT_EQ(exportFileName(std::nullopt, *format), c.fallback);
    }
    EXPECT_EQ(formatFromIntegrationId("fergus"), std::nullopt);

    // Quotes protect a semicolon inside the name, so "a; b.csv" stays whole and the size part
    // after it is ignored. A directory part is dropped, turning ../x.csv into x.csv. An empty or
    // missing name falls back to the format's own.
    struct Name {
        const char* header;
        std::string expected;
    } names[] = {
        {"attachment; filename=\"Estimate 12.xlsx\"", "Estimate 12.xlsx"},
        {"filename=report.csv", "report.csv"},
        {"attachment; filename=\"a; b.csv\"; size=3", "a; b.csv"},
        {"attachment; filename=../x.csv", "x.csv"},
        {"attachment; FILENAME=x.csv", "lineitems_export.csv"},
        {"attachment; filename=\"\"", "lineitems_export.csv"},
        {"attachment", "lineitems_export.csv"},
    };
    for (const auto& n : names) EXPECT_EQ(exportFileName(std::string(n.header), LineItemExportFormat::csv), n.expected) << n.header;
}

TEST(ExportTax, AssessmentThenCompanyThenUser) {
    struct Case {
        TaxSource assessment, company, user;
        std::optional<double> rate;
        std::string name;
    } cases[] = {
        {{0.1, "GST"}, {0.2, "VAT"}, {0.3, "HST"}, 0.1, "GST"},
        {{std::nullopt, std::nullopt}, {0.2, "VAT"}, {0.3, "HST"}, 0.2, "VAT"},
        {{}, {std::nullopt, "VAT"}, {0.3, std::nullopt}, 0.3, "VAT"},
        {{0.0, std::nullopt}, {}, {}, 0.0, "TAX"},
        {{}, {}, {}, std::nullopt, "TAX"},
    };
    for (const auto& c : cases) {
        auto tax = resolveExportTax(c.assessment, c.company, c.user);
        EXPECT_EQ(tax.rate, c.rate);
        EXPECT_EQ(tax.name, c.name);
    }
}

// Writes a row as "label=value" and appends " [copy]" when it can be copied, so the copy flag is
// compared along with the text.
std::vector<std::string> rowTexts(const std::vector<ExportInfoRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.label + "=" + row.value + (row.copyable ? " [copy]" : ""));
    return out;
}

// Rows are the readable summary, details the raw metadata in its order. The summary leaves out the
// deletion row for a count of 0, reads the missing unchanged count as 0, and says "not reported"
// for a missing cost, while the details keep the zeros.
TEST(ExportSuccess, DizaredezedSummaryOfTheExample) {
    auto response = vondi::exportResponseFromJson(
        "dizaredezed", Json::parse(R"({"success":true,"message":"Done","metadata":{"opportunityName":"Smith St",
            "opportunityCreated":true,"createdCount":12,"updatedCount":0,"deletedCount":0}})"));
    auto content = exportSuccessContent("dizaredezed", *response);
    EXPECT_EQ(rowTexts(content.rows),
              (std::vector<std::string>{"Opportunity=Smith St (new lead)", "Production items=12 created, 0 updated, 0 unchanged",
                                        "Quillory cost before margin=not reported"}));
    EXPECT_EQ(rowTexts(content.details),
              (std::vector<std::string>{"opportunityName=Smith St [copy]", "opportunityCreated=true [copy]",
                                        "createdCount=12 [copy]", "updatedCount=0 [copy]", "deletedCount=0 [copy]"}));
    // Wrongly typed values must not break the summary. The numeric name drops its row, the text
    // "3" counts as 0, and fractions are cut off, so 2.9 gives 2 and 1.5 gives 1. The cost gets
    // thousands separators and two decimals, with the half cent in 1234567.125 rounded up to .13.
    EXPECT_EQ(rowTexts(dizaredezedSummary(Json::parse(
                  R"({"opportunityName":5,"createdCount":2.9,"updatedCount":"3","deletedCount":1.5,"quilloryCost":1234567.125})"))),
              (std::vector<std::string>{"Production items=2 created, 0 updated, 0 unchanged", "Production items deleted=1",
                                        "Quillory cost before margin=1,234,567.13"}));
}

// The link is trimmed first, and one of only white space counts as absent. The estimate row
// appears for a text id only, whereas the details show metadata of any type, with lists and null
// written as JSON. Fields outside metadata do not reach the details.
TEST(ExportSuccess, RowsPerSystem) {
    struct Case {
        const char* what;
        const char* id;
        const char* reply;
        std::optional<std::string> url;
        std::string link;
        std::vector<std::string> rows;
        std::vector<std::string> details;
    } cases[] = {
        {"white-space url", "fergus", R"({"externalUrl":"  \n ","fergusJobId":"J1"})", std::nullopt, "View in Fergus",
         {"Fergus Job ID=J1 [copy]"}, {}},
        {"quickbooks keeps its id", "quickbooks", R"({"externalUrl":" https://qb.test/i/1 "})", "https://qb.test/i/1",
         "View in quickbooks", {}, {}},
        {"numeric estimate id", "primeeco", R"({"metadata":{"estimateId":42,"list":[1,"a"],"none":null,"r":0.5}})",
         std::nullopt, "View in Prime Ecosystem", {},
         {"estimateId=42 [copy]", "list=[1,\"a\"] [copy]", "none=null [copy]", "r=0.5 [copy]"}},
        {"text estimate id", "primeeco", R"({"metadata":{"estimateId":"E7"}})", std::nullopt, "View in Prime Ecosystem",
         {"Prime Estimate ID=E7 [copy]"}, {"estimateId=E7 [copy]"}},
        {"xero", "xero", R"({"xeroQuoteId":"Q1","quoteNumber":"QU-9","externalUrl":"https://x.test"})", "https://x.test",
         "View in Xero", {"Xero Quote ID=Q1 [copy]", "Quote Number=QU-9 [copy]"}, {}},
    };
    for (const auto& c : cases) {
        auto response = vondi::exportResponseFromJson(c.id, Json::parse(c.reply));
        auto content = exportSuccessContent(c.id, *response);
        EXPECT_EQ(content.externalUrl, c.url) << c.what;
        EXPECT_EQ(content.linkLabel, c.link) << c.what;
        EXPECT_EQ(rowTexts(content.rows), c.rows) << c.what;
        EXPECT_EQ(rowTexts(content.details), c.details) << c.what;
    }
}

}  // namespace
}  // namespace quillory
