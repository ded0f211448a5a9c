/* Compiled as strict C89 and as C++98 with every warning an error: the
   header must declare each export stdcall with the documented numbers, on
   every compiler for 32-bit Windows, and keep its conveniences out of the
   sight of a language without variadic macros. */
#include <stdarg.h>

#include "taquil.h"

#if TAQUIL_LEVEL_OFF != 0 || TAQUIL_LEVEL_FATAL != 1 || TAQUIL_LEVEL_ERROR != 2 \
    || TAQUIL_LEVEL_WARN != 3 || TAQUIL_LEVEL_INFO != 4 || TAQUIL_LEVEL_TRACE != 5 \
    || TAQUIL_LEVEL_DEBUG != 6
#error "severity numbers differ from the documented ones"
#endif

#if TAQUIL_OK != 0 || TAQUIL_NULL_ARGUMENT != 1 || TAQUIL_BAD_OPTION != 2 || TAQUIL_NO_CHANNEL != 4
#error "result codes differ from the documented ones"
#endif

#if TAQUIL_OPTION_LAYOUT != 1 || TAQUIL_LAYOUT_CLASSIC != 1 || TAQUIL_LAYOUT_JSON != 2 \
    || TAQUIL_OPTION_TIME_STAMPS != 2 || TAQUIL_TIME_LOCAL != 1 \
    || TAQUIL_TIME_LOCAL_WITH_OFFSET != 2 || TAQUIL_TIME_UTC != 3 \
    || TAQUIL_OPTION_DAILY_WITH_LIMIT != 3 || TAQUIL_OPTION_MAX_AGE_DAYS != 4
#error "channel options differ from the documented ones"
#endif

#if TAQUIL_ORDINAL_SET_PRINT_OPTIONS != 1 || TAQUIL_ORDINAL_ENABLE_CONCISE_MODE != 2 \
    || TAQUIL_ORDINAL_SET_LOG_LEVEL != 3 || TAQUIL_ORDINAL_LOG_DEBUG != 4 \
    || TAQUIL_ORDINAL_LOG_TRACE != 5 || TAQUIL_ORDINAL_LOG_INFO != 6 \
    || TAQUIL_ORDINAL_LOG_WARN != 7 || TAQUIL_ORDINAL_LOG_ERROR != 8 \
    || TAQUIL_ORDINAL_LOG_FATAL != 9 || TAQUIL_ORDINAL_SET_FILE_OPTIONS != 10 \
    || TAQUIL_ORDINAL_SET_CHANNEL_OPTION != 11
#error "ordinals differ from the export table"
#endif

#if TAQUIL_VERSION_MAJOR < 1 || TAQUIL_VERSION_MINOR < 0 || TAQUIL_VERSION_PATCH < 0
#error "version numbers missing"
#endif

/* Spelled out here rather than with TAQUIL_CALL: a prototype that lost its
   __stdcall does not convert to these, and -Werror stops the build. */
typedef int (__stdcall *set_print_options_fn)(const char *, const char *, int);
typedef int (__stdcall *set_flag_fn)(const char *, int);
typedef int (__stdcall *log_fn)(const char *, const char *, int, const char *, va_list);
typedef int (__stdcall *set_two_fn)(const char *, int, int);

static const char version[] = TAQUIL_VERSION_STRING;

static int log_with(log_fn fn, const char *format, ...)
{
    int result;
    va_list args;
    va_start(args, format);
    result = fn("c89", "header_c89.c", 1, format, args);
    va_end(args);
    return result;
}

/* Compiled, never run: it only has to take every declaration as written. */
int header_c89_uses_everything(void)
{
    set_print_options_fn set_print_options = TAQUIL_SetPrintOptions;
    set_flag_fn enable_concise_mode = TAQUIL_EnableConciseMode;
    set_flag_fn set_log_level = TAQUIL_SetLogLevel;
    set_two_fn set_file_options = TAQUIL_SetFileOptions;
    set_two_fn set_channel_option = TAQUIL_SetChannelOption;
    log_fn logs[6];
    int result;
    int i;

    logs[0] = TAQUIL_LogFatal;
    logs[1] = TAQUIL_LogError;
    logs[2] = TAQUIL_LogWarn;
    logs[3] = TAQUIL_LogInfo;
    logs[4] = TAQUIL_LogTrace;
    logs[5] = TAQUIL_LogDebug;

    result = set_print_options("c89", "logs/c89", 0);
    result |= enable_concise_mode("c89", 0);
    result |= set_log_level("c89", TAQUIL_LEVEL_DEBUG);
    result |= set_file_options("c89", 5, TAQUIL_NAMING_RENAMED);
    result |= set_channel_option("c89", TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_CLASSIC);
    for (i = 0; i < 6; ++i)
        result |= log_with(logs[i], "%s %d\n", version, TAQUIL_LEVEL_FATAL + i);
    return result == TAQUIL_OK ? TAQUIL_OK : TAQUIL_NULL_ARGUMENT;
}
