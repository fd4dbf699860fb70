// The view manager: the list of instrument views and the once-a-second
// instrument work (source-loss alarms, instrument alarms).
#pragma once

#include "core/runtime/types.h"
#include "n2k/CObject.h"

class CView;

class CViewMgr : public CObject {
  public:
    CViewMgr() = default;
    ~CViewMgr() override;

    static CViewMgr* GetInstance();
    BOOLEAN AddDisplayView(CView* pView);
    BOOLEAN RemoveDisplayView(CView* pView);
    virtual int OnTick();

    CView* m_DisplayViewList[60];
    S32 m_cntDisplayView;
    static CViewMgr* s_instance;
};
