#pragma once

// The update notice: the result of checking the update feed for this
// build's channel and platform, the controller that runs the check and
// stores a dismissed offer, the providers it reads, and the source of the
// installed version (also shown by the navigation chrome and the changelog).

#include "app/core/updates/update_metadata.h"
#include "engine/async/future.h"
#include "engine/state/providers.h"
#include "vondi_common/utils/date_time.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class Preferences;
}

namespace quillory {

enum class UpdateNoticeStatus {
    none,            // nothing to show
    optionalUpdate,  // the banner with "Update" and "Later"
    requiredUpdate,  // the blocking notice over the whole window
    errorNoNotice,   // the check failed; shows nothing
};

struct UpdateNoticeState {
    UpdateNoticeStatus status = UpdateNoticeStatus::none;
    std::optional<std::string> channel;
    std::optional<UpdateTargetPlatform> platform;
    std::optional<std::string> installedVersion;
    // The channel's latest version, else its minimum version.
    std::optional<std::string> targetVersion;
    std::optional<std::string> destinationUrl;
    std::optional<std::string> fallbackUrl;
    std::optional<std::string> message;
    std::optional<std::string> releaseNotes;
    std::optional<std::string> errorMessage;

    // What copyWith replaces; a field left empty is kept, except errorMessage,
    // which is cleared unless given.
    struct Changes {
        std::optional<UpdateNoticeStatus> status;
        std::optional<std::string> channel;
        std::optional<UpdateTargetPlatform> platform;
        std::optional<std::string> installedVersion;
        std::optional<std::string> targetVersion;
        std::optional<std::string> destinationUrl;
        std::optional<std::string> fallbackUrl;
        std::optional<std::string> message;
        std::optional<std::string> releaseNotes;
        std::optional<std::string> errorMessage;
    };
    UpdateNoticeState copyWith(Changes changes = {}) const;

    friend bool operator==(const UpdateNoticeState&, const UpdateNoticeState&) = default;
};

// Where the installed version comes from; tests put their own in the container.
class InstalledVersionSource {
public:
    virtual ~InstalledVersionSource();
    virtual engine::Future<std::string> installedVersion() const = 0;
};

// The version name this program was built with, without a build number.
class PackageInfoInstalledVersionSource final : public InstalledVersionSource {
public:
    engine::Future<std::string> installedVersion() const override;
    // The shared instance.
    static std::shared_ptr<const PackageInfoInstalledVersionSource> instance();
};

class UpdateNoticeController : public engine::Notifier<UpdateNoticeState> {
public:
    // Checks the feed and sets the state; never fails (failures end as errorNoNotice).
    engine::Future<void> checkForUpdate();
    // Stores the dismissal of the optional offer on screen, then hides it.
    // Does nothing in any other state: a required update can't be dismissed.
    engine::Future<void> dismiss();

protected:
    UpdateNoticeState build() override { return {}; }

private:
    static std::string dismissalKey(const std::string& channel, const std::string& targetVersion,
                                    UpdateTargetPlatform platform);
    engine::Future<void> runCheck(UpdateNoticeState base, std::string channel, UpdateTargetPlatform platform);
};

// Every provider below lives for the container's life and can be overridden.
extern const engine::NotifierProvider<UpdateNoticeController> updateNoticeControllerProvider;
// "direct".
extern const engine::Provider<std::string> updateNoticeChannelProvider;
// linux in this build.
extern const engine::Provider<UpdateTargetPlatform> updateNoticePlatformProvider;
extern const engine::Provider<std::function<vondi::DateTime()>> updateNoticeNowProvider;
extern const engine::FutureProvider<std::shared_ptr<vondi::Preferences>> updateNoticePreferencesProvider;
extern const engine::Provider<std::shared_ptr<const InstalledVersionSource>> installedVersionSourceProvider;
// The installed version, following a replaced source.
extern const engine::FutureProvider<std::string> appVersionProvider;

}  // namespace quillory
