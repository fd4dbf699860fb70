// The page reader between a page file and the parser.
#pragma once

#include "chartinfo/html/gp3_html.h"

constexpr int HT_LOADED = 200;

typedef void HT_PUT_BLOCK(void* user, const char* bytes, int len);

// Reads the file from its offset to its end in blocks of HT_BLOCK_SIZE and
// passes each to put: HT_LOADED at the end, -1 without a file.
int HTANSIReader_read(HT_FILE* f, HT_PUT_BLOCK* put, void* user);
