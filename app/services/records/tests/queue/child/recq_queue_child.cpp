// A process the kill tests stop at a named step of a queue operation: the
// step hook sends it SIGKILL at the chosen occurrence of that step.
//
//   recq_queue_child enqueue <folder> <step[#n]> <uuid> <source> <keep 0|1> <renameFails 0|1>
//   recq_queue_child list <folder> <step[#n]>
//   recq_queue_child drain <folder> <step[#n]|none> <restUrl> <idpUrl> <poolUrl> <storageUrl> <email> <password>
//                          <userId> <hostedDomain>
//
// Exit status 0 when the operation finished without reaching the step.

#include "app/services/records/pending_recording_uploader.h"
#include "engine/async/scheduler.h"
#include "testing/fake_identity.h"
#include "testing/fake_cloud_storage.h"
#include "vondi_common/api/http_client_io.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/identity/user_pool_client.h"
#include "vondi_common/storage/cloud_storage_client.h"

#include <glib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace quillory;

namespace {

// Runs the default main context until the future is done. The TRUE argument lets each turn block
// until there is work, so waiting does not spin.
template <typename T>
T wait(const engine::Future<T>& future) {
    while (!future.isDone()) g_main_context_iteration(nullptr, TRUE);
    if constexpr (std::is_void_v<T>) {
        future.value();
    } else {
        return future.value();
    }
}

// Installs the step hook for this process. A target such as "copy.chunk-written#2" is split into
// the step name and the occurrence 2; without a "#" the first occurrence counts. The hook must be
// in place before the operation starts, or early steps go by unseen.
void killAt(std::string target, bool renameFails) {
    int occurrence = 1;
    if (const auto hash = target.find('#'); hash != std::string::npos) {
        // The number is read before target is cut, as the cut removes it. Text that is no number
        // throws, which main turns into exit status 6.
        occurrence = std::stoi(target.substr(hash + 1));
        target = target.substr(0, hash);
    }
    // The count is shared so that the hook can raise it although its captures are constant, and so
    // that copies of the hook count together.
    auto seen = std::make_shared<int>(0);
    setQueueStepHook([target, occurrence, seen, renameFails](std::string_view step) {
        // The counter rises only for a matching step. SIGKILL cannot be caught, so no destructor
        // or cleanup runs and the folder stays just as it was at that step.
        if (step == target && ++*seen == occurrence) ::kill(::getpid(), SIGKILL);
        // The returned error number makes the rename step fail as if source and folder were on
        // different file systems, which sends the store to its copying path. Zero lets a step go
        // on.
        if (renameFails && step == "recording.enqueue.rename") return EXDEV;
        return 0;
    });
}

std::string bodyText(const vondi::Bytes& body) { return std::string(body.begin(), body.end()); }

// The site-visit calls against the test's backend, as plain requests.
engine::Future<vondi::Json> call(std::string method, std::string url, std::string body) {
    // One client is made at the first call and kept for the rest of the process. The function's
    // arguments are taken by value because a coroutine may outlive the caller's temporaries.
    static const auto session = vondi::http_io::createPlatformClient();
    vondi::http_io::Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    if (!body.empty()) {
        request.body = vondi::Bytes(body.begin(), body.end());
        request.bodyContentType = "application/json";
    }
    const auto reply = co_await vondi::http_io::send(session, std::move(request), {});
    if (reply.status != 200) throw std::runtime_error("status " + std::to_string(reply.status));
    co_return vondi::Json::parse(bodyText(reply.body));
}

// Builds the whole delivery chain from the command line and drains the folder once. Settings,
// identity client and storage client are process-wide instances, so they are set before the
// uploader is created. A failed sign-in ends with status 3.
int drain(char** argv) {
    const std::string folder = argv[2];
    const std::string restUrl = argv[4];
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = restUrl;
    vondi::Config::setDeploymentSettings(settings);

    vondi::identity::UserPoolClientSettings users;
    users.serviceUrl = argv[5];
    users.userPoolId = testing_support::FakeIdentity::userPoolId;
    users.appClientId = testing_support::FakeIdentity::appClientId;
    users.redirectUri = "http://127.0.0.1:0/auth/callback";
    users.hostedDomain = argv[11];
    // Credentials stay in memory, so each child signs in anew and leaves none on disk for the next
    // one.
    auto userPool =
        vondi::identity::UserPoolClient::create(users, std::make_shared<vondi::identity::InMemoryCredentialStore>());
    vondi::IdentityClient::setInstance(userPool);
    if (!wait(userPool->signIn(argv[8], argv[9])).isSignedIn) return 3;
    vondi::CloudStorageSettings storage;
    storage.identityPool = {argv[6], testing_support::FakeIdentityPool::identityPoolId,
                            std::string("cognito-idp.eu-west-2.amazonaws.com/") +
                                testing_support::FakeIdentity::userPoolId};
    storage.bucket = "quillory-test-files";
    storage.region = "ap-southeast-2";
    storage.endpoint = argv[7];
    vondi::StorageClient::setInstance(vondi::CloudStorageClient::create(storage));

    const std::string userId = argv[10];
    PendingRecordingUploaderDeps deps;
    deps.store = std::make_shared<PendingRecordingStore>(folder);
    deps.environment = "prod";
    deps.bucket = [] { return std::string("quillory-test-files"); };
    deps.userId = [userId]() { return engine::makeReadyFuture(std::optional<std::string>(userId)); };
    deps.accessToken = [userId]() { return engine::makeReadyFuture("token-of-" + userId); };
    // Asks the server whether an observation with this capture key was already filed. An empty
    // result means it was not. The record uid is dereferenced unchecked, so this is only for
    // recordings that have an inspection target.
    deps.findFiledEntry = [restUrl](PendingRecording r) -> engine::Future<std::optional<std::string>> {
        const vondi::Json record = co_await call("GET", restUrl + "/go-api/inspections/" + *r.inspectionRecordUid, "");
        for (const auto& entry : record["entries"]) {
            // The capture key is optional, and an empty optional never equals a string. An entry
            // without a key therefore does not match a recording without one.
            if (entry.value("captureKey", "") == r.captureKey()) co_return entry.value("id", "");
        }
        co_return std::nullopt;
    };
    // Files the observation and reads its id from the returned record by looking for the capture
    // key again. If the reply does not list it, the call fails rather than returning an empty id.
    deps.fileEntry = [restUrl](PendingRecording r) -> engine::Future<std::string> {
        const vondi::Json body{{"action", "file_entry"}, {"entry", *r.newEntry}};
        const vondi::Json record =
            co_await call("POST", restUrl + "/go-api/inspections/" + *r.inspectionRecordUid + "/actions", body.dump());
        for (const auto& entry : record["entries"]) {
            if (entry.value("captureKey", "") == r.captureKey()) co_return entry.value("id", "");
        }
        throw std::runtime_error("The server did not file observation");
    };
    auto uploader = PendingRecordingUploader::create(std::move(deps));
    // The drain returns how many recordings are still waiting. Anything but zero becomes exit
    // status 4, so a parent can tell an unfinished drain from a finished one.
    const int waiting = wait(uploader->drain({.everyWaitingDue = true}));
    uploader->dispose();
    return waiting == 0 ? 0 : 4;
}

}  // namespace

// The argument count is checked for each mode, with the program name included: enqueue needs 8 and
// drain 12. Status 2 means wrong arguments, 5 an enqueue that queued nothing, and 6 an exception,
// whose text goes to stderr.
int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    const std::string folder = argv[2];
    const std::string step = argv[3];
    try {
        if (mode == "enqueue" && argc == 8) {
            killAt(step, std::string(argv[7]) == "1");
            RecordingEnqueueRequest request;
            request.uuid = argv[4];
            request.source = argv[5];
            request.keepSource = std::string(argv[6]) == "1";
            request.createdAtEpoch = 1000;
            request.durationSec = 4;
            request.owner = QueueOwner{"ann-sub", "prod"};
            PendingRecordingStore store(folder);
            return wait(store.enqueue(request)) ? 0 : 5;
        }
        if (mode == "list") {
            killAt(step, false);
            PendingRecordingStore store(folder);
            wait(store.list());
            return 0;
        }
        if (mode == "drain" && argc == 12) {
            // With "none" no hook is installed, and the drain runs to its end unless the parent
            // kills it.
            if (step != "none") killAt(step, false);
            return drain(argv);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "recq_queue_child: %s\n", error.what());
        return 6;
    }
    return 2;
}
