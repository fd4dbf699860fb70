// The settings database: the write rule, notifications, defaults, the sweep,
// iteration, and a concurrent writer/reader stress.
#include "support/task.h"
#include "support/wait.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_database_text.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/message.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace test_database {

struct Note {
    FOURCHARID id;
    U32 value;
    BOOLEAN valid;
};

std::vector<Note> drain(MBOX box) {
    std::vector<Note> notes;
    while (MSGHEADER* h = L_MBOX_Receive(box)) {
        auto* m = reinterpret_cast<MESSAGE_NEW_DATA*>(h);
        EXPECT_EQ(m->Header.Cmd, CMD_ID_NEW_DATA);
        EXPECT_EQ(h->MsgPriority, 3);
        notes.push_back({m->FourCharId, m->dbValue.u32Val, m->bValid});
        H_MEMORY_vDumpMail(h);
    }
    return notes;
}

U32 fetch(FOURCHARID id, BOOLEAN* valid = nullptr) {
    U32 v = 0xDEAD;
    H_DATABASE_bFetchU32(id, &v, valid, nullptr);
    return v;
}

class Database : public ::testing::Test {
  protected:
    void SetUp() override { H_DATABASE_vInit(); }
};

TEST_F(Database, PriorityRuleTable) {
    const FOURCHARID k = FCID("ILAT");
    struct Step {
        U32 value, priority;
        BOOLEAN refused;
        U32 stored;
    } steps[] = {
        {5, P_INTERNAL_GPS, FALSE, 5}, // never set: accepted
        {6, P_EXTERNAL_GPS, FALSE, 6}, // stronger: accepted
        {7, P_INTERNAL_GPS, TRUE, 6},  // weaker, no time-out: refused
        {8, P_EXTERNAL_GPS, FALSE, 8}, // equal: accepted
        {8, P_UNOWNED, FALSE, 8},      // refused, but the value is what was asked
        {9, P_HIGHEST, FALSE, 9},      {1, P_NORMAL, TRUE, 9},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(H_DATABASE_bUpdateValueU32(k, s.value, s.priority), s.refused) << s.value;
        EXPECT_EQ(fetch(k), s.stored) << s.value;
    }
}

TEST_F(Database, TimeOutHandsTheItemToAWeakerSource) {
    const FOURCHARID k = FCID("ISOG");
    H_DATABASE_bUpdateEverythingU32(k, 1, P_EXTERNAL_GPS, D_SPEED, nullptr, 1);
    EXPECT_TRUE(H_DATABASE_bUpdateValueU32(k, 2, P_INTERNAL_GPS));
    BOOLEAN valid = FALSE;
    EXPECT_EQ(fetch(k, &valid), 1u);
    EXPECT_TRUE(valid);
    ASSERT_TRUE(support::eventually(
        [&] {
            fetch(k, &valid);
            return !valid;
        },
        5000));
    EXPECT_FALSE(H_DATABASE_bUpdateValueU32(k, 2, P_INTERNAL_GPS));
    EXPECT_EQ(fetch(k, &valid), 2u);
    EXPECT_TRUE(valid);
}

TEST_F(Database, NotificationsFollowTheWishes) {
    const FOURCHARID k = FCID("SLNG");
    // Mailboxes no task reads: the test drains them.
    ASSERT_TRUE(
        H_DATABASE_bRegisterForDataWithConditions(k, M_SLPTEST, TRUE, FALSE, FALSE)); // changes
    ASSERT_TRUE(
        H_DATABASE_bRegisterForDataWithConditions(k, M_SOCKET, FALSE, FALSE, TRUE)); // updates
    ASSERT_TRUE(
        H_DATABASE_bRegisterForDataWithConditions(k, M_XID, FALSE, TRUE, FALSE)); // invalid only
    H_DATABASE_bUpdateValueU32(k, 3, P_NORMAL);
    H_DATABASE_bUpdateValueU32(k, 3, P_NORMAL);  // same value: updates only
    H_DATABASE_bUpdateValueU32(k, 4, P_UNOWNED); // refused: no marks, no mail
    auto changes = drain(M_SLPTEST), updates = drain(M_SOCKET), invalids = drain(M_XID);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, 3u);
    EXPECT_TRUE(changes[0].valid);
    EXPECT_EQ(updates.size(), 2u);
    // The first write found the item invalid (never set) and changed it; it
    // was not invalid any more when the marks were tested.
    EXPECT_TRUE(invalids.empty());
    // Relinquish: invalid for everyone, all three wishes are met.
    H_DATABASE_vRelinquishOwnership(k);
    EXPECT_EQ(drain(M_SLPTEST).size(), 1u);
    EXPECT_EQ(drain(M_SOCKET).size(), 1u);
    auto inv = drain(M_XID);
    ASSERT_EQ(inv.size(), 1u);
    EXPECT_FALSE(inv[0].valid);
    // Unowned now: a weak write is accepted.
    EXPECT_FALSE(H_DATABASE_bUpdateValueU32(k, 7, P_DEFAULT_SETTING));
    EXPECT_EQ(drain(M_SLPTEST).size(), 1u);
    H_DATABASE_vUnregisterMailbox(k, M_SLPTEST);
    H_DATABASE_bUpdateValueU32(k, 8, P_DEFAULT_SETTING);
    EXPECT_TRUE(drain(M_SLPTEST).empty());
    drain(M_SOCKET);
}

// Every block of the allocator held by the test, so that the database's
// notifications find none; the test hands single blocks back.
class HeldBlocks {
  public:
    HeldBlocks() {
        // The partitions exist from the first allocation; note which one a
        // notification comes from first.
        void* probe = H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA));
        mail_map_ = static_cast<U8*>(probe)[-static_cast<int>(H_MEMORY_BLOCK_HEADER)];
        H_MEMORY_vFree(probe);
        for (MAP m = 1; m <= NUM_MAPS; ++m)
            while (void* b = L_MEM_Allocate(m))
                held_[m].push_back(b);
    }
    ~HeldBlocks() {
        for (MAP m = 1; m <= NUM_MAPS; ++m)
            release(m, held_[m].size());
    }
    HeldBlocks(const HeldBlocks&) = delete;
    HeldBlocks& operator=(const HeldBlocks&) = delete;
    // The partition a notification is taken from first.
    MAP mail_map() const { return mail_map_; }
    void release(MAP m, size_t n = 1) {
        for (; n > 0 && !held_[m].empty(); --n) {
            EXPECT_EQ(L_MEM_Free(m, held_[m].back()), 0);
            held_[m].pop_back();
        }
    }

  private:
    MAP mail_map_ = 0;
    std::vector<void*> held_[NUM_MAPS + 1];
};

// A pause for another thread to reach its wait for a block. Nothing is
// asserted on time: the results below hold however long it takes.
void let_it_wait() {
    support::eventually([] { return false; }, 200);
}

TEST_F(Database, NewestRegistrantIsNotifiedFirst) {
    const FOURCHARID k = FCID("SLNG");
    // All want every write; M_XID registered last.
    for (MBOX m : {M_SLPTEST, M_SOCKET, M_XID})
        H_DATABASE_bRegisterForDataWithConditions(k, m, FALSE, FALSE, TRUE);
    auto blocks = std::make_unique<HeldBlocks>();
    // One block for one mail: whoever is notified first gets it at once.
    blocks->release(blocks->mail_map());
    std::thread writer([] { H_DATABASE_bUpdateValueU32(k, 5, P_NORMAL); });
    MSGHEADER* newest = nullptr;
    ASSERT_TRUE(support::eventually([&] { return (newest = L_MBOX_Receive(M_XID)) != nullptr; }));
    let_it_wait();
    EXPECT_EQ(L_MBOX_Receive(M_SOCKET), nullptr);
    EXPECT_EQ(L_MBOX_Receive(M_SLPTEST), nullptr);
    // The writer waits for blocks for the rest; none is lost.
    H_MEMORY_vDumpMail(newest);
    blocks.reset();
    writer.join();
    EXPECT_EQ(drain(M_SOCKET).size(), 1u);
    EXPECT_EQ(drain(M_SLPTEST).size(), 1u);
}

TEST_F(Database, NotificationsWaitingForABlockKeepTheirOrderPerMailbox) {
    const FOURCHARID k = FCID("ISOG");
    H_DATABASE_bRegisterForDataWithConditions(k, M_SLPTEST, FALSE, FALSE, TRUE);
    auto blocks = std::make_unique<HeldBlocks>();
    const MAP mail = blocks->mail_map();
    // The first write's mail waits for a block of its partition.
    std::thread first([] { H_DATABASE_bUpdateValueU32(k, 1, P_NORMAL); });
    let_it_wait();
    // A block of a larger partition, which the waiting writer does not wait
    // for, lets the second write build its mail at once: it must still come
    // after the first.
    blocks->release(mail + 1);
    std::thread second([] { H_DATABASE_bUpdateValueU32(k, 2, P_NORMAL); });
    let_it_wait();
    blocks.reset();
    first.join();
    second.join();
    std::vector<U32> values;
    for (const Note& n : drain(M_SLPTEST))
        values.push_back(n.value);
    EXPECT_EQ(values, (std::vector<U32>{1, 2}));
}

TEST_F(Database, ExceptSkipsTheWritersOwnMailbox) {
    const FOURCHARID k = FCID("CVEW");
    H_DATABASE_bRegisterForDataWithConditions(k, M_SLPTEST, TRUE, FALSE, FALSE);
    H_DATABASE_bRegisterForDataWithConditions(k, M_SOCKET, TRUE, FALSE, FALSE);
    H_DATABASE_bUpdateValueU32Except(k, 11, P_NORMAL, M_SOCKET);
    EXPECT_EQ(drain(M_SLPTEST).size(), 1u);
    EXPECT_TRUE(drain(M_SOCKET).empty());
}

TEST_F(Database, SweepInvalidatesExpiredItemsOnce) {
    const FOURCHARID k = FCID("IDEP");
    H_DATABASE_bRegisterForDataWithConditions(k, M_XID, FALSE, TRUE, FALSE);
    H_DATABASE_bUpdateEverythingU32(k, 12, P_NORMAL, D_DEPTH, nullptr, 1);
    drain(M_XID);
    L_CLOCK_Sleep(1100);
    support::eventually([&] {
        BOOLEAN v;
        fetch(k, &v);
        return !v;
    });
    H_DATABASE_vSendAllInvalidData();
    H_DATABASE_vSendAllInvalidData(); // already invalid: nothing more
    auto notes = drain(M_XID);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_FALSE(notes[0].valid);
    EXPECT_EQ(notes[0].value, 12u); // the value stays
}

TEST_F(Database, ReadOrSetDefaultKeepsAStoredValueAndDefersMarks) {
    const FOURCHARID k = FCID("SUSP");
    const DB_ATTRIBUTES attrs{D_UNITS, nullptr, DB_NO_TIMEOUT};
    H_DATABASE_bUpdateValueU32(k, 5, P_NORMAL); // restored from storage
    DB_DATA_TYPE v;
    v.vpPointer = nullptr;
    v.u32Val = 1;
    H_DATABASE_vReadOrSetDefault(k, &v, P_DEFAULT_SETTING, &attrs);
    EXPECT_EQ(v.u32Val, 5u);
    DB_ATTRIBUTES got{};
    H_DATABASE_bFetch(k, nullptr, nullptr, &got);
    EXPECT_EQ(got.DataType, D_UNITS);
    // A new item takes the default; its marks stay set, so the next write
    // (even a refused one) notifies.
    const FOURCHARID n = FCID("SUTE");
    H_DATABASE_bRegisterForDataWithConditions(n, M_SLPTEST, TRUE, FALSE, FALSE);
    v.u32Val = 28;
    H_DATABASE_vReadOrSetDefault(n, &v, P_NORMAL, &attrs);
    EXPECT_EQ(fetch(n), 28u);
    EXPECT_TRUE(drain(M_SLPTEST).empty());
    H_DATABASE_bUpdateValueU32(n, 29, P_UNOWNED); // refused
    EXPECT_EQ(drain(M_SLPTEST).size(), 1u);
}

TEST_F(Database, SecondClaimOfATaskKey) {
    // An equal priority takes the key over silently; a stronger unexpired
    // holder makes the claim fail (the claimant treats that as fatal).
    EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), 18, P_NORMAL, D_MAILBOX, nullptr,
                                                 DB_NO_TIMEOUT));
    EXPECT_FALSE(H_DATABASE_bUpdateEverythingU32(FCID("TTON"), 19, P_NORMAL, D_MAILBOX, nullptr,
                                                 DB_NO_TIMEOUT));
    EXPECT_EQ(db_task_mailbox(FCID("TTON")), 19);
    H_DATABASE_bUpdateEverythingU32(FCID("TALR"), 20, P_HIGHEST, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
    EXPECT_TRUE(H_DATABASE_bUpdateEverythingU32(FCID("TALR"), 33, P_NORMAL, D_MAILBOX, nullptr,
                                                DB_NO_TIMEOUT));
    EXPECT_EQ(db_task_mailbox(FCID("TALR")), 20);
    EXPECT_EQ(db_task_mailbox(FCID("TXYZ")), 0);
}

TEST_F(Database, IterationDeleteAndFetchRules) {
    const char* keys[] = {"TAAA", "TBBB", "SAAA", "TCCC"};
    for (const char* k : keys)
        H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), 1, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(FCID("TDDD"), M_XID, TRUE, TRUE,
                                              TRUE); // present without a value
    H_DATABASE_vDeleteEntry(FCID("TBBB"));
    std::set<FOURCHARID> seen;
    MULTI_FETCH_CONTROL_STRUCTURE it{};
    it.cMatch = 'T';
    while (H_DATABASE_bFetchNextBeginningWith(&it))
        seen.insert(it.id);
    EXPECT_EQ(seen, (std::set<FOURCHARID>{FCID("TAAA"), FCID("TCCC")}));
    MULTI_FETCH_CONTROL_STRUCTURE bad{};
    bad.cMatch = '3';
    EXPECT_FALSE(H_DATABASE_bFetchNextBeginningWith(&bad));
    BOOLEAN valid = TRUE;
    EXPECT_FALSE(H_DATABASE_bFetch(FCID("TDDD"), nullptr, &valid, nullptr));
    EXPECT_FALSE(valid);
    BOOLEAN b = 0;
    H_DATABASE_bUpdateValueU32(FCID("CBOO"), 0x1234501, P_NORMAL);
    H_DATABASE_bFetchBoolean(FCID("CBOO"), &b, nullptr, nullptr);
    EXPECT_EQ(b, 1);
}

TEST_F(Database, ReadsWithAFallbackFollowTheirRule) {
    // One bit pattern read as every type: a float, an S32 and a U32 whose
    // low byte is a TRUE; the fallbacks and the untouched outputs differ from it.
    constexpr U32 kBits = 0x40200001, kFallback = 99, kUntouched = 7;
    H_DATABASE_bUpdateValueU32(FCID("SVAL"), kBits, P_NORMAL);
    // An expired item keeps its value and loses its validity.
    H_DATABASE_bUpdateEverythingU32(FCID("SINV"), kBits, P_NORMAL, D_UNKNOWN, nullptr, 1);
    H_DATABASE_bUpdateValueU32(FCID("SDEL"), kBits, P_NORMAL);
    H_DATABASE_vDeleteEntry(FCID("SDEL"));
    H_DATABASE_bRegisterForDataWithConditions(FCID("SREG"), M_XID, TRUE, TRUE, TRUE);
    ASSERT_TRUE(support::eventually(
        [] {
            BOOLEAN valid = TRUE;
            return H_DATABASE_bFetch(FCID("SINV"), nullptr, &valid, nullptr) && !valid;
        },
        5000));

    const struct Row {
        const char* item;
        FOURCHARID id;
        U32 validOr, storedOr; // db_valid_*, db_stored_* with the fallback
        bool valid;            // what *pbValid says and db_read_valid_* answers
        bool stored;           // what db_read_stored_* answers
    } rows[] = {
        {"valid", FCID("SVAL"), kBits, kBits, true, true},
        {"invalid", FCID("SINV"), kFallback, kBits, false, true},
        {"deleted", FCID("SDEL"), kFallback, kFallback, false, false},
        {"registered, never written", FCID("SREG"), kFallback, kFallback, false, false},
        {"unknown", FCID("SUNK"), kFallback, kFallback, false, false},
    };
    const auto f32 = [](U32 bits) { return std::bit_cast<F32>(bits); };
    const auto bits = [](F32 f) { return std::bit_cast<U32>(f); };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.item);
        bool flag = !r.valid;
        EXPECT_EQ(db_valid_u32(r.id, kFallback, &flag), r.validOr);
        EXPECT_EQ(flag, r.valid);
        flag = !r.valid;
        EXPECT_EQ(db_stored_u32(r.id, kFallback, &flag), r.storedOr);
        EXPECT_EQ(flag, r.valid);
        EXPECT_EQ(db_stored_s32(r.id, static_cast<S32>(kFallback)), static_cast<S32>(r.storedOr));
        EXPECT_EQ(bits(db_stored_f32(r.id, f32(kFallback))), r.storedOr);
        flag = !r.valid;
        EXPECT_EQ(db_valid_s32(r.id, static_cast<S32>(kFallback), &flag),
                  static_cast<S32>(r.validOr));
        EXPECT_EQ(flag, r.valid);
        EXPECT_EQ(bits(db_valid_f32(r.id, f32(kFallback))), r.validOr);
        EXPECT_EQ(db_flag(r.id), r.valid);
        EXPECT_EQ(db_stored_flag(r.id), r.stored);
        EXPECT_EQ(db_exists(r.id), r.stored);

        const U32 readValid = r.valid ? kBits : kUntouched;
        const U32 readStored = r.stored ? kBits : kUntouched;
        U32 u = kUntouched;
        EXPECT_EQ(db_read_valid_u32(r.id, &u), r.valid);
        EXPECT_EQ(u, readValid);
        S32 s = kUntouched;
        EXPECT_EQ(db_read_valid_s32(r.id, &s), r.valid);
        EXPECT_EQ(s, static_cast<S32>(readValid));
        F32 f = f32(kUntouched);
        EXPECT_EQ(db_read_valid_f32(r.id, &f), r.valid);
        EXPECT_EQ(bits(f), readValid);
        BOOLEAN b = kUntouched;
        EXPECT_EQ(db_read_valid_bool(r.id, &b), r.valid);
        EXPECT_EQ(b, r.valid ? TRUE : kUntouched); // the low byte only

        u = kUntouched;
        EXPECT_EQ(db_read_stored_u32(r.id, &u), r.stored);
        EXPECT_EQ(u, readStored);
        s = kUntouched;
        EXPECT_EQ(db_read_stored_s32(r.id, &s), r.stored);
        EXPECT_EQ(s, static_cast<S32>(readStored));
        f = f32(kUntouched);
        EXPECT_EQ(db_read_stored_f32(r.id, &f), r.stored);
        EXPECT_EQ(bits(f), readStored);
        b = kUntouched;
        EXPECT_EQ(db_read_stored_bool(r.id, &b), r.stored);
        EXPECT_EQ(b, r.stored ? TRUE : kUntouched);
    }
}

TEST_F(Database, FlagsReadTheWholeValue) {
    // A zero reads as clear whatever its validity; a count whose low byte is
    // zero (an index past 255) reads as set, as a TRUE does.
    const struct Row {
        U32 value;
        bool set;
    } rows[] = {{0, false}, {TRUE, true}, {256, true}, {0x80000000u, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        H_DATABASE_bUpdateValueU32(FCID("SFLG"), r.value, P_NORMAL);
        EXPECT_EQ(db_flag(FCID("SFLG")), r.set);
        EXPECT_EQ(db_stored_flag(FCID("SFLG")), r.set);
        EXPECT_TRUE(db_exists(FCID("SFLG")));
    }
}

TEST_F(Database, BulkSends) {
    H_DATABASE_bUpdateValueU32(FCID("SAB1"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("SAB2"), 2, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FCID("IAB3"), 3, P_NORMAL);
    H_DATABASE_bRegisterForDataWithConditions(FCID("SAB2"), M_SLPTEST, TRUE, FALSE, FALSE);
    H_DATABASE_vSendMailboxAllRegisteredItems(M_SLPTEST);
    auto reg = drain(M_SLPTEST);
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].id, FCID("SAB2"));
    H_DATABASE_vSendMailboxAllItemsBeginningWith('S', M_SOCKET);
    EXPECT_EQ(drain(M_SOCKET).size(), 2u);
    H_DATABASE_vSendMailboxAllItemsBeginningWith(0, M_SOCKET);
    EXPECT_EQ(drain(M_SOCKET).size(), 3u);
}

TEST_F(Database, DataFormats) {
    EXPECT_EQ(H_DATABASE_DataType(D_MAILBOX), DF_UNSIGNED32);
    EXPECT_EQ(H_DATABASE_DataType(D_UNITS), DF_ENUMERATED);
    EXPECT_EQ(H_DATABASE_DataType(D_POINTER), DF_VOID_POINTER);
    EXPECT_EQ(H_DATABASE_DataType(D_POSITION_LAT_MM), DF_SIGNED32);
    EXPECT_EQ(H_DATABASE_DataType(D_TEMPERATURE_OFFSET), DF_FLOAT);
}

// What a PC, a test station or a card script may write: an existing item
// that holds a number, under the usual priority rule; nothing is created.
TEST_F(Database, AnOutsideWriteSetsOnlyExistingNumberItems) {
    int marker = 0;
    H_DATABASE_bUpdateEverythingU32(FCID("SLNG"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SIS1"), 0, P_NORMAL, D_FCID, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("SDOF"), 0.5f, P_NORMAL, D_DEPTH, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("CGPS"), 1, P_TESTMODE, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingVoidPointer(FCID("BPTR"), &marker, P_NORMAL, D_POINTER, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("CMBX"), 3, P_NORMAL, D_MAILBOX, nullptr, 0);
    db_publish_task_mailbox(FCID("TXYZ"), 4, "test");
    H_DATABASE_bUpdateEverythingU32(FCID("TNUM"), 3, P_NORMAL, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bRegisterForDataWithConditions(FCID("CNOV"), M_XID, TRUE, FALSE, FALSE);
    const struct {
        const char* key;
        BOOLEAN stored;
    } cases[] = {
        {"SLNG", TRUE},  // a plain number
        {"SIS1", TRUE},  // an info slot: a key as a number
        {"SDOF", TRUE},  // a float, by its raw bits
        {"CGPS", FALSE}, // a stronger writer owns it
        {"BPTR", FALSE}, // a pointer
        {"CMBX", FALSE}, // a mailbox
        {"TXYZ", FALSE}, // a task's mailbox key
        {"TNUM", FALSE}, // any 'T' key
        {"CNOV", FALSE}, // registered, never written
        {"QQQQ", FALSE}, // no such item
    };
    for (const auto& c : cases) {
        const FOURCHARID k = MAKE_FOURCHARID(c.key[0], c.key[1], c.key[2], c.key[3]);
        DB_DATA_TYPE was{};
        H_DATABASE_bFetch(k, &was, nullptr, nullptr);
        EXPECT_EQ(db_update_from_outside(k, 0x584C5442u, P_NORMAL), c.stored) << c.key;
        DB_DATA_TYPE now{};
        H_DATABASE_bFetch(k, &now, nullptr, nullptr);
        if (c.stored)
            EXPECT_EQ(now.u32Val, 0x584C5442u) << c.key;
        else
            EXPECT_EQ(now.vpPointer, was.vpPointer) << c.key;
    }
    EXPECT_FALSE(H_DATABASE_bFetch(FCID("QQQQ"), nullptr, nullptr, nullptr));
    EXPECT_FALSE(H_DATABASE_bFetch(FCID("CNOV"), nullptr, nullptr, nullptr));
}

TEST_F(Database, ItemsTextShowsEveryItemAsStored) {
    int marker = 0;
    H_DATABASE_bUpdateEverythingU32(FCID("NVER"), 0xFFFFFFF8u, P_NORMAL, D_UNKNOWN, nullptr, 0);
    H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), -123456, P_NORMAL, D_POSITION_LAT_MM, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("IDEP"), 12.3456789f, P_NORMAL, D_DEPTH, nullptr, 0);
    H_DATABASE_bUpdateEverythingFloat(FCID("ITMP"), 1e-7f, P_NORMAL, D_TEMPERATURE, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("SUSP"), 3, P_NORMAL, D_UNITS, nullptr, 0);
    H_DATABASE_bUpdateEverythingVoidPointer(FCID("CPTR"), &marker, P_NORMAL, D_POINTER, nullptr, 0);
    // Types without a storage format of their own show their raw 32 bits.
    H_DATABASE_bUpdateEverythingU32(FCID("CWPT"), 77, P_NORMAL, D_WAYPOINT, nullptr, 0);
    H_DATABASE_bUpdateEverythingU32(FCID("CODD"), 5, P_NORMAL, static_cast<DATA_TYPE>(99), nullptr,
                                    0);
    // Given up by its owner: no valid value any more.
    H_DATABASE_bUpdateEverythingU32(FCID("CGON"), 1, P_NORMAL, D_UNKNOWN, nullptr, 0);
    H_DATABASE_vRelinquishOwnership(FCID("CGON"));
    // Registered but never written: holds no value, no line.
    H_DATABASE_bRegisterForDataWithConditions(FCID("CNOV"), M_XID, TRUE, FALSE, FALSE);
    char pointer[32];
    snprintf(pointer, sizeof pointer, "%p", static_cast<void*>(&marker));
    EXPECT_EQ(db_items_text(), std::string("CGON D_UNKNOWN invalid\n"
                                           "CODD 99 5\n"
                                           "CPTR D_POINTER ") +
                                   pointer +
                                   "\n"
                                   "CWPT D_WAYPOINT 77\n"
                                   "IDEP D_DEPTH 12.3456793\n"
                                   "ILAT D_POSITION_LAT_MM -123456\n"
                                   "ITMP D_TEMPERATURE 1.00000001e-07\n"
                                   "NVER D_UNKNOWN 4294967288\n"
                                   "SUSP D_UNITS 3\n");
}

TEST_F(Database, ItemsTextMarksAnExpiredItemInvalid) {
    H_DATABASE_bUpdateEverythingFloat(FCID("ISPD"), 4.5f, P_NORMAL, D_SPEED, nullptr, 1);
    EXPECT_EQ(db_items_text(), "ISPD D_SPEED 4.5\n");
    ASSERT_TRUE(
        support::eventually([] { return db_items_text() == "ISPD D_SPEED invalid\n"; }, 5000));
}

TEST(DatabaseDeath, FatalCases) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(H_DATABASE_DataType(D_WAYPOINT), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_DATABASE_DataType(static_cast<DATA_TYPE>(34)), ::testing::ExitedWithCode(10), "");
    EXPECT_EXIT(H_DATABASE_vRelinquishOwnership(FCID("QQQQ")), ::testing::ExitedWithCode(10), "");
}

TEST(DatabaseStress, ConcurrentWritersAndReaders) {
    H_DATABASE_vInit();
    // Writers in kernel tasks (resource mutexes are held per task), readers
    // in plain threads; every fetch sees a whole value one writer wrote.
    constexpr int kWrites = 3000;
    std::atomic<int> done{0};
    H_DATABASE_bRegisterForDataWithConditions(FCID("ISTR"), M_SLPTEST, TRUE, FALSE, TRUE);
    for (TASK t : {GATEWAYNAVTASK, XMWEATHERTASK, RADARTASK}) {
        support::run_as_task(t, [t, &done] {
            for (int i = 0; i < kWrites; ++i) {
                H_DATABASE_bUpdateValueU32(FCID("ISTR"), static_cast<U32>(t << 16 | i), P_NORMAL);
                H_DATABASE_bUpdateValueU32(
                    MAKE_FOURCHARID('I', 'S', static_cast<char>('A' + t % 26), 'X'),
                    static_cast<U32>(i), P_NORMAL);
            }
            done.fetch_add(1);
        });
    }
    std::atomic<bool> bad{false};
    std::atomic<size_t> mails{0};
    std::vector<std::thread> readers;
    // The registrant drains its mailbox as a task loop would.
    readers.emplace_back([&] {
        while (done.load() < 3) {
            mails.fetch_add(drain(M_SLPTEST).size());
            std::this_thread::yield();
        }
    });
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (done.load() < 3) {
                U32 v = 0;
                if (H_DATABASE_bFetchU32(FCID("ISTR"), &v, nullptr, nullptr)) {
                    const U32 task = v >> 16;
                    if (task != GATEWAYNAVTASK && task != XMWEATHERTASK && task != RADARTASK)
                        bad.store(true);
                }
            }
        });
    }
    for (auto& t : readers)
        t.join();
    EXPECT_FALSE(bad.load());
    mails.fetch_add(drain(M_SLPTEST).size());
    EXPECT_GT(mails.load(), 0u);
    // Every write of the item produced exactly one mail: none lost.
    EXPECT_EQ(mails.load(), static_cast<size_t>(3 * kWrites));
}

// A place written as one by two tasks (the cursor moved from the radar and
// from the chart, say) is read as one: never the latitude of one write with
// the longitude of another.
TEST(DatabaseStress, APositionIsReadAsOneWhileTasksMoveIt) {
    H_DATABASE_vInit();
    constexpr int kWrites = 20000, kReads = 2000;
    const FOURCHARID lat = FCID("ISPT"), lon = FCID("ISPN");
    std::atomic<int> done{0}, mixed{0}, reads{0};
    // The writers go on until the readers have read a while beside them: on
    // a loaded machine the writes alone can end before a reader starts.
    for (TASK t : {GATEWAYNAVTASK, RADARTASK}) {
        support::run_as_task(t, [t, &done, &reads] {
            for (int i = 1; i <= kWrites || reads.load() < kReads; ++i) {
                const S32 v = static_cast<S32>(t) * 100000 + i % 100000;
                db_put_position_mm(lat, lon, v, -v);
            }
            done.fetch_add(1);
        });
    }
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r) {
        readers.emplace_back([&] {
            while (done.load() < 2) {
                S32 y = 0, x = 0;
                if (db_read_valid_position_mm(lat, lon, &y, &x)) {
                    reads.fetch_add(1);
                    if (x != -y) mixed.fetch_add(1);
                }
            }
        });
    }
    for (auto& t : readers)
        t.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(mixed.load(), 0) << "of " << reads.load() << " reads";
    S32 y = 0, x = 0;
    ASSERT_TRUE(db_read_valid_position_mm(lat, lon, &y, &x));
    EXPECT_EQ(x, -y);
    DB_ATTRIBUTES a{};
    ASSERT_TRUE(H_DATABASE_bFetchS32(lon, nullptr, nullptr, &a));
    EXPECT_EQ(a.DataType, D_POSITION_LON_MM);
    EXPECT_FALSE(db_read_valid_position_mm(lat, FCID("ISPQ"), &y, &x)) << "one of the two missing";
}

} // namespace test_database
