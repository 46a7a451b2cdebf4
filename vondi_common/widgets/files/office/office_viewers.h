#pragma once

// The hosted office viewers the backend issues for a stored file, the file
// name they are asked under, and where a viewer's page may go.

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

// Asks the backend for the file's hosted viewers; a 413 reply gives none, a
// reply that is not an object fails, and other failures propagate.
engine::Future<std::vector<OfficeViewer>> resolveOfficeViewers(S3Object object, std::string fileName);

// The domains whose pages the hosted viewers are: Microsoft's Office web
// viewer and Google's two. A host is a viewer host when it is one of them or
// under one.
const std::vector<std::string>& officeViewerDomains();
bool isOfficeViewerHost(std::string_view host);
// Tests stand loopback hosts in for the viewer domains; empty restores none.
void setExtraOfficeViewerHostsForTesting(std::vector<std::string> hosts);

// Whether a viewer frame follows a navigation itself (redirects, scripts and
// links within the viewers) rather than handing it to the desktop.
bool officeViewerKeepsNavigation(std::string_view url, bool isLinkActivation, bool isUserGesture);

}  // namespace vondi
