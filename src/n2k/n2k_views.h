// What the four instrument views share: their slot binding from the readout
// keys, the ink of their layout tables, and a slot's value, name and unit.
#pragma once

#include "n2k/CDigitalGauge.h"
#include "n2k/CDigitalWnd.h"
#include "n2k/CView.h"
#include "n2k/CNMEA2kData.h"

// Binds the first count slots of the view from its readout keys: a key
// holding a valid item sets that slot, one without keeps the slot's item.
void n2k_bind_slots(CView* pView, U32 u32ViewId, U32 u32Count);
// Colour-table entry 32 in every colour of the rows.
void n2k_ink_rows(tGAUGE_TEXT* pRows, U32 u32Count);
void n2k_ink_texts(t_TEXT* pRows, U32 u32Count);

// One slot as a view draws it: the item, its name and unit texts (empty
// when none), its type and its value converted to the display unit.
struct N2kSlot {
    DATA_ID item = DI_NULL;
    char name[N2K_UNIT_TEXT] = {};
    char unit[N2K_UNIT_TEXT] = {};
    bool hasName = false, hasUnit = false;
    U32 type = 0;
    DB_DATA_TYPE raw{};
    bool hasValue = false; // raw holds the converted value
    float value = 0;       // the converted value as a float
};
void n2k_read_slot(CView* pView, U32 u32Slot, N2kSlot* pOut);

// The height fraction a level bar is drawn to: the value's place in the
// true range plus 0.072 (the bar's foot), not clamped here.
float n2k_bar_fraction(const GAUGEPROPERTYRANGE& range, float fValue);
// Label k (0 bottom to 4 top) of a level bar showing the item: E to F for
// the levels, else the true range in quarters.
void n2k_bar_label(DATA_ID item, const GAUGEPROPERTYRANGE& range, U32 k, char* pOut, U32 u32Size);
