/*
 * Answers the version name from a replaceable source held in one function-local static, else from
 * the build's own constant.
 */
#include "vondi_common/widgets/auth/app_version.h"

#include "build_version.h"

#include <utility>

namespace vondi {

namespace {

AppVersionSource& currentSource() {
    static AppVersionSource source;
    return source;
}

engine::Future<std::string> buildVersionName() { co_return std::string(QUILLORY_BUILD_VERSION_NAME); }

}  // namespace

engine::Future<std::string> loadAppVersionName() {
    // An empty std::function tests false, which is how a null source brings back the build's name.
    if (const auto& source = currentSource()) return source();
    return buildVersionName();
}

void setAppVersionSource(AppVersionSource source) { currentSource() = std::move(source); }

}  // namespace vondi
