#pragma once

// The file browser's enumerations: file kinds (with the label, glyph and tint
// each shows), view modes, sort fields and directions, and the hosted office
// viewers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

enum class SupportedFileType { pdf, xlsx, xls, csv, docx, doc, image, audio, markdown, msg, html, cad, bim, unsupported };
// Rows, or grid cards; the view-mode toggle offers them in this order.
enum class FilesViewMode { list, gallery, preview };
// Offered in this order by the sort menu.
enum class FilesSortField { name, date, size, type };
// Descending negates a comparison.
enum class SortDirection { ascending, descending };
// Tried in this order against an office-viewer reply.
enum class OfficeViewerProvider { microsoft, google };

// The type's name: "pdf", "xlsx", ... "unsupported".
const char* supportedFileTypeName(SupportedFileType type);
// "PDF", "Excel", ... "File".
const char* supportedFileTypeLabel(SupportedFileType type);
// The Lucide code point shown for the type.
char32_t supportedFileTypeGlyph(SupportedFileType type);
// The type's tint as 0xAARRGGBB.
std::uint32_t supportedFileTypeTint(SupportedFileType type);

const char* filesViewModeName(FilesViewMode mode);
const char* filesSortFieldName(FilesSortField field);
const char* sortDirectionName(SortDirection direction);
const char* officeViewerProviderName(OfficeViewerProvider provider);

// The provider's value on the wire ("m365", "google") and its label ("Microsoft", "Google").
const char* officeViewerProviderWireValue(OfficeViewerProvider provider);
const char* officeViewerProviderLabel(OfficeViewerProvider provider);
// The first provider whose wire value is exactly `wire`.
std::optional<OfficeViewerProvider> officeViewerProviderFromWire(std::string_view wire);

// The text form: the type's name, a dot and the value ("SupportedFileType.pdf").
std::string toString(SupportedFileType type);
std::string toString(FilesViewMode mode);
std::string toString(FilesSortField field);
std::string toString(SortDirection direction);
std::string toString(OfficeViewerProvider provider);

}  // namespace vondi
