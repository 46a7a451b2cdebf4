#pragma once

// The signed-in user's own files across all assessments: the library (files
// and photos), the voice records and every file of the user's assessments.
// They live in the user scope (engine/state/container.h): nothing is read
// while nobody is signed in, and another user's sign-in ends them. A change
// of the sign-in session reloads them; a result that arrives after the
// provider was rebuilt is dropped.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/uploads/user_files_api.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;
class PlatformFile;

// The library's files, with its photos carried beside them.
struct LibraryFiles {
    std::vector<AssessmentFilePtr> files;
    std::vector<AssessmentImagePtr> photos;
};

UserFileLibrary libraryFromFiles(const LibraryFiles& files);

// What the three holders share: the build that waits for the signed-in user,
// the reload, and the check that drops late results.
template <typename S>
class SignedInFilesNotifier : public engine::AsyncNotifier<S> {
public:
    // Loading without the previous value, then the fetched list; a failure
    // becomes the error state and is raised to the caller.
    engine::Future<void> refresh();

protected:
    engine::Future<S> build() override;
    virtual engine::Future<S> fetch(std::shared_ptr<HttpClientWrapper> client) = 0;

    // The shared client, read once without watching it.
    engine::Future<std::shared_ptr<HttpClientWrapper>> httpClient();

    // Which build an operation began under.
    struct Stamp {
        std::uint64_t generation = 0;
    };
    Stamp stamp() const;
    bool stillCurrent(const Stamp& stamp) const;
    engine::Future<void> refreshUnder(Stamp stamp);

private:
    engine::Future<S> load(engine::Future<UserPtr> signedIn, Stamp stamp);

    std::uint64_t generation_ = 0;
};

class UserFilesNotifier : public SignedInFilesNotifier<LibraryFiles> {
public:
    // Uploads one file after the other and gives how many registered; then
    // reloads. An empty list gives 0 and sends nothing.
    engine::Future<int> uploadFiles(std::vector<std::shared_ptr<const PlatformFile>> files,
                                    std::optional<std::string> folder = std::nullopt);
    // Deletes on the server, then drops the file from the list; the photos stay.
    engine::Future<void> deleteFile(AssessmentFilePtr file);

protected:
    engine::Future<LibraryFiles> fetch(std::shared_ptr<HttpClientWrapper> client) override;
};

class UserRecordsNotifier : public SignedInFilesNotifier<std::vector<AssessmentFilePtr>> {
protected:
    engine::Future<std::vector<AssessmentFilePtr>> fetch(std::shared_ptr<HttpClientWrapper> client) override;
};

class UserAssessmentFilesNotifier : public SignedInFilesNotifier<std::vector<AssessmentFilePtr>> {
protected:
    engine::Future<std::vector<AssessmentFilePtr>> fetch(std::shared_ptr<HttpClientWrapper> client) override;
};

extern template class SignedInFilesNotifier<LibraryFiles>;
extern template class SignedInFilesNotifier<std::vector<AssessmentFilePtr>>;

extern const engine::AsyncNotifierProvider<UserFilesNotifier> userFilesProvider;
// The library as userFilesProvider holds it; loading and errors pass through.
extern const engine::Provider<engine::AsyncValue<UserFileLibrary>> userFileLibraryProvider;
extern const engine::AsyncNotifierProvider<UserRecordsNotifier> userRecordsProvider;
extern const engine::AsyncNotifierProvider<UserAssessmentFilesNotifier> userAssessmentFilesProvider;

}  // namespace vondi
