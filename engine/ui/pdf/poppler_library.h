#pragma once

// poppler-glib, opened on first use: it and the libraries it brings (the NSS
// crypto set, image codecs, colour management) are mapped only once a
// document opens, not at start.

#include <poppler.h>

namespace engine::ui::pdf {

struct PopplerLibrary {
    decltype(&poppler_document_new_from_file) documentNewFromFile = nullptr;
    decltype(&poppler_document_new_from_bytes) documentNewFromBytes = nullptr;
    decltype(&poppler_document_new_from_stream) documentNewFromStream = nullptr;
    decltype(&poppler_document_get_n_pages) documentGetNPages = nullptr;
    decltype(&poppler_document_get_page) documentGetPage = nullptr;
    decltype(&poppler_page_get_size) pageGetSize = nullptr;
    decltype(&poppler_page_render) pageRender = nullptr;
    decltype(&poppler_page_render_for_printing_with_options) pageRenderForPrinting = nullptr;
};

// The library's functions, opened once for the process (safe from any
// thread); throws std::runtime_error when the library cannot be opened.
const PopplerLibrary& popplerLibrary();

}  // namespace engine::ui::pdf
