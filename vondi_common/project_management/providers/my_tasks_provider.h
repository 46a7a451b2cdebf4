#pragma once

// The signed-in user's tasks across their active projects (all of them, and
// what they work on today), and the company's people that assignee pickers
// offer.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;

struct MyTask {
    LineItemPtr issue;
    AssessmentPtr project;
};

// The tasks of the projects, asked one project after another, that are
// assigned to userId; with statuses, only those whose status is among them.
// Sorted by end date, undated ones last (stable). The first failed request
// fails it all; a reply that is not a list is a TypeError.
engine::Future<std::vector<MyTask>> fetchAssignedTasks(std::shared_ptr<HttpClientWrapper> http,
                                                       std::vector<AssessmentPtr> projects, std::string userId,
                                                       std::vector<ProcessingStatus> statuses = {});

// One project's list reply, filtered as above and appended to out.
void appendAssignedTasks(std::string_view body, const AssessmentPtr& project, const std::string& userId,
                         const std::vector<ProcessingStatus>& statuses, std::vector<MyTask>& out);
// By end date, tasks without one after all others; ties keep their order.
void sortByEndDate(std::vector<MyTask>& tasks);

// Everything assigned to the signed-in user; empty when nobody is signed in
// or no project is active. Rebuilt whenever the user, the active projects
// (any change to them) or the HTTP client change.
class MyTasksNotifier : public engine::AsyncNotifier<std::vector<MyTask>> {
protected:
    engine::Future<std::vector<MyTask>> build() override;
};

// Today-active tasks, then the in-progress ones whose dates span today (each
// task once, at its first place). Its two status fetches run side by side.
class TodaysTasksNotifier : public engine::AsyncNotifier<std::vector<MyTask>> {
public:
    // Loading (the current list kept beside it), then the new list or the error.
    engine::Future<void> refresh();

protected:
    engine::Future<std::vector<MyTask>> build() override;
};

// The current company's members, one record per person (the first, in the
// reply's order); records without a user dropped. Empty without a company.
class CompanyUsersNotifier : public engine::AsyncNotifier<std::vector<UserRolePtr>> {
protected:
    engine::Future<std::vector<UserRolePtr>> build() override;
};

// Both task lists fetch again (a task write changed what they may hold).
void invalidatePersonalLists(const engine::Ref& ref);

// Kept for the user scope's life; task writes invalidate the two task lists.
extern const engine::AsyncNotifierProvider<MyTasksNotifier> myTasksProvider;
extern const engine::AsyncNotifierProvider<TodaysTasksNotifier> todaysTasksProvider;
extern const engine::AsyncNotifierProvider<CompanyUsersNotifier> companyUsersProvider;

}  // namespace vondi
