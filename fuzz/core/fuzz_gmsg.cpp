// libFuzzer target: a GMSG byte stream as a peer could send it. The bytes
// are read as messages from a connection (header, size check, payload),
// as the blocking reader does and as the socket task does (step by step in
// read passes, the stream arriving in two pieces); each payload is
// deserialized by every payload descriptor of the layer, and the same
// bytes are offered as an assembled block.
#include "core/runtime/database_msg.h"
#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mem.h"
#include "core/runtime/l_utils.h"

#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A structure with every container format, so nesting is exercised too.
struct Inner {
    U16 a;
    C_BUFFER b;
};
const G_DATA_TYPE* const kInnerMembers[] = {&DT_UNSIGNED16, &DT_BUFFER, nullptr};
const G_DATA_TYPE kInner = {
    "Inner", G_DF_STRUCT,  G_DU_NONE, 1, nullptr, nullptr, sizeof(Inner), 4, DATATYPE_STANDARD_OPS,
    nullptr, kInnerMembers};
const G_DATA_TYPE* const kDynMembers[] = {&kInner, nullptr};
const G_DATA_TYPE kDyn = {
    "Dyn", G_DF_DYNAMIC_ARRAY,    G_DU_NONE, 0,          nullptr, nullptr, sizeof(DYNAMIC_ARRAY),
    4,     DATATYPE_STANDARD_OPS, nullptr,   kDynMembers};
const G_DATA_TYPE* const kListMembers[] = {&DT_PTR_TO_WSTRING, nullptr};
const G_DATA_TYPE kList = {
    "List", G_DF_NULL_TERM_PTR_ARRAY, G_DU_NONE, 0,           nullptr, nullptr, sizeof(void*),
    4,      DATATYPE_STANDARD_OPS,    nullptr,   kListMembers};
struct Outer {
    DYNAMIC_ARRAY d;
    char** names;
    GMSG_ADDRESS addr;
    double x;
};
const G_DATA_TYPE* const kOuterMembers[] = {&kDyn, &kList, &DT_GMSG_ADDRESS, &DT_DOUBLE, nullptr};
const G_DATA_TYPE kOuter = {
    "Outer", G_DF_STRUCT,  G_DU_NONE, 1, nullptr, nullptr, sizeof(Outer), 4, DATATYPE_STANDARD_OPS,
    nullptr, kOuterMembers};

const G_DATA_TYPE* const kPayloads[] = {
    &DT_GMSG_STATUS,
    &DT_GMSG_ADDRESS,
    &D_GMSG_DATABASE_FETCH,
    &D_GMSG_DATABASE_REGISTER,
    &D_GMSG_DATABASE_UPDATE,
    &D_GMSG_DATABASE_NEW_DATA,
    &DT_BUFFER,
    &DT_PTR_TO_STRING,
    &kOuter,
};

void parse_all(GMSG_INFO* info) {
    for (const G_DATA_TYPE* t : kPayloads) {
        if (GMSG_bParse(info, t)) t->pfDeallocate(info->pStructMsg, TRUE, t);
        info->pStructMsg = nullptr;
    }
}

bool write_all(int fd, const uint8_t* data, size_t size) {
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = write(fd, data + sent, size - sent);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The socket task's way: passes that may complete 1 to 8 messages each,
// over a stream whose second half comes after the first has been read.
void read_in_steps(const uint8_t* data, size_t size) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return;
    int sndbuf = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    GSOCKET s = {};
    s.nSocket = fds[0];
    s.bNonBlocking = TRUE;
    GMSG_PARTIAL_RECEIVE partial = {};
    const U32 per_pass = size > 0 ? 1 + data[0] % 8 : 1;
    const size_t half = size / 2;
    bool ended = false;
    for (int piece = 0; piece < 2 && !ended; ++piece) {
        const bool sent = piece == 0 ? write_all(fds[1], data, half)
                                     : write_all(fds[1], data + half, size - half);
        if (piece == 1 || !sent) close(fds[1]); // the peer is gone after its last piece
        for (int pass_no = 0; pass_no < 256 && !ended; ++pass_no) {
            GMSG_READ_PASS pass;
            GMSG_vBeginReadPass(&pass, per_pass);
            GMSG_INFO info;
            GMSG_RECEIVE_STEP step;
            while ((step = GMSG_eReceiveSocketStep(&s, &partial, &info, 0, &pass)) ==
                   GMSG_RECEIVE_COMPLETE) {
                parse_all(&info);
                GMSG_bFree(&info);
            }
            if (step == GMSG_RECEIVE_PENDING && pass.u32MayComplete > 0) break; // all read
            if (step == GMSG_RECEIVE_CLOSED || step == GMSG_RECEIVE_FAILED) ended = true;
        }
        if (!sent) ended = true;
    }
    GMSG_vResetPartial(&partial);
    close(fds[0]);
}

} // namespace

// Free blocks of every partition: a run must give back all it took.
struct BlockCounts {
    S32 free[NUM_MAPS + 1] = {};
    BlockCounts() {
        for (MAP m = 1; m <= NUM_MAPS; ++m)
            free[m] = L_MEM_GetFreeCount(m);
    }
    bool operator==(const BlockCounts& o) const {
        for (MAP m = 1; m <= NUM_MAPS; ++m)
            if (free[m] != o.free[m]) return false;
        return true;
    }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    opt_nolog = TRUE;
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1)); // the partitions exist from here on
    const BlockCounts before;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return 0;
    int sndbuf = 1 << 20;
    setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    write_all(fds[1], data, size);
    close(fds[1]); // the peer is gone: nothing is waited for
    GSOCKET s = {};
    s.nSocket = fds[0];
    s.bNonBlocking = TRUE;
    for (int i = 0; i < 64; ++i) {
        GMSG_INFO info;
        if (!GMSG_bReceiveSocket(&s, &info)) break;
        parse_all(&info);
        GMSG_bFree(&info);
    }
    close(fds[0]);
    read_in_steps(data, size);

    if (size > 0 && size <= 65536) {
        U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(size)));
        std::memcpy(block, data, size);
        GMSG_INFO info;
        if (GMSG_bReceiveSocketAdapter(block, static_cast<U32>(size), &info)) {
            parse_all(&info);
            GMSG_bFree(&info);
        }
    }
    if (!(BlockCounts() == before)) __builtin_trap(); // an allocator block leaked
    return 0;
}
