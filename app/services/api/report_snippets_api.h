#pragma once

// The report library's snippets and images, and the lists the template
// library screens watch.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/report.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {
class HttpClientWrapper;
struct HttpResponse;
}

namespace quillory {

struct ReportSnippet {
    std::string id;
    std::string name;
    std::string kind;
    std::string versionLabel;
    std::string body;
    vondi::ContentFormat contentFormat = vondi::ContentFormat::markdown;
    bool isDefault = false;
    // Local time.
    std::optional<vondi::DateTime> updatedAt;

    static ReportSnippet fromJson(const vondi::Json& json);
};

struct ReportSnippetLibrary {
    std::vector<ReportSnippet> snippets;
};

struct ReportLibraryMedia {
    std::string id;
    std::string name;
    std::string altText;
    std::optional<std::string> imageUrl;

    static ReportLibraryMedia fromJson(const vondi::Json& json);
};

struct NewReportSnippet {
    std::string name;
    std::string kind;
    std::string versionLabel;
    std::string body;
    vondi::ContentFormat contentFormat = vondi::ContentFormat::markdown;
    bool isDefault = false;
};

class ReportSnippetsApi {
public:
    explicit ReportSnippetsApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<ReportSnippetLibrary> listReportSnippets() const;
    engine::Future<ReportSnippet> createReportSnippet(NewReportSnippet snippet) const;
    // Only marks the snippet as a default.
    engine::Future<ReportSnippet> updateReportSnippet(std::string snippetId) const;
    engine::Future<void> deleteReportSnippet(std::string snippetId) const;

    static ReportSnippetLibrary decodeLibrary(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

class ReportLibraryMediaApi {
public:
    explicit ReportLibraryMediaApi(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<std::vector<ReportLibraryMedia>> list() const;
    // "altText" only when not empty.
    engine::Future<ReportLibraryMedia> create(std::string name, std::string imageId, std::string altText = {}) const;
    engine::Future<void> del(std::string mediaId) const;

    // A JSON list (empty body: none); an object reply is a TypeError.
    static std::vector<ReportLibraryMedia> decodeList(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

// Change counters: whoever changes a list increments its counter.
extern const engine::CounterProvider reportSnippetsVersionProvider;
extern const engine::CounterProvider reportLibraryMediaVersionProvider;
extern const engine::FutureProvider<ReportSnippetLibrary> reportSnippetsProvider;
extern const engine::FutureProvider<std::vector<ReportLibraryMedia>> reportLibraryMediaProvider;

}  // namespace quillory
