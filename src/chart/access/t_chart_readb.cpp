// Chart-file reads for port services and tides.
#include "chart/access/t_chart_readb.h"

#include "chart/access/u_chart_cache.h"

#include <cstring>

namespace {

// The cache's own context for one file read; its advanced address goes back
// to the caller's context, also when the read fails part way.
class FILE_READ {
  public:
    explicit FILE_READ(CHART_CONTEXT* ctx) : ctx_(ctx), ctx2_{ctx->ChartId, ctx->Address, 5} {}
    ~FILE_READ() { ctx_->Address = ctx2_.Address; }
    FILE_READ(const FILE_READ&) = delete;
    FILE_READ& operator=(const FILE_READ&) = delete;
    CHARTCONTEXT2* operator->() { return &ctx2_; }
    CHARTCONTEXT2* get() { return &ctx2_; }

  private:
    CHART_CONTEXT* ctx_;
    CHARTCONTEXT2 ctx2_; // reading type 5: the accessors read every type alike
};

U32 u32le(const UCHAR* p) {
    return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
           (static_cast<U32>(p[3]) << 24);
}

FLOAT no_value() {
    FLOAT v;
    std::memset(&v, 0xFF, sizeof v);
    return v;
}

} // namespace

// ------------------------------------------------------------- file reads

SINT ch_ReadByte(CHART_CONTEXT* ChartContext) {
    FILE_READ r(ChartContext);
    return ch2_ReadByte(r.get());
}

SINT ch_ReadWord(CHART_CONTEXT* ChartContext) {
    FILE_READ r(ChartContext);
    return ch2_ReadWord(r.get());
}

UINT32 ch_GetChUDblWord(CHART_CONTEXT* pChCtx) {
    FILE_READ r(pChCtx);
    return ch2_ReadLong(r.get());
}

SLONG ch_GetChSDblWord(CHART_CONTEXT* pChCtx) {
    FILE_READ r(pChCtx);
    return static_cast<SLONG>(ch2_ReadLong(r.get()));
}

void ch_ReadBlock(CHART_CONTEXT* ChartContext, UINT NumberOfBytes, UCHAR* Buffer) {
    FILE_READ r(ChartContext);
    ch2_ReadBlock(Buffer, static_cast<SINT>(NumberOfBytes), r.get());
}

// ----------------------------------------------------------- memory reads

SINT ch_ReadByteCache(const UCHAR** ppUChar) {
    const SINT v = static_cast<S8>((*ppUChar)[0]);
    *ppUChar += 1;
    return v;
}

SINT ch_ReadWordCache(const UCHAR** ppUChar) {
    const UCHAR* p = *ppUChar;
    *ppUChar += 2;
    return static_cast<S16>(static_cast<U16>(p[0] | (p[1] << 8)));
}

UINT32 ch_GetChUDblWordCache(const UCHAR** ppUChar) {
    const U32 v = u32le(*ppUChar);
    *ppUChar += 4;
    return v;
}

SLONG ch_GetChSDblWordCache(const UCHAR** ppUChar) {
    return static_cast<SLONG>(ch_GetChUDblWordCache(ppUChar));
}

FLOAT ch_ReadFloatCache(const UCHAR** ppUChar) {
    const UCHAR* b = *ppUChar;
    *ppUChar += 4;
    const S32 e = (b[3] & 0x7F) * 2 + (b[2] >> 7);
    const U32 m = (b[2] & 0x7Fu) * 65536u + b[1] * 256u + b[0];
    const bool negative = (b[3] & 0x80) != 0;
    const S32 d = e > 126 ? e - 127 : 127 - e;
    if (d > 32) return e == 0 ? 0.0 : no_value();
    if (d == 32) return no_value(); // e is 95 or 159 here, never 0
    const FLOAT power = static_cast<FLOAT>(1ull << d);
    const FLOAT scale = e > 126 ? power : 1.0 / power;
    const FLOAT v = scale * (1.0 + m * 1.1920928955078125e-07);
    return negative ? -v : v;
}
