// Resource mutexes: numbered locks that a task may take several times over
// (nesting is counted per owning task). Numbers outside 1..104 give
// -lsMUTEX_INVALID. Every thread that is not a task counts as task 70, so
// service threads take none.
#pragma once

#include "core/runtime/l_errors.h"
#include "core/runtime/lsvc.h"

// Blocks until held: 0 for a first hold, -lsMUTEX_NESTED when the caller
// held it already (it then holds it once more). Callers treat both as success.
ERC L_MUTEX_LockWait(RESOURCE sMutexID);
// As above without waiting: -lsMUTEX_BUSY when another task holds it.
ERC L_MUTEX_Lock(RESOURCE sMutexID);
// As above waiting at most sTicks ms: -lsMUTEX_BUSY when the time passed.
ERC L_MUTEX_LockTime(RESOURCE sMutexID, S32 sTicks);
// Releases one hold: -lsMUTEX_BUSY for a caller that is not the owner,
// -lsMUTEX_NESTED while still held, 0 when it became free.
ERC L_MUTEX_Unlock(RESOURCE sMutexID);
// The owner (0 when free).
TASK L_MUTEX_GetOwnerTaskID(RESOURCE sMutexID);
void L_MUTEX_Debug(void);

// Holds a resource mutex from construction (L_MUTEX_LockWait) to
// destruction (one L_MUTEX_Unlock), so a scope left by an exception, such
// as a failed chart-card read, releases what it took.
class MutexHold {
  public:
    explicit MutexHold(RESOURCE sMutexID) : id_(sMutexID) { L_MUTEX_LockWait(id_); }
    ~MutexHold() { L_MUTEX_Unlock(id_); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;

  private:
    RESOURCE id_;
};
