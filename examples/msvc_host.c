/* A host of the MSVC kind (clang --target=i686-pc-windows-msvc, for x64
   --target=x86_64-pc-windows-msvc, or cl, linked by lld-link or link.exe
   with lib/Taquil.lib) that needs no C run-time: its own entry point,
   nothing of a run-time library, and the process ended with kernel32's
   ExitProcess. Returning from the entry point
   would end only the main thread, and the library's configuration watcher
   would keep the process alive. Writes logs/msvc.log in the current folder;
   the exit code is the number of calls that did not return TAQUIL_OK. */
#include <stdarg.h>

#include "taquil.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int exit_code);

static const char channel[] = "msvc";

/* A C89 front end to one export: the Log functions take a va_list. */
static int log_warn(int line, const char *format, ...)
{
    int result;
    va_list args;
    va_start(args, format);
    result = TAQUIL_LogWarn(channel, __FILE__, line, format, args);
    va_end(args);
    return result;
}

void mainCRTStartup(void)
{
    unsigned int failures = 0;
    failures += TAQUIL_SetPrintOptions(channel, "logs/msvc", 64) != TAQUIL_OK;
    failures += TAQUIL_SetLogLevel(channel, TAQUIL_LEVEL_INFO) != TAQUIL_OK;
    failures += log_warn(__LINE__, "linked with %s\n", "Taquil.lib") != TAQUIL_OK;
    failures += TAQUIL_INFO(channel, "%d records from a host without a C run-time\n", 2)
                != TAQUIL_OK;
    failures += TAQUIL_DEBUG(channel, "above the threshold: not written\n") != TAQUIL_OK;
    ExitProcess(failures);
}
