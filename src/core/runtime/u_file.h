// File and device names: a device directory ("/mnt/mmc0/", the working
// directory of the flash store ...) plus a file name, in a 127-byte block of
// the allocator that the caller frees with H_MEMORY_vFree.
//
// The composed names are host paths (under KORVID_ROOT on a PC). A name
// that would not fit its 127 bytes is refused: NULL and a log line, never
// a cut name.
#pragma once

#include "core/runtime/types.h"

constexpr U32 U_FILE_NAME_BUFFER = 127;

// mmc n -> "/mnt/mmc<n>/"; mvn 0 -> the working directory; mvn n ->
// "<working directory>/data<n>/"; other d n -> "<working directory>/<d><n>/".
char* U_FILE_psCreateDeviceName(const char* device, int unit);
// directory + file name.
char* U_FILE_psComposeFileName(const char* directory, const char* filename);
// Appends "." and the extension in place (the caller leaves room).
void U_FILE_vAddExtension(char* filename, const char* extension);
// TRUE when the name ends with "." and the extension, letters compared
// without regard to case.
BOOLEAN U_FILE_bCheckExtension(const char* filename, const char* extension);
// The part after the last "/".
void U_FILE_vIsolateFileName(const char* fullname, char* output);
// Cuts a path down to its device part: "/mnt/mmc1/charts/a.bin" ->
// "/mnt/mmc1", any other absolute path -> "/".
void U_FILE_vMarkDeviceName(char* path);
