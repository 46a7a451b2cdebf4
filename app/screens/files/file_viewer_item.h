#pragma once

// The uniform entry of the file viewers: an assessment file, an assessment
// photo, bytes held in memory or an HTML text, with what each viewer reads.

#include "engine/async/future.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/widgets/files/office/office_viewer.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vondi {
class AssessmentFile;
class AssessmentImage;
}

namespace quillory {

enum class FileViewerItemSource { assessmentFile, assessmentImage, inlineBytes, inlineHtml };

using OfficeViewer = vondi::OfficeViewer;
using OfficeViewerResolver = vondi::OfficeViewerResolver;

// A viewer asked for content the entry does not carry.
class FileViewerItemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FileViewerItem {
    std::string id;
    std::optional<std::string> name{};
    FileViewerItemSource source = FileViewerItemSource::assessmentFile;
    std::optional<std::string> description{};
    std::optional<vondi::S3Object> s3Object{};
    // Set for entries of an assessment file and for in-memory bytes.
    std::shared_ptr<const vondi::AssessmentFile> assessmentFile{};
    // The photo an image entry was made from.
    std::shared_ptr<const vondi::AssessmentImage> assessmentImage{};
    std::optional<std::string> htmlText{};
    OfficeViewerResolver officeViewerResolver{};

    // A file with a stored object gets a resolver of the backend's hosted office viewers.
    static FileViewerItem fromAssessmentFile(std::shared_ptr<const vondi::AssessmentFile> file);
    static FileViewerItem fromAssessmentImage(std::shared_ptr<const vondi::AssessmentImage> image);
    // An entry for bytes held in memory; HTML content (by type or by a
    // ".html"/".htm" name) also fills the HTML text, decoded leniently.
    static FileViewerItem fromBytes(std::string id, std::optional<std::string> name, vondi::Bytes bytes,
                                    std::optional<std::string> contentType = std::nullopt);
    static FileViewerItem fromHtml(std::string id, std::optional<std::string> name, std::string html);

    // Throws FileViewerItemError when the entry has no assessment file.
    const vondi::AssessmentFile& requireAssessmentFile() const;
    // The stored object's bytes; fails with FileViewerItemError when there is none.
    engine::Future<vondi::Bytes> loadBytes(vondi::S3ProgressCallback onProgress = nullptr) const;
};

}  // namespace quillory
