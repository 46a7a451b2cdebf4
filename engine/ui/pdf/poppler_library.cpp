#include "engine/ui/pdf/poppler_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace engine::ui::pdf {

namespace {

struct Opened {
    PopplerLibrary functions;
    std::string problem;
};

template <typename F>
bool bind(void* library, F& function, const char* name, std::string& problem) {
    function = reinterpret_cast<F>(dlsym(library, name));
    if (function == nullptr && problem.empty()) problem = std::string("poppler-glib has no ") + name;
    return function != nullptr;
}

Opened open() {
    Opened opened;
    // The major version the build was made against; the handle stays open for the process.
    void* library = dlopen(QUILLORY_POPPLER_GLIB_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        opened.problem = std::string("poppler-glib could not be opened: ") + (reason ? reason : "unknown reason");
        return opened;
    }
    PopplerLibrary& f = opened.functions;
    std::string& problem = opened.problem;
    bind(library, f.documentNewFromFile, "poppler_document_new_from_file", problem);
    bind(library, f.documentNewFromBytes, "poppler_document_new_from_bytes", problem);
    bind(library, f.documentNewFromStream, "poppler_document_new_from_stream", problem);
    bind(library, f.documentGetNPages, "poppler_document_get_n_pages", problem);
    bind(library, f.documentGetPage, "poppler_document_get_page", problem);
    bind(library, f.pageGetSize, "poppler_page_get_size", problem);
    bind(library, f.pageRender, "poppler_page_render", problem);
    bind(library, f.pageRenderForPrinting, "poppler_page_render_for_printing_with_options", problem);
    return opened;
}

}  // namespace

const PopplerLibrary& popplerLibrary() {
    static const Opened opened = open();
    if (!opened.problem.empty()) throw std::runtime_error(opened.problem);
    return opened.functions;
}

}  // namespace engine::ui::pdf
