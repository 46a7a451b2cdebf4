// Single-document and archive downloads against a loopback broker, with a
// scripted save dialog and URL launcher.
#include "vondi_common/uploads/archive_download_service.h"
#include "vondi_common/uploads/document_download_service.h"

#include "client_fixture.h"
#include "engine/embedding/method_channel.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/s3_object.h"
#include "vondi_common/storage/file_cache_service.h"
#include "vondi_common/storage/signed_url_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace vondi {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using client_testing::ClientTest;
using client_testing::LoggedRequest;
using client_testing::Reply;
using testing_support::ScriptedFileSelector;

// Opens every address and remembers it.
class RecordingLauncher : public url_launcher::UrlLauncherPlatform {
public:
    // Addresses in the order they were asked for, including those refused because `opens` is
    // false.
    std::vector<std::string> launched;
    // The answer launch() gives. Setting it to false makes the document service fail with "Could
    // not open download URL", which FailuresAreLoggedAndPassedOn relies on.
    bool opens = true;
    engine::Future<bool> launch(std::string url) override {
        launched.push_back(url);
        return engine::makeReadyFuture(opens);
    }
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Opened in binary so that archive bytes arrive unchanged. A file that cannot be opened gives
// empty bytes, so a missing download shows up as a failed comparison and not as an exception.
Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The id is derived from the key, so two objects with different keys never share one. Without a
// content type the services have only the name or the key to build a file name from.
S3Object object(const std::string& key, std::optional<std::string> contentType = std::nullopt) {
    // Not the configured bucket: read through the broker.
    S3Object out("id-" + key, "records-bucket", key);
    out.contentType = std::move(contentType);
    return out;
}

TEST(DocumentFileName, TakesTheStandardExtensionOfTheContentType) {
    const std::string pdf = "application/pdf";
    struct Case {
        std::optional<std::string> displayName;
        std::string key;
        std::optional<std::string> contentType;
        std::string expected;
    };
    // With a PDF type, "Report.docx" loses its known extension and becomes "Report.pdf", while
    // "Report.PDF" already matches whatever its letter case and is left alone. A missing or blank
    // display name falls back to the last segment of the key, so "content/sha256/ab12" gives
    // "ab12.pdf". Parameters, spaces and letter case in the content type make no difference. The
    // rows with text/plain, a generic, an empty, an unknown or no type keep the name as it was
    // given.
    const std::vector<Case> cases = {
        {"Report", "k/a", pdf, "Report.pdf"},
        {"Report.docx", "k/a", pdf, "Report.pdf"},
        // ".v2" names no type: it stays part of the name.
        {"Report.v2", "k/a", pdf, "Report.v2.pdf"},
        {"Report.pdf", "k/a", pdf, "Report.pdf"},
        {"Report.PDF", "k/a", pdf, "Report.PDF"},
        {"  Report  ", "k/a", pdf, "Report.pdf"},
        {std::nullopt, "content/sha256/ab12", pdf, "ab12.pdf"},
        {"   ", "content/sha256/ab12", pdf, "ab12.pdf"},
        {"Report", "k/a", "application/pdf; charset=binary", "Report.pdf"},
        {"Report", "k/a", " Application/PDF ", "Report.pdf"},
        {"Report", "k/a", "text/plain", "Report"},
        {"Report.docx", "k/a", "application/octet-stream", "Report.docx"},
        {"Report", "k/a", std::nullopt, "Report"},
        {"Report", "k/a", "", "Report"},
        {"Report", "k/a", "application/x-unknown-to-anyone", "Report"},
        // A leading dot is no extension.
        {".pdf", "k/a", pdf, ".pdf.pdf"},
        {"photo", "k/a", "image/png", "photo.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DocumentDownloadService::fileNameFor(object(c.key, c.contentType), c.displayName), c.expected)
            << c.displayName.value_or("<none>") << " / " << c.contentType.value_or("<none>");
    }
}

TEST(ArchiveNames, ZipFileName) {
    // A run of forbidden characters becomes a single "_": the two backslashes and two slashes
    // between "a" and "b" give "a_b.zip". A name that is blank after trimming becomes "files.zip".
    // An ending ".zip" is recognised in either letter case and not doubled, but it must be the
    // last extension, so "x.zip.txt" still gets one.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Site: A/B", "Site_ A_B.zip"}, {"   ", "files.zip"},      {"", "files.zip"},
        {"export.ZIP", "export.ZIP"},   {"a\\\\//b", "a_b.zip"},     {"  Plans  ", "Plans.zip"},
        {"x.zip.txt", "x.zip.txt.zip"}, {"<>|", "_.zip"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ArchiveDownloadService::zipFileName(name), expected) << name;
}

TEST(ArchiveNames, EntryNamesStayInsideAndRepeatsAreNumbered) {
    // Each row feeds its names in order to one set of used names. A ".." segment is dropped and
    // not resolved, so "a/../b.pdf" gives "a/b.pdf" and keeps the folder. The number goes before
    // the extension of the last segment; a leading dot or a dot in a folder name does not count as
    // one, hence ".env (2)" and "a.b/c (2)". In the row of six, the third plain "a" finds 2 and 3
    // taken and becomes "a (4)"; the last one skips the literal "a (5)" and becomes "a (6)".
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"../x.pdf"}, {"x.pdf"}},
        {{"a//b/./c.pdf"}, {"a/b/c.pdf"}},
        {{"a/../b.pdf"}, {"a/b.pdf"}},
        {{""}, {"file"}},
        {{"/../..//"}, {"file"}},
        {{"\\\\server\\share\\x.pdf"}, {"server/share/x.pdf"}},
        {{" a : b ?.pdf "}, {"a _ b _.pdf"}},
        {{"plan.pdf", "plan.pdf", "plan.pdf"}, {"plan.pdf", "plan (2).pdf", "plan (3).pdf"}},
        {{"notes", "notes"}, {"notes", "notes (2)"}},
        {{"dir/.env", "dir/.env"}, {"dir/.env", "dir/.env (2)"}},
        {{"a.b/c", "a.b/c"}, {"a.b/c", "a.b/c (2)"}},
        // Letter case counts; a numbered name already taken is skipped.
        {{"Plan.pdf", "plan.pdf"}, {"Plan.pdf", "plan.pdf"}},
        {{"x (2).pdf", "x.pdf", "x.pdf"}, {"x (2).pdf", "x.pdf", "x (3).pdf"}},
        {{"a", "a", "a (3)", "a", "a (5)", "a"}, {"a", "a (2)", "a (3)", "a (4)", "a (5)", "a (6)"}},
        // An invalid or NUL byte cannot cut or break the name.
        {{std::string("a\0b", 3)}, {"a\xEF\xBF\xBD" "b"}},
        {{"a\xFF.pdf"}, {"a\xEF\xBF\xBD.pdf"}},
    };
    for (const auto& [names, expected] : cases) {
        // A fresh set for each row: names left over from the row before would shift the numbering.
        ArchiveEntryNames used;
        std::vector<std::string> got;
        for (const auto& name : names) got.push_back(ArchiveDownloadService::uniqueName(name, used));
        EXPECT_EQ(got, expected) << names.front();
    }
}

// The broker signs "<base>/blob/<key>"; keys starting "bad" answer 500 on the GET.
class Downloads : public ClientTest {
protected:
    // Stands in for the native dialog. SetUp makes its messenger the process default, so each save
    // dialog a service opens takes the next scripted answer.
    ScriptedFileSelector dialog;
    std::shared_ptr<RecordingLauncher> launcher = std::make_shared<RecordingLauncher>();
    fs::path dir;
    // Stored bytes by object key. The GET handler looks keys up with operator[], so a key that was
    // not stored answers 200 with an empty body and not an error.
    std::map<std::string, std::string> blobs;
    // How long each GET of stored bytes waits before its answer, in virtual time. With zero,
    // requests would hardly overlap, so the concurrency test raises it.
    engine::Duration getDelay{0};
    // Arrival times of the GETs of stored bytes.
    std::vector<engine::Duration> getArrivals;

    void SetUp() override {
        // The base comes first: it points the configuration at the loopback backend and registers
        // the HTTP client that the services use.
        ClientTest::SetUp();
        engine::setDefaultBinaryMessenger(dialog.messenger());
        url_launcher::UrlLauncherPlatform::setInstance(launcher);
        // Both caches outlive a single test. An address or a file kept from an earlier one would
        // spare a request that these tests count.
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        // mkdtemp writes the generated suffix into this buffer, so it has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quillory-downloads-test-XXXXXX";
        dir = ::mkdtemp(pattern);
        // The key travels from the request body into the signed address, so the GET handler below
        // can tell from the path alone which object is wanted. The signature text is recognisable
        // so that a test can search the logs for it.
        backend.on("POST", "/go-api/s3-objects/download-url", [this](const LoggedRequest& request) {
            const std::string key = Json::parse(request.body).value("key", "");
            return Reply::json(200, Json{{"url", backend.baseUrl() + "/blob/" + key + "?sig=secret-signature"},
                                         {"expiresIn", 3600}});
        });
        backend.on("GET", "/blob/*", [this](const LoggedRequest& request) {
            // Noted on arrival, before the delay is applied, so the list shows when requests
            // started and not when they were answered.
            getArrivals.push_back(clock->monotonicNow());
            const std::string key = request.path.substr(std::string("/blob/").size());
            // rfind with position 0 is a prefix test: "bad2" answers 500, "ok-bad" would not.
            Reply reply = key.rfind("bad", 0) == 0 ? Reply::text(500, "broken")
                                                   : Reply::text(200, blobs[key], "application/octet-stream");
            return reply.after(getDelay);
        });
    }
    // Undoes SetUp while the members are still alive. The launcher and the messenger are
    // process-wide, so leaving them in place would send later tests to this fixture's doubles. The
    // base goes last because it takes down the container and the configuration.
    void TearDown() override {
        url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<url_launcher::MethodChannelUrlLauncher>());
        engine::setDefaultBinaryMessenger(nullptr);
        fs::remove_all(dir);
        signedUrlCache().clear();
        FileCacheService::resetForTesting();
        ClientTest::TearDown();
    }
    // The answer of a user who picked this name inside the test's own folder. It creates no file;
    // the service under test has to write it.
    ScriptedFileSelector::Answer saveAs(const std::string& name) {
        return {engine::Value::map({{"result", "selected"}, {"path", (dir / name).string()}})};
    }
    // Registers the bytes with the backend and returns an object that points at them. It has no
    // content type, so its file name gets no extension added.
    S3Object stored(const std::string& key, std::string bytes) {
        blobs[key] = std::move(bytes);
        return object(key);
    }
};

TEST_F(Downloads, AScopedObjectGoesToTheBrowserThroughAnAttachmentAddressThatIsNeverLogged) {
    S3Object file = object("content/sha256/abc", "application/pdf");
    // An assessment id scopes the object to a record. That, together with the lack of held bytes,
    // sends the download to the browser and not through the save dialog.
    file.assessmentFileId = "file-7";
    settle(DocumentDownloadService::downloadDocument(file, std::string("Report")));

    const auto posts = requests("POST", "/go-api/s3-objects/download-url");
    ASSERT_EQ(posts.size(), 1u);
    // The name and the disposition go to the broker with the request, because the browser, and not
    // the app, will save the file.
    const Json body = Json::parse(posts[0].body);
    EXPECT_EQ(body.value("disposition", ""), "attachment");
    EXPECT_EQ(body.value("filename", ""), "Report.pdf");
    EXPECT_EQ(body.value("assessmentFileId", ""), "file-7");
    // The app fetches no bytes itself; it hands the signed address to the launcher unchanged.
    EXPECT_TRUE(requests("GET", "/blob/content/sha256/abc").empty());
    ASSERT_EQ(launcher->launched.size(), 1u);
    EXPECT_EQ(launcher->launched[0], backend.baseUrl() + "/blob/content/sha256/abc?sig=secret-signature");
    EXPECT_TRUE(dialog.calls().empty());
    EXPECT_FALSE(anyRecordHolds("secret-signature"));
}

TEST_F(Downloads, HeldBytesOrAnUnscopedObjectGoThroughTheSaveDialog) {
    S3Object file = object("k/report", "application/pdf");
    // The same scope as in the browser test. The bytes held below take precedence over it, so
    // neither the broker nor the launcher is used.
    file.assessmentFileId = "file-7";
    file.holdBytes(Bytes{'%', 'P', 'D', 'F'});
    dialog.script(saveAs("chosen.pdf"));
    settle(DocumentDownloadService::downloadDocument(file, std::string("Report")));
    ASSERT_EQ(dialog.calls().size(), 1u);
    EXPECT_EQ(dialog.calls()[0].args.lookup("title")->asString(), "Save Report.pdf");
    EXPECT_EQ(dialog.calls()[0].args.lookup("suggestedName")->asString(), "Report.pdf");
    EXPECT_EQ(textOf(readFile(dir / "chosen.pdf")), "%PDF");
    EXPECT_TRUE(backend.requests().empty());
    EXPECT_TRUE(launcher->launched.empty());
    const auto infos = messages("info");
    EXPECT_NE(std::find(infos.begin(), infos.end(), "Fetched 4 bytes for Report.pdf"), infos.end());
    // The base name only: the folder the user chose is not logged.
    EXPECT_NE(std::find(infos.begin(), infos.end(), "File saved to chosen.pdf (4 bytes)"), infos.end());
    EXPECT_FALSE(anyRecordHolds(dir.string()));

    // Not scoped by any record: fetched, then offered; a cancel is logged and is no failure.
    dialog.script(ScriptedFileSelector::cancelled());
    // No display name and no content type: the last segment of the key, "plain", names the file as
    // it stands. The bytes are fetched before the dialog opens, which is why one GET is counted
    // although the user cancels.
    settle(DocumentDownloadService::downloadDocument(stored("k/plain", "abc")));
    EXPECT_EQ(requests("GET", "/blob/k/plain").size(), 1u);
    EXPECT_EQ(dialog.calls().back().args.lookup("title")->asString(), "Save plain");
    EXPECT_TRUE(record("File save cancelled by user for plain"));
}

TEST_F(Downloads, FailuresAreLoggedAndPassedOn) {
    S3Object file = object("k/report", "application/pdf");
    // An image id scopes an object just as a file id does, so this download also reaches the
    // launcher, which now refuses.
    file.assessmentImageId = "image-1";
    launcher->opens = false;
    EXPECT_EQ(failureOf(DocumentDownloadService::downloadDocument(file)), "Could not open download URL");
    EXPECT_TRUE(record("Error downloading document: Could not open download URL"));

    // Holding bytes moves the same object over to the save dialog, so the refusing launcher no
    // longer matters and the next failure is the dialog's own.
    file.holdBytes(Bytes{1});
    dialog.script(ScriptedFileSelector::failure("multiple_request", "a dialog is open"));
    EXPECT_NE(failureOf(DocumentDownloadService::downloadDocument(file)), "");
    // The failure's text comes partly from the selector, so just the prefix is compared. The file
    // is named "report.pdf", from the key and the content type, as no display name was passed.
    const auto errors = messages("error");
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const std::string& m) { return m.rfind("File save failed for report.pdf: ", 0) == 0; }));
}

// The entries of an archive as its central directory records them.
struct CentralEntry {
    std::string name;
    bool utf8Flag = false;
    // No compression method has the number -1, so an entry whose method was not read cannot pass
    // for a stored or deflated one.
    int method = -1;
    std::uint32_t mode = 0;
};

// Reads `width` bytes as a little-endian number, taking the highest byte first: 50 4B 01 02 builds
// up as 0x02, 0x0201, 0x02014B, 0x02014B50. The caller must make sure that at + width lies within
// the buffer.
std::uint32_t little(const Bytes& b, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | b[at + static_cast<std::size_t>(i)];
    return value;
}

// Walks the raw bytes for central directory headers, so that flags, method and mode are checked as
// written and not as a zip library presents them. A header has 46 fixed bytes before the name, and
// the loop condition keeps those reads in range.
std::vector<CentralEntry> centralDirectory(const Bytes& zip) {
    std::vector<CentralEntry> out;
    for (std::size_t at = 0; at + 46 <= zip.size(); ++at) {
        if (little(zip, at, 4) != 0x02014b50) continue;
        CentralEntry entry;
        // Bit 11 of the general purpose flags says that the name is UTF-8. Without it a reader may
        // take the bytes for an older code page and garble umlauts.
        entry.utf8Flag = (little(zip, at + 8, 2) & 0x0800) != 0;
        entry.method = static_cast<int>(little(zip, at + 10, 2));
        // The upper half of the external attributes holds the Unix mode; the lower half is for DOS
        // attributes.
        entry.mode = little(zip, at + 38, 4) >> 16;
        const std::size_t nameLength = little(zip, at + 28, 2);
        entry.name.assign(reinterpret_cast<const char*>(zip.data() + at + 46), nameLength);
        out.push_back(entry);
        // Together with the loop's own ++at this moves on by 46 + nameLength, to just past the
        // name. An extra field or comment after it is stepped over byte by byte.
        at += 45 + nameLength;
    }
    return out;
}

// Each entry's name and content, through libzip's reader.
std::vector<std::pair<std::string, std::string>> readZip(const Bytes& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads from `bytes` without freeing it, so
    // the vector must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    // ZIP_CHECKCONS adds consistency checks on opening, so an archive whose headers disagree is
    // reported as a failure here.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    std::vector<std::pair<std::string, std::string>> out;
    if (!archive) {
        // The archive takes over the source only when opening succeeds. After a failure it still
        // belongs to this function; after a success zip_close releases it.
        zip_source_free(source);
        ADD_FAILURE() << zip_error_strerror(&error);
        return out;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        // Sized from the uncompressed length, so the buffer has room for the whole content.
        std::string content(static_cast<std::size_t>(stat.size), '\0');
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        out.emplace_back(stat.name, content);
    }
    zip_close(archive);
    zip_error_fini(&error);
    return out;
}

TEST_F(Downloads, TenItemsWithTwoFailingGiveEightEntriesFetchedFourAtATime) {
    // Long enough for requests to overlap in virtual time; the test does not really wait.
    getDelay = 100ms;
    std::vector<ArchiveDownloadItem> items;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < 10; ++i) {
        // Items 2 and 7 get keys that the backend answers with 500. They take part in the download
        // but are left out of `expected`, which otherwise keeps the order of the items.
        const bool bad = i == 2 || i == 7;
        const std::string key = (bad ? "bad" : "ok") + std::to_string(i);
        // Each item repeats a letter of its own, so contents swapped between entries would be
        // noticed.
        std::string content = "content of item " + std::to_string(i) + std::string(2000, 'a' + i);
        // Item 0 has a folder and non-ASCII letters in its name. Items 5 and 6 share "plan.pdf",
        // so the later one is expected as "plan (2).pdf".
        std::string name = i == 0 ? "Plans/Grundriß ü.pdf" : (i == 5 ? "plan.pdf" : (i == 6 ? "plan.pdf" : "f" + std::to_string(i) + ".txt"));
        items.push_back({name, stored(key, content)});
        if (!bad) expected.emplace_back(i == 6 ? "plan (2).pdf" : name, content);
    }
    dialog.script(saveAs("site.zip"));
    const ArchiveDownloadResult result = settle(ArchiveDownloadService::downloadAsZip("Site: A/B", items));
    EXPECT_EQ(result.zippedCount, 8u);
    EXPECT_EQ(result.failedCount, 2u);
    EXPECT_TRUE(result.saved);
    EXPECT_EQ(dialog.calls().back().args.lookup("title")->asString(), "Save Site_ A_B.zip");

    // Every GET answers 100 ms after it arrives: at most four overlap.
    ASSERT_EQ(getArrivals.size(), 10u);
    // For each arrival, counts the requests that arrived from then until just before 100 ms later.
    // The window is half open: with four arrivals at 0 ms and one at 100 ms the count at 0 is
    // four, because a slot freed at 100 ms may be used again at once.
    for (const auto at : getArrivals) {
        const auto overlapping = std::count_if(getArrivals.begin(), getArrivals.end(),
                                               [&](engine::Duration other) { return other >= at && other < at + 100ms; });
        EXPECT_LE(overlapping, 4);
    }
    const auto warnings = messages("warn");
    // The warnings follow the order of the items, although the downloads run side by side.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0].rfind("Batch download skipped f2.txt: ", 0), 0u) << warnings[0];
    EXPECT_EQ(warnings[1].rfind("Batch download skipped f7.txt: ", 0), 0u) << warnings[1];

    const Bytes zip = readFile(dir / "site.zip");
    // Compares names, contents and order in one go, the skipped items and the numbered repeat
    // included.
    EXPECT_EQ(readZip(zip), expected);
    const auto central = centralDirectory(zip);
    ASSERT_EQ(central.size(), 8u);
    EXPECT_EQ(central[0].name, "Plans/Grundriß ü.pdf");
    EXPECT_TRUE(central[0].utf8Flag);
    for (const auto& entry : central) {
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE) << entry.name;
        // The mask leaves out the file type bits, so just the permissions are compared.
        EXPECT_EQ(entry.mode & 0777, 0644u) << entry.name;
    }
    const auto infos = messages("info");
    EXPECT_NE(std::find(infos.begin(), infos.end(),
                        "Zipped 8 file(s) into Site_ A_B.zip (" + std::to_string(zip.size()) + " bytes), 2 failed"),
              infos.end());
}

TEST_F(Downloads, NothingReadableOrNothingAskedFailsAndACancelIsReported) {
    std::vector<ArchiveDownloadItem> items;
    // Each key starts with "bad", so no item can be read. The service must then fail and not offer
    // an empty archive.
    for (int i = 0; i < 10; ++i) items.push_back({"f" + std::to_string(i), stored("bad" + std::to_string(i), "")});
    EXPECT_EQ(failureOf(ArchiveDownloadService::downloadAsZip("x", items)),
              "None of the 10 selected files could be downloaded");
    EXPECT_EQ(failureOf(ArchiveDownloadService::buildZip({})), "Nothing to download");
    // Neither failure got as far as asking the user where to save.
    EXPECT_TRUE(dialog.calls().empty());

    dialog.script(ScriptedFileSelector::cancelled());
    // The archive is built before the dialog opens, so a cancel still reports two zipped files,
    // with `saved` false. The empty title falls back to "files.zip".
    const auto result = settle(ArchiveDownloadService::downloadAsZip("", {{"a", stored("a", "1")}, {"b", stored("b", "2")}}));
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.zippedCount, 2u);
    EXPECT_EQ(dialog.calls().back().args.lookup("suggestedName")->asString(), "files.zip");
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace vondi
