// The address search field and the property type choice under Xvfb, against
// a loopback backend on the virtual clock.
#include "app/screens/properties/components/address_suggestions_list.h"
#include "app/screens/properties/components/address_text_field.h"
#include "app/screens/properties/components/property_type_selector.h"
#include "app/services/providers/go_api_controller.h"

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/address.h"
#include "vondi_common/platform_api/go_api_service_provider.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>


using namespace quillory;
using namespace std::chrono_literals;
using vondi::Json;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::tap;
using testing_support::typeInto;

namespace {

const char* kSearchPath = "/go-api/addresses/search";

Json addresses(std::vector<Json> found) {
    Json list = Json::array();
    for (auto& a : found) list.push_back(std::move(a));
    return Json::object({{"addresses", list}});
}

const Json quay = Json::object({{"id", "a-nz"}, {"fullAddress", "12 Quay Street, Auckland 1010"}, {"country", "NZ"}});
const Json queen = Json::object(
    {{"id", "a-us"}, {"displayAddress", "12 Queen St, Springfield"}, {"country", "US"}, {"building", "Queen Tower"}});

class PropertyComponentsTest : public vondi::session_testing::SessionTest {
protected:
    Gtk::Window window;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<engine::ListenerScope> scope;
    // Every search fails with this when set; else it finds the two addresses.
    std::optional<Reply> failure;
    bool hold = false;
    std::vector<std::optional<vondi::Address>> handed;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        backend.on("GET", kSearchPath, [this](const LoggedRequest&) {
            if (hold) return Reply::never();
            if (failure) return *failure;
            return Reply::json(200, addresses({quay, queen}));
        });
        signIn(account("cognito-ann", "ann@example.com"));
        scope = std::make_unique<engine::ListenerScope>(*container);
        window.set_default_size(600, 500);
        window.add(content);
        window.show_all();
    }
    void TearDown() override {
        for (Gtk::Widget* child : content.get_children()) content.remove(*child);
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }

    AddressTextField& field() {
        auto controller = Gtk::EntryBuffer::create();
        auto* made = Gtk::manage(new AddressTextField(
            scope->ref(), controller, "Address", "Search for address", "location_on", true,
            [this](const std::optional<vondi::Address>& address) { handed.push_back(address); }));
        content.pack_start(*made, false, false);
        made->show_all();
        testing_support::pumpUntilIdle();
        return *made;
    }
    std::vector<LoggedRequest> searches() const { return backend.requestsTo("GET", kSearchPath); }
    void advance(engine::Duration by) {
        clock->advance(by);
        testing_support::pumpUntilIdle();
    }
    std::vector<std::string> shownTexts(AddressTextField& f) {
        std::vector<std::string> texts;
        if (!f.suggestionsShown()) return texts;
        for (Gtk::Widget* row : findAllByName(f, "address_suggestion")) {
            texts.push_back(static_cast<Gtk::Label*>(findByName(*row, "address_suggestion_title"))->get_text());
        }
        return texts;
    }
};

TEST_F(PropertyComponentsTest, SearchesTheTrimmedQueryHalfASecondAfterTheLastKeystroke) {
    AddressTextField& f = field();
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(f, "address_field_label"))->get_text(), "Address");
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(f, "address_field_required"))->get_text(), " *");
    EXPECT_EQ(f.entry().get_placeholder_text(), "Search for address");

    f.entry().get_buffer()->set_text("14 Pre-filled Road");
    advance(2s);
    EXPECT_TRUE(searches().empty()) << "a text the owner fills in is not searched";
    f.entry().get_buffer()->set_text("");

    typeInto(f.entry(), "12 ");
    advance(2s);
    EXPECT_TRUE(searches().empty()) << "two characters are not searched";

    typeInto(f.entry(), "Q");
    advance(499ms);
    EXPECT_TRUE(searches().empty());
    advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));
    ASSERT_EQ(searches().size(), 1u);
    EXPECT_EQ(searches()[0].queryValue("q"), std::optional<std::string>("12 Q"));
    EXPECT_EQ(shownTexts(f), (std::vector<std::string>{"12 Quay Street, Auckland 1010", "12 Queen St, Springfield"}));
    for (const char* level : {"debug", "info", "warn", "error"}) {
        for (const Json& line : records(level)) {
            EXPECT_EQ(line.dump().find("12 Q"), std::string::npos) << line.dump();
            EXPECT_EQ(line.dump().find("12%20Q"), std::string::npos) << line.dump();
        }
    }

    // Each keystroke starts the wait again.
    typeInto(f.entry(), "u");
    advance(300ms);
    typeInto(f.entry(), "a");
    advance(300ms);
    EXPECT_EQ(searches().size(), 1u);
    advance(200ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 2; }));
    EXPECT_EQ(searches()[1].queryValue("q"), std::optional<std::string>("12 Qua"));
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));

    // Leaving the field puts the list away.
    auto* other = Gtk::manage(new Gtk::Entry());
    content.pack_start(*other, false, false);
    other->show();
    other->grab_focus();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(f.suggestionsShown());
}

// A search still waiting or under way when the user moves on opens no list under
// a field that no longer has the focus.
TEST_F(PropertyComponentsTest, AReplyAfterTheUserLeftTheFieldOpensNoList) {
    AddressTextField& f = field();
    auto* other = Gtk::manage(new Gtk::Entry());
    content.pack_start(*other, false, false);
    other->show();
    const auto completed = [&] {
        std::size_t count = 0;
        for (const Json& line : records("info")) {
            if (line.dump().find("Address search completed successfully") != std::string::npos) ++count;
        }
        return count;
    };

    typeInto(f.entry(), "12 Q");
    advance(100ms);
    other->grab_focus();
    advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return completed() == searches().size(); }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(f.suggestionsShown()) << "left while the search waited";

    hold = true;
    f.entry().grab_focus();
    f.entry().set_position(-1);
    typeInto(f.entry(), "u");
    const std::size_t sent = searches().size();
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == sent + 1; }));
    other->grab_focus();
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest&) { return true; },
                                             Reply::json(200, addresses({quay}))));
    ASSERT_TRUE(pumpUntil([&] { return completed() == sent + 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(f.suggestionsShown()) << "left while the search ran";
}

// In a dialog that Escape closes, the first Escape puts the list away and keeps what was typed.
TEST_F(PropertyComponentsTest, EscapeClosesTheOpenListBeforeTheDialogAroundTheField) {
    Gtk::Window host;
    engine::ui::OverlayLayer layer;
    Gtk::Button below("below");
    layer.setContent(below);
    host.set_default_size(600, 500);
    host.add(layer);
    host.show_all();
    auto* f = Gtk::manage(new AddressTextField(scope->ref(), Gtk::EntryBuffer::create(), "Address",
                                               "Search for address", "location_on", false, nullptr));
    f->show_all();
    int dismissed = 0;
    layer.openEntry(below, *f, {.name = "sheet"}, [&] { ++dismissed; });
    testing_support::pumpUntilIdle();
    typeInto(f->entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return f->suggestionsShown(); }));

    auto input = testing_support::InputDriver::of(f->entry());
    input.key(GDK_KEY_Escape);
    ASSERT_EQ(layer.openDialogs(), 1u);  // else the field goes on the next idle turn
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(f->suggestionsShown());
    EXPECT_EQ(f->entry().get_text(), "12 Q");

    input.key(GDK_KEY_Escape);
    EXPECT_EQ(layer.openDialogs(), 0u);
    EXPECT_EQ(dismissed, 1);
    testing_support::pumpUntilIdle();
}

TEST_F(PropertyComponentsTest, ChoosingHandsTheAddressOverAndEditingAwayHandsNone) {
    AddressTextField& f = field();
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));

    tap(*findAllByName(f, "address_suggestion").at(1));
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_TRUE(handed[0]);
    EXPECT_EQ(handed[0]->id, "a-us");
    EXPECT_EQ(handed[0]->building, std::optional<std::string>("Queen Tower"));
    EXPECT_EQ(f.entry().get_text(), "12 Queen St, Springfield");
    EXPECT_FALSE(f.suggestionsShown());
    EXPECT_FALSE(f.entry().is_focus()) << "the choice lets the focus go";
    EXPECT_TRUE(findByName(f, "address_field_check")->get_visible());
    f.entry().grab_focus();
    advance(1s);
    EXPECT_EQ(searches().size(), 1u) << "writing the choice starts no search";

    f.entry().set_position(-1);
    typeInto(f.entry(), "x");
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_FALSE(handed[1]);
    typeInto(f.entry(), "y");
    EXPECT_EQ(handed.size(), 2u) << "none is handed once";
}

// An owner that writes the field while it takes the choice gets the chosen text back after the next frame.
TEST_F(PropertyComponentsTest, TheChosenTextComesBackAfterAnOwnerWritesOverIt) {
    auto controller = Gtk::EntryBuffer::create();
    int calls = 0;
    auto* f = Gtk::manage(new AddressTextField(scope->ref(), controller, "Address", "", "location_on", false,
                                               [&](const std::optional<vondi::Address>&) {
                                                   ++calls;
                                                   controller->set_text("12 Quay");
                                               }));
    content.pack_start(*f, false, false);
    f->show_all();
    testing_support::pumpUntilIdle();
    typeInto(f->entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return f->suggestionsShown(); }));
    tap(*findAllByName(*f, "address_suggestion").at(0));
    f->queue_draw();
    ASSERT_TRUE(pumpUntil([&] { return f->entry().get_text() == "12 Quay Street, Auckland 1010"; }));
    EXPECT_TRUE(f->hasChosenAddress());
    EXPECT_EQ(calls, 1);
    advance(1s);
    EXPECT_EQ(searches().size(), 1u);
}

TEST_F(PropertyComponentsTest, AnOlderReplyThatComesAfterANewerOneIsDropped) {
    AddressTextField& f = field();
    hold = true;
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 1; }));
    typeInto(f.entry(), "u");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 2; }));

    const auto query = [](const char* q) {
        return [q](const LoggedRequest& r) { return r.queryValue("q") == std::optional<std::string>(q); };
    };
    ASSERT_TRUE(backend.releaseOldestPending(query("12 Qu"), Reply::json(200, addresses({queen}))));
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));
    ASSERT_TRUE(backend.releaseOldestPending(query("12 Q"), Reply::json(200, addresses({quay}))));
    // Both searches have completed once the service has logged the second.
    const auto completed = [&] {
        int count = 0;
        for (const Json& line : records("info")) {
            if (line.dump().find("Address search completed successfully") != std::string::npos) ++count;
        }
        return count;
    };
    ASSERT_TRUE(pumpUntil([&] { return completed() == 2; }));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shownTexts(f), (std::vector<std::string>{"12 Queen St, Springfield"}));
}

TEST_F(PropertyComponentsTest, AFailedSearchEmptiesTheListWithoutAMessage) {
    AddressTextField& f = field();
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));

    failure = Reply::json(500, Json::object({{"error", "search is down"}}));
    typeInto(f.entry(), "u");
    advance(500ms);
    // The client's retries of the 500 run on virtual time.
    for (int i = 0; i < 120 && f.suggestionsShown(); ++i) {
        pumpUntil([&] { return !f.suggestionsShown(); }, 20ms);
        advance(1s);
    }
    EXPECT_FALSE(f.suggestionsShown());
    EXPECT_TRUE(f.suggestions().empty());
    EXPECT_EQ(testing_support::findLabelByText(window, "search is down"), nullptr);
    EXPECT_TRUE(handed.empty());
    EXPECT_TRUE(container->read(goApiControllerProvider.notifier())->state().error) << "the controller keeps why";
}

TEST_F(PropertyComponentsTest, TheEndOfTheFieldShowsTheSearchThenTheChoice) {
    AddressTextField& f = field();
    auto visible = [&](const char* name) { return findByName(f, name)->get_visible(); };
    EXPECT_FALSE(visible("address_field_spinner"));
    EXPECT_FALSE(visible("address_field_check"));

    hold = true;
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 1; }));
    EXPECT_TRUE(f.searching());
    EXPECT_TRUE(visible("address_field_spinner"));
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest&) { return true; },
                                             Reply::json(200, addresses({quay, queen}))));
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));
    EXPECT_FALSE(visible("address_field_spinner"));

    // The display address is written when the address has no full one; typing it again keeps the choice.
    tap(*findAllByName(f, "address_suggestion").at(1));
    EXPECT_TRUE(visible("address_field_check"));
    ASSERT_EQ(handed.size(), 1u);
    f.entry().grab_focus();
    f.entry().get_buffer()->set_text(" 12 Queen St, Springfield ");
    EXPECT_TRUE(visible("address_field_check")) << "blanks at the ends still name the chosen address";
    EXPECT_EQ(handed.size(), 1u);

    // One character changed: the check goes, none is handed once, and a new search starts.
    hold = false;
    f.entry().get_buffer()->set_text("12 Queen St, Springfiel");
    EXPECT_FALSE(visible("address_field_check"));
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_FALSE(handed[1]);
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 2; }));
    EXPECT_EQ(searches()[1].queryValue("q"), std::optional<std::string>("12 Queen St, Springfiel"));
}

TEST_F(PropertyComponentsTest, EmptyingTheFieldClosesTheListAtOnceAndTwoCharactersLeaveItOpen) {
    AddressTextField& f = field();
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return f.suggestionsShown(); }));

    f.entry().get_buffer()->set_text("12");
    EXPECT_TRUE(f.suggestionsShown()) << "one or two characters leave a shown list as it is";
    f.entry().get_buffer()->set_text("");
    EXPECT_FALSE(f.suggestionsShown());
    EXPECT_TRUE(f.suggestions().empty());
    advance(2s);
    EXPECT_EQ(searches().size(), 1u);
}

TEST_F(PropertyComponentsTest, TheListShowsTheSearchNoMatchOrTheAddressesLines) {
    const auto address = [](std::optional<std::string> display, std::optional<std::string> full) {
        vondi::Address a;
        a.displayAddress = std::move(display);
        a.fullAddress = std::move(full);
        return a;
    };
    using Lines = AddressSuggestionLines;
    EXPECT_EQ(addressSuggestionLines(address("12 Quay St", "12 Quay Street, Auckland 1010")),
              (Lines{"12 Quay St", "12 Quay Street, Auckland 1010"}));
    EXPECT_EQ(addressSuggestionLines(address(std::nullopt, "12 Quay Street")), (Lines{"12 Quay Street", std::nullopt}))
        << "the full address once";
    EXPECT_EQ(addressSuggestionLines(address("12 Quay St", "12 Quay St")), (Lines{"12 Quay St", std::nullopt}));
    EXPECT_EQ(addressSuggestionLines(address("12 Quay St", std::nullopt)), (Lines{"12 Quay St", std::nullopt}));
    EXPECT_EQ(addressSuggestionLines(address(std::nullopt, std::nullopt)), (Lines{"Unknown Address", std::nullopt}));

    // What the open list holds as the search and its result change.
    Gtk::Button anchor("anchor");
    content.pack_start(anchor, false, false);
    anchor.show();
    ASSERT_TRUE(pumpUntil([&] { return anchor.get_allocated_width() > 1; }));
    std::vector<std::size_t> chosen;
    AddressSuggestionsList list(anchor, [&](std::size_t index) { chosen.push_back(index); });
    auto& panel = list.popover();
    auto shownChild = [&] {
        auto* stack = static_cast<Gtk::Stack*>(static_cast<Gtk::Bin&>(panel).get_child());
        return stack->get_visible_child()->get_name();
    };
    list.open();
    EXPECT_TRUE(list.isOpen());
    EXPECT_EQ(shownChild(), "address_suggestions_empty");
    EXPECT_NE(testing_support::findLabelByText(panel, "No addresses found"), nullptr);
    list.setSearching(true);
    EXPECT_EQ(shownChild(), "address_suggestions_searching");
    list.setSuggestions({address("<b>12</b> Quay St", "12 Quay Street, Auckland 1010")});
    EXPECT_EQ(shownChild(), "address_suggestions_searching") << "the spinner stays while the search runs";
    list.setSearching(false);
    ASSERT_EQ(findAllByName(panel, "address_suggestion").size(), 1u);
    auto* title = static_cast<Gtk::Label*>(findByName(panel, "address_suggestion_title"));
    EXPECT_EQ(title->get_text(), "<b>12</b> Quay St") << "an address is plain text";
    tap(*findByName(panel, "address_suggestion"));
    EXPECT_EQ(chosen, std::vector<std::size_t>{0});
    int width = 0, height = 0;
    panel.get_size_request(width, height);
    const Gtk::Border margin = panel.get_style_context()->get_margin(panel.get_state_flags());
    EXPECT_EQ(width - margin.get_left() - margin.get_right(), anchor.get_allocated_width()) << "as wide as the field";

    // Nothing floats under an anchor that leaves the screen.
    anchor.hide();
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(list.isOpen());
}

TEST_F(PropertyComponentsTest, TheControllerKeepsTheFailureTextAndTheAddressesFound) {
    auto controller = container->read(goApiControllerProvider.notifier());
    std::shared_ptr<vondi::GoApiService> service = settle(container->read(vondi::goApiServiceProvider.future()));
    EXPECT_EQ(service, settle(container->read(vondi::goApiServiceProvider.future())))
        << "one service for the container";
    controller = container->read(goApiControllerProvider.notifier());
    ASSERT_TRUE(controller->hasService()) << "rebuilt once the service is ready";

    auto found = settle(controller->searchAddresses("12 Q"));
    EXPECT_EQ(found.size(), 2u);
    ASSERT_TRUE(controller->state().addresses);
    EXPECT_EQ(controller->state().addresses->size(), 2u);
    EXPECT_FALSE(controller->state().error);

    failure = Reply::json(404, Json::object({{"error", "no such place"}}));
    EXPECT_NE(failureOf(controller->searchAddresses("12 Qx")), "<no failure>");
    ASSERT_TRUE(controller->state().error);
    EXPECT_FALSE(controller->state().error->empty());
    ASSERT_TRUE(controller->state().addresses) << "the last addresses are kept";
    EXPECT_EQ(controller->state().addresses->size(), 2u);
}

TEST(GoApiControllerTest, WithoutAServiceTheSearchFindsNothingAndSaysWhy) {
    auto container = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {vondi::goApiServiceProvider.overrideWith([](engine::Ref&) {
            return engine::makeErrorFuture<std::shared_ptr<vondi::GoApiService>>(vondi::StateError("signed out"));
        })}});
    auto controller = container->read(goApiControllerProvider.notifier());
    testing_support::pumpUntilIdle();
    controller = container->read(goApiControllerProvider.notifier());
    EXPECT_FALSE(controller->hasService());
    auto found = testing_support::runUntilComplete(controller->searchAddresses("12 Q"));
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(controller->state().error, std::optional<std::string>("Go API service not available"));
}

// The field goes while its search is held: the late reply touches nothing.
TEST_F(PropertyComponentsTest, AFieldThatGoesWhileItsSearchRunsIsLeftAlone) {
    AddressTextField& f = field();
    hold = true;
    typeInto(f.entry(), "12 Q");
    advance(500ms);
    ASSERT_TRUE(pumpUntil([&] { return searches().size() == 1; }));
    content.remove(f);
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest&) { return true; },
                                             Reply::json(200, addresses({quay}))));
    testing_support::pumpUntilIdle();
    advance(1s);
    EXPECT_TRUE(handed.empty());
}

TEST_F(PropertyComponentsTest, TheTypeChoiceCallsBackAlsoForTheCurrentType) {
    std::vector<vondi::PropertyType> changes;
    auto* selector = Gtk::manage(new PropertyTypeSelector(scope->ref(), vondi::PropertyType::residential,
                                                          [&](vondi::PropertyType t) { changes.push_back(t); }));
    content.pack_start(*selector, false, false);
    selector->show_all();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*selector, "property_type_label"))->get_text(), "Property Type");
    for (const char* text : {"Residential", "Houses, apartments, condos", "Commercial", "Offices, stores, restaurants",
                             "Industrial", "Warehouses, factories"}) {
        EXPECT_NE(testing_support::findLabelByText(*selector, text), nullptr) << text;
    }
    auto& residential = *findByName(*selector, "property_type_residential");
    EXPECT_TRUE(residential.get_style_context()->has_class("selected"));

    tap(residential);
    tap(*findByName(*selector, "property_type_industrial"));
    EXPECT_EQ(changes, (std::vector<vondi::PropertyType>{vondi::PropertyType::residential,
                                                         vondi::PropertyType::industrial}));
    EXPECT_TRUE(residential.get_style_context()->has_class("selected")) << "the owner sets the new type";
    selector->setPropertyType(vondi::PropertyType::industrial);
    EXPECT_FALSE(residential.get_style_context()->has_class("selected"));
    EXPECT_TRUE(findByName(*selector, "property_type_industrial")->get_style_context()->has_class("selected"));
}

}  // namespace
