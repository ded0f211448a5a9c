// The library's thread wrapper: creates at most one thread at a time and can
// end it at once.
#pragma once

#include <windows.h>

#include <cstdint>

namespace Taquil {

struct ThreadRecord {
    int32_t started;  // 1 while a created thread's handle is held
    HANDLE handle;
};

class CSFThread {
public:
    // Allocates the record; when that fails the wrapper does nothing at all.
    CSFThread();
    // Closes the handle and frees the record; does not end the thread.
    virtual ~CSFThread();
    CSFThread(const CSFThread&) = delete;
    CSFThread& operator=(const CSFThread&) = delete;

    // Creates a thread running `routine(parameter)`, unless one is held.
    void Start(LPTHREAD_START_ROUTINE routine, void* parameter);

    // Ends the held thread at once, without waiting, and closes its handle.
    void Terminate();

    // Closes the handle and forgets the thread, which runs on; Start may then
    // create another.
    void Release();

    // True while a created thread's handle is held.
    bool IsStarted() const { return record != nullptr && record->started != 0; }

    // True when the held thread is the calling one.
    bool IsCurrentThread() const;

    ThreadRecord* record;
};

}  // namespace Taquil
