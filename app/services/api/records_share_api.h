#pragma once

// Voice records as shared: the public view (by share token or signed in),
// share links and e-mail shares, speaker names and the preset summary prompts.

#include "app/services/api/share_link.h"
#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/future.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
}

namespace quillory {

struct PublicRecordAudio {
    std::string name;
    // A signed download address: never logged.
    std::string signedUrl;
};

struct PublicRecord {
    std::string id;
    std::string title = "Voice Recording";
    std::optional<vondi::DateTime> createdAt;
    std::string status;
    std::string summary;
    std::string mindmap;
    std::string transcriptJson;
    std::int64_t speakerCount = 0;
    std::map<std::int64_t, std::string> speakerLabels;
    double durationSec = 0;
    std::optional<PublicRecordAudio> audio;
    std::optional<SummaryHtmlRenderPayload> htmlRenderPayload;

    static PublicRecord fromJson(const vondi::Json& json);
};

struct RecordSummaryPrompt {
    std::string name;
    std::string title;
    std::string description;
};

class PublicRecordsApi {
public:
    explicit PublicRecordsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // Without sign-in, by the public share token.
    engine::Future<PublicRecord> getRecord(std::string token) const;
    engine::Future<PublicRecord> getAuthenticatedRecord(std::string recordId) const;

    // The REST base's scheme, user, host and port and its non-empty path
    // segments, then go-api/public/records/<token> (the token one segment).
    static std::string publicRecordUrl(const std::string& restBase, const std::string& token);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class RecordsShareApi {
public:
    explicit RecordsShareApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<RecordShareLink> createShareLink(std::string recordId) const;
    engine::Future<PublicShareLinkState> getPublicShareLink(std::string recordId) const;
    engine::Future<RecordShareLink> createPublicShareLink(std::string recordId) const;
    engine::Future<void> revokePublicShareLink(std::string recordId) const;
    engine::Future<void> shareByEmail(std::string recordId, std::string toEmail, std::string message,
                                      ShareLinkMode mode) const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class RecordsSpeakerLabelsApi {
public:
    explicit RecordsSpeakerLabelsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    // The labels the server holds afterwards.
    engine::Future<std::map<std::int64_t, std::string>> updateSpeakerLabels(
        std::string recordId, std::map<std::int64_t, std::string> labels) const;

    static std::map<std::int64_t, std::string> decodeLabels(const vondi::Json& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class RecordSummaryPromptsApi {
public:
    explicit RecordSummaryPromptsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<RecordSummaryPrompt>> listSummaryPrompts() const;

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
