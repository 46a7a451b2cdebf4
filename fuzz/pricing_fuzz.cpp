// Arbitrary reply bodies through the product reader and partial update, the
// price-list client's reply readers and the brand-logo list reader. Readers
// may reject a body only with the records' failure kinds; a product that
// reads must write, and read back to the same text.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/brand_logo.h"
#include "vondi_common/models/product.h"
#include "vondi_common/pricing/price_lists_api.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using vondi::HttpResponse;
using vondi::Json;

void product(const HttpResponse& reply) {
    const Json body = reply.json();
    vondi::Product read = vondi::Product::fromJson(body);
    const Json written = fuzzing::written("Product", read);
    const std::string text = written.dump();
    if (vondi::Product::fromJson(Json::parse(text)).toJson().dump() != text) {
        std::fprintf(stderr, "Product: read back differs: %s\n", text.c_str());
        std::abort();
    }
}

// The same body as a partial update of a product that has every field.
void productUpdate(const HttpResponse& reply) {
    const Json body = reply.json();
    vondi::Product updated("p1");
    updated.name = "n";
    updated.price = 1.5;
    updated.stock = 2;
    updated.costCodeId = "cc";
    try {
        updated.updateFromJson(body);
    } catch (...) {
        // A failed update may leave the fields before the failing key changed; it must still write.
        (void)fuzzing::written("Product after a failed update", updated);
        throw;
    }
    (void)fuzzing::written("Product after update", updated);
}

void priceLists(const HttpResponse& reply) {
    for (const auto& list : vondi::PriceListsApi::readListReply(reply)) (void)list.toJson().dump();
}

void priceList(const HttpResponse& reply) {
    (void)vondi::PriceListsApi::readListObjectReply(reply).toJson().dump();
}

void brandLogos(const HttpResponse& reply) {
    for (const auto& logo : vondi::BrandLogo::readListReply(reply)) (void)logo.toJson().dump();
}

struct Reader {
    const char* name;
    void (*read)(const HttpResponse& reply);
};

constexpr Reader kReaders[] = {
    {"Product::fromJson", product},
    {"Product::updateFromJson", productUpdate},
    {"PriceListsApi list reply", priceLists},
    {"PriceListsApi object reply", priceList},
    {"BrandLogo list reply", brandLogos},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    for (const auto& reader : kReaders) fuzzing::guarded(reader.name, [&] { reader.read(reply); });
    return 0;
}
