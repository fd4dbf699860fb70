// The image transform library's interface: weight tables, rectangles,
// image buffers, clipping and the copy dispatch.
#include "terrain/iit/itl.h"

#include "core/runtime/h_memory.h"

#include <array>
#include <cstring>

U32 gBiLin[8][8];

namespace {

constexpr S64 kOne = 1 << 18; // 1.0 in Q18

// A Q18 product rounded to the nearest integer.
int round_q18(S64 p) {
    return static_cast<int>(((p >> 17) + 1) >> 1);
}

// One axis of one side: clips the first rectangle's span [a, a + aw) to
// [0, limit) and moves the second's span [b, b + bw) with it, keeping their
// scale. False when either span is left empty.
bool clip_axis(int& a, int& aw, int limit, int& b, int& bw) {
    const S64 f = (static_cast<S64>(bw) << 18) / aw;
    if (a < 0) {
        aw += a;
        if (aw < 1) return false;
        const int d = f == kOne ? -a : round_q18(static_cast<S64>(-a) * f);
        b += d;
        bw -= d;
        a = 0;
        if (bw < 1) return false;
    }
    if (static_cast<S64>(a) + aw > limit) {
        aw = limit - a;
        if (aw < 1) return false;
        bw = f == kOne ? aw : round_q18(f * aw);
        if (bw < 1) return false;
    }
    return true;
}

struct CopyEntry {
    int key;
    ItlCopyKernel kernel;
};

constexpr std::array kCopyKernels = {
    CopyEntry{itl_key(3, 3, ITL_METHOD_PLAIN), itlCopyImage_24to24},
    CopyEntry{itl_key(3, 2, ITL_METHOD_PLAIN), itlCopyImage_24to16},
    CopyEntry{itl_key(2, 2, ITL_METHOD_PLAIN), itlCopyImage_16to16},
    CopyEntry{itl_key(3, 3, ITL_METHOD_NEAREST), itlCopyImage_24to24Near},
    CopyEntry{itl_key(3, 2, ITL_METHOD_NEAREST), itlCopyImage_24to16Near},
    CopyEntry{itl_key(2, 2, ITL_METHOD_NEAREST), itlCopyImage_16to16Near},
    CopyEntry{itl_key(3, 3, ITL_METHOD_LINEAR), itlCopyImage_24to24Linear},
    CopyEntry{itl_key(3, 2, ITL_METHOD_LINEAR), itlCopyImage_24to16Linear},
    CopyEntry{itl_key(2, 2, ITL_METHOD_LINEAR), itlCopyImage_16to16Linear},
};

} // namespace

void itlInit(void) {
    for (U32 i = 0; i < 8; ++i) {
        for (U32 j = 0; j < 8; ++j) {
            const U32 lt = ((8 - i) * (8 - j) + 1) >> 1;
            const U32 rt = (j * (8 - i)) >> 1;
            const U32 lb = (i * (8 - j)) >> 1;
            const U32 rb = (i * j + 1) >> 1;
            gBiLin[i][j] = lt | rt << 8 | lb << 16 | rb << 24;
        }
    }
}

ItlRect* itlSetRect(ItlRect* r, int left, int top, int width, int height) {
    *r = {left, top, width, height};
    return r;
}

int itlRectIntersect(const ItlRect* a, const ItlRect* b, ItlRect* out) {
    const S64 left = a->left > b->left ? a->left : b->left;
    const S64 top = a->top > b->top ? a->top : b->top;
    const S64 ar = static_cast<S64>(a->left) + a->width, br = static_cast<S64>(b->left) + b->width;
    const S64 ab = static_cast<S64>(a->top) + a->height, bb = static_cast<S64>(b->top) + b->height;
    const S64 right = ar < br ? ar : br;
    const S64 bottom = ab < bb ? ab : bb;
    *out = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
            static_cast<int>(bottom - top)};
    return out->width >= 1 && out->height >= 1;
}

int itlAllocateImage(ItlImage* image, int width, int height, int depth, int clear) {
    image->data = nullptr;
    image->width = width;
    image->height = height;
    image->depth = depth;
    image->imageSize = 0;
    if (width < 1 || height < 1 || depth < 1) return 0;
    const U64 size = static_cast<U64>(width) * height * depth;
    // The allocator resets the unit for a block it cannot serve.
    if (size > H_MEMORY_MAX_REQUEST) return 0;
    image->data = static_cast<unsigned char*>(H_MEMORY_pvMalloc(static_cast<U32>(size)));
    if (image->data == nullptr) return 0;
    image->imageSize = static_cast<unsigned int>(size);
    if (clear) std::memset(image->data, 0, size);
    return 1;
}

void itlDeallocateImage(ItlImage* image) {
    if (image->data != nullptr) H_MEMORY_vFree(image->data);
    image->data = nullptr;
    image->imageSize = 0;
}

int itlCheckRects(const ItlImage* src, const ItlImage* dst, ItlRect* s, ItlRect* d) {
    if (s->width < 1 || s->height < 1 || d->width < 1 || d->height < 1) return 0;
    if (!clip_axis(s->left, s->width, src->width, d->left, d->width)) return 0;
    if (!clip_axis(s->top, s->height, src->height, d->top, d->height)) return 0;
    if (!clip_axis(d->left, d->width, dst->width, s->left, s->width)) return 0;
    if (!clip_axis(d->top, d->height, dst->height, s->top, s->height)) return 0;
    return 1;
}

void itlCopyImage(const ItlImage* src, ItlImage* dst, const ItlRect* srcRect,
                  const ItlRect* dstRect, int method) {
    ItlRect s = srcRect ? *srcRect : ItlRect{0, 0, src->width, src->height};
    ItlRect d = dstRect ? *dstRect : ItlRect{0, 0, dst->width, dst->height};
    if (s.width == d.width && s.height == d.height) method = ITL_METHOD_PLAIN;
    const int key = itl_key(src->depth, dst->depth, method);
    for (const CopyEntry& e : kCopyKernels) {
        if (e.key == key) {
            e.kernel(src, dst, &s, &d);
            return;
        }
    }
}
