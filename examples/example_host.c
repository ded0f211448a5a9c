/* A host that logs through Taquil.dll: one channel, a log file under the
   path given as the first argument (default logs/example, so the file is
   logs/example.log), a threshold that lets info and more severe through. */
#include <stdio.h>

#include "taquil.h"

static const char channel[] = "example";

static int connect_to(const char *host, int port)
{
    TAQUIL_INFO(channel, "connecting to %s:%d\n", host, port);
    if (port == 0) {
        TAQUIL_ERROR(channel, "port %d refused\n", port);
        return -1;
    }
    TAQUIL_DEBUG(channel, "socket options set\n"); /* above the threshold: not written */
    return 0;
}

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "logs/example";

    /* 64 KiB per file before it is rotated into a dated backup. */
    if (TAQUIL_SetPrintOptions(channel, path, 64) != TAQUIL_OK)
        return 1;
    TAQUIL_SetLogLevel(channel, TAQUIL_LEVEL_INFO);

    TAQUIL_INFO(channel, "example host built against Taquil %s\n", TAQUIL_VERSION_STRING);
    connect_to("plc-7", 502);
    connect_to("plc-8", 0);
    TAQUIL_WARN(channel, "done after %d connections\n", 2);

    printf("wrote %s.log\n", path);
    return 0;
}
