#pragma once

// The per-user application support folder: "$XDG_DATA_HOME/com.quillory.app",
// or "~/.local/share/com.quillory.app" when XDG_DATA_HOME is unset, empty or
// not absolute (the folder the identity store uses too). The offline queues
// and copies live under it. Never a shared temporary folder.

#include "engine/async/future.h"

#include <stdexcept>
#include <string>

namespace quillory {

class SupportFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folder's path; nothing is created.
std::string supportFolderPath();

// Creates the folder (0700, parents too) when missing and checks that it is
// private (isPrivateDirectory); gives its path. Throws SupportFolderError.
std::string ensureSupportFolder();

// A sub-folder of the support folder ("voice_records", "pending_captures"…),
// created 0700 and checked the same way. Throws SupportFolderError (also for
// a name that is not one plain folder name).
std::string ensureSupportSubfolder(const std::string& name);

// ensureSupportFolder as the asynchronous platform interface the Parts use.
engine::Future<std::string> applicationSupportDirectory();

}  // namespace quillory
