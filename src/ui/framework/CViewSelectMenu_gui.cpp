// The three calls of the view and keyboard tasks that only forward to the
// view-selection pop-up.
#include "ui/framework/CViewSelectMenu.h"

void GUI_vSetViewRegisteration(LAYER_ID eLayer, BOOLEAN bRegistered) {
    CViewSelectMenu::pGetInstance()->vSetViewRegisteration(eLayer, bRegistered);
}

void GUI_vUnRegisterSelectViewMenu(void) {
    CViewSelectMenu::pGetInstance()->vUnRegisterMenuItem();
}

void GUI_vRegisterSelectViewMenu(void) {
    CViewSelectMenu::pGetInstance()->vRegisterMenuItem();
}
