/* A C99 host linked with nothing but an import library: every export
   called through the header, every convenience wrapper and macro once.
   Writes logs/client.log in its working directory; exits with the number
   of calls whose result was not the documented one. */
#include <stdarg.h>
#include <stddef.h>

#include "taquil.h"

static const char channel[] = "c-client";

/* The host's own variadic front end to one export. */
static int log_info(int line, const char *format, ...)
{
    int result;
    va_list args;
    va_start(args, format);
    result = TAQUIL_LogInfo(channel, "C:\\host\\src\\c_client.c", line, format, args);
    va_end(args);
    return result;
}

int main(void)
{
    int failures = 0;

    failures += TAQUIL_SetPrintOptions(channel, "logs/client", 0) != TAQUIL_OK;
    failures += TAQUIL_EnableConciseMode(channel, 0) != TAQUIL_OK;
    failures += TAQUIL_SetLogLevel(channel, TAQUIL_LEVEL_DEBUG) != TAQUIL_OK;
    failures += TAQUIL_SetChannelOption(channel, TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_CLASSIC) != TAQUIL_OK;
    failures += TAQUIL_SetChannelOption(NULL, TAQUIL_OPTION_TIME_STAMPS, TAQUIL_TIME_LOCAL) != TAQUIL_OK;
    failures += TAQUIL_SetChannelOption(channel, TAQUIL_OPTION_MAX_AGE_DAYS, -1) != TAQUIL_BAD_OPTION;

    failures += log_info(1234, "TAQUIL_LogInfo %s %d %u %.2f\n", "text", -5, 7u, 2.5) != TAQUIL_OK;

    failures += TAQUIL_DEBUG(channel, "TAQUIL_DEBUG at %d\n", __LINE__) != TAQUIL_OK;
    failures += TAQUIL_TRACE(channel, "TAQUIL_TRACE at %d\n", __LINE__) != TAQUIL_OK;
    failures += TAQUIL_INFO(channel, "TAQUIL_INFO at %d\n", __LINE__) != TAQUIL_OK;
    failures += TAQUIL_WARN(channel, "TAQUIL_WARN at %d\n", __LINE__) != TAQUIL_OK;
    failures += TAQUIL_ERROR(channel, "TAQUIL_ERROR at %d\n", __LINE__) != TAQUIL_OK;
    failures += TAQUIL_FATAL(channel, "TAQUIL_FATAL at %d\n", __LINE__) != TAQUIL_OK;

    failures += taquil_debug(channel, "debug.c", 6, "taquil_debug %s\n", "d") != TAQUIL_OK;
    failures += taquil_trace(channel, "trace.c", 5, "taquil_trace %s\n", "t") != TAQUIL_OK;
    failures += taquil_info(channel, "info.c", 4, "taquil_info %s\n", "i") != TAQUIL_OK;
    failures += taquil_warn(channel, "warn.c", 3, "taquil_warn %s\n", "w") != TAQUIL_OK;
    failures += taquil_error(channel, "error.c", 2, "taquil_error %s\n", "e") != TAQUIL_OK;
    failures += taquil_fatal(channel, "fatal.c", 1, "taquil_fatal %s\n", "f") != TAQUIL_OK;

    /* The wrappers hand back what the export returns. */
    failures += TAQUIL_INFO(NULL, "no channel\n") != TAQUIL_NULL_ARGUMENT;
    failures += taquil_warn(channel, "warn.c", 3, NULL) != TAQUIL_NULL_ARGUMENT;
    return failures;
}
