// The three calls of the NMEA 2000 instrument views that only forward to
// the view-selection pop-up. They stay beside the pop-up until those views
// are built, so that the view and keyboard tasks reach it meanwhile.
#include "n2k/gui.h"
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
