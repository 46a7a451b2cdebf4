#pragma once

// The texts and rules of the snapshots dialog that need no widget.

#include "vondi_common/utils/date_time.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quillory::snapshots {

inline constexpr int kPageSize = 10;

// Pages needed for total snapshots; at least one.
int pageCount(std::int64_t total, int pageSize = kPageSize);
// Whether the paging row shows at all.
bool showsPaging(std::int64_t total, int pageSize = kPageSize);
// "Loading...", "1 snapshot", "10 snapshots", or "1–10 of 11 snapshots" once there are pages.
std::string countText(std::int64_t total, int page, std::size_t rowsOnPage, bool loading, int pageSize = kPageSize);
// "Page 1 of 2"; page counts from 0.
std::string pageText(int page, std::int64_t total, int pageSize = kPageSize);
// The page shown after deleting one of rowsOnPage rows of page: the page before when it empties.
int pageAfterDelete(int page, std::size_t rowsOnPage);

std::string displayName(const std::optional<std::string>& name);
// Local time as "Mar 5, 2026 3:07 PM", or "Unknown date".
std::string dateText(const std::optional<vondi::DateTime>& createdAt);
// The question of the delete confirmation; "this snapshot" without a name.
std::string deleteQuestion(const std::optional<std::string>& name);
// The route a snapshot opens under: by its own category, else the dialog's
// assessment's; the id is one encoded path segment.
std::string route(const std::string& snapshotId, const std::optional<std::string>& category,
                  const std::optional<std::string>& fallbackCategory);

}  // namespace quillory::snapshots
