// Arbitrary bytes as a task list reply and as a write reply, through the
// decoders and the in-place refresh the task list notifier uses, then the
// sibling order and drop plans over the tasks read, with drops chosen from
// the input. Only TypeError and FormatException may come out of the decoders;
// a plan that breaks the order-key rules aborts. The same bytes go through the
// project list and write reply decoders, the list order and the picker list,
// and through the company members decoder and its one-record-per-person list.
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/project_management/utils/task_helpers.h"
#include "vondi_common/project_management/utils/project_writes.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/settings/api/company_account_api.h"
#include "vondi_common/utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using vondi::IssueDropPosition;
using vondi::LineItemPtr;

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void checkPlan(const vondi::ReorderPlan& plan, const vondi::LineItem& dragged, const vondi::LineItem& target) {
    if (dragged.id == target.id && !plan.empty()) fail("a drop on itself planned writes");
    // Renumbered keys step by 1000 from 1000; one key is any in range.
    if (plan.keyWrites.size() > 1) {
        for (const auto& write : plan.keyWrites) {
            if (write.orderKey <= 0 || write.orderKey % 1000 != 0) fail("a renumbered key off the 1000 steps");
        }
    }
    for (const auto& write : plan.keyWrites) {
        if (!write.task) fail("a key write without its task");
    }
}

void checkProjects(std::string_view bytes) {
    std::vector<vondi::AssessmentPtr> projects;
    try {
        projects = vondi::decodeProjectList(bytes);
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
    try {
        const vondi::AssessmentPtr saved = vondi::decodeProjectReply(bytes);
        (void)vondi::expectedRevision(*saved);
        projects.insert(projects.begin(), saved);
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
    if (projects.empty()) return;
    vondi::sortProjects(projects);
    // Dated projects come first, newest first.
    bool undated = false;
    for (std::size_t i = 0; i < projects.size(); ++i) {
        const auto& at = projects[i]->updatedAt;
        if (!at) {
            undated = true;
            continue;
        }
        if (undated) fail("a dated project after an undated one");
        if (i > 0 && projects[i - 1]->updatedAt->isBefore(*at)) fail("an older project before a newer one");
    }
    const auto pickable = vondi::pickableProjects(projects, projects.front()->id);
    for (const auto& project : pickable) {
        if (vondi::isArchivedProject(*project) && project->id != projects.front()->id) fail("an archived pick");
    }
    for (const auto& project : projects) {
        (void)vondi::expectedRevision(*project);
        for (const auto& role : project->userRoles) {
            if (role && role->role) (void)vondi::membershipRoleName(role->role->wireText());
        }
    }
}

void checkMembers(std::string_view bytes) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body = std::string(bytes);
    std::vector<vondi::UserRolePtr> roles;
    try {
        roles = vondi::CompanyAccountApi::decodeUserRoles(reply);
    } catch (const vondi::TypeError&) {
        return;
    } catch (const vondi::FormatException&) {
        return;
    }
    const auto people = vondi::onePerUser(roles);
    std::set<std::string> ids;
    std::size_t from = 0;
    for (const auto& role : people) {
        if (!role || !role->user) fail("a person without a user");
        if (!ids.insert(role->user->id).second) fail("a person listed twice");
        // Reply order: each kept record is the first of its user after the one before.
        bool found = false;
        for (; from < roles.size(); ++from) {
            if (roles[from] == role) {
                found = true;
                ++from;
                break;
            }
        }
        if (!found) fail("a person out of reply order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkProjects(bytes);
    checkMembers(bytes);
    std::vector<LineItemPtr> tasks;
    try {
        tasks = vondi::decodeIssueList(bytes);
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
    try {
        const LineItemPtr saved = vondi::decodeIssueReply(bytes);
        // As an update lands: the caller's object refreshed from the reply.
        vondi::LineItem caller("caller");
        caller.updateFromJson(saved->toJson());
        if (!tasks.empty() && tasks.front()) tasks.front()->updateFromJson(saved->toJson());
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
    std::erase(tasks, nullptr);
    if (tasks.empty()) return 0;

    (void)vondi::siblingsOf(tasks, std::nullopt);
    (void)vondi::siblingsOf(tasks, vondi::rawParentId(*tasks.front()));
    // Drops picked by the input's bytes, a few per input.
    const std::size_t n = tasks.size();
    for (std::size_t i = 0; i < 4 && i < size; ++i) {
        const std::uint8_t pick = data[size - 1 - i];
        const auto& dragged = *tasks[pick % n];
        const auto& target = *tasks[(pick / 7 + i) % n];
        const auto position = (pick & 0x80) ? IssueDropPosition::above : IssueDropPosition::below;
        checkPlan(vondi::planReorder(tasks, dragged, target, position), dragged, target);
    }
    return 0;
}
