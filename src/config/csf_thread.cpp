/*
 * Holds one thread's handle in a heap record whose two fields change together: Start sets both,
 * Terminate and Release clear both, and only then can Start create another thread. The record has
 * no lock, so calls must not overlap.
 */
#include "config/csf_thread.h"

#include <new>

namespace Taquil {

CSFThread::CSFThread() : record(new (std::nothrow) ThreadRecord{0, nullptr}) {}

CSFThread::~CSFThread() {
    if (record == nullptr) return;
    Release();
    delete record;
    record = nullptr;
}

void CSFThread::Start(LPTHREAD_START_ROUTINE routine, void* parameter) {
    if (record == nullptr || record->started != 0 || record->handle != nullptr) return;
    record->handle = CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    record->started = record->handle != nullptr ? 1 : 0;
}

void CSFThread::Terminate() {
    if (record == nullptr || record->started == 0 || record->handle == nullptr) return;
    // On failure the handle stays held, so a later call can try again.
    if (!TerminateThread(record->handle, static_cast<DWORD>(-1))) return;
    CloseHandle(record->handle);
    record->handle = nullptr;
    record->started = 0;
}

void CSFThread::Release() {
    if (record == nullptr || record->started == 0) return;
    if (record->handle != nullptr) CloseHandle(record->handle);
    record->handle = nullptr;
    record->started = 0;
}

// Compares ids, because GetCurrentThread returns a pseudo handle that never equals the stored one.
bool CSFThread::IsCurrentThread() const {
    return record != nullptr && record->handle != nullptr &&
           GetThreadId(record->handle) == GetCurrentThreadId();
}

}  // namespace Taquil
