/* A host of the MSVC kind (clang --target=i686-pc-windows-msvc, lld-link)
   linked with Taquil.lib. There is no MSVC C runtime here, so this is its
   own entry point, uses nothing of a runtime, and ends the process itself:
   returning would end only this thread, and the library's watcher thread
   would keep the process alive. Writes logs/client.log in its working
   directory; the exit code is the number of unexpected results. */
#include <stdarg.h>

#include "taquil.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int exit_code);

static const char channel[] = "msvc-client";

static int log_warn(const char *format, ...)
{
    int result;
    va_list args;
    va_start(args, format);
    result = TAQUIL_LogWarn(channel, "D:/build/msvc_client.c", 77, format, args);
    va_end(args);
    return result;
}

void mainCRTStartup(void)
{
    unsigned int failures = 0;
    failures += TAQUIL_SetPrintOptions(channel, "logs/client", 0) != TAQUIL_OK;
    failures += TAQUIL_EnableConciseMode(channel, 0) != TAQUIL_OK;
    failures += TAQUIL_SetLogLevel(channel, TAQUIL_LEVEL_INFO) != TAQUIL_OK;
    failures += TAQUIL_SetChannelOption(channel, TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL) != TAQUIL_OK;
    failures += TAQUIL_SetChannelOption(0, TAQUIL_OPTION_DAILY_WITH_LIMIT, 2) != TAQUIL_BAD_OPTION;
    failures += log_warn("TAQUIL_LogWarn %s %d\n", "through Taquil.lib", 3) != TAQUIL_OK;
    failures += TAQUIL_INFO(channel, "TAQUIL_INFO at %d\n", __LINE__) != TAQUIL_OK;
    /* Above the threshold: returns TAQUIL_OK and writes nothing. */
    failures += TAQUIL_TRACE(channel, "not written\n") != TAQUIL_OK;
    failures += taquil_fatal(channel, "fatal.c", 9, "taquil_fatal %x\n", 0xbeefu) != TAQUIL_OK;
    ExitProcess(failures);
}
