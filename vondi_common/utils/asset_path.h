#pragma once

// Where the bundle's asset files are ("data" beside the program unless the
// entry point says otherwise: the engine project knows, and hosts that run the
// application in-process point it at the bundle).

#include <string>
#include <string_view>

namespace vondi {

void setAssetRoot(std::string root);
std::string assetRoot();
// The asset's file name: the root, "/", then the relative path.
std::string assetPath(std::string_view relative);

}  // namespace vondi
