// Renderer state, matrix stacks, the vertex transform with clip codes, point
// projection and the inverse projection of screen rows and columns.
//
// The renderer's view vector of a world point (x, y on the ground, z height)
// is (x, -z, y).
#include "graphics/qv3d/qvDisplay.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"
#include "graphics/qv3d/ogles_shaders.h"

#include <cstring>

qvDisplay* g_CurDisplay;

namespace {

// Wrapping 64-bit arithmetic: sums of products may overflow for points far
// outside the view; the board wrapped silently, and so do we.
inline S64 wmul(S64 a, S64 b) {
    return static_cast<S64>(static_cast<U64>(a) * static_cast<U64>(b));
}
inline S64 wadd(S64 a, S64 b) {
    return static_cast<S64>(static_cast<U64>(a) + static_cast<U64>(b));
}
// 16.16 product in 64 bits.
inline S64 fmul64(S64 a, S64 b) {
    return wmul(a, b) >> 16;
}
// 16.16 product kept to 32 bits.
inline S32 fmul32(S32 a, S32 b) {
    return static_cast<S32>((static_cast<S64>(a) * b) >> 16);
}
inline S32 wadd32(S32 a, S32 b) {
    return static_cast<S32>(static_cast<U32>(a) + static_cast<U32>(b));
}
inline S32 wsub32(S32 a, S32 b) {
    return static_cast<S32>(static_cast<U32>(a) - static_cast<U32>(b));
}

struct Clip4 {
    S64 x, y, z, w;
};

Clip4 transform(const qvMatrix& M, S64 a, S64 b, S64 c) {
    Clip4 r;
    S64* out[4] = {&r.x, &r.y, &r.z, &r.w};
    for (int k = 0; k < 4; ++k)
        *out[k] = wadd(wadd(wadd(fmul64(a, M.m[0][k]), fmul64(b, M.m[1][k])), fmul64(c, M.m[2][k])),
                       M.m[3][k]);
    return r;
}

S32 clip_code(const Clip4& v) {
    if (v.w == 0) return QV_CLIP_W0;
    S32 c = 0;
    if (v.y < -v.w) c |= QV_CLIP_BOTTOM;
    if (v.y > v.w) c |= QV_CLIP_TOP;
    if (v.x < -v.w) c |= QV_CLIP_LEFT;
    if (v.x > v.w) c |= QV_CLIP_RIGHT;
    if (v.z < 0) c |= QV_CLIP_NEAR;
    if (v.z > v.w) c |= QV_CLIP_FAR;
    return c;
}

// 2^32 / w in 64 bits.
inline S64 inverse_w(S64 w) {
    return (S64{1} << 32) / w;
}

qvMatrix* top(qvDisplay* d) {
    if (d->MatrixMode == QV_MODELVIEW) return &d->ModelView[d->MVStackPtr];
    if (d->MatrixMode == QV_PROJECTION) return &d->Projection[d->ProjStackPtr];
    return nullptr;
}

void set_view(qvDisplay* d, S32 width, S32 height) {
    d->Width = width;
    d->Height = height;
    d->DispSize = width * height;
    d->RenderPitch = width * 2;
    d->ViewScaleX = width / 2;
    d->ViewScaleY = height / 2;
    d->ViewTransX = static_cast<S32>(static_cast<U32>(width / 2) << 16);
    d->ViewTransY = static_cast<S32>(static_cast<U32>(height / 2) << 16);
}

bool grow(qvDisplay* d, S32 n) {
    const U64 tBytes = static_cast<U64>(n) * sizeof(qvTVertex);
    const U64 sBytes = static_cast<U64>(n) * sizeof(qvVertex);
    if (tBytes > H_MEMORY_MAX_REQUEST || sBytes > H_MEMORY_MAX_REQUEST) {
        log_me("qvDisplay: %d vertices exceed the vertex buffers", static_cast<int>(n));
        return false;
    }
    // Buffers the caller handed over stay the caller's: only our own are
    // freed when a larger batch arrives.
    if (d->OwnsVertexBuffers) {
        H_MEMORY_vFree(d->TVerts);
        H_MEMORY_vFree(d->SVerts);
    }
    d->TVerts = static_cast<qvTVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(tBytes)));
    d->SVerts = static_cast<qvVertex*>(H_MEMORY_pvMalloc(static_cast<U32>(sBytes)));
    d->TVertCount = n;
    d->SVertCount = n;
    d->OwnsVertexBuffers = TRUE;
    return true;
}

} // namespace

// ---- state ----------------------------------------------------------------

void qvDisplay_Init(qvDisplay* d, S32 width, S32 height, U32* front, U32* back, void*) {
    qvDisplay_InitState(d, width, height, front, back);
    qvDisplay_StartGraphics(d);
}

void qvDisplay_InitState(qvDisplay* d, S32 width, S32 height, U32* front, U32* back) {
    std::memset(d, 0, sizeof *d);
    d->FrontBuffer = front;
    d->BackBuffer = back;
    d->RenderSurface = back;
    set_view(d, width, height);
    d->RenderMode = qvRM_FLAT;
}

BOOLEAN qvDisplay_StartGraphics(qvDisplay* d) {
    DD_LCD_vInitGraphicsLib();
    if (!DD_LCD_bGraphicsLibReady()) return FALSE;
    glViewport(0, 0, d->Width, d->Height);
    glEnable(GL_CULL_FACE);
    return TRUE;
}

void qvDisplay_Resize(qvDisplay* d, S32 width, S32 height) {
    set_view(d, width, height);
    if (DD_LCD_bGraphicsLibReady()) glViewport(0, 0, width, height);
}

void qvDisplay_SwapBuffers(qvDisplay* d) {
    U32* b = d->BackBuffer;
    d->BackBuffer = d->FrontBuffer;
    d->FrontBuffer = b;
    d->RenderSurface = d->BackBuffer;
}

void qvDisplay_SetVertexBuffers(qvDisplay* d, qvTVertex* tv, qvVertex* sv, S32 count) {
    qvDisplay_Release(d);
    d->TVerts = tv;
    d->SVerts = sv;
    d->TVertCount = count;
    d->SVertCount = count;
}

void qvDisplay_Release(qvDisplay* d) {
    if (d->OwnsVertexBuffers) {
        H_MEMORY_vFree(d->TVerts);
        H_MEMORY_vFree(d->SVerts);
    }
    d->TVerts = nullptr;
    d->SVerts = nullptr;
    d->TVertCount = d->SVertCount = 0;
    d->OwnsVertexBuffers = FALSE;
}

void qvDisplay_VertexPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p) {
    d->VertexSize = size;
    d->VertexType = type;
    d->VertexStride = stride;
    d->VertexArray = p;
}

void qvDisplay_ColorPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p) {
    d->ColorSize = size;
    d->ColorType = type;
    d->ColorStride = stride;
    d->ColorArray = p;
}

void qvDisplay_TexCoordPointer(qvDisplay* d, S32 size, S32 type, S32 stride, const S32* p) {
    d->TexCoordSize = size;
    d->TexCoordType = type;
    d->TexCoordStride = stride;
    d->TexCoordArray = p;
}

void qvDisplay_Enable(qvDisplay* d, U32 bits) {
    d->GeneralState |= bits;
}
void qvDisplay_Disable(qvDisplay* d, U32 bits) {
    d->GeneralState &= ~bits;
}
void qvDisplay_ClearColorx(qvDisplay*, S32, S32) {}
void qvDisplay_Rotatex(qvDisplay*, S32, S32, S32, S32) {}

// ---- matrices -------------------------------------------------------------

void qvDisplay_MatrixMode(qvDisplay* d, S32 mode) {
    d->MatrixMode = mode;
}

void qvDisplay_LoadMatrixx(qvDisplay* d, const qvMatrix* m) {
    if (qvMatrix* t = top(d)) *t = *m;
}

void qvDisplay_LoadIdentity(qvDisplay* d) {
    if (qvMatrix* t = top(d)) qvMatrix_Identity(t);
}

void qvDisplay_PushMatrix(qvDisplay* d) {
    if (d->MatrixMode == QV_MODELVIEW) {
        if (d->MVStackPtr <= QV_STACK_DEPTH - 3) {
            d->ModelView[d->MVStackPtr + 1] = d->ModelView[d->MVStackPtr];
            ++d->MVStackPtr;
        } else {
            d->Error = QV_ERR_MVStackOverflow;
        }
    } else if (d->MatrixMode == QV_PROJECTION) {
        if (d->ProjStackPtr <= QV_STACK_DEPTH - 3) {
            d->Projection[d->ProjStackPtr + 1] = d->Projection[d->ProjStackPtr];
            ++d->ProjStackPtr;
        } else {
            d->Error = QV_ERR_ProjStackOverflow;
        }
    }
}

void qvDisplay_PopMatrix(qvDisplay* d) {
    if (d->MatrixMode == QV_MODELVIEW) {
        if (d->MVStackPtr >= 1)
            --d->MVStackPtr;
        else
            d->Error = QV_ERR_MVStackUnderflow;
    } else if (d->MatrixMode == QV_PROJECTION) {
        if (d->ProjStackPtr >= 1)
            --d->ProjStackPtr;
        else
            d->Error = QV_ERR_ProjStackUnderflow;
    }
}

void qvDisplay_Translatex(qvDisplay* d, S32 x, S32 y, S32 z) {
    qvMatrix* t = top(d);
    if (!t) return;
    qvMatrix T, r;
    qvMatrix_Identity(&T);
    qvMatrix_Translatex(&T, x, y, z);
    qvMatrix_Multiply(&r, t, &T);
    *t = r;
}

void qvDisplay_Perspective(qvDisplay* d, float fov, float aspect, float znear, float zfar) {
    qvMatrix* t = top(d);
    if (!t) return;
    qvMatrix P, r;
    qvMatrix_SetFOV(&P, fov, aspect, znear, zfar);
    qvMatrix_Multiply(&r, t, &P);
    *t = r;
}

void qvDisplay_CombineMatrices(qvDisplay* d) {
    qvMatrix_Multiply(&d->Combine, &d->Projection[d->ProjStackPtr], &d->ModelView[d->MVStackPtr]);
}

// ---- transform ------------------------------------------------------------

BOOLEAN qvDisplay_ProcessVertices(qvDisplay* d, S32 first, S32 end) {
    const S32 n = end - first;
    if (n <= 0 || first < 0 || !d->VertexArray) return FALSE;
    if ((d->TVertCount < n || d->SVertCount < n) && !grow(d, n)) return FALSE;
    S32 clipAnd = 0x7F;
    for (S32 i = 0; i < n; ++i) {
        const S32* v = d->VertexArray + 3 * static_cast<ptrdiff_t>(first + i);
        S32 u = 0, tv = 0;
        if (d->TexCoordArray) {
            u = d->TexCoordArray[2 * static_cast<ptrdiff_t>(first + i)];
            tv = d->TexCoordArray[2 * static_cast<ptrdiff_t>(first + i) + 1];
        }
        const S64 height = d->RenderMode == qvRM_FULL ? -32 * static_cast<S64>(v[2]) : 0;
        const Clip4 c =
            transform(d->Combine, 32 * static_cast<S64>(v[0]), height, 32 * static_cast<S64>(v[1]));
        const S32 code = clip_code(c);
        const S32 vflip = wsub32(0xFFFF, tv);
        qvTVertex& t = d->TVerts[i];
        t.x = static_cast<S32>(c.x);
        t.y = static_cast<S32>(c.y);
        t.z = static_cast<S32>(c.z);
        t.w = static_cast<S32>(c.w);
        t.u = u;
        t.v = vflip;
        t.color = 0;
        t.clip = code;
        qvVertex& s = d->SVerts[i];
        s.u = u;
        s.v = vflip;
        s.color = 0;
        if (code == 0) {
            const S64 iw = inverse_w(c.w);
            s.w = static_cast<S32>(c.w);
            s.iw = static_cast<S32>(iw);
            s.x = static_cast<S32>(wadd(wmul(wmul(c.x, iw) >> 16, d->ViewScaleX), d->ViewTransX));
            s.y = static_cast<S32>(wadd(wmul(wmul(c.y, iw) >> 16, d->ViewScaleY), d->ViewTransY));
        } else {
            s.x = s.y = 0;
            s.w = static_cast<S32>(c.w);
            s.iw = 0;
        }
        clipAnd &= code;
    }
    return clipAnd == 0 ? TRUE : FALSE;
}

BOOLEAN qvDisplay_ProjectPoint(qvDisplay* d, S32 x, S32 y, S32 z, S32* sx, S32* sy) {
    const Clip4 c = transform(d->Combine, x, -static_cast<S64>(z), y);
    S64 cx = c.x, cy = c.y;
    if (c.w == 0) return FALSE;
    // A point outside the view lands on its border.
    if (cx < -c.w) cx = -c.w;
    if (cx > c.w) cx = c.w;
    if (cy < -c.w) cy = -c.w;
    if (cy > c.w) cy = c.w;
    const S64 iw = inverse_w(c.w);
    const S64 px = wadd(wmul(wmul(cx, iw) >> 16, d->ViewScaleX), d->ViewTransX);
    const S64 py = wadd(wmul(wmul(cy, iw) >> 16, d->ViewScaleY), d->ViewTransY);
    *sx = static_cast<S32>(wadd(px, 0x8000) >> 16);
    *sy = static_cast<S32>(wadd(py, 0x8000) >> 16);
    return TRUE;
}

BOOLEAN qvDisplay_ClipCheck(qvDisplay* d, S32 x, S32 y, S32 z, U32 mask) {
    const Clip4 c = transform(d->Combine, x, -static_cast<S64>(z), y);
    return (c.w != 0 && (static_cast<U32>(clip_code(c)) & mask) == 0) ? TRUE : FALSE;
}

void qvDisplay_CalcZ(qvDisplay* d, S32 row, S32 x, S32 y, S32* z) {
    if (d->ViewScaleY <= 0) {
        *z = 0;
        return;
    }
    const S32 g =
        wsub32(wsub32(wadd32(d->ViewScaleY, static_cast<S32>(static_cast<U32>(row) << 16)),
                      d->ViewTransY),
               1) /
        d->ViewScaleY;
    auto M = [&](int r, int c) { return static_cast<S32>(d->Combine.m[r][c]); };
    S32 num = M(3, 1);
    num = wadd32(num, fmul32(x, M(0, 1)));
    num = wsub32(num, fmul32(y, M(1, 1)));
    num = wsub32(num, fmul32(g, M(3, 3)));
    num = wsub32(num, fmul32(fmul32(x, g), M(0, 3)));
    num = wadd32(num, fmul32(fmul32(y, g), M(1, 3)));
    const S32 den = wsub32(fmul32(g, M(2, 3)), M(2, 1));
    // A row that never meets the ground gives 0.
    *z = den == 0 ? 0 : static_cast<S32>((static_cast<S64>(num) * 65536) / den);
}

void qvDisplay_CalcX(qvDisplay* d, S32 column, S32* x, S32 y, S32 z) {
    if (d->ViewScaleX <= 0) {
        *x = 0;
        return;
    }
    const S32 h =
        wsub32(wsub32(wadd32(d->ViewScaleX, static_cast<S32>(static_cast<U32>(column) << 16)),
                      d->ViewTransX),
               1) /
        d->ViewScaleX;
    auto M = [&](int r, int c) { return static_cast<S32>(d->Combine.m[r][c]); };
    S32 num = M(3, 0);
    num = wsub32(num, fmul32(y, M(1, 0)));
    num = wadd32(num, fmul32(z, M(2, 0)));
    num = wsub32(num, fmul32(h, M(3, 3)));
    num = wadd32(num, fmul32(fmul32(h, y), M(1, 3)));
    num = wsub32(num, fmul32(fmul32(h, z), M(2, 3)));
    const S32 den = wsub32(fmul32(h, M(0, 3)), M(0, 0));
    *x = den == 0 ? 0 : static_cast<S32>((static_cast<S64>(num) * 65536) / den);
}
