// Loaders that turn a station record copied from the card into the records
// the predictions read: harmonic tide and current stations (primary and
// secondary) and BA tide ports and tidal-stream tables.
#pragma once

#include "chartinfo/tides/tc_data.h"

// Method word fields.
constexpr U16 TC_UNIT_MASK = 0x0003;
constexpr U16 TC_AXIS_MASK = 0x000C;
constexpr U16 TC_METHOD_MASK = 0x00F0;

ERRORCODE tc_NOAATideDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference, U32 reference,
                              U16* length, U16* method);
ERRORCODE tc_NOAACurrentDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference, U16 reference_kind,
                                 U32 reference, U16* length, U16* method);
ERRORCODE tc_SecondaryCurrentDataLoad(TC_GLOBALS* g, U16 item, U32 data_reference,
                                      UC_BUFFER* buffer);

ERRORCODE tc_BATideDataLoad(BA_TIDE_STATION* station, U16 item, U32 data_reference, U32 reference,
                            U16* length, U16* method);
ERRORCODE tc_BAExtraTideDataLoad(BA_TIDE_STATION* station, UC_BUFFER* buffer, U16 length);
ERRORCODE tc_BACurrentDataLoad(BA_TIDE_STATION* station, BA_CURRENT_STATION* current, U16 item,
                               U32 data_reference, U16 reference_kind, U32 reference, U16* length,
                               U16* method);
ERRORCODE tc_GetGlobalCommonConstituents(BPTABLE* table);
