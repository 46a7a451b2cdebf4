#include "app/screens/records/record_item.h"

#include "vondi_common/models/assessment_file.h"

#include <string_view>

namespace quillory {

namespace {

std::string stripAudioExtension(std::string name) {
    for (std::string_view suffix : {".ogg", ".m4a", ".wav"}) {
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return name.substr(0, name.size() - suffix.size());
        }
    }
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The first `count` characters of UTF-8 text, never part of one.
std::string leadingCharacters(const std::string& text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen == count) return text.substr(0, i);
        ++seen;
    }
    return text;
}

}  // namespace

RecordItem RecordItem::fromAssessmentFile(const vondi::AssessmentFilePtr& file) {
    RecordItem item;
    if (!file) return item;
    item.assessmentFile = file;
    item.assessmentFileId = file->id;
    if (file->file) {
        item.storageKey = file->file->key;
        item.sizeBytes = file->file->size;
    }
    const auto slash = item.storageKey.rfind('/');
    item.id = stripAudioExtension(slash == std::string::npos ? item.storageKey : item.storageKey.substr(slash + 1));
    item.transcriptJson = file->transcriptJson;
    item.summary = file->summary;
    item.createdAt = file->createdAt;
    if (file->name && !file->name->empty() && *file->name != "Voice Recording") item.title = file->name;
    item.durationSec = file->durationSec;
    return item;
}

std::string RecordItem::displayTitle() const {
    if (title && !title->empty()) return *title;
    return "Recording " + leadingCharacters(id, 8);
}

}  // namespace quillory
