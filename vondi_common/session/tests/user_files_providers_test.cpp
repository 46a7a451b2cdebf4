// The signed-in user's files, records and assessment files.
#include "vondi_common/api/api_error.h"
#include "vondi_common/session/user_files_providers.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/storage/platform_file.h"

#include <gtest/gtest.h>

#include <set>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

std::vector<std::string> idsOf(const std::vector<AssessmentFilePtr>& files) {
    std::vector<std::string> ids;
    for (const auto& file : files) ids.push_back(file->id);
    return ids;
}

PlatformFilePtr fileNamed(const std::string& name) {
    return LocalPlatformFile::fromBytes(Bytes(name.begin(), name.end()), name);
}

class UserFilesProviders : public SessionTest {
protected:
    // Library files by the signed-in subject.
    std::map<std::string, Json> libraries;
    bool holdAnn = false;
    bool failLibrary = false;
    std::set<std::string> unregistered;
    std::set<std::string> heldRegistrations;
    std::vector<engine::Subscription> keep;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u-ann", "ann@example.com");
        knowUser("u-bob", "bob@example.com");
        libraries["cognito-ann"] = Json::parse(
            R"({"files":[{"id":"a1"},{"id":"a2"},{"id":"a1"}],"images":[{"id":"p1"},{"id":"p2"}]})");
        libraries["cognito-bob"] = Json::parse(R"({"files":[{"id":"b1"}]})");
        backend.on("GET", "/go-api/user/files", [this](const LoggedRequest& request) {
            const std::string who = subjectOf(request.header("Authorization"));
            if (failLibrary) return Reply::json(400, Json::object({{"error", "bad"}}));
            if (holdAnn && who == "cognito-ann") return Reply::never();
            return Reply::json(200, libraries[who]);
        });
        backend.on("GET", "/go-api/user/records", Reply::json(200, Json::parse(R"({"records":[{"id":"r1"}]})")));
        backend.on("GET", "/go-api/user/assessment-files",
                   Reply::json(200, Json::parse(R"({"files":[{"id":"x1"},{"id":"x2"}]})")));
        backend.on("DELETE", "/go-api/user/files/:id", Reply::empty(204));
        backend.on("POST", "/go-api/s3-objects/upload-intent", [](const LoggedRequest& request) {
            Json intent = Json::parse(request.body);
            return Reply::json(200, Json::object({{"bucket", "b"},
                                                  {"key", "content/sha256/" + intent["fileHash"].get<std::string>()},
                                                  {"mode", "proxy"}}));
        });
        backend.on("PUT", "/go-api/s3-objects/upload-proxy/:hash", Reply::empty(200));
        backend.on("POST", "/go-api/user/files", [this](const LoggedRequest& request) {
            const std::string name = Json::parse(request.body)["name"].get<std::string>();
            if (heldRegistrations.count(name)) return Reply::never();
            if (unregistered.count(name)) return Reply::json(200, Json::object());
            return Reply::json(201, Json::object({{"assessment_file_uid", "new-" + name}}));
        });
        backend.on("POST", "/go-api/files/:id/index", Reply::json(200, Json::object()));
        backend.on("PATCH", "/go-api/users/u-ann", [](const LoggedRequest& request) {
            Json reply = Json::parse(request.body);
            reply["id"] = "u-ann";
            return Reply::json(200, reply);
        });
    }

    void watchAll() {
        keep.push_back(container->listen(userFilesProvider, [](const auto&) {}));
        keep.push_back(container->listen(userRecordsProvider, [](const auto&) {}));
        keep.push_back(container->listen(userAssessmentFilesProvider, [](const auto&) {}));
        keep.push_back(container->listen(userFileLibraryProvider, [](const auto&) {}));
    }

    std::size_t userRequests() const {
        std::size_t count = 0;
        for (const auto& request : backend.requests()) count += request.path.rfind("/go-api/user/", 0) == 0;
        return count;
    }

    // Waits until the library holds data for the given first file.
    const LibraryFiles& libraryWhen(const std::function<bool(const LibraryFiles&)>& ready) {
        EXPECT_TRUE(testing_support::pumpUntil([&] {
            const LibraryFiles* files = container->read(userFilesProvider).valueOrNull();
            return files && !container->read(userFilesProvider).isLoading() && ready(*files);
        }));
        return container->read(userFilesProvider).value();
    }

    std::shared_ptr<UserFilesNotifier> files() { return container->read(userFilesProvider.notifier()); }
};

TEST_F(UserFilesProviders, SignedOutListsFailAndSignInLoadsThem) {
    EXPECT_THROW(container->read(userFilesProvider.future()), engine::SignedOutError);
    EXPECT_THROW(container->read(userRecordsProvider.future()), engine::SignedOutError);
    EXPECT_THROW(container->read(userAssessmentFilesProvider.future()), engine::SignedOutError);
    testing_support::pumpUntilIdle();
    EXPECT_EQ(userRequests(), 0u);

    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    const LibraryFiles& library = libraryWhen([](const LibraryFiles& f) { return !f.files.empty(); });
    EXPECT_EQ(idsOf(library.files), (std::vector<std::string>{"a1", "a2", "a1"}));
    EXPECT_EQ(library.photos.size(), 2u);
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return container->read(userRecordsProvider).hasValue() &&
               !container->read(userRecordsProvider).value().empty() &&
               container->read(userAssessmentFilesProvider).hasValue() &&
               !container->read(userAssessmentFilesProvider).value().empty();
    }));
    EXPECT_EQ(idsOf(container->read(userRecordsProvider).value()), (std::vector<std::string>{"r1"}));
    EXPECT_EQ(idsOf(container->read(userAssessmentFilesProvider).value()), (std::vector<std::string>{"x1", "x2"}));
    EXPECT_EQ(requests("GET", "/go-api/user/files").size(), 1u);
}

TEST_F(UserFilesProviders, UploadsCountRegisteredFilesWarnForTheOthersAndRefreshOnce) {
    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    libraryWhen([](const LibraryFiles& f) { return !f.files.empty(); });
    const std::size_t listingsBefore = requests("GET", "/go-api/user/files").size();

    EXPECT_EQ(settle(files()->uploadFiles({})), 0);
    EXPECT_EQ(requests("GET", "/go-api/user/files").size(), listingsBefore);
    EXPECT_TRUE(requests("POST", "/go-api/user/files").empty());

    unregistered.insert("two.pdf");
    EXPECT_EQ(settle(files()->uploadFiles({fileNamed("one.pdf"), fileNamed("two.pdf"), fileNamed("three.pdf")})), 2);
    EXPECT_EQ(requests("POST", "/go-api/user/files").size(), 3u);
    std::vector<std::string> uploadWarnings;
    for (const Json& warning : records("warn")) {
        const std::string message = warning.value("message", "");
        if (message.rfind("UserFilesNotifier:", 0) == 0) uploadWarnings.push_back(message);
    }
    EXPECT_EQ(uploadWarnings, (std::vector<std::string>{"UserFilesNotifier: upload failed for two.pdf"}));
    EXPECT_EQ(requests("GET", "/go-api/user/files").size(), listingsBefore + 1);
}

TEST_F(UserFilesProviders, UserRecordReloadedMidBatchStillUploadsEveryFileAndRefreshesAfterTheLast) {
    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    libraryWhen([](const LibraryFiles& f) { return !f.files.empty(); });

    heldRegistrations.insert("one.pdf");
    auto uploading = files()->uploadFiles({fileNamed("one.pdf"), fileNamed("two.pdf"), fileNamed("three.pdf")});
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));
    // A profile update reloads her record: the providers rebuild for the same user.
    const std::size_t listingsBefore = requests("GET", "/go-api/user/files").size();
    settle(auth()->updateProfile({.firstName = "Ann", .lastName = "Lee", .telephone = "+6421555"}));
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        return requests("GET", "/go-api/user/files").size() == listingsBefore + 1 &&
               !container->read(userFilesProvider).isLoading();
    }));

    backend.releasePending(Reply::json(201, Json::object({{"assessment_file_uid", "new-one.pdf"}})));
    EXPECT_EQ(settle(uploading), 3);
    EXPECT_EQ(requests("POST", "/go-api/user/files").size(), 3u);
    EXPECT_EQ(requests("GET", "/go-api/user/files").size(), listingsBefore + 2);
    // The refresh came after the last registration.
    std::size_t lastRegistration = 0, lastListing = 0;
    for (std::size_t i = 0; i < backend.requests().size(); ++i) {
        const auto& request = backend.requests()[i];
        if (request.path != "/go-api/user/files") continue;
        (request.method == "POST" ? lastRegistration : lastListing) = i;
    }
    EXPECT_GT(lastListing, lastRegistration);
}

TEST_F(UserFilesProviders, DeleteDropsEveryEntryWithTheIdAndKeepsThePhotos) {
    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    libraryWhen([](const LibraryFiles& f) { return !f.files.empty(); });
    const std::size_t listingsBefore = requests("GET", "/go-api/user/files").size();

    auto a1 = std::make_shared<AssessmentFile>("a1");
    settle(files()->deleteFile(a1));
    EXPECT_EQ(requests("DELETE", "/go-api/user/files/a1").size(), 1u);
    EXPECT_EQ(requests("GET", "/go-api/user/files").size(), listingsBefore);
    const auto& library = container->read(userFileLibraryProvider);
    ASSERT_TRUE(library.hasValue());
    EXPECT_EQ(idsOf(library.value().files), (std::vector<std::string>{"a2"}));
    ASSERT_EQ(library.value().images.size(), 2u);
    EXPECT_EQ(library.value().images[1]->id, "p2");
}

TEST_F(UserFilesProviders, FailedRefreshLeavesTheErrorAndRaises) {
    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    libraryWhen([](const LibraryFiles& f) { return !f.files.empty(); });
    failLibrary = true;
    EXPECT_THROW(settle(files()->refresh()), ApiError);
    const auto& state = container->read(userFilesProvider);
    EXPECT_TRUE(state.hasError());
    EXPECT_FALSE(state.hasValue());
    EXPECT_TRUE(container->read(userFileLibraryProvider).hasError());
}

TEST_F(UserFilesProviders, RefreshForOneUserHeldWhileAnotherSignsInNeverShowsInTheOthersState) {
    signIn(account("cognito-ann", "ann@example.com"));
    watchAll();
    libraryWhen([](const LibraryFiles& f) { return !f.files.empty() && f.files[0]->id == "a1"; });

    holdAnn = true;
    auto annRefresh = files()->refresh();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return backend.pendingCount() == 1; }));

    // Every state from Bob's sign-in on: none may hold Ann's files or her refresh's failure.
    const std::optional<std::string> ann = container->userScope();
    identity->signIn(account("cognito-bob", "bob@example.com"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->userScope() && container->userScope() != ann; }));
    std::vector<engine::AsyncValue<LibraryFiles>> seen;
    keep.push_back(container->listen(userFilesProvider,
                                     [&](const engine::AsyncValue<LibraryFiles>& next) { seen.push_back(next); }));
    libraryWhen([](const LibraryFiles& f) { return f.files.size() == 1 && f.files[0]->id == "b1"; });

    backend.releasePending(Reply::json(200, libraries["cognito-ann"]));
    try {
        settle(annRefresh);
    } catch (const std::exception&) {
        // Ann's client was retired with her session; either way nothing of hers may land.
    }
    testing_support::pumpUntilIdle();
    const auto& state = container->read(userFilesProvider);
    EXPECT_FALSE(state.hasError());
    ASSERT_TRUE(state.hasValue());
    EXPECT_EQ(idsOf(state.value().files), (std::vector<std::string>{"b1"}));
    EXPECT_TRUE(state.value().photos.empty());
    for (const auto& value : seen) {
        EXPECT_FALSE(value.hasError()) << value.errorText();
        if (const LibraryFiles* files = value.valueOrNull()) {
            for (const auto& file : files->files) EXPECT_NE(file->id, "a1");
        }
    }
}

}  // namespace
