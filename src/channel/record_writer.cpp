// Writing one record: threshold, line, concise filter, the file's turnover
// and open, one WriteFile. Nothing on this path takes memory from the heap, the
// rotation and the fallback names included: the line, every file name and
// the wide form of each path are fixed buffers on the stack or in the channel.
#include "channel/file_system.h"
#include "channel/line_format.h"
#include "channel/log_channel.h"

namespace Taquil {

void LogChannel::WriteRecord(int32_t severity, const char* source_file, int32_t line,
                             const char* name, const char* format, va_list args,
                             LocalClock clock, FileWriter write) {
    if (severity > Level()) return;

    std::lock_guard<RecursiveLock> guard(channel_lock);
    if (base_path[0] == '\0') return;

    // One reading of the clock serves the header, the turnover and the open,
    // so a record never straddles two dates.
    LocalTime now;
    clock(now);

    char text[kLineBufferSize];
    size_t used = FormatHeader(text, kLineCapacity, now, severity, name, SourceBaseName(source_file), line);
    used += FormatThreadPart(text + used, kLineCapacity - used, static_cast<int32_t>(GetCurrentThreadId()));
    const char* message = text + used;
    used += FormatMessageText(text + used, kLineCapacity - used, format, args);

    // A dropped record neither turns the file over nor opens one.
    if (ConciseMode() != 0 && !PassesConciseFilter(message)) return;
    if (!PrepareFile(now)) return;

    DWORD written = 0;
    if (write(file, text, static_cast<DWORD>(used), &written, nullptr) && written == used) {
        file_size += written;
    } else {
        CutBackToKeptSize();
    }
}

bool LogChannel::PrepareFile(const LocalTime& now) {
    const Turnover reason = DecideTurnover(CurrentFileState(), now);
    if (reason != Turnover::kNone) RotateLogFiles(reason, now);
    if (!FileIsOpen()) OpenLogFile(now);
    return FileIsOpen();
}

FileState LogChannel::CurrentFileState() const {
    FileState state;
    state.open = FileIsOpen();
    state.first_of_run = pending_move_aside;
    state.year = file_year;
    state.month = file_month;
    state.day = file_day;
    state.size = file_size;
    state.limit = max_file_bytes;
    // A file of the direct scheme is never opened again: only the renaming
    // scheme's current file is looked at on disk.
    if (!state.open && !state.first_of_run && Naming() == FileNaming::kRenamed) {
        NameBuffer current;
        BuildCurrentName(current, base_path);
        state.on_disk = GetFileFacts(current, state.disk_size, state.disk_written);
    }
    return state;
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
