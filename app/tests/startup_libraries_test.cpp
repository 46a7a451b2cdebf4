// What the application library asks the loader for at start: the libraries
// that only some pages use are opened when first used, so they must not be
// among the library's needed ones (a direct call would put them back).
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a 64-bit ELF shared object; empty when unreadable.
std::vector<std::string> neededLibraries(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    if (bytes.size() < sizeof(Elf64_Ehdr)) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return names;
    auto section = [&](std::size_t index) {
        Elf64_Shdr s{};
        const std::size_t at = header.e_shoff + index * header.e_shentsize;
        if (at + sizeof s <= bytes.size()) std::memcpy(&s, bytes.data() + at, sizeof s);
        return s;
    };
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC) continue;
        const Elf64_Shdr strings = section(dynamic.sh_link);
        for (std::size_t at = dynamic.sh_offset; at + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == DT_NULL) break;
            if (entry.d_tag == DT_NEEDED && strings.sh_offset + entry.d_un.d_val < bytes.size()) {
                names.emplace_back(bytes.data() + strings.sh_offset + entry.d_un.d_val);
            }
        }
    }
    return names;
}

// How many copy relocations a 64-bit x86 ELF object carries; -1 when unreadable.
int copyRelocations(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(Elf64_Ehdr)) return -1;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) return -1;
    int count = 0;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        const std::size_t at = header.e_shoff + i * header.e_shentsize;
        if (at + sizeof section > bytes.size()) return -1;
        std::memcpy(&section, bytes.data() + at, sizeof section);
        if (section.sh_type != SHT_RELA) continue;
        for (std::size_t r = section.sh_offset; r + sizeof(Elf64_Rela) <= section.sh_offset + section.sh_size &&
                                                r + sizeof(Elf64_Rela) <= bytes.size();
             r += sizeof(Elf64_Rela)) {
            Elf64_Rela relocation;
            std::memcpy(&relocation, bytes.data() + r, sizeof relocation);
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
