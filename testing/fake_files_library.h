#pragma once

// A staging of the loopback service: asm-damage's library grown to a file
// browser's scale, 300 files in nested folders (PDF, DOCX, XLSX, CSV, photos
// with their pictures in the storage, voice records), with tags and the
// page roles of its drawings.

namespace testing_support {

class FakeService;

// Adds the library to the running service's store and storage; a second call adds nothing.
void stageDamageFileLibrary(FakeService& service);


}  // namespace testing_support
