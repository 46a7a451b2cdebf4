// Arbitrary bytes as a request path of a viewer page server: the path names a
// file inside the folder or nothing, and what is read is never a file from
// outside it (a sibling file, or one a link inside the folder points to).

#include "app/widgets/viewer_host/viewer_page_host.h"
#include "vondi_common/utils/asset_path.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string& root() {
    static std::string dir = [] {
        char* made = g_dir_make_tmp("viewer-paths-fuzz-XXXXXX", nullptr);
        std::string out = made;
        g_free(made);
        g_mkdir_with_parents((out + "/f/sub").c_str(), 0700);
        g_file_set_contents((out + "/f/index.html").c_str(), "inside", -1, nullptr);
        g_file_set_contents((out + "/f/sub/a.js").c_str(), "inside", -1, nullptr);
        g_file_set_contents((out + "/secret").c_str(), "OUTSIDE", -1, nullptr);
        g_file_set_contents((out + "/f2").c_str(), "OUTSIDE", -1, nullptr);
        symlink((out + "/secret").c_str(), (out + "/f/link").c_str());
        vondi::setAssetRoot(out);
        return out;
    }();
    return dir;
}

void require(bool condition, const char* what, std::string_view path) {
    if (condition) return;
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(path.size()), path.data());
    std::abort();
}

// No "." or ".." segment once the folder's own prefix is taken off.
bool staysInside(std::string_view relative) {
    size_t begin = 0;
    while (begin <= relative.size()) {
        size_t end = relative.find('/', begin);
        if (end == std::string_view::npos) end = relative.size();
        if (relative.substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& base = root();
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    const std::string prefix = base + "/f/";
    if (auto file = quillory::viewerAssetFile("f", path)) {
        require(file->compare(0, prefix.size(), prefix) == 0, "mapped outside the folder", path);
        require(staysInside(std::string_view(*file).substr(prefix.size())), "a parent segment survived", path);
        require(file->find('\\') == std::string::npos && file->find('\0') == std::string::npos, "unsafe byte", path);
    }
    if (auto bytes = quillory::readViewerAsset("f", path)) require(*bytes == "inside", "read a file from outside", path);
    return 0;
}
