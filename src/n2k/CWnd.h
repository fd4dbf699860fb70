// The drawable parts of an instrument view (its text window and its dials)
// share this small root: a position and a draw call that does nothing.
#pragma once

#include "graphics/g_types.h"

class CWnd {
  public:
    CWnd() : m_pt{0, 0} {}
    virtual ~CWnd() = default;
    virtual void Draw(BITMAP*, int, int) {}

    POINT m_pt;
};
