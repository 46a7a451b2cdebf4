#include "app/services/platform/loader_tables.h"

#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace quillory {
namespace {

// The read-only, non-writable load segment that holds all of [start, end).
bool inReadOnlySegment(const dl_phdr_info& object, std::uintptr_t start, std::uintptr_t end) {
    for (int i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = object.dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W)) continue;
        const std::uintptr_t from = object.dlpi_addr + segment.p_vaddr;
        if (start >= from && end <= from + segment.p_filesz) return true;
    }
    return false;
}

// A table's address: the loader may have rewritten the entry to the loaded
// address, or left the file's.
std::uintptr_t tableAddress(const dl_phdr_info& object, ElfW(Addr) value) {
    return value >= object.dlpi_addr ? value : object.dlpi_addr + value;
}

int visit(dl_phdr_info* object, size_t, void* data) {
    auto& released = *static_cast<std::size_t*>(data);
    // The kernel's own object has no file to read its pages back from.
    if (object->dlpi_name && std::strncmp(object->dlpi_name, "linux-vdso", 10) == 0) return 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < object->dlpi_phnum; ++i) {
        if (object->dlpi_phdr[i].p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(object->dlpi_addr + object->dlpi_phdr[i].p_vaddr);
        }
    }
    if (dynamic == nullptr) return 0;
    // The lazy-binding table too: bound at load it is not read again, and bound
    // lazily its pages are read back from the file when a function is first called.
    ElfW(Addr) rela = 0, plt = 0;
    std::size_t relaSize = 0, pltSize = 0;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
        case DT_RELA: rela = entry->d_un.d_ptr; break;
        case DT_RELASZ: relaSize = entry->d_un.d_val; break;
        case DT_JMPREL: plt = entry->d_un.d_ptr; break;
        case DT_PLTRELSZ: pltSize = entry->d_un.d_val; break;
        default: break;
        }
    }
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto release = [&](std::uintptr_t start, std::uintptr_t end) {
        const std::uintptr_t from = (start + page - 1) & ~(page - 1);
        const std::uintptr_t to = end & ~(page - 1);
        if (to <= from || !inReadOnlySegment(*object, start, end)) return;
        if (madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED) == 0) released += to - from;
    };
    std::uintptr_t start = rela ? tableAddress(*object, rela) : 0;
    std::uintptr_t end = start + relaSize;
    if (plt && pltSize) {
        const std::uintptr_t pltStart = tableAddress(*object, plt);
        // Adjacent tables are given back as one range, so the page they share goes too.
        if (start && pltStart == end) {
            end = pltStart + pltSize;
        } else {
            release(pltStart, pltStart + pltSize);
        }
    }
    if (start) release(start, end);
    return 0;
}

}  // namespace

std::size_t releaseRelocationTables() {
    std::size_t released = 0;
    dl_iterate_phdr(&visit, &released);
    return released;
}

}  // namespace quillory
