#pragma once

// The user's product and rate library: the product list, its changes, the
// supplier summary and the rate book spreadsheet (template and upload).

#include "app/models/rate_book_supplier_summary.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_response.h"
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

struct UserProductPage {
    // Each product's object, unchanged.
    std::vector<vondi::Json> products;
    std::int64_t total = 0;
};

struct UserProductQuery {
    std::string sortBy = "name";
    bool sortAsc = true;
    std::optional<std::string> search{};
    std::optional<std::string> supplier{};
    std::optional<std::string> priceList{};
};

// The file the user picked: its name and where it lies.
struct RateBookFile {
    std::string name;
    std::string path;
};

class FileProcessService {
public:
    explicit FileProcessService(std::shared_ptr<vondi::HttpClientWrapper> http);

    engine::Future<UserProductPage> getUserProducts(std::int64_t limit, std::int64_t offset,
                                                    UserProductQuery query = {}) const;
    engine::Future<void> createUserProduct(vondi::Json fields) const;
    engine::Future<void> updateUserProduct(std::string productId, vondi::Json fields) const;
    engine::Future<void> deleteUserProduct(std::string productId) const;
    // How many were deleted.
    engine::Future<std::int64_t> deleteAllUserProducts() const;
    engine::Future<RateBookSupplierSummary> getSupplierSummary() const;
    engine::Future<vondi::Bytes> downloadRateBookTemplate() const;
    engine::Future<vondi::Json> uploadRateBook(RateBookFile file,
                                               std::optional<std::string> priceListId = std::nullopt) const;

    static vondi::QueryParameters productQuery(std::int64_t limit, std::int64_t offset, const UserProductQuery& query);
    static UserProductPage decodePage(const vondi::HttpResponse& reply);

private:
    std::shared_ptr<vondi::HttpClientWrapper> http_;
};

}  // namespace quillory
