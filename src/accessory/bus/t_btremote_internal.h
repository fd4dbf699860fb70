// Inside the wireless remote: the view table, the key action rows and the
// menu map as plain data and functions (the tests read them), and what the
// task's files share. Everything here runs in the remote task unless it
// says otherwise.
#pragma once

#include "accessory/bus/t_btremote.h"
#include "core/runtime/h_database.h"

#include <atomic>

typedef enum : U32 {
    VISUAL_CONF_NONE = 0,
    VISUAL_CONF_MENU = 1,
    VISUAL_CONF_MESSAGEBOX = 2,
} VISUAL_CONFIRMATION_TYPE;

typedef struct {
    BOOLEAN bAction;
    void (*pfn)(void);
    FOURCHARID fcid;
    VISUAL_CONFIRMATION_TYPE eConf;
    LANG_TEXT* pString;
    LANG_TEXT* pLocationMenuString;
    U32 u32AddMenuIndex;
} REMOTE_KEY_ACTION;

// One key action table.
struct RemoteTable {
    const REMOTE_KEY_ACTION* rows;
    U32 count;
};
enum class RemoteTableKind { PlusMinus, Menu };
// The table of a remote key view (empty for the imaging sonars).
RemoteTable btr_table(REMOTE_KEY_VIEW eView, RemoteTableKind eKind);
RemoteTable btr_mark_table(void);
// Registers the single-centred menu of kind u32AddMenuIndex that a row's
// setting has only through the remote (under the row's title and setting),
// shown or not and with or without wrap-around.
void T_BTREMOTE_vAddUnhandledMenu(const REMOTE_KEY_ACTION& r, BOOLEAN display, BOOLEAN wrap);

// The remote key view of view `s32View` in split window `s32Split` (2 left,
// 3 right) when the chart views show lake charts or not.
REMOTE_KEY_VIEW btr_remote_view(S32 s32View, S32 s32Split, bool bLakeCharts);
// Whether the chart views show the lake charts: by SCSL and the cards.
bool btr_lake_charts(U32 u32ChartSelection, bool bLakeCard0, bool bLakeCard1);

// Words of s_u32ViewKeyDefs.
constexpr int BTR_WORD_PLUS_MINUS = 2, BTR_WORD_MENU = 3, BTR_WORD_MARK_HOLD = 7,
              BTR_WORD_MENU_HOLD = 10, BTR_WORDS = 14;
// The assignment row of a view's word.
U32 btr_assignment(REMOTE_KEY_VIEW eView, int nWord);
// Reads SK01 and SKvk into the assignments and marks the map's rows.
void btr_load_assignments(void);

// The menu map: the row of setting `fcid` with value u32Value, -1 for none.
int btr_map_row(FOURCHARID fcid, U32 u32Value);
constexpr int BTR_MAP_ROWS = 61;

// The value text a confirmation box holds (47 characters and the NUL),
// copied bounded and kept to one line.
constexpr size_t BTR_STATEMENT_SIZE = 48;
void btr_copy_statement(char (&dest)[BTR_STATEMENT_SIZE], const char* pSource);

// ---- Shared by the task's files (remote task)

REMOTE_KEY btr_active_key(void);
// The single-centred menu the plus/minus and menu keys step.
void btr_start_confirmation_timer(void);
void btr_stop_confirmation_timer(void);
// A request to the dongle, remembered for its resend.
void btr_send_request(REMOTE_MSG_TYPE eType, U8 u8Value);
// The remote battery level of the last heartbeat.
U8 btr_battery(void);
// The pairing message is up (taken off by mode 05 and the VIEW key).
void btr_remove_pairing(void);
bool btr_pairing(void);
bool btr_data_bar_shown(void);
void btr_toggle_data_page(void);
void btr_rebuild_branch(FOURCHARID fcid);
// The menu map's rows selected by the stored assignments.
void btr_mark_selected_rows(void);
// The confirmation box is gone.
void btr_free_message_box(void);
