#pragma once

// The entries of the accounting systems' drop-down lists in the export
// panels and the integration settings: MYOB accounts and tax codes, Xero
// account codes and tax rates, QuickBooks tax codes. Readers raise TypeError
// for a missing required member or one of the wrong type.

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>

namespace vondi {

struct MyobAccount {
    std::string uid;
    std::string name;
    std::optional<std::string> accountNumber;
    std::optional<std::string> type;

    // "UID"/"uid", "Name"/"name", "DisplayID"/"accountNumber", "Type"/"type":
    // an absent or null first key falls back to the second.
    static MyobAccount fromJson(const Json& json);
    Json toJson() const;
    // "<number> - <name>", or the name alone.
    std::string toString() const;
};

struct MyobTaxCode {
    std::string uid;
    std::string code;
    std::optional<std::string> description;

    static MyobTaxCode fromJson(const Json& json);
    Json toJson() const;
    // "<code> - <description>", or the code alone.
    std::string toString() const;
};

struct XeroAccountCode {
    std::string code;
    std::string name;
    std::string type;

    static XeroAccountCode fromJson(const Json& json);
    Json toJson() const;
    std::string toString() const;
};

struct XeroTaxRate {
    std::string taxType;
    std::string name;
    // A percentage.
    double rate = 0;

    static XeroTaxRate fromJson(const Json& json);
    Json toJson() const;
    // "<name> (<rate>%)", the rate in its shortest form, a whole one with ".0".
    std::string toString() const;
};

struct QuickBooksTaxCode {
    std::string id;
    std::string name;

    static QuickBooksTaxCode fromJson(const Json& json);
    Json toJson() const;
    std::string toString() const { return name; }
};

}  // namespace vondi
