/*
 * Holds the file rules as free functions without state of their own: names and extensions are
 * derived from paths, a delete yields a new list and selection, and a reply is checked by throwing
 * or returning. The extension helpers lower-case their result, which the photo test relies on.
 * File records are passed by pointer, so the lists returned share them with the lists given.
 */
#include "app/services/providers/tender_files_rules.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <array>

namespace quillory {

namespace {

std::string_view tenderPathSegment(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Compares exactly: "jpg" matches, "JPG" or ".jpg" does not, so pass the result of one of the
// extension helpers below.
bool isTenderImageExtension(std::string_view extension) {
    static constexpr std::array<std::string_view, 7> kImages{"jpg", "jpeg", "png", "webp", "gif", "bmp", "tiff"};
    return std::find(kImages.begin(), kImages.end(), extension) != kImages.end();
}

// Cutting to the last segment first keeps a dot in a folder name out: "v1.2/README" gives an empty
// text, "v1.2/A1.PDF" gives "pdf".
std::string pickedFileExtension(std::string_view path) {
    const std::string_view name = tenderPathSegment(path);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return vondi::lowerAscii(name.substr(dot + 1));
}

std::string droppedFileName(std::string_view path) { return std::string(tenderPathSegment(path)); }

// Expects a bare name, as from droppedFileName; a dot in a folder name would be taken for the
// extension's. Unlike the picked variant, ".env" gives "env".
std::string droppedFileExtension(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return vondi::lowerAscii(name.substr(dot + 1));
}

vondi::Json newTenderFileBody(const std::string& name, std::string_view extension, const std::string& objectId) {
    return vondi::Json::object({{"name", name},
                                {"status", "QUEUED"},
                                {"isChecked", isTenderImageExtension(extension)},
                                {"file", vondi::Json::object({{"id", objectId}})}});
}

TenderFileDeletion tenderFileDeletion(const std::vector<vondi::AssessmentFilePtr>& files,
                                      const vondi::AssessmentFilePtr& selected, const std::string& deletedId) {
    TenderFileDeletion out;
    for (const auto& file : files) {
        // Null entries are kept, and every record with the id is dropped, should it occur twice.
        if (!file || file->id != deletedId) out.remaining.push_back(file);
    }
    const bool deletedWasSelected = selected && selected->id == deletedId;
    if (deletedWasSelected) {
        // With files A, B, C and B selected, deleting B selects A; deleting C leaves B selected.
        out.selected = out.remaining.empty() ? nullptr : out.remaining.front();
    } else {
        out.selected = selected;
    }
    out.clearsLineItems = out.selected == nullptr;
    return out;
}

// Copying the vector copies only pointers. An unknown id changes nothing and gives back an equal
// list.
std::vector<vondi::AssessmentFilePtr> withTenderFileStatus(const std::vector<vondi::AssessmentFilePtr>& files,
                                                           const std::string& id, vondi::ProcessingStatus status) {
    std::vector<vondi::AssessmentFilePtr> out = files;
    for (const auto& file : out) {
        if (file && file->id == id) file->status = status;
    }
    return out;
}

// A 204 therefore throws "Failed to delete file: 204".
void requireTenderFileDeleted(const vondi::HttpResponse& reply) {
    if (reply.statusCode == 200) return;
    throw vondi::ApiError("Failed to delete file: " + std::to_string(reply.statusCode), "DELETE_FAILED", reply.body);
}

}  // namespace quillory
