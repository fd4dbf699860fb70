// What every instrument view layer shares: its banners, its registration
// with the view task and its place in the view manager's list.
#include "n2k/CView.h"

#include "graphics/color.h"
#include "n2k/CReadout.h"
#include "n2k/CViewMgr.h"
#include "n2k/n2k_views.h"
#include "lang/gps.h"
#include "lang/n2k.h"

BOOLEAN n2k_register_view_layer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, FOURCHARID fcidVisibility,
                                CView* pView) {
    const BOOLEAN ok = U_VIEW_bRegisterLayer(pfnDraw, layer, USED_BY_NONE, 0, fcidVisibility, TRUE,
                                             nullptr, &lang::Simulation, &lang::Optional_Accessory);
    CViewMgr::GetInstance()->AddDisplayView(pView);
    return ok;
}

void n2k_unregister_view_layer(LAYER_ID layer, CView* pView) {
    CViewMgr::GetInstance()->RemoveDisplayView(pView);
    U_VIEW_bUnRegisterLayer(layer);
}

void n2k_bind_slots(CView* pView, U32 u32ViewId, U32 u32Count) {
    const READOUTFCID* keys = CReadout::GetReadoutFcid(u32ViewId);
    if (!keys) return;
    for (U32 i = 0; i < u32Count; ++i) {
        U32 item = 0;
        BOOLEAN valid = FALSE;
        if (H_DATABASE_bFetchU32(keys[i].DataFCID, &item, &valid, nullptr) && valid)
            pView->SetSource(static_cast<DATA_ID>(item), i);
    }
}

void n2k_ink_rows(tGAUGE_TEXT* pRows, U32 u32Count) {
    const COLOR ink = gCOLOR_pcolColorTable[32];
    for (U32 i = 0; i < u32Count; ++i)
        pRows[i].tColor = pRows[i].uColor = pRows[i].dColor = ink;
}

void n2k_ink_texts(t_TEXT* pRows, U32 u32Count) {
    for (U32 i = 0; i < u32Count; ++i)
        pRows[i].tColor = gCOLOR_pcolColorTable[32];
}

void n2k_read_slot(CView* pView, U32 u32Slot, N2kSlot* pOut) {
    *pOut = N2kSlot{};
    if (u32Slot >= 16) return;
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    pOut->item = pView->m_DataId[u32Slot];
    pOut->hasName = data->bGetName(pOut->item, pOut->name);
    pOut->hasUnit = data->bGetUnit(pOut->item, pOut->unit);
    data->bGetDataType(pOut->item, &pOut->type);
    pOut->raw = *pView->GetData(u32Slot);
    DB_DATA_TYPE copy = pOut->raw;
    pOut->hasValue = data->bGetValue(pOut->item, copy, &pOut->value);
    if (pOut->hasValue) pOut->raw.fVal = pOut->value;
}
