/* The version of Taquil: the one place it is written. CMake reads these
   three lines for the DLL's version resource and the SDK package. */
#ifndef TAQUIL_VERSION_H
#define TAQUIL_VERSION_H

#define TAQUIL_VERSION_MAJOR 1
#define TAQUIL_VERSION_MINOR 0
#define TAQUIL_VERSION_PATCH 0

#define TAQUIL_VERSION_STRING "1.0.0"

#endif
