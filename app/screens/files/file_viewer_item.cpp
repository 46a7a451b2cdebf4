#include "app/screens/files/file_viewer_item.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/widgets/files/office/office_viewers.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace quillory {

namespace {

bool endsWithInsensitive(const std::string& text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char wanted, char got) { return std::tolower(static_cast<unsigned char>(got)) == wanted; });
}

bool isHtmlContent(const std::optional<std::string>& name, const std::optional<std::string>& contentType) {
    if (contentType) {
        std::string essence = contentType->substr(0, contentType->find(';'));
        std::transform(essence.begin(), essence.end(), essence.begin(), [](unsigned char c) { return std::tolower(c); });
        essence.erase(std::remove_if(essence.begin(), essence.end(), [](unsigned char c) { return std::isspace(c); }),
                      essence.end());
        if (essence == "text/html") return true;
    }
    return name && (endsWithInsensitive(*name, ".html") || endsWithInsensitive(*name, ".htm"));
}

std::string lenientUtf8(const vondi::Bytes& bytes) {
    gchar* valid = g_utf8_make_valid(reinterpret_cast<const gchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

}  // namespace

FileViewerItem FileViewerItem::fromAssessmentFile(std::shared_ptr<const vondi::AssessmentFile> file) {
    FileViewerItem item{.id = file->id, .name = file->name, .source = FileViewerItemSource::assessmentFile};
    item.description = file->description;
    item.s3Object = file->file;
    if (item.s3Object) {
        item.officeViewerResolver = [object = *item.s3Object](std::string fileName) {
            return vondi::resolveOfficeViewers(object, std::move(fileName));
        };
    }
    item.assessmentFile = std::move(file);
    return item;
}

FileViewerItem FileViewerItem::fromAssessmentImage(std::shared_ptr<const vondi::AssessmentImage> image) {
    FileViewerItem item{.id = image->id, .name = image->name, .source = FileViewerItemSource::assessmentImage};
    item.description = image->description;
    item.s3Object = image->image;
    item.assessmentImage = std::move(image);
    return item;
}

FileViewerItem FileViewerItem::fromBytes(std::string id, std::optional<std::string> name, vondi::Bytes bytes,
                                         std::optional<std::string> contentType) {
    FileViewerItem item{.id = id, .name = name, .source = FileViewerItemSource::inlineBytes};
    if (isHtmlContent(name, contentType)) item.htmlText = lenientUtf8(bytes);
    vondi::S3Object object(id, "", name.value_or(id));
    object.contentType = contentType;
    object.size = static_cast<std::int64_t>(bytes.size());
    object.holdBytes(std::move(bytes));
    auto file = std::make_shared<vondi::AssessmentFile>(id, name, object);
    item.s3Object = file->file;
    item.assessmentFile = std::move(file);
    return item;
}

FileViewerItem FileViewerItem::fromHtml(std::string id, std::optional<std::string> name, std::string html) {
    FileViewerItem item{.id = std::move(id), .name = std::move(name), .source = FileViewerItemSource::inlineHtml};
    item.htmlText = std::move(html);
    return item;
}

const vondi::AssessmentFile& FileViewerItem::requireAssessmentFile() const {
    if (!assessmentFile) throw FileViewerItemError("This viewer requires an AssessmentFile source.");
    return *assessmentFile;
}

engine::Future<vondi::Bytes> FileViewerItem::loadBytes(vondi::S3ProgressCallback onProgress) const {
    if (!s3Object) {
        return engine::makeErrorFuture<vondi::Bytes>(
            FileViewerItemError("FileViewerItem \"" + id + "\" carries no content to load."));
    }
    return s3Object->getBinary(std::move(onProgress));
}

}  // namespace quillory
