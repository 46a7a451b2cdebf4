#include "app/widgets/cad_viewer/cad_viewer_platform.h"

#include "app/widgets/viewer_host/viewer_page_host.h"

namespace quillory {

engine::Future<std::string> resolveCadPageUrl() { return resolveViewerPageUrl(kCadViewerAssets); }

}  // namespace quillory
