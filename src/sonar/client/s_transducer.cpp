// The transducer capability table and its queries.
#include "sonar/client/s_transducer.h"

#include "core/runtime/h_database.h"
#include "core/runtime/l_utils.h"

#include <cstdio>

namespace {

#define SAME_IN_ALL_LANGUAGES(s)                                                                   \
    { s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s, s }

LANG_TEXT kUnknown = SAME_IN_ALL_LANGUAGES("Unknown");
LANG_TEXT kDual20083 = SAME_IN_ALL_LANGUAGES("Dual beam 200/83");
LANG_TEXT kQuad = SAME_IN_ALL_LANGUAGES("Quad beam 200/83 455");
LANG_TEXT kWideSide = SAME_IN_ALL_LANGUAGES("Wide side 200/83 455");
LANG_TEXT kDual20050 = SAME_IN_ALL_LANGUAGES("Dual beam 200/50");
LANG_TEXT kSide20050 = SAME_IN_ALL_LANGUAGES("Side imaging 200/50 262/455");
LANG_TEXT k3D = SAME_IN_ALL_LANGUAGES("3D 83 455");
LANG_TEXT kSingle200 = SAME_IN_ALL_LANGUAGES("Single beam 200");
LANG_TEXT kDeep20050 = SAME_IN_ALL_LANGUAGES("Deep dual beam 200/50");
LANG_TEXT kSide455 = SAME_IN_ALL_LANGUAGES("Side imaging 200/83 455");
LANG_TEXT kSide455800 = SAME_IN_ALL_LANGUAGES("Side imaging 200/83 455/800");
LANG_TEXT kDual20083B = SAME_IN_ALL_LANGUAGES("Dual beam 200/83 B");
LANG_TEXT kDown200455 = SAME_IN_ALL_LANGUAGES("Down imaging 200/455");
LANG_TEXT k360 = SAME_IN_ALL_LANGUAGES("360 imaging 455");
LANG_TEXT kDown20083 = SAME_IN_ALL_LANGUAGES("Down imaging 200/83");
LANG_TEXT kDown20050 = SAME_IN_ALL_LANGUAGES("Down imaging 200/50");

#define FREQ(s) reinterpret_cast<const U8*>(s)

constexpr U32 k2D = 1u << SONAR_SOURCE_2D;
constexpr U32 kKV = 1u << SONAR_SOURCE_KV;
constexpr U32 kFV = 1u << SONAR_SOURCE_FV;
constexpr U32 k360Src = 1u << SONAR_SOURCE_360;

const TRANSDUCER_SPECIFICS s_sTransducerSpecifics[TRANSDUCER_TYPE_COUNT] = {
    {0, FREQ(""), &kUnknown, 0x0, 0},
    {1, FREQ("200/83"), &kDual20083, 0x3, k2D},
    {2, FREQ("200/83 455"), &kQuad, 0x103, k2D | kKV | kFV},
    {3, FREQ("200/83 455"), &kWideSide, 0x203, k2D | kFV},
    {4, FREQ("200/50"), &kDual20050, 0x5, k2D},
    {5, FREQ("200/50 262/455"), &kSide20050, 0x1405, k2D | kFV},
    {6, FREQ("83 455"), &k3D, 0x10002, 0},
    {7, FREQ("200"), &kSingle200, 0x1, k2D},
    {8, FREQ("200/50"), &kDeep20050, 0x5, k2D},
    {9, FREQ("200/83 455"), &kSide455, 0x403, k2D | kFV},
    {10, FREQ("200/83 455/800"), &kSide455800, 0xC03, k2D | kFV},
    {11, FREQ("200/83"), &kDual20083B, 0x3, k2D},
    {12, FREQ("200/83"), &kUnknown, 0x3, k2D},
    {13, FREQ("200/83"), &kUnknown, 0x3, k2D},
    {14, FREQ("200/50"), &kUnknown, 0x5, k2D},
    {15, FREQ("455/200 800/455"), &kDown200455, 0x300009, k2D | kKV},
    {16, FREQ("455"), &k360, 0x1000400, kFV | k360Src},
    {17, FREQ("83/200 800/455"), &kDown20083, 0x300003, k2D | kKV},
    {18, FREQ("50/200 800/455"), &kDown20050, 0x300005, k2D | kKV},
};

// The transducer kinds the model offers besides type 1, in menu order.
constexpr U8 kOptionalTransducers[] = {4, 2};
constexpr U8 kQuadTransducer = 2;

U8 s_u8CurrentSelectedTransducer[2] = {0, 0};
F32 s_fMaximumDepthRangeMetres = 200.0f;
char s_acFrequencyText[16];

// The type's beams seen through one source (the quad array serves both
// imaging sources).
U32 mask_for_source(U8 u8Transducer, U32 u32Beams, U32 u32Source) {
    switch (u32Source) {
    case SONAR_SOURCE_2D:
        return u32Beams & 0xF;
    case SONAR_SOURCE_KV:
        return u32Beams & (u8Transducer == kQuadTransducer ? 0x100u : 0x300000u);
    case SONAR_SOURCE_FV:
        return u32Beams & (u8Transducer == kQuadTransducer ? 0x100u : 0x1C00u);
    case SONAR_SOURCE_360:
        return u32Beams & 0x1000000u;
    default:
        return u32Beams;
    }
}

U32 source_bit(NET_SOURCE_TYPE e) {
    return e <= SONAR_SOURCE_360 ? 1u << e : 0;
}

BOOLEAN fetch_type(U32* pu32Type) {
    return H_DATABASE_bFetchU32(FCID("SSTS"), pu32Type, nullptr, nullptr);
}

} // namespace

// Types also come from other units over the network: one past the table
// has no beams rather than a row read from beyond it.
U32 S_TRANSDUCER_u32GetBeamsForTransducer(U8 u8Transducer) {
    if (u8Transducer >= TRANSDUCER_TYPE_COUNT) return 0;
    return s_sTransducerSpecifics[u8Transducer].u32BeamsSupported;
}

U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U16 u16SourceType) {
    if (u8Transducer >= TRANSDUCER_TYPE_COUNT) return 0;
    return mask_for_source(u8Transducer, s_sTransducerSpecifics[u8Transducer].u32BeamsSupported,
                           u16SourceType);
}

U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void) {
    U32 beams = BEAMS_200KHZ | BEAMS_83KHZ;
    for (U8 t : kOptionalTransducers)
        if (s_sTransducerSpecifics[t].pString) beams |= s_sTransducerSpecifics[t].u32BeamsSupported;
    if (s_sTransducerSpecifics[0].pString) beams |= s_sTransducerSpecifics[0].u32BeamsSupported;
    return beams;
}

// Types also come from other units over the network: one past the table is
// answered, not looked up.
U32 S_TRANSDUCER_u32GetBeamsToDisplay(U8 u8Transducer) {
    if (u8Transducer >= TRANSDUCER_TYPE_COUNT) return 0;
    return S_TRANSDUCER_u32GetBeamsSupportedByModel() &
           s_sTransducerSpecifics[u8Transducer].u32BeamsSupported;
}

const LANG_TEXT* S_TRANSDUCER_pasGetTransducerName(U8 u8Transducer) {
    if (u8Transducer >= TRANSDUCER_TYPE_COUNT) return &kUnknown;
    return s_sTransducerSpecifics[u8Transducer].pString;
}

U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer) {
    if (u8Transducer >= TRANSDUCER_TYPE_COUNT) return 0;
    return s_sTransducerSpecifics[u8Transducer].u32SonarSources;
}

U32 S_TRANSDUCER_u32GetElementBit(U32 u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
    const U32 bit = source_bit(eNetSourceType);
    return bit ? u32SonarElementSelection & bit : u32SonarElementSelection;
}

void S_TRANSDUCER_vSetElementBit(U32* u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
    *u32SonarElementSelection |= source_bit(eNetSourceType);
}

void S_TRANSDUCER_vUnsetElementBit(U32* u32SonarElementSelection, NET_SOURCE_TYPE eNetSourceType) {
    *u32SonarElementSelection &= ~source_bit(eNetSourceType);
}

U8 S_TRANSDUCER_u8GetTransducerByCapability(U32 u32Capability) {
    for (U8 t = 1; t < TRANSDUCER_TYPE_COUNT; ++t)
        if (s_sTransducerSpecifics[t].u32BeamsSupported == u32Capability) return t;
    return 0;
}

BOOLEAN S_TRANSDUCER_bIsSupportedTransducer(U8 u8TransducerID) {
    const BOOLEAN supported =
        u8TransducerID == 0 || u8TransducerID == 1 || u8TransducerID == 2 || u8TransducerID == 4;
    log_me("transducer %u %s", u8TransducerID, supported ? "supported" : "not supported");
    return supported;
}

BOOLEAN S_TRANSDUCER_bIsKeelview(void) {
    U32 t = 0;
    return fetch_type(&t) && S_TRANSDUCER_bIsKeelviewType(t);
}

BOOLEAN S_TRANSDUCER_bIsFlankview(void) {
    U32 t = 0;
    return fetch_type(&t) && S_TRANSDUCER_bIsFlankviewType(t);
}

BOOLEAN S_TRANSDUCER_bIsDefaultTransducer(void) {
    U32 t = 0;
    if (!fetch_type(&t)) return TRUE;
    U32 factory = 1;
    H_DATABASE_bFetchU32(FCID("SSTD"), &factory, nullptr, nullptr);
    return t == factory;
}

U32 S_TRANSDUCER_u32LFBeamFrequencyHertz(void) {
    U32 khz = 0;
    H_DATABASE_bFetchU32(FCID("CSFL"), &khz, nullptr, nullptr);
    return khz * 1000;
}

U8 S_TRANSDUCER_u8CurrentTransducer(U8 u8Index) {
    return s_u8CurrentSelectedTransducer[u8Index & 1];
}

F32 S_TRANSDUCER_fMaximumDepthRangeMetres(void) {
    return s_fMaximumDepthRangeMetres;
}

const U8* S_TRANSDUCER_pbyteGetFrequencyString(U8 u8Transducer, U8 u8SonarSource) {
    if (u8SonarSource == SONAR_SOURCE_360) return FREQ("455");
    if (u8SonarSource > SONAR_SOURCE_360 || u8Transducer >= TRANSDUCER_TYPE_COUNT)
        return FREQ("NONE");
    const U32 m = mask_for_source(u8Transducer,
                                  S_TRANSDUCER_u32GetBeamsSupportedByModel() &
                                      s_sTransducerSpecifics[u8Transducer].u32BeamsSupported,
                                  u8SonarSource);
    const char* a = nullptr;
    const char* b = nullptr;
    if (u8SonarSource == SONAR_SOURCE_2D) {
        if (m & BEAMS_200KHZ) a = "200";
        if (m & BEAMS_83KHZ) b = "83";
        if (m & BEAMS_50KHZ) b = "50";
        if (m & BEAMS_455KHZ_DOWN) b = "455";
    } else {
        if (m & 0x200700u) a = "455";
        if (m & BEAMS_262KHZ_SIDE_IMAGING) b = "262";
        if (m & 0x100800u) b = "800";
    }
    if (a && !b)
        snprintf(s_acFrequencyText, sizeof s_acFrequencyText, "%s", a);
    else
        snprintf(s_acFrequencyText, sizeof s_acFrequencyText, "%s/%s", a ? a : "", b ? b : "");
    return FREQ(s_acFrequencyText);
}

void s_transducer_set_current(U8 u8Index, U8 u8Transducer) {
    s_u8CurrentSelectedTransducer[u8Index & 1] = u8Transducer;
}

void s_transducer_set_maximum_depth_range(F32 fMetres) {
    s_fMaximumDepthRangeMetres = fMetres;
}
