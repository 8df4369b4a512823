#include "frames/large_page_block.hpp"

#include <new>

#include <windows.h>

namespace {

// Large pages need the right to lock pages in memory, which an account holds only when an
// administrator has granted it; where it is held it still has to be switched on for the process.
bool mayLockPages() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
        return false;
    }
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled =
        LookupPrivilegeValueW(nullptr, L"SeLockMemoryPrivilege", &privileges.Privileges[0].Luid) &&
        AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
        GetLastError() == ERROR_SUCCESS;  // ERROR_NOT_ALL_ASSIGNED: not granted
    CloseHandle(token);
    return enabled;
}

}  // namespace

LargePageBlock::LargePageBlock(std::size_t bytes) {
    // Large pages come committed and resident, so the frames take no page faults at all. The
    // system gives them only while it has that much physically contiguous memory free.
    if (const SIZE_T largePage = GetLargePageMinimum(); largePage > 0 && mayLockPages()) {
        const std::size_t wholePages = (bytes + largePage - 1) / largePage * largePage;
        mapping_ = VirtualAlloc(nullptr, wholePages, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES,
                                PAGE_READWRITE);
    }
    if (mapping_ == nullptr) {
        mapping_ = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    }
    if (mapping_ == nullptr) throw std::bad_alloc();
    data_ = static_cast<std::uint8_t*>(mapping_);
}

LargePageBlock::~LargePageBlock() { VirtualFree(mapping_, 0, MEM_RELEASE); }

void prefaultForWriting(void* start, std::size_t bytes) {
    // Windows has no call that faults in fresh memory for writing; a write to each page takes
    // the faults now, before the decoder's writes would. Zero is what fresh pages hold.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    auto* const first = static_cast<volatile std::uint8_t*>(start);
    for (std::size_t offset = 0; offset < bytes; offset += page) {
        first[offset] = first[offset];
    }
}
