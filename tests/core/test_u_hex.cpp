#include "core/runtime/u_hex.h"

#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(Hex, BytesToText) {
    struct Case {
        std::vector<U8> bytes;
        std::string text;
    };
    const Case cases[] = {
        {{0x0A, 0xF3}, "0AF3"},
        {{0x00, 0xFF, 0x10, 0x9A}, "00FF109A"},
        // RFC 4648 base16 vectors.
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "666F6F626172"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Exactly sized: no terminator may be written.
        std::vector<char> out(c.text.size());
        U_HEX_v2ASCII(c.bytes.data(), out.data(), static_cast<U32>(c.bytes.size()));
        EXPECT_EQ(std::string(out.begin(), out.end()), c.text);
    }
}

TEST(Hex, TextToBytes) {
    struct Case {
        std::string text;
        U32 count;
        std::vector<U8> bytes;
    };
    const Case cases[] = {
        {"0af3", 2, {0x0A, 0xF3}},
        {"0AF3", 2, {0x0A, 0xF3}},
        {"aBcDeF", 3, {0xAB, 0xCD, 0xEF}},
        {"666f6F626172", 6, {'f', 'o', 'o', 'b', 'a', 'r'}},
        // Odd length: only 2 * count characters are read, the lone digit is
        // ignored.
        {"ABC", 1, {0xAB}},
        {"", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Input without terminator and output exactly sized, so the sanitizer
        // catches a read or write beyond them.
        std::vector<char> in(c.text.begin(), c.text.begin() + 2 * c.count);
        std::vector<U8> out(c.count);
        U_HEX_v2Hex(in.data(), out.data(), c.count);
        EXPECT_EQ(out, c.bytes);
    }
}

TEST(Hex, RoundTripAndAgreesWithBasenc) {
    std::mt19937 rng(1234);
    std::vector<U8> data(3000);
    for (U8& b : data) {
        b = static_cast<U8>(rng());
    }
    std::string text(2 * data.size(), '\0');
    U_HEX_v2ASCII(data.data(), text.data(), static_cast<U32>(data.size()));

    std::vector<U8> back(data.size());
    U_HEX_v2Hex(text.data(), back.data(), static_cast<U32>(back.size()));
    EXPECT_EQ(back, data);

    char path[] = "/tmp/korvid_hex_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    const auto oracle = support::command_output(std::string("basenc --base16 -w0 ") + path);
    std::remove(path);
    KORVID_NEED(oracle.has_value(), "basenc (coreutils) is not available");
    EXPECT_EQ(text, *oracle);
}

} // namespace
