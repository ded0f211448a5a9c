// The names that the plain Win32 calls (a path without "\\?\") give the
// folders of a path, and the forms in which a channel hands its wide names
// to the system. A channel makes and opens its folders under these names,
// so that ordinary tools (del, rd, Explorer) can remove what it made. Free
// of Windows headers.
#pragma once

#include <cstddef>

namespace Taquil {

// Names shorter than these go to the system in the plain form; longer ones
// take the "\\?\" form. A plain CreateDirectory takes a little less than
// the other calls: room for an 8.3 name in the folder.
constexpr size_t kPlainFileNameLimit = 260;
constexpr size_t kPlainFolderNameLimit = 248;

// The length of the folder name `name` (`length` characters) once its
// trailing blanks and dots are dropped, as CreateDirectory drops them.
size_t PlainFolderNameLength(const wchar_t* name, size_t length);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, alone or
// before an extension ("nul.txt", "Aux .x"): a plain call names a device.
bool IsDeviceName(const wchar_t* name, size_t length);

// Gives each folder of `path` that follows its root and precedes its last
// separator the name a plain CreateDirectory gives it, in place; "." and
// ".." stay for the resolution. False when a folder is left with no name
// (only blanks and dots): the path is unusable.
bool UsePlainFolderNames(wchar_t* path);

// A folder of `path` after its root, before its last separator, names a
// device: the path is unusable.
bool HasDeviceFolder(const wchar_t* path);

// A path given in the "\\?\" form, in a form that the system resolves like
// any other ("." and ".." taken out): "\\?\C:\x" as "C:\x",
// "\\?\UNC\server\share\x" as "\\server\share\x", any other "\\?\x" as
// "\\.\x". Rewritten in place; the start of the result within `path`.
// Other paths are left as they are.
wchar_t* ResolvableForm(wchar_t* path);

// How the "\\?\" form of an absolute path is spelled: `prefix` in front of
// the path less its first `replaced` characters. "C:\x" takes "\\?\" and
// keeps everything, "\\server\share\x" takes "\\?\UNC" for its first
// backslash, "\\.\x" takes "\\?\" for its own four characters.
struct LongForm {
    const wchar_t* prefix;
    size_t prefix_length;
    size_t replaced;
};
LongForm LongFormOf(const wchar_t* path);

}  // namespace Taquil
