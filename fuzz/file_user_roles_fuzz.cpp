// Arbitrary bytes as the reply to a file invitation and as a refreshed file
// (two documents split at the first NUL byte), then as role lists over a
// selection of files: the members, and the entries a batch change or
// removal picks, must keep their promises for any list.
#include "app/screens/files/assessment_file_share_rules.h"
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using vondi::Json;

void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Files and roles from bytes: each byte picks a file, a user (or none), a role and an id.
std::vector<vondi::AssessmentFilePtr> selectionFrom(const uint8_t* data, size_t size) {
    const size_t fileCount = size ? 1 + data[0] % 6 : 1;
    std::vector<vondi::AssessmentFilePtr> files;
    for (size_t i = 0; i < fileCount; ++i) files.push_back(std::make_shared<vondi::AssessmentFile>("f" + std::to_string(i)));
    for (size_t i = 1; i + 1 < size; i += 2) {
        const uint8_t a = data[i], b = data[i + 1];
        auto entry = std::make_shared<vondi::UserRole>("r" + std::to_string(b % 16));
        if (a % 5 != 0) entry->user = std::make_shared<vondi::User>(a % 7 == 0 ? "" : "u" + std::to_string(a % 4), std::nullopt,
                                                                  std::nullopt, std::nullopt, vondi::UserType::contractor);
        if (b % 9 != 0) entry->role = vondi::Role::values()[b % 7];
        files[a % fileCount]->userRoles.push_back(entry);
    }
    return files;
}

void selectionRules(const uint8_t* data, size_t size) {
    const auto files = selectionFrom(data, size);
    const auto members = quillory::file_share_rules::loadSharedUsers(files);
    std::set<std::string> seen;
    for (const auto& member : members) {
        check(member && member->user && !member->user->id.empty(), "a member has a user id");
        check(seen.insert(member->user->id).second, "one member per user");
    }
    for (const auto& file : files) {
        for (const auto& entry : file->userRoles) {
            if (entry->user && !entry->user->id.empty()) check(seen.count(entry->user->id) == 1, "every user is listed");
        }
        for (const std::string userId : {"u0", "u1", "u2", "u3", ""}) {
            auto chosen = quillory::file_share_rules::entryToUpdate(*file, userId);
            bool any = false;
            for (const auto& entry : file->userRoles) {
                if (entry->user && entry->user->id == userId) {
                    check(chosen == entry, "the first entry of the user is updated");
                    any = true;
                    break;
                }
            }
            check(any == (chosen != nullptr), "an invite only where the user has no entry");
            for (const auto& removed : quillory::file_share_rules::entriesToRemove(*file, userId)) {
                check(removed->user && removed->user->id == userId, "only the user's entries are removed");
                check(removed->role != vondi::Role(vondi::Role::owner), "owners are never removed");
            }
        }
    }
    fuzzing::mustNotThrow("batchTitle", [&] { (void)quillory::file_share_rules::batchTitle(files); });
}

void replies(const std::string& invite, const std::string& refreshed) {
    Json reply;
    try {
        reply = Json::parse(invite);
    } catch (...) {
        reply = Json();
    }
    // What the client reads: an object, else the reply is refused before any decoding.
    if (reply.is_object()) fuzzing::guarded("invite reply", [&] { (void)vondi::UserRole::fromJson(reply); });
    Json file;
    try {
        file = Json::parse(refreshed);
    } catch (...) {
        return;
    }
    if (!file.is_object()) return;
    fuzzing::guarded("refreshed file", [&] {
        auto fetched = vondi::AssessmentFile::fromJson(file);
        if (!fetched) return;
        (void)quillory::file_share_rules::loadSharedUsers({fetched});
        fuzzing::mustNotThrow("singleFileTitle", [&] { (void)quillory::file_share_rules::singleFileTitle(*fetched); });
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string first, second;
    size_t at = 0;
    while (at < size && data[at] != 0) first.push_back(static_cast<char>(data[at++]));
    if (at < size) second.assign(reinterpret_cast<const char*>(data) + at + 1, size - at - 1);
    replies(first, second);
    selectionRules(data, size);
    return 0;
}
