#pragma once

// The whole loopback service as run-fakes and scripts/run serve it, on
// 127.0.0.1 only: the identity service with two users (Ann, with the seeded
// estate, and Bo, with nothing), the identity pool, the object storage, the
// backend over the estate's store (testing/fake_estate.h) with the routes
// the shell and its dialogs read, and the agent service answering with
// canned replies. Given a data folder, everything it is told is kept in one
// SQLite database there, seeded from the estate at first start, so a client
// started again, or the service itself, finds it as it was left.
//
//   FakeService service({.dataFolder = "/path/run-data"});
//   service.start();
//   writeFile(folder / "service.json", service.description().dump());
//   // the program: QUILLORY_LOCAL_SERVICE=/path/run-data/service.json

#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_estate.h"
#include "testing/fake_identity.h"
#include "testing/fake_store.h"
#include "vondi_common/utils/json.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

struct FakeServiceOptions {
    // The run's data folder, created when missing; empty keeps everything in memory.
    std::filesystem::path dataFolder;
    // Empties the folder's store first: the estate as seeded.
    bool reset = false;
    // Ann belongs to the administrators' group.
    bool annAdministrator = false;
    // Read and unread notifications of every bar size, and a tip for the dashboard.
    bool notifications = false;
    // "loading" holds Ann's assessment list, "error" fails it.
    std::string dashboard;
    // "loading", "empty" or "failed": asm-damage's labour schedule.
    std::string labour;
    // "empty" or "failed": asm-damage's quote requests and contractor quotes.
    std::string quotes;
    // "loading", "empty" or "failed": every import picker's list.
    std::string pickerState;
    // "loading", "error" or "none": the integrations list is held, fails or is empty.
    std::string integrations;
    // "optional" or "required": the update feed offers a newer version.
    std::string update;
    // "many": the seeded project has 5,000 tasks.
    std::string tasks;
    // "large": the large estate too (testing/fake_estate_large.h).
    std::string estate;
    // Sent messages are answered (FakeAgentService::setCannedReplies).
    bool cannedReplies = true;
    // Requests nothing answered are printed as "[run-fakes] unseeded ...".
    bool reportUnseeded = true;
};

class FakeService {
public:
    static constexpr const char* annEmail = "ann@example.test";
    static constexpr const char* boEmail = "bo@example.test";
    static constexpr const char* password = "Correct-horse-1";
    static constexpr const char* bucket = "quillory-local-files";
    static constexpr const char* name = "Local demo service";

    explicit FakeService(FakeServiceOptions options = {});
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Seeds the store when it is new and adds the estate's routes, after any
    // the caller added to backend() first (theirs win), then the catch-all
    // that reports unseeded requests.
    void start();

    FakeIdentity& identity() { return identity_; }
    FakeIdentityPool& pool() { return pool_; }
    FakeStorage& storage() { return storage_; }
    FakeBackend& backend() { return backend_; }
    FakeAgentService& agent() { return agent_; }
    FakeStore& store() { return *store_; }
    const FakeEstate& estate() const { return estate_; }

    // The e-mail address of the user whose valid token a request carries.
    std::optional<std::string> callerEmail(const LoggedRequest& request) const;

    // The local-service description a client reads its addresses from
    // (vondi::DeploymentSettings::withLocalService), for an environment class
    // of "test" or "prod".
    vondi::Json description(const std::string& environment = "test") const;

private:
    FakeServiceOptions options_;
    std::shared_ptr<FakeStore> store_;
    FakeIdentity identity_;
    FakeIdentityPool pool_;
    FakeStorage storage_;
    FakeBackend backend_;
    FakeAgentService agent_;
    FakeEstate estate_;
    bool started_ = false;
};

// The addresses of the fake address search whose full address, display address
// or street starts with query (case ignored), as the reply's "addresses".
vondi::Json fakeAddressesMatching(std::string_view query);

// The estate run-fakes and scripts/run serve: the seeded one and 60 more of
// Ann's assessments of every kind and status over the last three months.
FakeEstate localServiceEstate();

}  // namespace testing_support
