#pragma once

// The backend's site-visit ("inspection") resource: lists, one visit, its
// action endpoint, export, attaching to assessments, sharing, saved
// sections, suggestions, room gaps and transcript retries.

#include "engine/async/future.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class ApiError;
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

class InspectionRecordCache;

// One row of a site-visit list.
struct InspectionSummary {
    std::string id;
    std::string title;
    std::optional<vondi::InspectionStatus> status;
    std::optional<vondi::InspectionRef> inspector;
    std::vector<vondi::InspectionRef> assessments;
    std::optional<vondi::InspectionRef> property;
    std::int64_t entryCount = 0;
    std::int64_t photoCount = 0;
    std::int64_t clipCount = 0;
    bool mine = false;
    std::optional<vondi::DateTime> createdAt;
    std::optional<vondi::DateTime> startedAt;

    static InspectionSummary fromJson(const vondi::Json& json);

    // The title, else the property's or the one assessment's name, else
    // "Inspection <local date started or created>".
    std::string displayTitle() const;
    bool attached() const { return !assessments.empty(); }
};

struct SavedSection {
    std::string id;
    std::string title;
    bool sensitive = false;
    bool alwaysSuggest = false;
    std::vector<std::string> items;
    std::int64_t useCount = 0;
    std::optional<vondi::DateTime> lastUsedAt;
    std::optional<vondi::DateTime> removedAt;

    static SavedSection fromJson(const vondi::Json& json);
};

struct RoomGap {
    std::string kind;
    std::string label;
    std::string unit;
    std::string reason;

    static RoomGap fromJson(const vondi::Json& json);
};

struct InspectionRecordExport {
    std::string reportId;
    std::string recordId;
    std::string pdfPath;
};

// The entry changed on the server since the client last saw it.
class EntryConflict : public std::exception {
public:
    EntryConflict(std::string error, vondi::RecordEntry entry);
    const std::string& error() const { return error_; }
    const vondi::RecordEntry& entry() const { return entry_; }
    const char* what() const noexcept override { return text_.c_str(); }

    // The conflict a failed action carries, if it carries one.
    static std::optional<EntryConflict> from(const vondi::ApiError& error);

private:
    std::string error_;
    vondi::RecordEntry entry_;
    std::string text_;
};

// Line items cite the site visit; the caller asks the user and repeats with the confirmation.
class CitedLineItemsConflict : public std::exception {
public:
    explicit CitedLineItemsConflict(std::int64_t citedLineItems);
    std::int64_t citedLineItems() const { return citedLineItems_; }
    const char* what() const noexcept override { return text_.c_str(); }

    static std::optional<CitedLineItemsConflict> from(const vondi::ApiError& error);

private:
    std::int64_t citedLineItems_;
    std::string text_;
};

// The first entry of the record with the capture key; StateError when there is none.
vondi::RecordEntry capturedEntry(const vondi::InspectionRecord& record, const std::string& captureKey);

class InspectionApi {
public:
    explicit InspectionApi(std::shared_ptr<vondi::HttpClientWrapper> http,
                           std::shared_ptr<InspectionRecordCache> cache = nullptr);

    engine::Future<std::vector<InspectionSummary>> list(std::optional<std::string> notOn = std::nullopt) const;
    engine::Future<std::vector<InspectionSummary>> listForAssessment(std::string assessmentId) const;
    engine::Future<vondi::InspectionRecord> getById(std::string recordId) const;
    // None when the assessment has no site visit.
    engine::Future<std::optional<vondi::InspectionRecord>> forAssessment(std::string assessmentId) const;
    engine::Future<vondi::InspectionRecord> start(std::string assessmentId, vondi::Json body) const;
    engine::Future<vondi::InspectionRecord> startStandalone(vondi::Json body) const;

    engine::Future<vondi::InspectionRecord> action(std::string recordId, std::string actionName,
                                                   vondi::Json fields) const;
    engine::Future<vondi::RecordEntry> fileCaptured(std::string recordId, vondi::Json fields) const;
    engine::Future<vondi::InspectionRecord> entryAction(std::string recordId, std::string actionName,
                                                        vondi::RecordEntry entry,
                                                        vondi::Json extra = vondi::Json::object()) const;
    engine::Future<vondi::InspectionRecord> updateEntry(std::string recordId, vondi::RecordEntry entry,
                                                        vondi::Json changes) const;
    engine::Future<void> abandonAudio(std::string entryId, std::optional<std::string> assessmentId = std::nullopt,
                                      std::optional<std::string> recordId = std::nullopt) const;
    engine::Future<InspectionRecordExport> exportRecord(std::string recordId) const;
    // The HTTP client this one sends through, for a related client (the record's PDF).
    const std::shared_ptr<vondi::HttpClientWrapper>& http() const { return http_; }

    engine::Future<std::vector<InspectionSummary>> attach(std::string assessmentId, std::vector<std::string> recordIds,
                                                          std::optional<std::string> moveFrom = std::nullopt,
                                                          bool confirmCitedLineItems = false) const;
    engine::Future<vondi::InspectionRecord> detach(std::string recordId, std::string assessmentId,
                                                   bool confirmCitedLineItems) const;

    engine::Future<std::vector<vondi::UserRolePtr>> shares(std::string recordId) const;
    engine::Future<std::vector<vondi::UserRolePtr>> addShare(std::string recordId, std::string userId,
                                                             vondi::Role role) const;
    engine::Future<std::vector<vondi::UserRolePtr>> updateShare(std::string recordId, std::string userRoleId,
                                                                vondi::Role role) const;
    engine::Future<std::vector<vondi::UserRolePtr>> removeShare(std::string recordId, std::string userRoleId) const;

    engine::Future<std::vector<SavedSection>> savedSections() const;
    engine::Future<void> updateSaved(std::string sectionId, vondi::Json changes) const;
    engine::Future<std::vector<vondi::Json>> suggestions(std::string recordId) const;
    engine::Future<std::vector<RoomGap>> roomGaps(std::string recordId, std::string sectionId) const;
    engine::Future<void> retryTranscript(std::string recordId, std::string entryId,
                                         const vondi::AssessmentFile& voiceNote) const;

    // The action body: "action" first, then the fields ("file_entry" restructured).
    static vondi::Json actionBody(const std::string& actionName, const vondi::Json& fields);
    static std::vector<InspectionSummary> decodeSummaries(const vondi::HttpResponse& reply);
    static std::vector<vondi::UserRolePtr> decodeRoles(const vondi::HttpResponse& reply);
    static InspectionRecordExport decodeExport(const vondi::HttpResponse& reply);

private:
    // The record rule: decoded, and handed to the offline cache without waiting.
    static vondi::InspectionRecord keep(const std::shared_ptr<InspectionRecordCache>& cache,
                                        const vondi::Json& object);

    std::shared_ptr<vondi::HttpClientWrapper> http_;
    std::shared_ptr<InspectionRecordCache> cache_;
};

}  // namespace quillory
