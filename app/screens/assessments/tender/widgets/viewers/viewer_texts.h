#pragma once

// The viewers' readings of file texts and names, free of any widget, so the
// fuzz target and the benches run them as they are.

#include "app/widgets/interactive_html/html_document_rules.h"
#include "vondi_common/widgets/files/files_enums.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace quillory {

// The text of strictly valid UTF-8; throws std::runtime_error naming the first bad byte.
std::string decodeStrictUtf8(std::string_view bytes);

// The photo uid of an "assessment-image:" reference: the rest after the
// prefix, trimmed, or else the reference's path, trimmed; a query stays.
std::string assessmentImageUid(std::string_view reference);

// "" for no size, else bytes, KB, MB or GB with one decimal past bytes.
std::string msgAttachmentSize(std::int64_t size);

// The kind by the name's extension, else by the content type.
vondi::SupportedFileType msgAttachmentKind(const std::string& name, const std::string& contentType);

namespace viewers {

// Without leading and trailing blanks and line breaks.
std::string trimmedText(std::string_view text);
// From the first character that is no blank, line break or form feed.
std::string_view withoutLeadingBlanks(std::string_view text);
// ASCII letters lower-cased, every other byte kept.
std::string asciiLower(std::string text);
// The lower-cased scheme of a reference, or "" when it has none.
std::string referenceScheme(std::string_view reference);

}  // namespace viewers

}  // namespace quillory
