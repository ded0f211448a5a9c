// Writing one record: threshold, line, queue; then, by whichever thread
// writes the queue, the concise filter, the file's turnover and open, and one
// WriteFile for the lines queued together. Nothing on this path takes memory
// from the heap, the rotation and the fallback names included: the line, the
// queue's lines, every file name and the wide form of each path are fixed
// buffers on the stack or in the channel. (A message longer than its line is
// made again whole in memory of its own, to learn its line end.)
#include <cstring>

#include "files/file_system.h"
#include "line/record_line.h"
#include "channel/log_channel.h"

namespace Taquil {

namespace {

// A waiting thread that sees no progress for this long writes the queue
// itself: the writer may have been ended inside the library.
constexpr DWORD kWriterWaitMs = 200;

// Checks of a waiting thread before it sleeps: some tens of microseconds,
// the time the writer takes for a few lines.
constexpr int kWaitSpins = 2000;
constexpr int kSpinsPerYield = 64;

// The lines one WriteFile takes at most, and their bytes: more than one
// full line, on the writing thread's stack.
constexpr size_t kBatchBytes = 8192;
constexpr size_t kBatchLines = 128;

}  // namespace

void LogChannel::WriteRecord(int32_t severity, const char* source_file, int32_t line,
                             const char* name, const char* format, va_list args,
                             LocalClock clock, FileWriter write) {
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
        WriteLineOf<JsonRecordLine>(fields, format, args, clock, write);
    } else {
        WriteLineOf<RecordLine>(fields, format, args, clock, write);
    }
}

template <typename Line>
__attribute__((noinline)) void LogChannel::WriteLineOf(const RecordFields& fields, const char* format,
                                                       va_list args, LocalClock clock, FileWriter write) {
    Line made;
    MakeRecordLine(fields, format, args, made);

    QueuedLine queued;
    queued.message = made.message;
    queued.next = nullptr;
    queued.done.store(false, std::memory_order_relaxed);
    queued.lead.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<RecursiveLock> guard(queue_lock);
        // One reading of the clock serves the stamp, the turnover and the
        // open, so a record never straddles two dates; read in the order of
        // the queue, so the lines stand in the file in time order.
        clock(queued.time);
        queued.text = StampRecordLine(made, queued.time, ++sequence, queued.size);

        if (queue_tail != nullptr) {
            queue_tail->next = &queued;
        } else {
            queue_head = &queued;
        }
        queue_tail = &queued;
        if (!writing) {
            writing = true;
            queued.lead.store(true, std::memory_order_relaxed);
        }
    }
    if (!queued.lead.load(std::memory_order_relaxed)) WaitForTurn(queued);
    if (queued.done.load(std::memory_order_acquire)) return;
    // Every line of the queue is written by the time the writer lets go of
    // channel_lock, this one among them.
    WriteQueue(write);
}

void LogChannel::WaitForTurn(QueuedLine& queued) {
    for (int spin = 0; spin < kWaitSpins; ++spin) {
        if (queued.done.load(std::memory_order_acquire) || queued.lead.load(std::memory_order_acquire)) return;
        // With more threads than processors the writer may be waiting for
        // this one's processor: it is given up now and then.
        if (spin % kSpinsPerYield == kSpinsPerYield - 1) {
            SwitchToThread();
        } else {
            YieldProcessor();
        }
    }
    std::lock_guard<RecursiveLock> guard(queue_lock);
    ++waiting;
    while (!queued.done.load(std::memory_order_acquire) && !queued.lead.load(std::memory_order_acquire)) {
        if (!SleepConditionVariableCS(&queue_written, queue_lock.native(), kWriterWaitMs) &&
            !queued.done.load(std::memory_order_acquire)) {
            queued.lead.store(true, std::memory_order_relaxed);
        }
    }
    --waiting;
}

void LogChannel::WriteQueue(FileWriter write) {
    std::lock_guard<RecursiveLock> guard(channel_lock);
    QueuedLine* batch = nullptr;
    {
        std::lock_guard<RecursiveLock> queue_guard(queue_lock);
        batch = queue_head;
        queue_head = nullptr;
        queue_tail = nullptr;
    }
    if (batch != nullptr) WriteLines(batch, write);

    std::lock_guard<RecursiveLock> queue_guard(queue_lock);
    // A waiting thread returns as soon as it sees its line done, and its
    // line goes with its stack: the next one is read first.
    for (QueuedLine* line = batch; line != nullptr;) {
        QueuedLine* next = line->next;
        line->done.store(true, std::memory_order_release);
        line = next;
    }
    // Lines queued meanwhile: their first thread writes them next.
    if (queue_head != nullptr) {
        queue_head->lead.store(true, std::memory_order_release);
    } else {
        writing = false;
    }
    if (waiting > 0) WakeAllConditionVariable(&queue_written);
}

void LogChannel::WriteLines(QueuedLine* batch, FileWriter write) {
    // A channel without a path drops its records.
    if (!folder.IsSet()) return;

    // A lone line is written from where it lies; lines are gathered only
    // once a second one joins.
    char gathered[kBatchBytes];
    const char* data = gathered;
    size_t sizes[kBatchLines];
    size_t used = 0;
    size_t lines = 0;
    auto flush = [&] {
        if (lines == 0) return;
        DWORD written = 0;
        const bool whole = write(file, data, static_cast<DWORD>(used), &written, nullptr) && written == used;
        if (whole) {
            file_size += used;
        } else {
            // The lines written whole stay; what follows them is cut back.
            size_t kept = 0;
            for (size_t i = 0; i < lines && kept + sizes[i] <= written; ++i) kept += sizes[i];
            file_size += kept;
            CutBackToKeptSize();
        }
        used = 0;
        lines = 0;
    };

    for (const QueuedLine* line = batch; line != nullptr; line = line->next) {
        // A dropped record neither turns the file over nor opens one.
        if (ConciseMode() != 0 && !PassesConciseFilter(line->message)) continue;
        if (lines > 0) {
            FileState state = CurrentFileState();
            state.size += used;
            if (lines == kBatchLines || used + line->size > kBatchBytes ||
                DecideTurnover(state, line->time) != Turnover::kNone) {
                flush();
            }
        }
        if (lines == 0) {
            if (!PrepareFile(line->time)) continue;
            data = line->text;
        } else {
            if (data != gathered) std::memcpy(gathered, data, used);
            data = gathered;
            std::memcpy(gathered + used, line->text, line->size);
        }
        used += line->size;
        sizes[lines++] = line->size;
    }
    flush();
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
