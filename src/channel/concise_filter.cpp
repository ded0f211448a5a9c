/*
 * Picks the handle and port values out of a message and keeps the first and the most recent one in
 * the caller's state. A record passes while no second value has been seen, or when the two are
 * equal. A message that names no value is judged by what earlier messages left, so the order of
 * calls matters.
 */
#include "channel/concise_filter.h"

#include <cstring>

namespace Taquil {

namespace {

bool StartsWith(const char* text, const char* keyword) {
    return std::strncmp(text, keyword, std::strlen(keyword)) == 0;
}

// `length` must be below kConciseValueSize, to leave room for the NUL; both callers cap it.
void Latch(ConciseState& state, const char* value, size_t length) {
    char* field = state.have_first ? state.latest_value : state.first_value;
    std::memcpy(field, value, length);
    field[length] = '\0';
    if (state.have_first) {
        state.have_latest = true;
    } else {
        state.have_first = true;
    }
}

}  // namespace

bool PassesConciseFilter(ConciseState& state, const char* message) {
    static const char kModuleVersion[] = "ModuleVersion";
    static const char kHandle[] = "pHandle:";
    static const size_t kHandleKeywordLength = sizeof kHandle - 1;
    static const size_t kPortKeywordLength = sizeof "Port:" - 1;
    static const size_t kMaxPortDigits = kConciseValueSize - 1;

    for (const char* p = message; *p != '\0'; ++p) {
        // The next value found, even later in this same message, becomes the new first value.
        if (StartsWith(p, kModuleVersion)) state.have_first = false;

        if (StartsWith(p, kHandle)) {
            const char* value = p + kHandleKeywordLength;
            size_t length = 0;
            while (length < kHandleValueLength && value[length] != '\0') ++length;
            Latch(state, value, length);
        }

        // Matches inside longer words too, and without digits after the colon it latches an empty
        // value.
        if ((*p == 'P' || *p == 'p') && StartsWith(p + 1, "ort:")) {
            const char* value = p + kPortKeywordLength;
            size_t length = 0;
            while (value[length] >= '0' && value[length] <= '9') ++length;
            Latch(state, value, length < kMaxPortDigits ? length : kMaxPortDigits);
        }
    }

    if (!state.have_latest) return true;
    return std::strcmp(state.first_value, state.latest_value) == 0;
}

}  // namespace Taquil
