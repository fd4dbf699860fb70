// The TPG tiled photo format: a 52-byte header, a tables block, an index of
// 24-byte tile entries and JPEG tile streams, all numbers little-endian u32.
#pragma once

#include "terrain/iit/itl.h"

#include <cstdio>

constexpr int TPG_HEADER_SIZE = 52;
constexpr int TPG_INDEX_ENTRY_SIZE = 24;
constexpr int TPG_BUILTIN_TABLES_SIZE = 10;
extern const unsigned char kTpgBuiltinTables[TPG_BUILTIN_TABLES_SIZE];

enum : int {
    TPG_ERR_MEMORY = -1,
    TPG_ERR_NOT_OPEN = -6,
    TPG_ERR_RANGE = -8, // region not f times the destination; outside the grid
    TPG_ERR_HEADER = -9,
    TPG_ERR_METADATA = -11,
    TPG_ERR_KEY = -14,
    TPG_ERR_DECODE = -20,
    TPG_ERR_READ = -26,
};

struct TpgIndexEntry {
    int left, top, width, height;
    unsigned int offset, length;
};

struct TpgDecomp {
    FILE* file;
    int width;
    int height;
    int tilesAcross;
    int tilesDown;
    int tileSize;
    TpgIndexEntry* index;
    unsigned char* work; // tileSize^2 x 3 bytes: one tile's stream
    int tablesSize;
    unsigned char* tables;
};

struct TpgInfo {
    int width;
    int height;
    int depth;
    int tileSize;
    int tilesAcross;
    int tilesDown;
};

extern TpgDecomp gTpgDecomp;

// tpginterface: the one open file of the toolkit. error, when given,
// receives the reason of a failed open (-2 cannot open, else Tpg_Decompress_Start's).
int TpgOpen(const char* path, int* error = nullptr);
int TpgGetInfo(TpgInfo* info);
int TpgDecompress(ItlImage* dest, const ItlRect* region, int factor, int* hasData);
int TpgClose(void);

int Tpg_Decompress_Start(TpgDecomp* d);
void Tpg_Decompress_End(TpgDecomp* d);
int Tpg_DecodeRegion(TpgDecomp* d, const ItlRect* region, ItlImage* dest, int factor, int* hasData);
// Decodes tile (col, row) at 1/factor into pixels (room bytes); the decoded
// width and height go to outW/outH when given.
int Tpg_DecodeTile(TpgDecomp* d, int col, int row, unsigned char* pixels, size_t room, int factor,
                   int* hasData, int* outW = nullptr, int* outH = nullptr);
int Tpg_GetTileRect(const TpgDecomp* d, int col, int row, ItlRect* out);
int Tpg_TileContainsData(const TpgDecomp* d, int col, int row);
int Tpg_GetImageInfo(const char* path, int* width, int* height, int* tileSize);
unsigned int iitReadLong(const unsigned char** cursor);
