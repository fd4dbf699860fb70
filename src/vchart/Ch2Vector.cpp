// Coordinate blocks: block pointers, the step codes and the resumable
// vector reader that turns them into buffers of view-pixel points.
#include "vchart/Gp2Chart.h"
#include "vchart/ch2_internal.h"

#include <algorithm>
#include <array>

namespace {

constexpr SINT kScalings = CH2_MAX_VECTOR_SCALING + 1;
constexpr UCHAR kEndOfBlock = 0x00;
constexpr UCHAR kAbsolute = 0x88;
constexpr UCHAR kMedium = 0x89;

// A nibble's step: 0..7 as they are, 9..15 as -7..-1; 8 marks a form with a
// following byte and is no step.
constexpr SINT nibble_step(SINT n) {
    return n == 8 ? 0 : n < 8 ? n : n - 16;
}

// Quotient truncated toward zero and remainder of a step at a scaling.
struct SPLIT {
    SCHAR q, r;
};

constexpr SPLIT split(SINT v, SINT s) {
    const SINT q = v / (1 << s);
    return {static_cast<SCHAR>(q), static_cast<SCHAR>(v - q * (1 << s))};
}

struct SHORT_ENTRY {
    SPLIT x, y;
};

struct TABLES {
    std::array<std::array<SHORT_ENTRY, 256>, kScalings> glShortTab{};
    std::array<std::array<SPLIT, 256>, kScalings> glMediumTab{};
    constexpr TABLES() {
        for (SINT s = 0; s < kScalings; ++s)
            for (SINT c = 0; c < 256; ++c) {
                glShortTab[s][c] = {split(nibble_step(c >> 4), s), split(nibble_step(c & 15), s)};
                glMediumTab[s][c] = split(static_cast<SCHAR>(c), s);
            }
    }
};

constexpr TABLES kTables{};

SINT wrap_int(S64 v) {
    return static_cast<SINT>(std::clamp<S64>(v, INT32_MIN, INT32_MAX));
}

void append(MAPDATA2* d, const VECTORCONTEXT2* v) {
    d->iBuf[d->iCount] = v->iAbsoluteX;
    d->iBuf[d->iCount + 1] = v->iAbsoluteY;
    d->iCount += 2;
}

void place(VECTORCONTEXT2* v, const CHARTVIEW2* view, UINT32 x, UINT32 y) {
    const S64 rx = ch2_from_view_origin(x, view->ulViewOrigX),
              ry = ch2_from_view_origin(y, view->ulViewOrigY);
    if (view->iScaling >= 0) {
        const SINT s = view->iScaling;
        v->iAbsoluteX = wrap_int(rx >> s);
        v->iAbsoluteY = wrap_int(ry >> s);
        v->iRemdX = static_cast<SINT>(rx & ((S64{1} << s) - 1));
        v->iRemdY = static_cast<SINT>(ry & ((S64{1} << s) - 1));
    } else {
        const SINT k = std::min(-view->iScaling, 31);
        v->iAbsoluteX = wrap_int(rx * (S64{1} << k));
        v->iAbsoluteY = wrap_int(ry * (S64{1} << k));
        v->iRemdX = v->iRemdY = 0;
    }
}

// The step bytes of a block, taken from the card a cache block's run at a
// time rather than through one locked read each. Address is brought up to
// the bytes used before each card read and when the reader goes (also when
// a failed read unwinds it), so it stands where reading byte by byte leaves
// it: when the buffer fills, and on a failed read, which throws from the
// same byte.
class STEP_BYTES {
  public:
    explicit STEP_BYTES(CHARTCONTEXT2* c) : c_(c) {}
    ~STEP_BYTES() { sync(); }
    STEP_BYTES(const STEP_BYTES&) = delete;
    STEP_BYTES& operator=(const STEP_BYTES&) = delete;
    UCHAR byte() {
        if (at_ == len_) {
            sync();
            at_ = len_ = 0;
            len_ = ch2_PeekRun(run_, sizeof(run_), c_);
        }
        ++used_;
        return run_[at_++];
    }
    // A word that straddles the run's end is read as one, as it always was:
    // a failure then leaves Address where a word read leaves it.
    UINT32 word() {
        if (len_ - at_ < 2) {
            sync();
            at_ = len_ = 0;
            return static_cast<UINT32>(ch2_ReadWord(c_));
        }
        const UINT32 lo = run_[at_], hi = run_[at_ + 1];
        at_ += 2;
        used_ += 2;
        return lo | (hi << 8);
    }

  private:
    void sync() {
        c_->Address += used_;
        used_ = 0;
    }
    CHARTCONTEXT2* c_;
    UINT32 used_ = 0; // bytes used that Address does not count yet
    SINT at_ = 0, len_ = 0;
    UCHAR run_[512];
};

// The two splits of a step code at a scaling, reading its following bytes.
void step_of(STEP_BYTES* c, UCHAR code, SINT s, SPLIT* x, SPLIT* y) {
    const auto& shorts = kTables.glShortTab[s];
    const auto& mediums = kTables.glMediumTab[s];
    if (code == kMedium) {
        *x = mediums[c->byte()];
        *y = mediums[c->byte()];
    } else if ((code & 0xF0) == 0x80) {
        *x = mediums[c->byte()];
        *y = shorts[code].y;
    } else if ((code & 0x0F) == 0x08) {
        *x = shorts[code].x;
        *y = mediums[c->byte()];
    } else {
        *x = shorts[code].x;
        *y = shorts[code].y;
    }
}

enum class CODE { End, Absolute, Step };

// Reads one step code: the block's end (remainders reset), an absolute
// position (the point placed), or a relative step (its splits at scaling s).
CODE next_code(STEP_BYTES* c, const CHARTVIEW2* view, VECTORCONTEXT2* v, SINT s, SPLIT* x,
               SPLIT* y) {
    const UCHAR code = c->byte();
    if (code == kEndOfBlock) {
        v->iRemdX = v->iRemdY = 0;
        return CODE::End;
    }
    if (code == kAbsolute) {
        const UINT32 ax = c->word();
        const UINT32 ay = c->word();
        place(v, view, ax, ay);
        return CODE::Absolute;
    }
    step_of(c, code, s, x, y);
    return CODE::Step;
}

// The forms of the step codes: which half of a step follows as a byte of
// its own, and the two codes that are no step.
constexpr UCHAR kXByte = 1, kYByte = 2, kEndKind = 4, kAbsoluteKind = 8;
constexpr std::array<UCHAR, 256> kKinds = [] {
    std::array<UCHAR, 256> k{};
    for (SINT c = 0; c < 256; ++c) {
        if ((c & 0xF0) == 0x80) k[c] |= kXByte;
        if ((c & 0x0F) == 0x08) k[c] |= kYByte;
    }
    k[kMedium] = kXByte | kYByte;
    k[kEndOfBlock] = kEndKind;
    k[kAbsolute] = kAbsoluteKind;
    return k;
}();

// Adds a split's remainder to the running one, carrying whole view pixels,
// without a branch: the running remainder stays in [0, 2^s) and a split's
// remainder lies in (-2^s, 2^s), so the sum's whole pixels are its
// arithmetic shift (-1, 0 or 1) and its low bits the new remainder.
SINT carry_pixels(SINT* running, SPLIT v, SINT s) {
    const SINT sum = *running + v.r;
    *running = sum & ((1 << s) - 1);
    return v.q + (sum >> s);
}

// The walk's point, remainders and buffer count, held in locals while the
// steps are read (a store into the buffer could be a store into the
// vector's fields, for all the compiler knows) and put back when the walk
// stops, also when a failed read unwinds it.
struct WALK {
    WALK(VECTORCONTEXT2* v, MAPDATA2* d) : v_(v), d_(d), buf(d->iBuf), count(d->iCount) { load(); }
    ~WALK() {
        v_->iAbsoluteX = x;
        v_->iAbsoluteY = y;
        v_->iRemdX = rx;
        v_->iRemdY = ry;
        d_->iCount = count;
    }
    WALK(const WALK&) = delete;
    WALK& operator=(const WALK&) = delete;
    void load() {
        x = v_->iAbsoluteX;
        y = v_->iAbsoluteY;
        rx = v_->iRemdX;
        ry = v_->iRemdY;
    }
    VECTORCONTEXT2* v_;
    MAPDATA2* d_;
    SINT* buf;
    SINT count;
    SINT x = 0, y = 0, rx = 0, ry = 0;
};

ERRORCODE start_block(CHARTCONTEXT2* c, const CHARTVIEW2* view, VECTORCONTEXT2* v, MAPDATA2* d) {
    SetRecordReadingType(c, 3);
    const UINT32 pointer = ch2_ReadLong(c);
    v->ulCurrentAddressOfSpatialData = pointer & CH2_COORDS_ADDRESS;
    v->bIsHiddenLine = (pointer & CH2_COORDS_HIDDEN) != 0 ? TRUE : FALSE;
    v->ulAddressOfNextCOORDS = c->Address;
    SetRecordPointer(c, v->ulCurrentAddressOfSpatialData);
    SetRecordReadingType(c, 4);
    const UINT32 x0 = static_cast<UINT32>(ch2_ReadWord(c));
    const UINT32 y0 = static_cast<UINT32>(ch2_ReadWord(c));
    place(v, view, x0, y0);
    d->iCount = 0;
    append(d, v);
    return view->iScaling >= 0 ? ch2_ScaleVector(c, view, v, d) : ch2_OverzoomVector(c, view, v, d);
}

// After a block or a full buffer: the state and the result.
ERRORCODE finish(MAPCONTEXT2* map, LAYERCONTEXT2* layer, VECTORCONTEXT2* v, ERRORCODE decoded) {
    CHARTCONTEXT2* c = &map->sRecordContext.sChartContext;
    if (decoded == CH2_WARN_BUFFER_FULL) {
        layer->usCurrentState = LAYERSTATE_BUFFER_FULL2;
        v->uiCurrentMemoryLocation = c->Address;
        return CH2_WARN_BUFFER_FULL;
    }
    v->ulCOORDSPointerCounter += 1;
    if (v->ulCOORDSPointerCounter >= v->ulNumberOfPointerInTheCOORDS) {
        layer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
        return GP_OK;
    }
    layer->usCurrentState = LAYERSTATE_BUFFER_RETURNED2;
    SetRecordPointer(c, v->ulAddressOfNextCOORDS);
    SetRecordReadingType(c, 3);
    return (ch2_ReadLong(c) & CH2_COORDS_NEW_LINE) != 0 ? GP_OK : CH2_WARN_LINE_CONTINUES;
}

ERRORCODE get_vector(MAPCONTEXT2* map, LAYERCONTEXT2* layer, FEATURECONTEXT2* f, VECTORCONTEXT2* v,
                     MAPDATA2* d, bool second_list) {
    RECORDCONTEXT2* rc = &map->sRecordContext;
    CHARTCONTEXT2* c = &rc->sChartContext;
    const CHARTVIEW2* view = &map->sChartView;
    d->iCount = 0;
    const bool decoding = layer->usCurrentState == LAYERSTATE_RETRIVED_FEATURE2 ||
                          layer->usCurrentState == LAYERSTATE_BUFFER_RETURNED2 ||
                          layer->usCurrentState == LAYERSTATE_BUFFER_FULL2;
    if (!decoding) return GP_OK;
    // The step tables end at scaling 6; a larger one has nothing to read
    // them by, so the feature's geometry ends unread.
    if (view->iScaling > CH2_MAX_VECTOR_SCALING) {
        layer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
        return CH2_WARN_SCALE_TOO_LARGE;
    }
    switch (layer->usCurrentState) {
    case LAYERSTATE_RETRIVED_FEATURE2: {
        SetRecordContext(c, map->sMapHeader.iChartDeviceId, f->ulVectorOrRelationDataAddress);
        UINT32 n = ch2_ReadNumberOfLineSegments(rc);
        if (second_list) {
            MoveRecordPointer(c, static_cast<SLONG>(n * 4u));
            n = ch2_ReadNumberOfLineSegments(rc);
        }
        v->ulNumberOfPointerInTheCOORDS = n;
        v->ulCOORDSPointerCounter = 0;
        if (n == 0) {
            layer->usCurrentState = LAYERSTATE_ENDOF_RECORD2;
            return GP_OK;
        }
        return ch2_InterpretCOORDData(map, layer, v, d);
    }
    case LAYERSTATE_BUFFER_RETURNED2:
        SetRecordContext(c, map->sMapHeader.iChartDeviceId, v->ulAddressOfNextCOORDS);
        return ch2_InterpretCOORDData(map, layer, v, d);
    default: {
        SetRecordContext(c, map->sMapHeader.iChartDeviceId, v->uiCurrentMemoryLocation);
        SetRecordReadingType(c, 4);
        append(d, v);
        const ERRORCODE r = view->iScaling >= 0 ? ch2_ScaleVector(c, view, v, d)
                                                : ch2_OverzoomVector(c, view, v, d);
        return finish(map, layer, v, r);
    }
    }
}

} // namespace

ERRORCODE ch2_InterpretCOORDData(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, VECTORCONTEXT2* pVector,
                                 MAPDATA2* pData) {
    const ERRORCODE r =
        start_block(&pMap->sRecordContext.sChartContext, &pMap->sChartView, pVector, pData);
    return finish(pMap, pLayer, pVector, r);
}

ERRORCODE ch2_GetVector(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer, FEATURECONTEXT2* pFeature,
                        VECTORCONTEXT2* pVector, MAPDATA2* pData) {
    return get_vector(pMap, pLayer, pFeature, pVector, pData, false);
}

ERRORCODE ch2_GetVectorForBridge(MAPCONTEXT2* pMap, LAYERCONTEXT2* pLayer,
                                 FEATURECONTEXT2* pFeature, VECTORCONTEXT2* pVector,
                                 MAPDATA2* pData) {
    return get_vector(pMap, pLayer, pFeature, pVector, pData, true);
}

ERRORCODE ch2_ScaleVector(CHARTCONTEXT2* pCursor, const CHARTVIEW2* pView, VECTORCONTEXT2* pVector,
                          MAPDATA2* pData) {
    const SINT s = std::clamp(pView->iScaling, 0, CH2_MAX_VECTOR_SCALING);
    const auto& shorts = kTables.glShortTab[s];
    const auto& mediums = kTables.glMediumTab[s];
    STEP_BYTES bytes(pCursor);
    WALK w(pVector, pData);
    for (;;) {
        const UCHAR code = bytes.byte();
        const UCHAR kind = kKinds[code];
        if (kind == kEndKind) {
            w.rx = w.ry = 0;
            return GP_OK;
        }
        if (kind == kAbsoluteKind) {
            const UINT32 ax = bytes.word();
            const UINT32 ay = bytes.word();
            place(pVector, pView, ax, ay);
            w.load();
        } else {
            const SPLIT x = (kind & kXByte) ? mediums[bytes.byte()] : shorts[code].x;
            const SPLIT y = (kind & kYByte) ? mediums[bytes.byte()] : shorts[code].y;
            const SINT qx = carry_pixels(&w.rx, x, s);
            const SINT qy = carry_pixels(&w.ry, y, s);
            // A step within the same view pixel adds no point.
            if (qx == 0 && qy == 0) continue;
            w.x = wrap_int(static_cast<S64>(w.x) + qx);
            w.y = wrap_int(static_cast<S64>(w.y) + qy);
        }
        w.buf[w.count] = w.x;
        w.buf[w.count + 1] = w.y;
        w.count += 2;
        if (w.count >= CH2_MAPDATA_VALUES) return CH2_WARN_BUFFER_FULL;
    }
}

ERRORCODE ch2_OverzoomVector(CHARTCONTEXT2* pCursor, const CHARTVIEW2* pView,
                             VECTORCONTEXT2* pVector, MAPDATA2* pData) {
    const S64 k = S64{1} << std::clamp(-pView->iScaling, 0, 31);
    VECTORCONTEXT2& v = *pVector;
    STEP_BYTES bytes(pCursor);
    for (;;) {
        SPLIT x{}, y{};
        const CODE code = next_code(&bytes, pView, &v, 0, &x, &y);
        if (code == CODE::End) return GP_OK;
        if (code == CODE::Step) {
            v.iAbsoluteX = wrap_int(static_cast<S64>(v.iAbsoluteX) + x.q * k);
            v.iAbsoluteY = wrap_int(static_cast<S64>(v.iAbsoluteY) + y.q * k);
        }
        append(pData, &v);
        if (pData->iCount >= CH2_MAPDATA_VALUES) return CH2_WARN_BUFFER_FULL;
    }
}
