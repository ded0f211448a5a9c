/* Records for the lnav format to parse: every level, an empty channel
   name (in a file of its own), a source path with folders, a source name
   with blanks, a message that holds a header's end, records from two
   threads. */
#include <windows.h>

#include "taquil.h"

static DWORD WINAPI second_thread(LPVOID unused)
{
    (void)unused;
    return (DWORD)taquil_warn("net", "C:\\src\\net\\socket.c", 120, "from thread %s\n", "two");
}

int main(void)
{
    HANDLE thread;
    DWORD thread_result = 1;
    int failures = 0;

    failures += TAQUIL_SetPrintOptions("net", "logs/lnav", 0) != TAQUIL_OK;
    failures += TAQUIL_SetPrintOptions("", "logs/lnav-unnamed", 0) != TAQUIL_OK;
    failures += TAQUIL_SetLogLevel(NULL, TAQUIL_LEVEL_DEBUG) != TAQUIL_OK;
    failures += taquil_fatal("net", "fatal.c", 1, "level fatal\n") != TAQUIL_OK;
    failures += taquil_error("net", "error.c", 2, "level error\n") != TAQUIL_OK;
    failures += taquil_warn("net", "warn.c", 3, "level warn\n") != TAQUIL_OK;
    failures += taquil_info("net", "info.c", 4, "level info\n") != TAQUIL_OK;
    failures += taquil_trace("net", "trace.c", 5, "level trace\n") != TAQUIL_OK;
    failures += taquil_debug("net", "/a/b/debug.c", 6, "level debug\n") != TAQUIL_OK;
    failures += taquil_info("net", "C:\\My Project\\my file.c", 8, "source with a blank\n") != TAQUIL_OK;
    failures += taquil_info("net", "colon.c", 9, "a message with x.c:3] inside\n") != TAQUIL_OK;
    thread = CreateThread(NULL, 0, second_thread, NULL, 0, NULL);
    WaitForSingleObject(thread, INFINITE);
    GetExitCodeThread(thread, &thread_result);
    CloseHandle(thread);
    failures += thread_result != TAQUIL_OK;
    failures += taquil_info("", "main.c", 77, "channel without a name\n") != TAQUIL_OK;
    return failures;
}
