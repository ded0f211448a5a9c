// libFuzzer target: a run of messages through one concise-filter state.
// Each message lies in a heap block that ends at its NUL, so a scan past
// the end is caught; the latched values must stay terminated in their
// fields and the answer must follow from the state reached.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "channel/concise_filter.h"

namespace {

void CheckLatched(const char* field) {
    if (std::memchr(field, '\0', Taquil::kConciseValueSize) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Taquil::ConciseState state;
    // Messages are separated by NUL bytes, as they would end in the writer.
    size_t start = 0;
    while (start <= size) {
        const void* end = std::memchr(data + start, '\0', size - start);
        size_t length = end != nullptr ? static_cast<const uint8_t*>(end) - (data + start) : size - start;
        std::unique_ptr<char[]> message(new char[length + 1]);
        std::memcpy(message.get(), data + start, length);
        message[length] = '\0';

        bool passes = Taquil::PassesConciseFilter(state, message.get());
        CheckLatched(state.first_value);
        CheckLatched(state.latest_value);
        bool expected = !state.have_latest ||
                        std::strcmp(state.first_value, state.latest_value) == 0;
        if (passes != expected) std::abort();
        start += length + 1;
    }
    return 0;
}
