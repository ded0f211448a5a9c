// The stack a record takes below its caller's stack pointer (the call's
// arguments included), on the paths that take the most: a first record, a
// record that rotates (either scheme, and on a path of 900 characters) and
// one that falls back to a numbered name. Hosts log from threads with small
// stacks, so the library's own frames must stay within a budget.
//
// Taquil.dll is loaded as a host loads it, and every entry of its import
// address table is pointed at a thunk of this program that notes the stack
// pointer at which the library calls the system, then jumps on to the
// system's function. Before each record the stack below the caller is
// painted. After it:
// - the lowest stack pointer noted is the depth of the library's own
//   frames, down to its deepest call into the system;
// - the deepest painted byte changed is what the whole call took, with the
//   system's frames under the library's.
// Each case prints both figures; it fails when the library's own frames
// take more than the budget.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/taquil_dll.h"
#include "support/test_files.h"
#include "taquil.h"

#define TAQUIL_THUNK_COUNT 256
#define TAQUIL_STRING2(x) #x
#define TAQUIL_STRING(x) TAQUIL_STRING2(x)
#define TAQUIL_SYMBOL(name) TAQUIL_STRING(__USER_LABEL_PREFIX__) #name

// Noted by the thunks: the lowest stack pointer of a call into the system
// at or above `taquil_stack_floor` (other threads' stacks lie outside the
// measured one), and the system's functions, one for each thunk.
extern "C" {
uintptr_t taquil_stack_floor = UINTPTR_MAX;
uintptr_t taquil_lowest_call = 0;
uintptr_t taquil_imports[TAQUIL_THUNK_COUNT];
void taquil_import_thunks();
}

// The thunks, 64 bytes apart. Each compares the stack pointer with the
// floor and the lowest so far, notes it when lower, and jumps to its
// system function with the registers, the arguments and the return address
// as the library left them.
#if defined(__x86_64__)
asm(".text\n"
    ".balign 64\n"
    ".globl " TAQUIL_SYMBOL(taquil_import_thunks) "\n"
    TAQUIL_SYMBOL(taquil_import_thunks) ":\n"
    ".set thunk, 0\n"
    ".rept " TAQUIL_STRING(TAQUIL_THUNK_COUNT) "\n"
    "    cmpq " TAQUIL_SYMBOL(taquil_stack_floor) "(%rip), %rsp\n"
    "    jb 1f\n"
    "    cmpq " TAQUIL_SYMBOL(taquil_lowest_call) "(%rip), %rsp\n"
    "    jae 1f\n"
    "    movq %rsp, " TAQUIL_SYMBOL(taquil_lowest_call) "(%rip)\n"
    "1:  jmp *(" TAQUIL_SYMBOL(taquil_imports) " + 8 * thunk)(%rip)\n"
    "    .balign 64\n"
    "    .set thunk, thunk + 1\n"
    ".endr\n");
#else
asm(".text\n"
    ".balign 64\n"
    ".globl " TAQUIL_SYMBOL(taquil_import_thunks) "\n"
    TAQUIL_SYMBOL(taquil_import_thunks) ":\n"
    ".set thunk, 0\n"
    ".rept " TAQUIL_STRING(TAQUIL_THUNK_COUNT) "\n"
    "    cmpl " TAQUIL_SYMBOL(taquil_stack_floor) ", %esp\n"
    "    jb 1f\n"
    "    cmpl " TAQUIL_SYMBOL(taquil_lowest_call) ", %esp\n"
    "    jae 1f\n"
    "    movl %esp, " TAQUIL_SYMBOL(taquil_lowest_call) "\n"
    "1:  jmp *(" TAQUIL_SYMBOL(taquil_imports) " + 4 * thunk)\n"
    "    .balign 64\n"
    "    .set thunk, thunk + 1\n"
    ".endr\n");
#endif

namespace {

constexpr size_t kOwnFramesBudget = 16384;
constexpr size_t kThunkCount = TAQUIL_THUNK_COUNT;
constexpr size_t kThunkSpacing = 64;
// Deeper than any record has gone; a record that reaches the end of the
// paint is reported as going past it.
constexpr size_t kPaintBytes = 128 * 1024;
constexpr unsigned char kPaint = 0xA5;

// Points every entry of the module's import address table at a thunk;
// false when there are more entries than thunks.
bool RouteImportsThroughThunks(HMODULE module) {
    BYTE* const base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    const auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
    const uintptr_t thunks = reinterpret_cast<uintptr_t>(&taquil_import_thunks);
    size_t used = 0;
    for (; library->Name != 0; ++library) {
        for (auto* entry = reinterpret_cast<uintptr_t*>(base + library->FirstThunk); *entry != 0; ++entry) {
            if (used == kThunkCount) return false;
            taquil_imports[used] = *entry;
            DWORD protection = 0;
            if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &protection)) return false;
            *entry = thunks + used * kThunkSpacing;
            VirtualProtect(entry, sizeof *entry, protection, &protection);
            ++used;
        }
    }
    return used > 0;
}

// The caller's stack pointer at this call, before the call pushed its
// return address.
__attribute__((noinline)) uintptr_t CallerStackPointer() {
    return reinterpret_cast<uintptr_t>(__builtin_dwarf_cfa());
}

// The address of the lowest byte of the painted stack.
uintptr_t painted_low = 0;

// Paints kPaintBytes of the stack below the caller, through a frame that
// the caller's next call reuses.
__attribute__((noinline)) void PaintStack() {
    volatile unsigned char area[kPaintBytes];
    for (size_t i = 0; i < kPaintBytes; ++i) area[i] = kPaint;
    painted_low = reinterpret_cast<uintptr_t>(&area[0]);
}

// The bytes from the deepest painted byte changed up to `top`; more than
// kPaintBytes when the lowest painted byte itself was changed.
size_t PaintedDepth(uintptr_t top) {
    const unsigned char* byte = reinterpret_cast<const unsigned char*>(painted_low);
    if (*byte != kPaint) return kPaintBytes + 1;
    while (reinterpret_cast<uintptr_t>(byte) < top && *byte == kPaint) ++byte;
    return static_cast<size_t>(top - reinterpret_cast<uintptr_t>(byte));
}

struct StackUse {
    size_t own = 0;          // the library's frames, to its deepest call into the system
    size_t with_system = 0;  // the whole call
};

StackUse Deeper(const StackUse& a, const StackUse& b) {
    return {std::max(a.own, b.own), std::max(a.with_system, b.with_system)};
}

const char kFormat[] = "record %d of %s\n";
const char kFiller[] = "the stack budget's records, each some hundred and forty bytes long";

class StackBudget : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dll.ok()) << dll.error();
        ASSERT_TRUE(RouteImportsThroughThunks(dll.module())) << "more imports than thunks, or none";
    }

    void Open(const char* name, const std::string& path, int size_kb, int backups, int naming) {
        dll.SetFileOptions(name, backups, naming);
        dll.SetPrintOptions(name, path.c_str(), size_kb);
        dll.SetLogLevel(name, TAQUIL_LEVEL_INFO);
    }

    // An empty path closes the channel's file.
    void Close(const char* name) { dll.SetPrintOptions(name, "", 0); }

    StackUse Write(const char* name, int number) {
        return Measured(dll.Log[TAQUIL_LEVEL_INFO], name, kFormat, number, kFiller);
    }

    // Writes `count` records of some 140 bytes to files of 1 KiB, keeping one
    // file besides the current one: a turnover every eight records or so,
    // and from the second one on the oldest file deleted. The deepest.
    StackUse Rotations(const std::string& folder, int naming, int count, int layout = TAQUIL_LAYOUT_CLASSIC) {
        Open("net", folder + "net", 1, 1, naming);
        dll.SetChannelOption("net", TAQUIL_OPTION_LAYOUT, layout);
        StackUse deepest;
        for (int i = 0; i < count; ++i) deepest = Deeper(deepest, Write("net", i));
        Close("net");
        const size_t kept = NamesBeginning(folder, "net.log_").size();
        EXPECT_GE(kept, 1u) << "no file turned over in " << folder;
        EXPECT_LE(kept, 2u) << "no file deleted in " << folder;
        return deepest;
    }

    // Prints both figures and checks the library's own frames.
    static void Report(const char* what, const StackUse& use) {
        std::printf("stack budget, %s, %s: the library's own frames %zu bytes; with the system's, %zu bytes\n",
                    sizeof(void*) == 8 ? "x64" : "x86", what, use.own, use.with_system);
        std::fflush(stdout);
        EXPECT_LE(use.with_system, kPaintBytes) << what << " went deeper than the painted stack";
        EXPECT_GT(use.own, 0u) << what << " called nothing of the system";
        EXPECT_LE(use.own, kOwnFramesBudget) << what << ": the library's own frames take " << use.own
                                             << " bytes of stack, more than " << kOwnFramesBudget;
    }

    // The names in `folder` (of any length) that begin with `prefix`.
    static std::vector<std::string> NamesBeginning(const std::string& folder, const std::string& prefix) {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const std::wstring pattern = L"\\\\?\\" + std::wstring(folder.begin(), folder.end()) + L"*";
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring wide = found.cFileName;
            const std::string name(wide.begin(), wide.end());
            if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

    // The folder outlives the DLL, which holds files in it until unloaded.
    TaquilTest::TempDir dir;
    TaquilTest::TaquilDll dll;

private:
    static StackUse Measured(TaquilTest::LogFn log, const char* name, const char* format, ...) {
        va_list args;
        va_start(args, format);
        PaintStack();
        const uintptr_t top = CallerStackPointer();
        taquil_stack_floor = painted_low;
        taquil_lowest_call = top;
        log(name, __FILE__, __LINE__, format, args);
        const uintptr_t lowest_call = taquil_lowest_call;
        taquil_stack_floor = UINTPTR_MAX;
        StackUse use;
        use.with_system = PaintedDepth(top);
        use.own = top - lowest_call;
        va_end(args);
        return use;
    }
};

TEST_F(StackBudget, FirstRecord) {
    Open("first", dir / "first", 0, 5, TAQUIL_NAMING_RENAMED);
    const StackUse use = Write("first", 0);
    Close("first");
    EXPECT_EQ(NamesBeginning(dir.path(), "first.log").size(), 1u);
    Report("a first record", use);
}

TEST_F(StackBudget, RotatingRecord) {
    Report("a record that rotates", Rotations(dir.path(), TAQUIL_NAMING_RENAMED, 60));
}

TEST_F(StackBudget, DirectSchemeRotatingRecord) {
    Report("a record that starts the direct scheme's next file", Rotations(dir.path(), TAQUIL_NAMING_DIRECT, 60));
}

// A JSON line keeps the host's message beside the escaped one.
TEST_F(StackBudget, JsonLayoutRotatingRecord) {
    Report("a record in the JSON layout that rotates",
           Rotations(dir.path(), TAQUIL_NAMING_RENAMED, 60, TAQUIL_LAYOUT_JSON));
}

TEST_F(StackBudget, LongPathRotatingRecord) {
    // Folders of 99 characters, then one that brings the path, with "net"
    // after it, to 900 characters.
    constexpr size_t kPathLength = 900;
    const size_t stem = 3;
    std::string folder = dir.path();
    while (kPathLength - stem - folder.size() > 101) folder += std::string(99, 'd') + "\\";
    folder += std::string(kPathLength - stem - folder.size() - 1, 'e') + "\\";
    ASSERT_EQ((folder + "net").size(), kPathLength);
    Report("a record that rotates, on a path of 900 characters", Rotations(folder, TAQUIL_NAMING_RENAMED, 60));
}

TEST_F(StackBudget, FallbackRecord) {
    // net.log held without sharing: the channel can neither move it aside
    // nor open it.
    HANDLE held = CreateFileA((dir / "net.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Open("held", dir / "net", 0, 5, TAQUIL_NAMING_RENAMED);
    const StackUse use = Write("held", 0);
    Close("held");
    CloseHandle(held);
    EXPECT_EQ(NamesBeginning(dir.path(), "net0.log").size(), 1u) << "no fallback file";
    Report("a record that falls back to a numbered name", use);
}

}  // namespace
