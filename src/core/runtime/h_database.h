// The settings database: every setting, shared value and task mailbox of
// the unit, as items under four-character keys.
//
// Writers compete by source priority (smaller is stronger) and time-out;
// readers fetch the value with its validity; registered mailboxes get a
// MESSAGE_NEW_DATA mail when an item changes, is written or becomes invalid.
// Items beginning with 'S' (and the factory items 'F') are persisted by the
// NVRAM task, 'T' items hold task mailboxes. Every call takes RES_DATABASE
// (nestable) and may be made from any task; no call blocks for long.
#pragma once

#include "core/runtime/datatypes.h"
#include "core/runtime/message.h"

typedef union {
    U32 RawData;
    U32 u32Val;
    S32 s32Val;
    F32 fVal;
    void* vpPointer; // pointer-sized on the host; persisted items never hold one
} DB_DATA_TYPE;

typedef struct {
    DATA_TYPE DataType;
    const char* const* ppcText; // 22-language label, or NULL
    U32 u32TimeOut;             // seconds; 0xFFFFFFFF = never expires
} DB_ATTRIBUTES;

constexpr U32 DB_NO_TIMEOUT = 0xFFFFFFFFu;

typedef enum : U32 {
    P_HIGHEST = 0,
    P_TESTMODE = 1,
    P_NORMAL = 2,
    P_SELECTED_GPS_OVERRIDE = 3,
    P_NETWORK_GPS = 4,
    P_GATEWAY_ATTACHED_GPS = 5,
    P_EXTERNAL_GPS = 6,
    P_INTERNAL_GPS = 7,
    P_REMOTE_EXTERNAL_GPS = 8,
    P_REMOTE_INTERNAL_GPS = 9,
    P_NMEA2K_GPS = 10,
    P_EXTERNAL_AIS = 11,
    P_EXTERNAL_AIS2 = 12,
    P_NVR = 13,
    P_DEFAULT_SETTING = 14,
    P_UNOWNED = 15,
} ITEM_PRIORITY;

typedef enum : U32 {
    DF_ERROR = 0,
    DF_FLOAT = 1,
    DF_UNSIGNED32 = 2,
    DF_SIGNED32 = 3,
    DF_VOID_POINTER = 4,
    DF_ENUMERATED = 5,
} DATA_FORMAT;

// The change notification (CMD_ID_NEW_DATA), sent with mail priority 3 and
// no reply semaphore: the receiver frees it.
typedef struct {
    GENERIC_MESSAGE Header;
    FOURCHARID FourCharId;
    DB_DATA_TYPE dbValue;
    BOOLEAN bValid;
} MESSAGE_NEW_DATA;

// Iterator of H_DATABASE_bFetchNextBeginningWith: zero it, set cMatch.
typedef struct {
    FOURCHARID id;
    DB_DATA_TYPE data;
    DB_ATTRIBUTES extras;
    BOOLEAN bValid;
    char cMatch;
    BOOLEAN __bNotFirst;
    U32 __index;
    void* __pItem;
    char __cMatch;
} MULTI_FETCH_CONTROL_STRUCTURE;

// Empties the table; called once by Main before anything else.
void H_DATABASE_vInit(void);

// TRUE with the value, validity and attributes (each output optional) when
// the item holds a value; FALSE (and *pbValid FALSE) otherwise.
BOOLEAN H_DATABASE_bFetch(FOURCHARID FourCharId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid,
                          DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchU32(FOURCHARID FourCharId, U32* pValue, BOOLEAN* pbValid,
                             DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID FourCharId, S32* pValue, BOOLEAN* pbValid,
                             DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID FourCharId, F32* pValue, BOOLEAN* pbValid,
                               DB_ATTRIBUTES* pExtra);
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID FourCharId, void** pValue, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra);
// Stores only the lowest byte of the value.
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID FourCharId, BOOLEAN* pValue, BOOLEAN* pbValid,
                                 DB_ATTRIBUTES* pExtra);

// Settings read with a fallback, one function for each rule about the valid
// flag; a reader says by its name which rule it follows.
// db_valid_*: the value when the item holds a valid one, else fallback
// (*pbValid, when given, tells which).
U32 db_valid_u32(FOURCHARID id, U32 fallback, bool* pbValid = nullptr);
S32 db_valid_s32(FOURCHARID id, S32 fallback, bool* pbValid = nullptr);
F32 db_valid_f32(FOURCHARID id, F32 fallback, bool* pbValid = nullptr);
// db_stored_*: the value whatever its valid flag, fallback only when the
// item holds none (*pbValid, when given, tells whether the value was valid).
U32 db_stored_u32(FOURCHARID id, U32 fallback, bool* pbValid = nullptr);
S32 db_stored_s32(FOURCHARID id, S32 fallback, bool* pbValid = nullptr);
F32 db_stored_f32(FOURCHARID id, F32 fallback, bool* pbValid = nullptr);
// db_flag: true when the item holds a valid, non-zero value (the whole
// 32 bits: a count or an index reads as set as a BOOLEAN does).
bool db_flag(FOURCHARID id);
// db_stored_flag: true when the item holds a non-zero value, whatever its
// valid flag.
bool db_stored_flag(FOURCHARID id);
// db_exists: true when the item holds a value, valid or not.
bool db_exists(FOURCHARID id);
// db_read_valid_*: true when the item holds a valid value, written to *out;
// *out is left as it was otherwise.
bool db_read_valid_u32(FOURCHARID id, U32* out);
bool db_read_valid_s32(FOURCHARID id, S32* out);
bool db_read_valid_f32(FOURCHARID id, F32* out);
bool db_read_valid_bool(FOURCHARID id, BOOLEAN* out);
// db_read_stored_*: true when the item holds a value, valid or not, written
// to *out; *out is left as it was otherwise.
bool db_read_stored_u32(FOURCHARID id, U32* out);
bool db_read_stored_s32(FOURCHARID id, S32* out);
bool db_read_stored_f32(FOURCHARID id, F32* out);
bool db_read_stored_bool(FOURCHARID id, BOOLEAN* out);
// A place's latitude and longitude items (map metres, normal priority, no
// time-out) written as one: a reader of the pair by
// db_read_valid_position_mm never sees one new and the other old, as a
// place read between two separate writes would be.
void db_put_position_mm(FOURCHARID lat, FOURCHARID lon, S32 y, S32 x);
// true when both items hold valid values, written to *y and *x, read as one;
// both left as they were otherwise.
bool db_read_valid_position_mm(FOURCHARID lat, FOURCHARID lon, S32* y, S32* x);
// Gives an item that holds a value (one restored from the store, which keeps
// values only) its owner's quantity and label; value, priority and validity
// stay, nobody is notified. Nothing for an item without a value.
void db_type_stored(FOURCHARID id, DATA_TYPE type, const char* const* label = nullptr);

// The priority-ruled write, with notifications. TRUE when the item's value
// after the call differs from dbValue (the write was refused).
BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID FourCharId, F32 Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority);
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority);
// As H_DATABASE_bUpdateValueU32, without notifying exceptThisOne.
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID FourCharId, U32 Value, U32 u32Priority,
                                         MBOX exceptThisOne);

// The same write that also sets the attributes (a time-out of 0 keeps the old).
BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority,
                                     DATA_TYPE DataType, const char* const* pString,
                                     U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID FourCharId, U32 Value, U32 u32Priority,
                                        DATA_TYPE DataType, const char* const* pString,
                                        U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID FourCharId, S32 Value, U32 u32Priority,
                                        DATA_TYPE DataType, const char* const* pString,
                                        U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID FourCharId, F32 Value, U32 u32Priority,
                                          DATA_TYPE DataType, const char* const* pString,
                                          U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID FourCharId, BOOLEAN Value, U32 u32Priority,
                                            DATA_TYPE DataType, const char* const* pString,
                                            U32 u32TimeOut);
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID FourCharId, void* Value, U32 u32Priority,
                                                DATA_TYPE DataType, const char* const* pString,
                                                U32 u32TimeOut);

// The owner's declaration: a stored value wins (returned in *dbValue) and
// gets the given attributes; otherwise the default is stored. No mail.
void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData);

// Registers (or re-registers) a mailbox for the events it wants. Always TRUE.
BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox,
                                                  BOOLEAN bChanged, BOOLEAN bInvalid,
                                                  BOOLEAN bUpdated);
void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox);
// The item no longer holds a value; value, priority and registrations stay.
void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId);
// The item becomes invalid and unowned; registrants are told. Fatal for a
// key that holds no value.
void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId);
// The expiry sweep: expired items become invalid and their registrants are told.
void H_DATABASE_vSendAllInvalidData(void);
// The next item holding a value whose key begins with pControl->cMatch.
BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl);
void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox);
void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX cmMailbox);
// Storage format of a quantity; fatal for the formats with no storage.
DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType);

// Publishes a serving task's mailbox under its 'T' key; a refused claim is
// fatal ("Somebody else registered the <text>"), reported from the caller's
// file and line, the task's own.
// (The builtins rather than std::source_location: the fuzzers' clang and
// its standard library have no std::source_location.)
void db_publish_task_mailbox(FOURCHARID key, MBOX mbox, const char* text,
                             const char* file = __builtin_FILE(), int line = __builtin_LINE());
// The mailbox under a 'T' key, or 0 when none is published.
MBOX db_task_mailbox(FOURCHARID key);

// A write that comes from outside the unit (a PC, a test station, a card
// script). It changes only an item that already holds a number: never a
// pointer, a mailbox or a task's 'T' key, and it creates no item. TRUE when
// the value was stored; FALSE when the item is not one an outsider may set
// or a stronger writer owns it.
BOOLEAN db_update_from_outside(FOURCHARID key, U32 value, U32 priority);
