#pragma once

// The REST client of the signed-in user's own files: the library (files and
// photos), voice records, the files of the user's assessments, deleting a
// library file and moving one to a folder.

#include "engine/async/future.h"
#include "vondi_common/models/model_fwd.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

struct UserFileLibrary {
    std::vector<AssessmentFilePtr> files;
    std::vector<AssessmentImagePtr> images;
};

class UserFilesApi {
public:
    explicit UserFilesApi(std::shared_ptr<HttpClientWrapper> http);

    engine::Future<UserFileLibrary> listLibrary();
    engine::Future<std::vector<AssessmentFilePtr>> listRecords();
    engine::Future<std::vector<AssessmentFilePtr>> listAssessmentFiles();
    // The verb named delete.
    engine::Future<void> del(std::string id);
    engine::Future<void> moveToFolder(std::string id, std::string folderPath);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

}  // namespace vondi
