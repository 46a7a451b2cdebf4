#pragma once

// The hosted office viewers the backend issues for a stored file, and the
// file name they are asked under.

#include "engine/async/future.h"
#include "vondi_common/widgets/files/files_enums.h"
#include "vondi_common/widgets/files/office/office_viewer.h"

#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class S3Object;

// The trimmed name with "." and the type's name appended unless it already ends so, in any case.
std::string officeViewerFilename(std::string_view name, SupportedFileType type);

// A viewer page address the client opens: "https", or "http" on loopback only.
bool hostedViewerUrlAllowed(std::string_view url);

// The label of a known provider ("microsoft", "google"); empty for others.
std::string officeViewerProviderLabel(std::string_view provider);

// Asks the backend for the file's hosted viewers; a 413 reply gives none,
// entries of unknown providers or with addresses not allowed are skipped,
// and other failures propagate.
engine::Future<std::vector<OfficeViewer>> resolveOfficeViewers(S3Object object, std::string fileName);

}  // namespace vondi
