// The assessment dialog's bodies, and the dialog itself against the fake backend.
#include "app/widgets/shared/assessment_form.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <tuple>

using namespace quillory;
using vondi::Json;
using testing_support::LoggedRequest;
using testing_support::Reply;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::tap;
using testing_support::typeInto;

namespace {

const vondi::DateTime kInspected = vondi::DateTime::utc(2026, 3, 4, 5, 6, 7);

std::tuple<int, int, int> dateOf(const vondi::DateTime& date) {
    return {static_cast<int>(date.year()), date.month(), date.day()};
}

TEST(AssessmentForm, MetadataRowsReadAnyValueAndSaveTheLastOfAKeyInItsFirstPlace) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::vector<std::pair<std::string, std::string>> rows;
        bool error;
    };
    const std::vector<Case> cases = {
        {"none", std::nullopt, {{"", ""}}, false},
        {"an array", "[1]", {{"", ""}}, true},
        {"not JSON", "{oops", {{"", ""}}, true},
        {"values of any type", R"({"scope":"roof","n":2,"x":null,"o":{"a":true}})",
         {{"scope", "roof"}, {"n", "2"}, {"x", ""}, {"o", R"({"a":true})"}}, false},
        {"too deep", std::string(600, '[') + std::string(600, ']'), {{"", ""}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MetadataRowsResult result = metadataRowsFromText(c.text);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : result.rows) rows.emplace_back(row.key, row.value);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(result.error.has_value(), c.error);
    }
    EXPECT_EQ(metadataText({{"scope", "a"}, {" other ", "1"}, {"  ", "skipped"}, {"scope", "b"}}),
              R"({"scope":"b","other":"1"})");
    EXPECT_EQ(metadataText({{}}), "{}");
}

TEST(AssessmentForm, CreateBodiesFollowTheFormInKeyOrder) {
    struct Case {
        const char* what;
        std::function<void(AssessmentFormValues&)> change;
        std::string body;
    };
    const std::string date = R"("dateInspected":"2026-03-04T05:06:07.000Z")";
    const std::vector<Case> cases = {
        {"empty name takes the type's name", [](AssessmentFormValues& v) { v.type = vondi::AssessmentType::tenderAssessment; },
         R"({"name":"Tender Assessment","category":"TENDERASSESSMENT",)" + date +
             R"(,"description":"","priceListIds":[],"status":"DRAFT"})"},
        {"blank name sent as typed, tax 15", [](AssessmentFormValues& v) { v.name = "  "; v.taxRateText = "15"; },
         R"({"name":"  ","category":"BASICASSESSMENT",)" + date +
             R"(,"description":"","taxRate":0.15,"priceListIds":[],"status":"DRAFT"})"},
        {"everything", [](AssessmentFormValues& v) {
             v.name = "Roof";
             v.weather = "Clear";
             v.taxName = " GST ";
             v.taxRateText = "12.5";
             v.locale = {"NZ", "metric", "NZD", std::nullopt};
             v.clientId = "c1";
             v.priceListIds = {"p1", "p2"};
         },
         R"({"name":"Roof","category":"BASICASSESSMENT",)" + date +
             R"(,"description":"","weather":"Clear","taxName":"GST","taxRate":0.125,"country":"NZ","unitSystem":"metric","currency":"NZD","currencySymbol":"NZ$","clientId":"c1","priceListIds":["p1","p2"],"status":"DRAFT"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssessmentFormValues values;
        values.dateInspected = kInspected;
        c.change(values);
        EXPECT_EQ(assessmentCreateBody(values).dump(), c.body);
    }
}

TEST(AssessmentForm, EditBodiesSendEveryFieldAndThePropertyNumbersThatParse) {
    AssessmentFormValues values;
    values.dateInspected = kInspected;
    PropertyFieldTexts fields{"Home", " 4 Main St ", "", "120.5", "3", "x", "1999", "2.4"};
    const auto property = propertyUpdatePayload("p1", fields, fields.address, std::nullopt, vondi::PropertyType::commercial);
    ASSERT_TRUE(property);
    EXPECT_EQ(property->dump(),
              R"({"id":"p1","name":"Home","address":" 4 Main St ","propertyOwner":"","country":null,"propertyType":"COMMERCIAL","squareMeter":120.5,"bedrooms":3,"yearBuilt":1999,"roomHeight":2.4})");
    EXPECT_FALSE(propertyUpdatePayload("", PropertyFieldTexts{" ", " ", " ", "", "", "", "", ""}, " ", "NZ", vondi::PropertyType::residential));
    EXPECT_EQ(assessmentEditBody(values, std::nullopt, {{}}).dump(),
              R"({"name":"","description":"","dateInspected":"2026-03-04T05:06:07.000Z","category":"BASICASSESSMENT","taxName":"","clientId":"","priceListIds":[],"metadata":"{}"})");
}

// --- the dialog ---

class AssessmentDialogTest : public vondi::session_testing::SessionTest {
    // The address suggestions close when the window loses the focus.
    testing_support::DisplayFocusChangesIgnored focusChanges;
protected:
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<engine::ListenerScope> scope;
    std::vector<vondi::AssessmentPtr> completed;
    std::optional<engine::Future<vondi::AssessmentPtr>> answer;
    Reply createReply = Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1","name":"Made"}})"));
    bool failListings = false;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest&) {
            if (failListings) return Reply::json(500, Json::object({{"message", "listing down"}}));
            return Reply::json(200, Json::array());
        });
        backend.on("POST", "/go-api/assessments/create", [this](const LoggedRequest&) { return createReply; });
        scope = std::make_unique<engine::ListenerScope>(*container);
        layer.setContent(content);
        window.set_default_size(1280, 1300);
        window.add(layer);
        window.show_all();
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        if (dialogOrNull()) tap(*findByName(window, "assessment_creation_close"));
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }
    AssessmentCreationDialog* dialogOrNull() {
        return dynamic_cast<AssessmentCreationDialog*>(findByName(window, "assessment_creation_dialog"));
    }
    AssessmentCreationDialog& open(AssessmentCreationContext context, vondi::AssessmentPtr editing = nullptr) {
        answer = AssessmentCreationDialog::show(content, scope->ref(), std::move(context), std::move(editing),
                                                [this](vondi::AssessmentPtr a) { completed.push_back(a); });
        EXPECT_TRUE(pumpUntil([&] { return dialogOrNull() != nullptr; }));
        // The defaults have landed once the tax name is filled or hinted.
        EXPECT_TRUE(pumpUntil([&] {
            auto* name = dynamic_cast<Gtk::Entry*>(findByName(window, "tax_name"));
            return name && (!name->get_text().empty() || !name->get_placeholder_text().empty());
        }));
        testing_support::pumpUntilIdle();
        return *dialogOrNull();
    }
    // The widget, scrolled into the form's view as a user would before touching it.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = findByName(window, name);
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        reveal(*widget);
        return *widget;
    }
    void reveal(Gtk::Widget& widget) {
        auto* form = dynamic_cast<Gtk::ScrolledWindow*>(findByName(window, "assessment_creation_form"));
        if (!form || !widget.is_ancestor(*form) || !widget.get_mapped()) return;
        int x = 0;
        int y = 0;
        if (!widget.translate_coordinates(*form, 0, 0, x, y)) return;
        auto adjustment = form->get_vadjustment();
        const int height = widget.get_allocated_height();
        if (y >= 0 && y + height <= form->get_allocated_height()) return;
        // The least scroll that shows it, as a user would do.
        const double by = y < 0 ? y - 8 : y + height - form->get_allocated_height() + 8;
        adjustment->set_value(std::clamp(adjustment->get_value() + by, 0.0,
                                         adjustment->get_upper() - adjustment->get_page_size()));
        testing_support::pumpUntilIdle();
    }
    std::string entryText(std::string_view name) { return static_cast<Gtk::Entry&>(named(name)).get_text(); }
    std::string labelText(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    std::string submitLabel() { return labelText("assessment_creation_submit_label"); }
    void setText(std::string_view name, const std::string& text) {
        static_cast<Gtk::Entry&>(named(name)).set_text("");
        if (!text.empty()) typeInto(window, name, text);
    }
    // The banner's text while it shows.
    std::string banner() {
        Gtk::Widget* box = findByName(window, "assessment_creation_error");
        if (!box || !box->get_visible()) return std::string();
        return labelText("assessment_creation_error_text");
    }
    void press() { tap(named("assessment_creation_submit")); }
    bool closed() { return answer && answer->isDone(); }
    std::vector<LoggedRequest> creates() { return requests("POST", "/go-api/assessments/create"); }
};

TEST_F(AssessmentDialogTest, CreateFillsTheFallbackDefaultsAndSendsTheBody) {
    auto& dialog = open(AssessmentCreationContext::standalone({.defaultTitle = "", .defaultCategory = "TENDERASSESSMENT"}));
    EXPECT_EQ(labelText("assessment_creation_title"), "Create New Assessment");
    EXPECT_EQ(labelText("assessment_creation_subtitle"), "Select a property to assess");
    EXPECT_EQ(entryText("tax_name"), "TAX");
    EXPECT_EQ(entryText("tax_rate"), "15");
    EXPECT_EQ(submitLabel(), "Create Assessment");
    EXPECT_FALSE(dialog.editing());

    struct Bad {
        const char* rate;
        const char* message;
    };
    // The field keeps only the characters of numbers, so letters never get in.
    for (const Bad& bad : {Bad{"1..5", "Tax rate must be a number"},
                           Bad{"100", "Tax rate must be at least 0 and less than 100.0"}}) {
        setText("tax_rate", bad.rate);
        press();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(banner(), bad.message);
    }
    EXPECT_TRUE(creates().empty());

    // A client name typed but not picked stops the creation at the field, not in the banner.
    setText("tax_rate", "12.5");
    setText("assessment_client_entry", "Acme");
    press();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(labelText("assessment_client_error"), "Pick a client from the suggestions, or add a new one");
    EXPECT_EQ(banner(), "");
    EXPECT_TRUE(creates().empty());
    setText("assessment_client_entry", "");

    EXPECT_EQ(banner(), "") << "a tax change clears the banner";
    tap(named("details_mode_toggle"));
    testing_support::pumpUntilIdle();
    // A typed day that is no day is not swapped silently for the one shown before.
    for (const char* day : {"30/11/2026", "2/30/2026", ""}) {
        setText("assessment_date_inspected", day);
        press();
        testing_support::pumpUntilIdle();
        EXPECT_EQ(banner(), "Date inspected must be a date written as M/D/YYYY") << day;
    }
    EXPECT_TRUE(creates().empty());
    setText("assessment_date_inspected", "11/30/2026");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    ASSERT_EQ(creates().size(), 1u);
    Json body = Json::parse(creates()[0].body);
    ASSERT_TRUE(body.contains("dateInspected"));
    const auto sent = vondi::DateTime::parse(body["dateInspected"].get<std::string>()).toLocal();
    EXPECT_EQ(dateOf(sent), std::make_tuple(2026, 11, 30)) << "the typed day is sent";
    body.erase("dateInspected");
    EXPECT_EQ(body.dump(),
              R"({"name":"Tender Assessment","category":"TENDERASSESSMENT","description":"","taxName":"TAX","taxRate":0.125,"country":"NZ","unitSystem":"metric","currency":"NZD","currencySymbol":"NZ$","priceListIds":[],"status":"DRAFT"})");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->id, "new-1");
    EXPECT_EQ(settle(*answer)->id, "new-1");
}

TEST_F(AssessmentDialogTest, AFailedCreateKeepsTheFormAndARetryReusesTheNewPropertyUntilAFieldChanges) {
    backend.on("POST", "/go-api/properties", [this](const LoggedRequest&) {
        const auto n = requests("POST", "/go-api/properties").size();
        return Reply::json(200, Json::object({{"id", "role-p" + std::to_string(n)},
                                              {"property", Json::object({{"id", "prop-" + std::to_string(n)}})}}));
    });
    createReply = Reply::json(500, Json::object({{"message", "db down"}}));
    open(AssessmentCreationContext::standalone());
    setText("assessment_name", "Roof");
    tap(named("details_mode_toggle"));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(named("assessment_details").get_visible());
    setText("property_name_entry", "Unit 4");

    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner().rfind("Failed to create assessment: ", 0), 0u) << banner();
    EXPECT_EQ(submitLabel(), "Create Assessment");
    EXPECT_EQ(entryText("assessment_name"), "Roof");
    EXPECT_FALSE(closed());

    press();
    EXPECT_TRUE(pumpUntil([&] { return creates().size() == 2; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requests("POST", "/go-api/properties").size(), 1u);
    EXPECT_EQ(Json::parse(creates()[1].body)["property"], Json::object({{"id", "prop-1"}}));

    setText("property_owner_entry", "Ann");
    createReply = Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1"}})"));
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(requests("POST", "/go-api/properties").size(), 2u);
    EXPECT_EQ(Json::parse(creates()[2].body)["property"], Json::object({{"id", "prop-2"}}));
}

TEST_F(AssessmentDialogTest, APropertyReplyWithoutThePropertyStopsTheCreation) {
    // The filled-in property would otherwise be dropped from the new assessment without a word.
    backend.on("POST", "/go-api/properties", Reply::json(200, Json::object({{"id", "role-p"}})));
    open(AssessmentCreationContext::standalone());
    tap(named("details_mode_toggle"));
    testing_support::pumpUntilIdle();
    setText("property_name_entry", "Unit 4");
    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner().rfind("Failed to create assessment: ", 0), 0u) << banner();
    EXPECT_TRUE(creates().empty());
    EXPECT_EQ(submitLabel(), "Create Assessment");
    EXPECT_EQ(entryText("property_name_entry"), "Unit 4");
    EXPECT_FALSE(closed());
}

TEST_F(AssessmentDialogTest, WithDetailsClosedNoPropertyIsMadeAndAFailedReloadStillCloses) {
    open(AssessmentCreationContext::standalone());
    failListings = true;
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_TRUE(requests("POST", "/go-api/properties").empty());
    EXPECT_EQ(settle(*answer)->id, "new-1");
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(AssessmentDialogTest, FollowUpFailuresKeepTheAssessmentAndFinishRetriesOnlyWhatIsLeft) {
    int attachStatus = 500;
    backend.on("POST", "/go-api/assessments/:id/inspections/attach", [&](const LoggedRequest&) {
        if (attachStatus == 500) return Reply::json(500, Json::object({{"message", "attach down"}}));
        return Reply::json(200, Json::object({{"records", Json::array()}}));
    });
    std::set<std::string> refuse = {"u3"};
    backend.on("POST", "/go-api/assessments/:id/user-roles", [&](const LoggedRequest& request) {
        const std::string user = Json::parse(request.body)["user"]["id"].get<std::string>();
        if (refuse.count(user)) return Reply::json(500, Json::object({{"message", "share down"}}));
        return Reply::json(200, Json::object({{"id", "role-" + user}, {"role", "ADMIN"}, {"user", Json::object({{"id", user}})}}));
    });
    auto& dialog = open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1", "r2"}}));
    dialog.setSelectedShareUsers({vondi::User::fromJson(Json::object({{"id", "u2"}})),
                                  vondi::User::fromJson(Json::object({{"id", "u3"}}))});
    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner().rfind("Assessment created, but the site visits could not be attached: ", 0), 0u) << banner();
    EXPECT_EQ(submitLabel(), "Finish");
    const auto attaches = requests("POST", "/go-api/assessments/new-1/inspections/attach");
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(attaches[0].body, R"({"recordIds":["r1","r2"]})");

    attachStatus = 200;
    press();
    EXPECT_TRUE(pumpUntil([&] { return banner().rfind("Failed to finish the assessment: ", 0) == 0; })) << banner();
    auto shares = requests("POST", "/go-api/assessments/new-1/user-roles");
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].body, R"({"user":{"id":"u2"},"role":"ADMIN"})");
    EXPECT_EQ(submitLabel(), "Finish");

    refuse.clear();
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    shares = requests("POST", "/go-api/assessments/new-1/user-roles");
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[2].body, R"({"user":{"id":"u3"},"role":"ADMIN"})");
    EXPECT_EQ(requests("POST", "/go-api/assessments/new-1/inspections/attach").size(), 3u);
    EXPECT_EQ(creates().size(), 1u);
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->userRoles.size(), 2u);
}

TEST_F(AssessmentDialogTest, CancelAfterAFollowUpFailureClosesWithNoneAndClosingWhileCreatingStopsTheRest) {
    backend.on("POST", "/go-api/assessments/:id/inspections/attach", Reply::json(500, Json::object()));
    open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1"}}));
    press();
    EXPECT_TRUE(pumpUntil([&] { return submitLabel() == "Finish"; }));
    tap(named("assessment_creation_cancel"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(settle(*answer), nullptr);
    EXPECT_TRUE(completed.empty());

    createReply = Reply::never();
    open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1"}}));
    press();
    EXPECT_TRUE(pumpUntil([&] { return creates().size() == 2; }));
    EXPECT_EQ(submitLabel(), "Creating...");
    press();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(creates().size(), 2u) << "a second press while creating sends nothing";
    EXPECT_FALSE(named("assessment_creation_cancel").get_sensitive());
    EXPECT_TRUE(named("assessment_creation_close").get_sensitive());
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    const auto listings = requests("POST", "/go-api/assessments").size();
    backend.releasePending(Reply::json(200, Json::parse(R"({"id":"role-2","assessment":{"id":"new-2"}})")));
    // The creation goes on without the dialog: the lists are reloaded with the new assessment.
    EXPECT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/assessments").size() > listings; }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(requests("POST", "/go-api/assessments/new-2/inspections/attach").empty());
    EXPECT_TRUE(completed.empty());
}

TEST_F(AssessmentDialogTest, EditShowsTheAssessmentAndSavesEveryField) {
    Json record = Json::parse(R"({"id":"a1","name":"Roof","taxRate":0.15,"taxName":"GST","category":"DAMAGEASSESSMENT",
        "metadata":"[1]","dateInspected":"2026-03-04T05:06:07.000Z",
        "property":{"id":"p1","name":"Home","address":"4 Main St","squareMeter":120,"bedrooms":3}})");
    auto assessment = vondi::Assessment::fromJson(record);
    int status = 500;
    backend.on("PATCH", "/go-api/assessments/a1", [&](const LoggedRequest&) {
        if (status == 500) return Reply::json(500, Json::object({{"message", "db down"}}));
        return Reply::never();
    });
    auto& dialog = open(AssessmentCreationContext::standalone(), assessment);
    EXPECT_TRUE(dialog.editing());
    EXPECT_EQ(labelText("assessment_creation_title"), "Edit Assessment");
    EXPECT_EQ(labelText("assessment_creation_subtitle"), "Update property and report details for Roof");
    EXPECT_EQ(entryText("tax_rate"), "15");
    EXPECT_EQ(entryText("tax_name"), "GST");
    EXPECT_EQ(entryText("assessment_date_inspected"), "3/4/2026");
    EXPECT_EQ(entryText("property_name_entry"), "Home");
    EXPECT_TRUE(named("assessment_details").get_visible());
    EXPECT_EQ(submitLabel(), "Save Changes");
    EXPECT_EQ(dialog.metadataRows().size(), 1u);
    EXPECT_TRUE(loggedStartingWith("Failed to parse assessment metadata for a1: "));

    setText("assessment_name", "");
    setText("property_year_built_entry", "1999");
    dialog.setMetadataRows({{"scope", "a"}, {"scope", "b"}});
    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner().rfind("Failed to update assessment: ", 0), 0u) << banner();
    EXPECT_EQ(submitLabel(), "Save Changes");

    status = 200;
    press();
    EXPECT_TRUE(pumpUntil([&] { return requests("PATCH", "/go-api/assessments/a1").size() == 2; }));
    EXPECT_EQ(submitLabel(), "Saving...");
    EXPECT_FALSE(named("assessment_creation_submit").get_sensitive());
    EXPECT_FALSE(named("assessment_creation_cancel").get_sensitive());
    backend.releasePending(Reply::json(200, Json::object({{"id", "a1"}, {"name", ""}})));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    const auto patches = requests("PATCH", "/go-api/assessments/a1");
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].body, patches[1].body) << "nothing typed is lost by the failure";
    EXPECT_EQ(patches[1].body,
              R"({"name":"","description":"","dateInspected":"2026-03-04T05:06:07.000Z","category":"DAMAGEASSESSMENT","taxName":"GST","taxRate":0.15,"country":"NZ","unitSystem":"metric","currency":"NZD","currencySymbol":"NZ$","clientId":"","priceListIds":[],"property":{"id":"p1","name":"Home","address":"4 Main St","propertyOwner":"","country":null,"propertyType":"RESIDENTIAL","squareMeter":120.0,"bedrooms":3,"yearBuilt":1999,"roomHeight":2.4},"metadata":"{\"scope\":\"b\"}"})");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(settle(*answer)->id, "a1");
}

TEST_F(AssessmentDialogTest, TheFrameIsAPageBelow768AndTheSubtitleNamesWhatItIsFor) {
    auto property = vondi::Property::fromJson(Json::object({{"id", "p1"}, {"name", "Beach House"}}));
    open(AssessmentCreationContext::forProperty(property));
    EXPECT_EQ(labelText("assessment_creation_subtitle"), "For Beach House");
    EXPECT_EQ(entryText("assessment_name"), "Beach House Assessment");
    EXPECT_EQ(named("assessment_creation_close").get_tooltip_text(), "Close");
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));

    for (int width : {767, 768}) {
        SCOPED_TRACE(width);
        window.resize(width, 900);
        ASSERT_TRUE(pumpUntil([&] { return window.get_allocated_width() == width; }));
        open(AssessmentCreationContext::forEvent(nullptr, "BASICASSESSMENT"));
        EXPECT_EQ(findByName(window, "assessment_creation_subtitle") == nullptr, width == 767);
        EXPECT_EQ(labelText("assessment_creation_title"), "Create New Assessment");
        const int dialogWidth = named("assessment_creation_dialog").get_allocated_width();
        if (width == 767) {
            EXPECT_EQ(dialogWidth, width);
        } else {
            EXPECT_EQ(labelText("assessment_creation_subtitle"), "For Event");
            EXPECT_LT(dialogWidth, width);
        }
        tap(named("assessment_creation_close"));
        EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    }
}

}  // namespace

TEST_F(AssessmentDialogTest, APickedAddressOnEditShowsTheCountryItSends) {
    backend.on("GET", "/go-api/addresses/search",
               Reply::json(200, Json::parse(R"({"addresses":[{"id":"a-us","fullAddress":"12 Queen St","country":"US"}]})")));
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    auto assessment = vondi::Assessment::fromJson(Json::parse(R"({"id":"a1","name":"Roof","country":"NZ"})"));
    open(AssessmentCreationContext::standalone(), assessment);
    auto& address = static_cast<Gtk::Entry&>(named("address_field_entry"));
    address.grab_focus();
    typeInto(address, "12 Q");
    clock->advance(std::chrono::milliseconds(500));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(pumpUntil([&] { return findByName(window, "address_suggestion") != nullptr; }));
    tap(named("address_suggestion"));
    // The country follows once the picked country's tax defaults have loaded.
    auto& country = static_cast<Gtk::ComboBoxText&>(named("locale_country"));
    pumpUntil([&] { return std::string(country.get_active_id()) == "US"; });
    EXPECT_EQ(std::string(country.get_active_id()), "US");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body)["country"], "US");
}

namespace {

Json configsFor(const std::string& country) {
    if (country == "US") {
        return Json::parse(R"({"id":"dc-us","country":"US","taxRate":0.0725,"taxName":"Sales Tax","currency":"USD","currencySymbol":"$"})");
    }
    if (country == "AU") {
        return Json::parse(R"({"id":"dc-au","country":"AU","taxRate":0.1,"taxName":"GST","currency":"AUD","currencySymbol":"A$","unitSystem":"metric"})");
    }
    return Json::parse(R"({"id":"dc-nz","country":"NZ","taxRate":0.15,"taxName":"GST","currency":"NZD"})");
}

class AssessmentDefaultsDialogTest : public AssessmentDialogTest {
protected:
    bool hold = false;
    void SetUp() override {
        AssessmentDialogTest::SetUp();
        backend.on("GET", "/go-api/default-configs/:country", [this](const LoggedRequest& request) {
            if (hold) return Reply::never();
            return Reply::json(200, configsFor(request.params.at("country")));
        });
    }
    Gtk::ComboBoxText& combo(std::string_view name) { return static_cast<Gtk::ComboBoxText&>(named(name)); }
    std::string active(std::string_view name) { return combo(name).get_active_id(); }
    bool releaseFor(const std::string& country) {
        const bool released = backend.releaseOldestPending(
            [&](const LoggedRequest& request) { return request.path == "/go-api/default-configs/" + country; },
            Reply::json(200, configsFor(country)));
        testing_support::pumpUntilIdle();
        return released;
    }
    std::vector<Gtk::Label*> labelsNamed(Gtk::Widget& root, std::string_view name) {
        std::vector<Gtk::Label*> found;
        std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
            if (widget.get_name().raw() == name) {
                if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) found.push_back(label);
            }
            if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
                for (Gtk::Widget* child : container->get_children()) walk(*child);
            }
        };
        walk(root);
        return found;
    }
    bool bold(std::string_view card) {
        return labelsNamed(named(card), "assessment_type_label").at(0)->get_label().rfind("<b>", 0) == 0;
    }
};

TEST_F(AssessmentDefaultsDialogTest, OnlyTheNewestLoadAppliesAndALoadEndingAfterTheCloseChangesNothing) {
    hold = true;
    auto property = vondi::Property::fromJson(Json::object({{"id", "p1"}, {"name", "Quay"}, {"country", "AU"}}));
    answer = AssessmentCreationDialog::show(content, scope->ref(), AssessmentCreationContext::forProperty(property));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_EQ(requests("GET", "/go-api/default-configs/AU").size(), 1u) << "the property's country is looked up";
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
    EXPECT_EQ(active("locale_unit_system"), "imperial");

    ASSERT_TRUE(releaseFor("US"));
    EXPECT_EQ(entryText("tax_name"), "Sales Tax");
    EXPECT_EQ(entryText("tax_rate"), "7.25");
    EXPECT_EQ(active("locale_currency"), "USD");
    ASSERT_TRUE(releaseFor("AU"));
    EXPECT_EQ(entryText("tax_name"), "Sales Tax") << "the older load answered last";
    EXPECT_EQ(active("locale_country"), "US");
    EXPECT_EQ(active("locale_currency"), "USD");

    combo("locale_country").set_active_id("NZ");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    ASSERT_TRUE(releaseFor("NZ"));
    EXPECT_EQ(dialogOrNull(), nullptr);
}

TEST_F(AssessmentDefaultsDialogTest, ACountryChoiceSetsItsUnitSystemUnlessOneWasChosenAndTouchedTaxStays) {
    open(AssessmentCreationContext::standalone());
    EXPECT_EQ(active("locale_unit_system"), "metric");
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return entryText("tax_name") == "Sales Tax"; }));
    EXPECT_EQ(active("locale_unit_system"), "imperial");

    combo("locale_unit_system").set_active_id("metric");
    setText("tax_rate", "9");
    combo("locale_country").set_active_id("NZ");
    ASSERT_TRUE(pumpUntil([&] { return static_cast<Gtk::Entry&>(named("tax_name")).get_placeholder_text() == "GST"; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(active("locale_unit_system"), "metric");
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return static_cast<Gtk::Entry&>(named("tax_name")).get_placeholder_text() == "Sales Tax"; }));
    EXPECT_EQ(active("locale_unit_system"), "metric") << "the chosen unit system stays";
    EXPECT_EQ(entryText("tax_rate"), "9") << "typed tax stays while its hint follows the country";
    EXPECT_EQ(entryText("tax_name"), "Sales Tax");
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));

    // An edit keeps the assessment's own, trimmed and in any case.
    auto assessment = vondi::Assessment::fromJson(
        Json::parse(R"({"id":"a1","name":"Roof","country":"NZ","unitSystem":" IMPERIAL ","taxName":"GST","taxRate":0.15})"));
    open(AssessmentCreationContext::standalone(), assessment);
    EXPECT_EQ(active("locale_country"), "NZ");
    EXPECT_EQ(active("locale_unit_system"), "imperial");
}

TEST_F(AssessmentDefaultsDialogTest, TheCardsSelectATypeAndEachIntroductionReadsWordForWord) {
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    open(AssessmentCreationContext::standalone({.defaultCategory = "BASICASSESSMENT"}));
    auto& intro = static_cast<Gtk::Stack&>(named("assessment_type_intro"));
    struct Intro {
        const char* card;
        std::vector<std::string> texts;  // title, summary, bullets
    };
    const std::vector<Intro> intros = {
        {"assessment_type_damageAssessment",
         {"Damage & maintenance assessment",
          "Document property damage, or plan maintenance, renovation and construction work, and turn either into a costed scope.",
          "Capture and organize damage evidence from inspection photos.",
          "Describe planned maintenance or renovation work from photos, drawings and assessment details.",
          "Break the job into practical work items for repair, quoting or planning.",
          "Estimate materials, labour, quantities, and expected project cost."}},
        {"assessment_type_tenderAssessment",
         {"Tender assessment",
          "Review tender documents and turn project requirements into a structured estimate ready for pricing and comparison.",
          "Work from uploaded schedules, specifications, drawings, and scope documents.",
          "Organize tender requirements into a clear pricing structure.",
          "Prepare quantities, rates, totals, and assumptions for tender review."}},
        {"assessment_type_basicAssessment",
         {"Rapid property assessment",
          "Quickly capture what you see on site and turn your notes and photos into a clear assessment record.",
          "Add up to 5 supporting files, each smaller than 5 MB.",
          "Keep findings organized so they are easy to review later.",
          "Create a simple repair or work scope for follow-up."}},
    };
    auto shown = [&] {
        std::vector<std::string> texts;
        Gtk::Widget& page = *intro.get_visible_child();
        for (const char* part : {"assessment_type_intro_title", "assessment_type_intro_summary", "assessment_type_intro_bullet"}) {
            for (Gtk::Label* label : labelsNamed(page, part)) texts.push_back(label->get_text());
        }
        return texts;
    };
    std::vector<std::string> cardLabels;
    for (const char* card : {"assessment_type_basicAssessment", "assessment_type_damageAssessment", "assessment_type_tenderAssessment"}) {
        cardLabels.push_back(labelsNamed(named(card), "assessment_type_label").at(0)->get_text());
    }
    EXPECT_EQ(cardLabels, (std::vector<std::string>{"Rapid Assessment", "Damage & Maintenance Assessment", "Tender Assessment"}));
    EXPECT_TRUE(bold("assessment_type_basicAssessment"));
    for (const Intro& i : intros) {
        SCOPED_TRACE(i.card);
        tap(named(i.card));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(intro.get_transition_duration(), 200u);
        EXPECT_EQ(shown(), i.texts);
        EXPECT_TRUE(bold(i.card));
        for (const Intro& other : intros) {
            if (other.card != i.card) EXPECT_FALSE(bold(other.card)) << other.card;
        }
    }
    tap(named("assessment_type_basicAssessment"));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(bold("assessment_type_basicAssessment")) << "tapping the selected card keeps it";
    EXPECT_EQ(intro.get_visible_child_name(), "basicAssessment");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(Json::parse(creates().at(0).body)["category"], "BASICASSESSMENT");

    open(AssessmentCreationContext::standalone(),
         vondi::Assessment::fromJson(Json::parse(R"({"id":"a1","name":"Works","category":"PROJECTMANAGEMENT"})")));
    for (const char* card : {"assessment_type_basicAssessment", "assessment_type_damageAssessment", "assessment_type_tenderAssessment"}) {
        EXPECT_FALSE(bold(card)) << card;
    }
    auto& editIntro = static_cast<Gtk::Stack&>(named("assessment_type_intro"));
    EXPECT_EQ(editIntro.get_visible_child_name(), "projectManagement");
    EXPECT_EQ(labelsNamed(*editIntro.get_visible_child(), "assessment_type_intro_title").at(0)->get_text(), "Project management");
    EXPECT_EQ(labelsNamed(*editIntro.get_visible_child(), "assessment_type_intro_bullet").size(), 3u);
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body)["category"], "PROJECTMANAGEMENT");
}

}  // namespace

TEST_F(AssessmentDialogTest, FailedCompanyAndCountryReadsCostOnlyTheirOwnValues) {
    backend.on("GET", "/go-api/companies", Reply::json(500, Json::object({{"message", "companies down"}})));
    backend.on("GET", "/go-api/default-configs/:country", Reply::json(500, Json::object({{"message", "configs down"}})));
    answer = AssessmentCreationDialog::show(content, scope->ref(), AssessmentCreationContext::standalone());
    // A 500 is retried after a pause.
    for (int i = 0; i < 60 && !loggedStartingWith("Failed to load assessment tax defaults for NZ: "); ++i) {
        clock->advance(std::chrono::seconds(1));
        testing_support::pumpUntilIdle();
    }
    EXPECT_TRUE(loggedStartingWith("Failed to load company tax defaults: "));
    EXPECT_TRUE(loggedStartingWith("Failed to load assessment tax defaults for NZ: "));
    EXPECT_EQ(entryText("tax_name"), "TAX");
    EXPECT_EQ(entryText("tax_rate"), "15");
    EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("locale_currency")).get_active_id(), "NZD");
    EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("locale_unit_system")).get_active_id(), "metric");
    EXPECT_EQ(banner(), "");
}

TEST_F(AssessmentDialogTest, TheCompanysTaxLeadsWhenItLoads) {
    backend.on("GET", "/go-api/companies", Reply::json(200, Json::parse(R"({"userRoles":[{"id":"r","entity":
        {"id":"co","userType":"COMPANY","country":"US","taxName":"Sales Tax","taxRate":0.0725,"currency":"USD"}}]})")));
    open(AssessmentCreationContext::standalone());
    EXPECT_EQ(entryText("tax_name"), "Sales Tax");
    EXPECT_EQ(entryText("tax_rate"), "7.25");
    EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("locale_country")).get_active_id(), "US");
    EXPECT_EQ(static_cast<Gtk::ComboBoxText&>(named("locale_unit_system")).get_active_id(), "imperial");
    EXPECT_EQ(requests("GET", "/go-api/default-configs/US").size(), 1u);
}
