#include "graphics/graphics.h"

#include "core/runtime/h_memory.h"

#include <cstdint>
#include <cstring>

namespace {

void set_header(BITMAP* b, U32 w, U32 h) {
    b->pixels_wide = static_cast<S32>(w);
    b->pixels_high = static_cast<S32>(h);
    b->pixels_wide_full_screen = static_cast<S32>(w);
    b->pixels_high_full_screen = static_cast<S32>(h);
    b->__u32PixelWidthOfBuffer = (w + 1) & ~1u;
    b->__u32PixelHeightOfBuffer = (h + 1) & ~1u;
    b->s32ClipLeft = b->s32ClipLeft_full_screen = 0;
    b->s32ClipBottom = b->s32ClipBottom_full_screen = 0;
    b->s32ClipRight = b->s32ClipRight_full_screen = static_cast<S32>(w) - 1;
    b->s32ClipTop = b->s32ClipTop_full_screen = static_cast<S32>(h) - 1;
}

// The block address sits in the word before the pixels, so the release
// functions can give the block back.
void allocate_buffer(BITMAP* b) {
    const U64 bytes =
        static_cast<U64>(b->__u32PixelWidthOfBuffer) * b->__u32PixelHeightOfBuffer * 2 + 7 +
        sizeof(void*);
    b->pBuffer = nullptr;
    if (bytes > H_MEMORY_MAX_REQUEST) return;
    void* block = H_MEMORY_pvMalloc(static_cast<U32>(bytes));
    if (block == nullptr) return;
    // A pointer is 8 bytes here, so the pixels start past a pointer-sized slot.
    const uintptr_t base = reinterpret_cast<uintptr_t>(block) + sizeof(void*) + 3;
    auto* pixels = reinterpret_cast<U32*>(base & ~uintptr_t{3});
    std::memcpy(reinterpret_cast<char*>(pixels) - sizeof(void*), &block, sizeof(void*));
    b->pBuffer = pixels;
}

void free_buffer(BITMAP* b) {
    if (b->pBuffer == nullptr) return;
    void* block;
    std::memcpy(&block, reinterpret_cast<char*>(b->pBuffer) - sizeof(void*), sizeof(void*));
    H_MEMORY_vFree(block);
    b->pBuffer = nullptr;
}

} // namespace

BITMAP* G_BUFFERS_pCreateBitmap(U32 u32Width, U32 u32Height, BITMAP* pBitmap,
                                const U32* pu32Buffer) {
    if (pBitmap == nullptr) pBitmap = static_cast<BITMAP*>(H_MEMORY_pvMalloc(sizeof(BITMAP)));
    set_header(pBitmap, u32Width, u32Height);
    if (pu32Buffer != nullptr) {
        pBitmap->pBuffer = const_cast<U32*>(pu32Buffer);
        return pBitmap;
    }
    allocate_buffer(pBitmap);
    return pBitmap;
}

BITMAP* G_BUFFERS_pCreateFullScreenBitmap(void) {
    return G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, nullptr, nullptr);
}

BITMAP* G_BUFFERS_pCreateFullScreenBitmapHeader(void) {
    auto* b = static_cast<BITMAP*>(H_MEMORY_pvMalloc(sizeof(BITMAP)));
    set_header(b, G_SCREEN_WIDTH, G_SCREEN_HEIGHT);
    b->pBuffer = nullptr;
    return b;
}

void G_BUFFERS_vFreeBitmap(BITMAP* pBitmap) {
    if (pBitmap == nullptr) return;
    free_buffer(pBitmap);
    H_MEMORY_vFree(pBitmap);
}

void G_BUFFERS_vFreeFullScreenBitmap(BITMAP* pBitmap) {
    G_BUFFERS_vFreeBitmap(pBitmap);
}

void G_BUFFERS_vFreeFullScreenBitmapHeader(BITMAP* pBitmap) {
    H_MEMORY_vFree(pBitmap);
}
