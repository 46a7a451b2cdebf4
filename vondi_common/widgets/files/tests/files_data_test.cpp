// The file browser's entries, its data, the library entries and the enumerations' texts.
#include "vondi_common/widgets/files/files_data.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/uploads/user_files_api.h"
#include "vondi_common/widgets/files/file_type_utils.h"
#include "vondi_common/widgets/files/files_enums.h"
#include "vondi_common/widgets/files/files_format.h"

#include <gtest/gtest.h>

#include <cstdint>

using namespace vondi;

namespace {

// Sets just the key and the content type. The other fields stay as the default constructor leaves
// them, so a check on size or bucket needs an object built another way.
S3Object objectAt(std::string key, std::optional<std::string> contentType = std::nullopt) {
    S3Object object;
    object.key = std::move(key);
    object.contentType = std::move(contentType);
    return object;
}

// Each file made here has the id "f1". A test that must tell two files apart by id has to
// construct the second one itself, as the library test does with "f2".
AssessmentFilePtr fileOf(std::optional<std::string> name, std::optional<S3Object> object = std::nullopt) {
    return std::make_shared<AssessmentFile>("f1", std::move(name), std::move(object));
}

TEST(FilesEntry, NamesKeysAndIdsFollowTheRecordKind) {
    auto image = std::make_shared<AssessmentImage>("i1");
    auto keyedImage = std::make_shared<AssessmentImage>("i2", objectAt("photos/IMG_1.JPG"));
    auto other = std::make_shared<const int>(7);
    // The rows fix the order of the name's fallbacks: a non-empty own name, then the key's text
    // after its last slash, then a fixed text for the record kind. "content/sha256/ab12" gives
    // "ab12", and "folder/" gives an empty name, because a key is present and so the fixed text is
    // not used. The image flag of a file can come from the key's extension or from the content
    // type, in either case.
    const struct {
        const char* what;
        FilesEntry entry;
        std::string name;
        std::optional<std::string> key;
        bool isImage;
    } cases[] = {
        {"named file", {fileOf("plan.pdf", objectAt("content/sha256/ab12"))}, "plan.pdf", "content/sha256/ab12", false},
        {"empty name, keyed", {fileOf("", objectAt("content/sha256/ab12"))}, "ab12", "content/sha256/ab12", false},
        {"key without a slash", {fileOf(std::nullopt, objectAt("ab12.png"))}, "ab12.png", "ab12.png", true},
        {"key ending in a slash", {fileOf(std::nullopt, objectAt("folder/"))}, "", "folder/", false},
        {"no name, no object", {fileOf(std::nullopt)}, "Unnamed file", std::nullopt, false},
        {"file typed as an image", {fileOf("scan", objectAt("k/blob", "IMAGE/PNG"))}, "scan", "k/blob", true},
        {"photo without name or object", {image}, "Unnamed image", std::nullopt, true},
        {"photo named by its key", {keyedImage}, "IMG_1.JPG", "photos/IMG_1.JPG", true},
        {"other item", {std::shared_ptr<const void>(other)}, "Unnamed", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The trace puts the row's description into each failure message, since the three checks
        // below look alike for all rows.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.entry.name(), c.name);
        EXPECT_EQ(c.entry.s3Key(), c.key);
        EXPECT_EQ(c.entry.isImage(), c.isImage);
    }

    // Another item: no description, no tags, and its address as the id, the
    // same for every entry of that object, unless an override is set.
    const FilesEntry first{std::shared_ptr<const void>(other)};
    const FilesEntry second{std::shared_ptr<const void>(other)};
    EXPECT_EQ(first.description(), std::nullopt);
    EXPECT_TRUE(first.tags().empty());
    // The expected id is the pointer's numeric value in decimal. It identifies the item only while
    // the object lives, which the local `other` guarantees until the test ends.
    EXPECT_EQ(first.id(), std::to_string(reinterpret_cast<std::uintptr_t>(other.get())));
    EXPECT_EQ(first.id(), second.id());
    // The override is the fourth member in this positional initialisation, so reordering the
    // members of FilesEntry breaks this line.
    EXPECT_EQ((FilesEntry{std::shared_ptr<const void>(other), std::nullopt, false, "o:1"}).id(), "o:1");
    EXPECT_EQ(FilesEntry{image}.id(), "i1");

    auto tagged = fileOf("a.pdf");
    // "Roof" and " roof " count as one tag: they are compared trimmed and without regard to case,
    // and the first spelling is kept. The file's own tags come before the automatic ones, so the
    // result is "Roof", then "Structural".
    tagged->tags = {"Roof", " roof "};
    tagged->autoTags = {"Structural"};
    tagged->description = "Level 2";
    EXPECT_EQ(FilesEntry{tagged}.tags(), (std::vector<std::string>{"Roof", "Structural"}));
    EXPECT_EQ(FilesEntry{tagged}.description(), std::optional<std::string>("Level 2"));
}

TEST(FilesEntry, EveryTermOfTheQueryOccursSomewhere) {
    // Each searchable text gets words of its own, so a row below can show which fields are read:
    // name, description, path and summary.
    auto plan = fileOf("plan.pdf", objectAt("k/plan.pdf"));
    plan->description = "Roof framing, level 3";
    plan->path = "Site/North";
    plan->summary = "Trusses at 600 centres";
    auto photo = std::make_shared<AssessmentImage>("i1");
    photo->name = "Kitchen";
    photo->summary = "Water damage under the sink";
    auto other = FilesEntry{std::shared_ptr<const void>(std::make_shared<int>(1))};
    // A query is split at whitespace and each term may be found in a different field. "north
    // trusses" takes one term from the path and one from the summary, while "Roof chimney" fails
    // because "chimney" is nowhere. A blank query has no terms and so matches. The no-break space
    // separates terms too: without that, "3" and "site" would be one term and the row would fail.
    // The item without a record is found by its fallback name.
    const struct {
        const FilesEntry entry;
        const char* query;
        bool matches;
    } cases[] = {
        {{plan}, "  ", true},
        {{plan}, "", true},
        {{plan}, "Roof  PLAN", true},
        {{plan}, "plan roof", true},
        {{plan}, "Roof chimney", false},
        {{plan}, "north trusses", true},
        {{plan}, "\t3\u00a0site ", true},
        {{photo}, "SINK kitchen", true},
        {{photo}, "kitchen bathroom", false},
        {other, "unnamed", true},
        {other, "x", false},
        // Invalid UTF-8 in the query is repaired, not thrown on.
        {{plan}, "roof \xff", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.matchesSearch(c.query), c.matches) << c.query;
    }

    // One entry searched again and again, as keystrokes do, and its copies.
    const FilesEntry typed{plan};
    EXPECT_TRUE(typed.matchesSearch("roof"));
    EXPECT_FALSE(typed.matchesSearch("roof chimney"));
    const FilesEntry copy = typed;
    EXPECT_TRUE(copy.matchesSearch("ROOF north"));
    EXPECT_TRUE(typed.matchesSearch(""));

    // Letters beyond ASCII match in either case.
    auto cafe = fileOf("ÉCOLE Übersicht.pdf");
    // Both the name and the query need Unicode case folding here. Lowering only ASCII letters
    // would leave É and é as different byte sequences, and neither term would match.
    EXPECT_TRUE(FilesEntry{cafe}.matchesSearch("école übersicht"));
    // The byte C3 opens a two-byte UTF-8 sequence, but "n" cannot continue it, so the name itself
    // is invalid. The intact part before it must still be found.
    auto broken = fileOf(std::string("bad\xc3name"));
    EXPECT_TRUE(FilesEntry{broken}.matchesSearch("bad"));
}

TEST(FilesEntry, VoiceRecordsAndSummaryLabels) {
    // Two conditions must hold together, both without regard to case: a directory called "records"
    // in the key, and one of the recording extensions. "records.m4a" fails because "records" is
    // the file's name there and not a directory, and "abc.mp3" fails on its extension alone.
    const struct {
        std::optional<std::string> key;
        bool voice;
    } keys[] = {
        {"files/u1/records/abc.M4A", true},
        {"files/u1/records/abc.ogg", true},
        {"files/u1/Records/a.WAV", true},
        {"files/u1/records.m4a", false},
        {"files/u1/records/abc.mp3", false},
        {std::nullopt, false},
    };
    for (const auto& k : keys) {
        // The row without a key becomes a file without an object, which must simply answer false.
        const FilesEntry entry{k.key ? fileOf("r", objectAt(*k.key)) : fileOf("r")};
        EXPECT_EQ(isVoiceRecordEntry(entry), k.voice) << k.key.value_or("none");
    }

    auto file = fileOf("a.pdf");
    EXPECT_EQ(generateSummaryLabel(*file), "Generate summary");
    // A summary of nothing but whitespace counts as no summary, so the label keeps offering to
    // generate one. The label is worked out from the file at each call, which is why one file can
    // be changed and asked again.
    file->summary = " \n ";
    EXPECT_EQ(generateSummaryLabel(*file), "Generate summary");
    file->summary = "Three storeys";
    EXPECT_EQ(generateSummaryLabel(*file), "Regenerate summary");
}

TEST(FilesData, EmptyCountsFoldersAndSectionEntriesOnly) {
    FilesData data;
    // A heading without entries, a search result and a breadcrumb are all present, yet none of
    // them makes the data non-empty. A caller that wants to show search results can't rely on
    // isEmpty() to find them.
    data.sections.push_back(FilesSection{"Drawings", {}});
    data.searchEntries = std::vector<FilesEntry>{FilesEntry{fileOf("a.pdf")}};
    data.breadcrumb.push_back(FolderItem{.label = "Files"});
    EXPECT_TRUE(data.isEmpty());
    // A section without a title counts as soon as it holds an entry.
    data.sections.push_back(FilesSection{std::nullopt, {FilesEntry{fileOf("b.pdf")}}});
    EXPECT_FALSE(data.isEmpty());
    // One folder is enough, even with no section at all.
    EXPECT_FALSE((FilesData{.folders = {FolderItem{.label = "Plans"}}}).isEmpty());
}

TEST(UserFileLibraryEntries, FilesFirstThenPhotosWithOwnerScopedIds) {
    UserFileLibrary library;
    library.files = {fileOf("a.pdf"), std::make_shared<AssessmentFile>("f2")};
    // One photo gets an owning assessment and the other none, to show both forms of the scoped id.
    auto linked = std::make_shared<AssessmentImage>("i1");
    linked->assessment = std::make_shared<Assessment>();
    linked->assessment->id = "as-9";
    library.images = {linked, std::make_shared<AssessmentImage>("i2")};
    const auto entries = userFileLibraryEntries(library);
    std::vector<std::string> ids;
    for (const auto& entry : entries) {
        ids.push_back(entry.id());
        // The owner is carried in the id alone: even the photo linked to an assessment gets no
        // owner label.
        EXPECT_EQ(entry.ownerLabel, std::nullopt);
        EXPECT_FALSE(entry.ownerIsTask);
    }
    // A photo's id is the assessment's id, a colon and its own id, so "as-9" and "i1" give
    // "as-9:i1". Without an assessment the colon stays, giving ":i2". Photos of the same id under
    // different assessments therefore remain distinct.
    EXPECT_EQ(ids, (std::vector<std::string>{"f1", "f2", "as-9:i1", ":i2"}));
    // Files get no override and fall back to the id of their record.
    EXPECT_EQ(entries[0].idOverride, std::nullopt);
}

TEST(FileTypeUtils, KeysNamesAndGenericTypes) {
    using T = SupportedFileType;
    const std::optional<std::string> none;
    // A generic type such as text/plain gives way to an extension, so "x/report.csv" is a CSV.
    // With no extension anywhere, text/plain is read as markdown, but application/octet-stream
    // says nothing and stays unsupported. Only the last extension counts, so "archive.tar.gz" is
    // judged by "gz". The image/heic row shows that not every image type is accepted as an image.
    const struct {
        std::optional<std::string> name, contentType, key;
        T expected;
    } cases[] = {
        {none, "text/plain; charset=utf-8", "x/report.csv", T::csv},
        {"notes", "text/plain; charset=utf-8", "x/blob", T::markdown},
        {"blob", "application/octet-stream", "x/blob", T::unsupported},
        {none, "IMAGE/PNG", none, T::image},
        {none, none, "photos/IMG_1.JPG", T::image},
        {"archive.tar.gz", none, none, T::unsupported},
        {"photo.heic", none, none, T::unsupported},
        {"photo.heic", "image/heic", none, T::unsupported},
        {"clip.mp4", none, none, T::audio},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("-") + " | " + c.contentType.value_or("-") + " | " + c.key.value_or("-"));
        EXPECT_EQ(FileTypeUtils::detect(c.name, c.contentType, c.key), c.expected);
    }

    // The extension is looked for after the last slash: the dot in "dir.v2/blob" belongs to a
    // directory and is ignored. A trailing dot, as in "x.", gives an empty extension and no type.
    const struct {
        std::optional<std::string> text;
        T expected;
    } keys[] = {
        {none, T::unsupported},          {"", T::unsupported},          {"README", T::unsupported},
        {"a/b.PDF", T::pdf},             {"dir.v2/blob", T::unsupported}, {"x.", T::unsupported},
        {"model.IfcZip", T::bim},
    };
    for (const auto& k : keys) EXPECT_EQ(FileTypeUtils::fromS3Key(k.text), k.expected) << k.text.value_or("none");

    // The type is compared after dropping what follows the semicolon, trimming and ignoring case,
    // so " Application/Octet-Stream ; q=1" is generic. The comparison covers the whole type, so
    // "text/plainx" is not. A missing or empty type is not generic either.
    const struct {
        std::optional<std::string> mime;
        bool generic;
    } mimes[] = {
        {none, false},        {"", false},   {"text/plain", true}, {" Application/Octet-Stream ; q=1", true},
        {"text/csv", false},  {"text/plainx", false},
    };
    for (const auto& m : mimes) EXPECT_EQ(FileTypeUtils::isGenericMimeType(m.mime), m.generic) << m.mime.value_or("none");
}

TEST(FilesEnums, TextFormsLabelsAndProviders) {
    using T = SupportedFileType;
    // Types can share a tint, as xlsx, xls and csv do, and docx and doc. Only the label tells
    // those apart.
    const struct {
        T type;
        const char* label;
        std::uint32_t tint;
    } types[] = {
        {T::pdf, "PDF", 0xFFF44336},          {T::xlsx, "Excel", 0xFF4CAF50},     {T::xls, "Excel (Legacy)", 0xFF4CAF50},
        {T::csv, "CSV", 0xFF4CAF50},          {T::docx, "Word", 0xFF2196F3},      {T::doc, "Word (Legacy)", 0xFF2196F3},
        {T::image, "Image", 0xFF9C27B0},      {T::audio, "Audio", 0xFFFF9800},    {T::markdown, "Markdown", 0xFF009688},
        {T::msg, "Email", 0xFF3F51B5},        {T::html, "HTML", 0xFF00BCD4},      {T::cad, "CAD Drawing", 0xFFFFC107},
        {T::bim, "BIM Model", 0xFF607D8B},    {T::unsupported, "File", 0xFF9E9E9E},
    };
    for (const auto& t : types) {
        // The labels are C strings, so their characters are compared; EXPECT_EQ would compare the
        // pointers.
        EXPECT_STREQ(supportedFileTypeLabel(t.type), t.label);
        EXPECT_EQ(supportedFileTypeTint(t.type), t.tint) << t.label;
    }
    EXPECT_EQ(toString(T::pdf), "SupportedFileType.pdf");
    EXPECT_EQ(toString(T::unsupported), "SupportedFileType.unsupported");
    EXPECT_EQ(toString(FilesViewMode::gallery), "FilesViewMode.gallery");
    EXPECT_EQ(toString(FilesSortField::type), "FilesSortField.type");
    EXPECT_EQ(toString(SortDirection::descending), "SortDirection.descending");
    EXPECT_EQ(toString(OfficeViewerProvider::google), "OfficeViewerProvider.google");

    // The wire value is separate from both the label and the enumerator: microsoft travels as
    // "m365" and is shown as "Microsoft".
    EXPECT_STREQ(officeViewerProviderWireValue(OfficeViewerProvider::microsoft), "m365");
    EXPECT_STREQ(officeViewerProviderLabel(OfficeViewerProvider::microsoft), "Microsoft");
    EXPECT_STREQ(officeViewerProviderLabel(OfficeViewerProvider::google), "Google");
    EXPECT_EQ(officeViewerProviderFromWire("m365"), OfficeViewerProvider::microsoft);
    EXPECT_EQ(officeViewerProviderFromWire("google"), OfficeViewerProvider::google);
    // Parsing accepts the exact wire value only. The label "Google" fails on its case and the
    // enumerator's name "microsoft" is no wire value, so both give nullopt rather than a default
    // provider.
    EXPECT_EQ(officeViewerProviderFromWire("Google"), std::nullopt);
    EXPECT_EQ(officeViewerProviderFromWire("microsoft"), std::nullopt);
}

TEST(FormatFileSize, NoneStaysNone) {
    EXPECT_EQ(formatFileSize(std::nullopt), std::nullopt);
    // Zero is a known size and gets a text, unlike a missing size. Units step by 1024, so 1536
    // bytes are 1.5 KB.
    EXPECT_EQ(formatFileSize(0), std::optional<std::string>("0.0 B"));
    EXPECT_EQ(formatFileSize(1536), std::optional<std::string>("1.5 KB"));
}

}  // namespace
