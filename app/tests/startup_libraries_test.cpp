// What the application library asks the loader for at start: the libraries
// that only some pages use are opened when first used, so they must not be
// among the library's needed ones (a direct call would put them back).
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The parts of an ELF file the checks read: its header, its section table and
// the sections asked for. The application library is hundreds of megabytes of
// code a check never looks at, so nothing else of it is read.
class ElfFile {
public:
    explicit ElfFile(const std::string& path) : file_(path, std::ios::binary) {
        const std::string head = bytesAt(0, sizeof(Elf64_Ehdr));
        if (head.size() < sizeof header_) return;
        std::memcpy(&header_, head.data(), sizeof header_);
        if (std::memcmp(header_.e_ident, ELFMAG, SELFMAG) != 0 || header_.e_ident[EI_CLASS] != ELFCLASS64) return;
        const std::string table = bytesAt(header_.e_shoff, std::size_t{header_.e_shnum} * header_.e_shentsize);
        if (header_.e_shentsize < sizeof(Elf64_Shdr) || table.size() < std::size_t{header_.e_shnum} * header_.e_shentsize) {
            return;
        }
        for (std::size_t i = 0; i < header_.e_shnum; ++i) {
            Elf64_Shdr section{};
            std::memcpy(&section, table.data() + i * header_.e_shentsize, sizeof section);
            sections_.push_back(section);
        }
        valid_ = true;
    }
    bool valid() const { return valid_; }
    const std::vector<Elf64_Shdr>& sections() const { return sections_; }
    // The section's bytes; fewer when the file ends first.
    std::string contents(const Elf64_Shdr& section) { return bytesAt(section.sh_offset, section.sh_size); }

private:
    std::string bytesAt(std::uint64_t offset, std::size_t size) {
        std::string bytes(size, '\0');
        file_.clear();
        file_.seekg(static_cast<std::streamoff>(offset));
        file_.read(bytes.data(), static_cast<std::streamsize>(size));
        bytes.resize(file_ ? size : static_cast<std::size_t>(std::max<std::streamsize>(0, file_.gcount())));
        return bytes;
    }

    std::ifstream file_;
    Elf64_Ehdr header_{};
    std::vector<Elf64_Shdr> sections_;
    bool valid_ = false;
};

// The DT_NEEDED names of a 64-bit ELF shared object; empty when unreadable.
std::vector<std::string> neededLibraries(const std::string& path) {
    ElfFile elf(path);
    std::vector<std::string> names;
    if (!elf.valid()) return names;
    for (const Elf64_Shdr& dynamic : elf.sections()) {
        if (dynamic.sh_type != SHT_DYNAMIC || dynamic.sh_link >= elf.sections().size()) continue;
        const std::string entries = elf.contents(dynamic);
        const std::string strings = elf.contents(elf.sections()[dynamic.sh_link]);
        for (std::size_t at = 0; at + sizeof(Elf64_Dyn) <= entries.size(); at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, entries.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.size()) {
                names.emplace_back(strings.c_str() + entry.d_un.d_val);
            }
        }
    }
    return names;
}

// How many copy relocations a 64-bit x86 ELF object carries; -1 when unreadable.
int copyRelocations(const std::string& path) {
    ElfFile elf(path);
    if (!elf.valid()) return -1;
    int count = 0;
    for (const Elf64_Shdr& section : elf.sections()) {
        if (section.sh_type != SHT_RELA) continue;
        const std::string entries = elf.contents(section);
        if (entries.size() < section.sh_size) return -1;
        for (std::size_t r = 0; r + sizeof(Elf64_Rela) <= entries.size(); r += sizeof(Elf64_Rela)) {
            Elf64_Rela relocation;
            std::memcpy(&relocation, entries.data() + r, sizeof relocation);
            if (ELF64_R_TYPE(relocation.r_info) == R_X86_64_COPY) ++count;
        }
    }
    return count;
}

TEST(StartupLibrariesTest, TheApplicationLibraryLeavesThePdfAndPlaybackLibrariesForFirstUse) {
    const std::vector<std::string> needed = neededLibraries(QUILLORY_APPCORE_LIBRARY);
    ASSERT_FALSE(needed.empty()) << QUILLORY_APPCORE_LIBRARY;
    // The toolkit is there, read the same way.
    EXPECT_NE(std::find(needed.begin(), needed.end(), "libgtk-3.so.0"), needed.end());
    for (const std::string& name : needed) {
        EXPECT_EQ(name.find("poppler"), std::string::npos) << name;
        EXPECT_EQ(name.find("libmpv"), std::string::npos) << name;
        EXPECT_EQ(name.find("webkit"), std::string::npos) << name;
    }
}

// The program loads only what its window needs before main: the C++ bindings come
// with the application library, on the worker that loads it while the window maps.
TEST(StartupLibrariesTest, TheProgramLeavesTheCppBindingsToTheApplicationLibrary) {
    const std::vector<std::string> program = neededLibraries(QUILLORY_PROGRAM);
    ASSERT_FALSE(program.empty()) << QUILLORY_PROGRAM;
    EXPECT_NE(std::find(program.begin(), program.end(), "libgtk-3.so.0"), program.end());
    for (const std::string& name : program) {
        for (const char* binding : {"gtkmm", "gdkmm", "atkmm", "giomm", "glibmm", "pangomm", "cairomm", "libsigc"}) {
            EXPECT_EQ(name.find(binding), std::string::npos) << name;
        }
    }
    // The application library still names them, so its worker brings them.
    const std::vector<std::string> library = neededLibraries(QUILLORY_APPCORE_LIBRARY);
    EXPECT_NE(std::find(library.begin(), library.end(), "libgtkmm-3.0.so.1"), library.end());
}

// The preload resolves the application library's symbols in its own dependencies
// first. A copy relocation would give the program its own copy of a library's data
// (stderr, a vtable) that the application library would then not see: none allowed.
TEST(StartupLibrariesTest, TheProgramHoldsNoCopiesOfLibraryData) {
    EXPECT_EQ(copyRelocations(QUILLORY_PROGRAM), 0) << QUILLORY_PROGRAM;
}

}  // namespace
