#include "vondi_common/widgets/files/files_data.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/uploads/user_files_api.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_text.h"

#include <cstdint>

namespace vondi {

namespace {

std::string_view lastSegment(std::string_view key) {
    const auto slash = key.rfind('/');
    return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// A view into the record, or the fallback text: no copy while searching.
std::string_view nameOf(const std::optional<std::string>& name, const std::optional<S3Object>& object,
                        std::string_view fallback) {
    if (name && !name->empty()) return *name;
    if (object) return lastSegment(object->key);
    return fallback;
}

std::string_view nameViewOf(const FilesEntry& entry) {
    if (const auto* f = entry.file()) return nameOf(f->name, f->file, "Unnamed file");
    if (const auto* i = entry.image()) return nameOf(i->name, i->image, "Unnamed image");
    return "Unnamed";
}

void appendField(std::string& haystack, std::string_view field) {
    if (field.empty()) return;
    if (!haystack.empty()) haystack += ' ';
    files_text::appendLowered(haystack, field);
}

void appendField(std::string& haystack, const std::optional<std::string>& field) {
    if (field) appendField(haystack, std::string_view(*field));
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

const AssessmentFile* FilesEntry::file() const {
    const auto* file = std::get_if<AssessmentFilePtr>(&item);
    return file ? file->get() : nullptr;
}

const AssessmentImage* FilesEntry::image() const {
    const auto* image = std::get_if<AssessmentImagePtr>(&item);
    return image ? image->get() : nullptr;
}

std::string FilesEntry::name() const { return std::string(nameViewOf(*this)); }

std::string FilesEntry::id() const {
    if (idOverride) return *idOverride;
    if (const auto* f = file()) return f->id;
    if (const auto* i = image()) return i->id;
    // The item's address: the same while it lives, shared by entries of one object.
    const void* identity = std::visit([](const auto& pointer) -> const void* { return pointer.get(); }, item);
    return std::to_string(reinterpret_cast<std::uintptr_t>(identity));
}

std::optional<std::string> FilesEntry::description() const {
    if (const auto* f = file()) return f->description;
    if (const auto* i = image()) return i->description;
    return std::nullopt;
}

std::optional<std::string> FilesEntry::s3Key() const {
    if (const auto* f = file()) return f->file ? std::optional(f->file->key) : std::nullopt;
    if (const auto* i = image()) return i->image ? std::optional(i->image->key) : std::nullopt;
    return std::nullopt;
}

bool FilesEntry::isImage() const {
    if (image()) return true;
    const auto* f = file();
    if (!f) return false;
    const std::optional<std::string> contentType = f->file ? f->file->contentType : std::nullopt;
    return FileTypeUtils::detect(name(), contentType, s3Key()) == SupportedFileType::image;
}

std::vector<std::string> FilesEntry::tags() const {
    if (const auto* f = file()) return f->displayTags();
    return {};
}

bool FilesEntry::matchesSearch(std::string_view query) const {
    // A keystroke searches the whole library with one query: its terms are
    // kept from one entry to the next.
    static thread_local std::string lastQuery;
    static thread_local std::vector<std::string> terms;
    static thread_local bool prepared = false;
    if (!prepared || query != lastQuery) {
        lastQuery.assign(query);
        const std::string lowered = files_text::loweredForMatching(query);
        terms.clear();
        for (auto term : files_text::splitAtWhitespace(lowered)) terms.emplace_back(term);
        prepared = true;
    }
    if (terms.empty()) return true;

    if (!searchText.text_) {
        std::string haystack;
        appendField(haystack, nameViewOf(*this));
        if (const auto* f = file()) {
            appendField(haystack, f->path);
            appendField(haystack, f->description);
            appendField(haystack, f->summary);
        } else if (const auto* i = image()) {
            appendField(haystack, i->description);
            appendField(haystack, i->summary);
        }
        searchText.text_ = std::make_shared<const std::string>(std::move(haystack));
    }
    const std::string& haystack = *searchText.text_;
    for (const auto& term : terms) {
        if (haystack.find(term) == std::string::npos) return false;
    }
    return true;
}

bool FilesData::isEmpty() const {
    if (!folders.empty()) return false;
    for (const auto& section : sections) {
        if (!section.entries.empty()) return false;
    }
    return true;
}

bool isVoiceRecordEntry(const FilesEntry& entry) {
    const auto key = entry.s3Key();
    if (!key) return false;
    const std::string lowered = files_text::loweredForMatching(*key);
    if (lowered.find("/records/") == std::string::npos) return false;
    return endsWith(lowered, ".ogg") || endsWith(lowered, ".m4a") || endsWith(lowered, ".wav");
}

std::string generateSummaryLabel(const AssessmentFile& file) {
    const bool hasSummary = file.summary && !trimWhitespace(*file.summary).empty();
    return hasSummary ? "Regenerate summary" : "Generate summary";
}

std::vector<FilesEntry> userFileLibraryEntries(const UserFileLibrary& library) {
    std::vector<FilesEntry> entries;
    entries.reserve(library.files.size() + library.images.size());
    for (const auto& file : library.files) entries.push_back(FilesEntry{.item = file});
    for (const auto& image : library.images) {
        std::string assessmentId = image && image->assessment ? image->assessment->id : std::string();
        std::string imageId = image ? image->id : std::string();
        entries.push_back(FilesEntry{.item = image, .idOverride = assessmentId + ":" + imageId});
    }
    return entries;
}

}  // namespace vondi
