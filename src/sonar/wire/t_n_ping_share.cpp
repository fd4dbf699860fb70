// The payload types of the sonar service. The four small ones are plain
// structures for the standard serializer; the ping descriptor has its own
// operations, since its samples hang off a pointer beside their count and
// its in-memory layout is not what goes on the wire.
#include "sonar/wire/t_n_ping_share.h"

#include "core/runtime/byte_cursor.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_utils.h"

#include <bit>
#include <cstring>
#include <span>

namespace {

const G_DATA_TYPE* const DT_SONAR_REQUEST_DATA_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_CONTROL_CHANGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                            &DT_UNSIGNED32, nullptr};
const G_DATA_TYPE* const DT_SONAR_PING_DEPTH_MEMBER_LIST[] = {&DT_FLOAT, &DT_FLOAT, nullptr};
const G_DATA_TYPE* const DT_SONAR_TRANSDUCER_CHANGE_MEMBER_LIST[] = {&DT_UNSIGNED32, &DT_UNSIGNED32,
                                                                     nullptr};

constexpr U32 kStructVersion = 1;
// The descriptor's wire form without its samples: version word, four bytes,
// the sample count, then the fixed fields (the location led by its own
// version word).
constexpr int kPingFixedBytes =
    4 + 4 + 4 + 1 + 4 + 2 + 2 + (4 + 1 + 4 + 4) + 4 + 4 + 1 + 1 + 1 + 4 + 4 + 1 + 4 + 1 + 4;

int ping_length(void* pv, const G_DATA_TYPE*) {
    if (pv == nullptr) return DT_ERR_FORMAT;
    const auto* d = static_cast<const PING_DESCRIPTOR*>(pv);
    const U32 n = d->pu8RawSonarData != nullptr ? d->u32NumberOfSamples : 0;
    if (n > PING_MAX_SAMPLES) return DT_ERR_FORMAT;
    return kPingFixedBytes + static_cast<int>(n);
}

void write_ping(ByteWriter& w, const PING_DESCRIPTOR* d, U32 n) {
    w.u32le(kStructVersion);
    w.u8(d->Beam);
    w.u8(d->u8AdcChannel);
    w.u8(d->u8TransmitCycles);
    w.u8(d->u8TransmitPower);
    w.u32le(n); // the samples, counted
    if (n > 0) w.write(d->pu8RawSonarData, n);
    w.u8(d->bSimulated ? 1 : 0);
    w.u32le(d->u32SamplePeriodMicroSeconds);
    w.u16le(d->u16MilliSecondsBetweenPings);
    w.u16le(d->u16MilliSecondsBeforeNextPing);
    w.u32le(kStructVersion); // Location
    w.u8(d->Location.bPositionValid ? 1 : 0);
    w.u32le(static_cast<U32>(d->Location.s32LongitudeMM));
    w.u32le(static_cast<U32>(d->Location.s32LatitudeMM));
    w.u32le(std::bit_cast<U32>(d->fDepthMetres));
    w.u32le(std::bit_cast<U32>(d->fDepthOffsetFeet));
    w.u8(d->u8NoiseLevel);
    w.u8(d->u8PeakNoiseLevel);
    w.u8(d->u8Transducer);
    w.u32le(d->u32TransmitFrequencyHertz);
    w.u32le(d->u32TimeStampMilliSeconds);
    w.u8(d->u8BandwidthControl);
    w.u32le(d->u32PingIndex);
    w.u8(d->bReversePing ? 1 : 0);
    w.u32le(d->u32PPIPositionInfo);
}

int ping_serialize(void* pv, void** ppvSerialized, int* pnRemaining, int* pnSize,
                   const G_DATA_TYPE* t) {
    if (pv == nullptr || ppvSerialized == nullptr || pnRemaining == nullptr || pnSize == nullptr)
        return DT_ERR_FORMAT;
    const int length = ping_length(pv, t);
    if (length < 0) return length;
    bool allocated = false;
    if (*ppvSerialized == nullptr) {
        *ppvSerialized = H_MEMORY_pvMalloc(static_cast<U32>(length));
        *pnRemaining = length;
        *pnSize = 0;
        allocated = true;
    }
    if (*pnRemaining < length) {
        if (allocated) {
            H_MEMORY_vFree(*ppvSerialized);
            *ppvSerialized = nullptr;
        }
        return DT_ERR_NO_ROOM;
    }
    const auto* d = static_cast<const PING_DESCRIPTOR*>(pv);
    ByteWriter w(*ppvSerialized, static_cast<size_t>(length));
    write_ping(w, d, static_cast<U32>(length - kPingFixedBytes));
    *pnRemaining -= length;
    *pnSize += length;
    return length;
}

int ping_deallocate(void* pv, BOOLEAN bTypeAllocated, const G_DATA_TYPE*) {
    if (pv == nullptr) return 0;
    auto* d = static_cast<PING_DESCRIPTOR*>(pv);
    H_MEMORY_vFree(d->pu8RawSonarData);
    d->pu8RawSonarData = nullptr;
    if (bTypeAllocated) H_MEMORY_vFree(d);
    return 0;
}

int ping_deserialize(void** ppv, void* pvSerialized, int* pnRemaining, int* pnSize,
                     const G_DATA_TYPE*) {
    if (ppv == nullptr || pnRemaining == nullptr || pnSize == nullptr || *pnRemaining < 0)
        return DT_ERR_FORMAT;
    ByteReader r(pvSerialized, static_cast<size_t>(*pnRemaining));
    const U32 version = r.u32le();
    PING_DESCRIPTOR d = {};
    d.Beam = r.u8();
    d.u8AdcChannel = r.u8();
    d.u8TransmitCycles = r.u8();
    d.u8TransmitPower = r.u8();
    const U32 n = r.u32le(); // u32NumberOfSamples
    if (!r.ok()) return DT_ERR_NO_ROOM;
    if (version != kStructVersion) return DT_ERR_VERSION;
    // The count is checked before anything is allocated for it.
    if (n > PING_MAX_SAMPLES) return DT_ERR_ALLOC;
    if (n > r.remaining()) return DT_ERR_NO_ROOM;
    const std::span<const U8> samples = r.span(n);
    d.u32NumberOfSamples = n;
    d.bSimulated = r.u8() != 0 ? TRUE : FALSE;
    d.u32SamplePeriodMicroSeconds = r.u32le();
    d.u16MilliSecondsBetweenPings = r.u16le();
    d.u16MilliSecondsBeforeNextPing = r.u16le();
    const U32 locationVersion = r.u32le();
    d.Location.bPositionValid = r.u8() != 0 ? TRUE : FALSE;
    d.Location.s32LongitudeMM = static_cast<S32>(r.u32le());
    d.Location.s32LatitudeMM = static_cast<S32>(r.u32le());
    d.fDepthMetres = std::bit_cast<F32>(r.u32le());
    d.fDepthOffsetFeet = std::bit_cast<F32>(r.u32le());
    d.u8NoiseLevel = r.u8();
    d.u8PeakNoiseLevel = r.u8();
    d.u8Transducer = r.u8();
    d.u32TransmitFrequencyHertz = r.u32le();
    d.u32TimeStampMilliSeconds = r.u32le();
    d.u8BandwidthControl = r.u8();
    d.u32PingIndex = r.u32le();
    d.bReversePing = r.u8() != 0 ? TRUE : FALSE;
    d.u32PPIPositionInfo = r.u32le();
    if (!r.ok()) return DT_ERR_NO_ROOM;
    if (locationVersion != kStructVersion) return DT_ERR_VERSION;

    auto* out = static_cast<PING_DESCRIPTOR*>(*ppv);
    const bool allocated = out == nullptr;
    if (allocated) {
        out = static_cast<PING_DESCRIPTOR*>(H_MEMORY_pvMallocNoWait(sizeof(PING_DESCRIPTOR)));
        if (out == nullptr) return DT_ERR_ALLOC;
    }
    if (n > 0) {
        d.pu8RawSonarData = static_cast<U8*>(H_MEMORY_pvMallocNoWait(n));
        if (d.pu8RawSonarData == nullptr) {
            if (allocated) H_MEMORY_vFree(out);
            return DT_ERR_ALLOC;
        }
        std::memcpy(d.pu8RawSonarData, samples.data(), n);
    }
    *out = d;
    *ppv = out;
    const int used = static_cast<int>(r.pos());
    *pnRemaining -= used;
    *pnSize += used;
    return used;
}

int ping_alignment(ALIGN_TYPE, const G_DATA_TYPE*) {
    return alignof(PING_DESCRIPTOR);
}

} // namespace

const G_DATA_TYPE DT_SONAR_REQUEST_DATA = {"DT_SONAR_REQUEST_DATA",
                                           G_DF_STRUCT,
                                           G_DU_NONE,
                                           1,
                                           nullptr,
                                           nullptr,
                                           static_cast<int>(sizeof(sonarRequestDataType)),
                                           4,
                                           DATATYPE_STANDARD_OPS,
                                           nullptr,
                                           DT_SONAR_REQUEST_DATA_MEMBER_LIST};
const G_DATA_TYPE DT_CONTROL_CHANGE = {"DT_CONTROL_CHANGE",
                                       G_DF_STRUCT,
                                       G_DU_NONE,
                                       1,
                                       nullptr,
                                       nullptr,
                                       static_cast<int>(sizeof(controlChangeType)),
                                       4,
                                       DATATYPE_STANDARD_OPS,
                                       nullptr,
                                       DT_CONTROL_CHANGE_MEMBER_LIST};
const G_DATA_TYPE DT_SONAR_PING_DEPTH = {"DT_SONAR_PING_DEPTH",
                                         G_DF_STRUCT,
                                         G_DU_NONE,
                                         1,
                                         nullptr,
                                         nullptr,
                                         static_cast<int>(sizeof(sonarPingDepthType)),
                                         4,
                                         DATATYPE_STANDARD_OPS,
                                         nullptr,
                                         DT_SONAR_PING_DEPTH_MEMBER_LIST};
const G_DATA_TYPE DT_SONAR_TRANSDUCER_CHANGE = {"DT_SONAR_TRANSDUCER_CHANGE",
                                                G_DF_STRUCT,
                                                G_DU_NONE,
                                                1,
                                                nullptr,
                                                nullptr,
                                                static_cast<int>(sizeof(sonarTransducerChangeType)),
                                                4,
                                                DATATYPE_STANDARD_OPS,
                                                nullptr,
                                                DT_SONAR_TRANSDUCER_CHANGE_MEMBER_LIST};
const G_DATA_TYPE DT_PING_DESCRIPTOR = {"DT_PING_DESCRIPTOR",
                                        G_DF_CUSTOM,
                                        G_DU_NONE,
                                        1,
                                        nullptr,
                                        nullptr,
                                        static_cast<int>(sizeof(PING_DESCRIPTOR)),
                                        static_cast<int>(alignof(PING_DESCRIPTOR)),
                                        ping_serialize,
                                        ping_deserialize,
                                        ping_length,
                                        ping_deallocate,
                                        ping_alignment,
                                        DATATYPE_nStandardXmlWriter,
                                        DATATYPE_nStandardXmlReader,
                                        nullptr,
                                        nullptr};
