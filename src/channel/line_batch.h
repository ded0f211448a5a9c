// Lines stamped in file order and waiting to be written, in memory that
// belongs to no record's thread, so that a thread that leaves, is stopped
// or is ended takes none of them along. A channel holds a batch only while
// its lines wait or are written; the batches come from, and go back to, a
// pool that every channel shares, so that an idle channel holds none.
#pragma once

#include <atomic>
#include <cstddef>

#include "line/local_time.h"

namespace Taquil {

// A batch's bytes, more than one full line, and its lines at most.
constexpr size_t kBatchBytes = 8192;
constexpr size_t kBatchLines = 64;

struct BatchLine {
    size_t size;
    LocalTime time;  // the stamp's, for the turnover
};

struct LineBatch {
    char bytes[kBatchBytes];
    BatchLine lines[kBatchLines];
    size_t used = 0;
    // Changed under the channel's queue lock; read also by the writer that
    // waits for a second line without it.
    std::atomic<size_t> count{0};
    LineBatch* next_free = nullptr;  // in the pool's list while not in use
};

// The batches the pool keeps from the first usable path of any channel on,
// so that one channel's records, or a few channels' at a time, take no
// memory.
constexpr int kReservedBatches = 2;

// Makes sure the pool holds its reserved batches; false without memory for
// them. Called when a channel gets a usable path.
bool ReserveBatches();

// A batch from the heap put into the pool; false without memory.
bool AddBatchFromHeap(size_t place);

// An empty batch from the pool, null when it holds none; the heap is not
// asked. `place`, the same for every call of a channel, is where the pool
// looks first, so that channels writing at once seldom meet.
LineBatch* TakeBatch(size_t place);

// Puts a batch back into the pool, which keeps it for the next channel.
void GiveBatchBack(LineBatch* batch, size_t place);

}  // namespace Taquil
