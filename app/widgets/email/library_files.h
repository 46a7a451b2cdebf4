#pragma once

// Picked library files as the mailbox attaches them.

#include "vondi_common/mailbox/models/mailbox_config.h"

#include <vector>

namespace quillory {

struct PickedFile;

// One per pick, in order: a nameless file is "Unnamed file".
vondi::MailboxLibraryFiles mailboxLibraryFiles(const std::vector<PickedFile>& picked);

}  // namespace quillory
