// The image transform library: clipping, scaled copies, rotation and
// general 2 x 2 transforms between 24-bit (R, G, B bytes) and 16-bit
// (RGB565, native byte order) images, all in integer fixed point.
#pragma once

#include "core/runtime/types.h"

// Rows follow each other from the top without padding; depth is bytes per pixel.
struct ItlImage {
    unsigned char* data;
    int width;
    int height;
    int depth;
    unsigned int imageSize;
};

struct ItlRect {
    int left;
    int top;
    int width;
    int height;
};

enum : int {
    ITL_METHOD_NEAREST = 0,
    ITL_METHOD_LINEAR = 1,
    ITL_METHOD_PLAIN = 2, // chosen by the copy itself for equal sizes
};

// Bilinear weights in 32nds, indexed [fy][fx] in eighths of a pixel; bytes
// 0 to 3 of an entry: left-top, right-top, left-bottom, right-bottom.
extern U32 gBiLin[8][8];

// Fills gBiLin; a second call writes the same values.
void itlInit(void);
ItlRect* itlSetRect(ItlRect* r, int left, int top, int width, int height);
// out = a ∩ b; 1 when at least one pixel is left.
int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out);
// 1 when data was allocated (and cleared when asked); 0 with data null otherwise.
int itlAllocateImage(ItlImage* image, int width, int height, int depth, int clear);
void itlDeallocateImage(ItlImage* image);
// Clips both rectangles in place against their images, keeping the scale
// between them (Q18); 1 when something is left.
int itlCheckRects(const ItlImage* src, const ItlImage* dst, ItlRect* srcRect, ItlRect* dstRect);
// Copies the source rectangle (null: whole source) scaled into the
// destination rectangle (null: whole destination). Unsupported depth
// combinations copy nothing.
void itlCopyImage(const ItlImage* src, ItlImage* dst, const ItlRect* srcRect,
                  const ItlRect* dstRect, int method);
// Fills every destination pixel whose source (turned by angle degrees about
// the centres) lies inside the source image.
void itlRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx, int dstCy,
                    float angle, int method);
void itlTransformImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx,
                       int dstCy, float m0, float m1, float m2, float m3, int method);
void itlScaleRotateImage(const ItlImage* src, ItlImage* dst, int srcCx, int srcCy, int dstCx,
                         int dstCy, float scaleX, float scaleY, float angle, int method);

// The kernels behind the dispatchers.
typedef void (*ItlCopyKernel)(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16Near(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to24Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_24to16Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);
void itlCopyImage_16to16Linear(const ItlImage*, ItlImage*, ItlRect*, ItlRect*);

// The dispatch key of a depth pair and a method.
constexpr int itl_key(int srcDepth, int dstDepth, int method) {
    return srcDepth << 16 | dstDepth << 8 | method;
}
