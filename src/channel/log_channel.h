// One channel: its settings, its open log file and the working state of its
// rotation and concise filter. Channels are created by the registry and
// never destroyed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <mutex>

#include "channel/channel_seams.h"
#include "channel/concise_filter.h"
#include "channel/exclusive_lock.h"
#include "channel/line_batch.h"
#include "files/file_names.h"
#include "files/file_system.h"
#include "files/naming_scheme.h"
#include "channel/local_clock.h"
#include "channel/recursive_lock.h"
#include "channel/size_limit.h"
#include "channel/turnover.h"
#include "line/record_line.h"

namespace Taquil {

constexpr int32_t kDefaultBackups = 5;
constexpr int32_t kMostBackups = 999;

// The options of TAQUIL_SetChannelOption, by the numbers of the header.
enum class ChannelOption : int32_t { kLayout = 1, kTimeStamps = 2, kDailyWithLimit = 3, kMaxAgeDays = 4 };
// The longest age limit, in days: about a hundred years.
constexpr int32_t kMostAgeDays = 36500;

// Tries of a thread that finds channel_lock taken before it waits.
constexpr DWORD kChannelLockSpinCount = 4000;

class LogChannel {
public:
    LogChannel() = default;
    ~LogChannel();
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // Takes over `path` (a copy) and the size limit in KiB, closes the open
    // file and creates the path's folders. A null path changes nothing.
    void SetPrintOptions(const char* path, int32_t size_kb);

    // The threshold and the concise mode: written without locks by the
    // setters, read without locks by the writer.
    void SetLevel(int32_t value) { level.store(value, std::memory_order_relaxed); }
    int32_t Level() const { return level.load(std::memory_order_relaxed); }
    void SetConciseMode(uint8_t value) { concise.store(value, std::memory_order_relaxed); }
    uint8_t ConciseMode() const { return concise.load(std::memory_order_relaxed); }

    // How many files the channel keeps besides the one it writes (1 to
    // kMostBackups) and how it names them (FileNaming: renaming the current
    // "<path>.log" into dated, numbered backups, or writing each file under
    // its dated, numbered name from the start); a value out of range keeps
    // the present one. Written without locks; read once by each rotation pass
    // and open, so a change takes effect at the next file.
    void SetFileOptions(int32_t backups, int32_t naming);
    int32_t MaxBackups() const { return max_backups.load(std::memory_order_relaxed); }
    FileNaming Naming() const { return static_cast<FileNaming>(naming.load(std::memory_order_relaxed)); }

    // The options of TAQUIL_SetChannelOption (ChannelOption), each written
    // without locks like the level and read once by each record or file.
    // False, changing nothing, for an option this library does not know or
    // a value outside its range.
    bool SetOption(int32_t option, int32_t value);
    // Whether SetOption takes `value` for `option`: the same for every
    // channel, so that a setter for all of them can refuse before it
    // changes any.
    static bool AcceptsOption(int32_t option, int32_t value);
    LineLayout Layout() const { return static_cast<LineLayout>(layout.load(std::memory_order_relaxed)); }
    TimeStamps Stamps() const { return static_cast<TimeStamps>(stamps.load(std::memory_order_relaxed)); }
    // A channel with a size limit also turns over at a new local day.
    bool DailyWithLimit() const { return daily_with_limit.load(std::memory_order_relaxed) != 0; }
    // Files whose date is more than this many days before a turnover's go
    // at that turnover; 0 keeps files of any age.
    int32_t MaxAgeDays() const { return max_age_days.load(std::memory_order_relaxed); }

    // Writes one record as one line, in the file when the call returns; a
    // record that cannot be written is dropped.
    void WriteRecord(int32_t severity, const char* source_file, int32_t line, const char* name,
                     const char* format, va_list args);

    // The clock and the writer of a test, set before the channel's first
    // record.
    void SetSeams(const ChannelSeams& value) { seams = value; }

    // Closes the file unless a record is being written on another thread
    // (its lock is held, perhaps by a thread ended at process exit); the
    // next record opens it again. Called at unload.
    void CloseFileIfIdle();

private:
    // What the turnover decision needs: the open file's date and size, or
    // the closed current file's size and last-write date as found on disk.
    FileState CurrentFileState() const;

    // Makes the current file ready for a record of `now`: turns it over when
    // the decision says so, then opens it when none is open. False when no
    // file could be opened. Called with channel_lock held.
    bool PrepareFile(const LocalTime& now);

    // Closes the open file and does what the scheme of that file (or, with
    // none open, the channel's scheme) does at a turnover for `reason`.
    void TurnOver(Turnover reason, const LocalTime& now);

    // Opens the file that takes the records of `now`, as the channel's
    // scheme names it.
    void OpenLogFile(const LocalTime& now);

    // The scheme the channel's next file is named by.
    const NamingScheme& Scheme() const { return *SchemeOfNumber(naming.load(std::memory_order_relaxed)); }

    // The channel's files as its schemes work on them, for one open or
    // turnover. Called with channel_lock held.
    ChannelFiles Files();

    // Makes the record's line in a `Line` (the JSON layout keeps the host's
    // message beside its line), then queues and writes it.
    template <typename Line>
    void WriteLineOf(const RecordFields& fields, const char* format, va_list args);

    // Writes a record made in the process's exit processing, at once: no
    // queue (the threads of its lines are gone) and no lock that a thread
    // ended by the exit may hold.
    void WriteAtExit(RecordLine& made);

    // Whether the batch numbered `number` is written, by a reading of
    // `progress`, and whether a thread is writing. Numbers are compared in
    // 31 bits, as `progress` keeps them.
    static bool WrittenIn(uint32_t seen, uint32_t number) {
        return static_cast<int32_t>((seen & ~1u) - (number << 1)) >= 0;
    }
    static bool WritingIn(uint32_t seen) { return (seen & 1) != 0; }

    // Returns once the batch numbered `number` is written, writing it when
    // no other thread writes. Called with queue_lock let go; returns with it
    // let go.
    void WaitUntilWritten(uint32_t number);

    // Sleeps until a writer has written the batch numbered `number` or has
    // left the writing to others, or returns at once when it has. Called
    // with queue_lock let go.
    void SleepUntilWritten(uint32_t number);

    // Where in the batch pool the channel looks first.
    size_t PoolPlace() const { return reinterpret_cast<uintptr_t>(this) >> 8; }

    // Whether the open batch has room for a line whose rest is `rest_size`
    // bytes, a batch taken from the pool when none is open; false also when
    // the pool holds none. Called with queue_lock held.
    bool OpenBatchHasRoom(size_t rest_size);

    // Waits a moment, queue_lock let go, for a second line to join the open
    // batch's first, while threads log together. Called with queue_lock
    // held; returns with it held.
    void WaitForCompany();

    // Takes the open batch and writes it, then the batches that filled
    // meanwhile, up to kBatchesAWriter in all. Called with queue_lock held;
    // returns with it let go.
    void WriteBatches();

    // Writes a stamped line from the calling thread's own memory, when no
    // batch could be had and no other thread writes; `number` is its place
    // among the batches. Called with queue_lock held; returns with it let go.
    void WriteAlone(const char* text, const BatchLine& line, uint32_t number);

    // Makes the batch numbered `number` written and, unless `more`, no
    // thread the writer, and wakes those that wait for either. Called with
    // queue_lock held; returns with it let go.
    void FinishBatch(uint32_t number, bool more);

    // Writes a batch under channel_lock: the turnover and the open for each
    // line, and one WriteFile for as many lines as go into one file
    // together.
    void WriteBatch(const LineBatch& batch);

    // Writes `count` lines lying one after another from `bytes` into the
    // open file. A write that fails or writes less than asked costs the
    // line it cut: the file is cut back to its last whole line and the
    // lines after the cut one are written again.
    void WriteLines(const char* bytes, const BatchLine* lines, size_t count);

    bool PassesConciseFilter(const char* message);

    bool FileIsOpen() const { return file != INVALID_HANDLE_VALUE; }
    void CloseFile();
    void CutBackToKeptSize();

    std::atomic<uint8_t> concise{0};
    std::atomic<int32_t> level{0};
    std::atomic<int32_t> max_backups{kDefaultBackups};
    std::atomic<int32_t> naming{static_cast<int32_t>(FileNaming::kRenamed)};
    std::atomic<int32_t> layout{static_cast<int32_t>(LineLayout::kClassic)};
    std::atomic<int32_t> stamps{static_cast<int32_t>(TimeStamps::kLocal)};
    std::atomic<int32_t> daily_with_limit{0};
    std::atomic<int32_t> max_age_days{0};

    // Held by OpenLogFile for one open. Every open runs under channel_lock
    // already, so this guards nothing more; it keeps the documented lock
    // order (channel_lock, open_lock, then channel_lock again), which a
    // second opener of a channel's files would have to follow.
    RecursiveLock open_lock;
    // Held while the queue's lines are written and by everything that
    // touches the file: a thread that finds it taken spins first, since the
    // holder is usually about to leave, and handing the lock over through a
    // wait in the kernel costs more than the write.
    RecursiveLock channel_lock{kChannelLockSpinCount};

    // The queue of stamped lines. Under queue_lock a record reads the
    // clock, passes the concise filter, takes its number, is stamped and
    // copied into the open batch, so that the batches are in time order;
    // one thread at a time (the writing bit of `progress`), one that is
    // running, takes the open batch and writes it while the others stamp
    // theirs into the next.
    // Never held while channel_lock is taken.
    ExclusiveLock queue_lock;
    ChannelSeams seams;
    // Whether the channel has had a usable path: one that never had one
    // has nowhere to write.
    std::atomic<bool> has_path{false};
    // The number of the batch that lines join, or of the next one (from 1,
    // one more for each batch taken), and that batch, from the pool, null
    // while none waits.
    uint32_t open_number = 1;
    LineBatch* open_batch = nullptr;
    // Whether the last batch held the lines of more than one thread, or
    // others waited while it was written.
    bool logging_together = false;
    // The number of the channel's last record, from 1 in each load.
    uint64_t sequence = 0;
    ConciseState concise_state;

    // Everything below is guarded by channel_lock.
    HANDLE file = INVALID_HANDLE_VALUE;
    // The folder of the channel's files, wide and absolute, and its stems,
    // made once when the path is set; none while there is no usable path.
    // The stems are bare names in the folder: the file names are built from
    // them by adding ".log" and the backup suffixes. folder.Stem() is the
    // last component of what the host set; base_path is the stem in use,
    // that stem itself or a fallback (the stem and a number), in the room
    // the folder keeps for it, and no_path while there is no usable path.
    FileFolder folder;
    uint32_t max_file_bytes = kDefaultMaxFileBytes;
    char no_path[1] = {};
    char* base_path = no_path;
    // The span of time the open file stands for (NamingScheme::period_of).
    int64_t file_period = 0;
    // The scheme of the open file.
    const NamingScheme* open_scheme = nullptr;
    bool pending_move_aside = true;
    // The number of the next fallback stem; 0 again at each SetPrintOptions.
    int32_t fallback_index = 0;
    // Size of the open file. The channel is the file's only writer (its
    // share mode admits readers only), so the size taken at the open and
    // advanced by every whole write is what GetFileSize would report.
    uint64_t file_size = 0;

    // The writer's word, which waiting threads watch without a lock, kept
    // apart by the file's fields from queue_lock and the queue's, which
    // every record writes: twice the number of the last batch written, plus
    // one while a thread is writing; one word, so that a sleeper wakes at a
    // change of either.
    std::atomic<uint32_t> progress{0};
    // Threads asleep until a batch is written sleep on the word of its
    // number's parity, which a writer changes when it has written such a
    // batch, or leaves such an open batch to others: a writer wakes those
    // its batch served, and no one else.
    std::atomic<uint32_t> batch_done[2] = {{0}, {0}};
    std::atomic<int32_t> sleepers{0};
};

}  // namespace Taquil
