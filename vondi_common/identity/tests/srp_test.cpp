#include "vondi_common/identity/identity_crypto.h"
#include "vondi_common/identity/srp.h"
#include "vondi_common/identity/identity_client.h"
#include "vondi_common/utils/json.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using vondi::identity::SrpClient;

vondi::Json srpVectors() {
    std::ifstream in(QUILLORY_SRP_VECTORS);
    std::stringstream text;
    text << in.rdbuf();
    return vondi::Json::parse(text.str());
}

std::string field(const vondi::Json& c, const char* name) { return c[name].get<std::string>(); }

TEST(SrpClientTest, PassesTheKnownAnswerVectors) {
    const vondi::Json all = srpVectors();
    ASSERT_EQ(all["cases"].size(), 3u);
    for (const auto& c : all["cases"]) {
        SCOPED_TRACE(field(c, "name"));
        const SrpClient client = SrpClient::withSecretForTesting(field(c, "a"));
        EXPECT_EQ(client.publicValue(), field(c, "A"));
        const std::string key = client.passwordKey(field(c, "poolId"), field(c, "userIdForSrp"), field(c, "password"),
                                                   field(c, "salt"), field(c, "B"));
        EXPECT_EQ(vondi::identity::toHex(key), field(c, "key"));
        const auto claim = client.claim(field(c, "poolId"), field(c, "userIdForSrp"), field(c, "password"),
                                        field(c, "salt"), field(c, "B"), field(c, "secretBlock"),
                                        c["epochSeconds"].get<std::int64_t>());
        EXPECT_EQ(claim.timestamp, field(c, "timestamp"));
        EXPECT_EQ(claim.signature, field(c, "signature"));
    }
}

TEST(SrpClientTest, RefusesAServerValueThatIsZeroModuloN) {
    const vondi::Json all = srpVectors();
    const auto& c = all["cases"][0];
    const SrpClient client = SrpClient::withSecretForTesting(field(c, "a"));
    const std::string N = field(all, "N");
    for (const std::string& B : {std::string("0"), N, std::string("000"), std::string("zz")}) {
        SCOPED_TRACE(B);
        try {
            (void)client.passwordKey(field(c, "poolId"), field(c, "userIdForSrp"), "pw", field(c, "salt"), B);
            ADD_FAILURE() << "accepted";
        } catch (const vondi::IdentityException& e) {
            EXPECT_EQ(e.type(), "SrpError");
        }
    }
}

TEST(SrpClientTest, DrawsAFreshSecretEachTime) {
    EXPECT_NE(SrpClient().publicValue(), SrpClient().publicValue());
}

TEST(SrpClientTest, TimestampsHaveNoLeadingZeroOnTheDay) {
    EXPECT_EQ(vondi::identity::srpTimestamp(1772672703), "Thu Mar 5 01:05:03 UTC 2026");
    EXPECT_EQ(vondi::identity::srpTimestamp(1767225600), "Thu Jan 1 00:00:00 UTC 2026");
    EXPECT_EQ(vondi::identity::srpTimestamp(1767225600 + 9 * 86400 + 59), "Sat Jan 10 00:00:59 UTC 2026");
}

}  // namespace
