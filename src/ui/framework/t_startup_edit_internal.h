// The IP address editor's state and its confirmation queue, shared by the
// handlers, the renderers and the tests.
#pragma once

#include <mutex>

#include "ui/framework/t_startup_edit.h"
#include "ui/client/u_dialog.h"

namespace startup_edit {

typedef enum : U32 { STARTUP_EDIT_NONE = 0, STARTUP_EDIT_IPADDRESS = 1 } STARTUP_EDIT_STATE;

// Odd states are rows with the focus; each even one is the value of the row
// before it being changed.
typedef enum : U32 {
    IPA_EDIT_NONE = 0,
    IPA_EDIT_MODE = 1,
    IPA_EDIT_MODE_VALUE = 2,
    IPA_EDIT_ADDR = 3,
    IPA_EDIT_ADDR_VALUE = 4,
    IPA_EDIT_MASK = 5,
    IPA_EDIT_MASK_VALUE = 6,
    IPA_EDIT_GATE = 7,
    IPA_EDIT_GATE_VALUE = 8,
    IPA_EDIT_SAVE = 9,
    IPA_EDIT_STATE_COUNT = 10,
} IPA_EDIT_STATE;

// An address as four three-digit octets with points: 15 characters.
constexpr size_t kAddressText = 17;

struct IPA_EDIT {
    IPA_EDIT_STATE eState;
    U32 nMode;     // 0 static, otherwise dynamic
    S32 nPosition; // the octet being changed: 0, 4, 8 or 12
    char sIPAddress[kAddressText];
    char sSubnetMask[kAddressText];
    char sDefaultGateway[kAddressText];
    BOOLEAN bDirty;
};

constexpr int kConfLines = 10;

struct STARTUP_CONF_NODE {
    STARTUP_CONF_NODE* pNext;
    char* pStatement; // our own copy; the lines point into it
    U32 nLang;
    int nLines;
    LINEOFTEXT lines[kConfLines];
    STARTUP_CONF_FP pYes;
    STARTUP_CONF_FP pNo;
};

extern STARTUP_EDIT_STATE s_eStartupEditState;
extern IPA_EDIT s_IPAddressEdit;
extern STARTUP_CONF_NODE* s_pConf;
// Held by the view task while it draws the first box and by the start-up
// task while it links or frees a box: a box answered while it is being drawn
// is freed only once the draw has let go of it.
extern std::mutex s_confLock;

} // namespace startup_edit
