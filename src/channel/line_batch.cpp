#include "channel/line_batch.h"

#include <mutex>
#include <new>

#include "channel/exclusive_lock.h"

namespace Taquil {

namespace {

// The batches not in use, and how many there are in all. Taking and giving
// back are a few instructions under the lock; the heap is asked only when
// more batches are in use at once than ever before.
class BatchPool {
public:
    ~BatchPool() {
        while (free_list != nullptr) delete Pop();
    }

    bool Reserve() {
        std::lock_guard<ExclusiveLock> guard(lock);
        while (made < kReservedBatches) {
            LineBatch* batch = new (std::nothrow) LineBatch;
            if (batch == nullptr) return false;
            ++made;
            Push(batch);
        }
        return true;
    }

    LineBatch* Take() {
        {
            std::lock_guard<ExclusiveLock> guard(lock);
            if (free_list != nullptr) return Pop();
        }
        return new (std::nothrow) LineBatch;
    }

    void Give(LineBatch* batch) {
        batch->used = 0;
        batch->count.store(0, std::memory_order_relaxed);
        std::lock_guard<ExclusiveLock> guard(lock);
        Push(batch);
    }

private:
    void Push(LineBatch* batch) {
        batch->next_free = free_list;
        free_list = batch;
    }
    LineBatch* Pop() {
        LineBatch* batch = free_list;
        free_list = batch->next_free;
        batch->next_free = nullptr;
        return batch;
    }

    ExclusiveLock lock;
    LineBatch* free_list = nullptr;
    int made = 0;  // by Reserve
};

BatchPool g_pool;

}  // namespace

bool ReserveBatches() { return g_pool.Reserve(); }

LineBatch* TakeBatch() { return g_pool.Take(); }

void GiveBatchBack(LineBatch* batch) { g_pool.Give(batch); }

}  // namespace Taquil
