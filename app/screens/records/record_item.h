#pragma once

// One voice record as the records screens show it, built from its assessment
// file: the file's fields, its processing state and the texts every screen
// derives from them.

#include "app/screens/records/shared_text.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/ordered_map.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {
class ProcessingStatus;
}

namespace quillory {

enum class RecordStatus { processing, completed, failed, unknown };

// Speaker number to the name users gave that speaker, one entry a speaker:
// the file's own labels, shared with it rather than copied into every record.
class RecordSpeakerLabels {
public:
    using Labels = vondi::OrderedMap<std::int64_t, std::string>;

    RecordSpeakerLabels() = default;
    explicit RecordSpeakerLabels(Labels labels) : labels_(std::make_shared<const Labels>(std::move(labels))) {}
    // The labels held in owner's block, kept alive with it; they must not change.
    template <typename Owner>
    static RecordSpeakerLabels within(const std::shared_ptr<Owner>& owner, const Labels& labels) {
        RecordSpeakerLabels shared;
        if (owner && !labels.empty()) shared.labels_ = std::shared_ptr<const Labels>(owner, &labels);
        return shared;
    }

    Labels::const_iterator begin() const { return held().begin(); }
    Labels::const_iterator end() const { return held().end(); }
    std::size_t size() const { return held().size(); }
    bool empty() const { return held().empty(); }
    // The label of a speaker, or null.
    const std::string* find(std::int64_t speaker) const;
    std::map<std::int64_t, std::string> toMap() const;

    friend bool operator==(const RecordSpeakerLabels& a, const std::map<std::int64_t, std::string>& b) {
        return a.toMap() == b;
    }

private:
    const Labels& held() const;

    std::shared_ptr<const Labels> labels_;
};

// What a record was read from when it was read without its whole file (a
// records reply gives only what a record shows): it makes that file, the same
// one the file's reader gives, once, when someone asks for it.
class RecordFileSource {
public:
    virtual ~RecordFileSource() = default;
    const vondi::AssessmentFilePtr& file() const;

private:
    virtual vondi::AssessmentFilePtr make() const = 0;

    mutable std::once_flag made_;
    mutable vondi::AssessmentFilePtr file_;
};

// A record's file: the file itself, or what makes it on first use; copies share it.
class RecordFile {
public:
    RecordFile() = default;
    RecordFile(vondi::AssessmentFilePtr file) : file_(std::move(file)) {}
    explicit RecordFile(std::shared_ptr<const RecordFileSource> source) : source_(std::move(source)) {}

    const vondi::AssessmentFilePtr& get() const { return source_ ? source_->file() : file_; }
    operator const vondi::AssessmentFilePtr&() const { return get(); }
    explicit operator bool() const { return file_ || source_; }
    vondi::AssessmentFile& operator*() const { return *get(); }
    vondi::AssessmentFile* operator->() const { return get().get(); }

private:
    vondi::AssessmentFilePtr file_;
    std::shared_ptr<const RecordFileSource> source_;
};

struct RecordItem {
    // The last segment of the storage key without its audio extension.
    std::string id;
    // Empty when the file has no stored object.
    std::string storageKey;
    std::string assessmentFileId;
    // Read only: the texts below share the file's own (or its source's).
    RecordFile assessmentFile;
    SharedText transcriptJson;
    SharedText summary;
    SharedText mindmap;
    std::optional<std::int64_t> sizeBytes;
    std::optional<vondi::DateTime> createdAt;
    RecordStatus status = RecordStatus::unknown;
    // The file's name, unless empty or exactly "Voice Recording".
    SharedText title;
    std::optional<std::int64_t> speakerCount;
    std::optional<double> durationSec;
    SharedText errorMessage;
    RecordSpeakerLabels speakerLabels;

    // Never fails.
    static RecordItem fromAssessmentFile(const vondi::AssessmentFilePtr& file);
    // The id of a storage key: its last "/" segment without the audio extension.
    static std::string idOfStorageKey(std::string_view key);
    // A key under "/records/" ending in .ogg, .m4a or .wav (any case).
    static bool isRecordFile(const vondi::AssessmentFilePtr& file);

    // The title, else "Recording " and the first 8 characters of the id.
    std::string displayTitle() const;
    // "Mar 5, 2025 · 3:07 PM" in local time, or "Unknown date".
    std::string displayDate() const;
    // "MM:SS" of the rounded seconds, minutes uncapped; empty without a usable duration.
    std::string displayDuration() const;
    // "2 KB" below 1024 KB, else "2.5 MB"; empty without a size.
    std::string displaySize() const;
    bool hasDiarizedTranscript() const { return transcriptJson && !transcriptJson->empty(); }
    bool hasTranscript() const { return hasDiarizedTranscript(); }
    bool hasSummary() const { return summary && !summary->empty(); }
    bool hasMindmap() const;
};

// The record status of a file's processing status.
RecordStatus recordStatusOf(const std::optional<vondi::ProcessingStatus>& status);

// The local time as "MMM d, yyyy · h:mm a" in English, whatever the process locale.
std::string formatRecordDate(const vondi::DateTime& time);

}  // namespace quillory
