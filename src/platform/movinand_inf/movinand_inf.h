// The control file "movinand.inf" of a card, read alone: the procedure it
// asks of the flash chart store (copy, compare, image) and on what.
#pragma once

#include "core/runtime/types.h"

typedef enum : U32 {
    MOVINAND_METHOD_UNDEFINED = 0,
    MOVINAND_METHOD_COPY = 1,
    MOVINAND_METHOD_COMPARE = 2,
    MOVINAND_METHOD_IMAGE = 3,
} MOVINAND_METHOD;

typedef struct {
    char* pFileName;
    char* pSignature;
    MOVINAND_METHOD eMethod;
} MOVINAND_INF_DATA;

// The control file at pcPath into *pData (its first 512 bytes, ten lines at
// most; the texts from H_MEMORY); FALSE, and *pData empty, when it cannot be
// read or lacks its file, signature or a known method.
BOOLEAN U_MOVINAND_bParseMovinandInf(const char* pcPath, MOVINAND_INF_DATA* pData);
// The trimmed value of a line "KEY = value" for the key (from H_MEMORY), or
// null when the line holds another key or no value.
char* U_MOVINAND_psParseMovinandInfLine(const char* pcLine, const char* pcKey);
