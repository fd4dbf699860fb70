// Segmented UDP: cutting into datagrams (over loopback) and reassembly,
// including parts that do not add up.
#include "core/runtime/h_memory.h"
#include "core/runtime/sudp.h"
#include "core/runtime/sudp_reassembly.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Datagram = std::vector<U8>;

void put32(U8* p, U32 v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<U8>(v >> (8 * i));
}
U32 get32(const U8* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24);
}

// The datagrams T_SUDP_OUT_s32SudpSend writes for a message, read back from
// a loopback socket.
std::vector<Datagram> segment(const std::vector<U8>& message, U32 sequence) {
    int rx = socket(AF_INET, SOCK_DGRAM, 0);
    int tx = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    getsockname(rx, reinterpret_cast<sockaddr*>(&sa), &len);
    EXPECT_EQ(
        T_SUDP_OUT_s32SudpSend(message.data(), static_cast<U32>(message.size()), sequence, tx, &sa),
        0);
    std::vector<Datagram> out;
    for (;;) {
        Datagram d(2000);
        ssize_t n = recv(rx, d.data(), d.size(), MSG_DONTWAIT);
        if (n < 0) break;
        d.resize(static_cast<size_t>(n));
        out.push_back(d);
    }
    close(rx);
    close(tx);
    return out;
}

std::vector<U8> pattern(size_t n) {
    std::vector<U8> m(n);
    for (size_t i = 0; i < n; ++i)
        m[i] = static_cast<U8>(i * 7 + 1);
    return m;
}

TEST(NetSudp, MessagesAreCutIntoNumbered1040ByteDatagrams) {
    const auto message = pattern(2500);
    auto parts = segment(message, 41);
    ASSERT_EQ(parts.size(), 3u);
    for (U32 k = 0; k < 3; ++k) {
        ASSERT_EQ(parts[k].size(), SUDP_DATAGRAM_SIZE);
        EXPECT_EQ(get32(&parts[k][0]), 41u);
        EXPECT_EQ(get32(&parts[k][4]), k);
        EXPECT_EQ(get32(&parts[k][8]), 3u);
        EXPECT_EQ(get32(&parts[k][12]), 2500u);
    }
    EXPECT_EQ(std::memcmp(&parts[2][16], &message[2048], 452), 0);
    EXPECT_EQ(segment(pattern(1024), 0).size(), 1u);
    EXPECT_EQ(segment(pattern(1025), 0).size(), 2u);
    EXPECT_EQ(segment({}, 0).size(), 0u);
}

Datagram part(U32 seq, U32 k, U32 count, U32 total, U8 fill) {
    Datagram d(SUDP_DATAGRAM_SIZE, fill);
    put32(&d[0], seq);
    put32(&d[4], k);
    put32(&d[8], count);
    put32(&d[12], total);
    return d;
}

// Feeds the datagrams; returns the completed messages' lengths and first
// payload bytes of each part.
struct Result {
    int completed = 0;
    U32 length = 0;
    std::vector<U8> firsts; // first byte of each 1024-byte part of the last message
};

Result feed(const std::vector<Datagram>& datagrams) {
    SUDP_REASSEMBLY slot;
    Result r;
    for (const auto& d : datagrams) {
        U32 len = 0;
        U8* m = sudp_reassemble(&slot, d.data(), &len);
        if (m == nullptr) continue;
        ++r.completed;
        r.length = len;
        r.firsts.clear();
        for (U32 off = 0; off < len; off += SUDP_PAYLOAD_SIZE)
            r.firsts.push_back(m[off]);
        H_MEMORY_vFree(m);
    }
    sudp_reassembly_reset(&slot);
    return r;
}

TEST(NetSudp, Reassembly) {
    struct Case {
        const char* what;
        std::vector<Datagram> in;
        int completed;
        std::vector<U8> firsts;
    };
    const std::vector<Case> cases = {
        {"in order",
         {part(1, 0, 3, 2500, 10), part(1, 1, 3, 2500, 11), part(1, 2, 3, 2500, 12)},
         1,
         {10, 11, 12}},
        {"parts 2 and 1 after part 0",
         {part(1, 0, 3, 2500, 10), part(1, 2, 3, 2500, 12), part(1, 1, 3, 2500, 11)},
         1,
         {10, 11, 12}},
        {"single part", {part(5, 0, 1, 100, 9)}, 1, {9}},
        {"part ahead of part 0 is lost", {part(1, 1, 2, 2000, 11), part(1, 0, 2, 2000, 10)}, 0, {}},
        {"duplicate never stands in for a missing part",
         {part(1, 0, 3, 2500, 10), part(1, 1, 3, 2500, 11), part(1, 1, 3, 2500, 11)},
         0,
         {}},
        {"duplicate then the missing part",
         {part(1, 0, 3, 2500, 10), part(1, 0, 3, 2500, 99), part(1, 2, 3, 2500, 12),
          part(1, 1, 3, 2500, 11)},
         1,
         {10, 11, 12}},
        {"part count does not fit total",
         {part(1, 0, 2, 5000, 10), part(1, 1, 2, 5000, 11)},
         0,
         {}},
        {"zero parts", {part(1, 0, 0, 0, 10)}, 0, {}},
        {"oversized message", {part(1, 0, 0x10000000, 0xFFFFFFFF, 10)}, 0, {}},
        {"later part states another size",
         {part(1, 0, 2, 2000, 10), part(1, 1, 3, 3000, 11)},
         0,
         {}},
        {"part number beyond count",
         {part(1, 0, 2, 2000, 10), part(1, 7, 2, 2000, 11), part(1, 1, 2, 2000, 11)},
         0,
         {}},
        {"new part 0 replaces an unfinished message",
         {part(1, 0, 2, 2000, 10), part(2, 0, 2, 2000, 20), part(2, 1, 2, 2000, 21)},
         1,
         {20, 21}},
    };
    for (const auto& c : cases) {
        Result r = feed(c.in);
        EXPECT_EQ(r.completed, c.completed) << c.what;
        if (c.completed > 0) {
            EXPECT_EQ(r.firsts, c.firsts) << c.what;
        }
    }
}

} // namespace
