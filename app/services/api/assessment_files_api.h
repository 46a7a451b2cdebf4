#pragma once

// An assessment's attached files and the take-off data the service derives
// from a drawing file: schedule, CAD companion, take-off report, component
// section edits and the model face linked to a mark.

#include "app/models/takeoff_records.h"
#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct AssessmentFilesData {
    std::vector<vondi::AssessmentImagePtr> images;
    std::vector<vondi::AssessmentFilePtr> files;

    bool isEmpty() const { return images.empty() && files.empty(); }
    static AssessmentFilesData fromJson(const vondi::Json& json);
};

struct TakeoffReportResult {
    std::string id;
    std::string name = "Take-off";
    std::int64_t pages = 0;
    std::int64_t marks = 0;

    // "id" is a required text.
    static TakeoffReportResult fromJson(const vondi::Json& json);
};

// Which component a section edit addresses: a type (kind and mark) when no
// marks are named, else the marks themselves.
struct ComponentSectionSelector {
    std::string kind;
    std::string mark;
    std::vector<std::string> annotationIds;

    bool isType() const { return annotationIds.empty(); }
    vondi::Json toJson() const;
};

struct ComponentOpeningEdit {
    std::string annotationId;
    std::optional<double> heightMM;
    std::optional<double> baseMM;

    vondi::Json toJson(const std::string& basis, const std::string& reason) const;
};

struct RederivedRow {
    std::string kind;
    std::string status;

    static RederivedRow fromJson(const vondi::Json& json);
};

struct ComponentSectionEditResult {
    std::int64_t updated = 0;
    std::vector<std::string> skippedOverrides;
    std::vector<RederivedRow> rederived;
    std::vector<std::string> notRederived;

    int rowsMoved() const;
    int lineItemsMoved() const;
    int lineItemsLocked() const;
    static ComponentSectionEditResult fromJson(const vondi::Json& json);
};

// The face of a building-model element linked to a mark.
struct TwinFace {
    double baseZ = 0;
    double topZ = 0;
    double totalM2 = 0;
    std::optional<double> grossM2;
    std::vector<TwinFaceOpening> openings;
    std::optional<std::string> topZWitness;
    bool provisional = false;

    // None for anything but an object with a "totalM2".
    static std::optional<TwinFace> fromEvent(const vondi::Json& value);
};

// What updateComponentSections may change; every field is optional.
struct ComponentSectionEdit {
    std::optional<ComponentSectionSelector> selector;
    std::optional<double> heightMm;
    std::optional<double> widthMm;
    std::optional<std::vector<TakeoffSectionLayer>> layers;
    std::optional<double> baseMm;
    std::optional<TakeoffComponentNature> nature;
    std::optional<TakeoffComponentFrame> frame;
    std::vector<ComponentOpeningEdit> openings;
    std::string reason;

    // The request body; nothing set gives {}.
    vondi::Json toJson() const;
};

class AssessmentFilesApi {
public:
    explicit AssessmentFilesApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<AssessmentFilesData> listAssessmentFiles(std::string assessmentId) const;
    engine::Future<vondi::AssessmentFilePtr> getFile(std::string fileId) const;
    engine::Future<vondi::AssessmentFilePtr> create(std::string assessmentId, vondi::Json fields) const;
    engine::Future<void> attachExistingFiles(std::string assessmentId, std::vector<std::string> fileIds) const;
    engine::Future<vondi::AssessmentFilePtr> updateThumbnail(std::string fileId, std::string thumbnailObjectId) const;
    engine::Future<vondi::AssessmentFilePtr> updateFileTags(std::string assessmentId, std::string fileId,
                                                            std::vector<std::string> tags) const;
    engine::Future<TakeoffSchedule> fetchTakeoffSchedule(std::string assessmentId, std::string fileId,
                                                         std::optional<std::int64_t> page = std::nullopt) const;
    engine::Future<vondi::S3Object> ensureCadPreview(std::string fileId) const;
    // Waits up to 240 s.
    engine::Future<TakeoffReportResult> exportTakeoffReport(std::string assessmentId, std::string fileId) const;
    engine::Future<ComponentSectionEditResult> updateComponentSections(std::string assessmentId,
                                                                       ComponentSectionEdit edit) const;
    engine::Future<std::optional<TwinFace>> fetchTwinFace(std::string assessmentId, std::string markId) const;

    // The face linked to markId in a model manifest.
    static std::optional<TwinFace> faceForMark(const vondi::Json& manifest, const std::string& markId);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
