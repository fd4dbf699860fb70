// Units: the internal unit of every quantity, conversion to and from the
// user's display units, unit labels and the current language.
#pragma once

#include "core/runtime/datatypes.h"

// Fills the factor and internal-unit tables; called once by Main.
void U_CONVERT_vInitialiseConversionUtility(void);
// (v x multiplier(From) + offset(From) - offset(To)) / multiplier(To).
double dGenericConvert(double dValue, UNIT_TYPE From, UNIT_TYPE To);
double dConvertToInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE FromUnits);
double dConvertFromInternal(double dValue, DATA_TYPE DataType, UNIT_TYPE ToUnits);
// The user's unit for a quantity (U_NONE when it has none or it is unset).
UNIT_TYPE H_DATABASE_CurrentUnits(DATA_TYPE DataType);
// On domestic models, writes defaultUnits when the stored unit is not one of
// the valid ones.
void H_DATABASE_vCheckForValidUnits(FOURCHARID FourCharId, const UNIT_TYPE* pValidUnits,
                                    U8 u8NumValidUnitTypes, UNIT_TYPE defaultUnits);
// The unit's label in a language (0..21). Fatal for units without a label.
const char* H_DATABASE_pcUnitsString(UNIT_TYPE UnitType, U32 u32Lang);
// The language index from SLNG (0 when unset or out of range).
int U_LANG_nCurrentLanguage(void);
#define nCurrentLanguage U_LANG_nCurrentLanguage()
