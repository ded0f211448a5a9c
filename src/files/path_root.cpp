#include "files/path_root.h"

namespace Taquil {

namespace {

LeadBytes g_lead_bytes;

// One character on, in an 8-bit path by the code page's lead bytes.
const char* NextChar(const char* text) { return NextPathChar(text); }
const wchar_t* NextChar(const wchar_t* text) { return text + 1; }

template <typename Char>
bool IsLetter(Char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

template <typename Char>
bool IsUpper(Char c, char upper) { return c == upper || c == upper - 'A' + 'a'; }

// The length of the component at `text` and of the separator after it.
template <typename Char>
size_t ComponentLength(const Char* text) {
    size_t length = 0;
    while (text[length] != '\0' && !IsPathSeparator(text[length])) {
        length = static_cast<size_t>(NextChar(text + length) - text);
    }
    return IsPathSeparator(text[length]) ? length + 1 : length;
}

// "X:" or "X:\" at `text`, or 0.
template <typename Char>
size_t DriveLength(const Char* text) {
    if (!IsLetter(text[0]) || text[1] != ':') return 0;
    return IsPathSeparator(text[2]) ? 3 : 2;
}

// "server\share\" at `text`.
template <typename Char>
size_t ShareLength(const Char* text) {
    size_t server = ComponentLength(text);
    if (server == 0 || !IsPathSeparator(text[server - 1])) return server;
    return server + ComponentLength(text + server);
}

template <typename Char>
size_t RootLength(const Char* path) {
    if (IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
        // "\\?\" and "\\.\": a drive, "UNC\server\share\" or a device name.
        if ((path[2] == '?' || path[2] == '.') && IsPathSeparator(path[3])) {
            const Char* rest = path + 4;
            if (size_t drive = DriveLength(rest)) return 4 + drive;
            if (path[2] == '?' && IsUpper(rest[0], 'U') && IsUpper(rest[1], 'N') && IsUpper(rest[2], 'C') &&
                IsPathSeparator(rest[3])) {
                return 8 + ShareLength(rest + 4);
            }
            return 4 + ComponentLength(rest);
        }
        return 2 + ShareLength(path + 2);
    }
    if (size_t drive = DriveLength(path)) return drive;
    return IsPathSeparator(path[0]) ? 1 : 0;
}

}  // namespace

void SetLeadBytes(const LeadBytes& bytes) { g_lead_bytes = bytes; }

const char* NextPathCharAfterHighByte(const char* text) {
    return g_lead_bytes.lead[static_cast<unsigned char>(text[0])] && text[1] != '\0' ? text + 2 : text + 1;
}

size_t PathRootLength(const char* path) { return RootLength(path); }

size_t PathRootLength(const wchar_t* path) { return RootLength(path); }

}  // namespace Taquil
