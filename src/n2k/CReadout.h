// The readout slots of the four instrument views: the settings keys that
// hold each slot's category and item, and the menus in which the user
// chooses them ("Select Readouts" under "Setup", one selector per slot, one
// check list per category).
#pragma once

#include "core/runtime/h_database.h"
#include "graphics/g_types.h"
#include "n2k/CMap.h"
#include "n2k/CObject.h"
#include "n2k/datadict.h"

#include <mutex>

typedef struct _tag_ReadoutFCID {
    FOURCHARID IndexFCID;
    FOURCHARID DataFCID;
} READOUTFCID;

typedef struct tag_ItemInfo {
    DATA_ID Dataid;
    LANG_TEXT* pSubMenuName;
    LANG_TEXT* pSubMenuItemName;
    U32 bNetWorkDI;
} READITEMINFO;

constexpr U32 N2K_READOUT_ITEMS = 44;
constexpr U32 N2K_CATEGORIES = 8;
extern const READITEMINFO ReadItemInfoArray[N2K_READOUT_ITEMS];

class CReadout : public CObject {
  public:
    CReadout();
    ~CReadout() override = default;

    static CReadout* pGetInstance();
    // The view's slot key table, null for other views.
    static const READOUTFCID* GetReadoutFcid(U32 u32View);
    // The category an item is offered under.
    static U32 vGetCurrentSelectorMenuIndex(DATA_ID dataId);

    void InitReadout(U32 u32View);
    void UpdateMenuItems();
    void vRegisterReadoutItems(U32 u32Slot);
    void vCorrectSelectorMenuItem(U32 u32View);
    void pGetCurrentItemName(U32 u32Slot, LANG_TEXT** ppText);
    void SetDataSlot(U32 u32Slot) {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_CurrentSlotIndex = u32Slot;
    }
    void vResetActivateSubMenStatus() {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        m_bSubMenuItemActivated = FALSE;
    }
    BOOLEAN bGetSubMenuStatus() {
        std::lock_guard<std::recursive_mutex> g(m_lock);
        return m_bSubMenuItemActivated;
    }
    static BOOLEAN bSelectReadoutDataSource(U32 u32Item);
    static BOOLEAN bIsReadoutDataSourceSelected(U32 u32Item);
    BOOLEAN SetSelected(U32 u32Item);
    BOOLEAN IsSelected(U32 u32Item);
    void unRegisterALLReadoutSubMenuItems(U32 u32View);
    void InitMenuItems();

    U32 m_u32SlotCount;
    const ICON* const* m_pIcon;
    const READOUTFCID* m_Fcid;
    U32 m_CurrentSlotIndex;
    LANG_TEXT* m_CurrentString;
    LANG_TEXT* m_BoxBChoices[50];
    U32 m_u32BoxBValues[50];
    U32 m_u32ChoicesB;
    U32 m_u32CurrentView;
    BOOLEAN m_bSubMenuItemActivated;
    map<unsigned int, LANG_TEXT*> m_ItemMap;
    map<unsigned int, const READOUTFCID*> m_MapFcid;
    map<unsigned int, LANG_TEXT*> m_SubItemMap;

  private:
    static CReadout* s_pInstance;
    // The view task rebuilds the menus when the view changes while the menu
    // task edits a slot through them: one at a time. Taken after the menu
    // task's own lock, never before it.
    std::recursive_mutex m_lock;
};
