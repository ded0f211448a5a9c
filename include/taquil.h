/*
 * Taquil: per-channel text logging for Windows processes, 32-bit (x86) and
 * 64-bit (x64). This one header serves hosts of both: a process loads the
 * Taquil.dll of its own architecture, and the two DLLs export the same
 * functions at the same ordinals, with the same behaviour.
 *
 * The functions below are exported from Taquil.dll by plain name
 * (TAQUIL_LogInfo, undecorated) and by ordinal. On x86 they are stdcall
 * (TAQUIL_CALL below): the callee removes the arguments. x64 has one calling
 * convention, which they use. Every one returns TAQUIL_OK or one of the
 * results below. A channel is created by the first call that names it; it
 * writes nothing until it has both an output path (TAQUIL_SetPrintOptions)
 * and a threshold above TAQUIL_LEVEL_OFF (TAQUIL_SetLogLevel, or the
 * configuration file beside the host executable: see README).
 *
 * The header needs no windows.h. It is C89 and C++98; the convenience
 * wrappers at the end need C99, C++11 or MSVC.
 */
#ifndef TAQUIL_H
#define TAQUIL_H

#include <stdarg.h>

#include "taquil_version.h"

/* Cygwin's compilers target Windows without defining _WIN32. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(TAQUIL_BUILDING_DLL)
     /* The DLL's module-definition file names its exports. */
#    define TAQUIL_API
#  else
#    define TAQUIL_API __declspec(dllimport)
#  endif
#  if defined(_M_IX86) || defined(__i386__)
     /* The calling convention of every export on x86: WINAPI, without
        windows.h. A caller that took them as cdecl would leave their
        arguments on the stack. */
#    define TAQUIL_CALL __stdcall
#  else
     /* x64 Windows has one calling convention only. */
#    define TAQUIL_CALL
#  endif
#else
   /* Any other target: plain declarations, so that tools that read the
      header elsewhere still compile it; the DLL runs on Windows only. */
#  define TAQUIL_CALL
#  define TAQUIL_API
#endif

/* Severities. A record is written when its severity is at most the
   channel's threshold: threshold 0 writes nothing, 6 writes everything. */
#define TAQUIL_LEVEL_OFF   0
#define TAQUIL_LEVEL_FATAL 1
#define TAQUIL_LEVEL_ERROR 2
#define TAQUIL_LEVEL_WARN  3
#define TAQUIL_LEVEL_INFO  4
#define TAQUIL_LEVEL_TRACE 5
#define TAQUIL_LEVEL_DEBUG 6

/* Results: done; a required argument (the channel name, or a Log
   function's format) is null, and nothing was created; an option this DLL
   does not know, or a value outside the option's range, and nothing was
   changed or created (TAQUIL_SetChannelOption); the channel could not be
   created (out of memory). Failures inside a channel (no path, file not
   opened, record filtered) are not reported: the Log functions return
   TAQUIL_OK. */
#define TAQUIL_OK            0
#define TAQUIL_NULL_ARGUMENT 1
#define TAQUIL_BAD_OPTION    2
#define TAQUIL_NO_CHANNEL    4

/* Ordinals of the exports, the same in the x86 and the x64 DLL, for hosts
   that resolve them by number (GetProcAddress with MAKEINTRESOURCEA). They
   are fixed: new functions are appended, none is ever renumbered. */
#define TAQUIL_ORDINAL_SET_PRINT_OPTIONS    1
#define TAQUIL_ORDINAL_ENABLE_CONCISE_MODE  2
#define TAQUIL_ORDINAL_SET_LOG_LEVEL        3
#define TAQUIL_ORDINAL_LOG_DEBUG            4
#define TAQUIL_ORDINAL_LOG_TRACE            5
#define TAQUIL_ORDINAL_LOG_INFO             6
#define TAQUIL_ORDINAL_LOG_WARN             7
#define TAQUIL_ORDINAL_LOG_ERROR            8
#define TAQUIL_ORDINAL_LOG_FATAL            9
#define TAQUIL_ORDINAL_SET_FILE_OPTIONS     10
#define TAQUIL_ORDINAL_SET_CHANNEL_OPTION   11

/* How a channel names its files (TAQUIL_SetFileOptions). */
#define TAQUIL_NAMING_RENAMED 1 /* "<path>.log", renamed to "<path>.log_YYYY-MM-DD_N" */
#define TAQUIL_NAMING_DIRECT  2 /* each file written as "<path>.log_YYYY-MM-DD_N", never renamed */

/* Options of TAQUIL_SetChannelOption, and their values. A DLL older than
   an option answers TAQUIL_BAD_OPTION for it. */
#define TAQUIL_OPTION_LAYOUT          1 /* how a record's line is laid out: */
#define TAQUIL_LAYOUT_CLASSIC         1 /*   "[time level channel source:line] tid:N, message" (default) */
#define TAQUIL_LAYOUT_JSON            2 /*   one JSON object a line (JSON Lines) */
#define TAQUIL_OPTION_TIME_STAMPS     2 /* how a line states its time: */
#define TAQUIL_TIME_LOCAL             1 /*   local time (default) */
#define TAQUIL_TIME_LOCAL_WITH_OFFSET 2 /*   local time and its offset from UTC */
#define TAQUIL_TIME_UTC               3 /*   UTC, marked "Z" */
#define TAQUIL_OPTION_DAILY_WITH_LIMIT 3 /* 1: a channel with a size limit also turns over at a new day; 0 not (default) */
#define TAQUIL_OPTION_MAX_AGE_DAYS    4 /* N > 0: files more than N days old go at a turnover; 0 no age limit (default) */

/* The lines of the layouts and stamps, their names and order fixed:
     [2026-12-31T21:42:09:123 info  net main.cpp:42] tid:5120, Order accepted
   classic; with TAQUIL_TIME_LOCAL_WITH_OFFSET "[2026-12-31T21:42:09:123+01:00 ",
   with TAQUIL_TIME_UTC "[2026-12-31T20:42:09:123Z ". JSON, one object a line
   and "\r\n":
     {"time":"2026-12-31T21:42:09.123+01:00","seq":17,"level":"info",
      "channel":"net","source":"main.cpp","line":42,"pid":4711,"tid":5120,
      "msg":"Order accepted"}
   time always with its offset, or "Z" with TAQUIL_TIME_UTC; seq the
   record's number in its channel from 1 in each load of the DLL; level one
   of fatal error warn info trace debug unknown; source the base name; msg
   without its own final line end; ,"cut":true after msg when the message
   was cut to the line's 4093 bytes. Channel, source and msg are UTF-8,
   converted from the ANSI code page (U+FFFD for a byte it cannot map), and
   JSON-escaped. */

#ifdef __cplusplus
extern "C" {
#endif

/* Gives channel `name` its output path, at most 999 characters in the ANSI
   code page (files "<path>.log" and backups beside it; the directories are
   created, the open file is closed), and its size limit in KiB, 1 to
   4194303 (0 keeps the present limit, the default is 20 KiB; 4194304, which
   works out to 0 bytes, means no limit: a new file each day instead). A
   null path changes nothing. */
TAQUIL_API int TAQUIL_CALL TAQUIL_SetPrintOptions(const char *name,
                                                  const char *path,
                                                  int size_kb);

/* Switches concise mode of channel `name`, or of every existing channel
   when `name` is null. Only the low byte of `enable` counts. */
TAQUIL_API int TAQUIL_CALL TAQUIL_EnableConciseMode(const char *name,
                                                    int enable);

/* Sets the threshold of channel `name`, or of every existing channel when
   `name` is null. */
TAQUIL_API int TAQUIL_CALL TAQUIL_SetLogLevel(const char *name, int level);

/* Write one record: `format` applied to `args` by msvcrt's formatter, after
   a header with the local time, level, channel, base name of `source_file`
   and `line`, and the calling thread's id. No line end is added. `args` is
   a va_list the caller started (the wrappers below do it); a caller in
   another language builds it as README describes for its architecture. */
TAQUIL_API int TAQUIL_CALL TAQUIL_LogDebug(const char *name,
                                           const char *source_file, int line,
                                           const char *format, va_list args);
TAQUIL_API int TAQUIL_CALL TAQUIL_LogTrace(const char *name,
                                           const char *source_file, int line,
                                           const char *format, va_list args);
TAQUIL_API int TAQUIL_CALL TAQUIL_LogInfo(const char *name,
                                          const char *source_file, int line,
                                          const char *format, va_list args);
TAQUIL_API int TAQUIL_CALL TAQUIL_LogWarn(const char *name,
                                          const char *source_file, int line,
                                          const char *format, va_list args);
TAQUIL_API int TAQUIL_CALL TAQUIL_LogError(const char *name,
                                           const char *source_file, int line,
                                           const char *format, va_list args);
TAQUIL_API int TAQUIL_CALL TAQUIL_LogFatal(const char *name,
                                           const char *source_file, int line,
                                           const char *format, va_list args);

/* Sets how many files channel `name` keeps besides the one it writes
   (`backups` 1 to 999; 5 for a new channel) and how it names them
   (`naming` TAQUIL_NAMING_RENAMED, the default, or TAQUIL_NAMING_DIRECT),
   or those of every existing channel when `name` is null. A value out of
   range (0, say) keeps the present one. Takes effect at the next file. */
TAQUIL_API int TAQUIL_CALL TAQUIL_SetFileOptions(const char *name,
                                                 int backups, int naming);

/* Sets option `option` (TAQUIL_OPTION_...) of channel `name`, or of every
   existing channel when `name` is null, to `value`. Returns
   TAQUIL_BAD_OPTION, changing nothing and creating no channel, for an
   option this DLL does not know or a value outside the option's range:
     TAQUIL_OPTION_LAYOUT           TAQUIL_LAYOUT_CLASSIC, TAQUIL_LAYOUT_JSON
     TAQUIL_OPTION_TIME_STAMPS      TAQUIL_TIME_LOCAL, TAQUIL_TIME_UTC,
                                    TAQUIL_TIME_LOCAL_WITH_OFFSET
     TAQUIL_OPTION_DAILY_WITH_LIMIT 0, 1
     TAQUIL_OPTION_MAX_AGE_DAYS     0 to 36500
   A new value applies from the channel's next record on; the age limit at
   its next turnover. */
TAQUIL_API int TAQUIL_CALL TAQUIL_SetChannelOption(const char *name,
                                                   int option, int value);

/*
 * Convenience for C99 and C++ hosts linked against the import library:
 * one short call per record, with the caller's file and line.
 *
 *     TAQUIL_INFO("net", "connected to %s\n", host);
 *
 * The wrappers are variadic functions defined in this header (cdecl on
 * x86, as every variadic function is); they start the argument list and
 * hand it to the export. Nothing here is exported.
 *
 * The compiler checks each call's arguments against its format, as for
 * printf: GCC and clang warn (-Wformat), MSVC's code analysis (/analyze)
 * reports. The message is formatted by msvcrt (see README), and MinGW's
 * GCC checks by msvcrt's rules too: %I64d is fine, %zu is not.
 *
 * C++98 has no variadic macros, so it gets the prototypes alone.
 * cl.exe names no C standard in __STDC_VERSION__ and keeps __cplusplus at
 * 199711L, but has what the wrappers need; clang, also when it stands in
 * for cl.exe, always names both.
 */
#if (defined(__cplusplus) && __cplusplus >= 201103L) \
    || (!defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L) \
    || (defined(_MSC_VER) && _MSC_VER >= 1900 && !defined(__clang__))

#if defined(_MSC_VER) && !defined(__cplusplus)
#  define TAQUIL_INLINE static __inline
#else
#  define TAQUIL_INLINE static inline
#endif

#if defined(__GNUC__) || defined(__clang__)
#  define TAQUIL_PRINTF_CHECK __attribute__((__format__(__printf__, 4, 5)))
#else
#  define TAQUIL_PRINTF_CHECK
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#  include <sal.h>
#  define TAQUIL_FORMAT_STRING _Printf_format_string_
#else
#  define TAQUIL_FORMAT_STRING
#endif

#define TAQUIL_DEFINE_WRAPPER(wrapper, export_fn)                             \
    TAQUIL_INLINE int wrapper(const char *name, const char *source_file,     \
                              int line, TAQUIL_FORMAT_STRING const char *format, \
                              ...) TAQUIL_PRINTF_CHECK;                      \
    TAQUIL_INLINE int wrapper(const char *name, const char *source_file,     \
                              int line, TAQUIL_FORMAT_STRING const char *format, \
                              ...)                                           \
    {                                                                        \
        int result;                                                          \
        va_list args;                                                        \
        va_start(args, format);                                              \
        result = export_fn(name, source_file, line, format, args);           \
        va_end(args);                                                        \
        return result;                                                       \
    }

TAQUIL_DEFINE_WRAPPER(taquil_debug, TAQUIL_LogDebug)
TAQUIL_DEFINE_WRAPPER(taquil_trace, TAQUIL_LogTrace)
TAQUIL_DEFINE_WRAPPER(taquil_info, TAQUIL_LogInfo)
TAQUIL_DEFINE_WRAPPER(taquil_warn, TAQUIL_LogWarn)
TAQUIL_DEFINE_WRAPPER(taquil_error, TAQUIL_LogError)
TAQUIL_DEFINE_WRAPPER(taquil_fatal, TAQUIL_LogFatal)

#undef TAQUIL_DEFINE_WRAPPER
#undef TAQUIL_PRINTF_CHECK
#undef TAQUIL_FORMAT_STRING

#define TAQUIL_DEBUG(name, ...) taquil_debug((name), __FILE__, __LINE__, __VA_ARGS__)
#define TAQUIL_TRACE(name, ...) taquil_trace((name), __FILE__, __LINE__, __VA_ARGS__)
#define TAQUIL_INFO(name, ...)  taquil_info((name), __FILE__, __LINE__, __VA_ARGS__)
#define TAQUIL_WARN(name, ...)  taquil_warn((name), __FILE__, __LINE__, __VA_ARGS__)
#define TAQUIL_ERROR(name, ...) taquil_error((name), __FILE__, __LINE__, __VA_ARGS__)
#define TAQUIL_FATAL(name, ...) taquil_fatal((name), __FILE__, __LINE__, __VA_ARGS__)

#endif /* C99 or C++ */

#ifdef __cplusplus
}
#endif

#endif /* TAQUIL_H */
