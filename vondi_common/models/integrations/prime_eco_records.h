#pragma once

// What a PrimeEco export shows before it runs: how the assessment's trade
// groups and units map onto Prime's lists, the job and estimate it writes
// to, and the lists a new Prime job is described from; and the new job
// itself as the export request carries it. Readers raise TypeError for a
// member of the wrong type and FormatException for a number beyond 64 bits.

#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

// Which estimate an export writes to.
enum class PrimeEcoEstimateTarget { exported, imported, chosen, created };

// "exported", "imported", "chosen", "new"; any other text gives none.
std::optional<PrimeEcoEstimateTarget> primeEcoEstimateTargetFromWire(std::string_view wire);
// "PrimeEcoEstimateTarget.<name>".
std::string toString(PrimeEcoEstimateTarget target);

struct PrimeEcoEstimateChoice {
    std::string id;
    std::string label;
    std::string estimateType;
    std::string status;
    bool locked = false;
    bool isVariation = false;
    double totalIncludingTax = 0;
    // Written by the export of another assessment.
    bool quillory = false;

    // "id" is required.
    static PrimeEcoEstimateChoice fromJson(const Json& json);
};

// How one trade group or unit of the assessment resolves to a Prime entry.
struct PrimeEcoResolution {
    std::string name;
    std::int64_t rowCount = 0;
    // "suggested" and "unmapped" wait for the user.
    std::string source = "unmapped";
    std::optional<std::string> primeId;
    // A saved mapping whose entry is gone.
    std::optional<std::string> staleMapping;
    std::vector<std::string> candidates;

    // "rowCount" must be a JSON integer.
    static PrimeEcoResolution fromJson(const Json& json);
};

struct PrimeEcoLookupEntry {
    std::string id;
    std::string label;
    std::string description;
    std::string statusType;

    static PrimeEcoLookupEntry fromJson(const Json& json);
};

struct PrimeEcoLookupList {
    std::vector<PrimeEcoLookupEntry> entries;
    // None when the text does not parse.
    std::optional<DateTime> fetchedAt;
    std::optional<DateTime> expiresAt;
    bool stale = false;
    std::optional<std::string> refreshError;

    // The first entry whose id is the key exactly, else the first whose
    // label matches it trimmed and without case; none for an empty key.
    const PrimeEcoLookupEntry* resolve(const std::optional<std::string>& key) const;

    static PrimeEcoLookupList fromJson(const Json& json);
};

struct PrimeEcoLookups {
    PrimeEcoLookupList trades;
    PrimeEcoLookupList units;

    static PrimeEcoLookups fromJson(const Json& json);
};

// Each an entry's id or its label, to be resolved against its list.
struct PrimeEcoNewJobDefaults {
    std::optional<std::string> workflowId;
    std::optional<std::string> statusId;
    std::optional<std::string> jobTypeId;
    std::optional<std::string> divisionId;
    std::optional<std::string> clientId;
    std::optional<std::string> assignedId;

    static PrimeEcoNewJobDefaults fromJson(const Json& json);
};

struct PrimeEcoNewJobOptions {
    PrimeEcoLookupList workflows;
    PrimeEcoLookupList statuses;
    PrimeEcoLookupList jobTypes;
    PrimeEcoLookupList divisions;
    PrimeEcoLookupList clients;
    PrimeEcoLookupList users;
    PrimeEcoNewJobDefaults defaults;

    static PrimeEcoNewJobOptions fromJson(const Json& json);
};

struct PrimeEcoJob {
    std::string id;
    std::string jobNumber;
    std::optional<std::string> clientReference;
    std::optional<std::string> description;
    std::optional<std::string> jobType;
    std::optional<std::string> address;

    // The job number, then " · " and the client reference when there is one.
    std::string displayName() const;
    bool operator==(const PrimeEcoJob& other) const { return id == other.id; }

    static PrimeEcoJob fromJson(const Json& json);
};

// One page of a search; ask again with a larger offset for more.
struct PrimeEcoJobPage {
    std::vector<PrimeEcoJob> jobs;

    static PrimeEcoJobPage fromJson(const Json& json);
};

struct PrimeEcoExportPreview {
    std::vector<PrimeEcoResolution> trades;
    std::vector<PrimeEcoResolution> units;
    PrimeEcoLookupList tradeOptions;
    PrimeEcoLookupList unitOptions;
    std::optional<PrimeEcoJob> linkedJob;
    std::optional<PrimeEcoNewJobOptions> newJobOptions;
    std::vector<PrimeEcoEstimateChoice> jobEstimates;
    std::optional<std::string> targetEstimateId;
    std::optional<PrimeEcoEstimateTarget> targetSource;
    // Why no estimate can be written.
    std::optional<std::string> targetProblem;

    static PrimeEcoExportPreview fromJson(const Json& json);
};

struct PrimeEcoJobAddress {
    std::string addressLine1;
    std::string suburb;
    std::string state;
    std::string postcode;

    bool isEmpty() const;
    Json toJson() const;
};

struct PrimeEcoNewCustomer {
    bool isIndividual = false;
    // The company's name.
    std::string name;
    std::string firstName;
    std::string lastName;
    std::string mobileNumber;
    std::string contactEmail;

    Json toJson() const;
};

struct PrimeEcoNewJob {
    std::string clientReference;
    std::optional<std::string> workflowId;
    std::optional<std::string> statusId;
    std::optional<std::string> jobTypeId;
    std::optional<std::string> divisionId;
    std::optional<std::string> clientId;
    std::optional<std::string> assignedId;
    PrimeEcoNewCustomer customer;
    std::string description;
    PrimeEcoJobAddress address;

    Json toJson() const;
    // The required fields still empty, in the order the form asks for them;
    // an empty list means ready.
    std::vector<std::string> missingFields() const;
};

}  // namespace vondi

template <>
struct std::hash<vondi::PrimeEcoJob> {
    std::size_t operator()(const vondi::PrimeEcoJob& job) const noexcept { return std::hash<std::string>{}(job.id); }
};
