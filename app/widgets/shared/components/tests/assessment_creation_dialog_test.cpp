// The assessment dialog's bodies, and the dialog itself against the fake backend.
#include "app/widgets/shared/assessment_form.h"
#include "app/widgets/shared/components/assessment_creation_dialog.h"
#include "app/widgets/shared/components/assessment_details_rules.h"
#include "app/widgets/shared/components/assessment_details_section.h"
#include "app/widgets/shared/components/assessment_team_section.h"
#include "app/screens/properties/components/address_text_field.h"

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_site_visits.h"
#include "testing/widgets.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <algorithm>
#include <set>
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

// The fixed UTC moment behind the form tests. Its ISO text is 2026-03-04T05:06:07.000Z, which the
// expected bodies spell out, so changing it means changing those strings too. Fixing it in UTC
// keeps the bodies the same in every time zone the tests run in.
const vondi::DateTime kInspected = vondi::DateTime::utc(2026, 3, 4, 5, 6, 7);

// Reduces a moment to year, month and day so that two dates can be compared without their time of
// day. It reads the parts as the value holds them and does no zone conversion, so a caller that
// means the local day must pass a local value.
std::tuple<int, int, int> dateOf(const vondi::DateTime& date) {
    return {static_cast<int>(date.year()), date.month(), date.day()};
}

// Checks both directions of the metadata editor: stored text to rows, and rows back to text.
// Reading never yields an empty list; when nothing usable is stored, one blank row comes back for
// the user to fill. Only text that is present but unusable counts as an error, so "none" gives the
// blank row with no error.
TEST(AssessmentForm, MetadataRowsReadAnyValueAndSaveTheLastOfAKeyInItsFirstPlace) {
    struct Case {
        const char* what;
        std::optional<std::string> text;
        std::vector<std::pair<std::string, std::string>> rows;
        bool error;
    };
    // An array is valid JSON but has no keys, so it is refused like broken text. In the object
    // case each value becomes text: 2 reads "2", null reads as an empty string, and a nested
    // object stays as compact JSON. The 600 nested brackets are well formed, so that case proves a
    // depth limit answers with an error instead of running the parser out of stack.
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
        // The rows are copied into plain pairs because pairs can be compared and printed by the
        // test library, which the row type need not support.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : result.rows) rows.emplace_back(row.key, row.value);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(result.error.has_value(), c.error);
    }
    // Keys are trimmed, so " other " is saved as "other", and a key of blanks is dropped with its
    // value. The second "scope" overwrites the first one's value but keeps its place, which is why
    // the result starts with scope "b" and not with "other".
    EXPECT_EQ(metadataText({{"scope", "a"}, {" other ", "1"}, {"  ", "skipped"}, {"scope", "b"}}),
              R"({"scope":"b","other":"1"})");
    // A single blank row is what the editor shows for no metadata, so it has to save as an empty
    // object and not as an entry with an empty key.
    EXPECT_EQ(metadataText({{}}), "{}");
}

// Compares whole bodies as dumped text, so the order of the keys is checked as well as their
// values. Fields left empty, such as weather, tax or client, are left out of a create body, while
// description, priceListIds and status are sent even when the user gave nothing.
TEST(AssessmentForm, CreateBodiesFollowTheFormInKeyOrder) {
    struct Case {
        const char* what;
        std::function<void(AssessmentFormValues&)> change;
        std::string body;
    };
    const std::string date = R"("dateInspected":"2026-03-04T05:06:07.000Z")";
    // The name falls back to the type's name only when it is truly empty; two spaces count as a
    // name and go out untrimmed. The tax rate is typed as a percentage and sent as a fraction: 15
    // becomes 0.15 and 12.5 becomes 0.125.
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
             // The spaces around the tax name must go: the expected body carries "GST". The
             // assessment's name gets no such trimming, as the case before shows.
             v.taxName = " GST ";
             v.taxRateText = "12.5";
             // The last member, the currency symbol, is left unset on purpose. The body still
             // carries "NZ$", so the symbol is derived from the currency code when the locale
             // brings none.
             v.locale = {"NZ", "metric", "NZD", std::nullopt};
             v.clientId = "c1";
             v.priceListIds = {"p1", "p2"};
         },
         R"({"name":"Roof","category":"BASICASSESSMENT",)" + date +
             R"(,"description":"","weather":"Clear","taxName":"GST","taxRate":0.125,"country":"NZ","unitSystem":"metric","currency":"NZD","currencySymbol":"NZ$","clientId":"c1","priceListIds":["p1","p2"],"status":"DRAFT"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from fresh default values and changes only what it names, so a failing
        // case points at its own fields and nothing leaks from the case before.
        AssessmentFormValues values;
        values.dateInspected = kInspected;
        c.change(values);
        EXPECT_EQ(assessmentCreateBody(values).dump(), c.body);
    }
}

// Edit bodies differ from create bodies: an emptied text has to reach the server to overwrite the
// stored one, so name, taxName and clientId are sent as empty strings. A number that is missing or
// does not parse is left out instead, since there is no value to send for it.
TEST(AssessmentForm, EditBodiesSendEveryFieldAndThePropertyNumbersThatParse) {
    AssessmentFormValues values;
    values.dateInspected = kInspected;
    // The texts stand in the order name, address, owner, size, bedrooms, bathrooms, year built,
    // room height. The "x" is therefore the bathrooms, and the expected payload has no bathrooms
    // key while its neighbours 3 and 1999 are sent as numbers.
    PropertyFieldTexts fields{"Home", " 4 Main St ", "", "120.5", "3", "x", "1999", "2.4"};
    // The address is passed a second time beside the field texts, and the country as an optional.
    // The payload keeps the address untrimmed, and a country that is not set is written as null
    // and not omitted.
    const auto property = propertyUpdatePayload("p1", fields, fields.address, std::nullopt, vondi::PropertyType::commercial);
    ASSERT_TRUE(property);
    EXPECT_EQ(property->dump(),
              R"({"id":"p1","name":"Home","address":" 4 Main St ","propertyOwner":"","country":null,"propertyType":"COMMERCIAL","squareMeter":120.5,"bedrooms":3,"yearBuilt":1999,"roomHeight":2.4})");
    // With no id and nothing but blanks in the fields there is no property to describe, so no
    // payload results. The country and type alone do not count as content, even though both are
    // given here.
    EXPECT_FALSE(propertyUpdatePayload("", PropertyFieldTexts{" ", " ", " ", "", "", "", "", ""}, " ", "NZ", vondi::PropertyType::residential));
    // Without a property the body has no property key at all. The name stays empty here, where a
    // create would put in the type's name, there is no status, and the metadata travels as a JSON
    // text inside a string: "{}" and not an object.
    EXPECT_EQ(assessmentEditBody(values, std::nullopt, {{}}).dump(),
              R"({"name":"","description":"","dateInspected":"2026-03-04T05:06:07.000Z","category":"BASICASSESSMENT","taxName":"","clientId":"","priceListIds":[],"metadata":"{}"})");
}

// --- the dialog ---

class AssessmentDialogTest : public vondi::session_testing::SessionTest {
    // The address suggestions close when the window loses the focus.
    testing_support::DisplayFocusChangesIgnored focusChanges;
protected:
    // The window stays for the whole test while dialogs come and go in it. Widgets are looked up
    // by name from this window, so a reference to a widget of one dialog must not be used once the
    // next one is open.
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    // The scope whose reference is handed to the dialog. It is built on the session's container,
    // so it has to be released before the base class takes that container down.
    std::unique_ptr<engine::ListenerScope> scope;
    // What the completion callback delivered, kept apart from the dialog's future so that tests
    // can check both ways of reporting. It collects across all dialogs a test opens; cancelled or
    // abandoned ones add nothing.
    std::vector<vondi::AssessmentPtr> completed;
    // The future of the dialog opened last. It completes when that dialog closes, with the
    // assessment or with null after a cancel. Opening another dialog replaces it.
    std::optional<engine::Future<vondi::AssessmentPtr>> answer;
    // The create route reads this member when a request arrives, so a test can change the answer
    // between two presses without registering the route again.
    Reply createReply = Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1","name":"Made"}})"));
    // When set, the listing route answers with a server error. Tests set it after the dialog is
    // open, so that only the reload following a creation is hit.
    bool failListings = false;

    // The routes are registered before signing in, so the requests that the sign-in and the first
    // dialog set off already find their answers. Classes derived from this one call it first and
    // then add routes of their own.
    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        // The lists are read with a POST to the plain path, while creation has its own path below
        // it. A count of requests to this path therefore counts list reloads, not creations.
        backend.on("POST", "/go-api/assessments", [this](const LoggedRequest&) {
            if (failListings) return Reply::json(500, Json::object({{"message", "listing down"}}));
            return Reply::json(200, Json::array());
        });
        backend.on("POST", "/go-api/assessments/create", [this](const LoggedRequest&) { return createReply; });
        scope = std::make_unique<engine::ListenerScope>(*container);
        layer.setContent(content);
        // Wide enough for the framed dialog with its subtitle, since below 768 the dialog turns
        // into a page without one, and tall so that little scrolling is needed.
        window.set_default_size(1280, 1300);
        window.add(layer);
        window.show_all();
        signIn(account("u1", "ann@example.com"));
        testing_support::pumpUntilIdle();
    }
    // A dialog left open by the test is closed through its own button first, and the loop then
    // runs so that the close can finish. Only after that may the scope go, because the dialog was
    // opened with a reference to it, and the session goes last.
    void TearDown() override {
        if (dialogOrNull()) tap(*findByName(window, "assessment_creation_close"));
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }
    // Looks the dialog up afresh on every call and gives null when none is open, so it doubles as
    // the test for "is a dialog shown". Its result must not be kept across a close.
    AssessmentCreationDialog* dialogOrNull() {
        return dynamic_cast<AssessmentCreationDialog*>(findByName(window, "assessment_creation_dialog"));
    }
    // Opens a dialog and returns once it is ready to be used. It waits for the dialog and then for
    // its defaults, because defaults landing later could overwrite what a test has typed. A test
    // that holds the defaults back has to call show itself, or this wait would run out.
    AssessmentCreationDialog& open(AssessmentCreationContext context, vondi::AssessmentPtr editing = nullptr) {
        answer = AssessmentCreationDialog::show(content, scope->ref(), std::move(context), std::move(editing),
                                                [this](vondi::AssessmentPtr a) { completed.push_back(a); });
        EXPECT_TRUE(pumpUntil([&] { return dialogOrNull() != nullptr; }));
        // The defaults have landed once the tax name is filled or hinted.
        EXPECT_TRUE(pumpUntil([&] {
            // Text or hint is enough: a field that takes the default gets it as text, while one
            // that keeps the assessment's own value may show the default only as its placeholder.
            auto* name = dynamic_cast<Gtk::Entry*>(findByName(window, "tax_name"));
            return name && (!name->get_text().empty() || !name->get_placeholder_text().empty());
        }));
        testing_support::pumpUntilIdle();
        return *dialogOrNull();
    }
    // The widget, scrolled into the form's view as a user would before touching it.
    Gtk::Widget& named(std::string_view name) {
        Gtk::Widget* widget = findByName(window, name);
        // Throwing ends the test with the widget's name in the message. Returning null would crash
        // in the callers, which cast and dereference the result straight away.
        if (!widget) throw std::logic_error("no widget " + std::string(name));
        reveal(*widget);
        // The loop ran while it scrolled: defaults that landed meanwhile may have replaced it.
        widget = findByName(window, name);
        if (!widget) throw std::logic_error("widget " + std::string(name) + " went while scrolled to");
        return *widget;
    }
    // Scrolls the form just far enough for a widget to be touched. Widgets outside the scrolled
    // form, such as the submit button and the banner, are left alone, as are ones not on screen,
    // since they have no position to scroll to.
    void reveal(Gtk::Widget& widget) {
        auto* form = dynamic_cast<Gtk::ScrolledWindow*>(findByName(window, "assessment_creation_form"));
        if (!form || !widget.is_ancestor(*form) || !widget.get_mapped()) return;
        int x = 0;
        int y = 0;
        // The position comes back relative to the visible part of the form, not to its full
        // content. A negative y means the widget starts above the view, and y plus height beyond
        // the form's height means it ends below.
        if (!widget.translate_coordinates(*form, 0, 0, x, y)) return;
        auto adjustment = form->get_vadjustment();
        const int height = widget.get_allocated_height();
        if (y >= 0 && y + height <= form->get_allocated_height()) return;
        // The least scroll that shows it, as a user would do.
        const double by = y < 0 ? y - 8 : y + height - form->get_allocated_height() + 8;
        // The clamp keeps the target within the range the scrollbar allows. For a form 600 high
        // and a widget 30 high at y 650, the step is 650 + 30 - 600 + 8 = 88 down; at y -20 it is
        // 28 up. The 8 leaves a small margin around the widget.
        adjustment->set_value(std::clamp(adjustment->get_value() + by, 0.0,
                                         adjustment->get_upper() - adjustment->get_page_size()));
        testing_support::pumpUntilIdle();
    }
    // The cast is unchecked, so the name must belong to an entry. Reading through the lookup also
    // scrolls the field into view and runs the loop, which matters inside a wait for values that
    // are still loading.
    std::string entryText(std::string_view name) { return static_cast<Gtk::Entry&>(named(name)).get_text(); }
    std::string labelText(std::string_view name) { return static_cast<Gtk::Label&>(named(name)).get_text(); }
    std::string submitLabel() { return labelText("assessment_creation_submit_label"); }
    // The field is cleared first so that the result does not depend on what it held. An empty text
    // stops after the clearing, which is how tests empty a field.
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
    // Taps the same button whatever it currently says: create, finish or save. Which action runs
    // depends on the state the dialog is in.
    void press() { tap(named("assessment_creation_submit")); }
    bool closed() { return answer && answer->isDone(); }
    // The log covers the whole test, so the count goes on growing over several dialogs. A test
    // that opens a second dialog has to expect the first one's creation in it.
    std::vector<LoggedRequest> creates() { return requests("POST", "/go-api/assessments/create"); }
};

// Walks one creation from its defaults through every check that can stop it, and then lets it
// pass. This fixture registers no route for company or country defaults, so the tax name and rate
// seen here are the built-in fallbacks.
TEST_F(AssessmentDialogTest, CreateFillsTheFallbackDefaultsAndSendsTheBody) {
    // An empty default title leaves the name field empty, so the body at the end must carry the
    // name of the tender type given by the category.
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
    // Validation runs before any request, so neither rejected press may have reached the server.
    EXPECT_TRUE(creates().empty());

    // A client name typed but not picked stops the creation at the field, not in the banner.
    setText("tax_rate", "12.5");
    setText("assessment_client_entry", "Acme");
    // The suggestions under the field cover the action bar: they close here as
    // leaving the field closes them (focus-out events do not reach this window).
    findByName(window, "assessment_client_suggestions")->hide();
    testing_support::pumpUntilIdle();
    press();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(labelText("assessment_client_error"), "Pick a client from the suggestions, or add a new one");
    EXPECT_EQ(banner(), "");
    EXPECT_TRUE(creates().empty());
    // The unmatched client text has to go again, or it would stop each press that follows before
    // the date check is reached.
    setText("assessment_client_entry", "");

    EXPECT_EQ(banner(), "") << "a tax change clears the banner";
    // The date field lies in the details panel, which is closed on a new assessment and has to be
    // opened before a day can be typed.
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
    // The body carries a moment in time while the user typed a calendar day, so it is converted
    // back to local time before comparing. Read as UTC, the same moment can fall on a neighbouring
    // day.
    const auto sent = vondi::DateTime::parse(body["dateInspected"].get<std::string>()).toLocal();
    EXPECT_EQ(dateOf(sent), std::make_tuple(2026, 11, 30)) << "the typed day is sent";
    // The date's text depends on the zone of the machine, so it is taken out once checked. The
    // rest of the body can then be compared as one exact string.
    body.erase("dateInspected");
    EXPECT_EQ(body.dump(),
              R"({"name":"Tender Assessment","category":"TENDERASSESSMENT","description":"","taxName":"TAX","taxRate":0.125,"country":"NZ","unitSystem":"metric","currency":"NZD","currencySymbol":"NZ$","priceListIds":[],"status":"DRAFT"})");
    // The callback ran once and the future holds the same assessment, as the next checks confirm.
    // Both carry the server's id, new-1, and not the form's values alone.
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_EQ(completed[0]->id, "new-1");
    EXPECT_EQ(settle(*answer)->id, "new-1");
}

// A creation with details takes two requests, first the property and then the assessment. When the
// second fails, the property already exists, so a retry must reuse it or each attempt would leave
// another copy on the server. Changing a property field makes the existing one outdated, and then
// a new one is made.
TEST_F(AssessmentDialogTest, AFailedCreateKeepsTheFormAndARetryReusesTheNewPropertyUntilAFieldChanges) {
    backend.on("POST", "/go-api/properties", [this](const LoggedRequest&) {
        // The request being answered is already in the log here, so the first property gets the
        // number 1 and the second the number 2. The ids tell the test which property a later
        // create refers to.
        const auto n = requests("POST", "/go-api/properties").size();
        return Reply::json(200, Json::object({{"id", "role-p" + std::to_string(n)},
                                              {"property", Json::object({{"id", "prop-" + std::to_string(n)}})}}));
    });
    createReply = Reply::json(500, Json::object({{"message", "db down"}}));
    open(AssessmentCreationContext::standalone());
    setText("assessment_name", "Roof");
    // The property is made only while the details are open, so without this tap the press would
    // post the assessment alone.
    tap(named("details_mode_toggle"));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(named("assessment_details").get_visible());
    setText("property_name_entry", "Unit 4");

    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    // A search from the end that may only start at position 0 is a test for a prefix. The part
    // after the colon is the server's error, which this check leaves open but prints on failure.
    EXPECT_EQ(banner().rfind("Failed to create assessment: ", 0), 0u) << banner();
    EXPECT_EQ(submitLabel(), "Create Assessment");
    EXPECT_EQ(entryText("assessment_name"), "Roof");
    EXPECT_FALSE(closed());

    press();
    EXPECT_TRUE(pumpUntil([&] { return creates().size() == 2; }));
    // The second failure has to be handled fully before the next press, because a press during a
    // running creation is ignored.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(requests("POST", "/go-api/properties").size(), 1u);
    EXPECT_EQ(Json::parse(creates()[1].body)["property"], Json::object({{"id", "prop-1"}}));

    // The owner belongs to the property, so this edit invalidates prop-1. The third create below
    // must point to prop-2, made from the fields as they are now.
    setText("property_owner_entry", "Ann");
    createReply = Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1"}})"));
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(requests("POST", "/go-api/properties").size(), 2u);
    EXPECT_EQ(Json::parse(creates()[2].body)["property"], Json::object({{"id", "prop-2"}}));
}

// The reply is a success and carries the id of a role but no property. Taking that id for the
// property's would link the wrong record, so the creation has to end with the banner before any
// assessment is posted.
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
    // Set only now, after the dialog's own loading, so that the failure strikes the list reload
    // after the creation. The assessment exists by then, and a list that could not be refreshed
    // must not be reported as a failed creation.
    failListings = true;
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_TRUE(requests("POST", "/go-api/properties").empty());
    EXPECT_EQ(settle(*answer)->id, "new-1");
    EXPECT_EQ(completed.size(), 1u);
}

// Once the assessment exists, attaching the site visits and then sharing are follow-up steps, and
// a failure in one must not create the assessment a second time. The button turns to "Finish", and
// each press then repeats only the follow-ups. The test drives this through three presses: attach
// fails, one share fails, all succeed.
TEST_F(AssessmentDialogTest, FollowUpFailuresKeepTheAssessmentAndFinishRetriesOnlyWhatIsLeft) {
    int attachStatus = 500;
    // The handler captures the status by reference, so assigning to the variable later changes the
    // answers from then on. The share route below uses the set of refused users in the same way.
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
    // The users are set on the dialog directly, as this fixture offers no company members whose
    // rows could be ticked. Only the ids matter for the share requests.
    dialog.setSelectedShareUsers({vondi::User::fromJson(Json::object({{"id", "u2"}})),
                                  vondi::User::fromJson(Json::object({{"id", "u3"}}))});
    press();
    EXPECT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    EXPECT_EQ(banner().rfind("Assessment created, but the site visits could not be attached: ", 0), 0u) << banner();
    EXPECT_EQ(submitLabel(), "Finish");
    // The context's record ids went out in one request, in their given order. No share was sent on
    // this press: the attaching comes first, and its failure ends the round.
    const auto attaches = requests("POST", "/go-api/assessments/new-1/inspections/attach");
    ASSERT_EQ(attaches.size(), 1u);
    EXPECT_EQ(attaches[0].body, R"({"recordIds":["r1","r2"]})");

    attachStatus = 200;
    press();
    EXPECT_TRUE(pumpUntil([&] { return banner().rfind("Failed to finish the assessment: ", 0) == 0; })) << banner();
    auto shares = requests("POST", "/go-api/assessments/new-1/user-roles");
    // Both shares belong to the second press: u2 was accepted and u3 refused. The failure for u3
    // does not undo the role u2 now holds.
    ASSERT_EQ(shares.size(), 2u);
    EXPECT_EQ(shares[0].body, R"({"user":{"id":"u2"},"role":"ADMIN"})");
    EXPECT_EQ(submitLabel(), "Finish");

    refuse.clear();
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    shares = requests("POST", "/go-api/assessments/new-1/user-roles");
    // Three in total and not four: u2 already has a role, so the last press asks for u3 alone.
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[2].body, R"({"user":{"id":"u3"},"role":"ADMIN"})");
    // Unlike the shares, the attach request goes out again on each press, even after it has
    // succeeded: one failure, one success with the refused share, and one in the final round.
    EXPECT_EQ(requests("POST", "/go-api/assessments/new-1/inspections/attach").size(), 3u);
    EXPECT_EQ(creates().size(), 1u);
    ASSERT_EQ(completed.size(), 1u);
    // Both returned roles have been put on the finished assessment, although they were given in
    // different rounds.
    EXPECT_EQ(completed[0]->userRoles.size(), 2u);
}

// Covers the two ways of leaving early. Cancelling after a follow-up failure reports nothing to
// the caller, although the assessment exists. Closing while the create request is still running
// lets that request finish but starts no follow-up.
TEST_F(AssessmentDialogTest, CancelAfterAFollowUpFailureClosesWithNoneAndClosingWhileCreatingStopsTheRest) {
    backend.on("POST", "/go-api/assessments/:id/inspections/attach", Reply::json(500, Json::object()));
    open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1"}}));
    press();
    EXPECT_TRUE(pumpUntil([&] { return submitLabel() == "Finish"; }));
    tap(named("assessment_creation_cancel"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(settle(*answer), nullptr);
    EXPECT_TRUE(completed.empty());

    // The create request is now held without an answer, which keeps the dialog in its creating
    // state until the test releases it.
    createReply = Reply::never();
    open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"r1"}}));
    press();
    // The count is 2 because the first dialog's creation is in the same log.
    EXPECT_TRUE(pumpUntil([&] { return creates().size() == 2; }));
    EXPECT_EQ(submitLabel(), "Creating...");
    press();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(creates().size(), 2u) << "a second press while creating sends nothing";
    // While the request runs, Cancel is disabled but the close button stays usable, so the user is
    // never trapped by a server that does not answer.
    EXPECT_FALSE(named("assessment_creation_cancel").get_sensitive());
    EXPECT_TRUE(named("assessment_creation_close").get_sensitive());
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    // Counted before the release, so that a later increase can only come from the creation that
    // went on after the dialog had closed.
    const auto listings = requests("POST", "/go-api/assessments").size();
    backend.releasePending(Reply::json(200, Json::parse(R"({"id":"role-2","assessment":{"id":"new-2"}})")));
    // The creation goes on without the dialog: the lists are reloaded with the new assessment.
    EXPECT_TRUE(pumpUntil([&] { return requests("POST", "/go-api/assessments").size() > listings; }));
    testing_support::pumpUntilIdle();
    // The context asked for a visit to be attached, yet none is attached to new-2. The callback
    // did not run either, since nobody is waiting for the result any more.
    EXPECT_TRUE(requests("POST", "/go-api/assessments/new-2/inspections/attach").empty());
    EXPECT_TRUE(completed.empty());
}

// Follows an edit through a failed save and a successful one. The form must show the record as
// stored and send every field back, and the failed attempt must lose nothing that was typed.
TEST_F(AssessmentDialogTest, EditShowsTheAssessmentAndSavesEveryField) {
    // The metadata is an array on purpose: it cannot be shown as rows, so the editor starts with
    // one blank row and the problem is logged. The rate 0.15 is stored as a fraction and appears
    // as 15 in the field.
    Json record = Json::parse(R"({"id":"a1","name":"Roof","taxRate":0.15,"taxName":"GST","category":"DAMAGEASSESSMENT",
        "metadata":"[1]","dateInspected":"2026-03-04T05:06:07.000Z",
        "property":{"id":"p1","name":"Home","address":"4 Main St","squareMeter":120,"bedrooms":3}})");
    auto assessment = vondi::Assessment::fromJson(record);
    int status = 500;
    backend.on("PATCH", "/go-api/assessments/a1", [&](const LoggedRequest&) {
        if (status == 500) return Reply::json(500, Json::object({{"message", "db down"}}));
        // After the failure the request is held and not answered, so that the "Saving..." label
        // and the disabled buttons can be observed before the release.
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

    // An emptied name is sent as an empty string on an edit; the type's name does not replace it
    // as it would on a create.
    setText("assessment_name", "");
    setText("property_year_built_entry", "1999");
    // Two rows share a key, so the saved text keeps one entry with the later value, "b".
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
    // The second body is built anew from the form, so equal texts prove that the failure left each
    // field as it was.
    EXPECT_EQ(patches[0].body, patches[1].body) << "nothing typed is lost by the failure";
    // The date keeps its original time of day because it was not edited. The room height of 2.4
    // comes from the form's default, as the record has none, while the empty bathrooms field is
    // left out. The property's own country is null even though the assessment's is NZ, since the
    // two are separate values.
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

    // The two widths lie directly on either side of the limit. At 767 the dialog fills the window
    // and has no subtitle; at 768 it is a frame narrower than the window.
    for (int width : {767, 768}) {
        SCOPED_TRACE(width);
        window.resize(width, 900);
        // A resize takes effect only when the window is laid out again, so the test waits for the
        // new width. A dialog opened earlier could be built for the old one.
        ASSERT_TRUE(pumpUntil([&] { return window.get_allocated_width() == width; }));
        // An event context without an event still has to name its purpose, so the wide layout
        // shows the general "For Event".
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
        // The loop waits for the close, since the next round finds widgets by the same names and
        // must not meet the old dialog.
        EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    }
}

}  // namespace

// Picking an address changes the assessment's country on an edit too. The record says NZ and the
// address US, and the country combo has to show US before the save, so that the user sees the
// value that will be sent.
TEST_F(AssessmentDialogTest, APickedAddressOnEditShowsTheCountryItSends) {
    backend.on("GET", "/go-api/addresses/search",
               Reply::json(200, Json::parse(R"({"addresses":[{"id":"a-us","fullAddress":"12 Queen St","country":"US"}]})")));
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    auto assessment = vondi::Assessment::fromJson(Json::parse(R"({"id":"a1","name":"Roof","country":"NZ"})"));
    open(AssessmentCreationContext::standalone(), assessment);
    auto& address = static_cast<Gtk::Entry&>(named("address_field_entry"));
    address.grab_focus();
    typeInto(address, "12 Q");
    // The search starts only after a pause in typing. The session's clock is moved by hand, so the
    // test steps over the pause without really waiting.
    clock->advance(std::chrono::milliseconds(500));
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(pumpUntil([&] { return findByName(window, "address_suggestion") != nullptr; }));
    tap(named("address_suggestion"));
    // The country follows once the picked country's tax defaults have loaded.
    auto& country = static_cast<Gtk::ComboBoxText&>(named("locale_country"));
    // The result of the wait is not checked here. The comparison after it reports the country
    // actually shown, which says more than a wait that ran out.
    pumpUntil([&] { return std::string(country.get_active_id()) == "US"; });
    EXPECT_EQ(std::string(country.get_active_id()), "US");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body)["country"], "US");
}

namespace {

// The country defaults the fake server answers with; anything other than US or AU gets the NZ set.
// The US set names no unit system, so where a test sees "imperial" for the US, it came from the
// country choice and not from this reply.
Json configsFor(const std::string& country) {
    if (country == "US") {
        return Json::parse(R"({"id":"dc-us","country":"US","taxRate":0.0725,"taxName":"Sales Tax","currency":"USD","currencySymbol":"$"})");
    }
    if (country == "AU") {
        return Json::parse(R"({"id":"dc-au","country":"AU","taxRate":0.1,"taxName":"GST","currency":"AUD","currencySymbol":"A$","unitSystem":"metric"})");
    }
    return Json::parse(R"({"id":"dc-nz","country":"NZ","taxRate":0.15,"taxName":"GST","currency":"NZD"})");
}

// Adds country defaults that answer, or are held back, to the dialog fixture. Holding them lets a
// test decide the order in which competing loads finish.
class AssessmentDefaultsDialogTest : public AssessmentDialogTest {
protected:
    // Read for each request, so setting it before the dialog opens holds the first load as well.
    // Held requests are answered through releaseFor.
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
    // The tax name field's text or hint, read where it is: a wait must not scroll to it, since
    // the pumping while it scrolls may replace the field with the defaults that land.
    std::string taxNameShown(bool hint) {
        auto* field = dynamic_cast<Gtk::Entry*>(findByName(window, "tax_name"));
        // A field that is missing for a moment reads as empty text, so a surrounding wait goes on
        // until the field is back.
        if (!field) return {};
        return hint ? field->get_placeholder_text() : field->get_text();
    }
    // Answers the oldest held request for one country and leaves those for other countries
    // waiting. It returns false when none was held, and runs the loop so that the reply has been
    // applied when it returns.
    bool releaseFor(const std::string& country) {
        const bool released = backend.releaseOldestPending(
            [&](const LoggedRequest& request) { return request.path == "/go-api/default-configs/" + country; },
            Reply::json(200, configsFor(country)));
        testing_support::pumpUntilIdle();
        return released;
    }
    // Collects the labels of one name in depth-first order, which is the order of their placement
    // within the tree. The tests compare whole lists of texts, so this order is part of what they
    // check.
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
    // The selected card's label is set with bold markup, so the raw label starts with the tag. Its
    // plain text would be the same for a selected and an unselected card. A card without such a
    // label throws at the access and ends the test.
    bool bold(std::string_view card) {
        return labelsNamed(named(card), "assessment_type_label").at(0)->get_label().rfind("<b>", 0) == 0;
    }
};

// Guards against answers arriving out of order. The AU load starts first and answers last, so
// applying it would put Australian tax beside a country the user has changed to US. A load that
// ends after the dialog has closed must have no effect either.
TEST_F(AssessmentDefaultsDialogTest, OnlyTheNewestLoadAppliesAndALoadEndingAfterTheCloseChangesNothing) {
    hold = true;
    auto property = vondi::Property::fromJson(Json::object({{"id", "p1"}, {"name", "Quay"}, {"country", "AU"}}));
    // Shown directly and not through open(), which waits for the tax defaults that are held back
    // here.
    answer = AssessmentCreationDialog::show(content, scope->ref(), AssessmentCreationContext::forProperty(property));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    EXPECT_EQ(requests("GET", "/go-api/default-configs/AU").size(), 1u) << "the property's country is looked up";
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 2; }));
    // The unit system changed while the US reply was still held, so it follows from the country
    // itself and does not wait for the server.
    EXPECT_EQ(active("locale_unit_system"), "imperial");

    ASSERT_TRUE(releaseFor("US"));
    EXPECT_EQ(entryText("tax_name"), "Sales Tax");
    // The reply's fraction 0.0725 is shown as the percentage 7.25.
    EXPECT_EQ(entryText("tax_rate"), "7.25");
    EXPECT_EQ(active("locale_currency"), "USD");
    ASSERT_TRUE(releaseFor("AU"));
    EXPECT_EQ(entryText("tax_name"), "Sales Tax") << "the older load answered last";
    EXPECT_EQ(active("locale_country"), "US");
    EXPECT_EQ(active("locale_currency"), "USD");

    combo("locale_country").set_active_id("NZ");
    // Only one request is pending, since the US and AU loads have both been answered by now.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    // The release must find its request, which shows that closing the dialog does not withdraw it.
    // The reply then arrives for a dialog that is gone.
    ASSERT_TRUE(releaseFor("NZ"));
    EXPECT_EQ(dialogOrNull(), nullptr);
}

// Separates values that follow the country from values the user has set. An untouched unit system
// and tax change with each country, while one chosen or typed by hand stays, and the country's tax
// then appears as the hint only.
TEST_F(AssessmentDefaultsDialogTest, ACountryChoiceSetsItsUnitSystemUnlessOneWasChosenAndTouchedTaxStays) {
    open(AssessmentCreationContext::standalone());
    EXPECT_EQ(active("locale_unit_system"), "metric");
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return taxNameShown(false) == "Sales Tax"; }));
    EXPECT_EQ(active("locale_unit_system"), "imperial");

    combo("locale_unit_system").set_active_id("metric");
    // From here on the tax counts as touched, so the waits below look at the hint and no longer at
    // the text.
    setText("tax_rate", "9");
    combo("locale_country").set_active_id("NZ");
    ASSERT_TRUE(pumpUntil([&] { return taxNameShown(true) == "GST"; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(active("locale_unit_system"), "metric");
    combo("locale_country").set_active_id("US");
    ASSERT_TRUE(pumpUntil([&] { return taxNameShown(true) == "Sales Tax"; }));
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

// Checks that a tap on a card moves the selection, the introduction and the bold label together,
// and that the chosen category is what gets sent. The second half opens an edit whose category has
// no card.
TEST_F(AssessmentDefaultsDialogTest, TheCardsSelectATypeAndEachIntroductionReadsWordForWord) {
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    open(AssessmentCreationContext::standalone({.defaultCategory = "BASICASSESSMENT"}));
    auto& intro = static_cast<Gtk::Stack&>(named("assessment_type_intro"));
    struct Intro {
        const char* card;
        std::vector<std::string> texts;  // title, summary, bullets
    };
    // The basic type stands last although it is selected at the start, so each tap in the loop is
    // a real change. It also leaves the basic card selected for the tap that must not deselect it.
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
    // Reads only the page now on view, always as title, summary and then bullets. The other pages
    // of the stack hold labels of the same names and would mix in if the whole stack were
    // searched.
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
            // This compares the pointers and not the letters, which works because both come from
            // the same vector and an entry's pointer equals only its own.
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

    // PROJECTMANAGEMENT has an introduction but no card. No card may look selected, and saving
    // without a tap has to keep the category instead of turning it into one of the three.
    open(AssessmentCreationContext::standalone(),
         vondi::Assessment::fromJson(Json::parse(R"({"id":"a1","name":"Works","category":"PROJECTMANAGEMENT"})")));
    for (const char* card : {"assessment_type_basicAssessment", "assessment_type_damageAssessment", "assessment_type_tenderAssessment"}) {
        EXPECT_FALSE(bold(card)) << card;
    }
    // Looked up again, because the earlier reference belongs to the stack of the first dialog,
    // which has closed.
    auto& editIntro = static_cast<Gtk::Stack&>(named("assessment_type_intro"));
    EXPECT_EQ(editIntro.get_visible_child_name(), "projectManagement");
    EXPECT_EQ(labelsNamed(*editIntro.get_visible_child(), "assessment_type_intro_title").at(0)->get_text(), "Project management");
    EXPECT_EQ(labelsNamed(*editIntro.get_visible_child(), "assessment_type_intro_bullet").size(), 3u);
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body)["category"], "PROJECTMANAGEMENT");
}

}  // namespace

// Company and country defaults are read separately, and losing both must still leave a usable
// form: the built-in tax, the currency and unit system of NZ, and no banner. The failures show up
// in the log only.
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

// The company's country replaces the fallback NZ, and its tax is used directly. The company names
// no unit system, so "imperial" follows from its country US. The defaults are requested once, for
// US, with no second load after the company has arrived.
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

// --- the details panel ---

namespace {

// Wraps plain properties in the shape of the list reply, where each comes inside a role of the
// user. The role ids are counted up so that they differ even where two properties share an id, as
// the fixture below needs.
Json propertyRoles(const std::vector<Json>& properties) {
    Json roles = Json::array();
    int n = 0;
    for (const Json& property : properties) {
        roles.push_back(Json::object({{"id", "role-" + std::to_string(++n)}, {"role", "OWNER"}, {"property", property}}));
    }
    return Json::object({{"userRoles", roles}});
}

// Adds a property list to the dialog fixture, with the awkward entries a dropdown has to cope
// with. The country defaults answer 404 here, so the locale values come from the country rules and
// the company.
class AssessmentDetailsDialogTest : public AssessmentDialogTest {
protected:
    Reply listReply = Reply::json(200, Json::object());
    std::optional<Reply> propertiesReply;  // none holds the list
    void SetUp() override {
        AssessmentDialogTest::SetUp();
        // Four roles yield two usable properties. The second repeats the id p-quay and is dropped
        // in favour of the first, the third has an empty id and cannot be chosen, and the fourth
        // has an id but no name.
        listReply = Reply::json(200, propertyRoles({
            Json::parse(R"({"id":"p-quay","name":"Quay Apartments","address":"12 Quay Street","country":"US",
                "propertyOwner":"Harbour Group","squareMeter":120.5,"bedrooms":3,"bathrooms":2,"yearBuilt":1999,
                "roomHeight":2.7,"propertyType":"COMMERCIAL"})"),
            Json::parse(R"j({"id":"p-quay","name":"Quay Apartments (twin)"})j"),
            Json::parse(R"({"id":"","name":"Without id"})"),
            Json::parse(R"({"id":"p-blank"})"),
        }));
        propertiesReply = listReply;
        backend.on("GET", "/go-api/properties", [this](const LoggedRequest&) {
            return propertiesReply ? *propertiesReply : Reply::never();
        });
        // The error reply gives no values, yet each request is still logged, so tests can count
        // how often and for which country the defaults were asked for.
        backend.on("GET", "/go-api/default-configs/:country", [](const LoggedRequest& request) {
            return Reply::json(404, Json::object({{"error", "none for " + request.params.at("country")}}));
        });
    }
    AssessmentDetailsSection& details() { return static_cast<AssessmentDetailsSection&>(named("assessment_details_section")); }
    // Taps the toggle, so it closes the panel when it is already open. The check compares with the
    // state before, because a tap that missed would otherwise only show up much later.
    void openDetails() {
        const bool wasShown = details().shown();
        tap(named("details_mode_toggle"));
        EXPECT_NE(details().shown(), wasShown) << "the tap reached the toggle";
        auto& stack = static_cast<Gtk::Stack&>(named("assessment_details_stack"));
        // During the cross-fade both pages are on screen. Waiting for its end keeps the checks on
        // visible widgets from seeing the page that is leaving.
        pumpUntil([&] { return !stack.get_transition_running(); });
        testing_support::pumpUntilIdle();
    }
    // Mapped is stricter than visible: a widget flagged visible inside a hidden page does not
    // count. This neither scrolls nor throws, so it can be used in waits and for widgets that may
    // not exist.
    bool shows(std::string_view name) {
        Gtk::Widget* widget = findByName(window, name);
        return widget && widget->get_mapped();
    }
    // Counts the default requests for any country by their path prefix. Tests take the number
    // before an action and compare it afterwards, as opening the dialog has already caused some.
    std::size_t defaultsLoads() {
        std::size_t n = 0;
        for (const auto& request : backend.requests()) n += request.path.rfind("/go-api/default-configs/", 0) == 0;
        return n;
    }
    // Opens the dropdown's list and chooses its entry at index, as a user would.
    void choose(int index) {
        auto& dropdown = static_cast<Gtk::ComboBox&>(named("assessment_property_dropdown"));
        // A tap's quick release closes the list again under Xvfb: it is opened as the press opens it.
        dropdown.popup();
        Gtk::TreeView* list = nullptr;
        // GTK shows the opened list in a toplevel window of its own, so the search goes over all
        // toplevels but the test window. A list is taken only when it is mapped and has a model.
        ASSERT_TRUE(pumpUntil([&] {
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                if (top == &window || !top->get_visible()) continue;
                auto* found = testing_support::findByType<Gtk::TreeView>(*top);
                if (found && found->get_mapped() && found->get_model()) list = found;
            }
            return list != nullptr;
        })) << "the list opens, not a menu of a widget per property";
        ASSERT_LT(index, static_cast<int>(list->get_model()->children().size()));
        // What the list's click does: the row becomes the choice and the list closes.
        dropdown.set_active(index);
        dropdown.popdown();
        testing_support::pumpUntilIdle();
    }
    std::string country() { return static_cast<Gtk::ComboBoxText&>(named("locale_country")).get_active_id(); }
    std::string unitSystem() { return static_cast<Gtk::ComboBoxText&>(named("locale_unit_system")).get_active_id(); }
};

TEST_F(AssessmentDetailsDialogTest, TheToggleCrossFadesThePanelAndTheDropdownFollowsTheList) {
    // Holds the property list back, so that the loading bar can be seen before the answer is
    // released further down.
    propertiesReply.reset();
    open(AssessmentCreationContext::standalone());
    auto& toggle = static_cast<Gtk::Label&>(named("details_mode_toggle_label"));
    EXPECT_EQ(toggle.get_text(), "Fill Details");
    auto& stack = static_cast<Gtk::Stack&>(named("assessment_details_stack"));
    EXPECT_EQ(stack.get_transition_duration(), 300u);
    EXPECT_EQ(stack.get_transition_type(), Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
    EXPECT_EQ(stack.get_visible_child_name(), "closed");
    openDetails();
    EXPECT_EQ(toggle.get_text(), "Hide Details");
    EXPECT_EQ(stack.get_visible_child_name(), "open");
    // The panel is on screen only after the switch, so the headings are read once it is mapped.
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_details"); }));
    EXPECT_EQ(labelText("assessment_description_heading"), "Describe what happened and what you want to assess (Optional)");
    EXPECT_EQ(labelText("assessment_description_hint"),
              "e.g., Water leak from upstairs bathroom caused damage to the ceiling and walls in the living room. Need "
              "to assess the extent of water damage and estimate repair costs.");
    EXPECT_EQ(labelText("assessment_property_heading"), "Property");
    EXPECT_EQ(labelText("assessment_additional_heading"), "Additional Assessment Details");
    EXPECT_EQ(labelText("assessment_date_heading"), "Date Inspected");
    EXPECT_EQ(labelText("assessment_weather_heading"), "Weather During Inspection");
    EXPECT_EQ(static_cast<Gtk::Entry&>(named("assessment_weather")).get_placeholder_text(), "e.g., Clear, sunny");
    EXPECT_EQ(named("assessment_date_inspected").get_allocated_width(), named("assessment_weather").get_allocated_width())
        << "side by side in equal widths";
    EXPECT_FALSE(findByName(window, "assessment_metadata")) << "metadata is for edits";

    // Held: the bar; answered: the dropdown, each id once, "Unnamed Property" for a nameless one.
    EXPECT_TRUE(shows("assessment_properties_loading"));
    EXPECT_FALSE(shows("assessment_property_dropdown"));
    // The predicate picks out the property request, so that no other held request receives a list
    // of properties by mistake.
    EXPECT_TRUE(backend.releaseOldestPending([](const LoggedRequest& r) { return r.path == "/go-api/properties"; },
                                             listReply));
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_property_dropdown"); }));
    EXPECT_FALSE(shows("assessment_properties_loading"));
    EXPECT_EQ(labelText("assessment_property_dropdown_label"), "Select Existing Property (Optional)");
    EXPECT_EQ(labelText("assessment_property_dropdown_hint"), "Select a property or fill details below");
    EXPECT_EQ(labelText("assessment_property_divider_label"), "Property Details");
    // Filled once it is shown.
    EXPECT_TRUE(pumpUntil([&] { return !details().dropdownLabels().empty(); }));
    // The twin and the property without an id are gone, and the nameless one has a label of its
    // own. The first entry stands for a new property and is active from the start.
    EXPECT_EQ(details().dropdownLabels(),
              (std::vector<std::string>{"-- Create New Property --", "Quay Apartments", "Unnamed Property"}));
    EXPECT_EQ(details().dropdownActive(), 0);

    // The second tap closes the panel again, and label and page must both return to where they
    // began.
    openDetails();
    EXPECT_EQ(toggle.get_text(), "Fill Details");
    EXPECT_EQ(stack.get_visible_child_name(), "closed");
}

// The property list matters only when the assessment is not yet tied to something. If it fails to
// load, the fields for a new property must stay usable; with a property or event given, the list
// is not requested at all.
TEST_F(AssessmentDetailsDialogTest, AFailedListShowsItsErrorAndEventAndPropertyContextsHaveNoDropdown) {
    propertiesReply = Reply::json(403, Json::object({{"message", "no access"}}));
    open(AssessmentCreationContext::standalone());
    openDetails();
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_properties_error"); }));
    // The text shows how the error is wrapped: the server's refusal with its own code stands
    // inside the loading error with another. The full string is compared, so a change to either
    // layer shows here.
    EXPECT_EQ(labelText("assessment_properties_error"),
              "Error loading properties: ApiError: Failed to load properties: AuthorizationError: no access (code: "
              "FORBIDDEN) (code: PROPERTY_LOAD_ERROR)");
    EXPECT_FALSE(shows("assessment_property_dropdown"));
    EXPECT_TRUE(shows("property_name_entry")) << "a new property can still be described";
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));

    auto property = vondi::Property::fromJson(Json::object({{"id", "p1"}, {"name", "Beach House"}}));
    for (auto context : {AssessmentCreationContext::forProperty(property), AssessmentCreationContext::forEvent(nullptr, "BASICASSESSMENT")}) {
        // Counted for each round, because the log already holds the read made by the first dialog.
        const auto lists = requests("GET", "/go-api/properties").size();
        open(context);
        openDetails();
        EXPECT_FALSE(findByName(window, "assessment_property_dropdown"));
        EXPECT_FALSE(findByName(window, "assessment_properties_loading"));
        EXPECT_TRUE(shows("property_name_entry"));
        EXPECT_EQ(labelText("assessment_property_heading"), "Property");
        EXPECT_EQ(requests("GET", "/go-api/properties").size(), lists) << "the list is not read";
        tap(named("assessment_creation_close"));
        EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    }
}

// One choice sets many fields and also the country, and each of these could start a load of
// defaults. The count proves that they are joined into one request. The assessment's name is
// filled only when the user has left it empty.
TEST_F(AssessmentDetailsDialogTest, ChoosingAPropertyFillsTheFieldsNamesAnEmptyNameAndLoadsTheDefaultsOnce) {
    open(AssessmentCreationContext::standalone({.defaultTitle = "New Assessment"}));
    openDetails();
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_property_dropdown"); }));
    EXPECT_EQ(country(), "NZ");
    // The starting point for the count, taken after the dialog has loaded its own defaults.
    auto loads = defaultsLoads();
    choose(1);
    EXPECT_EQ(details().dropdownActive(), 1);
    ASSERT_NE(dialogOrNull()->selectedProperty(), nullptr);
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-quay");
    EXPECT_EQ(entryText("assessment_name"), "New Assessment") << "a name is kept";
    const std::vector<std::pair<const char*, const char*>> filled = {
        {"property_name_entry", "Quay Apartments"}, {"address_field_entry", "12 Quay Street"},
        {"property_owner_entry", "Harbour Group"}, {"property_size_entry", "120.5"},
        {"property_bedrooms_entry", "3"},          {"property_bathrooms_entry", "2"},
        {"property_year_built_entry", "1999"},     {"property_room_height_entry", "2.7"}};
    for (const auto& [field, text] : filled) EXPECT_EQ(entryText(field), text) << field;
    EXPECT_EQ(country(), "US") << "the locale follows the property's country";
    EXPECT_EQ(unitSystem(), "imperial");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(defaultsLoads(), loads + 1);
    EXPECT_EQ(requests("GET", "/go-api/default-configs/US").size(), 1u);

    // With the name emptied a choice names the assessment after the property.
    setText("assessment_name", "");
    // Going back to the entry for a new property clears the selection. The nameless property
    // chosen next gives the general name "Property Assessment".
    choose(0);
    EXPECT_EQ(dialogOrNull()->selectedProperty(), nullptr);
    choose(2);
    EXPECT_EQ(entryText("assessment_name"), "Property Assessment") << "a nameless property";
    setText("assessment_name", "");
    choose(1);
    EXPECT_EQ(entryText("assessment_name"), "Quay Apartments Assessment");
}

// After switching back to a new property the copied values stay in the form, but the link to the
// chosen property is gone. Creating must therefore post a new property with those values and refer
// to its id, and not to p-quay.
TEST_F(AssessmentDetailsDialogTest, CreateNewPropertyAfterAChoiceKeepsItsValuesAndCreatesANewPropertyFromThem) {
    backend.on("POST", "/go-api/properties", Reply::json(200, Json::parse(R"({"id":"role-new","property":{"id":"prop-new"}})")));
    open(AssessmentCreationContext::standalone());
    openDetails();
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_property_dropdown"); }));
    choose(1);
    choose(0);
    EXPECT_EQ(dialogOrNull()->selectedProperty(), nullptr);
    EXPECT_EQ(details().dropdownActive(), 0);
    EXPECT_EQ(entryText("property_name_entry"), "Quay Apartments") << "the values stay";
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    const auto posts = requests("POST", "/go-api/properties");
    ASSERT_EQ(posts.size(), 1u);
    // The body holds no id, which is what makes it a new property. The type and the country are
    // carried over from the choice as well, although the user typed neither.
    EXPECT_EQ(posts[0].body,
              R"({"name":"Quay Apartments","address":"12 Quay Street","yearBuilt":1999,"propertyOwner":"Harbour Group","propertyType":"COMMERCIAL","country":"US","roomHeight":2.7,"squareMeter":120.5,"bedrooms":3,"bathrooms":2})");
    EXPECT_EQ(Json::parse(creates().at(0).body)["property"], Json::object({{"id", "prop-new"}}));
}

// Picking an address fills the property from its building data, and editing the text afterwards
// takes that data back. The company is in AU and the address in US, so the country shows which
// source currently leads.
TEST_F(AssessmentDetailsDialogTest, APickedAddressFillsTheFieldsAndClearingItResetsThemAndTheCountry) {
    backend.on("GET", "/go-api/companies", Reply::json(200, Json::parse(R"({"userRoles":[{"id":"r","entity":
        {"id":"co","userType":"COMPANY","country":"AU"}}]})")));
    // Two heights are offered and the building height of 18.5 is used, not 21.0. The year is taken
    // out of the free text "circa 1985" as 1985.
    backend.on("GET", "/go-api/addresses/search", Reply::json(200, Json::parse(R"({"addresses":[{"id":"a-us",
        "fullAddress":"12 Queen Street, Springfield","country":"US","building":"Queen Street Lofts",
        "buildingHeight":18.5,"height":21.0,"constructionDate":"circa 1985"}]})")));
    open(AssessmentCreationContext::standalone());
    openDetails();
    auto& address = static_cast<Gtk::Entry&>(named("address_field_entry"));
    address.grab_focus();
    typeInto(address, "12 Q");
    clock->advance(std::chrono::milliseconds(500));
    auto& field = details().propertySection().addressField();
    ASSERT_TRUE(pumpUntil([&] { return field.suggestionsShown(); }));
    testing_support::pumpUntilIdle();
    tap(named("address_suggestion"));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(entryText("property_name_entry"), "Queen Street Lofts");
    EXPECT_EQ(entryText("property_room_height_entry"), "18.5");
    EXPECT_EQ(entryText("property_year_built_entry"), "1985");
    EXPECT_EQ(dialogOrNull()->propertyCountry(), "US");
    EXPECT_EQ(country(), "US");
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/default-configs/US").size() == 1; }));

    // Editing the text away clears the pick: the company's country leads the next load.
    const auto auLoads = requests("GET", "/go-api/default-configs/AU").size();
    address.grab_focus();
    typeInto(address, "x");
    testing_support::pumpUntilIdle();
    // The height returns to the form's default of 2.4 and the year to empty, because both came
    // from the address. The name came from it too but is kept.
    EXPECT_EQ(entryText("property_room_height_entry"), "2.4");
    EXPECT_EQ(entryText("property_year_built_entry"), "");
    EXPECT_EQ(entryText("property_name_entry"), "Queen Street Lofts") << "the name stays";
    EXPECT_EQ(dialogOrNull()->propertyCountry(), std::nullopt);
    ASSERT_TRUE(pumpUntil([&] { return requests("GET", "/go-api/default-configs/AU").size() == auLoads + 1; }));
    ASSERT_TRUE(pumpUntil([&] { return country() == "AU"; }));
}

// An inspection date may be older than the picker allows. Opening the picker then shows its first
// allowed day, and that must not change the assessment's date unless the user confirms a day.
TEST_F(AssessmentDetailsDialogTest, TheDatePickerOpensOnTheDateWithinItsRangeAndOnlyAPickChangesIt) {
    // Inspected three years ago: the picker opens on its first day; the date stays until a pick.
    const vondi::DateTime now = vondi::DateTime::now();
    const vondi::DateTime old = now.subtract(std::chrono::hours(24 * 365 * 3));
    auto assessment = vondi::Assessment::fromJson(Json::object(
        {{"id", "a1"}, {"name", "Roof"}, {"dateInspected", old.toUtc().toIso8601String()}}));
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    auto& dialog = open(AssessmentCreationContext::standalone(), assessment);
    const auto range = inspectionDatePickerRange(old, now);
    // The calendar exists only while the picker is open, so it is looked up on each use; null
    // means that the picker is closed.
    auto picker = [&] { return dynamic_cast<Gtk::Calendar*>(findByName(window, "assessment_date_picker-calendar")); };
    // GTK counts the months of its calendar from 0, so 1 is added to get a date. The result is the
    // local start of the day, the form in which the range's first day is expected.
    auto shown = [&] {
        guint y = 0, m = 0, d = 0;
        picker()->get_date(y, m, d);
        return vondi::DateTime::local(y, int(m) + 1, int(d));
    };
    // Chooses a day as a click would and reports whether it could be confirmed. The month must be
    // set first, because the day is chosen within the month on view. March, for example, is passed
    // as 2.
    auto select = [&](const vondi::DateTime& day) {
        const auto when = day.calendarDay();
        picker()->select_month(when.month - 1, int(when.year));
        picker()->select_day(when.day);
        return findByName(window, "assessment_date_picker-confirm")->get_sensitive();
    };
    tap(named("assessment_date_inspected"));
    ASSERT_TRUE(pumpUntil([&] { return picker() != nullptr; }));
    EXPECT_EQ(shown(), range.first);
    EXPECT_FALSE(select(range.first.subtract(std::chrono::hours(24))));
    EXPECT_TRUE(select(range.first));
    EXPECT_TRUE(select(range.last));
    // 25 hours and not 24, so that the next calendar day is reached even when the last day is
    // lengthened by a clock change. The range includes both of its ends, as the two checks before
    // show.
    EXPECT_FALSE(select(range.last.add(std::chrono::hours(24 + 1))));
    tap(*findByName(window, "assessment_date_picker-cancel"));
    ASSERT_TRUE(pumpUntil([&] { return picker() == nullptr; }));
    // Compares the moment and not only the day, so the time of day of the old inspection must have
    // survived the visit to the picker.
    EXPECT_TRUE(dialog.dateInspected().isAtSameMomentAs(old)) << "dismissing changes nothing";
    EXPECT_EQ(entryText("assessment_date_inspected"), inspectionDateText(old));

    tap(named("assessment_date_inspected"));
    ASSERT_TRUE(pumpUntil([&] { return picker() != nullptr; }));
    // Ten days back, cut to the start of the local day, which is the value a confirmed pick is
    // expected to store. That it lies within the range is asserted in the next step.
    const vondi::DateTime day = vondi::localDayOf(now.subtract(std::chrono::hours(24 * 10)));
    ASSERT_TRUE(select(day));
    tap(*findByName(window, "assessment_date_picker-confirm"));
    ASSERT_TRUE(pumpUntil([&] { return picker() == nullptr; }));
    EXPECT_EQ(dialog.dateInspected(), day);
    EXPECT_EQ(entryText("assessment_date_inspected"), inspectionDateText(day));
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    const Json body = Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body);
    EXPECT_TRUE(vondi::DateTime::parse(body["dateInspected"].get<std::string>()).isAtSameMomentAs(day));
}

// Takes the metadata rows through removing all, adding one and saving. What is saved are the rows
// as they stand, so none of the three stored keys may come back in the request.
TEST_F(AssessmentDetailsDialogTest, EditMetadataRowsAreRemovedAddedAndSent) {
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::object({{"id", "a1"}})));
    auto assessment = vondi::Assessment::fromJson(Json::object(
        {{"id", "a1"}, {"name", "Roof"}, {"metadata", R"({"scope":"Roof","scopeElement":"Membrane","scopeVersion":2})"}}));
    auto& dialog = open(AssessmentCreationContext::standalone(), assessment);
    EXPECT_EQ(labelText("assessment_metadata_heading"), "Report Metadata");
    EXPECT_EQ(labelText("assessment_metadata_text"),
              "Custom key/value fields used by the generated report header, e.g. scope, scopeElement, scopeVersion, date.");
    ASSERT_EQ(testing_support::findAllByName(window, "assessment_metadata_row").size(), 3u);
    auto* key = static_cast<Gtk::Entry*>(testing_support::findAllByName(window, "assessment_metadata_key").at(0));
    EXPECT_EQ(key->get_text(), "scope");
    EXPECT_EQ(key->get_placeholder_text(), "e.g. scope");
    auto* remove = testing_support::findAllByName(window, "assessment_metadata_remove").at(0);
    EXPECT_EQ(remove->get_tooltip_text(), "Remove field");
    const int keyWidth = key->get_allocated_width();
    const int valueWidth = testing_support::findAllByName(window, "assessment_metadata_value").at(0)->get_allocated_width();
    // Within 4 pixels the value is twice the key's width plus 8; a key 200 wide allows a value
    // from 404 to 412. The tolerance absorbs rounding in the layout.
    EXPECT_NEAR(valueWidth, 2 * keyWidth + 8, 4) << "the value twice as wide";

    // Each removal rebuilds or drops widgets, so the first remaining button is searched again in
    // every round and no pointer is kept. The loop ends when no button is left.
    while (Gtk::Widget* first = findByName(window, "assessment_metadata_remove")) {
        reveal(*first);
        tap(*first);
        testing_support::pumpUntilIdle();
    }
    EXPECT_TRUE(dialog.metadataRows().empty());
    EXPECT_TRUE(testing_support::findAllByName(window, "assessment_metadata_row").empty());
    tap(named("assessment_metadata_add"));
    testing_support::pumpUntilIdle();
    ASSERT_EQ(dialog.metadataRows().size(), 1u);
    EXPECT_EQ(dialog.metadataRows()[0].key, "");
    EXPECT_EQ(dialog.metadataRows()[0].value, "");
    typeInto(window, "assessment_metadata_key", "date");
    typeInto(window, "assessment_metadata_value", "March");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    // Metadata travels as JSON text in a string, so the comparison is with a string and not with
    // an object.
    EXPECT_EQ(Json::parse(requests("PATCH", "/go-api/assessments/a1").at(0).body)["metadata"], R"({"date":"March"})");
}

}  // namespace
namespace {

// A panel that was closed when the form was measured could be given too little height and cut off
// its last fields. In a window 720 high the test makes sure that the stack gets at least its
// minimum and that the weather field can be scrolled to.
TEST_F(AssessmentDetailsDialogTest, TheOpenedPanelTakesItsFullHeightSoItsLastFieldCanBeReached) {
    // A window as small as the run's: the panel opens after the form was measured without it.
    window.resize(1280, 720);
    ASSERT_TRUE(pumpUntil([&] { return window.get_allocated_height() == 720; }));
    open(AssessmentCreationContext::standalone());
    openDetails();
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_property_dropdown"); }));
    testing_support::pumpUntilIdle();
    Gtk::Widget& stack = named("assessment_details_stack");
    int minimum = 0;
    int natural = 0;
    stack.get_preferred_height(minimum, natural);
    // Laid out at the next frame.
    pumpUntil([&] { return stack.get_allocated_height() >= minimum; }, std::chrono::seconds(3));
    EXPECT_GE(stack.get_allocated_height(), minimum);
    Gtk::Widget& weather = named("assessment_weather");
    EXPECT_TRUE(testing_support::reachable(weather));
}

}  // namespace

// --- the team to share with and the site visits to attach ---

namespace {

// Builds the member list reply from JSON texts, with a numbered role around each user. An empty
// list gives a valid reply without members, which is one of the cases below.
Json memberRoles(const std::vector<std::string>& users) {
    Json roles = Json::array();
    int n = 0;
    for (const std::string& user : users) {
        roles.push_back(Json::object({{"id", "member-" + std::to_string(++n)}, {"role", "USER"}, {"user", Json::parse(user)}}));
    }
    return Json::object({{"userRoles", roles}});
}

// Adds company members and site visits to the details fixture. Three of the four visits lie on
// properties of that fixture's list, so that ticking a visit can choose a property.
class AssessmentTeamDialogTest : public AssessmentDetailsDialogTest {
protected:
    // Ann (u1, signed in) is a member too; Tom has no e-mail.
    Reply membersReply = Reply::json(200, memberRoles({
        R"({"id":"u2","email":"mere@example.test","firstName":"Mere","lastName":"Walker"})",
        R"({"id":"u1","email":"ann@example.com","firstName":"Ann"})",
        R"({"id":"u3","firstName":"Tom"})",
        R"({"id":"u4","email":"Zed@example.test","firstName":"\u00e9mile"})",
    }));
    // Optional because it needs the backend, which is ready only in SetUp. It is reached through
    // the pointer syntax by tests that break the list.
    std::optional<testing_support::FakeSiteVisits> visits;
    // Users whose share requests are answered with a server error. The route looks here on each
    // request, so clearing the set lets a retry succeed.
    std::set<std::string> refusedShares;

    void SetUp() override {
        AssessmentDetailsDialogTest::SetUp();
        // A company has to be found first, since the members are read from a path that contains
        // its id.
        backend.on("GET", "/go-api/companies", Reply::json(200, Json::parse(R"({"userRoles":[{"id":"r","entity":
            {"id":"co","userType":"COMPANY"}}]})")));
        backend.on("GET", "/go-api/companies/:id/members", [this](const LoggedRequest&) { return membersReply; });
        backend.on("POST", "/go-api/assessments/:id/inspections/attach",
                   Reply::json(200, Json::object({{"records", Json::array()}})));
        backend.on("POST", "/go-api/assessments/:id/user-roles", [this](const LoggedRequest& request) {
            const std::string user = Json::parse(request.body)["user"]["id"].get<std::string>();
            if (refusedShares.count(user)) return Reply::json(500, Json::object({{"message", "share down"}}));
            return Reply::json(200, Json::object({{"id", "role-" + user}, {"role", "ADMIN"},
                                                  {"user", Json::object({{"id", user}})}}));
        });
        visits.emplace(backend, "");
        auto visit = [&](const char* id, const char* title, std::optional<std::pair<const char*, const char*>> property) {
            Json record = Json::object({{"id", id}, {"title", title}, {"status", "IN_PROGRESS"},
                                        {"assessments", Json::array()}, {"entries", Json::array()}});
            // A visit without a property leaves the key out altogether. The empty name used for
            // p-blank further down is a different case: that visit does lie on a property, only on
            // one without a name.
            if (property) record["property"] = Json::object({{"id", property->first}, {"name", property->second}});
            visits->add(record);
        };
        visit("v-quay-1", "Quay roof", std::pair{"p-quay", "Quay Apartments"});
        visit("v-quay-2", "Quay stairwell", std::pair{"p-quay", "Quay Apartments"});
        visit("v-blank", "Blank lot", std::pair{"p-blank", ""});
        visit("v-none", "Without a property", std::nullopt);
    }
    bool ticked(std::string_view name) { return static_cast<Gtk::CheckButton&>(named(name)).get_active(); }
    // Clicks a row once the list has built it and the form stopped moving; it changes its tick.
    void tick(const std::string& name) {
        ASSERT_TRUE(pumpUntil([&] { return shows(name); })) << name;
        testing_support::pumpUntilIdle();
        auto& row = static_cast<Gtk::CheckButton&>(named(name));
        const bool was = row.get_active();
        testing_support::click(row);
        EXPECT_NE(row.get_active(), was) << name;
    }
    // Lists the users in the order of the share requests. Refused requests are included, so a user
    // who was tried twice appears twice; this is what the retry test relies on.
    std::vector<std::string> shared(const std::string& assessmentId) {
        std::vector<std::string> users;
        for (const auto& request : requests("POST", "/go-api/assessments/" + assessmentId + "/user-roles")) {
            const Json body = Json::parse(request.body);
            EXPECT_EQ(body["role"], "ADMIN");
            users.push_back(body["user"]["id"].get<std::string>());
        }
        return users;
    }
    // Gives an empty string while the warning is not on screen, without scrolling to a widget that
    // may not be there.
    std::string warningShown() { return shows("inspection_attach_warning") ? labelText("inspection_attach_warning") : ""; }
};

// The members section is in exactly one of four states, and in none of them may it hold up the
// creation. A company whose only member is the signed-in user counts as empty, as nobody is left
// to share with.
TEST_F(AssessmentTeamDialogTest, TheMembersShowWhileLoadingOnFailureAndWhenNoOneIsLeftToShareWith) {
    struct Case {
        const char* what;
        Reply reply;
        const char* shown;
        std::string text;
        // Defaults to an empty text, which is found in any string, so only the failing case really
        // tests for the server's message.
        std::string inText = "";
    };
    const std::vector<Case> cases = {
        {"held", Reply::never(), "assessment_team_loading", ""},
        {"failing", Reply::json(400, Json::object({{"message", "members down"}})), "assessment_team_error_text",
         "Unable to load company users: ", "members down"},
        {"empty", Reply::json(200, memberRoles({})), "assessment_team_empty_text",
         "No company users available to share with."},
        {"only the signed-in user", Reply::json(200, memberRoles({R"({"id":"u1","email":"ann@example.com"})"})),
         "assessment_team_empty_text", "No company users available to share with."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the dialog opens, since the members are read while it loads.
        membersReply = c.reply;
        open(AssessmentCreationContext::standalone());
        EXPECT_EQ(labelText("assessment_team_heading"), "Share with Team");
        EXPECT_EQ(labelText("assessment_team_about"),
                  "Optionally give company users admin access after this assessment is created.");
        ASSERT_TRUE(pumpUntil([&] { return shows(c.shown); }));
        if (!c.text.empty()) {
            EXPECT_EQ(labelText(c.shown).rfind(c.text, 0), 0u) << labelText(c.shown);
            EXPECT_NE(labelText(c.shown).find(c.inText), std::string::npos) << labelText(c.shown);
        }
        for (const char* other : {"assessment_team_loading", "assessment_team_error_text", "assessment_team_empty_text",
                                  "assessment_team_scroller"}) {
            // Compares the letters through a string view; comparing the two pointers would depend
            // on whether equal literals share their storage.
            if (std::string_view(other) != c.shown) EXPECT_FALSE(shows(other)) << other;
        }
        // A failed member load costs only the sharing.
        press();
        EXPECT_TRUE(pumpUntil([&] { return closed(); }));
        EXPECT_TRUE(shared("new-1").empty());
        // Drops the finished future, so that closed() is false again until the next dialog has
        // been opened.
        answer.reset();
    }
}

// The list is sorted by e-mail in plain character order: the empty one of u3 comes first, then
// "Zed", then "mere", because capitals sort before small letters. The signed-in user is left out,
// and only ticks still set at the press lead to a share.
TEST_F(AssessmentTeamDialogTest, RowsOfferEveryoneButTheSignedInUserAndTheCreateSharesWithThoseStillTicked) {
    open(AssessmentCreationContext::standalone());
    ASSERT_TRUE(pumpUntil([&] { return shows("assessment_team_scroller"); }));
    auto& team = static_cast<AssessmentTeamSection&>(named("assessment_team_section"));
    std::vector<std::string> order;
    for (const auto& user : team.users()) order.push_back(user->id);
    EXPECT_EQ(order, (std::vector<std::string>{"u3", "u4", "u2"})) << "no e-mail first, then upper before lower case";
    struct Row {
        const char* id;
        const char* title;
        const char* subtitle;
        const char* letter;
    };
    // Each row shows the name, the e-mail as a subtitle and a capital initial. The accented name
    // checks that the initial is formed from a whole character: its first byte alone would not be
    // valid text.
    for (const Row& row : {Row{"u3", "Tom", "", "T"}, Row{"u4", "\u00e9mile", "Zed@example.test", "\u00c9"},
                           Row{"u2", "Mere Walker", "mere@example.test", "M"}}) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(labelText(std::string("assessment_team_user_title_") + row.id), row.title);
        EXPECT_EQ(labelText(std::string("assessment_team_user_subtitle_") + row.id), row.subtitle);
        EXPECT_FALSE(ticked(std::string("assessment_team_user_") + row.id));
    }
    EXPECT_FALSE(findByName(window, "assessment_team_user_u1")) << "the signed-in user is never offered";
    EXPECT_LE(named("assessment_team_scroller").get_allocated_height(), 222);

    tick("assessment_team_user_u2");
    tick("assessment_team_user_u3");
    // Ticks, then unticks u2, so that the share list is tested for following the current state and
    // not for collecting every click.
    tick("assessment_team_user_u2");
    EXPECT_FALSE(ticked("assessment_team_user_u2"));
    EXPECT_TRUE(ticked("assessment_team_user_u3"));
    ASSERT_EQ(dialogOrNull()->selectedShareUsers().size(), 1u);
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(shared("new-1"), (std::vector<std::string>{"u3"}));
    const auto created = settle(*answer);
    ASSERT_EQ(created->userRoles.size(), 1u) << "the returned role is on the assessment";
    EXPECT_EQ(created->userRoles[0]->user->id, "u3");
}

// Ticking a visit is a hint at the property, used only while none is chosen. Once one is set, by a
// visit or by the user, no later tick or untick replaces it; visits on differing properties bring
// a warning instead.
TEST_F(AssessmentTeamDialogTest, VisitsOnOnePropertyPickItOnceAndNothingElseReplacesOrPicksOne) {
    open(AssessmentCreationContext::standalone());
    EXPECT_EQ(labelText("inspection_attach_title"), "Attach site visits");
    auto loads = defaultsLoads();
    tick("attach-inspection-v-quay-1");
    // The second visit lies on the same property, so it must neither fill the fields again nor
    // start another load of defaults. The count below allows one in total.
    tick("attach-inspection-v-quay-2");
    ASSERT_NE(dialogOrNull()->selectedProperty(), nullptr);
    EXPECT_EQ(dialogOrNull()->selectedProperty()->name, "Quay Apartments") << "the first of the id in the list";
    EXPECT_EQ(entryText("property_name_entry"), "Quay Apartments");
    EXPECT_EQ(entryText("address_field_entry"), "12 Quay Street");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(defaultsLoads(), loads + 1);
    EXPECT_EQ(dialogOrNull()->inspectionIds(), (std::vector<std::string>{"v-quay-1", "v-quay-2"}));
    EXPECT_EQ(warningShown(), "");
    // Unticking them all keeps the property; a visit elsewhere does not replace it but warns.
    tick("attach-inspection-v-quay-1");
    tick("attach-inspection-v-quay-2");
    EXPECT_TRUE(dialogOrNull()->inspectionIds().empty());
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-quay");
    tick("attach-inspection-v-blank");
    tick("attach-inspection-v-quay-1");
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-quay");
    EXPECT_EQ(warningShown(),
              "The chosen site visits are on different properties; the assessment takes the one you pick above.");
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    // The ids are sent in the order they were ticked, with v-blank first. Visits on another
    // property are attached as well: the warning informs but does not block.
    EXPECT_EQ(requests("POST", "/go-api/assessments/new-1/inspections/attach").at(0).body,
              R"({"recordIds":["v-blank","v-quay-1"]})");
    answer.reset();

    // Two properties: nothing picked. A visit without a property beside one on P: P, no warning.
    open(AssessmentCreationContext::standalone());
    tick("attach-inspection-v-quay-1");
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-quay");
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    open(AssessmentCreationContext::standalone());
    tick("attach-inspection-v-blank");
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-blank");
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    open(AssessmentCreationContext::standalone());
    // With the visit without a property ticked first, the one on p-quay that follows picks
    // nothing. There is no warning either, as only one property is involved. Adding v-blank brings
    // in a second property, and then the warning appears while the choice stays empty.
    tick("attach-inspection-v-none");
    tick("attach-inspection-v-quay-1");
    EXPECT_EQ(dialogOrNull()->selectedProperty(), nullptr);
    EXPECT_EQ(warningShown(), "");
    tick("attach-inspection-v-blank");
    EXPECT_EQ(dialogOrNull()->selectedProperty(), nullptr) << "P and another property";
    EXPECT_NE(warningShown(), "");
    tap(named("assessment_creation_close"));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));

    // A property chosen first is never replaced.
    auto beach = vondi::Property::fromJson(Json::object({{"id", "p-beach"}, {"name", "Beach House"}}));
    open(AssessmentCreationContext::forProperty(beach));
    tick("attach-inspection-v-quay-1");
    tick("attach-inspection-v-quay-2");
    EXPECT_EQ(dialogOrNull()->selectedProperty()->id, "p-beach");
    EXPECT_EQ(entryText("property_name_entry"), "Beach House");
}

// The visit names a property only by id and name, while the choice needs the entry of the loaded
// list. As long as that list is held back, ticking can select nothing and must leave the fields
// empty.
TEST_F(AssessmentTeamDialogTest, WhilePropertiesLoadTheVisitsPickNothing) {
    propertiesReply.reset();
    open(AssessmentCreationContext::standalone());
    tick("attach-inspection-v-quay-1");
    tick("attach-inspection-v-quay-2");
    EXPECT_EQ(dialogOrNull()->selectedProperty(), nullptr);
    EXPECT_EQ(entryText("property_name_entry"), "");
}

TEST_F(AssessmentTeamDialogTest, AFailedVisitListKeepsTheContextsVisitsAndAttachesThem) {
    visits->listBroken = true;
    // The id is not among the visits of the fake list, and that list fails anyway. It has to be
    // attached all the same, because the caller asked for it and the user has no row to tick it
    // again.
    open(AssessmentCreationContext::standalone({.inspectionRecordIds = {"sv-from-context"}}));
    // Through the client's retries of a server error.
    ASSERT_TRUE(pumpUntil([&] {
        // The clock moves inside the wait, so each check also lets the pause before the next retry
        // pass until the error is finally shown.
        clock->advance(std::chrono::seconds(1));
        return shows("inspection_attach_error");
    }));
    EXPECT_EQ(labelText("inspection_attach_error").rfind("Could not load site visits: ", 0), 0u);
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(requests("POST", "/go-api/assessments/new-1/inspections/attach").at(0).body,
              R"({"recordIds":["sv-from-context"]})");
}

// The visits are fixed when the creation starts, so their rows are disabled. The members are read
// only when the sharing begins, after the server has answered, so a tick made in between still
// counts.
TEST_F(AssessmentTeamDialogTest, WhileCreatingTheVisitRowsHoldStillAndTheMemberRowsStayUsable) {
    createReply = Reply::never();
    open(AssessmentCreationContext::standalone());
    tick("attach-inspection-v-none");
    press();
    ASSERT_TRUE(pumpUntil([&] { return creates().size() == 1; }));
    EXPECT_EQ(submitLabel(), "Creating...");
    EXPECT_FALSE(named("attach-inspection-v-quay-1").get_sensitive());
    // The helper refuses to click a disabled widget by throwing. The line before has already found
    // the same row, so the exception does not come from a failed lookup.
    EXPECT_THROW(testing_support::click(static_cast<Gtk::Button&>(named("attach-inspection-v-quay-1"))),
                 std::logic_error);
    EXPECT_FALSE(ticked("attach-inspection-v-quay-1"));
    EXPECT_EQ(dialogOrNull()->inspectionIds(), (std::vector<std::string>{"v-none"}));
    tick("assessment_team_user_u4");
    EXPECT_TRUE(ticked("assessment_team_user_u4"));
    backend.releasePending(Reply::json(200, Json::parse(R"({"id":"role-1","assessment":{"id":"new-1","name":"Made"}})")));
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(requests("POST", "/go-api/assessments/new-1/inspections/attach").at(0).body, R"({"recordIds":["v-none"]})");
    EXPECT_EQ(shared("new-1"), (std::vector<std::string>{"u4"})) << "a tick made meanwhile is shared";
}

// An edit saves first and shares afterwards. The ticked users who already hold a role are skipped,
// and after a refused share the retry saves again but asks only for the users still without one.
TEST_F(AssessmentTeamDialogTest, AnEditSharesWithTheTickedUsersAfterItsSaveAndARetrySharesOnlyTheRest) {
    auto assessment = vondi::Assessment::fromJson(Json::parse(R"({"id":"a1","name":"Roof",
        "userRoles":[{"id":"r-held","role":"ADMIN","user":{"id":"u4"}}]})"));
    // The reply carries no roles. Those on the finished record must therefore come from the shares
    // made by the dialog, as the last check shows.
    backend.on("PATCH", "/go-api/assessments/a1", Reply::json(200, Json::parse(R"({"id":"a1","name":"Roof"})")));
    refusedShares = {"u3"};
    open(AssessmentCreationContext::standalone(), assessment);
    EXPECT_FALSE(findByName(window, "inspection_attach_section")) << "no site visits on an edit";
    tick("assessment_team_user_u4");
    tick("assessment_team_user_u2");
    tick("assessment_team_user_u3");
    press();
    ASSERT_TRUE(pumpUntil([&] { return !banner().empty(); }));
    // The save itself went through, but the refused share is reported under the same heading, with
    // the server's message inside. The dialog stays open so that the user can try again.
    EXPECT_EQ(banner().rfind("Failed to update assessment: ", 0), 0u) << banner();
    EXPECT_NE(banner().find("share down"), std::string::npos) << banner();
    EXPECT_FALSE(closed());
    EXPECT_EQ(submitLabel(), "Save Changes");
    // A single PATCH, and the shares were sent after it: u2 was accepted, then u3 refused.
    EXPECT_EQ(requests("PATCH", "/go-api/assessments/a1").size(), 1u);
    EXPECT_EQ(shared("a1"), (std::vector<std::string>{"u2", "u3"})) << "u4 already holds a role";

    refusedShares.clear();
    press();
    EXPECT_TRUE(pumpUntil([&] { return closed(); }));
    EXPECT_EQ(requests("PATCH", "/go-api/assessments/a1").size(), 2u);
    // The list covers both presses. u2 got its role on the first and is not asked again, while u3
    // appears once for the refusal and once for the success.
    EXPECT_EQ(shared("a1"), (std::vector<std::string>{"u2", "u3", "u3"})) << "only the one still without a role";
    std::vector<std::string> holders;
    for (const auto& role : settle(*answer)->userRoles) holders.push_back(role->user->id);
    EXPECT_EQ(holders, (std::vector<std::string>{"u2", "u3"})) << "the saved record carries the roles given here";
}

}  // namespace
