// Writing one record: threshold and line on the calling thread; then, under
// queue_lock, the clock, the concise filter, the number and the stamp, and
// a copy into the channel's open batch; then, by whichever thread is running
// when no other writes, the file's turnover and open and one WriteFile for
// the lines of a batch that go into one file together. Nothing on this path
// takes memory from the heap, the rotation and the fallback names included:
// the line, the batches, every file name and the wide form of each path are
// fixed buffers on the stack or in the channel. (A message longer than its
// line is made again whole in memory of its own, to learn its line end.)
#include <cstring>

#include "channel/log_channel.h"
#include "channel/process_exit.h"
#include "files/file_system.h"
#include "line/record_line.h"

namespace Taquil {

namespace {

// Checks of a waiting thread before it sleeps: some microseconds, the time
// a writer takes for a batch.
constexpr int kWaitSpins = 2000;

// Batches one writer writes in a row before it leaves the next to whichever
// waiting thread runs first: the writer's own call returns in bounded time.
constexpr int kBatchesAWriter = 16;

}  // namespace

void LogChannel::WriteRecord(int32_t severity, const char* source_file, int32_t line, const char* name,
                             const char* format, va_list args) {
    if (severity > Level()) return;

    RecordFields fields;
    fields.severity = severity;
    fields.channel = name;
    fields.source_file = source_file;
    fields.line = line;
    fields.process_id = GetCurrentProcessId();
    fields.thread_id = GetCurrentThreadId();
    fields.layout = Layout();
    fields.stamps = Stamps();
    // Each layout's line memory is on the stack only on its own path.
    if (fields.layout == LineLayout::kJson) {
        WriteLineOf<JsonRecordLine>(fields, format, args);
    } else {
        WriteLineOf<RecordLine>(fields, format, args);
    }
}

template <typename Line>
__attribute__((noinline)) void LogChannel::WriteLineOf(const RecordFields& fields, const char* format,
                                                       va_list args) {
    Line made;
    MakeRecordLine(fields, format, args, made);
    if (ProcessIsExiting()) {
        WriteAtExit(made);
        return;
    }

    queue_lock.lock();
    // A channel that never had a usable path has nowhere to write.
    if (open_batch == nullptr) {
        queue_lock.unlock();
        return;
    }
    // A full batch is written before the line joins the next.
    while (open_batch->count == kBatchLines || open_batch->used + kStampRoom + made.rest_size > kBatchBytes) {
        if (writing.load(std::memory_order_relaxed)) {
            SleepUntilWritten(open_batch->number - 1);
        } else {
            WriteBatches();
            queue_lock.lock();
        }
    }
    // One reading of the clock serves the stamp, the turnover and the open,
    // so a record never straddles two dates; read in the order of the
    // batches, so the lines stand in the file in time order.
    LocalTime now;
    seams.clock(now);
    // A dropped record takes no number, and neither turns the file over
    // nor opens one.
    if (ConciseMode() != 0 && !PassesConciseFilter(made.message)) {
        queue_lock.unlock();
        return;
    }
    size_t size = 0;
    const char* text = StampRecordLine(made, now, ++sequence, size);
    LineBatch& batch = *open_batch;
    std::memcpy(batch.bytes + batch.used, text, size);
    batch.lines[batch.count].size = size;
    batch.lines[batch.count].time = now;
    batch.used += size;
    ++batch.count;
    const uint32_t mine = batch.number;
    if (!writing.load(std::memory_order_relaxed)) {
        WriteBatches();
        return;
    }
    queue_lock.unlock();

    // Another thread is writing: it is usually about to finish.
    for (int spin = 0; spin < kWaitSpins; ++spin) {
        if (Written(mine)) return;
        if (!writing.load(std::memory_order_acquire)) break;
        YieldProcessor();
    }
    queue_lock.lock();
    while (!Written(mine)) {
        if (writing.load(std::memory_order_relaxed)) {
            SleepUntilWritten(mine);
        } else {
            // No thread is writing, and this line's batch is the open one.
            WriteBatches();
            return;
        }
    }
    queue_lock.unlock();
}

void LogChannel::SleepUntilWritten(uint32_t number) {
    const uint32_t parity = number & 1;
    ++sleepers[parity];
    SleepConditionVariableSRW(&batch_written[parity], queue_lock.native(), INFINITE, 0);
    --sleepers[parity];
}

void LogChannel::WriteBatches() {
    writing.store(true, std::memory_order_relaxed);
    for (int round = 1;; ++round) {
        LineBatch& batch = *open_batch;
        LineBatch& next = open_batch == &batches[0] ? batches[1] : batches[0];
        next.used = 0;
        next.count = 0;
        next.number = batch.number + 1;
        open_batch = &next;
        queue_lock.unlock();
        {
            std::lock_guard<RecursiveLock> guard(channel_lock);
            WriteBatch(batch);
        }
        queue_lock.lock();
        written_batch.store(batch.number, std::memory_order_release);
        // Lines that came meanwhile are written by this thread, which is
        // running, rather than by one that must first be woken; after
        // kBatchesAWriter batches the open one's threads are woken, and
        // whichever runs first writes it.
        const bool more = open_batch->count > 0 && round < kBatchesAWriter;
        if (!more) writing.store(false, std::memory_order_release);
        const uint32_t served = batch.number & 1;
        const uint32_t open = open_batch->number & 1;
        const bool wake_served = sleepers[served] > 0;
        const bool wake_open = !more && open_batch->count > 0 && sleepers[open] > 0;
        // Woken with queue_lock let go, which each of them takes again.
        queue_lock.unlock();
        if (wake_served) WakeAllConditionVariable(&batch_written[served]);
        if (wake_open) WakeAllConditionVariable(&batch_written[open]);
        if (!more) return;
        queue_lock.lock();
    }
}

void LogChannel::WriteBatch(const LineBatch& batch) {
    // A channel without a path drops its records.
    if (!folder.IsSet()) return;

    // Lines first..i-1 go into the open file together, from bytes + start.
    size_t first = 0;
    size_t start = 0;
    size_t end = 0;
    for (size_t i = 0; i < batch.count; ++i) {
        const BatchLine& line = batch.lines[i];
        if (i > first) {
            FileState state = CurrentFileState();
            state.size += end - start;
            if (DecideTurnover(state, line.time) != Turnover::kNone) {
                WriteLines(batch.bytes + start, batch.lines + first, i - first);
                first = i;
                start = end;
            }
        }
        // A line for which no file can be opened is dropped.
        if (i == first && !PrepareFile(line.time)) {
            first = i + 1;
            start = end + line.size;
        }
        end += line.size;
    }
    if (first < batch.count) WriteLines(batch.bytes + start, batch.lines + first, batch.count - first);
}

void LogChannel::WriteLines(const char* bytes, const BatchLine* lines, size_t count) {
    size_t size = 0;
    for (size_t i = 0; i < count; ++i) size += lines[i].size;
    while (count > 0) {
        DWORD written = 0;
        const bool done = seams.write(file, bytes, static_cast<DWORD>(size), &written, nullptr) != 0;
        if (done && written == size) {
            file_size += size;
            return;
        }
        // The lines written whole stay, also one that the write ended at;
        // what follows them is cut back.
        size_t kept = 0;
        size_t kept_lines = 0;
        while (kept_lines < count && kept + lines[kept_lines].size <= written) kept += lines[kept_lines++].size;
        file_size += kept;
        CutBackToKeptSize();
        // The line the write cut is lost, and so is the first line when the
        // write took nothing: every write goes at least one line further.
        if (kept_lines < count && (written > kept || kept_lines == 0)) kept += lines[kept_lines++].size;
        bytes += kept;
        size -= kept;
        lines += kept_lines;
        count -= kept_lines;
    }
}

void LogChannel::WriteAtExit(RecordLine& made) {
    // Every other thread is gone. One ended while it held channel_lock left
    // the file as its write left it: the line goes into the open file, with
    // no turnover and no open, whose own locks it may also hold.
    std::unique_lock<RecursiveLock> lock(channel_lock, std::try_to_lock);
    LocalTime now;
    seams.clock(now);
    if (ConciseMode() != 0 && !PassesConciseFilter(made.message)) return;
    BatchLine line;
    line.time = now;
    const char* text = StampRecordLine(made, now, ++sequence, line.size);
    // A channel without a path drops its records, as a batch's do.
    if (!folder.IsSet()) return;
    if (lock.owns_lock() ? !PrepareFile(now) : !FileIsOpen()) return;
    WriteLines(text, &line, 1);
}

bool LogChannel::PrepareFile(const LocalTime& now) {
    const Turnover reason = DecideTurnover(CurrentFileState(), now);
    if (reason != Turnover::kNone) TurnOver(reason, now);
    if (!FileIsOpen()) OpenLogFile(now);
    return FileIsOpen();
}

FileState LogChannel::CurrentFileState() const {
    FileState state;
    state.open = FileIsOpen();
    state.first_of_run = pending_move_aside;
    state.period = file_period;
    if (state.open) state.period_of = open_scheme->period_of;
    state.size = file_size;
    state.limit = max_file_bytes;
    state.daily = DailyWithLimit();
    // Only a file that the next open opens again is looked at on disk.
    if (!state.open && !state.first_of_run && Scheme().reopens_closed_file) {
        NameBuffer current;
        BuildCurrentName(current, base_path);
        state.on_disk = GetFileFacts(folder, current, state.disk_size, state.disk_written);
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
