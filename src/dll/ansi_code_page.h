// Reads the characters of the process's ANSI code page into the table the
// JSON layout converts names and messages with (line/code_page.h).
#pragma once

namespace Taquil {

// Called once when the library loads, before any record: about 33,000
// conversions of a pair of bytes in a code page of two-byte characters,
// 255 in any other.
void LoadAnsiCodePage();

}  // namespace Taquil
