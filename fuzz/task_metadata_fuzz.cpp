// Arbitrary bytes as a task description: parse, stripMeta and the save the
// views make, embed(parse(d), stripMeta(d)), which must read back the same
// fields and visible text whenever that visible text holds no opening marker.
// Nothing may escape parse or stripMeta. The same bytes as a detail reply
// through the decode and the subtree roll-up: only TypeError and
// FormatException may come out of the decode.
#include "vondi_common/models/line_item.h"
#include "vondi_common/project_management/models/issue_metadata.h"
#include "vondi_common/project_management/utils/task_writes.h"
#include "vondi_common/utils/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view description(reinterpret_cast<const char*>(data), size);
    const vondi::IssueMetadata parsed = vondi::IssueMetadata::parse(description);
    const std::string visible = vondi::IssueMetadata::stripMeta(description);
    if (visible.size() > description.size()) fail("stripping made the text longer");
    const std::string saved = parsed.embed(visible);
    // A visible text that holds an opening marker (or ends in one's first
    // line) would swallow the new block; the views never save such a text.
    if (visible.find("<!-- ovrin-meta") == std::string::npos) {
        if (!(vondi::IssueMetadata::parse(saved) == parsed)) fail("the fields did not read back");
        if (vondi::IssueMetadata::stripMeta(saved) != visible) fail("the visible text did not read back");
    }

    try {
        const vondi::LineItemPtr task = vondi::decodeIssueDetail(description);
        if (task) {
            const vondi::IssueRollup rollup = vondi::IssueRollup::of(*task);
            if (rollup.completed > rollup.total || rollup.total < 0) fail("a roll-up out of range");
        }
    } catch (const vondi::TypeError&) {
    } catch (const vondi::FormatException&) {
    }
    return 0;
}
