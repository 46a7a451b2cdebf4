#include "vondi_common/widgets/files/files_enums.h"

namespace vondi {

namespace {
using Kind = SupportedFileType;
}

const char* supportedFileTypeName(SupportedFileType type) {
    switch (type) {
        case Kind::pdf: return "pdf";
        case Kind::xlsx: return "xlsx";
        case Kind::xls: return "xls";
        case Kind::csv: return "csv";
        case Kind::docx: return "docx";
        case Kind::doc: return "doc";
        case Kind::image: return "image";
        case Kind::audio: return "audio";
        case Kind::markdown: return "markdown";
        case Kind::msg: return "msg";
        case Kind::html: return "html";
        case Kind::cad: return "cad";
        case Kind::bim: return "bim";
        case Kind::unsupported: break;
    }
    return "unsupported";
}

char32_t supportedFileTypeGlyph(SupportedFileType type) {
    switch (type) {
        case Kind::pdf:
        case Kind::markdown: return 0xE0CC;  // file-text
        case Kind::xlsx:
        case Kind::xls:
        case Kind::csv: return 0xE0E9;  // grid
        case Kind::image: return 0xE0F6;  // image
        case Kind::audio: return 0xE118;  // mic
        case Kind::msg: return 0xE10F;  // mail
        case Kind::html: return 0xE0C3;  // file-code
        case Kind::cad: return 0xE4F1;  // pencil-ruler
        case Kind::bim: return 0xE061;  // box
        case Kind::docx:
        case Kind::doc:
        case Kind::unsupported: break;
    }
    return 0xE0C0;  // file
}

std::uint32_t supportedFileTypeTint(SupportedFileType type) {
    switch (type) {
        case Kind::pdf: return 0xFFF44336;  // red
        case Kind::xlsx:
        case Kind::xls:
        case Kind::csv: return 0xFF4CAF50;  // green
        case Kind::docx:
        case Kind::doc: return 0xFF2196F3;  // blue
        case Kind::image: return 0xFF9C27B0;  // purple
        case Kind::audio: return 0xFFFF9800;  // orange
        case Kind::markdown: return 0xFF009688;  // teal
        case Kind::msg: return 0xFF3F51B5;  // indigo
        case Kind::html: return 0xFF00BCD4;  // cyan
        case Kind::cad: return 0xFFFFC107;  // amber
        case Kind::bim: return 0xFF607D8B;  // blue grey
        case Kind::unsupported: break;
    }
    return 0xFF9E9E9E;  // grey
}

}  // namespace vondi
