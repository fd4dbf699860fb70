// Inside the accessory bus manager: the unit table, the accessory list and
// the message queue its files share (and the tests read). Every read or
// change of them is made under acc_lock(): the manager's task, the drivers'
// tasks and the view task all reach them.
#pragma once

#include "accessory/bus/t_acc.h"
#include "accessory/bus/t_acc_comm.h"
#include "core/runtime/datatypes.h"

#include <mutex>
#include <string>

typedef struct {
    MBOX mailbox;
    U32 address;
    UNIT_CONNECT unitStatus;
    ACCESSORY_REG unittype;
    ACCESSORY_REG versionHardware;
    ACCESSORY_REG versionSoftware;
    char nameASCII[12]; // no terminator when all 12 are used
    U32 u32OfflineCount;
    U32 u32NoDriverCount;
    bool answered; // has answered since start (the dump lists only those)
} UNIT_STATUS;

typedef struct supportedAccessory {
    LANG_TEXT* pAccessoryName;  // built-in entries
    const char* const* ppLabel; // driver entries: the XXnn item's label
    BOOLEAN bConnected;
    FOURCHARID FourCharId;
    U8 unitID;
    struct supportedAccessory* next;
    BOOLEAN bShowVer;
} SUPPORTED_ACCESSORY;

typedef struct displayMessage {
    struct displayMessage* next;
    char string[80];
} DISPLAY_MESSAGE;

std::recursive_mutex& acc_lock();
UNIT_STATUS* acc_unit(U32 id); // 1..30, else NULL

// The poll requests and what a reply counts as.
enum class PollKind : U32 { Identity = 1, Attention = 2 };
constexpr U32 ACC_IDENTITY_REGISTERS = 14;
// Whether a reply is the answer its poll asked for: no error, function 3
// and exactly the byte count asked for (28 for identity, 2 for attention).
bool acc_poll_answered(const MSG_SEND_2_ACCESSORY* m, PollKind kind);
// The unit table's reaction to one identity or attention reply of unit id.
void T_ACC_vProcessPoll(U32 id, const MSG_SEND_2_ACCESSORY* m);
void T_ACC_vProcessAttention(U32 id, const MSG_SEND_2_ACCESSORY* m);
void acc_reset_units();

// The test page's list and the messages (t_acc_view.cpp).
void T_ACC_vInitSupportedAccessories();
void T_ACC_vFindAllSupportedAccessories();
void T_ACC_vSortAccessoryList();
int T_ACC_nNameCompare(const SUPPORTED_ACCESSORY* a, const SUPPORTED_ACCESSORY* b);
const char* acc_entry_name(const SUPPORTED_ACCESSORY* e);
SUPPORTED_ACCESSORY* acc_list_head();
void acc_free_list();
void acc_free_messages();
// The message text for a template and a unit name (at most 12 characters,
// stopping at a NUL), cut to fit 80 characters with its terminator.
void acc_format_message(const char* templ, const char* name, size_t nameMax, char out[80]);
// The test page as the dump shows it.
std::string acc_dump();
const char* acc_state_name(UNIT_CONNECT s);
void acc_register_view_layers();
