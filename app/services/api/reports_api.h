#pragma once

// The report resource: lists, reads and changes of reports, format
// conversion, starting points, the PDF, render payloads, styles, files,
// the linked assessment, sharing and the users who hold roles on a report.

#include "app/services/api/share_link.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct ReportPdfDownload {
    vondi::Bytes bytes;
    std::string fileName;
};

struct StartingPoint {
    std::optional<std::string> templateId;
    std::optional<std::string> reportStyle;
    std::optional<vondi::ProcessingStatus> status;
    std::optional<vondi::Json> metadata;
};

class ReportsApi {
public:
    static constexpr const char* defaultPdfName = "report.pdf";

    explicit ReportsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<vondi::ReportPtr>> listAssessmentReports(std::string assessmentId) const;
    engine::Future<std::vector<vondi::UserRolePtr>> listCurrentUserReportRoles() const;
    engine::Future<std::vector<vondi::UserRolePtr>> listTeamReportRoles() const;
    // Null for an empty reply or JSON null.
    engine::Future<vondi::ReportPtr> getReport(std::string reportId) const;
    engine::Future<vondi::ReportPtr> createReport(vondi::Json fields,
                                                  std::optional<std::string> assessmentId = std::nullopt) const;
    engine::Future<vondi::ReportPtr> updateReport(std::string reportId, vondi::Json fields,
                                                  std::optional<std::string> brandLogoId = std::nullopt) const;
    engine::Future<void> deleteReport(std::string reportId) const;
    engine::Future<vondi::ReportPtr> convertToNewFormat(std::string reportId) const;
    engine::Future<vondi::ReportPtr> rewriteFormat(std::string reportId, vondi::ContentFormat targetFormat,
                                                   std::optional<std::string> templateId,
                                                   vondi::Json generationMarker) const;
    engine::Future<vondi::ReportPtr> applyStartingPoint(std::string reportId, StartingPoint start = {}) const;
    engine::Future<ReportPdfDownload> downloadReportPdf(std::string reportId) const;
    engine::Future<ReportRenderPayload> getHtmlRenderPayload(std::string reportId) const;
    engine::Future<ReportRenderPayload> getPublicRenderPayload(std::string token) const;
    engine::Future<std::vector<ReportStyle>> listReportStyles() const;
    engine::Future<void> attachExistingFiles(std::string reportId, std::vector<std::string> assessmentFileIds) const;
    engine::Future<vondi::ReportPtr> attachUploadedFiles(std::string reportId, std::vector<std::string> fileIds,
                                                         std::vector<std::string> imageIds) const;
    engine::Future<vondi::ReportPtr> detachFile(std::string reportId, std::string fileId) const;
    engine::Future<vondi::ReportPtr> attachReportAssessment(std::string reportId, std::string assessmentId) const;
    engine::Future<vondi::ReportPtr> detachReportAssessment(std::string reportId) const;
    engine::Future<ReportShareLink> createShareLink(std::string reportId) const;
    engine::Future<PublicShareLinkState> getPublicShareLink(std::string reportId) const;
    engine::Future<ReportShareLink> createPublicShareLink(std::string reportId) const;
    engine::Future<void> revokePublicShareLink(std::string reportId) const;
    engine::Future<void> shareByEmail(std::string reportId, std::string toEmail, std::string message,
                                      ShareLinkMode mode) const;
    engine::Future<std::vector<vondi::UserRolePtr>> listReportUserRoles(std::string reportId) const;
    engine::Future<vondi::UserRolePtr> addReportUserRole(std::string reportId, std::string userId,
                                                         std::string role) const;
    engine::Future<vondi::UserRolePtr> updateReportUserRole(std::string reportId, std::string userRoleId,
                                                            std::string role) const;
    engine::Future<void> deleteReportUserRole(std::string reportId, std::string userRoleId) const;

    // The header's value reduced to a safe base name: the last component
    // after "/" or "\", without control characters; "report.pdf" when that
    // leaves nothing, "." or "..".
    static std::string pdfFileName(const std::optional<std::string>& header);
    static vondi::ReportPtr decodeReport(const vondi::HttpResponse& reply);
    static ReportRenderPayload decodePayload(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
