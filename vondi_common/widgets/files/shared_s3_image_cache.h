#pragma once

// Image bytes of stored objects, shared by every stored-object image of the
// process. At most 50 entries, first in first out: reading an entry does not
// keep it. The byte arrays are shared with the views showing them and never
// change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vondi {

class S3Object;
using Bytes = std::vector<std::uint8_t>;

class SharedS3ImageCache {
public:
    static constexpr std::size_t kMaxEntries = 50;

    // "<bucket>_<key>_<id>_<assessment file id>", the last part empty without one.
    static std::string keyFor(const S3Object& object, const std::string& assessmentFileId);

    static std::shared_ptr<const Bytes> get(const std::string& key);
    // Past 49 entries the oldest go first; an existing key keeps its place.
    static void put(const std::string& key, std::shared_ptr<const Bytes> bytes);
    static void remove(const std::string& key);
    // Every entry of the object, whatever its id or assessment file id
    // (keys beginning "<bucket>_<key>_").
    static void clearForS3Object(const S3Object& object);
    // Keys beginning "<bucket>_<pathPrefix>".
    static void clearForPath(const std::string& bucket, const std::string& pathPrefix);

    static std::size_t size();
    static void clearForTesting();
};

}  // namespace vondi
