// File-system helpers: a directory iterator returning full paths with size
// and a directory flag, a few stdio helpers, and the background "sync"
// thread that flushes the file systems a little after files were closed.
#pragma once

#include "core/runtime/types.h"

#include <cstdio>
#include <dirent.h>

typedef FILE FS_FILE;

constexpr U8 FS_ATTR_DIRECTORY = 16;

typedef struct tagKORVID_DIRENT {
    char full_name[256];    // directory "/" entry name
    struct dirent* pDirent; // the system entry (its plain name)
    U32 size;
    U8 attr; // FS_ATTR_DIRECTORY or 0
} KORVID_DIRENT;

typedef struct tagKORVID_DIR {
    char name[256];
    DIR* pDir;
    KORVID_DIRENT mdirent;
} KORVID_DIR;
typedef KORVID_DIR FS_DIR;

// A new handle (from the allocator), or NULL when the directory cannot be
// opened or its name does not fit.
KORVID_DIR* FS_OpenDir(const char* ps8Dirname);
// The next entry other than "." and ".."; NULL at the end, for no handle,
// and when an entry's status cannot be read (that ends the listing).
KORVID_DIRENT* FS_ReadDir(KORVID_DIR* pMDir);
void FS_RewindDir(KORVID_DIR* pMDir);
void FS_CloseDir(KORVID_DIR* pMDir);
void FS_DirEnt2Name(const KORVID_DIRENT* pMDirent, char* ps8Buffer);
U32 FS_DirEnt2Size(const KORVID_DIRENT* pMDirent);
void FS_DirEnt2Attr(const KORVID_DIRENT* pMDirent, U8* pu8Attribute);
// 16 directory, 0 other existing path, 255 missing.
U8 FS_GetFileAttributes(const char* pFilename);
// Size of an open stream (position kept); 0xFFFFFFFF when it cannot seek.
U32 FS_GetFileSize(FILE* pFile);
// Paths beneath a memory card's root ("/mnt/mmc0/...") are resolved on the
// card alone: no step may be a link or "..", so a card's folders never
// lead outside it (such a path is refused, or reads as missing).

// Deletes and flushes at once; always 0.
int FS_Remove(const char* filename);
// mkdir(2) and rmdir(2) of one folder: 0, or -1 with errno set.
int FS_MakeDir(const char* path);
int FS_RemoveDir(const char* path);
// 1 at end of file; otherwise 0 with the position unchanged.
int LS_feof(FILE* fptr);
// Closes and requests a background flush.
int LS_fclose(FILE* fptr);
// fopen for files that come from outside (a memory card): the open never
// waits (a FIFO would block its caller for good), a symbolic link in the
// last step (on a card: in any step) is not followed, and only a regular
// file is opened. NULL with
// errno set otherwise. Modes as fopen's ("rb", "wb", "r+b", "ab" ...).
FILE* fs_open_regular(const char* path, const char* mode);
void LS_sync(void);
// Starts the "sync" thread once.
void LS_sync_vInit(void);
// Number of flushes the sync thread made (for tests and the dump).
U32 LS_sync_u32Count(void);

int FS_X_OS_Lock(U32 LockIndex);
int FS_X_OS_Unlock(U32 LockIndex);
int FS_X_OS_GetDate(void);
int FS_X_OS_GetTime(void);
int FS_X_OS_Init(int MaxLocks);
int FS_X_OS_Exit(void);
int FS__MMC_Init(U32 id);
int FS__MMC_CheckStatus(U32 id);
