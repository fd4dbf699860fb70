// The base of the four instrument views: a data source with the view's
// layer id and the number of windows it draws. The views derive from it
// virtually, and DisplayView turns a view class into a registered layer.
#pragma once

#include "n2k/CDataSource.h"
#include "ui/client/u_view.h"

class CView : public CDataSource {
  public:
    explicit CView(U32 u32ViewId = 0) : m_u32DataWndCnt(0), m_u32ViewID(u32ViewId) {}
    ~CView() override = default;

    BOOLEAN SetSource(DATA_ID dataId, unsigned int slot) override {
        return CDataSource::SetSource(dataId, slot);
    }
    virtual void Draw(BITMAP*, int, int) {}
    virtual void UpdateDataSource() {}
    virtual void vSetRedrawStaticPart() {}
    virtual void vAdjustDIRange() {}

    U32 m_u32DataWndCnt;
    U32 m_u32ViewID;
};

// One instance per view class V: it registers V's layer with the view task
// (switched by the visibility key) and lists the view with the manager.
template <typename V> class DisplayView : public V {
  public:
    DisplayView(LAYER_ID layer, FOURCHARID fcidVisibility);
    ~DisplayView() override;
    void Draw(BITMAP* pBitmap, int x, int y) override { V::Draw(pBitmap, x, y); }
    static void DrawCallback(BITMAP* pBitmap, WINDOW_SPECIFICATION*);

    static DisplayView* s_pInstance;
};

// The banners every instrument view shows in simulation and in the store
// demonstration; the registration with the view task and the manager.
BOOLEAN n2k_register_view_layer(DRAW_FUNCTION* pfnDraw, LAYER_ID layer, FOURCHARID fcidVisibility,
                                CView* pView);
void n2k_unregister_view_layer(LAYER_ID layer, CView* pView);

template <typename V> DisplayView<V>* DisplayView<V>::s_pInstance = nullptr;

template <typename V>
DisplayView<V>::DisplayView(LAYER_ID layer, FOURCHARID fcidVisibility) : CView(layer), V(layer) {
    n2k_register_view_layer(DrawCallback, layer, fcidVisibility, this);
    s_pInstance = this;
}

template <typename V> DisplayView<V>::~DisplayView() {
    n2k_unregister_view_layer(static_cast<LAYER_ID>(this->m_u32ViewID), this);
    s_pInstance = nullptr;
}

template <typename V> void DisplayView<V>::DrawCallback(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
    if (s_pInstance) s_pInstance->Draw(pBitmap, 0, 0);
}
