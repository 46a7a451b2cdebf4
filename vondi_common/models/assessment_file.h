#pragma once

#include "vondi_common/models/base_model.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/models/usage.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/ordered_map.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class JsonTapeValue;

// One uploaded file: a drawing set or document of an assessment (with its
// pages and tags), a file of the user's library, or a voice record (with its
// transcript, speaker labels and mind map).
class AssessmentFile : public BaseModelWithStatus {
public:
    // Insertion-ordered, so a file read and written back keeps its order.
    using SpeakerLabels = OrderedMap<std::int64_t, std::string>;
    using PageRoles = OrderedMap<std::string, std::int64_t>;

    std::optional<std::string> name;
    std::optional<std::string> description;
    std::optional<std::string> location;
    std::optional<std::string> path;
    std::optional<std::string> summary;
    std::optional<S3Object> file;
    std::optional<S3Object> thumbnail;
    std::optional<S3Object> previewFile;
    std::optional<bool> isChecked = true;
    std::vector<LineItemPtr> lineItems;
    std::vector<UserRolePtr> userRoles;
    std::vector<Usage> usages;
    std::vector<PDFPagePtr> pages;
    std::optional<std::int64_t> totalPages;
    std::optional<bool> isProcessed;
    std::optional<ProcessingStatus> pageExtractionStatus;
    // "pending", "running", "built", "done", "stale", "failed", "not_applicable"…
    std::optional<std::string> outlineStatus;
    std::optional<std::string> summaryStatus;
    std::optional<std::int64_t> speakerCount;
    std::optional<double> durationSec;
    std::optional<std::string> transcriptJson;
    std::optional<std::string> transcriptSource;
    std::optional<std::string> mindmap;
    SpeakerLabels speakerLabels;
    std::optional<std::string> assessmentId;
    std::optional<std::string> assessmentName;
    std::vector<std::string> tags;
    std::vector<std::string> autoTags;
    std::optional<std::string> setType;
    std::optional<std::string> takeoffUse;
    PageRoles pageRoles;

    // Stamps the id as the file scope on `file` (see stampObjectScopes).
    explicit AssessmentFile(std::string id, std::optional<std::string> name = std::nullopt,
                            std::optional<S3Object> file = std::nullopt);

    // Missing or null members take none / empty; a member of the wrong JSON
    // type raises TypeError; a nested record's failure fails the whole decode.
    static AssessmentFilePtr fromJson(const Json& json);
    // fromJson from the parser's tape, without a value tree: the same record and errors.
    static AssessmentFilePtr fromTape(const JsonTapeValue& json);

    Json toJson() const override;
    // Every field but `path`.
    AnyMap toMap() const override;

    // Tags then automatic tags, each kept as stored, without the later ones
    // that differ only in case or surrounding blanks.
    std::vector<std::string> displayTags() const;
    // The record's own list, not a copy.
    std::vector<UserRolePtr>& getAssessmentFileUsers() { return userRoles; }
    const std::vector<UserRolePtr>& getAssessmentFileUsers() const { return userRoles; }

    // Marks file, thumbnail and preview as owned by this file, so the object
    // store gives their preview URLs within it. Call again after replacing one.
    void stampObjectScopes();
};

}  // namespace vondi
