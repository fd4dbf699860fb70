#include "sonar/wire/u_ping_image.h"

#include "core/runtime/byte_cursor.h"

#include <bit>

namespace {

constexpr size_t kFishListAt = 28;
constexpr size_t kFishRecordBytes = 32;
constexpr size_t kLocationAt = 224;

// A fish record as laid out on the board: the four single bytes after the
// depth, the fifth padded to the criteria, whose three bytes are padded to
// its three words; the link to the previous instance last.
void put_fish(ByteWriter& w, const FISH_TARGET& t) {
    w.u32le(t.u32DepthInSamples);
    w.u8(t.u8Size);
    w.u8(t.u8Peak);
    w.u8(t.beam);
    w.u8(t.bIgnoreThisFish);
    w.u8(t.bIdPlusThisFish);
    w.fill(0, 3);
    w.u8(t.criteria.u8MinPeakAmplitude);
    w.u8(t.criteria.u8MaxPeakAmplitude);
    w.u8(t.criteria.bRemovedFish);
    w.fill(0, 1);
    w.u32le(t.criteria.u32MinElongationUs);
    w.u32le(t.criteria.u32MaxElongationUs);
    w.u32le(t.criteria.u32ElongationUs);
    w.u32le(0);
}

void get_fish(ByteReader& r, FISH_TARGET* t) {
    t->u32DepthInSamples = r.u32le();
    t->u8Size = r.u8();
    t->u8Peak = r.u8();
    t->beam = r.u8();
    t->bIgnoreThisFish = r.u8();
    t->bIdPlusThisFish = r.u8();
    r.skip(3);
    t->criteria.u8MinPeakAmplitude = r.u8();
    t->criteria.u8MaxPeakAmplitude = r.u8();
    t->criteria.bRemovedFish = r.u8();
    r.skip(1);
    t->criteria.u32MinElongationUs = r.u32le();
    t->criteria.u32MaxElongationUs = r.u32le();
    t->criteria.u32ElongationUs = r.u32le();
    r.skip(4);
    t->pPreviousInstance = nullptr;
}

} // namespace

void U_PING_vEncodeImage(const PING_DESCRIPTOR* d, U32 u32Samples, U8* pu8Out) {
    ByteWriter w(pu8Out, PING_IMAGE_BYTES + static_cast<size_t>(u32Samples));
    w.u8(d->Beam);
    w.u8(d->u8AdcChannel);
    w.u8(d->u8TransmitCycles);
    w.u8(d->u8TransmitPower);
    w.u32le(u32Samples);
    w.u32le(0); // the sender's buffer addresses mean nothing elsewhere
    w.u32le(0);
    w.u8(d->bSimulated);
    w.fill(0, 3);
    w.u32le(d->u32SamplePeriodMicroSeconds);
    w.u16le(d->u16MilliSecondsBetweenPings);
    w.u16le(d->u16MilliSecondsBeforeNextPing);
    w.u8(d->SimulatedFishList.u8NumberOfTargets);
    w.u8(d->SimulatedFishList.bSimulatedFishList);
    w.fill(0, 2);
    for (const FISH_TARGET& t : d->SimulatedFishList.target)
        put_fish(w, t);
    w.u8(d->Location.bPositionValid);
    w.fill(0, 3);
    w.u32le(static_cast<U32>(d->Location.s32LongitudeMM));
    w.u32le(static_cast<U32>(d->Location.s32LatitudeMM));
    w.u32le(std::bit_cast<U32>(d->fDepthMetres));
    w.u32le(std::bit_cast<U32>(d->fDepthOffsetFeet));
    w.u8(d->u8NoiseLevel);
    w.u8(d->u8PeakNoiseLevel);
    w.u8(d->u8Transducer);
    w.fill(0, 1);
    w.u32le(d->u32TransmitFrequencyHertz);
    w.u32le(d->u32TimeStampMilliSeconds);
    w.u8(d->u8BandwidthControl);
    w.fill(0, 3);
    w.u32le(d->u32PingIndex);
    w.u8(d->bReversePing);
    w.fill(0, 3);
    w.u32le(d->u32PPIPositionInfo);
    w.u8(FALSE); // never local at the receiver
    w.fill(0, 3);
    if (u32Samples > 0) w.write(d->pu8RawSonarData, u32Samples);
}

BOOLEAN U_PING_bDecodeImage(const U8* pu8Data, size_t length, PING_DESCRIPTOR* d,
                            const U8** ppu8Samples) {
    if (pu8Data == nullptr || length < PING_IMAGE_BYTES) return FALSE;
    ByteReader r(pu8Data, length);
    PING_DESCRIPTOR p = *d; // keeps the receiver's own buffers
    p.Beam = r.u8();
    p.u8AdcChannel = r.u8();
    p.u8TransmitCycles = r.u8();
    p.u8TransmitPower = r.u8();
    p.u32NumberOfSamples = r.u32le();
    if (p.u32NumberOfSamples > PING_MAX_SAMPLES || p.u32NumberOfSamples > length - PING_IMAGE_BYTES)
        return FALSE;
    r.skip(8);
    p.bSimulated = r.u8();
    r.skip(3);
    p.u32SamplePeriodMicroSeconds = r.u32le();
    p.u16MilliSecondsBetweenPings = r.u16le();
    p.u16MilliSecondsBeforeNextPing = r.u16le();
    p.SimulatedFishList.u8NumberOfTargets = r.u8();
    if (p.SimulatedFishList.u8NumberOfTargets > FISH_TARGETS_PER_LIST)
        p.SimulatedFishList.u8NumberOfTargets = FISH_TARGETS_PER_LIST;
    p.SimulatedFishList.bSimulatedFishList = r.u8();
    r.skip(2);
    for (FISH_TARGET& t : p.SimulatedFishList.target)
        get_fish(r, &t);
    p.Location.bPositionValid = r.u8();
    r.skip(3);
    p.Location.s32LongitudeMM = static_cast<S32>(r.u32le());
    p.Location.s32LatitudeMM = static_cast<S32>(r.u32le());
    p.fDepthMetres = std::bit_cast<F32>(r.u32le());
    p.fDepthOffsetFeet = std::bit_cast<F32>(r.u32le());
    p.u8NoiseLevel = r.u8();
    p.u8PeakNoiseLevel = r.u8();
    p.u8Transducer = r.u8();
    r.skip(1);
    p.u32TransmitFrequencyHertz = r.u32le();
    p.u32TimeStampMilliSeconds = r.u32le();
    p.u8BandwidthControl = r.u8();
    r.skip(3);
    p.u32PingIndex = r.u32le();
    p.bReversePing = r.u8();
    r.skip(3);
    p.u32PPIPositionInfo = r.u32le();
    r.skip(4); // the sender's local flag
    p.bIsLocal = FALSE;
    if (!r.ok() || r.pos() != PING_IMAGE_BYTES) return FALSE;
    static_assert(kFishListAt + 4 + FISH_TARGETS_PER_LIST * kFishRecordBytes == kLocationAt);
    *d = p;
    *ppu8Samples = pu8Data + PING_IMAGE_BYTES;
    return TRUE;
}
