// The settings database: a 512-chain hash table of items under RES_DATABASE.
//
// Validity and time-outs count seconds of the monotonic clock, not the wall
// clock: the unit sets its wall clock from GPS, and a jump must neither
// expire nor revive items.
//
// Notifications are mails queued while the lock is held, so each mailbox
// sees the writes in their order. When no block is free for a mail at that
// moment, the mail waits in its mailbox's line of the outbox and is built
// after the lock is released (an allocation may then wait for a block); any
// later notification to that mailbox joins the line behind it rather than
// overtaking it. None is ever lost, and no task waits for memory while
// holding the database.
#include "core/runtime/h_database.h"
#include "core/runtime/h_database_text.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mutex.h"
#include "core/runtime/l_utils.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace {

constexpr U32 kChains = 512;

struct DB_CONDITION_FLAGS {
    BOOLEAN bChanged;
    BOOLEAN bUpdated;
    BOOLEAN bInvalid;
};

struct MAILBOX_LIST_NODE {
    DB_CONDITION_FLAGS Condition; // which events the mailbox wants
    MBOX Mailbox;
    MAILBOX_LIST_NODE* pNext;
};

struct DATABASE_ELEMENT {
    FOURCHARID Id;
    DB_DATA_TYPE dbValue;
    DB_ATTRIBUTES ExtraData;
    U32 TimeStamp; // monotonic seconds of the last accepted write
    U32 u32Priority;
    MAILBOX_LIST_NODE* pMboxList;
    DB_CONDITION_FLAGS Condition;
    BOOLEAN bCreated;
};

struct LlistDatabase {
    DATABASE_ELEMENT Element;
    LlistDatabase* pNext;
};

// Nodes live for the life of the process; they come from the system heap
// so that creating an item never waits for a block under the lock.
LlistDatabase* s_pDataBase[kChains];

struct Pending {
    MBOX mbox;
    FOURCHARID id;
    DB_DATA_TYPE value;
    BOOLEAN valid;
};

// Whole seconds are all the time stamps need: the coarse clock gives them
// without reading the processor's counter (every write takes one).
U32 now_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<U32>(now.tv_sec);
}

// The four letters of a key are its four bytes, the first in the lowest,
// and the first letters repeat (most settings start with S): the low bits
// alone put hundreds of keys in a few chains. A multiplicative hash mixes
// every letter into the bits taken (the top 9 of the product).
U32 chain_of(FOURCHARID id) {
    static_assert(kChains == 512);
    return (id * 0x9E3779B1u) >> 23;
}

// Builds one notification in `block`.
MESSAGE_NEW_DATA* build_in(void* block, const Pending& p) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(block);
    memset(m, 0, sizeof *m);
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = p.id;
    m->dbValue = p.value;
    m->bValid = p.valid;
    return m;
}

// Builds and sends one notification in `block`.
void send_in(void* block, const Pending& p) {
    MESSAGE_NEW_DATA* m = build_in(block, p);
    if (L_MBOX_Send(p.mbox, &m->Header.msghdr, MSG_PRIORITY_NORMAL, 0) != 0) H_MEMORY_vFree(m);
}

// Notifications that found no free block, one line per mailbox in the
// order of the writes. A line is emptied by one thread at a time. Lines
// grow only under the database's lock, so a writer there that sees a line's
// count at zero may mail past the outbox's own lock.
struct Outbox {
    std::mutex lock;
    std::deque<Pending> line[NUM_MAILBOXES + 1];
    std::atomic<U32> waiting[NUM_MAILBOXES + 1] = {};
    bool emptying[NUM_MAILBOXES + 1] = {};
};
// Never destroyed: tasks may still write while the process ends.
Outbox& s_outbox = *new Outbox;

// Sends the waiting notifications of a mailbox, waiting for blocks, unless
// another thread is at it already (it sends what joins the line meanwhile).
void empty_line(MBOX mbox) {
    std::unique_lock<std::mutex> lock(s_outbox.lock);
    if (s_outbox.emptying[mbox]) return;
    s_outbox.emptying[mbox] = true;
    // A task terminated while it waits for a block leaves the line to the
    // next writer.
    struct Done {
        std::unique_lock<std::mutex>& lock;
        MBOX mbox;
        ~Done() {
            if (!lock.owns_lock()) lock.lock();
            s_outbox.emptying[mbox] = false;
        }
    } done{lock, mbox};
    std::deque<Pending>& line = s_outbox.line[mbox];
    while (!line.empty()) {
        lock.unlock();
        void* block = H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
        lock.lock();
        // The head stays in the line until it is sent, so a notification
        // made meanwhile queued up behind it.
        send_in(block, line.front());
        line.pop_front();
        s_outbox.waiting[mbox].fetch_sub(1);
    }
}

// RAII hold of RES_DATABASE; the lines of notifications that could not be
// built under it are emptied when it is released.
class DbLock {
  public:
    DbLock() { L_MUTEX_LockWait(RES_DATABASE); }
    ~DbLock() noexcept(false) {
        L_MUTEX_Unlock(RES_DATABASE);
        if (waiting_.empty()) return;
        // Never while an exception passes: a second one would end the process.
        if (std::uncaught_exceptions() > 0) return;
        for (MBOX m : waiting_)
            empty_line(m);
    }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;

    void notify(MBOX mbox, const DATABASE_ELEMENT& e) {
        const Pending p{mbox, e.Id, e.dbValue,
                        static_cast<BOOLEAN>(e.Condition.bInvalid ? FALSE : TRUE)};
        if (mbox < 1 || mbox > NUM_MAILBOXES) return; // no such mailbox: nobody to tell
        // Behind waiting notifications a new one must wait too, not
        // overtake them.
        if (s_outbox.waiting[mbox].load() == 0) {
            if (void* block = H_MEMORY_pvMallocNoWait(sizeof(MESSAGE_NEW_DATA))) {
                send_in(block, p);
                return;
            }
        }
        std::lock_guard<std::mutex> lock(s_outbox.lock);
        s_outbox.line[mbox].push_back(p);
        s_outbox.waiting[mbox].fetch_add(1);
        if (std::find(waiting_.begin(), waiting_.end(), mbox) == waiting_.end())
            waiting_.push_back(mbox);
    }

  private:
    std::vector<MBOX> waiting_;
};

// A hold for reading only: no notification is made under it, so it has no
// outbox lines to empty afterwards.
class ReadLock {
  public:
    ReadLock() { L_MUTEX_LockWait(RES_DATABASE); }
    ~ReadLock() { L_MUTEX_Unlock(RES_DATABASE); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
};

DATABASE_ELEMENT* find(FOURCHARID id) {
    for (LlistDatabase* n = s_pDataBase[chain_of(id)]; n; n = n->pNext)
        if (n->Element.Id == id) return &n->Element;
    return nullptr;
}

DATABASE_ELEMENT* find_or_create(FOURCHARID id, const DB_ATTRIBUTES* attributes) {
    if (DATABASE_ELEMENT* e = find(id)) return e;
    auto* node = new LlistDatabase{};
    DATABASE_ELEMENT& e = node->Element;
    e.Id = id;
    e.dbValue.vpPointer = nullptr;
    e.ExtraData = attributes ? *attributes : DB_ATTRIBUTES{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    e.TimeStamp = now_seconds();
    e.u32Priority = P_UNOWNED;
    e.Condition = {FALSE, FALSE, TRUE};
    e.bCreated = FALSE;
    // Appended at the end of its chain.
    LlistDatabase** tail = &s_pDataBase[chain_of(id)];
    while (*tail)
        tail = &(*tail)->pNext;
    *tail = node;
    return &e;
}

bool expired(const DATABASE_ELEMENT& e) {
    return e.ExtraData.u32TimeOut != DB_NO_TIMEOUT &&
           now_seconds() - e.TimeStamp >= e.ExtraData.u32TimeOut;
}

bool valid(const DATABASE_ELEMENT& e) {
    return !expired(e);
}

// Values compare by their stored bytes; on the host a value is pointer-wide.
bool same_value(const DB_DATA_TYPE& a, const DB_DATA_TYPE& b) {
    return memcmp(&a, &b, sizeof a) == 0;
}

void notify_matching(DbLock& lock, DATABASE_ELEMENT& e, MBOX except) {
    for (MAILBOX_LIST_NODE* r = e.pMboxList; r; r = r->pNext) {
        if (r->Mailbox == 0 || r->Mailbox == except) continue;
        if ((r->Condition.bChanged && e.Condition.bChanged) ||
            (r->Condition.bUpdated && e.Condition.bUpdated) ||
            (r->Condition.bInvalid && e.Condition.bInvalid))
            lock.notify(r->Mailbox, e);
    }
}

void store_accepted(DATABASE_ELEMENT& e, DB_DATA_TYPE value, U32 priority) {
    e.u32Priority = priority;
    e.TimeStamp = now_seconds();
    e.Condition.bUpdated = TRUE;
    e.Condition.bChanged = (e.Condition.bInvalid || !same_value(e.dbValue, value)) ? TRUE : FALSE;
    e.dbValue = value;
    e.Condition.bInvalid = FALSE;
    e.bCreated = TRUE;
}

bool accepts(const DATABASE_ELEMENT& e, U32 priority) {
    return priority <= e.u32Priority || expired(e) || !e.bCreated;
}

struct Attributes {
    DATA_TYPE type;
    const char* const* text;
    U32 timeout;
};

BOOLEAN update_held(DbLock& lock, FOURCHARID id, DB_DATA_TYPE value, U32 priority,
                    const Attributes* attrs, MBOX except) {
    DB_ATTRIBUTES initial{};
    if (attrs)
        initial = {attrs->type, attrs->text, attrs->timeout == 0 ? DB_NO_TIMEOUT : attrs->timeout};
    // One chain walk for the common case of an existing item.
    DATABASE_ELEMENT* existing = find(id);
    DATABASE_ELEMENT& e = existing ? *existing : *find_or_create(id, attrs ? &initial : nullptr);
    if (accepts(e, priority)) {
        store_accepted(e, value, priority);
        if (attrs && existing) {
            e.ExtraData.DataType = attrs->type;
            e.ExtraData.ppcText = attrs->text;
            if (attrs->timeout != 0) e.ExtraData.u32TimeOut = attrs->timeout;
        }
    } else if (attrs && e.ExtraData.DataType == D_UNKNOWN && e.ExtraData.ppcText == nullptr &&
               e.ExtraData.u32TimeOut == DB_NO_TIMEOUT) {
        // A refused write still gives attributes to an item that has none.
        e.ExtraData = initial;
    }
    notify_matching(lock, e, except);
    e.Condition.bChanged = FALSE;
    e.Condition.bUpdated = FALSE;
    return same_value(e.dbValue, value) ? FALSE : TRUE;
}

BOOLEAN update(FOURCHARID id, DB_DATA_TYPE value, U32 priority, const Attributes* attrs,
               MBOX except) {
    DbLock lock;
    return update_held(lock, id, value, priority, attrs, except);
}

DB_DATA_TYPE from_u32(U32 v) {
    DB_DATA_TYPE d;
    d.vpPointer = nullptr;
    d.u32Val = v;
    return d;
}

void invalidate(DbLock& lock, DATABASE_ELEMENT& e) {
    e.Condition.bUpdated = TRUE;
    e.Condition.bChanged = TRUE;
    e.Condition.bInvalid = TRUE;
    notify_matching(lock, e, 0);
    e.Condition.bChanged = FALSE;
    e.Condition.bUpdated = FALSE;
}

// Storage of a quantity; DF_ERROR for the types that have none.
DATA_FORMAT storage_format(DATA_TYPE type) {
    switch (type) {
    case D_UNKNOWN:
    case D_DATETIME:
    case D_TIME:
    case D_LONG_TIME:
    case D_MAILBOX:
    case D_FCID:
    case D_SAT_DATA:
        return DF_UNSIGNED32;
    case D_UNITS:
        return DF_ENUMERATED;
    case D_POINTER:
        return DF_VOID_POINTER;
    case D_POSITION_LAT_MM:
    case D_POSITION_LON_MM:
    case D_PERCENT:
    case D_SIGNED32:
    case D_ELEVATION_ANGLE:
        return DF_SIGNED32;
    case D_TEMPERATURE:
    case D_SPEED:
    case D_DISTANCE:
    case D_HEADING:
    case D_DEPTH:
    case D_PRESSURE:
    case D_VOLUME:
    case D_PH:
    case D_CONCENTRATION:
    case D_VOLTAGE:
    case D_CURRENT:
    case D_POSITION_LAT:
    case D_POSITION_LON:
    case D_ALTITUDE:
    case D_FLOAT:
    case D_TEMPERATURE_OFFSET:
        return DF_FLOAT;
    default:
        return DF_ERROR;
    }
}

constexpr const char* kTypeNames[NUMBER_OF_DATA_TYPES] = {
    "D_UNKNOWN",         "D_UNITS",
    "D_POINTER",         "D_TEMPERATURE",
    "D_SPEED",           "D_DISTANCE",
    "D_HEADING",         "D_DEPTH",
    "D_DATETIME",        "D_TIME",
    "D_LONG_TIME",       "D_PRESSURE",
    "D_VOLUME",          "D_PH",
    "D_CONCENTRATION",   "D_VOLTAGE",
    "D_CURRENT",         "D_MAILBOX",
    "D_POSITION",        "D_POSITION_LAT",
    "D_POSITION_LON",    "D_POSITION_LAT_MM",
    "D_POSITION_LON_MM", "D_FCID",
    "D_PERCENT",         "D_SAT_DATA",
    "D_WAYPOINT",        "D_ALTITUDE",
    "D_FLOAT",           "D_SIGNED32",
    "D_UNSIGNED32",      "D_FIXED_POINT",
    "D_ELEVATION_ANGLE", "D_TEMPERATURE_OFFSET",
};
static_assert(kTypeNames[NUMBER_OF_DATA_TYPES - 1] != nullptr, "a name for every data type");

// One "KEY TYPE VALUE" line of an item.
std::string item_line(const DATABASE_ELEMENT& e) {
    char key[5];
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((e.Id >> (8 * i)) & 0xFF);
        key[i] = (c > ' ' && c < 0x7F) ? c : '?';
    }
    key[4] = 0;
    const DATA_TYPE type = e.ExtraData.DataType;
    const std::string type_text =
        type < NUMBER_OF_DATA_TYPES ? kTypeNames[type] : std::to_string(static_cast<U32>(type));
    char value[40];
    if (!valid(e) || e.Condition.bInvalid) {
        snprintf(value, sizeof value, "invalid");
    } else {
        switch (storage_format(type)) {
        case DF_FLOAT:
            snprintf(value, sizeof value, "%.9g", static_cast<double>(e.dbValue.fVal));
            break;
        case DF_SIGNED32:
            snprintf(value, sizeof value, "%d", static_cast<int>(e.dbValue.s32Val));
            break;
        case DF_VOID_POINTER:
            snprintf(value, sizeof value, "%p", e.dbValue.vpPointer);
            break;
        default:
            snprintf(value, sizeof value, "%u", static_cast<unsigned>(e.dbValue.u32Val));
            break;
        }
    }
    return std::string(key) + " " + type_text + " " + value + "\n";
}

// The settings readers with a fallback share one read of the item.
struct Reading {
    bool stored = false; // the item holds a value
    bool valid = false;  // ... and it is valid
    DB_DATA_TYPE data{};
};

Reading reading(FOURCHARID id) {
    Reading r;
    BOOLEAN valid = FALSE;
    r.stored = H_DATABASE_bFetch(id, &r.data, &valid, nullptr) != FALSE;
    r.valid = r.stored && valid;
    return r;
}

template <typename T> T valid_or(FOURCHARID id, T fallback, bool* pbValid, T DB_DATA_TYPE::*field) {
    const Reading r = reading(id);
    if (pbValid) *pbValid = r.valid;
    return r.valid ? r.data.*field : fallback;
}

template <typename T>
T stored_or(FOURCHARID id, T fallback, bool* pbValid, T DB_DATA_TYPE::*field) {
    const Reading r = reading(id);
    if (pbValid) *pbValid = r.valid;
    return r.stored ? r.data.*field : fallback;
}

template <typename T> bool read_valid(FOURCHARID id, T* out, T DB_DATA_TYPE::*field) {
    const Reading r = reading(id);
    if (r.valid) *out = r.data.*field;
    return r.valid;
}

template <typename T> bool read_stored(FOURCHARID id, T* out, T DB_DATA_TYPE::*field) {
    const Reading r = reading(id);
    if (r.stored) *out = r.data.*field;
    return r.stored;
}

} // namespace

void H_DATABASE_vInit(void) {
    L_MUTEX_LockWait(RES_DATABASE);
    // Main calls this once, before any task; a second call (a test starting
    // afresh) releases what the first table held.
    for (LlistDatabase*& head : s_pDataBase) {
        while (head) {
            LlistDatabase* next = head->pNext;
            for (MAILBOX_LIST_NODE* r = head->Element.pMboxList; r;) {
                MAILBOX_LIST_NODE* rn = r->pNext;
                delete r;
                r = rn;
            }
            delete head;
            head = next;
        }
    }
    {
        // Notifications of the old table still waiting for a block go too.
        std::lock_guard<std::mutex> lock(s_outbox.lock);
        for (std::deque<Pending>& line : s_outbox.line)
            line.clear();
        for (std::atomic<U32>& n : s_outbox.waiting)
            n.store(0);
    }
    L_MUTEX_Unlock(RES_DATABASE);
}

BOOLEAN H_DATABASE_bFetch(FOURCHARID FourCharId, DB_DATA_TYPE* pdbDestination, BOOLEAN* pbValid,
                          DB_ATTRIBUTES* pExtra) {
    ReadLock lock;
    const DATABASE_ELEMENT* e = find(FourCharId);
    if (!e || !e->bCreated) {
        if (pbValid) *pbValid = FALSE;
        return FALSE;
    }
    if (pdbDestination) *pdbDestination = e->dbValue;
    if (pbValid) *pbValid = valid(*e) ? TRUE : FALSE;
    if (pExtra) *pExtra = e->ExtraData;
    return TRUE;
}

BOOLEAN H_DATABASE_bFetchU32(FOURCHARID id, U32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
    DB_DATA_TYPE d;
    BOOLEAN ok = H_DATABASE_bFetch(id, &d, pbValid, pExtra);
    if (ok && pValue) *pValue = d.u32Val;
    return ok;
}
BOOLEAN H_DATABASE_bFetchS32(FOURCHARID id, S32* pValue, BOOLEAN* pbValid, DB_ATTRIBUTES* pExtra) {
    DB_DATA_TYPE d;
    BOOLEAN ok = H_DATABASE_bFetch(id, &d, pbValid, pExtra);
    if (ok && pValue) *pValue = d.s32Val;
    return ok;
}
BOOLEAN H_DATABASE_bFetchFloat(FOURCHARID id, F32* pValue, BOOLEAN* pbValid,
                               DB_ATTRIBUTES* pExtra) {
    DB_DATA_TYPE d;
    BOOLEAN ok = H_DATABASE_bFetch(id, &d, pbValid, pExtra);
    if (ok && pValue) *pValue = d.fVal;
    return ok;
}
BOOLEAN H_DATABASE_bFetchVoidPointer(FOURCHARID id, void** pValue, BOOLEAN* pbValid,
                                     DB_ATTRIBUTES* pExtra) {
    DB_DATA_TYPE d;
    BOOLEAN ok = H_DATABASE_bFetch(id, &d, pbValid, pExtra);
    if (ok && pValue) *pValue = d.vpPointer;
    return ok;
}
BOOLEAN H_DATABASE_bFetchBoolean(FOURCHARID id, BOOLEAN* pValue, BOOLEAN* pbValid,
                                 DB_ATTRIBUTES* pExtra) {
    DB_DATA_TYPE d;
    BOOLEAN ok = H_DATABASE_bFetch(id, &d, pbValid, pExtra);
    if (ok && pValue) *pValue = static_cast<BOOLEAN>(d.u32Val & 0xFF);
    return ok;
}

U32 db_valid_u32(FOURCHARID id, U32 fallback, bool* pbValid) {
    return valid_or(id, fallback, pbValid, &DB_DATA_TYPE::u32Val);
}
S32 db_valid_s32(FOURCHARID id, S32 fallback, bool* pbValid) {
    return valid_or(id, fallback, pbValid, &DB_DATA_TYPE::s32Val);
}
F32 db_valid_f32(FOURCHARID id, F32 fallback, bool* pbValid) {
    return valid_or(id, fallback, pbValid, &DB_DATA_TYPE::fVal);
}
U32 db_stored_u32(FOURCHARID id, U32 fallback, bool* pbValid) {
    return stored_or(id, fallback, pbValid, &DB_DATA_TYPE::u32Val);
}
S32 db_stored_s32(FOURCHARID id, S32 fallback, bool* pbValid) {
    return stored_or(id, fallback, pbValid, &DB_DATA_TYPE::s32Val);
}
F32 db_stored_f32(FOURCHARID id, F32 fallback, bool* pbValid) {
    return stored_or(id, fallback, pbValid, &DB_DATA_TYPE::fVal);
}
bool db_flag(FOURCHARID id) {
    const Reading r = reading(id);
    return r.valid && r.data.u32Val != 0;
}
bool db_stored_flag(FOURCHARID id) {
    const Reading r = reading(id);
    return r.stored && r.data.u32Val != 0;
}
bool db_exists(FOURCHARID id) {
    return reading(id).stored;
}
bool db_read_valid_u32(FOURCHARID id, U32* out) {
    return read_valid(id, out, &DB_DATA_TYPE::u32Val);
}
bool db_read_valid_s32(FOURCHARID id, S32* out) {
    return read_valid(id, out, &DB_DATA_TYPE::s32Val);
}
bool db_read_valid_f32(FOURCHARID id, F32* out) {
    return read_valid(id, out, &DB_DATA_TYPE::fVal);
}
bool db_read_valid_bool(FOURCHARID id, BOOLEAN* out) {
    U32 v = 0;
    if (!db_read_valid_u32(id, &v)) return false;
    *out = static_cast<BOOLEAN>(v & 0xFF); // as H_DATABASE_bFetchBoolean stores it
    return true;
}
bool db_read_stored_u32(FOURCHARID id, U32* out) {
    return read_stored(id, out, &DB_DATA_TYPE::u32Val);
}
bool db_read_stored_s32(FOURCHARID id, S32* out) {
    return read_stored(id, out, &DB_DATA_TYPE::s32Val);
}
bool db_read_stored_f32(FOURCHARID id, F32* out) {
    return read_stored(id, out, &DB_DATA_TYPE::fVal);
}
bool db_read_stored_bool(FOURCHARID id, BOOLEAN* out) {
    U32 v = 0;
    if (!db_read_stored_u32(id, &v)) return false;
    *out = static_cast<BOOLEAN>(v & 0xFF); // as H_DATABASE_bFetchBoolean stores it
    return true;
}
void db_type_stored(FOURCHARID id, DATA_TYPE type, const char* const* label) {
    DbLock lock;
    DATABASE_ELEMENT* e = find(id);
    if (!e || !e->bCreated) return;
    e->ExtraData.DataType = type;
    e->ExtraData.ppcText = label;
}

BOOLEAN H_DATABASE_bUpdateValue(FOURCHARID FourCharId, DB_DATA_TYPE dbValue, U32 u32Priority) {
    return update(FourCharId, dbValue, u32Priority, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32(FOURCHARID id, U32 Value, U32 p) {
    return update(id, from_u32(Value), p, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueS32(FOURCHARID id, S32 Value, U32 p) {
    return update(id, from_u32(static_cast<U32>(Value)), p, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueFloat(FOURCHARID id, F32 Value, U32 p) {
    DB_DATA_TYPE d = from_u32(0);
    d.fVal = Value;
    return update(id, d, p, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueBoolean(FOURCHARID id, BOOLEAN Value, U32 p) {
    return update(id, from_u32(Value), p, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueVoidPointer(FOURCHARID id, void* Value, U32 p) {
    DB_DATA_TYPE d;
    d.vpPointer = Value;
    return update(id, d, p, nullptr, 0);
}
BOOLEAN H_DATABASE_bUpdateValueU32Except(FOURCHARID id, U32 Value, U32 p, MBOX exceptThisOne) {
    return update(id, from_u32(Value), p, nullptr, exceptThisOne);
}

BOOLEAN H_DATABASE_bUpdateEverything(FOURCHARID id, DB_DATA_TYPE v, U32 p, DATA_TYPE t,
                                     const char* const* s, U32 to) {
    const Attributes a{t, s, to};
    return update(id, v, p, &a, 0);
}
BOOLEAN H_DATABASE_bUpdateEverythingU32(FOURCHARID id, U32 v, U32 p, DATA_TYPE t,
                                        const char* const* s, U32 to) {
    return H_DATABASE_bUpdateEverything(id, from_u32(v), p, t, s, to);
}
BOOLEAN H_DATABASE_bUpdateEverythingS32(FOURCHARID id, S32 v, U32 p, DATA_TYPE t,
                                        const char* const* s, U32 to) {
    return H_DATABASE_bUpdateEverything(id, from_u32(static_cast<U32>(v)), p, t, s, to);
}
void db_put_position_mm(FOURCHARID lat, FOURCHARID lon, S32 y, S32 x) {
    const Attributes a{D_POSITION_LAT_MM, nullptr, DB_NO_TIMEOUT};
    const Attributes b{D_POSITION_LON_MM, nullptr, DB_NO_TIMEOUT};
    DbLock lock;
    update_held(lock, lat, from_u32(static_cast<U32>(y)), P_NORMAL, &a, 0);
    update_held(lock, lon, from_u32(static_cast<U32>(x)), P_NORMAL, &b, 0);
}
bool db_read_valid_position_mm(FOURCHARID lat, FOURCHARID lon, S32* y, S32* x) {
    ReadLock lock;
    const DATABASE_ELEMENT* a = find(lat);
    const DATABASE_ELEMENT* b = find(lon);
    if (!a || !a->bCreated || !valid(*a) || !b || !b->bCreated || !valid(*b)) return false;
    *y = a->dbValue.s32Val;
    *x = b->dbValue.s32Val;
    return true;
}
BOOLEAN H_DATABASE_bUpdateEverythingFloat(FOURCHARID id, F32 v, U32 p, DATA_TYPE t,
                                          const char* const* s, U32 to) {
    DB_DATA_TYPE d = from_u32(0);
    d.fVal = v;
    return H_DATABASE_bUpdateEverything(id, d, p, t, s, to);
}
BOOLEAN H_DATABASE_bUpdateEverythingBoolean(FOURCHARID id, BOOLEAN v, U32 p, DATA_TYPE t,
                                            const char* const* s, U32 to) {
    return H_DATABASE_bUpdateEverything(id, from_u32(v), p, t, s, to);
}
BOOLEAN H_DATABASE_bUpdateEverythingVoidPointer(FOURCHARID id, void* v, U32 p, DATA_TYPE t,
                                                const char* const* s, U32 to) {
    DB_DATA_TYPE d;
    d.vpPointer = v;
    return H_DATABASE_bUpdateEverything(id, d, p, t, s, to);
}

void H_DATABASE_vReadOrSetDefault(FOURCHARID FourCharId, DB_DATA_TYPE* dbValue, U32 u32Priority,
                                  const DB_ATTRIBUTES* pExtraData) {
    DbLock lock;
    DB_ATTRIBUTES attrs =
        pExtraData ? *pExtraData : DB_ATTRIBUTES{D_UNKNOWN, nullptr, DB_NO_TIMEOUT};
    DATABASE_ELEMENT* e = find(FourCharId);
    if (e && e->bCreated) {
        // A stored (restored) value wins; the owner's attributes replace the old.
        e->ExtraData = attrs;
        if (dbValue) *dbValue = e->dbValue;
        return;
    }
    if (!e) {
        DB_ATTRIBUTES initial = attrs;
        if (initial.u32TimeOut == 0) initial.u32TimeOut = DB_NO_TIMEOUT;
        e = find_or_create(FourCharId, &initial);
    } else {
        e->ExtraData.DataType = attrs.DataType;
        e->ExtraData.ppcText = attrs.ppcText;
        if (attrs.u32TimeOut != 0) e->ExtraData.u32TimeOut = attrs.u32TimeOut;
    }
    // The marks stay set: the next write notifies those who want them.
    store_accepted(*e, dbValue ? *dbValue : from_u32(0), u32Priority);
}

BOOLEAN H_DATABASE_bRegisterForDataWithConditions(FOURCHARID FourCharId, MBOX Mailbox,
                                                  BOOLEAN bChanged, BOOLEAN bInvalid,
                                                  BOOLEAN bUpdated) {
    DbLock lock;
    DATABASE_ELEMENT& e = *find_or_create(FourCharId, nullptr);
    for (MAILBOX_LIST_NODE* r = e.pMboxList; r; r = r->pNext) {
        if (r->Mailbox == Mailbox) {
            r->Condition = {bChanged, bUpdated, bInvalid};
            return TRUE;
        }
    }
    // The newest registrant is notified first.
    e.pMboxList = new MAILBOX_LIST_NODE{{bChanged, bUpdated, bInvalid}, Mailbox, e.pMboxList};
    return TRUE;
}

void H_DATABASE_vUnregisterMailbox(FOURCHARID FourCharId, MBOX Mailbox) {
    DbLock lock;
    DATABASE_ELEMENT* e = find(FourCharId);
    if (!e || !e->bCreated) return;
    for (MAILBOX_LIST_NODE** pp = &e->pMboxList; *pp;) {
        if ((*pp)->Mailbox == Mailbox) {
            MAILBOX_LIST_NODE* dead = *pp;
            *pp = dead->pNext;
            delete dead;
        } else {
            pp = &(*pp)->pNext;
        }
    }
}

void H_DATABASE_vDeleteEntry(FOURCHARID FourCharId) {
    DbLock lock;
    if (DATABASE_ELEMENT* e = find(FourCharId)) e->bCreated = FALSE;
}

void H_DATABASE_vRelinquishOwnership(FOURCHARID FourCharId) {
    bool missing = false;
    {
        DbLock lock;
        DATABASE_ELEMENT* e = find(FourCharId);
        if (!e || !e->bCreated) {
            missing = true;
        } else {
            e->u32Priority = P_UNOWNED;
            invalidate(lock, *e);
        }
    }
    if (missing) {
        ERROR_error(__FILE_NAME__, __LINE__, "Requested ID not found");
        U_RESET_vReset(FALSE, FALSE);
    }
}

void H_DATABASE_vSendAllInvalidData(void) {
    DbLock lock;
    for (LlistDatabase* head : s_pDataBase) {
        for (LlistDatabase* n = head; n; n = n->pNext) {
            DATABASE_ELEMENT& e = n->Element;
            if (e.bCreated && !e.Condition.bInvalid && expired(e)) invalidate(lock, e);
        }
    }
}

BOOLEAN H_DATABASE_bFetchNextBeginningWith(MULTI_FETCH_CONTROL_STRUCTURE* pControl) {
    if (!pControl) return FALSE;
    if (!pControl->__bNotFirst) {
        if (pControl->cMatch < 'A' || pControl->cMatch > 'Z') return FALSE;
        pControl->__bNotFirst = TRUE;
        pControl->__cMatch = pControl->cMatch;
        pControl->__index = 0;
        pControl->__pItem = nullptr;
    }
    DbLock lock;
    const U8 match = static_cast<U8>(pControl->__cMatch);
    LlistDatabase* n = static_cast<LlistDatabase*>(pControl->__pItem);
    U32 chain = pControl->__index;
    n = n ? n->pNext : (chain < kChains ? s_pDataBase[chain] : nullptr);
    for (;;) {
        while (!n) {
            if (++chain >= kChains) {
                pControl->__index = kChains;
                pControl->__pItem = nullptr;
                return FALSE;
            }
            n = s_pDataBase[chain];
        }
        const DATABASE_ELEMENT& e = n->Element;
        if (e.bCreated && static_cast<U8>(e.Id & 0xFF) == match) {
            pControl->id = e.Id;
            pControl->data = e.dbValue;
            pControl->extras = e.ExtraData;
            pControl->bValid = valid(e) ? TRUE : FALSE;
            pControl->__index = chain;
            pControl->__pItem = n;
            return TRUE;
        }
        n = n->pNext;
    }
}

void H_DATABASE_vSendMailboxAllRegisteredItems(MBOX cmMailbox) {
    DbLock lock;
    for (LlistDatabase* head : s_pDataBase) {
        for (LlistDatabase* n = head; n; n = n->pNext) {
            if (!n->Element.bCreated) continue;
            for (MAILBOX_LIST_NODE* r = n->Element.pMboxList; r; r = r->pNext) {
                if (r->Mailbox == cmMailbox) {
                    lock.notify(cmMailbox, n->Element);
                    break;
                }
            }
        }
    }
}

void H_DATABASE_vSendMailboxAllItemsBeginningWith(char cMatch, MBOX cmMailbox) {
    DbLock lock;
    for (LlistDatabase* head : s_pDataBase) {
        for (LlistDatabase* n = head; n; n = n->pNext) {
            if (!n->Element.bCreated) continue;
            if (cMatch != 0 && static_cast<U8>(n->Element.Id & 0xFF) != static_cast<U8>(cMatch))
                continue;
            lock.notify(cmMailbox, n->Element);
        }
    }
}

DATA_FORMAT H_DATABASE_DataType(DATA_TYPE DataType) {
    const DATA_FORMAT f = storage_format(DataType);
    if (f != DF_ERROR) return f;
    ERROR_error(__FILE_NAME__, __LINE__, "Invalid data type");
    U_RESET_vReset(FALSE, FALSE);
}

void db_publish_task_mailbox(FOURCHARID key, MBOX mbox, const char* text, const char* file,
                             int line) {
    if (H_DATABASE_bUpdateEverythingU32(key, static_cast<U32>(mbox), P_NORMAL, D_MAILBOX, nullptr,
                                        DB_NO_TIMEOUT)) {
        char message[128];
        snprintf(message, sizeof message, "Somebody else registered the %s",
                 text ? text : "Task Mailbox");
        if (const char* slash = strrchr(file, '/')) file = slash + 1;
        ERROR_error(file, line, message);
        U_RESET_vReset(FALSE, FALSE);
    }
}

MBOX db_task_mailbox(FOURCHARID key) {
    U32 mbox = 0;
    BOOLEAN ok = FALSE;
    if (!H_DATABASE_bFetchU32(key, &mbox, &ok, nullptr) || !ok) return 0;
    return static_cast<MBOX>(mbox);
}

BOOLEAN db_update_from_outside(FOURCHARID key, U32 value, U32 priority) {
    if (static_cast<char>(key & 0xFF) == 'T') return FALSE;
    // The check and the write under one hold, so the item cannot change its
    // kind in between.
    DbLock lock;
    DATABASE_ELEMENT* e = find(key);
    if (!e || !e->bCreated) return FALSE;
    const DATA_TYPE type = e->ExtraData.DataType;
    if (type == D_MAILBOX || storage_format(type) == DF_VOID_POINTER) return FALSE;
    if (!accepts(*e, priority)) return FALSE;
    store_accepted(*e, from_u32(value), priority);
    notify_matching(lock, *e, 0);
    e->Condition.bChanged = FALSE;
    e->Condition.bUpdated = FALSE;
    return TRUE;
}

std::string db_items_text(void) {
    std::vector<std::string> lines;
    {
        DbLock lock;
        for (LlistDatabase* head : s_pDataBase)
            for (LlistDatabase* n = head; n; n = n->pNext)
                if (n->Element.bCreated) lines.push_back(item_line(n->Element));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& l : lines)
        text += l;
    return text;
}
