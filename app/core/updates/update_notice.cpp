/*
 * Decides whether the running build must, may or need not update, and publishes the answer as a
 * state for the widget. checkForUpdate fills a base state with channel and platform, then runCheck
 * adds the installed version, fetches the feed, evaluates the channel and looks up an earlier
 * dismissal. dismiss writes the key that this lookup reads, so both build it through dismissalKey.
 * After an await, the controller checks that it is still mounted before it sets the state.
 */
#include "app/core/updates/update_notice.h"

#include "update_notice_build_version.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <exception>
#include <string_view>
#include <utility>

namespace quillory {

namespace {

// Starts each stored dismissal key; with a different prefix, dismissals already saved would no
// longer be found.
constexpr const char* kDismissalKeyPrefix = "update_notice_dismissed_v1";
constexpr const char* kFeedUnavailable = "Update metadata unavailable";

// Takes the pointer by value so that the coroutine keeps the source alive until its version
// arrives.
engine::Future<std::string> versionFrom(std::shared_ptr<const InstalledVersionSource> source) {
    co_return co_await source->installedVersion();
}

}  // namespace

// --- state ---

UpdateNoticeState UpdateNoticeState::copyWith(Changes changes) const {
    // A field present in Changes is replaced, so a field can't be emptied this way; code that has
    // to drop fields, such as dismiss, starts from a new state.
    UpdateNoticeState next = *this;
    if (changes.status) next.status = *changes.status;
    if (changes.channel) next.channel = std::move(changes.channel);
    if (changes.platform) next.platform = changes.platform;
    if (changes.installedVersion) next.installedVersion = std::move(changes.installedVersion);
    if (changes.targetVersion) next.targetVersion = std::move(changes.targetVersion);
    if (changes.destinationUrl) next.destinationUrl = std::move(changes.destinationUrl);
    if (changes.fallbackUrl) next.fallbackUrl = std::move(changes.fallbackUrl);
    if (changes.message) next.message = std::move(changes.message);
    if (changes.releaseNotes) next.releaseNotes = std::move(changes.releaseNotes);
    next.errorMessage = std::move(changes.errorMessage);
    return next;
}

// --- installed version ---

InstalledVersionSource::~InstalledVersionSource() = default;

engine::Future<std::string> PackageInfoInstalledVersionSource::installedVersion() const {
    // A build number ("1.4.0+12") is not part of the version the feed compares.
    const std::string_view name = QUILLORY_UPDATE_NOTICE_VERSION_NAME;
    // For "1.4.0+12" find gives 5, which leaves "1.4.0"; without a plus sign it gives npos and
    // substr keeps the whole name.
    return engine::makeReadyFuture(std::string(name.substr(0, name.find('+'))));
}

std::shared_ptr<const PackageInfoInstalledVersionSource> PackageInfoInstalledVersionSource::instance() {
    static const auto shared = std::make_shared<const PackageInfoInstalledVersionSource>();
    return shared;
}

// --- controller ---

std::string UpdateNoticeController::dismissalKey(const std::string& channel, const std::string& targetVersion,
                                                 UpdateTargetPlatform platform) {
    // For example "update_notice_dismissed_v1:direct:linux:1.5.0". With the target version in the
    // key, "Later" hides that one version, and an offer of 1.6.0 shows again.
    return std::string(kDismissalKeyPrefix) + ":" + channel + ":" + std::string(updateTargetPlatformName(platform)) +
           ":" + targetVersion;
}

// Sets up the check and catches what runCheck throws, such as the FormatException for an oversized
// version segment.
engine::Future<void> UpdateNoticeController::checkForUpdate() {
    // Held by the container; the coroutine keeps it alive past a rebuild.
    auto self = std::static_pointer_cast<UpdateNoticeController>(shared_from_this());
    // The banner on screen stays until the new result is known.
    setState(state().copyWith());
    // Read once before the first await, so that one check uses the same channel and platform to
    // its end.
    const std::string channel = ref().read(updateNoticeChannelProvider);
    const UpdateTargetPlatform platform = ref().read(updateNoticePlatformProvider);
    UpdateNoticeState base;
    base.channel = channel;
    base.platform = platform;
    // The web platform ends with status none, before any fetch.
    if (platform == UpdateTargetPlatform::web) {
        setState(base);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await runCheck(base, channel, platform);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    const std::string error = vondi::errorText(failure);
    vondi::logWarning("Update notice check failed: " + error,
                      vondi::Json::object({{"channel", channel},
                                           {"platform", std::string(updateTargetPlatformName(platform))}}));
    if (!mounted()) co_return;
    // runCheck worked on its own copy of base, so this state carries only the channel, the
    // platform and the error, even when the installed version was already known.
    base.status = UpdateNoticeStatus::errorNoNotice;
    base.errorMessage = error;
    setState(std::move(base));
}

// Each way out sets one complete state, unless the controller was unmounted or an exception goes
// up to checkForUpdate.
engine::Future<void> UpdateNoticeController::runCheck(UpdateNoticeState base, std::string channel,
                                                      UpdateTargetPlatform platform) {
    const std::string installed = co_await versionFrom(ref().read(installedVersionSourceProvider));
    if (!mounted()) co_return;
    base.installedVersion = installed;
    const auto service = ref().read(updateMetadataServiceProvider);
    const std::optional<UpdateMetadataFeed> feed = co_await service->fetchFeed();
    if (!mounted()) co_return;
    if (!feed) {
        base.status = UpdateNoticeStatus::errorNoNotice;
        base.errorMessage = kFeedUnavailable;
        setState(std::move(base));
        co_return;
    }
    // Points into feed, which stays in the coroutine frame across the later awaits.
    const UpdateChannelMetadata* metadata = feed->channel(channel);
    if (!metadata) {
        setState(std::move(base));
        co_return;
    }
    // The provider yields a function, called only after the fetch, so availability is judged by
    // the time at which the feed had arrived.
    const vondi::DateTime now = ref().read(updateNoticeNowProvider)();
    const UpdateDecision decision = metadata->evaluate(installed, now, platform);
    if (decision.requirement == UpdateRequirement::none) {
        // The status stays none, but the state still records the channel's latest version.
        base.targetVersion = metadata->latestVersion;
        setState(std::move(base));
        co_return;
    }
    base.targetVersion = metadata->latestVersion ? metadata->latestVersion : metadata->minimumVersion;
    // A required update skips the lookup, so an earlier dismissal can't hide it. Without a target
    // version there is no key, and the optional offer shows without a lookup.
    if (decision.requirement == UpdateRequirement::optional && base.targetVersion) {
        auto preferences = co_await ref().read(updateNoticePreferencesProvider.future());
        const std::optional<bool> dismissed =
            co_await preferences->getBool(dismissalKey(channel, *base.targetVersion, platform));
        if (!mounted()) co_return;
        // No stored value counts as not dismissed.
        if (dismissed.value_or(false)) {
            setState(std::move(base));
            co_return;
        }
    }
    base.status = decision.requirement == UpdateRequirement::required ? UpdateNoticeStatus::requiredUpdate
                                                                      : UpdateNoticeStatus::optionalUpdate;
    base.destinationUrl = decision.destinationUrl;
    base.fallbackUrl = decision.fallbackUrl;
    base.message = metadata->message;
    base.releaseNotes = metadata->releaseNotes;
    setState(std::move(base));
}

engine::Future<void> UpdateNoticeController::dismiss() {
    auto self = std::static_pointer_cast<UpdateNoticeController>(shared_from_this());
    // A copy, so the key and the hidden state describe the offer that was up at the click, even if
    // the state changes during the awaits.
    const UpdateNoticeState current = state();
    if (current.status != UpdateNoticeStatus::optionalUpdate || !current.channel || !current.platform ||
        !current.targetVersion) {
        co_return;
    }
    auto preferences = co_await ref().read(updateNoticePreferencesProvider.future());
    // A failed write reaches the caller and leaves the banner up.
    co_await preferences->setBool(dismissalKey(*current.channel, *current.targetVersion, *current.platform), true);
    if (!mounted()) co_return;
    // The status defaults to none; the links, message and release notes are dropped with the
    // banner.
    UpdateNoticeState hidden;
    hidden.channel = current.channel;
    hidden.platform = current.platform;
    hidden.installedVersion = current.installedVersion;
    hidden.targetVersion = current.targetVersion;
    setState(std::move(hidden));
}

// --- providers ---

const engine::NotifierProvider<UpdateNoticeController> updateNoticeControllerProvider =
    engine::notifierProvider<UpdateNoticeController>("updateNoticeControllerProvider");

const engine::Provider<std::string> updateNoticeChannelProvider =
    engine::provider("updateNoticeChannelProvider", [](engine::Ref&) { return std::string("direct"); });

const engine::Provider<UpdateTargetPlatform> updateNoticePlatformProvider =
    engine::provider("updateNoticePlatformProvider", [](engine::Ref&) { return UpdateTargetPlatform::linux; });

// Holds a function and not a time: a stored time would go stale, since the provider lives as long
// as the container.
const engine::Provider<std::function<vondi::DateTime()>> updateNoticeNowProvider =
    engine::provider<std::function<vondi::DateTime()>>("updateNoticeNowProvider",
                                                       [](engine::Ref&) { return [] { return vondi::DateTime::now(); }; });

const engine::FutureProvider<std::shared_ptr<vondi::Preferences>> updateNoticePreferencesProvider =
    engine::futureProvider("updateNoticePreferencesProvider", [](engine::Ref&) {
        return engine::makeReadyFuture(vondi::Preferences::instance());
    });

const engine::Provider<std::shared_ptr<const InstalledVersionSource>> installedVersionSourceProvider =
    engine::provider<std::shared_ptr<const InstalledVersionSource>>(
        "installedVersionSourceProvider", [](engine::Ref&) { return PackageInfoInstalledVersionSource::instance(); });

const engine::FutureProvider<std::string> appVersionProvider =
    engine::futureProvider("appVersionProvider", [](engine::Ref& ref) {
        return versionFrom(ref.watch(installedVersionSourceProvider));
    });

}  // namespace quillory
