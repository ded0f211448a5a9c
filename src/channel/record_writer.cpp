// Writing one record: threshold and line on the calling thread; then, under
// queue_lock, the clock, the concise filter, the number and the stamp, and
// a copy into the channel's open batch; then, by whichever thread is running
// when no other writes, the file's turnover and open and one WriteFile for
// the lines of a batch that go into one file together. The rotation and the
// fallback names included, the line, every file name and the wide form of
// each path are fixed buffers on the stack or in the channel; a batch comes
// from the pool, which takes from the heap only when more batches are in
// use at once than ever before, and without memory for one a line is
// written alone. (A message longer than its line is made again whole in
// memory of its own, to learn its line end.)
#include <cstring>

#include "channel/address_wait.h"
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

// Checks of a writer that waits for a second line before it writes the
// first, while threads log together: some microseconds, far more than the
// other thread takes to make its line.
constexpr int kCompanySpins = 1000;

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
    if (!has_path.load(std::memory_order_relaxed)) {
        queue_lock.unlock();
        return;
    }
    // A full batch is written before the line joins the next; with no
    // memory for a batch, a line waits for the writer's to come back, or,
    // with no writer, is written alone.
    bool alone = false;
    bool heap_asked = false;
    while (!OpenBatchHasRoom(made.rest_size)) {
        if (open_batch == nullptr && !heap_asked) {
            // The pool holds none: one more from the heap, asked with
            // queue_lock let go, so that no other record waits for it.
            heap_asked = true;
            queue_lock.unlock();
            AddBatchFromHeap(PoolPlace());
            queue_lock.lock();
        } else if (WritingIn(progress.load(std::memory_order_relaxed))) {
            const uint32_t before = open_number - 1;
            queue_lock.unlock();
            SleepUntilWritten(before);
            queue_lock.lock();
        } else if (open_batch != nullptr) {
            WriteBatches();
            queue_lock.lock();
        } else {
            alone = true;
            break;
        }
    }
    // One reading of the clock serves the stamp, the turnover and the open,
    // so a record never straddles two dates; read in the order of the
    // batches, so the lines stand in the file in time order.
    BatchLine line;
    seams.clock(line.time);
    // A dropped record takes no number, and neither turns the file over
    // nor opens one.
    if (ConciseMode() != 0 && !PassesConciseFilter(made.message)) {
        if (open_batch != nullptr && open_batch->count.load(std::memory_order_relaxed) == 0) {
            GiveBatchBack(open_batch, PoolPlace());
            open_batch = nullptr;
        }
        queue_lock.unlock();
        return;
    }
    const char* text = StampRecordLine(made, line.time, ++sequence, line.size);
    const uint32_t mine = open_number;
    if (alone) {
        WriteAlone(text, line, mine);
        return;
    }
    LineBatch& batch = *open_batch;
    const size_t count = batch.count.load(std::memory_order_relaxed);
    std::memcpy(batch.bytes + batch.used, text, line.size);
    batch.lines[count] = line;
    batch.used += line.size;
    batch.count.store(count + 1, std::memory_order_relaxed);
    if (!WritingIn(progress.load(std::memory_order_relaxed))) {
        WriteBatches();
        return;
    }
    queue_lock.unlock();
    WaitUntilWritten(mine);
}

bool LogChannel::OpenBatchHasRoom(size_t rest_size) {
    if (open_batch == nullptr) open_batch = TakeBatch(PoolPlace());
    if (open_batch == nullptr) return false;
    return open_batch->count.load(std::memory_order_relaxed) < kBatchLines &&
           open_batch->used + kStampRoom + rest_size <= kBatchBytes;
}

void LogChannel::WaitUntilWritten(uint32_t number) {
    for (int spin = 0;; ++spin) {
        const uint32_t seen = progress.load(std::memory_order_acquire);
        if (WrittenIn(seen, number)) return;
        if (!WritingIn(seen)) {
            // No thread is writing, so this line's batch is the open one,
            // unless another thread took the writing up meanwhile.
            queue_lock.lock();
            const uint32_t locked = progress.load(std::memory_order_relaxed);
            if (!WritingIn(locked) && !WrittenIn(locked, number)) {
                WriteBatches();
                return;
            }
            queue_lock.unlock();
        } else if (spin < kWaitSpins) {
            // Another thread is writing: it is usually about to finish.
            YieldProcessor();
        } else {
            SleepUntilWritten(number);
        }
    }
}

void LogChannel::SleepUntilWritten(uint32_t number) {
    // The word is read before the sleeper is counted and the progress
    // looked at: a writer that changes the progress after that looks at the
    // count, then changes the word and wakes.
    std::atomic<uint32_t>& done = batch_done[number & 1];
    const uint32_t seen = done.load();
    sleepers.fetch_add(1);
    const uint32_t now = progress.load();
    if (WritingIn(now) && !WrittenIn(now, number)) SleepWhileUnchanged(done, seen);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void LogChannel::WriteBatches() {
    progress.store(progress.load(std::memory_order_relaxed) | 1, std::memory_order_relaxed);
    if (logging_together && open_batch->count.load(std::memory_order_relaxed) == 1) WaitForCompany();
    for (int round = 1;; ++round) {
        LineBatch* batch = open_batch;
        const uint32_t number = open_number;
        open_batch = nullptr;
        ++open_number;
        queue_lock.unlock();
        {
            std::lock_guard<RecursiveLock> guard(channel_lock);
            WriteBatch(*batch);
        }
        // The written batch goes back at once: a channel whose lines are
        // all written holds none.
        const size_t written = batch->count.load(std::memory_order_relaxed);
        GiveBatchBack(batch, PoolPlace());
        queue_lock.lock();
        const size_t waiting = open_batch != nullptr ? open_batch->count.load(std::memory_order_relaxed) : 0;
        logging_together = written > 1 || waiting > 0;
        // Lines that came meanwhile are written by this thread, which is
        // running, rather than by one that must first be woken. A single
        // line, while no thread sleeps, is left to its own thread, which is
        // then still watching and writes it while this one makes its next
        // line; so are the lines after kBatchesAWriter batches. The open
        // batch's sleepers are woken, and whichever thread runs first
        // writes it.
        const bool more = round < kBatchesAWriter && (waiting > 1 || (waiting == 1 && sleepers.load() > 0));
        FinishBatch(number, more);
        if (!more) return;
        queue_lock.lock();
    }
}

void LogChannel::WaitForCompany() {
    const LineBatch& batch = *open_batch;
    queue_lock.unlock();
    for (int spin = 0; spin < kCompanySpins && batch.count.load(std::memory_order_relaxed) < 2; ++spin) {
        YieldProcessor();
    }
    queue_lock.lock();
}

void LogChannel::WriteAlone(const char* text, const BatchLine& line, uint32_t number) {
    progress.store(progress.load(std::memory_order_relaxed) | 1, std::memory_order_relaxed);
    ++open_number;
    queue_lock.unlock();
    {
        std::lock_guard<RecursiveLock> guard(channel_lock);
        // A channel without a path drops its records, as a batch's do.
        if (folder.IsSet() && PrepareFile(line.time)) WriteLines(text, &line, 1);
    }
    queue_lock.lock();
    FinishBatch(number, false);
}

void LogChannel::FinishBatch(uint32_t number, bool more) {
    const bool leave_open =
        !more && open_batch != nullptr && open_batch->count.load(std::memory_order_relaxed) > 0;
    progress.store((number << 1) | (more ? 1u : 0u));
    std::atomic<uint32_t>& served = batch_done[number & 1];
    std::atomic<uint32_t>& open = batch_done[open_number & 1];
    served.fetch_add(1);
    if (leave_open) open.fetch_add(1);
    // Woken with queue_lock let go: a woken thread takes no lock.
    queue_lock.unlock();
    if (sleepers.load() > 0) {
        WakeAllSleepingOn(served);
        if (leave_open) WakeAllSleepingOn(open);
    }
}

void LogChannel::WriteBatch(const LineBatch& batch) {
    // A channel without a path drops its records.
    if (!folder.IsSet()) return;

    // Lines first..i-1 go into the open file together, from bytes + start.
    size_t first = 0;
    size_t start = 0;
    size_t end = 0;
    const size_t count = batch.count.load(std::memory_order_relaxed);
    for (size_t i = 0; i < count; ++i) {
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
    if (first < count) WriteLines(batch.bytes + start, batch.lines + first, count - first);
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
