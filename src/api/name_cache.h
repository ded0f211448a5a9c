// A small cache in front of the registry's table: a fixed array of slots,
// picked by the address of the caller's name, each holding the channel last
// found for a name at an address of that slot. A hit needs every byte of the
// caller's name, up to and including its NUL, to equal the channel's stored
// name: a host may reuse one buffer for several names.
//
// Platform-free, so that it is also built natively under the sanitizers.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace Taquil {

class LogChannel;

// Readable bytes a stored name needs before its first byte and after its
// NUL: the comparison reads it in blocks of 16 that line up with the
// caller's aligned blocks.
constexpr size_t kNameSlack = 16;

// Bytes to allocate for a stored name of `length` characters and its NUL.
constexpr size_t StoredNameBytes(size_t length) { return kNameSlack + length + 1 + kNameSlack; }

// A channel and the registry's copy of its name, which starts kNameSlack
// bytes into an allocation of StoredNameBytes(length). Never changed once
// published; valid as long as the registry that made it.
struct NamedChannel {
    const char* name;
    size_t length;
    LogChannel* channel;
};

// Whether `name` equals `stored` (of `length` characters) byte for byte,
// both NUL-terminated. `stored` must have the slack above. Of `name`
// nothing is read beyond its first byte that differs, nor beyond the
// aligned 16-byte block that holds its NUL, so a read never crosses into a
// page the name does not touch. Blocks: SSE2, 16 bytes a step, only where
// CpuHasSse2(); Bytes: one at a time, for any CPU.
bool NameMatchesBlocks(const char* name, const char* stored, size_t length);
bool NameMatchesBytes(const char* name, const char* stored, size_t length);
bool CpuHasSse2();

class NameCache {
public:
    NameCache();
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    // The channel cached for exactly this name, or null.
    LogChannel* Find(const char* name) const {
        const NamedChannel* named = slots[SlotOf(name)].load(std::memory_order_acquire);
        if (named == nullptr) return nullptr;
        const bool same = blocks ? NameMatchesBlocks(name, named->name, named->length)
                                  : NameMatchesBytes(name, named->name, named->length);
        return same ? named->channel : nullptr;
    }

    // Makes `named`, just found for `name` in the table, the slot's entry.
    void Remember(const char* name, const NamedChannel* named);

private:
    static constexpr unsigned kSlotBits = 8;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;

    // Fibonacci hashing of the address: names at neighbouring addresses
    // (the string literals of one host) land in different slots.
    static size_t SlotOf(const char* name) {
        const uint32_t address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(name));
        return (address * 0x9E3779B1u) >> (32 - kSlotBits);
    }

    const bool blocks;
    // Written on a miss, by any thread; every value ever stored is valid,
    // and a hit is decided by the bytes, so a race costs only a miss.
    std::atomic<const NamedChannel*> slots[kSlots];
};

}  // namespace Taquil
