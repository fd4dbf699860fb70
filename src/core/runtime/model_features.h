// The unit-model feature table: which features each model of the family
// has. Every query reads SMDL afresh (289 when it cannot be read).
#pragma once

#include "core/runtime/types.h"

typedef U32 MODEL_TYPE;

constexpr MODEL_TYPE MODEL_NONE = 0;
constexpr MODEL_TYPE MODEL_K414R = 288;      // domestic
constexpr MODEL_TYPE MODEL_K414R_INTL = 289; // international

BOOLEAN MODEL_bDomesticModel(void);
BOOLEAN MODEL_bInternationalModel1(void);
BOOLEAN MODEL_bInternationalModel2(void);
BOOLEAN MODEL_bInternationalModel3(void);
BOOLEAN MODEL_bInternationalModel4(void);
BOOLEAN MODEL_bIsColor(void);
BOOLEAN MODEL_bSupportsCartography(void);
BOOLEAN MODEL_bIsKeelview(void);
BOOLEAN MODEL_bDisplay160x240(void);
BOOLEAN MODEL_bDisplay240x240(void);
BOOLEAN MODEL_bDisplay240x320(void);
// TRUE for the models this program accepts (288 and 289).
BOOLEAN MODEL_bRegisterModel(MODEL_TYPE model);
// The model's display name; five blanks for model 0 and unknown models.
const char* MODEL_pcFetchModelText(MODEL_TYPE model);
