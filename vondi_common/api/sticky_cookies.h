#pragma once

#include "vondi_common/api/http_response.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

// The load balancer's two stickiness cookies, "AWSALB" and "AWSALBCORS", as
// last received; no other cookie is kept.
class StickyCookies {
public:
    static constexpr const char* names[] = {"AWSALB", "AWSALBCORS"};

    // Takes the cookies from reply headers (the "set-cookie" entry, found
    // whatever its case; repeats joined by ","). A non-empty value replaces
    // the stored one in its place, an empty one removes it.
    void store(const std::map<std::string, std::string>& replyHeaders);
    void storeFromSetCookie(std::string_view setCookie);

    // Adds "Cookie" = "AWSALB=…; AWSALBCORS=…" unless nothing is stored or the
    // headers already hold a Cookie header (in any letter case).
    void addTo(HeaderList& headers) const;

    bool empty() const { return entries_.empty(); }
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace vondi
