#pragma once

// The contract every reply of the CRM resource is held to, the normalisation
// of a contact write before it is sent and the check that the stored contact
// carries what was written. Pure functions over decoded JSON: a check either
// returns the part it vouches for or raises FormatException with a message
// that starts with the operation; the normalisation raises ArgumentError.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi::contact_contract {

// An integer, a finite real without a fraction, or a text of a whole number;
// anything else, an integer beyond 64 bits included, gives none.
std::optional<std::int64_t> integerReading(const Json& value);
// A finite number, or a text of one; NaN and infinity, as numbers or texts, give none.
std::optional<double> numberReading(const Json& value);

// "<operation> response must be a JSON object" unless reply is one.
const Json& requireObject(const Json& reply, std::string_view operation);
// The listContacts reply: items, pagination and every contact well formed.
const Json& requireContactPage(const Json& reply);
// The reply's "contact", well formed and, when expectedId is given, that contact.
const Json& requireContactEnvelope(const Json& reply, std::string_view operation,
                                   const std::optional<std::string>& expectedId = std::nullopt);
// The getContactFunnel reply, its counts consistent with one another.
const Json& requireContactFunnel(const Json& reply);

bool isValidContact(const Json& value, const std::optional<std::string>& expectedId = std::nullopt);
bool isValidDeal(const Json& value, const std::optional<std::string>& expectedId = std::nullopt);
bool isValidTask(const Json& value, const std::optional<std::string>& expectedId = std::nullopt);
bool isValidActivity(const Json& value);
bool isValidPriorityContact(const Json& value);

// A normalised copy of a contact write: stage, status and category upper-cased
// (blank ones left out; an unknown one raises ArgumentError naming it) and the
// finance texts trimmed (blank ones left out). The submitted value is untouched.
Json normalizeContactEnums(const Json& submitted);

// "<operation> response missing matching submitted contact fields" unless the
// stored contact reflects the submitted, normalised write.
void requireContactConfirmation(const Json& stored, const Json& submitted, std::string_view operation);

}  // namespace vondi::contact_contract
