/* Writes numbered records "seq N" to channel files under logs/net with a
   1 KiB limit, so that rotation runs many times and backup numbers are
   reused; half-way it makes the channel take a fallback file, as a second
   writer of logs/net.log does, and goes on writing there. */
#include <windows.h>

#include <stdio.h>

#include "taquil.h"

static int write_records(int first, int count)
{
    int i;
    for (i = first; i < first + count; ++i)
        if (taquil_info("net", "rotating_host.c", i, "seq %05d %s\n", i,
                        "padding padding padding padding padding padding") != TAQUIL_OK)
            return 1;
    return 0;
}

int main(void)
{
    HANDLE other_writer;
    int failures = 0;

    failures += TAQUIL_SetPrintOptions("net", "logs/net", 1) != TAQUIL_OK;
    failures += TAQUIL_SetLogLevel("net", TAQUIL_LEVEL_INFO) != TAQUIL_OK;
    failures += write_records(0, 150);
    /* Setting the path again closes the file; while another writer holds
       it the channel goes on in logs/net0.log. */
    failures += TAQUIL_SetPrintOptions("net", "logs/net", 0) != TAQUIL_OK;
    other_writer = CreateFileA("logs/net.log", GENERIC_WRITE, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (other_writer == INVALID_HANDLE_VALUE) {
        printf("logs/net.log not opened (error %lu)\n", GetLastError());
        return 100;
    }
    failures += write_records(150, 150);
    CloseHandle(other_writer);
    return failures;
}
