// The contact field: its suggestions, picking, quick-create and status line.
#include "vondi_common/widgets/crm/finance_contact_picker_field.h"

#include "vondi_common/crm/contacts_controller.h"
#include "vondi_common/widgets/crm/tests/contacts_fixture.h"

#include <gtest/gtest.h>

using namespace vondi;
using namespace vondi::crm_testing;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::tap;
using testing_support::typeInto;

namespace {

class FinanceContactFieldTest : public ContactsTest {
protected:
    Glib::RefPtr<Gtk::EntryBuffer> text = Gtk::EntryBuffer::create();
    std::vector<std::optional<std::string>> changes;  // the uid of each onChanged call, none for none

    FinanceContactPickerField& open(std::optional<Contact> initial = std::nullopt) {
        auto& field = add(new FinanceContactPickerField(
            scope->ref(), text, true, std::move(initial),
            {.label = "Client",
             .noun = "client",
             .hint = "Search contacts or add a new client",
             .createCategory = ContactCategory::client,
             .name = "assessment_client"},
            [this](const std::optional<Contact>& contact) {
                changes.push_back(contact ? std::optional(contact->uid) : std::nullopt);
            }));
        EXPECT_TRUE(pumpUntil([&] { return requestCount("GET", "/go-api/marketing/contacts") > 0; }));
        testing_support::pumpUntilIdle();
        return field;
    }
    static std::vector<std::string> optionNames(const FinanceContactPickerField& field) {
        std::vector<std::string> names;
        for (const FinanceContactOption& option : field.options()) {
            names.push_back(option.contact ? option.contact->uid : "create:" + option.createName);
        }
        return names;
    }
    std::string status(FinanceContactPickerField& field) {
        auto* label = static_cast<Gtk::Label*>(findByName(field, "assessment_client_status"));
        return label->is_visible() ? std::string(label->get_text()) : std::string();
    }
    void clearText(FinanceContactPickerField& field) {
        field.entry().grab_focus();
        text->set_text("");
        testing_support::pumpUntilIdle();
    }
};

TEST_F(FinanceContactFieldTest, SuggestionsMatchEveryNamePartAndOfferCreationOnlyForANewName) {
    auto& field = open();
    EXPECT_EQ(field.entry().get_placeholder_text(), "Search contacts or add a new client");
    EXPECT_EQ(status(field), "");
    struct Case {
        const char* typed;
        std::vector<std::string> options;
    };
    const std::vector<Case> cases = {
        {"", {"c1", "c2", "c3", "c4", "c5"}},  // sorted by label: Acme, Bea, Carl, Delta Roofing, Eve
        {"quarry", {"c2", "create:quarry"}},  // company name only
        {"CARLSBERG", {"c3", "create:CARLSBERG"}},  // legal name only
        {"@delta", {"c4", "create:@delta"}},  // e-mail only
        {" acme ", {"c1"}},  // equals a display name
        {"delta roofing", {"c4"}},  // equals a company name
        {"Zed Ltd", {"create:Zed Ltd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clearText(field);
        if (*c.typed) typeInto(field.entry(), c.typed);
        EXPECT_EQ(optionNames(field), c.options);
        if (*c.typed) EXPECT_TRUE(field.suggestionsShown());
    }
    // The create row reads as a sentence, last; names are never markup.
    Gtk::Widget* create = findByName(field, "assessment_client_create_text");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(static_cast<Gtk::Label*>(create)->get_text(), "Add \"Zed Ltd\" as a new client");
    clearText(field);
    typeInto(field.entry(), "bea");
    Gtk::Widget* bea = findByName(field, "assessment_client_option_c2");
    ASSERT_NE(bea, nullptr);
    auto* first = static_cast<Gtk::Label*>(findByName(*bea, "assessment_client_option_label"));
    EXPECT_EQ(first->get_text(), "Bea <b>Stone</b>");
    EXPECT_FALSE(first->get_use_markup());
    EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*bea, "assessment_client_option_detail"))->get_text(),
              "Quarry Works");
    EXPECT_TRUE(changes.empty()) << "free text is never reported";
}

TEST_F(FinanceContactFieldTest, APickWritesTheLabelAndAnEditAwayReportsNoneOnce) {
    auto& field = open();
    typeInto(field.entry(), "quarry");
    EXPECT_EQ(field.validate(), "Pick a client from the suggestions, or add a new one");
    EXPECT_TRUE(findByName(field, "assessment_client_error")->is_visible());
    tap(*findByName(field, "assessment_client_option_c2"));
    EXPECT_EQ(text->get_text(), "Bea <b>Stone</b>");
    ASSERT_TRUE(field.selected());
    EXPECT_EQ(field.selected()->uid, "c2");
    EXPECT_EQ(changes, (std::vector<std::optional<std::string>>{"c2"}));
    EXPECT_FALSE(findByName(field, "assessment_client_error")->is_visible()) << "the pick satisfies the form";
    EXPECT_EQ(field.validate(), std::nullopt);

    typeInto(field.entry(), "x");
    typeInto(field.entry(), "y");
    EXPECT_EQ(changes, (std::vector<std::optional<std::string>>{"c2", std::nullopt}));
    EXPECT_FALSE(field.selected());
    EXPECT_EQ(field.validate(), "Pick a client from the suggestions, or add a new one");
    clearText(field);
    EXPECT_EQ(field.validate(), std::nullopt) << "the field is not required";

    // An initial contact is shown by its label (company name for a blank display name).
    text->set_text("");
    auto& delta = add(new FinanceContactPickerField(scope->ref(), Gtk::EntryBuffer::create(), false,
                                                   Contact::fromJson(fiveContacts()[4]),
                                                   {.label = "Client", .noun = "client", .name = "other_client"},
                                                   nullptr));
    EXPECT_EQ(delta.entry().get_text(), "Delta Roofing");
    EXPECT_FALSE(delta.entry().is_sensitive());
}

TEST_F(FinanceContactFieldTest, UpAndDownMoveTheHighlightThatSubmitPicks) {
    auto& field = open();
    field.entry().grab_focus();
    typeInto(field.entry(), "zed");
    ASSERT_EQ(optionNames(field), (std::vector<std::string>{"c5", "create:zed"}));
    ASSERT_TRUE(field.suggestionsShown());
    auto driver = testing_support::InputDriver::of(field);
    driver.key(GDK_KEY_Down);
    EXPECT_EQ(field.highlighted(), 1u);
    driver.key(GDK_KEY_Down);
    EXPECT_EQ(field.highlighted(), 0u) << "wraps to the first";
    driver.key(GDK_KEY_Up);
    EXPECT_EQ(field.highlighted(), 1u);
    driver.key(GDK_KEY_Up);
    driver.key(GDK_KEY_Return);
    ASSERT_TRUE(field.selected());
    EXPECT_EQ(field.selected()->uid, "c5");
    EXPECT_EQ(requestCount("POST", "/go-api/marketing/contacts"), 0u);

    clearText(field);
    typeInto(field.entry(), "a");
    ASSERT_GE(field.options().size(), 3u);
    EXPECT_EQ(field.highlighted(), 0u) << "a new text starts at the first";
    driver.key(GDK_KEY_Down);
    driver.key(GDK_KEY_Down);
    const std::string third = field.options()[2].contact->uid;
    driver.key(GDK_KEY_Return);
    ASSERT_TRUE(field.selected());
    EXPECT_EQ(field.selected()->uid, third);
}

TEST_F(FinanceContactFieldTest, QuickCreateSendsOnePostSelectsTheNewContactAndReloads) {
    holdCreate = true;
    auto& field = open();
    typeInto(field.entry(), "Zed Ltd");
    auto driver = testing_support::InputDriver::of(field);
    const auto where = driver.at(*findByName(field, "assessment_client_create"));
    driver.click(where);
    driver.click(where);
    field.entry().activate();
    ASSERT_TRUE(pumpUntil([&] { return requestCount("POST", "/go-api/marketing/contacts") == 1; }));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(field.creating());
    EXPECT_FALSE(field.entry().is_sensitive());
    EXPECT_TRUE(findByName(field, "assessment_client_spinner")->is_visible());
    EXPECT_EQ(status(field), "Adding \"Zed Ltd\" to your contacts as a client…");
    EXPECT_EQ(Json::parse(requests("POST", "/go-api/marketing/contacts")[0].body).dump(),
              Json::object({{"displayName", "Zed Ltd"}, {"category", "CLIENT"}}).dump());

    const std::size_t loads = requestCount("GET", "/go-api/marketing/contacts");
    ASSERT_TRUE(backend.releaseOldestPending(createReply(requests("POST", "/go-api/marketing/contacts")[0])));
    ASSERT_TRUE(pumpUntil([&] { return !field.creating(); }));
    ASSERT_TRUE(field.selected());
    EXPECT_EQ(field.selected()->uid, "new-1");
    EXPECT_EQ(text->get_text(), "Zed Ltd");
    EXPECT_EQ(changes, (std::vector<std::optional<std::string>>{"new-1"}));
    EXPECT_TRUE(field.entry().is_sensitive());
    EXPECT_EQ(status(field), "");
    EXPECT_TRUE(record("Quick-created client contact \"Zed Ltd\""));
    ASSERT_TRUE(pumpUntil([&] { return requestCount("GET", "/go-api/marketing/contacts") == loads + 1; }));
    EXPECT_EQ(requestCount("POST", "/go-api/marketing/contacts"), 1u);
    testing_support::pumpUntilIdle();
    clearText(field);
    typeInto(field.entry(), "zed ltd");
    EXPECT_EQ(optionNames(field), (std::vector<std::string>{"new-1"})) << "the reloaded list has it";
}

TEST_F(FinanceContactFieldTest, AFailedCreateShowsTheErrorAndKeepsTheText) {
    createStatus = 500;
    auto& field = open();
    typeInto(field.entry(), "Zed Ltd");
    tap(*findByName(field, "assessment_client_create"));
    ASSERT_TRUE(pumpUntil([&] { return !toastTexts().empty(); }));
    const std::string toast = toastTexts()[0];
    EXPECT_EQ(toast.rfind("Could not create contact: ", 0), 0u) << toast;
    EXPECT_GT(toast.size(), std::string("Could not create contact: ").size());
    EXPECT_TRUE(loggedStartingWith("Failed to quick-create client contact: "));
    EXPECT_EQ(text->get_text(), "Zed Ltd");
    EXPECT_FALSE(field.creating());
    EXPECT_TRUE(field.entry().is_sensitive());
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(field.validate(), "Pick a client from the suggestions, or add a new one");
}

TEST_F(FinanceContactFieldTest, ABlankNameFailsBeforeAnyRequest) {
    auto controller = container->read(contactsControllerProvider.notifier());
    const std::string failure = failureOf(controller->create(Json::object({{"displayName", "  "}, {"category", "CLIENT"}})));
    EXPECT_NE(failure.find("displayName is required"), std::string::npos) << failure;
    EXPECT_EQ(requestCount("POST", "/go-api/marketing/contacts"), 0u);
}

TEST_F(FinanceContactFieldTest, TheStatusLineTellsOfAFailedOrEmptyListAndRetries) {
    struct Case {
        const char* what;
        int status;
        Json page;
        std::string shown;  // the status line's start
    };
    const std::vector<Case> cases = {
        {"server error", 500, Json::array(), "Could not load contacts: "},
        {"items not a list", 200, Json("x"), "Could not load contacts: "},
        {"a category of the wrong type", 200, Json::array({Json::object({{"uid", "c9"}, {"category", 5}})}),
         "Could not load contacts: "},
        {"no contacts", 200, Json::array(),
         "No contacts yet — type a name and add it to your contacts from the suggestions."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (Gtk::Widget* child : content.get_children()) content.remove(*child);
        testing_support::pumpUntilIdle();
        listStatus = c.status;
        contacts = c.page;
        text = Gtk::EntryBuffer::create();
        auto& field = open();
        ASSERT_TRUE(settleUntil([&] { return !status(field).empty(); }));
        EXPECT_EQ(status(field).rfind(c.shown, 0), 0u) << status(field);
        const bool failed = c.shown.starts_with("Could not");
        EXPECT_EQ(findByName(field, "assessment_client_retry")->is_visible(), failed);
        if (!failed) continue;
        EXPECT_GT(status(field).size(), c.shown.size()) << "the error is named";
        listStatus = 200;
        contacts = fiveContacts();
        const std::size_t failedLoads = requestCount("GET", "/go-api/marketing/contacts");
        tap(*findByName(field, "assessment_client_retry"));
        ASSERT_TRUE(pumpUntil([&] { return status(field).empty(); }));
        EXPECT_EQ(requestCount("GET", "/go-api/marketing/contacts"), failedLoads + 1);
        typeInto(field.entry(), "acme");
        EXPECT_EQ(optionNames(field), (std::vector<std::string>{"c1"}));
    }
}

}  // namespace
