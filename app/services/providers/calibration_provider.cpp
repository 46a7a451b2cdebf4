/*
 * Derives how far the rate calibration has got from four asynchronous inputs: a report found among
 * the board memories, a count of products, a count of memories that are rules, and the files of
 * the "rate-book" folder. The first three have providers of their own here, and the stage provider
 * watches all four, so a change in one derives the stage again. Inputs that fail still leave a
 * stage to show, because a failure counts as nothing found. The card's snooze stands apart: a time
 * kept in the preferences, written first and then read again by invalidating its provider.
 */
#include "app/services/providers/calibration_provider.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/file_process_service.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/company_providers.h"
#include "app/services/providers/memory_provider.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace quillory {

namespace {

// Holds the end of the snooze as ISO 8601 text, written by storeSnooze and parsed by readSnoozed;
// both must keep to the same key and form.
constexpr const char* snoozeKey = "calibration_onboarding_snoozed_until";
constexpr const char* reportName = "CALIBRATION_REPORT";
// Memories the agent keeps for itself, and the report: not rules.
constexpr std::array<std::string_view, 4> notRules = {"QUILLORY", "memory-fingerprints", "rate-calibration",
                                                      reportName};

// Unicode spaces too: a report of no-break spaces is still empty.
bool blank(const std::string& text) { return vondi::trimWhitespace(text).empty(); }

// The rate extraction's board memories carry no more than a name and a
// content the calibration looks at, and a blank report must read as no
// report, not fail the board: so they are read leniently, texts or nothing.
vondi::Memory boardMemoryOf(const vondi::Json& item) {
    // A missing key and a value that is not a string both give empty text, so a content of null or
    // 5 ends up as a blank report.
    auto text = [&](const char* key) {
        const vondi::Json* value = item.findMember(key);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    };
    vondi::Memory memory;
    // The presence of "id" decides, not its kind: {"id": 7, "uid": "a"} gives an empty id, and
    // "uid" is looked at only when there is no "id".
    memory.id = item.contains("id") ? text("id") : text("uid");
    memory.name = text("name");
    memory.content = text("content");
    memory.category = text("category");
    return memory;
}

// Watches the HTTP client, so another client brings a new fetch. Every failure from the first
// await on passes through one place below, where it is logged once and then passed on to whoever
// awaits the provider.
engine::Future<std::vector<vondi::Memory>> fetchBoardMemories(engine::Ref& ref) {
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.watch(vondi::httpClientProvider.future());
    std::exception_ptr failure;
    std::vector<vondi::Memory> memories;
    try {
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        const std::string url =
            vondi::apiUrl({"memories"}, {{"scope", "board"}, {"category", "rate-extraction"}});
        vondi::HttpResponse reply;
        try {
            reply = co_await http->get(url, {.operationName = "listCalibrationBoardMemories"});
        } catch (const vondi::ServerError& error) {
            // Turns the client's server error into the same wording as a reply with a wrong
            // status; the outer handler catches this throw as well. Other exceptions, such as a
            // lost connection, keep their own type.
            throw std::runtime_error("Failed to fetch calibration board memories: " +
                                     std::to_string(error.statusCode()) + " " + error.causeText());
        }
        // Any status but 200 is a failure, other 2xx replies included.
        if (reply.statusCode != 200) {
            throw std::runtime_error("Failed to fetch calibration board memories: " +
                                     std::to_string(reply.statusCode) + " " + reply.body);
        }
        // A reply of another shape fails rather than read as no memories.
        forEachEnvelopeObject(reply, "memories", ListStyle::lenient,
                              [&](const vondi::Json& item) { memories.push_back(boardMemoryOf(item)); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        vondi::logError("calibrationBoardMemories: error fetching board memories: " + vondi::errorText(failure));
        std::rethrow_exception(failure);
    }
    co_return memories;
}

// Counts again when the product version counter or the sign-in changes. The client is only read,
// so a new client alone brings no new count. Both futures are taken before the first await, so the
// dependencies stand from the start of the build.
engine::Future<std::int64_t> countRates(engine::Ref& ref) {
    ref.watch(userProductsVersionProvider);
    engine::Future<vondi::UserPtr> signedIn = ref.watch(vondi::authControllerProvider.future());
    engine::Future<std::shared_ptr<vondi::HttpClientWrapper>> client = ref.read(vondi::httpClientProvider.future());
    std::exception_ptr failure;
    std::int64_t total = 0;
    try {
        vondi::UserPtr user = co_await signedIn;
        if (!user) co_return 0;
        std::shared_ptr<vondi::HttpClientWrapper> http = co_await client;
        // Only the total of the reply is used; the products it carries are dropped.
        total = (co_await FileProcessService(http).getUserProducts(1, 0)).total;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return total;
    // Signed out (or dropped) meanwhile: the failure is that, not a fault.
    if (!ref.mounted()) co_return 0;
    // Looks at the sign-in as it is now, not as it was when the request began. No value or no user
    // means the failed request belongs to a session that has ended, so the count is 0 and nothing
    // is logged.
    const auto* auth = ref.read(vondi::authControllerProvider).valueOrNull();
    if (!auth || !*auth) co_return 0;
    vondi::logError("calibrationRateCount: error counting user products: " + vondi::errorText(failure));
    std::rethrow_exception(failure);
}

// Picks the company's memories when the user has a company role and the user's own otherwise, then
// counts those whose name is not reserved. The memories can be watched only after the role is
// known, because the role is part of their key.
engine::Future<std::int64_t> countRules(engine::Ref& ref) {
    // Signed out the role cannot be watched at all: the sign-in brings the rebuild.
    ref.watch(vondi::authControllerProvider);
    engine::Future<vondi::UserRolePtr> role = ref.watch(companyRoleProvider.future());
    vondi::UserRolePtr company = co_await role;
    const MemoryKey key{.scope = company ? vondi::MemoryScope::company : vondi::MemoryScope::user};
    std::vector<vondi::Memory> memories = co_await ref.watch(memoriesProvider(key).future());
    // Names are compared exactly, case included: "QUILLORY", "Labour" and "CALIBRATION_REPORT"
    // count as 1 rule. The report is left out even when its content is blank.
    co_return std::count_if(memories.begin(), memories.end(), [](const vondi::Memory& memory) {
        return std::find(notRules.begin(), notRules.end(), memory.name) == notRules.end();
    });
}

// Text that is missing or does not parse means not snoozed, so a damaged entry shows the card
// rather than hiding it for good. At the very moment of the stored time the snooze is already
// over.
engine::Future<bool> readSnoozed() {
    const std::optional<std::string> text = co_await vondi::Preferences::instance()->getString(snoozeKey);
    if (!text) co_return false;
    const std::optional<vondi::DateTime> until = vondi::DateTime::tryParse(*text);
    co_return until && vondi::DateTime::now().isBefore(*until);
}

// Takes the ref by value: nobody awaits this coroutine, so it must hold its own copy after the
// caller's reference has gone.
engine::Future<void> storeSnooze(engine::Ref ref) {
    // 604800 seconds are 7 * 24 * 3600, counted from now; snoozing again replaces the earlier end
    // rather than adding to it.
    const std::string until = vondi::DateTime::now().add(std::chrono::seconds(604800)).toIso8601String();
    std::exception_ptr failure;
    try {
        co_await vondi::Preferences::instance()->setString(snoozeKey, until);
    } catch (...) {
        failure = std::current_exception();
    }
    // The failure ends here, since no caller is left to receive it. The snooze provider is not
    // invalidated either, as nothing new was stored.
    if (failure) {
        vondi::logError("snoozeCalibrationOnboardingCard: failed to persist snooze: " + vondi::errorText(failure));
        co_return;
    }
    // Must follow the write: invalidated earlier, the provider could read the old time again and
    // keep the card on show. The owner may be gone by now, hence the check.
    if (ref.mounted()) ref.invalidate(calibrationOnboardingSnoozedProvider);
}

template <typename T>
bool settled(const engine::AsyncValue<T>& value) {
    return value.hasValue() || !value.isLoading();
}

// The number itself for a count, the size for a list. An input without a value, whether loading or
// failed, counts as 0.
template <typename T>
std::int64_t countOf(const engine::AsyncValue<T>& value) {
    if (!value.hasValue()) return 0;
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return value.value();
    } else {
        return static_cast<std::int64_t>(value.value().size());
    }
}

// Signed out, a user's holder cannot be read at all: that input is missing.
template <typename P>
auto watchedOrFailed(engine::Ref& ref, const P& provider) -> std::decay_t<decltype(ref.watch(provider))> {
    try {
        return ref.watch(provider);
    } catch (...) {
        return std::decay_t<decltype(ref.watch(provider))>::error(std::current_exception());
    }
}

}  // namespace

// The switch has no default, so compilers that warn about unhandled enumerators point here when a
// stage is added. The last return answers values outside the enum.
const char* toString(CalibrationStage stage) {
    switch (stage) {
    case CalibrationStage::unknown: return "CalibrationStage.unknown";
    case CalibrationStage::notStarted: return "CalibrationStage.notStarted";
    case CalibrationStage::inProgress: return "CalibrationStage.inProgress";
    case CalibrationStage::calibrated: return "CalibrationStage.calibrated";
    }
    return "CalibrationStage.unknown";
}

// The clock is compared only while the provider is built: a snooze that runs out while it is being
// watched shows at the next build.
const engine::FutureProvider<bool> calibrationOnboardingSnoozedProvider =
    engine::futureProvider("calibrationOnboardingSnoozedProvider", [](engine::Ref&) { return readSnoozed(); })
        .autoDispose();

const engine::FutureProvider<std::vector<vondi::Memory>> calibrationBoardMemoriesProvider =
    engine::futureProvider("calibrationBoardMemoriesProvider", [](engine::Ref& ref) { return fetchBoardMemories(ref); })
        .autoDispose();

// Takes the first match in the order of the reply and passes over blank ones: a blank report
// followed by a filled one gives the second.
const engine::FutureProvider<std::optional<vondi::Memory>> calibrationReportProvider =
    engine::futureProvider("calibrationReportProvider",
                           [](engine::Ref& ref) -> engine::Future<std::optional<vondi::Memory>> {
                               std::vector<vondi::Memory> memories =
                                   co_await ref.watch(calibrationBoardMemoriesProvider.future());
                               for (vondi::Memory& memory : memories) {
                                   if (memory.name == reportName && !blank(memory.content)) co_return memory;
                               }
                               // None is a loaded value, not a failure: it tells the stage that
                               // the report was looked for and not found.
                               co_return std::nullopt;
                           })
        .autoDispose();

const engine::FutureProvider<std::int64_t> calibrationRateCountProvider =
    engine::futureProvider("calibrationRateCountProvider", [](engine::Ref& ref) { return countRates(ref); })
        .autoDispose();

const engine::FutureProvider<std::int64_t> calibrationRuleCountProvider =
    engine::futureProvider("calibrationRuleCountProvider", [](engine::Ref& ref) { return countRules(ref); })
        .autoDispose();

// The order of the tests matters: unknown first, then the report, then the counts. With no report,
// 0 rates, failed rules and 2 files the counts are 0, 0 and 2, which is inProgress. If all four
// inputs failed, nothing is loading and the stage is notStarted.
CalibrationStage calibrationStageOf(
    const engine::AsyncValue<std::optional<vondi::Memory>>& report, const engine::AsyncValue<std::int64_t>& rates,
    const engine::AsyncValue<std::int64_t>& rules,
    const engine::AsyncValue<std::vector<std::shared_ptr<vondi::AssessmentFile>>>& rateBookFiles) {
    const bool anyLoading =
        report.isLoading() || rates.isLoading() || rules.isLoading() || rateBookFiles.isLoading();
    const bool anyValue = report.hasValue() || rates.hasValue() || rules.hasValue() || rateBookFiles.hasValue();
    // Unknown needs both: something loading and no input with a value. One loaded input is enough
    // to leave it.
    if (anyLoading && !anyValue) return CalibrationStage::unknown;
    // Two levels: the input has loaded, and what it loaded is a report. A report wins over the
    // counts, even when they are all 0.
    if (report.hasValue() && report.value().has_value()) return CalibrationStage::calibrated;
    const bool started = countOf(rates) > 0 || countOf(rules) > 0 || countOf(rateBookFiles) > 0;
    return started ? CalibrationStage::inProgress : CalibrationStage::notStarted;
}

const engine::Provider<CalibrationStage> calibrationStageProvider =
    engine::provider("calibrationStageProvider",
                     [](engine::Ref& ref) {
                         // The user's inputs cannot be watched signed out: the sign-in brings the rebuild.
                         ref.watch(vondi::authControllerProvider);
                         // All four are watched in every build, since arguments are evaluated
                         // before the call; a report already found does not stop the others from
                         // being followed.
                         return calibrationStageOf(watchedOrFailed(ref, calibrationReportProvider),
                                                   watchedOrFailed(ref, calibrationRateCountProvider),
                                                   watchedOrFailed(ref, calibrationRuleCountProvider),
                                                   watchedOrFailed(ref, folderFilesProvider("rate-book")));
                     })
        .autoDispose();

// Returns without waiting for the write; a failure reaches the log, not the caller.
void snoozeCalibrationOnboardingCard(const engine::Ref& ref) { engine::unawaited(storeSnooze(ref)); }

}  // namespace quillory
