/* A host built by a second toolchain (clang with lld) that links nothing of
   Taquil: it loads Taquil.dll and resolves every export by ordinal
   alone, as hosts that bind by number do. Writes logs/client.log in its
   working directory; the exit code is the number of unexpected results. */
#include <windows.h>

#include <stdarg.h>
#include <stdio.h>

#include "taquil.h"

/* Loads the library at run time, turns ordinals into typed function pointers through resolve, then
   calls each pointer and counts the results that differ from the expected code. Nothing is called
   until every pointer is known to be non-null. Log calls go through write_record, since the
   exports take a va_list. The casts from FARPROC are unchecked, so these typedefs must match the
   exports in arguments and in stdcall convention, or the stack is corrupted. */
typedef int (WINAPI *set_print_options_fn)(const char *, const char *, int);
typedef int (WINAPI *set_flag_fn)(const char *, int);
typedef int (WINAPI *log_fn)(const char *, const char *, int, const char *, va_list);
typedef int (WINAPI *set_file_options_fn)(const char *, int, int);

static const char channel[] = "ordinal-host";

static FARPROC resolve(HMODULE dll, int ordinal)
{
    /* MAKEINTRESOURCEA puts the number in the low word of the name pointer with the high word
       zero, which GetProcAddress takes as an ordinal instead of a string. */
    FARPROC fn = GetProcAddress(dll, MAKEINTRESOURCEA(ordinal));
    if (fn == NULL)
        printf("no export at ordinal %d (error %lu)\n", ordinal, GetLastError());
    return fn;
}

/* A null format passes through unread, because va_start needs only the parameter's position; the
   last check in main relies on this. */
static int write_record(log_fn fn, int line, const char *format, ...)
{
    int result;
    va_list args;
    va_start(args, format);
    result = fn(channel, "ordinal_host.c", line, format, args);
    va_end(args);
    return result;
}

int main(void)
{
    HMODULE dll = LoadLibraryA("Taquil.dll");
    set_print_options_fn set_print_options;
    set_flag_fn enable_concise_mode;
    set_flag_fn set_log_level;
    set_file_options_fn set_file_options;
    /* Indexed by the ordinal itself, so entries 0 to 3 stay null and only 4 to 9 are filled. */
    log_fn log_by_ordinal[TAQUIL_ORDINAL_LOG_FATAL + 1] = {0};
    int failures = 0;
    int ordinal;

    if (dll == NULL) {
        printf("Taquil.dll not loaded (error %lu)\n", GetLastError());
        return 100;
    }
    set_print_options = (set_print_options_fn)resolve(dll, TAQUIL_ORDINAL_SET_PRINT_OPTIONS);
    enable_concise_mode = (set_flag_fn)resolve(dll, TAQUIL_ORDINAL_ENABLE_CONCISE_MODE);
    set_log_level = (set_flag_fn)resolve(dll, TAQUIL_ORDINAL_SET_LOG_LEVEL);
    set_file_options = (set_file_options_fn)resolve(dll, TAQUIL_ORDINAL_SET_FILE_OPTIONS);
    for (ordinal = TAQUIL_ORDINAL_LOG_DEBUG; ordinal <= TAQUIL_ORDINAL_LOG_FATAL; ++ordinal) {
        log_by_ordinal[ordinal] = (log_fn)resolve(dll, ordinal);
        /* Counting instead of returning here lets resolve print every missing ordinal before the
           exit with 101. */
        failures += log_by_ordinal[ordinal] == NULL;
    }
    if (set_print_options == NULL || enable_concise_mode == NULL || set_log_level == NULL ||
        set_file_options == NULL || failures)
        return 101;

    failures += set_print_options(channel, "logs/client", 0) != TAQUIL_OK;
    failures += set_print_options(NULL, "logs/client", 0) != TAQUIL_NULL_ARGUMENT;
    failures += enable_concise_mode(channel, 0) != TAQUIL_OK;
    failures += enable_concise_mode(NULL, 0) != TAQUIL_OK;
    failures += set_file_options(channel, 5, TAQUIL_NAMING_RENAMED) != TAQUIL_OK;
    failures += set_file_options(NULL, 0, 0) != TAQUIL_OK;

    /* At threshold warn only ordinals 7 to 9 write; then all six do. */
    failures += set_log_level(channel, TAQUIL_LEVEL_WARN) != TAQUIL_OK;
    /* A record held back by the threshold still has to return TAQUIL_OK, so ordinals 4 to 6 are
       checked like the rest. */
    for (ordinal = TAQUIL_ORDINAL_LOG_DEBUG; ordinal <= TAQUIL_ORDINAL_LOG_FATAL; ++ordinal)
        failures += write_record(log_by_ordinal[ordinal], ordinal, "warn: ordinal %d %s\n",
                                 ordinal, "by number") != TAQUIL_OK;
    failures += set_log_level(NULL, TAQUIL_LEVEL_DEBUG) != TAQUIL_OK;
    for (ordinal = TAQUIL_ORDINAL_LOG_DEBUG; ordinal <= TAQUIL_ORDINAL_LOG_FATAL; ++ordinal)
        failures += write_record(log_by_ordinal[ordinal], 100 + ordinal, "debug: ordinal %d %s\n",
                                 ordinal, "by number") != TAQUIL_OK;
    failures += write_record(log_by_ordinal[TAQUIL_ORDINAL_LOG_INFO], 1, NULL) != TAQUIL_NULL_ARGUMENT;
    return failures;
}
