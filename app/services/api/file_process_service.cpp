#include "app/services/api/file_process_service.h"

#include "app/services/api/api_reply.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace quillory {

using vondi::HttpClientWrapper;

namespace {

vondi::Bytes readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot read the rate book file");
    return vondi::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void addIfGiven(vondi::QueryParameters& query, const char* name, const std::optional<std::string>& value) {
    if (value && !value->empty()) query.emplace_back(name, *value);
}

}  // namespace

FileProcessService::FileProcessService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

vondi::QueryParameters FileProcessService::productQuery(std::int64_t limit, std::int64_t offset,
                                                        const UserProductQuery& query) {
    vondi::QueryParameters out{{"offset", std::to_string(offset)},
                               {"limit", std::to_string(limit)},
                               {"sort_by", query.sortBy},
                               {"sort_dir", query.sortAsc ? "asc" : "desc"}};
    addIfGiven(out, "q", query.search);
    addIfGiven(out, "supplier", query.supplier);
    addIfGiven(out, "priceList", query.priceList);
    return out;
}

UserProductPage FileProcessService::decodePage(const HttpResponse& reply) {
    const Json object = replyObject(reply);
    UserProductPage page;
    page.products = vondi::readObjectList(object, "products", [](const Json& product) { return product; });
    page.total = vondi::optionalInt(object, "total").value_or(0);
    return page;
}

engine::Future<UserProductPage> FileProcessService::getUserProducts(std::int64_t limit, std::int64_t offset,
                                                                    UserProductQuery query) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    const std::string url = vondi::apiUrl({"user-products"}, productQuery(limit, offset, query));
    HttpResponse reply = co_await http->get(url, {.operationName = "getUserProducts"});
    co_return decodePage(reply);
}

engine::Future<void> FileProcessService::createUserProduct(Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    co_await http->post(vondi::apiUrl({"user-products"}),
                        {.body = std::move(fields), .operationName = "createUserProduct"});
}

engine::Future<void> FileProcessService::updateUserProduct(std::string productId, Json fields) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    co_await http->put(vondi::apiUrl({"user-products", productId}),
                       {.body = std::move(fields), .operationName = "updateUserProduct"});
}

engine::Future<void> FileProcessService::deleteUserProduct(std::string productId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    co_await http->del(vondi::apiUrl({"user-products", productId}), {.operationName = "deleteUserProduct"});
}

engine::Future<std::int64_t> FileProcessService::deleteAllUserProducts() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->del(vondi::apiUrl({"user-products"}),
                                            {.body = Json{{"all", true}}, .operationName = "deleteAllUserProducts"});
    co_return vondi::optionalInt(replyObject(reply), "deleted").value_or(0);
}

engine::Future<RateBookSupplierSummary> FileProcessService::getSupplierSummary() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"user-products", "supplier-summary"}),
                                            {.operationName = "getUserProductSupplierSummary"});
    co_return RateBookSupplierSummary::fromJson(replyObject(reply));
}

engine::Future<vondi::Bytes> FileProcessService::downloadRateBookTemplate() const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    HttpResponse reply = co_await http->get(vondi::apiUrl({"file", "rate-book-template"}),
                                            {.operationName = "downloadRateBookTemplate",
                                             .maxReplyBytes = vondi::http_io::maxFileReplyBytes,
                                             .bodyText = false});
    co_return std::move(reply.bodyBytes);
}

engine::Future<Json> FileProcessService::uploadRateBook(RateBookFile file, std::optional<std::string> priceListId) const {
    std::shared_ptr<HttpClientWrapper> http = http_;
    vondi::QueryParameters query;
    addIfGiven(query, "priceListId", priceListId);
    const std::string url = vondi::apiUrl({"file", "rate-book-parser"}, query);
    auto bytes = std::make_shared<const vondi::Bytes>(readWholeFile(file.path));
    std::string name = file.name;
    vondi::MultipartFilesBuilder parts = [bytes, name]() {
        return engine::makeReadyFuture(std::vector<vondi::MultipartFile>{
            vondi::MultipartFile{"file", name, "application/octet-stream", *bytes}});
    };
    HttpResponse reply = co_await http->multipartPost(url, {}, std::move(parts), "uploadRateBook");
    co_return replyObject(reply);
}

}  // namespace quillory
