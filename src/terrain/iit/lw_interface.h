// JPEG 2000 photos through the project's decoder: the file loaded whole
// into the end of the toolkit's load buffer (or read through the file), its
// properties, and region decodes into an image. Results 1 success, 0 failure.
#pragma once

#include "jpeg2000/jp2d_decoder.h"
#include "terrain/iit/itl.h"

#include <cstdio>

struct LwImageInfo {
    int width;
    int height;
    int components;
    int bitDepth;
    int componentFlag;
    int colourSpace;
    int numTiles;
    int tileWidth;
    int tileHeight;
};

struct LwMemInput {
    int size;
    unsigned char* data;
};

// Where the write call-back puts samples: the image a region decodes into.
struct LwOutput {
    int width;
    int height;
    int depth;
    unsigned char* data;
};

extern JP2_Decomp_Handle gLwHandle;
extern LwMemInput gDecompMemInput;
extern FILE* gDecompInput;

int LwMemOpen(const char* path);
int LwFileOpen(const char* path);
int LwGetInfo(LwImageInfo* info);
int LwCompatible(const LwImageInfo* info);
// region at the reduced resolution; on failure the decoder is ended.
int LwDecompress(ItlImage* dest, const ItlRect* region, int factor);
void LwMemClose(void);
int LwFileClose(void);
// Bytes at the start of the load buffer that decoded pixels may use while
// the file sits at its end (the whole buffer when no file is loaded).
int LwMemPixelRoom(void);

void* Lw_Malloc(S32 size, JP2_Property_Value param);
S32 Lw_Free(void* ptr, JP2_Property_Value param);
U32 Lw_Decomp_MemRead(U8* dest, U32 offset, U32 length, JP2_Property_Value input);
U32 Lw_Decomp_Read(U8* dest, U32 offset, U32 length, JP2_Property_Value file);
S32 Lw_Decomp_Write(const U8* samples, S16 component, U32 row, U32 column, U32 count,
                    JP2_Property_Value output);
