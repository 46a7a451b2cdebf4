/*
 * Maps the file browser's enumerators to fixed names, labels, glyphs and colours, and reads a
 * provider back from its wire value. In each switch the last enumerator breaks out to the return
 * below it, so a value outside the enumeration gets that same fallback. There is no default case,
 * which lets a compiler warn when a new enumerator is left out. The text functions return string
 * literals, which callers must not free, and the toString overloads put a type prefix before those
 * names.
 */
#include "vondi_common/widgets/files/files_enums.h"

namespace vondi {

namespace {
using Kind = SupportedFileType;
}

// These are identifiers, not display text: doc gives "doc" here but "Word (Legacy)" as its label.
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

// Display text, which can differ a lot from the name: msg reads "Email", and unsupported reads
// just "File".
const char* supportedFileTypeLabel(SupportedFileType type) {
    switch (type) {
        case Kind::pdf: return "PDF";
        case Kind::xlsx: return "Excel";
        case Kind::xls: return "Excel (Legacy)";
        case Kind::csv: return "CSV";
        case Kind::docx: return "Word";
        case Kind::doc: return "Word (Legacy)";
        case Kind::image: return "Image";
        case Kind::audio: return "Audio";
        case Kind::markdown: return "Markdown";
        case Kind::msg: return "Email";
        case Kind::html: return "HTML";
        case Kind::cad: return "CAD Drawing";
        case Kind::bim: return "BIM Model";
        case Kind::unsupported: break;
    }
    return "File";
}

// Several kinds share a glyph: xlsx, xls and csv all get the grid, while docx and doc fall through
// to the plain file like unsupported. The glyph alone therefore does not identify a kind.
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

// The leading FF byte is full opacity: 0xFFF44336 is alpha FF, red F4, green 43, blue 36. Word
// files share their glyph with unsupported ones, so blue against grey is what tells them apart.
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

// The preview mode takes the fallback below the switch.
const char* filesViewModeName(FilesViewMode mode) {
    switch (mode) {
        case FilesViewMode::list: return "list";
        case FilesViewMode::gallery: return "gallery";
        case FilesViewMode::preview: break;
    }
    return "preview";
}

const char* filesSortFieldName(FilesSortField field) {
    switch (field) {
        case FilesSortField::name: return "name";
        case FilesSortField::date: return "date";
        case FilesSortField::size: return "size";
        case FilesSortField::type: break;
    }
    return "type";
}

// A two-way test: whatever is not ascending reads as descending.
const char* sortDirectionName(SortDirection direction) {
    return direction == SortDirection::ascending ? "ascending" : "descending";
}

const char* officeViewerProviderName(OfficeViewerProvider provider) {
    return provider == OfficeViewerProvider::microsoft ? "microsoft" : "google";
}

// Differs from the name for one provider: microsoft travels as "m365", while google is the same in
// both.
const char* officeViewerProviderWireValue(OfficeViewerProvider provider) {
    return provider == OfficeViewerProvider::microsoft ? "m365" : "google";
}

const char* officeViewerProviderLabel(OfficeViewerProvider provider) {
    return provider == OfficeViewerProvider::microsoft ? "Microsoft" : "Google";
}

// Compares against officeViewerProviderWireValue, so the mapping is written down once. The match
// is exact: "m365" gives microsoft, but "M365" or "microsoft" gives none. A new provider must also
// be added to this list to be recognised.
std::optional<OfficeViewerProvider> officeViewerProviderFromWire(std::string_view wire) {
    for (auto provider : {OfficeViewerProvider::microsoft, OfficeViewerProvider::google}) {
        if (wire == officeViewerProviderWireValue(provider)) return provider;
    }
    return std::nullopt;
}

std::string toString(SupportedFileType type) { return std::string("SupportedFileType.") + supportedFileTypeName(type); }
std::string toString(FilesViewMode mode) { return std::string("FilesViewMode.") + filesViewModeName(mode); }
std::string toString(FilesSortField field) { return std::string("FilesSortField.") + filesSortFieldName(field); }
std::string toString(SortDirection direction) { return std::string("SortDirection.") + sortDirectionName(direction); }
// Built from the name, not the wire value: microsoft gives "OfficeViewerProvider.microsoft".
std::string toString(OfficeViewerProvider provider) {
    return std::string("OfficeViewerProvider.") + officeViewerProviderName(provider);
}

}  // namespace vondi
