/* The version of Taquil: the one place it is written. CMake reads the
   three number lines for the DLL's version resource and the SDK package;
   the string is made from them. */
#ifndef TAQUIL_VERSION_H
#define TAQUIL_VERSION_H

#define TAQUIL_VERSION_MAJOR 1
#define TAQUIL_VERSION_MINOR 2
#define TAQUIL_VERSION_PATCH 0

#define TAQUIL_VERSION_TEXT_(n) #n
#define TAQUIL_VERSION_TEXT(n) TAQUIL_VERSION_TEXT_(n)
#define TAQUIL_VERSION_STRING                  \
    TAQUIL_VERSION_TEXT(TAQUIL_VERSION_MAJOR) "." \
    TAQUIL_VERSION_TEXT(TAQUIL_VERSION_MINOR) "." \
    TAQUIL_VERSION_TEXT(TAQUIL_VERSION_PATCH)

#endif
