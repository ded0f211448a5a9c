/*
 * Asks Windows which characters the bytes and byte pairs of the ANSI code page make, and hands the
 * finished table to SetAnsiCodePage. For UTF-8 it sets only a flag.
 */
#include "dll/ansi_code_page.h"

#include <windows.h>

#include "line/code_page.h"

namespace Taquil {

namespace {

// The code page's two-byte characters, for the life of the library.
CodePagePairs g_pairs;

// The one character `bytes` make in the ANSI code page, or U+FFFD.
char16_t CharacterOf(const char* bytes, int length) {
    wchar_t wide[2];
    const int made = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    // Invalid bytes give 0 and a surrogate pair gives 2; both become U+FFFD, since an entry holds
    // one UTF-16 unit.
    return made == 1 ? static_cast<char16_t>(wide[0]) : static_cast<char16_t>(kReplacementCharacter);
}

}  // namespace

void LoadAnsiCodePage() {
    CodePage code_page = AsciiCodePage();
    if (GetACP() == CP_UTF8) {
        code_page.utf8 = true;
        SetAnsiCodePage(code_page);
        return;
    }
    bool any_lead = false;
    // Byte 0 keeps its entry from AsciiCodePage.
    for (int b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        code_page.lead[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != 0;
        code_page.single[b] = code_page.lead[b] ? static_cast<char16_t>(kReplacementCharacter) : CharacterOf(&byte, 1);
        any_lead = any_lead || code_page.lead[b];
    }
    if (any_lead) {
        for (int lead = 0x80; lead < 256; ++lead) {
            for (int trail = 0; trail < 256; ++trail) {
                const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                // Rows start at lead byte 0x80, so the pair 0x81 0x40 lands in g_pairs[1][0x40]. A
                // zero trail byte makes no character.
                g_pairs[lead - 0x80][trail] = code_page.lead[lead] && trail != 0
                                                  ? CharacterOf(pair, 2)
                                                  : static_cast<char16_t>(kReplacementCharacter);
            }
        }
        // Linked only once filled; g_pairs is static, so the pointer outlives this call.
        code_page.pairs = &g_pairs;
    }
    SetAnsiCodePage(code_page);
}

}  // namespace Taquil
