/*
 * Decides by file name alone whether an upload is accepted, and words the warning for names that
 * are not. SupportedUploadTypes::filter, a template in the header, builds one UploadTypeMatcher
 * per call, asks it about each item and logs the refusals once at the end. The extension table is
 * the outer limit, and a caller's own list can narrow it. The table, its sorted copy and the
 * summary are built on first use and stay unchanged.
 */
#include "vondi_common/storage/supported_upload_types.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/json.h"

#include <algorithm>
#include <array>

namespace vondi {

namespace {

// Works on ASCII alone, so the result does not depend on the locale and other bytes pass
// unchanged.
char lowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isTrimmedSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmedName(std::string_view name) {
    while (!name.empty() && isTrimmedSpace(name.front())) name.remove_prefix(1);
    while (!name.empty() && isTrimmedSpace(name.back())) name.remove_suffix(1);
    return name;
}

// The longest entry of the table ("ifcxml", "ifczip").
constexpr std::size_t kLongestExtension = 6;

// The public table is in dialog order, while binary_search needs sorted input, hence this second
// copy.
const std::vector<std::string>& tableSortedForLookup() {
    static const std::vector<std::string> sorted = [] {
        std::vector<std::string> out = SupportedUploadTypes::extensions();
        std::sort(out.begin(), out.end());
        return out;
    }();
    return sorted;
}

}  // namespace

std::string uploadRejectionMessage(const std::vector<std::string>& rejected, std::string_view supportedSummary) {
    if (rejected.empty()) return "";
    const std::string supported = ". Supported: " + std::string(supportedSummary) + ".";
    if (rejected.size() == 1) return rejected.front() + " is not a supported file type" + supported;
    std::string message = "Skipped " + std::to_string(rejected.size()) + " unsupported files: ";
    const std::size_t shown = std::min<std::size_t>(3, rejected.size());
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) message += ", ";
        message += rejected[i];
    }
    // Five names show the first three and "and 2 more"; exactly three names get no tail.
    if (rejected.size() > 3) message += " and " + std::to_string(rejected.size() - 3) + " more";
    return message + supported;
}

UploadTypeMatcher::UploadTypeMatcher(const std::optional<std::vector<std::string>>& allowedExtensions) {
    // No list means no restriction. An empty list is different: it sets restricted_ and then
    // matches nothing, so every name is refused.
    if (!allowedExtensions) return;
    restricted_ = true;
    for (std::string entry : *allowedExtensions) {
        std::transform(entry.begin(), entry.end(), entry.begin(), lowerAsciiChar);
        allowed_.push_back(std::move(entry));
    }
}

bool UploadTypeMatcher::accepts(std::string_view name) const {
    const std::string_view trimmed = trimmedName(name);
    const auto dot = trimmed.rfind('.');
    // After trimming, ".pdf" and "report." are refused, while "a.tar.gz" goes on with "gz".
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == trimmed.size()) return false;
    const std::string_view raw = trimmed.substr(dot + 1);
    // This check also keeps the copy below inside the buffer. A longer table entry needs a larger
    // kLongestExtension, or it could not match.
    if (raw.size() > kLongestExtension) return false;
    std::array<char, kLongestExtension> buffer{};
    std::transform(raw.begin(), raw.end(), buffer.begin(), lowerAsciiChar);
    const std::string_view extension(buffer.data(), raw.size());
    const auto& table = tableSortedForLookup();
    // The table is asked first, so "exe" in the caller's list does not make "setup.exe"
    // acceptable.
    if (!std::binary_search(table.begin(), table.end(), extension, std::less<>{})) return false;
    return !restricted_ || std::find(allowed_.begin(), allowed_.end(), extension) != allowed_.end();
}

void logUploadRejections(const std::vector<std::string>& rejected, std::size_t acceptedCount) {
    std::string joined;
    for (const auto& name : rejected) {
        if (!joined.empty()) joined += ", ";
        joined += name;
    }
    logWarning("Rejected " + std::to_string(rejected.size()) + " unsupported file(s) before upload",
               Json::object({{"rejected", joined}, {"accepted", std::to_string(acceptedCount)}}));
}

const std::vector<std::string>& SupportedUploadTypes::extensions() {
    static const std::vector<std::string> table{
        "pdf",  "doc",  "docx", "xls",  "xlsx", "csv", "txt",  "md",   "html", "rtf",  "dwg",  "dxf",
        "ifc",  "ifcxml", "ifczip", "zip", "7z", "tar", "gz",   "tgz",  "rar",  "jpg",  "jpeg", "png",
        "webp", "gif",  "bmp",  "tiff", "heic", "heif", "mp3", "wav",  "flac", "ogg",  "oga",  "opus",
        "m4a",  "aac",  "amr",  "3gp",  "3gpp", "aiff", "aif", "caf",  "wma",  "mp4",  "webm", "msg"};
    return table;
}

const std::string& SupportedUploadTypes::summary() {
    static const std::string text =
        "PDF, CAD (.dwg/.dxf), BIM (.ifc/.ifcxml/.ifczip), Word, Excel, CSV, text, Markdown, HTML, images, audio, "
        "email (.msg) and archives";
    return text;
}

}  // namespace vondi
