// The concise-mode filter: whether a record belongs to the one handle or
// port that the channel's messages named first. Free of Windows headers.
#pragma once

namespace Taquil {

// A latched value: 16 handle characters or 19 port digits, and the NUL.
constexpr int kConciseValueSize = 20;
constexpr int kHandleValueLength = 16;

struct ConciseState {
    char first_value[kConciseValueSize] = {};
    char latest_value[kConciseValueSize] = {};
    bool have_first = false;
    bool have_latest = false;
};

// Scans `message` for "ModuleVersion", "pHandle:" and "Port:"/"port:",
// latches the values they name into `state` and decides from the state
// reached. A port of more than 19 digits is latched as its first 19.
bool PassesConciseFilter(ConciseState& state, const char* message);

}  // namespace Taquil
