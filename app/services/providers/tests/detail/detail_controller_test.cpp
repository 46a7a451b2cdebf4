/*
 * Runs the detail controller against a scripted loopback backend and checks what its calls leave
 * in the assessment's state and which requests they send. A test fills the fixture's maps, opens
 * the assessment's provider and loads; the load selects a photo, and the selection decides which
 * damage and line items show. Changing the maps afterwards changes the next replies, which is how
 * edits, refreshes and refusals are staged. Held replies let a test overlap two calls or close the
 * screen midway.
 */
#include "app/services/providers/tests/detail/detail_fixture.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"

namespace detail_testing {
namespace {

using vondi::ProcessingStatus;

class ControllerTest : public DetailTest {
protected:
    // a1 with its photos; the first is selected by the load.
    std::shared_ptr<AssessmentDetailController> loaded(std::vector<Json> list) {
        // The backend looks into these maps when a request arrives, so they must be filled before
        // the load starts. Damage and trees are the caller's to fill beforehand.
        assessments["a1"] = Json::object({{"id", "a1"}, {"name", "House"}});
        photos["a1"] = std::move(list);
        auto controller = open("a1");
        await(controller->loadAssessment(assessmentRef("a1")));
        return controller;
    }
};

TEST_F(ControllerTest, LoadFetchesInOrderAndSelectsTheFirstPhoto) {
    damage["p1"] = {damageJson("d1")};
    // One item for each case. With p1 selected, li-photo matches and li-level, which names neither
    // photo nor file, shows as well; li-other belongs to p2 and li-file to a file, so both drop
    // out.
    trees["a1"] = {lineItemJson("li-photo", "p1"), lineItemJson("li-other", "p2"), lineItemJson("li-file", std::nullopt, "f1"),
                   lineItemJson("li-level")};
    auto controller = loaded({photoJson("p1", "Kitchen", "SUCCEEDED"), photoJson("p2", std::nullopt, "QUEUED"),
                              photoJson("p3")});

    // The whole list is compared, so an extra, lost or reordered request fails here. The event
    // stream's requests are not in it, because requestLines leaves them out.
    EXPECT_EQ(requestLines(), (std::vector<std::string>{
                                  "GET /go-api/assessments/a1",
                                  "GET /go-api/assessments/a1/files",
                                  "GET /go-api/assessments/a1/damage-items?imageId=p1",
                                  "GET /go-api/assessments/a1/line-items-tree",
                                  "GET /go-api/assessment-images/p1/image-measurement-results",
                              }));
    const auto& s = state("a1");
    ASSERT_TRUE(s.assessment);
    EXPECT_EQ(s.assessment->id, "a1");
    EXPECT_EQ(idsOf(s.images), (std::vector<std::string>{"p1", "p2", "p3"}));
    ASSERT_TRUE(s.selectedImage);
    EXPECT_EQ(s.selectedImage->id, "p1");
    ASSERT_EQ(idsOf(s.damageItems), (std::vector<std::string>{"d1"}));
    // damageJson names no photo, so the link to p1 must have been added after the reply was
    // received.
    ASSERT_TRUE(s.damageItems[0]->assessmentImage);
    EXPECT_EQ(s.damageItems[0]->assessmentImage->id, "p1");
    EXPECT_EQ(idsOf(s.lineItems), (std::vector<std::string>{"li-photo", "li-level"}));
    // p3 came without a status and gets no entry, rather than a default one. The queued p2 is what
    // makes hasActiveProcessing true below.
    EXPECT_EQ(s.processingStatus, (std::map<std::string, ProcessingStatus>{{"p1", ProcessingStatus::succeeded},
                                                                           {"p2", ProcessingStatus::queued}}));
    EXPECT_FALSE(s.isLoading);
    EXPECT_FALSE(s.error);
    EXPECT_TRUE(s.hasActiveProcessing());
}

TEST_F(ControllerTest, EmptyReplyAndNoPhotos) {
    // No body for a2: the not-found error.
    auto missing = open("a2");
    // The status is 200, so the error can only come from the body being empty.
    await(missing->loadAssessment(assessmentRef("a2")));
    EXPECT_EQ(state("a2").error, "ApiError: Assessment not found (code: ASSESSMENT_NOT_FOUND)");
    EXPECT_FALSE(state("a2").isLoading);
    EXPECT_FALSE(state("a2").assessment);

    // An assessment without photos is a valid one: nothing is selected, the lists stay empty and
    // no error is set.
    auto empty = loaded({});
    const auto& s = state("a1");
    EXPECT_FALSE(s.selectedImage);
    EXPECT_TRUE(s.damageItems.empty());
    EXPECT_TRUE(s.lineItems.empty());
    EXPECT_FALSE(s.error);
}

TEST_F(ControllerTest, LocationGroupsShareDamageAndLineItems) {
    // " Kitchen " and "Kitchen" group (blanks removed); "kitchen" does not
    // (case counts); blank locations never group.
    damage = {{"p1", {damageJson("d1")}}, {"p3", {damageJson("d3")}}, {"p4", {damageJson("d4")}},
              {"p5", {damageJson("d5")}}};
    // p2's list is refused, but p2 shares its location with p1. The group therefore still shows
    // d1, and the refusal ends up as a logged warning instead of the state's error.
    failingDamage = {"p2"};
    trees["a1"] = {lineItemJson("li0"), lineItemJson("li1", "p1"), lineItemJson("li2", "p2"), lineItemJson("li3", "p3"),
                   lineItemJson("li4", "p4"), lineItemJson("li5", "p5"), lineItemJson("lif", std::nullopt, "f1")};
    auto controller = loaded({photoJson("p1", " Kitchen "), photoJson("p2", "Kitchen"), photoJson("p3", "kitchen"),
                              photoJson("p4", "  "), photoJson("p5")});

    struct Row {
        std::string photo;
        std::vector<std::string> damage;
        std::vector<std::string> lineItems;
    };
    // Line items of the photos in the group come first, in tree order, then those bound to
    // nothing: li0 leads the tree yet ends each row. The file's item lif appears in no row.
    const Row rows[] = {
        {"p1", {"d1"}, {"li1", "li2", "li0"}},
        {"p2", {"d1"}, {"li1", "li2", "li0"}},
        {"p3", {"d3"}, {"li3", "li0"}},
        {"p4", {"d4"}, {"li4", "li0"}},
        {"p5", {"d5"}, {"li5", "li0"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.photo);
        // The digit in the id gives the index: "p3" leads to images[2]. The load has already
        // selected p1, so without the forced refresh the first row would only see the load's
        // result again.
        await(controller->selectImage(state("a1").images[static_cast<std::size_t>(row.photo[1] - '1')], true));
        EXPECT_EQ(state("a1").selectedImage->id, row.photo);
        EXPECT_EQ(idsOf(state("a1").damageItems), row.damage);
        EXPECT_EQ(idsOf(state("a1").lineItems), row.lineItems);
        EXPECT_FALSE(state("a1").error);
    }
    EXPECT_TRUE(loggedAt("warn", "Warning: Failed to fetch damage items for image p2 in location \"Kitchen\": "));

    // The selected photo again without forceRefresh: no request, same state.
    const std::size_t before = requestCount();
    await(controller->selectImage(state("a1").images[4]));
    EXPECT_EQ(requestCount(), before);
}

TEST_F(ControllerTest, AnUngroupedFailureFailsTheSelection) {
    failingDamage = {"p2"};
    auto controller = loaded({photoJson("p1"), photoJson("p2")});
    const auto previousDamage = idsOf(state("a1").damageItems);
    // p2 has no location and so no group to fall back on: its refused list becomes the state's
    // error. The selection still moves to p2, while the damage items stay as they were.
    await(controller->selectImage(state("a1").images[1]));
    EXPECT_EQ(state("a1").selectedImage->id, "p2");
    ASSERT_TRUE(state("a1").error);
    EXPECT_NE(state("a1").error->find("damage down"), std::string::npos) << *state("a1").error;
    EXPECT_EQ(idsOf(state("a1").damageItems), previousDamage);
}

TEST_F(ControllerTest, RejectedTokenThroughoutGetsOneMoreRoundOfTheClient) {
    // The probe measures how many attempts the client makes by itself on a 401, so the test does
    // not depend on that number.
    backend.on("GET", "/go-api/probe", Reply::json(401, Json::object({{"error", "expired"}})));
    // One round of the client's own attempts.
    auto probe = newClient()->get(vondi::apiUrl({"probe"}));
    EXPECT_NE(testing_support::settledFailureText(*clock, probe), "<no failure>");
    const std::size_t round = backend.requestsTo("GET", "/go-api/probe").size();
    ASSERT_GE(round, 1u);

    // Twenty must cover both rounds. Should the queue run out, the fixture would answer from the
    // assessments map, which has no a1 here, and the load would end in the not-found error
    // instead.
    for (int i = 0; i < 20; ++i) assessmentReplies.push_back(Reply::json(401, Json::object({{"error", "expired"}})));
    auto controller = open("a1");
    auto load = controller->loadAssessment(assessmentRef("a1"));
    // await passes no virtual time, so waits between attempts need a helper that moves the clock.
    testing_support::settleOnVirtualClock(*clock, load);
    // If the probe took 3 attempts, 6 are expected here: one round, the logged retry, then a
    // second round and no third.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/assessments/a1").size(), 2 * round);
    EXPECT_EQ(logged("Token expired, retrying assessment load once...").size(), 1u);
    EXPECT_EQ(state("a1").error,
              "AuthenticationError: Authentication failed. Please login again. (code: TOKEN_EXPIRED)");
    EXPECT_FALSE(state("a1").isLoading);
}

TEST_F(ControllerTest, TheLatestSelectionWinsOverAnEarlierSlowerOne) {
    // The held reply for p2 takes one connection; with the stream on the other, the request for p3
    // could not go out.
    serveStream = false;
    damage = {{"p2", {damageJson("d2")}}, {"p3", {damageJson("d3")}}};
    auto controller = loaded({photoJson("p1"), photoJson("p2"), photoJson("p3")});
    heldDamage = {"p2"};
    auto slow = controller->selectImage(state("a1").images[1]);
    // Waits until the request for p2 has reached the backend. Selecting p3 sooner would not prove
    // that an answer already under way is dropped.
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    await(controller->selectImage(state("a1").images[2]));
    EXPECT_EQ(state("a1").selectedImage->id, "p3");

    // The late answer carries d2. Were it applied, d2 would replace d3; the extra pumping gives
    // any leftover step the chance to do so before the checks.
    backend.releasePending(Reply::json(200, Json::object({{"damageItems", listOf({damageJson("d2")})}})));
    await(slow);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state("a1").selectedImage->id, "p3");
    EXPECT_EQ(idsOf(state("a1").damageItems), (std::vector<std::string>{"d3"}));
}

TEST_F(ControllerTest, TheLatestLoadWins) {
    serveStream = false;
    assessments["a1"] = Json::object({{"id", "a1"}, {"name", "first"}});
    photos["a1"] = {photoJson("p1")};
    auto controller = open("a1");
    // Used up by the first load's photo request, so the second load gets the normal list with p1.
    photoListReplies = {Reply::never()};
    auto first = controller->loadAssessment(assessmentRef("a1"));
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));
    // The first load asks for photos after the assessment, so it already holds the name "first"
    // when the record changes.
    assessments["a1"]["name"] = "second";
    await(controller->loadAssessment(assessmentRef("a1")));
    EXPECT_EQ(state("a1").assessment->name, "second");

    // The late list is empty on purpose: if the first load still wrote its result, p1 would vanish
    // and the name would go back to "first".
    backend.releasePending(Reply::json(200, Json::object({{"images", Json::array()}, {"files", Json::array()}})));
    await(first);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(state("a1").assessment->name, "second");
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p1"}));
}

TEST_F(ControllerTest, ClosingTheScreenMidLoadLetsTheLoadFinishThenDisposes) {
    assessments["a1"] = Json::object({{"id", "a1"}});
    photos["a1"] = {photoJson("p1", std::nullopt, "IN_PROGRESS")};
    heldDamage = {"p1"};
    auto controller = open("a1");
    auto load = controller->loadAssessment(assessmentRef("a1"));
    // The stream has to be open before the screen closes, or its closing at the end would prove
    // nothing.
    auto connection = openStream();
    ASSERT_TRUE(connection);
    ASSERT_TRUE(pumpUntil([&] { return backend.pendingCount() == 1; }));

    // Drops the only listener. The provider must outlive it while the load waits for p1's damage
    // list, since the load still has state to write.
    keep.clear();  // the screen goes
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(c().exists(quillory::assessmentDetailControllerProvider("a1")));
    EXPECT_FALSE(controller->disposed());

    backend.releasePending(Reply::json(200, Json::object({{"damageItems", Json::array()}})));
    await(load);
    ASSERT_TRUE(pumpUntil([&] { return controller->disposed(); }));
    EXPECT_FALSE(c().exists(quillory::assessmentDetailControllerProvider("a1")));
    EXPECT_FALSE(controller->isPolling());
    // The stream had no other listener: its connection closes.
    EXPECT_TRUE(closedByClient(connection));

    // Later calls change nothing and fail nothing.
    const std::size_t before = requestCount();
    await(controller->refresh());
    controller->selectDamageItem(nullptr);
    // One full poll interval passes, so a timer that survived disposal would show up as an
    // additional request.
    advance(AssessmentDetailController::pollInterval);
    EXPECT_EQ(requestCount(), before);
}

TEST_F(ControllerTest, DeletingTheSelectedPhotoSelectsTheFirstRemaining) {
    damage = {{"p2", {damageJson("d2")}}};
    auto controller = loaded({photoJson("p1"), photoJson("p2"), photoJson("p3")});
    // Indexes refer to the list as it stands at each call: p1 of three here, then p3 of the
    // remaining two, then p2 as the last one.
    await(controller->deleteImage(state("a1").images[0]));
    EXPECT_EQ(backend.requestsTo("DELETE", "/go-api/assessment-images/p1").size(), 1u);
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p2", "p3"}));
    EXPECT_EQ(state("a1").selectedImage->id, "p2");
    EXPECT_EQ(idsOf(state("a1").damageItems), (std::vector<std::string>{"d2"}));

    // An unselected one: the selection stays.
    await(controller->deleteImage(state("a1").images[1]));
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p2"}));
    EXPECT_EQ(state("a1").selectedImage->id, "p2");

    await(controller->deleteImage(state("a1").images[0]));
    EXPECT_TRUE(state("a1").images.empty());
    EXPECT_FALSE(state("a1").selectedImage);
    EXPECT_EQ(logged("AssessmentDetail: No images remaining after deletion").size(), 1u);
}

TEST_F(ControllerTest, AFailedPhotoDeleteKeepsThePhotoAndPassesTheFailureOn) {
    deleteReply = Reply::json(409, Json::object({{"message", "in use"}}));
    auto controller = loaded({photoJson("p1"), photoJson("p2")});
    vondi::AssessmentPtr assessment = state("a1").assessment;
    // The assessment record has an image list of its own. It is filled here to show that a refused
    // delete leaves both lists whole.
    assessment->images = state("a1").images;
    // The failure reaches the caller as an exception and is also kept in the state, so whoever
    // calls deleteImage has to handle the throw.
    EXPECT_THROW(await(controller->deleteImage(state("a1").images[0])), vondi::ApiError);
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(idsOf(assessment->images), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_FALSE(state("a1").isLoading);
    ASSERT_TRUE(state("a1").error);
    EXPECT_NE(state("a1").error->find("Failed to delete image: "), std::string::npos) << *state("a1").error;
    EXPECT_NE(state("a1").error->find("IMAGE_DELETE_ERROR"), std::string::npos);
}

TEST_F(ControllerTest, MetadataEditsReplaceOnlyTheGivenPhotos) {
    auto controller = loaded({photoJson("p1"), photoJson("p2")});
    // Addresses are compared, not contents: an edit with no photos must leave the very same state
    // object in place.
    const AssessmentDetailState* before = &state("a1");
    controller->updateImagesMetadata({});
    EXPECT_EQ(&state("a1"), before);

    auto renamed = vondi::AssessmentImage::fromJson(photoJson("p1", "Hall"));
    auto stranger = vondi::AssessmentImage::fromJson(photoJson("p9", "Roof"));
    // p9 is not among the loaded photos and is ignored, not appended. For p1 the list and the
    // selection must both end up with the new record, or the two would disagree.
    controller->updateImagesMetadata({renamed, stranger});
    EXPECT_EQ(idsOf(state("a1").images), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_EQ(state("a1").images[0], renamed);
    EXPECT_EQ(state("a1").selectedImage, renamed);
}

TEST_F(ControllerTest, DamageItemsOfTheWholeAssessmentByLocation) {
    Json onKitchen = damageJson("d1");
    onKitchen["assessmentImage"] = photoJson("p1", "Kitchen");
    Json onNamed = damageJson("d2");
    // An empty location counts as none, so this group takes the photo's name, "Front".
    onNamed["assessmentImage"] = Json::object({{"id", "p2"}, {"location", ""}, {"name", "Front"}});
    Json alsoKitchen = damageJson("d3");
    alsoKitchen["assessmentImage"] = photoJson("p3", "Kitchen");
    // Carrying only the photo's id: titled by the assessment's record of the photo, else by the id.
    Json bareHall = damageJson("d5");
    bareHall["assessmentImage"] = Json::object({{"id", "p4"}});
    Json bareUnknown = damageJson("d6");
    bareUnknown["assessmentImage"] = Json::object({{"id", "p8"}});
    damage["all"] = {onKitchen, onNamed, alsoKitchen, bareHall, bareUnknown};
    auto controller = loaded({photoJson("p1"), photoJson("p4", "Hall")});
    keep.push_back(c().listen(quillory::allAssessmentDamageItemsProvider("a1"), [](const auto&) {}));
    auto grouped = await(c().read(quillory::allAssessmentDamageItemsProvider("a1").future()));
    // Five items make four groups, ordered by their first item: d3 joins d1 under "Kitchen"
    // although d2 stands between them.
    ASSERT_EQ(grouped.size(), 4u);
    EXPECT_EQ(grouped[0].first, "Kitchen");
    EXPECT_EQ(idsOf(grouped[0].second), (std::vector<std::string>{"d1", "d3"}));
    EXPECT_EQ(grouped[1].first, "Front");
    EXPECT_EQ(grouped[2].first, "Hall");
    EXPECT_EQ(grouped[3].first, "p8");

    // An item without its photo fails the member.
    damage["all"] = {damageJson("d4")};
    // Changing the backend's list is not enough; the provider has to be invalidated for the next
    // read to fetch again.
    c().invalidate(quillory::allAssessmentDamageItemsProvider("a1"));
    auto failing = c().read(quillory::allAssessmentDamageItemsProvider("a1").future());
    EXPECT_EQ(testing_support::failureText(failing), "Damage item d4 was listed without its photo");
}

}  // namespace
}  // namespace detail_testing

namespace detail_testing {
namespace {

TEST_F(ControllerTest, DamageEditsReloadTheSelectionAndKeepFailuresAsTheError) {
    damage["p1"] = {damageJson("d1")};
    auto controller = loaded({photoJson("p1"), photoJson("p2")});
    // The backend's list grows only after the load, so d2 can appear only if the edit fetches the
    // list again.
    damage["p1"] = {damageJson("d1"), damageJson("d2")};
    const std::size_t before = requestCount();
    await(controller->updateDamageItem(state("a1").damageItems[0], Json::object({{"severity", "high"}})));
    auto sent = requestsSince(before);
    ASSERT_FALSE(sent.empty());
    // The edit must go out before the reload, which would otherwise bring back the old values.
    EXPECT_EQ(sent[0], "PATCH /go-api/damage-items/d1");
    EXPECT_EQ(backend.requestsTo("PATCH", "/go-api/damage-items/d1").at(0).body, R"({"severity":"high"})");
    EXPECT_EQ(idsOf(state("a1").damageItems), (std::vector<std::string>{"d1", "d2"}));

    failingDamage = {"d9"};
    auto missing = vondi::DamageItem::fromJson(damageJson("d9"));
    // Unlike a refused photo delete, a refused edit does not throw: the await returns normally and
    // the failure is found in the state.
    await(controller->updateDamageItem(missing, Json::object()));
    ASSERT_TRUE(state("a1").error);
    EXPECT_NE(state("a1").error->find("bad field"), std::string::npos) << *state("a1").error;

    // A refresh that fails leaves the items as they were.
    failingDamage = {"p1"};
    // The set now refuses p1's list instead of the edit of d9. This failure is only logged as a
    // warning, and both items stay.
    await(controller->refreshDamageItems());
    EXPECT_EQ(idsOf(state("a1").damageItems), (std::vector<std::string>{"d1", "d2"}));
    EXPECT_TRUE(loggedAt("warn", "Failed to refresh damage items: "));
}

}  // namespace
}  // namespace detail_testing
