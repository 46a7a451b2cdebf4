#include "app/services/api/report_templates_api.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/reply_times.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/utils/text.h"

#include <algorithm>

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

// Nesting and size limits for JSON packed into a text member.
constexpr int kPackedDepth = 64;
constexpr std::size_t kPackedEntries = 100000;

std::string asText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

const Json* firstPresent(const Json& object, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const Json* value = vondi::presentMember(object, key)) return value;
    }
    return nullptr;
}

std::string presentText(const Json& object, std::initializer_list<const char*> keys) {
    const Json* value = firstPresent(object, keys);
    return value ? std::string(vondi::trimWhitespace(asText(*value))) : std::string();
}

std::vector<ReportTemplateSection> readSections(const Json& json) {
    std::vector<ReportTemplateSection> sections;
    const Json* value = vondi::presentMember(json, "sections");
    if (value && value->is_string()) {
        const std::string text = value->get<std::string>();
        if (!text.empty()) {
            try {
                auto parsed = vondi::parseBoundedJson(text, kPackedDepth, kPackedEntries);
                if (parsed && parsed->is_array()) {
                    for (const Json& element : *parsed) {
                        if (element.is_object()) sections.push_back(ReportTemplateSection::fromJson(element));
                    }
                }
            } catch (const std::exception&) {
                sections.clear();
            }
        }
    } else if (value && value->is_array()) {
        for (const Json& element : *value) {
            if (element.is_object()) sections.push_back(ReportTemplateSection::fromJson(element));
        }
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const auto& a, const auto& b) { return a.order < b.order; });
    return sections;
}

std::optional<vondi::S3Object> readTemplateObject(const Json* value) {
    if (!value || !value->is_object()) return std::nullopt;
    const std::string id = presentText(*value, {"id", "S3Object.id", "uid", "S3Object.uid"});
    const std::string key = presentText(*value, {"key", "S3Object.key"});
    const std::string bucket = presentText(*value, {"bucket", "S3Object.bucket"});
    if (id.empty() || key.empty()) return std::nullopt;
    Json copy = *value;
    copy["id"] = id;
    copy["key"] = key;
    if (!bucket.empty()) copy["bucket"] = bucket;
    try {
        return vondi::S3Object::fromJson(copy);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

Json readMetadata(const Json* value) {
    if (value && value->is_object()) return *value;
    if (value && value->is_string() && !vondi::trimWhitespace(value->get_ref<const std::string&>()).empty()) {
        try {
            auto parsed = vondi::parseBoundedJson(value->get<std::string>(), kPackedDepth, kPackedEntries);
            if (parsed && parsed->is_object()) return *parsed;
        } catch (const std::exception&) {
        }
    }
    return Json::object();
}

void logReceived(const Json& json) {
    const Json* object = json.findMember("templateObject");
    const bool isObject = object && object->is_object();
    std::string keys;
    if (isObject) {
        for (const auto& [key, value] : object->items()) keys += (keys.empty() ? "" : ",") + key;
    }
    auto textOf = [](const Json* value) { return value && !value->is_null() ? asText(*value) : std::string(); };
    Json properties = Json::object();
    properties["templateId"] = textOf(json.findMember("id"));
    properties["contentFormat"] = textOf(json.findMember("contentFormat"));
    properties["hasTemplateObject"] = object && !object->is_null() ? "true" : "false";
    properties["templateObjectType"] = object ? std::string(object->is_null() ? "null" : vondi::jsonTypeName(*object))
                                              : std::string("null");
    properties["templateObjectKeys"] = keys;
    properties["templateObjectIdValue"] = isObject ? textOf(firstPresent(*object, {"id", "uid"})) : std::string();
    properties["templateObjectKeyValue"] =
        isObject ? textOf(firstPresent(*object, {"key", "S3Object.key"})) : std::string();
    const Json* source = json.findMember("sourceFile");
    properties["hasSourceFile"] = source && !source->is_null() ? "true" : "false";
    vondi::logInfo("ReportTemplate.fromJson: received template payload", properties);
}


}  // namespace

ReportTemplateSection ReportTemplateSection::fromJson(const Json& json) {
    ReportTemplateSection section;
    section.key = vondi::optionalText(json, "key").value_or("");
    section.title = vondi::optionalText(json, "title").value_or("");
    section.order = vondi::optionalInt(json, "order").value_or(0);
    section.description = vondi::optionalText(json, "description").value_or("");
    return section;
}

Json ReportTemplateSection::toJson() const {
    Json out = Json::object();
    out["key"] = key;
    out["title"] = title;
    out["order"] = order;
    out["description"] = description;
    return out;
}

ReportTemplate ReportTemplate::fromJson(const Json& json) {
    vondi::requireObject(json, "ReportTemplate");
    vondi::ReadDepthGuard depth;
    logReceived(json);
    ReportTemplate t;
    t.id = vondi::optionalText(json, "id").value_or("");
    t.name = vondi::optionalText(json, "name").value_or("");
    t.title = vondi::optionalText(json, "title").value_or("");
    t.description = vondi::optionalText(json, "description").value_or("");
    t.body = vondi::optionalText(json, "body").value_or("");
    t.contentFormat = vondi::ContentFormat::fromString(vondi::optionalText(json, "contentFormat"));
    t.sections = readSections(json);
    t.styleGuide = vondi::optionalText(json, "styleGuide").value_or("");
    t.renderTemplate = vondi::optionalText(json, "renderTemplate").value_or("");
    t.renderTheme = vondi::optionalText(json, "renderTheme").value_or("");
    t.renderLayout = vondi::optionalText(json, "renderLayout").value_or("");
    t.templateObject = readTemplateObject(json.findMember("templateObject"));
    t.sourceFile = vondi::readIfObject(json, "sourceFile", [](const Json& source) {
        return ReportTemplateSourceFile{vondi::optionalText(source, "id").value_or(""),
                                        vondi::optionalText(source, "name").value_or("")};
    });
    t.brandLogo = vondi::readIfObject(json, "brandLogo", vondi::BrandLogo::fromJson);
    t.reportSnippets = vondi::readObjectListSkipping(json, "reportSnippets", ReportSnippet::fromJson);
    t.contentBindings =
        vondi::readObjectListSkipping(json, "contentBindings", ReportTemplateContentBinding::fromJson);
    t.reviewFindings = vondi::readObjectListSkipping(json, "reviewFindings", [](const Json& finding) {
        ReportTemplateReviewFinding out;
        if (const Json* pages = vondi::presentMember(finding, "sourcePages"); pages && pages->is_array()) {
            for (const Json& page : *pages) {
                if (page.is_number()) {
                    const double number = page.get<double>();
                    // Out-of-range pages are skipped: no integer can hold them.
                    if (number > -9.2e18 && number < 9.2e18) out.sourcePages.push_back(static_cast<std::int64_t>(number));
                }
            }
        }
        out.description = vondi::optionalText(finding, "description").value_or("");
        return out;
    });
    t.createdAt = lenientTime(json, "createdAt");
    t.updatedAt = lenientTime(json, "updatedAt");
    t.metadata = readMetadata(json.findMember("metadata"));
    t.scope = vondi::optionalText(json, "scope").value_or("user");
    return t;
}

ReportTemplatesApi::ReportTemplatesApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::vector<ReportTemplate> ReportTemplatesApi::decodeTemplates(const HttpResponse& reply) {
    return memberList(replyObject(reply), "templates", ListStyle::lenient, ReportTemplate::fromJson);
}

std::vector<RenderTemplateInfo> ReportTemplatesApi::decodeRenderTemplates(const HttpResponse& reply) {
    return memberList(replyObject(reply), "renderTemplates", ListStyle::lenient, [](const Json& info) {
        return RenderTemplateInfo{vondi::optionalText(info, "id").value_or(""),
                                  vondi::optionalText(info, "label").value_or(""),
                                  vondi::optionalText(info, "description").value_or("")};
    });
}

Json ReportTemplatesApi::createBody(const ReportTemplateFields& f) {
    Json body = Json::object();
    body["name"] = f.name;
    body["title"] = f.title;
    body["description"] = f.description;
    body["body"] = "";
    body["contentFormat"] = "HTML";
    body["sections"] = f.sections;
    body["styleGuide"] = f.styleGuide;
    body["renderTemplate"] = f.renderTemplate;
    body["renderTheme"] = f.renderTheme;
    body["renderLayout"] = f.renderLayout;
    if (!f.metadata.empty()) body["metadata"] = f.metadata;
    if (!f.brandLogoId.empty()) body["brandLogoId"] = f.brandLogoId;
    if (!f.contentBindings.empty()) body["contentBindings"] = vondi::toJsonList(f.contentBindings);
    return body;
}

Json ReportTemplatesApi::updateBody(const ReportTemplateFields& f) {
    Json body = Json::object();
    body["name"] = f.name;
    body["title"] = f.title;
    body["description"] = f.description;
    body["sections"] = f.sections;
    body["styleGuide"] = f.styleGuide;
    body["renderTemplate"] = f.renderTemplate;
    body["renderTheme"] = f.renderTheme;
    body["renderLayout"] = f.renderLayout;
    body["metadata"] = f.metadata;
    body["brandLogoId"] = f.brandLogoId;
    body["reportSnippetIds"] = Json::array();
    body["contentBindings"] = vondi::toJsonList(f.contentBindings);
    return body;
}

engine::Future<std::vector<ReportTemplate>> ReportTemplatesApi::listReportTemplates() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"report-templates"}), {.operationName = "listReportTemplates"});
    co_return decodeTemplates(reply);
}

engine::Future<std::vector<RenderTemplateInfo>> ReportTemplatesApi::listRenderTemplates() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply =
        co_await http->get(vondi::apiUrl({"reports", "render-templates"}), {.operationName = "listRenderTemplates"});
    co_return decodeRenderTemplates(reply);
}

engine::Future<ReportTemplate> ReportTemplatesApi::getReportTemplate(std::string templateId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-templates", templateId});
    HttpResponse reply = co_await http->get(url, {.operationName = "getReportTemplate"});
    co_return ReportTemplate::fromJson(replyObject(reply));
}

engine::Future<ReportTemplate> ReportTemplatesApi::createReportTemplate(ReportTemplateFields fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->post(vondi::apiUrl({"report-templates"}),
                                             {.body = createBody(fields), .operationName = "createReportTemplate"});
    co_return ReportTemplate::fromJson(replyObject(reply));
}

engine::Future<ReportTemplate> ReportTemplatesApi::updateReportTemplate(std::string templateId,
                                                                        ReportTemplateFields fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-templates", templateId});
    HttpResponse reply = co_await http->patch(url, updateBody(fields), {.operationName = "updateReportTemplate"});
    co_return ReportTemplate::fromJson(replyObject(reply));
}

engine::Future<void> ReportTemplatesApi::deleteReportTemplate(std::string templateId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-templates", templateId});
    co_await http->del(url, {.operationName = "deleteReportTemplate"});
}

engine::Future<ReportTemplateHtmlRenderPayload> ReportTemplatesApi::getHtmlRenderPayload(std::string templateId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"report-templates", templateId, "render-payload"});
    HttpResponse reply = co_await http->get(url, {.operationName = "getReportTemplateHtmlRenderPayload"});
    co_return ReportTemplateHtmlRenderPayload::fromJson(replyObject(reply));
}

const engine::CounterProvider reportTemplatesVersionProvider =
    engine::counterProvider("reportTemplatesVersionProvider");

const engine::FutureProvider<std::vector<ReportTemplate>> reportTemplatesProvider =
    engine::futureProvider("reportTemplatesProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<ReportTemplate>> {
                               ref.watch(reportTemplatesVersionProvider);
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               std::shared_ptr<HttpClientWrapper> http = co_await client;
                               co_return co_await ReportTemplatesApi(http).listReportTemplates();
                           })
        .autoDispose();

const engine::FutureProvider<std::vector<RenderTemplateInfo>> renderTemplatesProvider =
    engine::futureProvider("renderTemplatesProvider",
                           [](engine::Ref& ref) -> engine::Future<std::vector<RenderTemplateInfo>> {
                               auto client = ref.watch(vondi::httpClientProvider.future());
                               std::shared_ptr<HttpClientWrapper> http = co_await client;
                               co_return co_await ReportTemplatesApi(http).listRenderTemplates();
                           })
        .autoDispose();

const engine::FutureProviderFamily<ReportTemplate, std::string> reportTemplateProvider =
    engine::futureProviderFamily<std::string>(
        "reportTemplateProvider",
        [](engine::Ref& ref, const std::string& templateId) -> engine::Future<ReportTemplate> {
            auto client = ref.watch(vondi::httpClientProvider.future());
            std::string id = templateId;
            std::shared_ptr<HttpClientWrapper> http = co_await client;
            co_return co_await ReportTemplatesApi(http).getReportTemplate(id);
        })
        .autoDispose();

}  // namespace quillory
