/*
 * Appends the same prepared line with one WriteFile per record, whatever the record's number,
 * through a handle held from construction to destruction.
 */
#include "write_file_sink.h"

#include "floor_sink.h"

namespace TaquilBench {

WriteFileSink::WriteFileSink(const std::string& path, std::string line)
    : file_(OpenForAppend(path)), line_(std::move(line)) {}

WriteFileSink::~WriteFileSink() { CloseHandle(file_); }

void WriteFileSink::Write(int) {
    DWORD written = 0;
    WriteFile(file_, line_.data(), static_cast<DWORD>(line_.size()), &written, nullptr);
}

}  // namespace TaquilBench
