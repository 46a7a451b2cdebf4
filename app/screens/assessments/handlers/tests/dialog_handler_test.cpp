// The damage-item dialogs and actions of the screen, the authenticity and
// details dialogs, and progress dialogs of operations that overlap.
#include "handlers_fixture.h"

#include "engine/async/task_scope.h"

#include "vondi_common/widgets/currency_scope.h"

namespace handlers_testing {
namespace {

// Drives the handlers through real widgets against a scripted backend, with two damage items on
// photo p1 as shared ground. A test starts an operation, which returns a future, pumps the loop
// until the dialog is up, taps or types the answer, and settles the future. It then checks the
// requests logged by the backend, the toasts and the callback counts. Where a test must look at
// the middle of an operation, it scripts a reply that is held back, waits for the held request,
// and releases it by hand.
class DamageTest : public HandlersTest {
protected:
    // The order matters: the damage items are in place before the base class sets up and before
    // load() reads them. The replies scripted here are the successful defaults; a test that
    // scripts the same method and pattern again gets its own reply instead.
    void SetUp() override {
        damage["p1"] = {Json::object({{"id", "d1"}, {"name", "Crack"}, {"description", "Hairline crack"},
                                      {"damageType", "EXPANSION_CONTRACTION"}, {"damageCause", "WEARANDTEAR"},
                                      {"severity", "High"}, {"policyPayoutType", "GRADUAL"}}),
                        Json::object({{"id", "d2"}, {"name", "Stain"}, {"description", "Water stain"},
                                      {"damageType", "MOISTURE_WATER"}, {"severity", "Low"},
                                      {"policyPayoutType", "SUDDEN"}})};
        HandlersTest::SetUp();
        // Leaving the base SetUp early ends only that function, so this one has to check for the
        // window itself before it loads anything.
        if (!window) return;
        load();
        script("PATCH", "/go-api/damage-items/:id", Reply::json(200, Json::object({{"id", "d1"}})));
        script("DELETE", "/go-api/damage-items/:id", Reply::empty(204));
        script("POST", "/go-api/damage-items", Reply::json(200, Json::object({{"id", "d3"}})));
    }
    // Built afresh from the current state on each call. Tag order differs from list order:
    // tags()[0] stands for d2, the SUDDEN item, and tags()[1] for d1, the GRADUAL one, although d1
    // comes first in the list. Tests below rely on this when they pick a tag.
    std::vector<quillory::DamageTag> tags() { return quillory::DataConverter::convertToDamageTagList(state().damageItems); }
    // The form's name starts as "New Damage Item"; the description is a text view.
    void enterName(const std::string& name) {
        // Emptying the entry first makes the typed text the whole name; otherwise it would be
        // mixed with the starting text.
        static_cast<Gtk::Entry*>(find("damage_item_name"))->set_text("");
        testing_support::typeInto(*window, "damage_item_name", name);
    }
    // The form hands its answer over once its card has faded out.
    void confirmForm() {
        tap("damage_item_confirm");
        // Stepping the test clock gets past the fade without settling the operation, which matters
        // in tests whose server reply is held: there the future cannot finish yet.
        clock->advance(std::chrono::milliseconds(300));
    }
    void enterDescription(const std::string& description) {
        auto* view = dynamic_cast<Gtk::TextView*>(find("damage_item_description"));
        // A fatal assertion returns from this helper only. The calling test records the failure
        // but runs on, so a later check may fail as a consequence of this one. The cast gives null
        // both for a missing widget and for one of another type.
        ASSERT_NE(view, nullptr);
        view->grab_focus();
        testing_support::InputDriver::of(*view).type(description);
    }
};

// --- the damage-item handler ---

TEST_F(DamageTest, BoxChangeSavesTheBoundingBoxThroughTheController) {
    auto item = state().damageItems[0];
    // The box is set through the pointer held by the list, so the handler is given an item that
    // already carries the new value.
    item->boundingBox = std::vector<double>{0.1, 0.2, 0.5, 0.6};
    settle(damageItems->handleDamageItemChanged(item));
    ASSERT_EQ(count("PATCH", "/go-api/damage-items/d1"), 1u);
    // Only the changed field is sent. The other fields of d1 stay out of the body, so a moved box
    // cannot overwrite them.
    EXPECT_EQ(sent("PATCH", "/go-api/damage-items/d1")[0].body, R"({"boundingBox":[0.1,0.2,0.5,0.6]})");
}

TEST_F(DamageTest, TagSelectionSelectsTheItemAtTheKey) {
    damageItems->handleDamageTagSelection(tags()[0], state().damageItems);
    ASSERT_TRUE(damageItems->getSelectedDamageItem());
    EXPECT_EQ(damageItems->getSelectedDamageItem()->id, "d2");
    // The list has two items, so key 7 is out of range. Such a key leaves the earlier selection,
    // d2, as it was; only clearSelection() empties it.
    damageItems->handleDamageTagSelection(quillory::DamageTag{.key = 7}, state().damageItems);
    EXPECT_EQ(damageItems->getSelectedDamageItem()->id, "d2");
    damageItems->clearSelection();
    EXPECT_FALSE(damageItems->getSelectedDamageItem());
}

TEST_F(DamageTest, FeedbackSaveReselectsTheRefreshedRecord) {
    // Holding the reply keeps the operation in its middle, the one moment at which the progress
    // dialog can be checked.
    script("PATCH", "/go-api/damage-items/:id", Reply::never());
    auto passed = state().damageItems[1];
    auto work = damageItems->updateDamageItemWithFeedback(passed, Json::object({{"severity", "Medium"}}));
    ASSERT_TRUE(waitForHeld());
    EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Updating Damage Item | Saving changes..."});
    EXPECT_EQ(sent("PATCH", "/go-api/damage-items/d2")[0].body, R"({"severity":"Medium"})");
    backend.releasePending(Reply::json(200, Json::object({{"id", "d2"}})));
    settle(work);
    testing_support::pumpUntilIdle();
    ASSERT_TRUE(state().selectedDamageItem);
    EXPECT_EQ(state().selectedDamageItem->id, "d2");
    // Same id but another object: the refresh after the save builds new records, and the selection
    // has to move to the new one. Keeping the passed pointer would leave the screen showing the
    // values from before the save.
    EXPECT_NE(state().selectedDamageItem, passed);
    EXPECT_TRUE(loadingTitles().empty());
    EXPECT_EQ(toasts(), std::vector<std::string>{"Damage item updated successfully"});
}

TEST_F(DamageTest, FeedbackSaveKeepsThePassedItemWhenItIsGone) {
    auto passed = state().damageItems[1];
    // Takes d2 out of what the server lists, while the save itself still succeeds. The refresh
    // then finds no record with that id, and the selection falls back to the passed pointer.
    damage["p1"].pop_back();
    settle(damageItems->updateDamageItemWithFeedback(passed, Json::object({{"severity", "Medium"}})));
    EXPECT_EQ(state().selectedDamageItem, passed);
}

TEST_F(DamageTest, FeedbackSaveFailureIsToastedNotRaised) {
    script("PATCH", "/go-api/damage-items/:id", Reply::json(400, Json::object({{"error", "bad field"}})));
    auto work = damageItems->updateDamageItemWithFeedback(state().damageItems[0], Json::object({{"severity", "?"}}));
    // The handler turns the failure into a toast and completes its future normally, so callers
    // need no catch of their own.
    EXPECT_NO_THROW(settle(work));
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
    ASSERT_EQ(toasts().size(), 1u);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The rest of the toast is checked separately for the server's own words.
    EXPECT_EQ(toasts()[0].rfind("Error updating damage item: ", 0), 0u);
    EXPECT_NE(toasts()[0].find("bad field"), std::string::npos);
}

// --- edit ---

TEST_F(DamageTest, EditThroughATagOfAnotherListOpensNothing) {
    // Key 0 is within the list, but the id "zz" does not belong to the item there. The position
    // alone is not enough to open the form, and the future completes without an answer from the
    // user.
    settle(dialogs->showEditDamageItemDialog(state().damageItems, [] {}, quillory::DamageTag{.key = 0, .id = "zz"}));
    EXPECT_EQ(find("damage_item_input_dialog"), nullptr);
}

// All seven keys are sent even when nothing was changed, and a field the item lacks goes out as
// null: d1 has no materials, d2 has neither materials nor a cause. Bodies are compared as text, so
// the order of the keys counts too.
TEST_F(DamageTest, EditSavesTheSevenKeysThenRefreshes) {
    const struct {
        int tag;
        std::string item;
        std::string body;
        std::string toast;
    } cases[] = {
        {1, "d1",
         R"({"name":"Crack","description":"Hairline crack","damageType":"EXPANSION_CONTRACTION",)"
         R"("damageCause":"WEARANDTEAR","severity":"High","materials":null,"policyPayoutType":"GRADUAL"})",
         "Damage item \"Crack\" updated successfully"},
        {0, "d2",
         R"({"name":"Stain","description":"Water stain","damageType":"MOISTURE_WATER","damageCause":null,)"
         R"("severity":"Low","materials":null,"policyPayoutType":"SUDDEN"})",
         "Damage item \"Stain\" updated successfully"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        int updated = 0;
        // Taken before the edit, so that the check below proves exactly one re-read of the damage
        // items per save.
        const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
        auto work = dialogs->showEditDamageItemDialog(state().damageItems, [&] { ++updated; },
                                                      tags()[static_cast<std::size_t>(c.tag)]);
        testing_support::pumpUntilIdle();
        ASSERT_NE(find("damage_item_input_dialog"), nullptr);
        // A tap outside leaves it open.
        tap("damage_item_input_overlay-scrim");
        ASSERT_NE(find("damage_item_input_dialog"), nullptr);
        tap("damage_item_confirm");
        settle(work);
        EXPECT_EQ(find("damage_item_input_dialog"), nullptr);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(sent("PATCH", "/go-api/damage-items/" + c.item).back().body, c.body);
        EXPECT_EQ(count("GET", "/go-api/assessments/a1/damage-items"), photoReads + 1);
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(updated, 1);
    }
}

TEST_F(DamageTest, EditWithoutSelectedPhotoReloadsTheAssessment) {
    // The photos are cleared both in the controller and in the data the backend serves; otherwise
    // the refresh would bring them back and select one.
    controller()->updateImagesMetadata({});
    photos.clear();
    settle(controller()->refresh());
    ASSERT_FALSE(state().selectedImage);
    // The dialog works on the list it is handed, not on the state, so a list made here is enough.
    // The tag is made from the same item with key 0, so position and id agree.
    std::vector<vondi::DamageItemPtr> list{damageItem(Json::object({{"id", "d1"}, {"name", "Crack"},
                                                                    {"description", "x"}}))};
    const auto loads = count("GET", "/go-api/assessments/a1");
    auto work = dialogs->showEditDamageItemDialog(list, [] {}, quillory::DataConverter::convertToDamageTag(*list[0], 0));
    testing_support::pumpUntilIdle();
    tap("damage_item_confirm");
    settle(work);
    // With a photo selected, a save reselects that photo. Without one there is nothing to
    // reselect, so the whole assessment is read again instead.
    EXPECT_EQ(count("GET", "/go-api/assessments/a1"), loads + 1);
}

// Both runs share one counter and one toast list. A final count of 0 therefore covers cancelling
// and failing alike, and the single toast must come from the failure, since cancelling shows none.
TEST_F(DamageTest, EditFailureAndCancel) {
    script("PATCH", "/go-api/damage-items/:id", Reply::json(400, Json::object({{"error", "no such field"}})));
    int updated = 0;
    auto cancelled = dialogs->showEditDamageItemDialog(state().damageItems, [&] { ++updated; }, tags()[1]);
    testing_support::pumpUntilIdle();
    tap("damage_item_cancel");
    settle(cancelled);
    EXPECT_EQ(find("damage_item_input_dialog"), nullptr);
    EXPECT_EQ(count("PATCH", "/go-api/damage-items/d1"), 0u);

    auto failed = dialogs->showEditDamageItemDialog(state().damageItems, [&] { ++updated; }, tags()[1]);
    testing_support::pumpUntilIdle();
    tap("damage_item_confirm");
    settle(failed);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(updated, 0);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error updating issue: ", 0), 0u);
}

// --- create ---

TEST_F(DamageTest, CreateFromABoxPostsInOrderThenCallsOnCreated) {
    int created = 0;
    const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
    auto work = dialogs->showDamageItemInputDialog({0.1, 0.2, 0.3, 0.4}, [&] { ++created; }, state().selectedImage);
    testing_support::pumpUntilIdle();
    // The blanks around the name, and around the materials further down, are typed on purpose: the
    // body must hold "Dent" and "timber" without them.
    enterName("  Dent ");
    // A description is asked for first.
    tap("damage_item_confirm");
    EXPECT_EQ(toasts(), std::vector<std::string>{"Please enter a description"});
    // The refused confirm sends nothing and leaves the form open with its input kept, so the test
    // goes on in the same dialog.
    EXPECT_EQ(count("POST", "/go-api/damage-items"), 0u);
    enterDescription("Door dent");
    testing_support::typeInto(*window, "damage_item_materials", " timber ");
    tap("damage_item_confirm");
    settle(work);
    testing_support::pumpUntilIdle();
    ASSERT_EQ(count("POST", "/go-api/damage-items"), 1u);
    // Type IMPACT and severity Medium were not entered here; they are what the form starts with.
    // Cause and payout type were left unset and go out as null. The box passes through unchanged,
    // and the photo is sent as an object holding its id.
    EXPECT_EQ(sent("POST", "/go-api/damage-items")[0].body,
              R"({"assessmentImage":{"id":"p1"},"boundingBox":[0.1,0.2,0.3,0.4],"damageType":"IMPACT",)"
              R"("damageCause":null,"name":"Dent","description":"Door dent","severity":"Medium",)"
              R"("materials":"timber","policyPayoutType":null,"isChecked":true})");
    EXPECT_EQ(count("GET", "/go-api/assessments/a1/damage-items"), photoReads + 1);
    EXPECT_EQ(toasts().back(), "Damage item \"Dent\" created successfully");
    EXPECT_EQ(created, 1);
}

TEST_F(DamageTest, CreateCallsOnCreatedEvenWhenTheScreenHasGone) {
    script("POST", "/go-api/damage-items", Reply::never());
    int created = 0;
    auto work = dialogs->showDamageItemInputDialog({0.1, 0.2, 0.3, 0.4}, [&] { ++created; }, state().selectedImage);
    testing_support::pumpUntilIdle();
    enterDescription("Door dent");
    confirmForm();
    ASSERT_TRUE(waitForHeld());
    // The screen closes while the POST is held. The item is still created on the server, so
    // onCreated runs once, but there is no screen left for a toast. Deleting behaves differently:
    // its callback is skipped once the screen has gone.
    closeScreen();
    backend.releasePending(Reply::json(200, Json::object({{"id", "d3"}})));
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(toasts().empty());
}

// The screen starts these through its task scope, which ends with the screen:
// once the server call is under way, the call, the refresh and onCreated
// still complete when that scope ends first.
TEST_F(DamageTest, WorkStartedInTheScreensTasksOutlivesThem) {
    const struct {
        std::string why;
        std::string method;
        std::string pattern;
        // Starts the operation and hands it the counting callback. The last three cases take no
        // callback and ignore it, which is why they expect a count of 0.
        std::function<engine::Future<void>(std::function<void()> callback)> start;
        // The user's part once the dialog is up.
        std::function<void()> answer;
        Reply reply;
        std::string toast;
        // How often the callback runs once the scope has ended. Creating and deleting still
        // report, giving 1; editing does not, giving 0, although an edit whose scope lives on
        // calls it once.
        int callbacks;
    } cases[] = {
        {"create from a box", "POST", "/go-api/damage-items",
         [this](std::function<void()> onCreated) {
             return dialogs->showDamageItemInputDialog({0.1, 0.2, 0.3, 0.4}, onCreated, state().selectedImage);
         },
         [this] {
             enterName("Dent");
             enterDescription("Door dent");
             confirmForm();
         },
         Reply::json(200, Json::object({{"id", "d3"}})), "Damage item \"Dent\" created successfully", 1},
        {"edit", "PATCH", "/go-api/damage-items/:id",
         [this](std::function<void()> onUpdated) {
             return dialogs->showEditDamageItemDialog(state().damageItems, onUpdated, tags()[1]);
         },
         [this] { confirmForm(); }, Reply::json(200, Json::object({{"id", "d1"}})),
         "Damage item \"Crack\" updated successfully", 0},
        {"delete", "DELETE", "/go-api/damage-items/:id",
         [this](std::function<void()> onDeleted) {
             return dialogs->showDeleteDamageItemDialog(state().damageItems, onDeleted, tags()[1]);
         },
         [this] { tap("delete_damage_item_confirm"); }, Reply::empty(204), "Issue deleted successfully", 1},
        {"saving with feedback", "PATCH", "/go-api/damage-items/:id",
         [this](std::function<void()>) {
             return damageItems->updateDamageItemWithFeedback(state().damageItems[0],
                                                              Json::object({{"severity", "Low"}}));
         },
         [] {}, Reply::json(200, Json::object({{"id", "d1"}})), "Damage item updated successfully", 0},
        {"adding a line item", "POST", "/go-api/line-items",
         [this](std::function<void()>) {
             return lineItems->addLineItem(lineItem(Json::object({{"id", ""}, {"description", "Patch wall"}})));
         },
         [] {}, Reply::json(200, Json::object({{"id", "new"}})), "Scope of work \"Patch wall\" created successfully",
         0},
        {"deleting a line item", "DELETE", "/go-api/line-items/:id",
         [this](std::function<void()>) {
             return lineItems->deleteLineItem(lineItem(Json::object({{"id", "li1"}, {"description", "Patch wall"}})));
         },
         [this] { tap("confirmation_dialog_delete"); }, Reply::empty(204), "Line item deleted successfully", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case holds its own request, so the scope can be ended at a known point: after the
        // call was sent and before it is answered.
        script(c.method, c.pattern, Reply::never());
        int called = 0;
        // Held by pointer so that the test can end the scope at a chosen moment with reset(),
        // rather than at the end of the block.
        auto screenTasks = std::make_unique<engine::TaskScope>();
        screenTasks->spawn(c.start([&] { ++called; }));
        testing_support::pumpUntilIdle();
        c.answer();
        ASSERT_TRUE(waitForHeld());
        // Counted only after the request is held, so reads made while the dialog was opening are
        // not mistaken for the refresh that follows the reply.
        const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
        // This must come before the release. With the two swapped, the operation could finish
        // inside a living scope and the test would prove nothing. Only the scope ends here; the
        // screen stays open, so the toast is still expected.
        screenTasks.reset();
        backend.releasePending(c.reply);
        // The photo's forced reselect follows the server call.
        EXPECT_TRUE(pumpUntil([&] { return count("GET", "/go-api/assessments/a1/damage-items") > photoReads; }));
        testing_support::pumpUntilIdle();
        EXPECT_EQ(called, c.callbacks);
        ASSERT_FALSE(toasts().empty());
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_TRUE(loadingTitles().empty());
    }
}

TEST_F(DamageTest, CreateFailureSkipsOnCreated) {
    // The refusal is scripted and does not depend on the box, even though its third value, 1.3, is
    // above 1. What counts is that a refused POST leads to a toast with the server's reason and no
    // callback.
    script("POST", "/go-api/damage-items", Reply::json(400, Json::object({{"error", "box outside image"}})));
    int created = 0;
    auto work = dialogs->showDamageItemInputDialog({0.1, 0.2, 1.3, 0.4}, [&] { ++created; }, state().selectedImage);
    testing_support::pumpUntilIdle();
    enterDescription("Door dent");
    tap("damage_item_confirm");
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(created, 0);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error creating issue: ", 0), 0u);
    EXPECT_NE(toasts()[0].find("box outside image"), std::string::npos);
}

// --- delete ---

TEST_F(DamageTest, DeleteThroughTheFirstChipDeletesTheSuddenItem) {
    int deleted = 0;
    const auto list = state().damageItems;
    // The first tag stands for d2, which is second in the list. Using the tag's place among the
    // tags as an index into the list would delete d1, so the name shown and both DELETE counts are
    // checked.
    auto work = dialogs->showDeleteDamageItemDialog(list, [&] { ++deleted; }, tags()[0]);
    testing_support::pumpUntilIdle();
    // A tap outside leaves the question open.
    tap("delete_damage_item_overlay-scrim");
    ASSERT_NE(find("delete_damage_item_dialog"), nullptr);
    EXPECT_EQ(text("delete_damage_item_name"), "Stain");
    const auto photoReads = count("GET", "/go-api/assessments/a1/damage-items");
    tap("delete_damage_item_confirm");
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d2"), 1u);
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d1"), 0u);
    EXPECT_EQ(count("GET", "/go-api/assessments/a1/damage-items"), photoReads + 1);
    EXPECT_EQ(toasts(), std::vector<std::string>{"Issue deleted successfully"});
    EXPECT_EQ(deleted, 1);
}

TEST_F(DamageTest, DeleteWithAKeyOutOfRangeOrCancelledSendsNothing) {
    int deleted = 0;
    const auto list = state().damageItems;
    // The list holds two items, so 2 is the first key past its end and -1 lies before its start.
    // In those two rows confirm is tapped, so the key alone has to stop the request; in the third
    // the key is valid and cancelling stops it.
    for (const auto& [key, button] : std::vector<std::pair<int, std::string>>{
             {2, "delete_damage_item_confirm"}, {-1, "delete_damage_item_confirm"}, {0, "delete_damage_item_cancel"}}) {
        auto work = dialogs->showDeleteDamageItemDialog(list, [&] { ++deleted; }, quillory::DamageTag{.key = key});
        testing_support::pumpUntilIdle();
        tap(button);
        settle(work);
    }
    testing_support::pumpUntilIdle();
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d1"), 0u);
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d2"), 0u);
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(DamageTest, DeleteFinishingAfterTheScreenWentShowsNothing) {
    script("DELETE", "/go-api/damage-items/:id", Reply::never());
    int deleted = 0;
    auto work = dialogs->showDeleteDamageItemDialog(state().damageItems, [&] { ++deleted; }, tags()[1]);
    testing_support::pumpUntilIdle();
    tap("delete_damage_item_confirm");
    ASSERT_TRUE(waitForHeld());
    closeScreen();
    backend.releasePending(Reply::empty(204));
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d1"), 1u);
    // The DELETE had already gone out and counts once, but the reply finds no screen, so neither
    // the callback nor a toast follows.
    EXPECT_EQ(deleted, 0);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(DamageTest, DeleteKeepsTheListTheDialogWasOpenedWith) {
    const auto list = state().damageItems;
    auto work = dialogs->showDeleteDamageItemDialog(list, [] {}, tags()[1]);
    testing_support::pumpUntilIdle();
    // A refresh while the question is open reorders the screen's list.
    std::reverse(damage["p1"].begin(), damage["p1"].end());
    settle(controller()->selectImage(state().selectedImage, true));
    ASSERT_EQ(state().damageItems[0]->id, "d2");
    tap("delete_damage_item_confirm");
    settle(work);
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d1"), 1u);
    EXPECT_EQ(count("DELETE", "/go-api/damage-items/d2"), 0u);
}

TEST_F(DamageTest, DeleteFailureIsToasted) {
    script("DELETE", "/go-api/damage-items/:id", Reply::json(409, Json::object({{"error", "has line items"}})));
    int deleted = 0;
    auto work = dialogs->showDeleteDamageItemDialog(state().damageItems, [&] { ++deleted; }, tags()[1]);
    testing_support::pumpUntilIdle();
    tap("delete_damage_item_confirm");
    settle(work);
    testing_support::pumpUntilIdle();
    // The callback means "deleted", so it is skipped when the server refuses; the toast carries
    // the server's reason.
    EXPECT_EQ(deleted, 0);
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toasts()[0].rfind("Error deleting issue: ", 0), 0u);
    EXPECT_NE(toasts()[0].find("has line items"), std::string::npos);
}

// --- authenticity ---

TEST_F(DamageTest, AuthenticityActions) {
    const struct {
        std::string button;
        std::string body;
        std::string toast;
        std::string errorPrefix;
    } cases[] = {
        {"image_authenticity_verify", R"({"authenticity":100.0,"isChecked":true})", "Image verified as authentic",
         "Error verifying image: "},
        {"image_authenticity_flag", R"({"authenticity":0.0,"isChecked":false})", "Image flagged as suspicious",
         "Error flagging image: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Scripted inside the loop because the second half of each pass leaves a failing reply
        // behind for the same pattern.
        script("PATCH", "/go-api/assessment-images/:id", Reply::json(200, Json::object({{"id", "p1"}})));
        // The reselect is started, not waited for: the toast comes while it is held.
        damageReply = Reply::never();
        auto image = state().selectedImage;
        auto work = dialogs->showImageAuthenticityDialog(quillory::DataConverter::convertToImageData(*image), image);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(text("image_authenticity_score"), "95%");
        EXPECT_EQ(text("image_authenticity_verdict"), "High confidence");
        tap(c.button);
        settle(work);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(sent("PATCH", "/go-api/assessment-images/p1").back().body, c.body);
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(find("image_authenticity_dialog"), nullptr);
        // The one request still held is the reselect of the photo. The future has completed and
        // the toast is up all the same, which shows that neither waits for it.
        EXPECT_EQ(backend.pendingCount(), 1u);
        // The override is lifted before the held read is answered, so that later reads, in this
        // pass and the next, get an ordinary reply.
        damageReply.reset();
        backend.releasePending(Reply::json(200, Json::object({{"damageItems", Json::array()}})));
        testing_support::pumpUntilIdle();

        script("PATCH", "/go-api/assessment-images/:id", Reply::json(400, Json::object({{"error", "locked"}})));
        auto failing = dialogs->showImageAuthenticityDialog(quillory::DataConverter::convertToImageData(*image), image);
        testing_support::pumpUntilIdle();
        tap(c.button);
        settle(failing);
        testing_support::pumpUntilIdle();
        // Only the last toast is looked at, because the success toasts of this test are still in
        // the list.
        EXPECT_EQ(toasts().back().rfind(c.errorPrefix, 0), 0u) << toasts().back();
    }
}

TEST_F(DamageTest, AuthenticityOfACheckedImageOffersOnlyClose) {
    auto image = state().selectedImage;
    auto data = quillory::DataConverter::convertToImageData(*image);
    // Set on the converted data only, not on the photo record. The dialog decides from that data
    // whether to offer verifying and flagging.
    data.isChecked = true;
    auto work = dialogs->showImageAuthenticityDialog(data, image);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(find("image_authenticity_verify"), nullptr);
    EXPECT_EQ(find("image_authenticity_flag"), nullptr);
    tap("image_authenticity_close");
    settle(work);
    EXPECT_EQ(count("PATCH", "/go-api/assessment-images/p1"), 0u);
}

TEST_F(DamageTest, AuthenticityChoiceClosesAtOnceAndReportsOnTheScreen) {
    script("PATCH", "/go-api/assessment-images/:id", Reply::never());
    auto image = state().selectedImage;
    auto work = dialogs->showImageAuthenticityDialog(quillory::DataConverter::convertToImageData(*image), image);
    testing_support::pumpUntilIdle();
    tap("image_authenticity_verify");
    // Gone before the server answers; the operation runs on.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(find("image_authenticity_dialog"), nullptr);
    ASSERT_TRUE(waitForHeld());
    // The future stands for the whole operation, not just for the dialog: it stays open until the
    // server has answered, although the dialog has already closed.
    EXPECT_FALSE(work.isDone());
    backend.releasePending(Reply::json(200, Json::object({{"id", "p1"}})));
    settle(work);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(toasts(), std::vector<std::string>{"Image verified as authentic"});
}

TEST_F(DamageTest, AuthenticityAnsweredAfterTheScreenWentShowsNothing) {
    script("PATCH", "/go-api/assessment-images/:id", Reply::never());
    auto image = state().selectedImage;
    auto work = dialogs->showImageAuthenticityDialog(quillory::DataConverter::convertToImageData(*image), image);
    testing_support::pumpUntilIdle();
    tap("image_authenticity_flag");
    ASSERT_TRUE(waitForHeld());
    closeScreen();
    backend.releasePending(Reply::json(200, Json::object({{"id", "p1"}})));
    settle(work);
    // Closing the screen does not take back the choice: the request went out before and was
    // answered. Only the report to the user is dropped.
    EXPECT_EQ(sent("PATCH", "/go-api/assessment-images/p1").back().body, R"({"authenticity":0.0,"isChecked":false})");
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(toasts().empty());
}

// --- details and code compliance ---

TEST_F(HandlersTest, DamageDetailsListRelatedLineItemsInTheScreensCurrency) {
    // Items are matched by looking for the tag's title in the description, ignoring letter case.
    // For "Crack", l1 and l4 match, and l2 does not. l3 has the word only in its name and is left
    // out. l4 belongs to no photo and is still listed, so the photo plays no part; having no cost,
    // it shows €0.00.
    tree = {Json::object({{"id", "l1"}, {"description", "Fix CRACK in wall"}, {"cost", 120.0},
                          {"assessmentImage", Json::object({{"id", "p1"}})}}),
            Json::object({{"id", "l2"}, {"description", "Paint"}, {"cost", 50.0},
                          {"assessmentImage", Json::object({{"id", "p1"}})}}),
            Json::object({{"id", "l3"}, {"name", "crack"}, {"assessmentImage", Json::object({{"id", "p1"}})}}),
            Json::object({{"id", "l4"}, {"description", "crack sealing"}}),
            Json::object({{"id", "l5"}, {"description", "ÉCLAT repair"}})};
    load();
    // Provided on the screen before the dialog opens, so that the costs come out in euros.
    vondi::CurrencyScope::provide(*screen, {std::string("EUR"), "€"});
    auto work = dialogs->showDamageDetailsDialog(
        quillory::DamageTag{.key = 0, .id = "d1", .title = "Crack", .type = "impact", .severity = "High",
                            .description = "Hairline"});
    testing_support::pumpUntilIdle();
    EXPECT_EQ(text("damage_details_dialog_title"), "Crack");
    EXPECT_EQ(text("damage_details_type"), "impact");
    EXPECT_EQ(text("damage_details_confidence"), "85.0%");
    std::vector<std::string> rows;
    // Rows are numbered from 0 without gaps, so the first name that is not found ends the loop.
    for (int i = 0; auto* row = find("damage_details_row_" + std::to_string(i)); ++i) {
        // Searched for within the row, since the labels have the same names in each row.
        auto* label = dynamic_cast<Gtk::Label*>(testing_support::findByName(*row, "damage_details_row_text"));
        auto* cost = dynamic_cast<Gtk::Label*>(testing_support::findByName(*row, "damage_details_row_cost"));
        rows.push_back(label->get_text() + " = " + cost->get_text());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Fix CRACK in wall = €120.00", "crack sealing = €0.00"}));
    tap("damage_details_overlay-scrim");
    settle(work);
    // Letter case outside ASCII too.
    work = dialogs->showDamageDetailsDialog(quillory::DamageTag{.key = 1, .id = "d2", .title = "éclat"});
    testing_support::pumpUntilIdle();
    auto* row = find("damage_details_row_0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(dynamic_cast<Gtk::Label*>(testing_support::findByName(*row, "damage_details_row_text"))->get_text(),
              "ÉCLAT repair");
    tap("damage_details_overlay-scrim");
    settle(work);
    EXPECT_EQ(find("damage_details_dialog"), nullptr);
}

TEST_F(HandlersTest, CodeComplianceOpensOnlyWithASelectedPhoto) {
    // Nothing is loaded yet, so no photo is selected: the future completes on its own and no
    // dialog appears. After load() the same call opens it.
    settle(dialogs->showCodeComplianceDialog());
    EXPECT_EQ(find("code_compliance_dialog"), nullptr);
    load();
    auto work = dialogs->showCodeComplianceDialog();
    testing_support::pumpUntilIdle();
    EXPECT_NE(find("code_compliance_dialog"), nullptr);
    tap("code_compliance_close");
    settle(work);
}

// --- progress dialogs ---

TEST_F(HandlersTest, EachCloseFunctionClosesItsOwnDialogOnce) {
    // The call returns a function that closes just this dialog. The message is passed first and
    // the title second, while loadingTitles() gives the title first, hence "One | First...".
    auto first = dialogs->showLoadingDialog("First...", "One");
    auto second = dialogs->showLoadingDialog("Second...", "Two");
    testing_support::pumpUntilIdle();
    EXPECT_EQ(loadingTitles(), (std::vector<std::string>{"One | First...", "Two | Second..."}));
    // No tap outside closes it.
    tap("loading_dialog_overlay-scrim");
    EXPECT_EQ(loadingTitles().size(), 2u);
    first();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Two | Second..."});
    // A second call must do nothing. If it closed whichever dialog is on top, the progress of the
    // other operation would vanish while it still runs.
    first();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Two | Second..."});
    second();
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
}

TEST_F(DamageTest, TwoOperationsHeldAtOnceCloseTheirOwnDialogs) {
    script("PATCH", "/go-api/damage-items/:id", Reply::never());
    script("POST", "/go-api/line-items", Reply::never());
    auto save = damageItems->updateDamageItemWithFeedback(state().damageItems[0], Json::object({{"severity", "Low"}}));
    auto add = lineItems->addLineItem(lineItem(Json::object({{"id", ""}, {"description", "Patch"}})));
    // Both requests must be held before the titles are read; waiting for one alone could catch the
    // moment before the second operation has sent its request.
    ASSERT_TRUE(waitForHeld(2));
    EXPECT_EQ(loadingTitles(), (std::vector<std::string>{"Updating Damage Item | Saving changes...",
                                                         "Creating Scope of Work | Creating line item..."}));
    // The later operation ends first.
    ASSERT_TRUE(backend.releaseOldestPending([](const LoggedRequest& r) { return r.method == "POST"; },
                                             Reply::json(200, Json::object({{"id", "new"}}))));
    settle(add);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(loadingTitles(), std::vector<std::string>{"Updating Damage Item | Saving changes..."});
    backend.releasePending(Reply::json(200, Json::object({{"id", "d1"}})));
    settle(save);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(loadingTitles().empty());
    // Toasts follow the order in which the operations finish, not the order in which they began.
    EXPECT_EQ(toasts(), (std::vector<std::string>{"Scope of work \"Patch\" created successfully",
                                                  "Damage item updated successfully"}));
}

}  // namespace
}  // namespace handlers_testing
