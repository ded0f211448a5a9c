// Whether the process is ending: the loader runs the DLLs' exit processing
// after it ended every other thread, perhaps inside a record and holding
// a channel's locks.
#pragma once

namespace Taquil {

// True from the start of the process's exit processing on; false at an
// unload by FreeLibrary and on a system that cannot tell.
bool ProcessIsExiting();

}  // namespace Taquil
