// The unit-model feature table.
#include "core/runtime/model_features.h"

#include "core/runtime/h_database.h"

namespace {

struct MODEL_FEATURES {
    MODEL_TYPE eModel;
    U32 support_flags;
    const char* sModelText;
};

// The family's models as this program knows them: the two rows of this unit
// and the smaller members whose names the unit link may show.
constexpr MODEL_FEATURES s_modelFeatures[] = {
    {MODEL_K414R, 0x103800F0, "K414r"}, {MODEL_K414R_INTL, 0x103800F1, "K414r i"},
    {280, 0x00080100, "K200"},          {281, 0x00080101, "K200 i"},
    {284, 0x10480200, "K310c"},         {285, 0x10480201, "K310c i"},
};

const char scNoModelText[] = "     ";

enum : U32 {
    BIT_INTL = 1u << 0,
    BIT_INTL2 = 1u << 1,
    BIT_INTL3 = 1u << 2,
    BIT_INTL4 = 1u << 3,
    BIT_160X240 = 1u << 8,
    BIT_240X240 = 1u << 9,
    BIT_240X320 = 1u << 10,
    BIT_COLOR = 1u << 19,
    BIT_CARTOGRAPHY = 1u << 22,
    BIT_KEELVIEW = 1u << 25,
};

const MODEL_FEATURES* lookup(MODEL_TYPE model) {
    for (const MODEL_FEATURES& row : s_modelFeatures)
        if (row.eModel == model) return &row;
    return nullptr;
}

U32 flags() {
    U32 model = MODEL_K414R_INTL;
    if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model, nullptr, nullptr)) model = MODEL_K414R_INTL;
    const MODEL_FEATURES* row = lookup(model);
    return row ? row->support_flags : 0;
}

U32 variant() {
    U32 v = 1;
    if (!H_DATABASE_bFetchU32(FCID("SIMT"), &v, nullptr, nullptr)) v = 1;
    return v;
}

BOOLEAN has(U32 bits) {
    return (flags() & bits) ? TRUE : FALSE;
}

} // namespace

BOOLEAN MODEL_bDomesticModel(void) {
    return (flags() & (BIT_INTL | BIT_INTL2 | BIT_INTL3 | BIT_INTL4)) ? FALSE : TRUE;
}
BOOLEAN MODEL_bInternationalModel1(void) {
    return (has(BIT_INTL) && variant() == 1) ? TRUE : FALSE;
}
BOOLEAN MODEL_bInternationalModel2(void) {
    const U32 f = flags();
    return ((f & BIT_INTL2) || ((f & BIT_INTL) && variant() == 2)) ? TRUE : FALSE;
}
BOOLEAN MODEL_bInternationalModel3(void) {
    return has(BIT_INTL3);
}
BOOLEAN MODEL_bInternationalModel4(void) {
    return has(BIT_INTL4);
}
BOOLEAN MODEL_bIsColor(void) {
    return has(BIT_COLOR);
}
BOOLEAN MODEL_bSupportsCartography(void) {
    return has(BIT_CARTOGRAPHY);
}
BOOLEAN MODEL_bIsKeelview(void) {
    return has(BIT_KEELVIEW);
}
BOOLEAN MODEL_bDisplay160x240(void) {
    return has(BIT_160X240);
}
BOOLEAN MODEL_bDisplay240x240(void) {
    return has(BIT_240X240);
}
BOOLEAN MODEL_bDisplay240x320(void) {
    return has(BIT_240X320);
}

BOOLEAN MODEL_bRegisterModel(MODEL_TYPE model) {
    return (model == MODEL_K414R || model == MODEL_K414R_INTL) ? TRUE : FALSE;
}

const char* MODEL_pcFetchModelText(MODEL_TYPE model) {
    if (model == MODEL_NONE) return scNoModelText;
    const MODEL_FEATURES* row = lookup(model);
    return row ? row->sModelText : scNoModelText;
}
