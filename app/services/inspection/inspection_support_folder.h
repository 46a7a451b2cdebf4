#pragma once

// Where the site-visit state lives on the device, under the support folder.

#include <string>

namespace quillory {

// "<support folder>/inspection_records/<user>": one folder per user, the id
// encoded so it stays one name. Creates and checks "inspection_records"
// (0700, private); throws SupportFolderError.
std::string inspectionRecordsFolder(const std::string& userId);

}  // namespace quillory
