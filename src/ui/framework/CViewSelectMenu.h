// The view-selection pop-up: a long VIEW offers every view that is
// registered with the view task and switched on in the "Views" tab, grouped
// as Sonar, Chart, Radar, Data and System; choosing one shows it at once.
// The pop-up is the hot menu of VIRTUAL_DISPLAY_VIEW_LAYER, rebuilt from
// scratch on every long press.
#pragma once

#include "ui/framework/menu_priority.h"
#include "ui/client/u_view.h"

class CViewSelectMenu {
  public:
    static CViewSelectMenu* pGetInstance();

    // Marks every row of the view `LayerID` as registered or not. View task.
    void vSetViewRegisteration(LAYER_ID LayerID, BOOLEAN bRegister);
    // Builds / withdraws the pop-up's entries by mails to the menu task.
    void vRegisterMenuItem();
    void vUnRegisterMenuItem();

    // The menu action of one entry: shows `layer` (its display flag `key`
    // made TRUE) when the view task has it, else a bad key click. Menu task.
    template <LAYER_ID layer, FOURCHARID key> static void vSetView();

  private:
    CViewSelectMenu() = default;
};

// Engines on the bus: the pop-up always offers the two-engine view.
BOOLEAN bMoreThenOneEngine(void);

// The pop-up's calls for the view and keyboard tasks: a view with a "Views"
// entry came (TRUE) or went (FALSE); the pop-up's menu entry goes and comes.
void GUI_vSetViewRegisteration(LAYER_ID eLayer, BOOLEAN bRegistered);
void GUI_vUnRegisterSelectViewMenu(void);
void GUI_vRegisterSelectViewMenu(void);
