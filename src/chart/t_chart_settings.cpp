// The chart settings and their defaults.
#include "chart/t_chart_layer.h"
#include "chart/t_chart_settings.h"

#include "core/h_database.h"
#include "core/model_features.h"
#include "core/u_convert.h"

namespace {

enum class KIND { U32, BOOL, DEPTH };

struct DEFAULT {
    FOURCHARID key;
    KIND kind;
    U32 value;     // numbers and switches
    double metres; // depths on other models
    double feet;   // depths on a domestic model
};

// In the order they are written; the layer switches and SCSL follow.
constexpr DEFAULT kDefaults[] = {
    {FCID("SCMB"), KIND::U32, 1, 0, 0},     {FCID("SCLG"), KIND::BOOL, FALSE, 0, 0},
    {FCID("SCSS"), KIND::BOOL, TRUE, 0, 0}, {FCID("SCDL"), KIND::U32, 3, 0, 0},
    {FCID("SCSD"), KIND::DEPTH, 0, 5, 15},  {FCID("SCOT"), KIND::U32, 0, 0, 0},
    {FCID("SCON"), KIND::U32, 0, 0, 0},     {FCID("SCSN"), KIND::U32, 1, 0, 0},
    {FCID("SCHD"), KIND::DEPTH, 0, 0, 0},   {FCID("SCHR"), KIND::DEPTH, 0, 2, 5},
    {FCID("SCHZ"), KIND::DEPTH, 0, 0, 0},   {FCID("SCLO"), KIND::DEPTH, 0, 0, 0},
    {FCID("SCCL"), KIND::U32, 1, 0, 0},     {FCID("SCDC"), KIND::U32, 4, 0, 0},
    {FCID("IPCG"), KIND::U32, 0, 0, 0},     {FCID("CCAB"), KIND::U32, 1, 0, 0},
    {FCID("CCAO"), KIND::U32, 0, 0, 0},     {FCID("CALT"), KIND::U32, 50, 0, 0},
    {FCID("CACR"), KIND::U32, 1, 0, 0},     {FCID("CARB"), KIND::U32, 1, 0, 0},
    {FCID("CARO"), KIND::U32, 0, 0, 0},     {FCID("CART"), KIND::U32, 50, 0, 0},
};

} // namespace

void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults) {
    const U32 priority = bForceFactoryDefaults ? P_NORMAL : P_DEFAULT_SETTING;
    const bool domestic = MODEL_bDomesticModel() != FALSE;
    for (const DEFAULT& d : kDefaults) {
        switch (d.kind) {
        case KIND::U32:
            H_DATABASE_bUpdateEverythingU32(d.key, d.value, priority, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
            break;
        case KIND::BOOL:
            H_DATABASE_bUpdateEverythingBoolean(d.key, d.value ? TRUE : FALSE, priority, D_UNKNOWN,
                                                nullptr, DB_NO_TIMEOUT);
            break;
        case KIND::DEPTH: {
            const double metres = domestic ? dConvertToInternal(d.feet, D_DISTANCE, U_FEET)
                                           : dConvertToInternal(d.metres, D_DISTANCE, U_METRES);
            H_DATABASE_bUpdateEverythingFloat(d.key, static_cast<F32>(metres), priority, D_DEPTH,
                                              nullptr, DB_NO_TIMEOUT);
            break;
        }
        }
    }
    T_CHART_LAYER_vSetupDatabaseItems(bForceFactoryDefaults);
    H_DATABASE_bUpdateEverythingU32(FCID("SCSL"), 0, priority, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}
