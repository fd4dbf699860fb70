// The accessory bus's framing: requests out, replies in.
#include "accessory/frame/acc_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string format(const std::vector<U8>& bytes) {
    U8 out[ACC_FRAME_BUFFER];
    const U32 n = T_ACC_COMM_u32FormatTx(bytes.data(), static_cast<U32>(bytes.size()), out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(AccessoryFrame, RequestsGoOutAsColonHexLrcAndLineEnd) {
    struct Case {
        std::vector<U8> bytes;
        const char* frame;
    } cases[] = {
        {{}, ":00\r\n"},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0E}, ":01030000000EEE\r\n"},
        {{0x05, 0x10, 0x00, 0xB0, 0x00, 0x02, 0x04, 0x12, 0x34, 0xFF, 0xFE},
         ":051000B00002041234FFFEF2\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.bytes), c.frame);
}

TEST(AccessoryFrame, ARequestLongerThanTheFrameBufferIsNotFormatted) {
    EXPECT_EQ(format(std::vector<U8>(ACC_MAX_REQUEST, 1)).size(), 2 * ACC_MAX_REQUEST + 5);
    EXPECT_EQ(format(std::vector<U8>(ACC_MAX_REQUEST + 1, 1)), "");
}

// Runs the text through a fresh parser and finishes every completed frame
// for unit `unit`; the last outcome, or ERROR_TIMEOUT when no frame
// completed or every one came from another unit.
struct Parsed {
    ACC_COMM_ERROR error = ERROR_TIMEOUT;
    std::vector<U8> bytes;
};

Parsed parse(const std::string& text, U8 unit, U32 capacity = 300) {
    AccReplyParser p;
    Parsed r;
    std::vector<U8> out(capacity, 0xEE);
    for (char c : text) {
        if (!T_ACC_COMM_bRxChar(p, static_cast<U8>(c))) continue;
        ACC_COMM_ERROR e = p.error;
        if (e == ERROR_NO_ERROR) e = T_ACC_COMM_eRxFinish(p, unit, out.data(), capacity);
        if (e == ERROR_BAD_ID) continue;
        r.error = e;
        r.bytes = out;
    }
    return r;
}

std::string reply(std::vector<U8> payload) {
    payload.push_back(T_ACC_COMM_u8CalculateLRC(payload.data(), static_cast<U32>(payload.size())));
    std::string s = ":";
    char hex[3];
    for (U8 b : payload) {
        snprintf(hex, sizeof hex, "%02X", b);
        s += hex;
    }
    return s + "\r\n";
}

TEST(AccessoryFrame, RepliesAreDecodedOrDroppedByTheirShape) {
    const std::string read2 = reply({1, 3, 4, 0x12, 0x34, 0x56, 0x78});
    std::string lower = read2;
    for (char& c : lower)
        c = static_cast<char>(tolower(c));
    std::string badLrc = read2;
    badLrc[badLrc.size() - 3] = badLrc[badLrc.size() - 3] == '0' ? '1' : '0';
    struct Case {
        const char* what;
        std::string text;
        ACC_COMM_ERROR error;
        size_t decoded; // bytes written, LRC included
    } cases[] = {
        {"a read of two registers", read2, ERROR_NO_ERROR, 8},
        {"lower-case digits", lower, ERROR_NO_ERROR, 8},
        {"a write reply", reply({1, 16, 0, 4, 0, 2}), ERROR_NO_ERROR, 7},
        {"an exception to a read", reply({1, 0x83, 2}), ERROR_NO_ERROR, 4},
        {"an exception to a write", reply({1, 0x90, 4}), ERROR_NO_ERROR, 4},
        {"a wrong check byte", badLrc, ERROR_LRC, 8},
        {"a byte count of 0", reply({1, 3, 0}), ERROR_TIMEOUT, 0},
        {"an unknown function", reply({1, 6, 0, 1, 0, 2}), ERROR_TIMEOUT, 0},
        {"unit 0", reply({0, 3, 2, 0, 1}), ERROR_TIMEOUT, 0},
        {"another unit", reply({2, 3, 2, 0, 1}), ERROR_TIMEOUT, 0},
        {"no line feed", read2.substr(0, read2.size() - 1), ERROR_TIMEOUT, 0},
        {"a character that is no digit", ":01030Z" + read2.substr(7), ERROR_TIMEOUT, 0},
        {"a digit where the CR belongs", read2.substr(0, read2.size() - 2) + "0\r\n", ERROR_TIMEOUT,
         0},
        {"a colon restarts the frame", ":0103" + read2, ERROR_NO_ERROR, 8},
        {"garbage, then a frame", "xx\r\n::99" + read2, ERROR_NO_ERROR, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Parsed r = parse(c.text, 1);
        EXPECT_EQ(r.error, c.error);
        if (c.decoded == 0) continue;
        ASSERT_GE(r.bytes.size(), c.decoded);
        const std::string expect = c.text.substr(c.text.rfind(':'));
        for (size_t i = 0; i < c.decoded; ++i)
            EXPECT_EQ(r.bytes[i], std::stoi(expect.substr(1 + 2 * i, 2), nullptr, 16)) << i;
        EXPECT_EQ(r.bytes[c.decoded], 0xEE) << "written past the reply";
    }
}

TEST(AccessoryFrame, TheLongestReadFitsOnlyABufferOfItsSize) {
    std::vector<U8> longest = {1, 3, 250};
    for (int i = 0; i < 250; ++i)
        longest.push_back(static_cast<U8>(i));
    EXPECT_EQ(parse(reply(longest), 1, 254).error, ERROR_NO_ERROR);
    EXPECT_EQ(parse(reply(longest), 1, 253).error, ERROR_OVERRUN_ON_CONVERT);
    std::vector<U8> tooLong = {1, 3, 251};
    for (int i = 0; i < 251; ++i)
        tooLong.push_back(static_cast<U8>(i));
    EXPECT_EQ(parse(reply(tooLong), 1).error, ERROR_TIMEOUT);
}

TEST(AccessoryFrame, AnotherUnitsReplyLeavesTheSharedBufferAsItWas) {
    // The register helpers use one buffer for request and reply.
    std::vector<U8> buffer = {5, 3, 0, 0, 0, 1, 0xAA};
    AccReplyParser p;
    bool done = false;
    for (char c : reply({6, 3, 2, 0x12, 0x34}))
        if (T_ACC_COMM_bRxChar(p, static_cast<U8>(c))) {
            done = true;
            EXPECT_EQ(T_ACC_COMM_eRxFinish(p, 5, buffer.data(), static_cast<U32>(buffer.size())),
                      ERROR_BAD_ID);
        }
    EXPECT_TRUE(done);
    EXPECT_EQ(buffer, (std::vector<U8>{5, 3, 0, 0, 0, 1, 0xAA}));
}

TEST(AccessoryFrame, OutcomesHaveTheirNames) {
    EXPECT_STREQ(acc_comm_error_name(ERROR_TIMEOUT), "ERROR_TIMEOUT");
    EXPECT_STREQ(acc_comm_error_name(ERROR_NO_ERROR), "ERROR_NO_ERROR");
    EXPECT_STREQ(acc_comm_error_name(static_cast<ACC_COMM_ERROR>(99)), "?");
}

} // namespace
