// The display host layer.
#include "platform/services/h_display.h"

#include "platform/services/dd_empty.h"

void H_DISPLAY_vInitScreen(void) {
    DD_LCD_vInit();
    DD_LCD_vDisplayPowerOn();
}
U32* H_DISPLAY_pu32GetDisplayBuffer(void) {
    return DD_LCD_pu32GetDisplayBuffer();
}
void H_DISPLAY_vFreeDisplayBuffer(U32* pBuffer) {
    DD_LCD_vFreeDisplayBuffer(pBuffer);
}
void H_DISPLAY_vDisplayBitmap(BITMAP* pBitmap) {
    if (pBitmap) DD_LCD_vDisplayScreen(pBitmap->pBuffer);
}
U32* H_DISPLAY_psbGetFrameBufferPointer(void) {
    return DD_LCD_pu32GetFrameBufferPointer();
}
void H_DISPLAY_vScreenDump(U16* pDestination) {
    DD_LCD_vScreenDump(pDestination);
}
void H_DISPLAY_vPowerDown(void) {
    DD_LCD_vCLS();
    DD_LCD_vDisplayOff();
    DD_LCD_vDisplayPowerOff();
    DD_LCD_vLCDPowerOff();
}
void H_DISPLAY_vChangeVideoOutMode(VIDEO_MODE eMode) {
    DD_LCD_vChangeVideoMode(eMode);
}
BOOLEAN H_DISPLAY_bCheckVideoOutPort(void) {
    return DD_LCD_bCheckVideoOutPort();
}
