/* Compiled, never run, as C99 or C++11: the wrappers and macros are
   checked against their formats like printf. As it stands every call
   matches its format and the file compiles with -Werror=format; with
   TAQUIL_WRONG_ARGUMENT one call passes a text for %d and must not. */
#include "taquil.h"

int format_check_uses_the_wrappers(const char *peer, int port)
{
    int result = TAQUIL_INFO("format", "connected to %s:%d\n", peer, port);
    result |= taquil_warn("format", "format_check.c", 1, "%u bytes\n", (unsigned)port);
#if defined(TAQUIL_WRONG_ARGUMENT)
    result |= TAQUIL_ERROR("format", "port %d\n", peer);
#endif
    return result;
}
