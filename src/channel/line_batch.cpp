#include "channel/line_batch.h"

#include <mutex>
#include <new>

#include "channel/exclusive_lock.h"

namespace Taquil {

namespace {

// A place in the pool, on a cache line of its own: channels that write at
// once take and give back their batches in places of their own, without a
// lock and without meeting.
struct alignas(64) PoolPlace {
    std::atomic<LineBatch*> batch{nullptr};
};

constexpr size_t kPoolPlaces = 16;

// The batches not in use: one in each place, the rest in a list under the
// lock. Nothing here takes from the heap but Reserve and AddFromHeap.
class BatchPool {
public:
    ~BatchPool() {
        for (PoolPlace& place : places) delete place.batch.exchange(nullptr);
        while (rest != nullptr) delete Pop();
    }

    bool Reserve() {
        std::lock_guard<ExclusiveLock> guard(reserving);
        while (made < kReservedBatches) {
            LineBatch* batch = new (std::nothrow) LineBatch;
            if (batch == nullptr) return false;
            Give(batch, static_cast<size_t>(made++));
        }
        return true;
    }

    bool AddFromHeap(size_t place) {
        LineBatch* batch = new (std::nothrow) LineBatch;
        if (batch == nullptr) return false;
        Give(batch, place);
        return true;
    }

    LineBatch* Take(size_t first) {
        for (size_t i = 0; i < kPoolPlaces; ++i) {
            std::atomic<LineBatch*>& batch = places[(first + i) % kPoolPlaces].batch;
            if (batch.load(std::memory_order_relaxed) == nullptr) continue;
            if (LineBatch* taken = batch.exchange(nullptr, std::memory_order_acquire)) return taken;
        }
        std::lock_guard<ExclusiveLock> guard(lock);
        return rest != nullptr ? Pop() : nullptr;
    }

    void Give(LineBatch* batch, size_t first) {
        batch->used = 0;
        batch->count.store(0, std::memory_order_relaxed);
        for (size_t i = 0; i < kPoolPlaces; ++i) {
            std::atomic<LineBatch*>& place = places[(first + i) % kPoolPlaces].batch;
            LineBatch* empty = nullptr;
            if (place.load(std::memory_order_relaxed) == nullptr &&
                place.compare_exchange_strong(empty, batch, std::memory_order_release, std::memory_order_relaxed)) {
                return;
            }
        }
        std::lock_guard<ExclusiveLock> guard(lock);
        batch->next_free = rest;
        rest = batch;
    }

private:
    LineBatch* Pop() {
        LineBatch* batch = rest;
        rest = batch->next_free;
        batch->next_free = nullptr;
        return batch;
    }

    PoolPlace places[kPoolPlaces];
    ExclusiveLock lock;  // over the rest
    LineBatch* rest = nullptr;
    ExclusiveLock reserving;  // over made
    int made = 0;
};

BatchPool g_pool;

}  // namespace

bool ReserveBatches() { return g_pool.Reserve(); }

bool AddBatchFromHeap(size_t place) { return g_pool.AddFromHeap(place); }

LineBatch* TakeBatch(size_t place) { return g_pool.Take(place); }

void GiveBatchBack(LineBatch* batch, size_t place) { g_pool.Give(batch, place); }

}  // namespace Taquil
