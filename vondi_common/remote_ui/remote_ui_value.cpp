#include "vondi_common/remote_ui/remote_ui_value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace vondi {

const std::string* RemoteUiValue::text() const {
    const auto* p = std::get_if<std::shared_ptr<const std::string>>(&v_);
    return p ? p->get() : nullptr;
}

const RemoteUiList* RemoteUiValue::list() const {
    const auto* p = std::get_if<std::shared_ptr<const RemoteUiList>>(&v_);
    return p ? p->get() : nullptr;
}

const RemoteUiMap* RemoteUiValue::map() const {
    const auto* p = std::get_if<std::shared_ptr<const RemoteUiMap>>(&v_);
    return p ? p->get() : nullptr;
}

const RemoteUiValue* RemoteUiValue::find(std::string_view key) const {
    const RemoteUiMap* entries = map();
    if (!entries) return nullptr;
    for (const auto& [k, v] : *entries) {
        if (k == key) return &v;
    }
    return nullptr;
}

const void* RemoteUiValue::identity() const {
    if (const auto* t = text()) return t;
    if (const auto* l = list()) return l;
    if (const auto* m = map()) return m;
    return nullptr;
}

bool operator==(const RemoteUiValue& a, const RemoteUiValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case RemoteUiValue::Kind::absent: return true;
    case RemoteUiValue::Kind::flag: return *a.flag() == *b.flag();
    case RemoteUiValue::Kind::integer: return *a.integer() == *b.integer();
    case RemoteUiValue::Kind::real: return *a.real() == *b.real();
    case RemoteUiValue::Kind::text: return *a.text() == *b.text();
    case RemoteUiValue::Kind::list: return a.identity() == b.identity() || *a.list() == *b.list();
    case RemoteUiValue::Kind::map: return a.identity() == b.identity() || *a.map() == *b.map();
    }
    return false;
}

std::string remoteUiNumberText(double value) {
    std::string out;
    if (std::isnan(value)) {
        out = "NaN";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-Infinity" : "Infinity";
    } else if (value == 0) {
        out = "0";
    } else {
        if (value < 0) {
            out = "-";
            value = -value;
        }
        // The shortest round-trip digits and their exponent.
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        const std::string_view scientific(buffer, static_cast<std::size_t>(result.ptr - buffer));
        const std::size_t e = scientific.find('e');
        std::string digits;
        for (const char c : scientific.substr(0, e)) {
            if (c != '.') digits += c;
        }
        while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
        const int k = static_cast<int>(digits.size());
        const int n = std::atoi(std::string(scientific.substr(e + 1)).c_str()) + 1;
        if (k <= n && n <= 21) {
            out += digits + std::string(static_cast<std::size_t>(n - k), '0');
        } else if (0 < n && n <= 21) {
            out += digits.substr(0, static_cast<std::size_t>(n)) + "." + digits.substr(static_cast<std::size_t>(n));
        } else if (-6 < n && n <= 0) {
            out += "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
        } else {
            out += digits.substr(0, 1);
            if (k > 1) out += "." + digits.substr(1);
            out += n - 1 >= 0 ? "e+" : "e-";
            out += std::to_string(std::abs(n - 1));
        }
    }
    if (out.find_first_of(".e") == std::string::npos && out.find("NaN") == std::string::npos &&
        out.find("Infinity") == std::string::npos) {
        out += ".0";
    }
    return out;
}

}  // namespace vondi
