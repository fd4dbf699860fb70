// GMSG framing: composing, the 72-byte header, receiving from a stream
// (over a local socket pair), hostile headers, assembled blocks, requests.
#include "core/runtime/gmsg.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/lsvc.h"
#include "support/log_flood.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Pair {
    int fds[2] = {-1, -1};
    Pair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0); }
    ~Pair() {
        for (int fd : fds)
            if (fd >= 0) close(fd);
    }
    GSOCKET reader() const {
        GSOCKET s = {};
        s.nSocket = fds[0];
        s.bNonBlocking = TRUE;
        return s;
    }
    void write_bytes(const void* p, size_t n) {
        ASSERT_EQ(write(fds[1], p, n), static_cast<ssize_t>(n));
    }
    void close_writer() {
        close(fds[1]);
        fds[1] = -1;
    }
};

GMSG_HEADER header(U32 size, U32 signature = GMSG_SIGNATURE) {
    GMSG_HEADER h = {};
    h.u32MsgSignature = signature;
    h.u32MsgId = GMSG_ID_TEST;
    h.u32MsgSize = size;
    h.u64Token = GMSG_NO_TOKEN;
    h.__u64ReplyToken = GMSG_NO_TOKEN;
    return h;
}

TEST(NetGmsg, HeaderOnlyMessageIsExactly72Bytes) {
    GMSG_ADDRESS src, dst;
    GMSG_vMakeSocketAddress(&src, 0x0100007F, 50944);
    GMSG_vMakeSocketAddress(&dst, 0x0200007F, 49152);
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, &src, &dst, GMSG_ID_NOTIFY, nullptr, nullptr, 9, GMSG_NO_TOKEN,
                              0, FALSE, 0));
    const U8* b = reinterpret_cast<const U8*>(info.pMsgHeader);
    const U8 expected_start[] = {'G', 'M', 'S', 'G', 5, 0, 0,   0, 0, 0, 0,    0,    0, 0,
                                 0,   0,   0,   0,   0, 0, 127, 0, 0, 1, 0x00, 0xC7, 0, 0};
    EXPECT_EQ(std::memcmp(b, expected_start, sizeof expected_start), 0);
    EXPECT_EQ(b[36 + 4], 127);
    EXPECT_EQ(b[56], 9); // the sender's token
    EXPECT_EQ(info.pMsgHeader->__u64ReplyToken, GMSG_NO_TOKEN);
    EXPECT_EQ(info.pRawMsg, nullptr);

    Pair p;
    GSOCKET w = {};
    w.nSocket = p.fds[1];
    ASSERT_TRUE(GMSG_bSendSocket(&info, &w, FALSE));
    GMSG_bFree(&info);
    GSOCKET r = p.reader();
    GMSG_INFO got;
    ASSERT_TRUE(GMSG_bReceiveSocket(&r, &got));
    EXPECT_EQ(got.pMsgHeader->u32MsgSize, 0u);
    EXPECT_EQ(got.pRawMsg, nullptr);
    GMSG_bFree(&got);
}

// Every header field distinct, so a field put in the wrong place, order
// or width shows in the bytes.
TEST(NetGmsg, HeaderTravelsFieldByFieldInItsWireOrder) {
    GMSG_ADDRESS src, dst = {};
    GMSG_vMakeSocketAddress(&src, htonl(0xC0A80114), 50944); // 192.168.1.20
    src.uAddr.Socket.u32Unused2 = 0x0A0B0C0D;
    dst.MsgAddressType = GMSG_ADDRESS_QUEUE;
    std::strcpy(dst.uAddr.Queue, "QNAME");
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, &src, &dst, 0x00030007, nullptr, nullptr,
                              0x0102030405060708ull, 0x1112131415161718ull, GMSG_FLAG_REPLY, FALSE,
                              0));
    const std::vector<U8> expected = {
        'G',  'M',  'S',  'G',                          // signature
        0x07, 0x00, 0x03, 0x00,                         // identifier
        0x02, 0x00, 0x00, 0x00,                         // flags: reply
        0x00, 0x00, 0x00, 0x00,                         // payload size
        0x00, 0x00, 0x00, 0x00,                         // source: socket address
        0xC0, 0xA8, 0x01, 0x14,                         //   in dotted order
        0x00, 0xC7, 0x00, 0x00,                         //   port 50944
        0x00, 0x00, 0x00, 0x00, 0x0D, 0x0C, 0x0B, 0x0A, //   spare words
        0x01, 0x00, 0x00, 0x00,                         // destination: queue address
        'Q',  'N',  'A',  'M',  'E',  0,    0,    0,    0,    0,    0,    0,
        0,    0,    0,    0,    0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01, // token
        0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,                         // reply token
    };
    ASSERT_EQ(expected.size(), GMSG_HEADER_SIZE);

    Pair p;
    GSOCKET w = {};
    w.nSocket = p.fds[1];
    ASSERT_TRUE(GMSG_bSendSocket(&info, &w, FALSE));
    std::vector<U8> sent(GMSG_HEADER_SIZE + 1);
    ASSERT_EQ(read(p.fds[0], sent.data(), sent.size()), static_cast<ssize_t>(GMSG_HEADER_SIZE));
    sent.resize(GMSG_HEADER_SIZE);
    EXPECT_EQ(sent, expected);

    // The same bytes from a peer, by stream and as an assembled block.
    Pair q;
    q.write_bytes(expected.data(), expected.size());
    GSOCKET r = q.reader();
    GMSG_INFO got;
    ASSERT_TRUE(GMSG_bReceiveSocket(&r, &got));
    EXPECT_EQ(std::memcmp(got.pMsgHeader, info.pMsgHeader, GMSG_HEADER_SIZE), 0);
    GMSG_bFree(&got);
    U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE));
    std::memcpy(block, expected.data(), GMSG_HEADER_SIZE);
    ASSERT_TRUE(GMSG_bReceiveSocketAdapter(block, GMSG_HEADER_SIZE, &got));
    EXPECT_EQ(got.pMsgHeader->SrcAddress.uAddr.Socket.u32Address, htonl(0xC0A80114));
    EXPECT_EQ(got.pMsgHeader->u64Token, 0x0102030405060708ull);
    EXPECT_STREQ(got.pMsgHeader->DstAddress.uAddr.Queue, "QNAME");
    EXPECT_EQ(std::memcmp(got.pMsgHeader, info.pMsgHeader, GMSG_HEADER_SIZE), 0);
    GMSG_bFree(&got);
    GMSG_bFree(&info);
}

TEST(NetGmsg, RequestTokensAreConsecutive) {
    GMSG_INFO a, b;
    ASSERT_TRUE(GMSG_bCompose(&a, nullptr, nullptr, GMSG_ID_TEST, nullptr, nullptr, 0, 0,
                              GMSG_FLAG_REQUEST, FALSE, 0));
    ASSERT_TRUE(GMSG_bCompose(&b, nullptr, nullptr, GMSG_ID_TEST, nullptr, nullptr, 0, 0,
                              GMSG_FLAG_REQUEST, FALSE, 0));
    EXPECT_EQ(b.pMsgHeader->__u64ReplyToken, a.pMsgHeader->__u64ReplyToken + 1);
    GMSG_bFree(&a);
    GMSG_bFree(&b);
}

TEST(NetGmsg, PayloadGrowsTheBlockAndHasALimit) {
    std::vector<U8> data(4996, 0x5A);
    C_BUFFER buf = {static_cast<int>(data.size()), data.data()};
    GMSG_INFO info;
    ASSERT_TRUE(
        GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_TEST, &DT_BUFFER, &buf, 0, 0, 0, FALSE, 0));
    EXPECT_EQ(info.pMsgHeader->u32MsgSize, 5000u);

    // Round trip through a stream, read in pieces.
    Pair p;
    std::thread writer([&] {
        GSOCKET w = {};
        w.nSocket = p.fds[1];
        EXPECT_TRUE(GMSG_bSendSocket(&info, &w, FALSE));
    });
    GSOCKET r = p.reader();
    GMSG_INFO got;
    ASSERT_TRUE(GMSG_bReceiveSocket(&r, &got));
    writer.join();
    ASSERT_TRUE(GMSG_bParse(&got, &DT_BUFFER));
    got.pDataType = &DT_BUFFER;
    auto* back = static_cast<C_BUFFER*>(got.pStructMsg);
    ASSERT_EQ(back->nSize, 4996);
    EXPECT_EQ(std::memcmp(back->pData, data.data(), data.size()), 0);
    GMSG_bFree(&got);
    GMSG_bFree(&info);

    std::vector<U8> huge(GMSG_MAX_PAYLOAD - 3, 1); // + 4 size bytes: one byte too many
    C_BUFFER big = {static_cast<int>(huge.size()), huge.data()};
    EXPECT_FALSE(
        GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_TEST, &DT_BUFFER, &big, 0, 0, 0, FALSE, 0));
    big.nSize -= 1;
    ASSERT_TRUE(
        GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_TEST, &DT_BUFFER, &big, 0, 0, 0, FALSE, 0));
    EXPECT_EQ(info.pMsgHeader->u32MsgSize, GMSG_MAX_PAYLOAD);
    GMSG_bFree(&info);
}

// A message leaves in as few writes as the piece size allows, its header
// with the start of its payload: a record socket keeps each write apart, so
// every read below is one write of the sender.
TEST(NetGmsg, MessageLeavesInOneWriteAPieceAtMost32768Bytes) {
    struct Case {
        int payload; // serialized bytes, the size word included
        std::vector<int> writes;
    };
    const Case cases[] = {
        {4, {76}},
        {5000, {5072}},
        {32696, {32768}},
        {32697, {32768, 1}},
        {70000, {32768, 32768, 4536}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        std::vector<U8> data(static_cast<size_t>(c.payload) - 4);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<U8>(i * 7);
        C_BUFFER buf = {static_cast<int>(data.size()), data.data()};
        GMSG_INFO info;
        ASSERT_TRUE(GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_TEST, &DT_BUFFER, &buf, 0, 0, 0,
                                  FALSE, 0));
        ASSERT_EQ(info.pMsgHeader->u32MsgSize, static_cast<U32>(c.payload));
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
        int size = 1 << 20;
        setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        GSOCKET w = {};
        w.nSocket = fds[1];
        EXPECT_TRUE(GMSG_bSendSocket(&info, &w, FALSE));
        close(fds[1]);
        std::vector<U8> stream, piece(65536);
        std::vector<int> writes;
        for (ssize_t n; (n = recv(fds[0], piece.data(), piece.size(), 0)) > 0;) {
            writes.push_back(static_cast<int>(n));
            stream.insert(stream.end(), piece.begin(), piece.begin() + n);
        }
        close(fds[0]);
        EXPECT_EQ(writes, c.writes);
        // The bytes are those of the message: wire header, then payload.
        ASSERT_EQ(stream.size(), GMSG_HEADER_SIZE + static_cast<size_t>(c.payload));
        U8 wire[GMSG_HEADER_SIZE];
        gmsg_header_to_wire(info.pMsgHeader, wire);
        EXPECT_EQ(std::memcmp(stream.data(), wire, GMSG_HEADER_SIZE), 0);
        EXPECT_EQ(std::memcmp(stream.data() + GMSG_HEADER_SIZE, info.pRawMsg,
                              static_cast<size_t>(c.payload)),
                  0);
        GMSG_bFree(&info);
    }
}

// Streams that must not produce a message; each fails the receive (the
// GMSG task then closes the connection) without waiting for the time-out.
TEST(NetGmsg, HostileStreamsFailTheReceive) {
    struct Case {
        const char* what;
        GMSG_HEADER h;
        size_t header_bytes;
        size_t payload_bytes;
    };
    const Case cases[] = {
        {"bad signature", header(0, 0x12345678), 72, 0},
        {"size above any composable message", header(GMSG_MAX_PAYLOAD + 1), 72, 0},
        {"size of 4 GiB", header(0xFFFFFFFF), 72, 0},
        {"payload cut short by a close", header(100), 72, 40},
        {"header cut short by a close", header(0), 50, 0},
    };
    for (const auto& c : cases) {
        Pair p;
        std::vector<U8> bytes(c.header_bytes + c.payload_bytes, 0x33);
        std::memcpy(bytes.data(), &c.h, c.header_bytes);
        p.write_bytes(bytes.data(), bytes.size());
        p.close_writer();
        GSOCKET r = p.reader();
        GMSG_INFO got;
        EXPECT_FALSE(GMSG_bReceiveSocket(&r, &got)) << c.what;
        EXPECT_EQ(got.pMsgHeader, nullptr) << c.what;
    }
}

TEST(NetGmsg, HeaderSplitAcrossReadsIsAwaited) {
    Pair p;
    GMSG_HEADER h = header(3);
    const U8 payload[3] = {1, 2, 3};
    p.write_bytes(&h, 30);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p.write_bytes(reinterpret_cast<U8*>(&h) + 30, 42);
        p.write_bytes(payload, 3);
    });
    GSOCKET r = p.reader();
    GMSG_INFO got;
    EXPECT_TRUE(GMSG_bReceiveSocket(&r, &got));
    late.join();
    ASSERT_NE(got.pRawMsg, nullptr);
    EXPECT_EQ(static_cast<U8*>(got.pRawMsg)[2], 3);
    GMSG_bFree(&got);
}

TEST(NetGmsg, ShortPayloadFailsTheParse) {
    GMSG_STATUS s = {2, 7, 8};
    GMSG_INFO info;
    ASSERT_TRUE(GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_STATUS, &DT_GMSG_STATUS, &s, 0, 0, 0,
                              FALSE, 0));
    info.bReceived = TRUE;
    info.pMsgHeader->u32MsgSize = 12; // claims less than the structure needs
    EXPECT_FALSE(GMSG_bParse(&info, &DT_GMSG_STATUS));
    EXPECT_EQ(info.pStructMsg, nullptr);
    info.pMsgHeader->u32MsgSize = 0;
    info.pRawMsg = nullptr;
    EXPECT_FALSE(GMSG_bParse(&info, &DT_GMSG_STATUS)); // missing payload
    GMSG_bFree(&info);
}

TEST(NetGmsg, AssembledBlockMustHoldItsPayload) {
    auto make = [](U32 stated, U32 actual) {
        U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE + actual));
        GMSG_HEADER h = header(stated);
        std::memcpy(block, &h, sizeof h);
        std::memset(block + GMSG_HEADER_SIZE, 7, actual);
        return block;
    };
    GMSG_INFO info;
    EXPECT_FALSE(GMSG_bReceiveSocketAdapter(make(100, 10), GMSG_HEADER_SIZE + 10, &info));
    EXPECT_FALSE(GMSG_bReceiveSocketAdapter(make(0, 0), 40, &info)); // shorter than a header
    ASSERT_TRUE(GMSG_bReceiveSocketAdapter(make(10, 10), GMSG_HEADER_SIZE + 10, &info));
    EXPECT_EQ(static_cast<U8*>(info.pRawMsg)[9], 7);
    GMSG_bFree(&info);
}

// Any peer can send malformed messages without end: blocks shorter than
// they claim and payloads that do not parse leave a line and a count, not
// two lines each.
TEST(NetGmsg, AFloodOfMalformedMessagesLogsAFewLines) {
    static const GMSG_MAP_INFO kMap[] = {
        {GMSG_ID_STATUS, [](MBOX, GMSG_INFO*, void*, void*) -> BOOLEAN { return TRUE; },
         &DT_GMSG_STATUS, nullptr, nullptr},
        {0, nullptr, nullptr, nullptr, nullptr}};
    GMSG_MAILBOX mb = {};
    mb.pMsgMapInfoArray = kMap;
    std::string out;
    const size_t lines = support::lines_logged(
        [&] {
            for (int i = 0; i < 15000; ++i) {
                U8* block = static_cast<U8*>(H_MEMORY_pvMalloc(GMSG_HEADER_SIZE + 10));
                GMSG_HEADER h = header(100);
                std::memcpy(block, &h, sizeof h);
                GMSG_INFO refused;
                GMSG_bReceiveSocketAdapter(block, GMSG_HEADER_SIZE + 10, &refused);
                GMSG_STATUS st = {};
                GMSG_INFO info;
                if (!GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_STATUS, &DT_GMSG_STATUS, &st, 0,
                                   0, 0, FALSE, 0))
                    continue;
                info.bReceived = TRUE;
                info.pMsgHeader->u32MsgSize = 12; // less than the structure needs
                GMSG_bHandleMsg(&mb, &info);
                GMSG_bFree(&info);
            }
        },
        "", &out);
    EXPECT_LE(lines, 3u) << out.substr(0, 2000);
}

// A peer that closes its end before the reply comes makes every send on it
// fail, as often as it sends requests: a flood of such replies leaves a
// report and a count, not four lines each.
TEST(NetGmsg, AFloodOfRepliesThatCannotBeSentLogsAFewLines) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    close(fds[0]);
    GSOCKET w = {};
    w.nSocket = fds[1];
    std::string out;
    size_t failed = 0;
    const size_t lines = support::lines_logged(
        [&] {
            for (int i = 0; i < 15000; ++i) {
                GMSG_STATUS st = {1, 2, 3};
                GMSG_INFO info;
                if (!GMSG_bCompose(&info, nullptr, nullptr, GMSG_ID_STATUS, &DT_GMSG_STATUS, &st, 0,
                                   0, 0, FALSE, 0))
                    continue;
                if (!GMSG_bSendSocket(&info, &w, FALSE)) ++failed;
                GMSG_bFree(&info);
            }
        },
        "", &out);
    close(fds[1]);
    EXPECT_EQ(failed, 15000u);
    EXPECT_NE(out.find("GMSG_bSendSocket: send() error."), std::string::npos) << out;
    EXPECT_LE(lines, 10u) << out.substr(0, 2000);
}

TEST(NetGmsg, RequestsExpireOnceAndTokensAreUnique) {
    GMSG_REQUEST_INFO list = {RES_GMSG_TEST, nullptr};
    GMSG_MAILBOX mb = {};
    mb.MsgRequestInfo = list;
    U32 value = 77;
    GMSG_INFO req;
    ASSERT_TRUE(GMSG_bCompose(&req, nullptr, nullptr, GMSG_ID_TEST, &DT_UNSIGNED32, &value, 5, 0,
                              GMSG_FLAG_REQUEST, FALSE, 0));
    ASSERT_TRUE(GMSG_bHandleRequests(&mb.MsgRequestInfo, &req));
    EXPECT_FALSE(GMSG_bAddRequest(&mb.MsgRequestInfo, &req)); // same token
    GMSG_REQUEST_NODE* n = GMSG_pFindRequest(&mb.MsgRequestInfo, req.pMsgHeader->__u64ReplyToken);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(*static_cast<U32*>(n->MsgRequest.pData), 77u); // the payload copy
    for (int i = 0; i < GMSG_REQUEST_TICKS - 1; ++i)
        GMSG_bMessageTimeout(&mb);
    EXPECT_EQ(GMSG_pFindExpiredRequest(&mb.MsgRequestInfo), nullptr);
    GMSG_bMessageTimeout(&mb);
    EXPECT_EQ(GMSG_pFindExpiredRequest(&mb.MsgRequestInfo), n);
    EXPECT_EQ(GMSG_pFindExpiredRequest(&mb.MsgRequestInfo), nullptr); // reported once
    EXPECT_EQ(n->MsgRequest.s32RequestTimeout, -1);
    GMSG_bFree(&req);
    mb.MsgObject.Socket.nSocket = -1;
    GMSG_bCloseMailbox(&mb); // frees the outstanding request and its copy
    EXPECT_EQ(mb.MsgRequestInfo.pHead, nullptr);
}

TEST(NetGmsg, AddressEquality) {
    GMSG_ADDRESS a, b;
    GMSG_vMakeSocketAddress(&a, 0x0A00000A, 50688);
    GMSG_vMakeSocketAddress(&b, 0x0A00000A, 50688);
    EXPECT_TRUE(GMSG_bAddressEqual(&a, &b));
    b.uAddr.Socket.u32Port = 50689;
    EXPECT_FALSE(GMSG_bAddressEqual(&a, &b));
    a.MsgAddressType = b.MsgAddressType = GMSG_ADDRESS_QUEUE;
    b = a;
    EXPECT_FALSE(GMSG_bAddressEqual(&a, &b)); // queue addresses never compare equal
}

} // namespace
