#include "vondi_common/session/user_files_providers.h"

#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/storage/platform_file.h"
#include "vondi_common/uploads/file_upload_service.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace vondi {

UserFileLibrary libraryFromFiles(const LibraryFiles& files) { return UserFileLibrary{files.files, files.photos}; }

template <typename S>
engine::Future<S> SignedInFilesNotifier<S>::build() {
    ++generation_;
    // Invalidated (a change of what it watches): what runs for this build is stale from now on.
    std::weak_ptr<engine::NotifierBase> weak = this->weak_from_this();
    this->ref().onDispose([weak] {
        if (auto self = std::static_pointer_cast<SignedInFilesNotifier>(weak.lock())) ++self->generation_;
    });
    // Watching the value as well as its future: a reloaded user (same load,
    // new value) rebuilds too.
    this->ref().watch(authControllerProvider);
    engine::Future<UserPtr> signedIn = this->ref().watch(authControllerProvider.future());
    return load(std::move(signedIn), stamp());
}

template <typename S>
engine::Future<S> SignedInFilesNotifier<S>::load(engine::Future<UserPtr> signedIn, Stamp started) {
    auto self = this->shared_from_this();
    UserPtr user = co_await signedIn;
    // A later build took over; its own load answers.
    if (!this->mounted() || generation_ != started.generation) co_return S{};
    if (!user) co_return S{};
    auto client = co_await httpClient();
    co_return co_await fetch(std::move(client));
}

template <typename S>
engine::Future<std::shared_ptr<HttpClientWrapper>> SignedInFilesNotifier<S>::httpClient() {
    return this->ref().read(httpClientProvider.future());
}

template <typename S>
auto SignedInFilesNotifier<S>::stamp() const -> Stamp {
    return Stamp{generation_};
}

template <typename S>
bool SignedInFilesNotifier<S>::stillCurrent(const Stamp& stamp) const {
    return this->mounted() && generation_ == stamp.generation;
}

template <typename S>
engine::Future<void> SignedInFilesNotifier<S>::refresh() {
    return refreshUnder(stamp());
}

template <typename S>
engine::Future<void> SignedInFilesNotifier<S>::refreshUnder(Stamp started) {
    auto self = this->shared_from_this();
    if (!stillCurrent(started)) co_return;
    this->setState(engine::AsyncValue<S>::loading());
    std::exception_ptr failure;
    std::optional<S> fetched;
    try {
        auto client = co_await httpClient();
        if (!stillCurrent(started)) co_return;
        fetched = co_await fetch(std::move(client));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent(started)) co_return;
    if (failure) {
        this->setState(engine::AsyncValue<S>::error(failure));
        std::rethrow_exception(failure);
    }
    this->setData(std::move(*fetched));
}

template class SignedInFilesNotifier<LibraryFiles>;
template class SignedInFilesNotifier<std::vector<AssessmentFilePtr>>;

engine::Future<LibraryFiles> UserFilesNotifier::fetch(std::shared_ptr<HttpClientWrapper> client) {
    UserFileLibrary library = co_await UserFilesApi(std::move(client)).listLibrary();
    co_return LibraryFiles{std::move(library.files), std::move(library.images)};
}

engine::Future<std::vector<AssessmentFilePtr>> UserRecordsNotifier::fetch(std::shared_ptr<HttpClientWrapper> client) {
    return UserFilesApi(std::move(client)).listRecords();
}

engine::Future<std::vector<AssessmentFilePtr>> UserAssessmentFilesNotifier::fetch(
    std::shared_ptr<HttpClientWrapper> client) {
    return UserFilesApi(std::move(client)).listAssessmentFiles();
}

engine::Future<int> UserFilesNotifier::uploadFiles(std::vector<std::shared_ptr<const PlatformFile>> files,
                                                   std::optional<std::string> folder) {
    if (files.empty()) co_return 0;
    auto self = shared_from_this();
    auto client = co_await httpClient();
    int successes = 0;
    for (const auto& file : files) {
        // The user scope ended: the rest of this user's files are not sent.
        // A rebuild (a reloaded user record) goes on.
        if (!mounted()) co_return successes;
        std::optional<std::string> id = co_await FileUploadService::uploadUserFile(client, file, folder);
        if (!id) {
            logWarning("UserFilesNotifier: upload failed for " + file->name());
        } else {
            ++successes;
        }
    }
    // A reload begun by a rebuild mid-way may predate the last uploads.
    if (!mounted()) co_return successes;
    co_await refresh();
    co_return successes;
}

engine::Future<void> UserFilesNotifier::deleteFile(AssessmentFilePtr file) {
    auto self = shared_from_this();
    const Stamp started = stamp();
    auto client = co_await httpClient();
    if (!stillCurrent(started)) co_return;
    co_await UserFilesApi(std::move(client)).del(file->id);
    if (!stillCurrent(started)) co_return;
    const LibraryFiles* current = state().valueOrNull();
    LibraryFiles kept;
    if (current) {
        kept.photos = current->photos;
        for (const auto& entry : current->files) {
            if (entry && entry->id != file->id) kept.files.push_back(entry);
        }
    }
    setData(std::move(kept));
}

namespace {

std::optional<engine::Duration> noUserFilesRetry(int, const std::exception_ptr&) { return std::nullopt; }

}  // namespace

const engine::AsyncNotifierProvider<UserFilesNotifier> userFilesProvider =
    engine::asyncNotifierProvider<UserFilesNotifier>("userFilesProvider").retry(noUserFilesRetry).userScoped();

const engine::Provider<engine::AsyncValue<UserFileLibrary>> userFileLibraryProvider =
    engine::provider("userFileLibraryProvider", [](engine::Ref& ref) {
        return ref.watch(userFilesProvider).whenData([](const LibraryFiles& files) { return libraryFromFiles(files); });
    }).userScoped();

const engine::AsyncNotifierProvider<UserRecordsNotifier> userRecordsProvider =
    engine::asyncNotifierProvider<UserRecordsNotifier>("userRecordsProvider").retry(noUserFilesRetry).userScoped();

const engine::AsyncNotifierProvider<UserAssessmentFilesNotifier> userAssessmentFilesProvider =
    engine::asyncNotifierProvider<UserAssessmentFilesNotifier>("userAssessmentFilesProvider")
        .retry(noUserFilesRetry)
        .userScoped();

}  // namespace vondi
