// Writing one record: threshold, (re)open, line, concise filter, size
// limit, one WriteFile. Nothing on this path takes memory from the heap, the
// rotation and the fallback names included: the line, every file name and
// the wide form of each path are fixed buffers on the stack or in the channel.
#include "channel/line_format.h"
#include "channel/log_channel.h"

namespace Taquil {

void LogChannel::WriteRecord(int32_t severity, const char* source_file, int32_t line,
                             const char* name, const char* format, va_list args,
                             LocalClock clock, FileWriter write) {
    if (severity > Level()) return;

    std::lock_guard<RecursiveLock> guard(channel_lock);

    // One reading of the clock serves the header, the open, the rotation
    // and the reopen, so a record never straddles two dates.
    LocalTime now;
    clock(now);

    const bool other_date = file_year != now.year || file_month != now.month || file_day != now.day;
    if (base_path[0] != '\0' && (!FileIsOpen() || (max_file_bytes == 0 && other_date))) {
        OpenLogFile(now.year, now.month, now.day);
    }
    if (!FileIsOpen()) return;

    char text[kLineBufferSize];
    size_t used = FormatHeader(text, kLineCapacity, now, severity, name, SourceBaseName(source_file), line);
    used += FormatThreadPart(text + used, kLineCapacity - used, static_cast<int32_t>(GetCurrentThreadId()));
    const char* message = text + used;
    used += FormatMessageText(text + used, kLineCapacity - used, format, args);

    if (ConciseMode() != 0 && !PassesConciseFilter(message)) return;

    if (IsOverLimit(file_size, max_file_bytes)) {
        RotateLogFiles(now.year, now.month, now.day);
        OpenLogFile(now.year, now.month, now.day);
        if (!FileIsOpen()) return;
    }

    DWORD written = 0;
    if (write(file, text, static_cast<DWORD>(used), &written, nullptr) && written == used) {
        file_size += written;
    } else {
        CutBackToKeptSize();
    }
}

// A write that failed or wrote less than asked (a full disk may report
// success with part of the line written) leaves a fragment that the next
// record would run on from: the file is cut back to its last whole record.
void LogChannel::CutBackToKeptSize() {
    LARGE_INTEGER kept;
    kept.QuadPart = static_cast<LONGLONG>(file_size);
    if (SetFilePointerEx(file, kept, nullptr, FILE_BEGIN) && SetEndOfFile(file)) return;
    // The fragment stays: the kept size follows the file, so that the size
    // limit still counts what is there.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER end = {};
    if (SetFilePointerEx(file, zero, &end, FILE_END)) file_size = static_cast<uint64_t>(end.QuadPart);
}

}  // namespace Taquil
