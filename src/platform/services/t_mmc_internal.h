// State of the card service task shared by its modules (screenshots,
// recordings, update, profile).
#pragma once

#include "core/runtime/system_state.h"
#include "platform/services/t_mmc.h"
#include "ui/client/u_view.h"

#include <atomic>
#include <string>

typedef struct {
    U8 bWriteEnabled : 1;
    U8 bHardwareWP : 1;
    U8 bZididezivWP : 1;
    U8 bQuestionAsked : 1;
    U8 bCardPresent : 1;
    U8 bCardZidideziv : 1;
    U8 bWriteCandidate : 1;
} CARD_FLAGS;

extern CARD_FLAGS s_sCardFlags[2];
extern std::atomic<SAVE_STATUS> s_eSuccess;
extern char s_cFileName[25];
extern std::atomic<BOOLEAN> s_bRegistered;
extern std::atomic<U32> s_u32SystemStateSaved;
extern std::atomic<U32> s_u32ScreenRows; // screenshot progress, rows encoded

// Sets the status and file name and shows the message layer.
void mmc_set_status(SAVE_STATUS status, const char* name, bool show_layer);
void mmc_set_file_name(const char* name);
// A card is in a slot that may be written (whether it has room or not).
bool mmc_writable_card_present();
// The card root of a slot ("<root>/mnt/mmcN", no trailing "/").
bool mmc_card_root(U32 slot, char* out, size_t size);
// A card path of the unit ("/mnt/mmc0/...") on the host board; any other
// path unchanged.
std::string card_host_path(const char* path);
// Marks a waypoint named after a saved file through the engine's call
// (T_MMC_vSetEngineCalls); *bMarkValid stays FALSE without it.
void mmc_mark(const char* name, U8 icon, POINT* pt, BOOLEAN* valid);
// The sonar history's calls (T_MMC_vSetHistoryCalls); without them nothing
// is cleared and every ping time is 0.
void mmc_history_prepare_for_playback(void);
void mmc_history_column_ping_times(BOOLEAN bReverseScroll, U32* pu32TimeStamps);
// Reads the current system state (CCST).
bool mmc_read_state(U32& state);

// Screenshots and the thumbnail list.
void T_MMC_vScreenDump(BITMAP* pBitmap);
void T_MMC_vQuillonScreenshot(U32 u32Length, U8* pData);
void T_MMC_vInvalidateThumbNailList(void);
void T_MMC_vDeleteImages(const char* pcPath);
void T_MMC_vLoad_Snapshot_Thumbnail(char* pcPath, void* pHeader);
void T_MMC_vLoad_Recording_Header(char* pcPath, void* pHeader);
// Profile file of a newly mounted card.
void T_MMC_vHandleProfile(U32 slot);
// Software update offer of a newly mounted card.
void T_MMC_vUpdateFlash(U32 slot);
// Card image readers.
void T_MMC_vReadBMP16(char* pFileName, BITMAP* pFileBitmap, U32 u32RequestID,
                      U32* pu32LatestRequestID);
void T_MMC_vReadWeatherBMP(BITMAP* pImageBitmap);
void T_MMC_vReadTarnwellBMP(BITMAP* pImageBitmap);

// The text fonts of the current font set.
const FONT_DEF* mmc_font_16x17();
const FONT_DEF* mmc_font_11x14();
