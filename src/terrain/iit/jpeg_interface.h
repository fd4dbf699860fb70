// JPEG through libjpeg (the version-62 interface): photo decodes from files
// and memory, TPG tile decodes and encodes to memory. Results are 1 for
// success and 0 for failure; a failure writes nothing past the buffers it
// was given and never ends the program.
#pragma once

#include "core/runtime/types.h"

#include <cstdio>

struct JpegImageInfo {
    int width;
    int height;
    int components; // 1 or 3 for the photos the toolkit draws
    int quality;    // encoding only
    unsigned char* sourceData;
    int sourceSize;
    unsigned char* outputBuffer;
    int outputBufferSize;
    int encodedSize; // set by encoding
};

// The JPEG file open during a photo read; null otherwise.
extern FILE* gJpgFileStream;

int JpegGetFileInfo(const char* path, JpegImageInfo* info);
int JpegFileDecompress(const char* path, JpegImageInfo* info);
int JpegFileDecompressScale(const char* path, JpegImageInfo* info, int num, int denom);
int JpegMemGetInfo(JpegImageInfo* info);
int JpegMemDecompress(JpegImageInfo* info);
int JpegMemDecompressScale(JpegImageInfo* info, int num, int denom);
void CloseJPGFile(void);

int TJpegGetInfo(JpegImageInfo* info);
int TJpegDecompress(JpegImageInfo* info);
// Decodes at num/denom. The stream's size and components must be the
// record's, and the scaled picture must fit the output buffer.
int TJpegDecompressScale(JpegImageInfo* info, int num, int denom);
// Encodes width x height pixels (R, G, B or grey bytes) from sourceData;
// 0, with encodedSize 0, when the stream does not fit the output buffer.
int TJpegCompress(JpegImageInfo* info);
