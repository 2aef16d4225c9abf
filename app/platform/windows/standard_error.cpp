#include "platform/standard_error.h"

#include <windows.h>
#include <winternl.h>

#include <algorithm>

namespace dentaku::platform {

namespace {

// FILE_PIPE_LOCAL_INFORMATION as the DDK documents it; of it only the room
// a pipe has left for writing is read.
struct PipeLocalInformation {
    ULONG namedPipeType, namedPipeConfiguration, maximumInstances, currentInstances, inboundQuota,
        readDataAvailable, outboundQuota, writeQuotaAvailable, namedPipeState, namedPipeEnd;
};
constexpr int kFilePipeLocalInformation = 24;
using QueryInformationFile = LONG(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, int);

// A graphical program usually has no standard error; one redirected to a
// file or a console takes what it is given; one to a pipe is written only
// as far as the pipe has room, so a reader that stopped reading never
// blocks the writer. The handle is shared with the program's starter, so
// its mode is left alone.
struct ErrorOutput {
    HANDLE handle = nullptr;
    QueryInformationFile pipeRoom = nullptr;
};

ErrorOutput OpenErrorOutput() {
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
    switch (GetFileType(handle)) {
    case FILE_TYPE_DISK:
    case FILE_TYPE_CHAR: return {handle, nullptr};
    case FILE_TYPE_PIPE: {
        // Through void (*)(), the one function type GCC lets stand for any.
        const auto generic =
            reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationFile"));
        if (generic == nullptr) return {};
        return {handle, reinterpret_cast<QueryInformationFile>(generic)};
    }
    default: return {};
    }
}

} // namespace

void WriteToStandardError(std::string_view text) noexcept {
    static const ErrorOutput output = OpenErrorOutput();
    if (output.handle == nullptr || text.empty()) return;
    DWORD size = static_cast<DWORD>(std::min<std::size_t>(text.size(), MAXDWORD));
    if (output.pipeRoom != nullptr) {
        IO_STATUS_BLOCK status{};
        PipeLocalInformation pipe{};
        if (output.pipeRoom(output.handle, &status, &pipe, sizeof pipe, kFilePipeLocalInformation) < 0) return;
        size = std::min<DWORD>(size, pipe.writeQuotaAvailable);
        if (size == 0) return;
    }
    DWORD written = 0;
    WriteFile(output.handle, text.data(), size, &written, nullptr);
}

} // namespace dentaku::platform
