#include "core/runtime/base64.h"

#include "support/command.h"
#include "support/need.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using CText = std::unique_ptr<char, FreeDeleter>;
using CBytes = std::unique_ptr<U8, FreeDeleter>;

std::string encode(const std::string& bytes) {
    CText text(
        BASE64_pcEncode(reinterpret_cast<const U8*>(bytes.data()), static_cast<int>(bytes.size())));
    return text ? std::string(text.get()) : std::string("<none>");
}

// RFC 4648, section 10.
const std::pair<const char*, const char*> kRfcVectors[] = {
    {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"abc", "YWJj"}, {"a", "YQ=="},
};

TEST(Base64, EncodesRfcVectors) {
    for (const auto& [plain, coded] : kRfcVectors) {
        EXPECT_EQ(encode(plain), coded) << plain;
    }
}

TEST(Base64, EncodeWithoutInputGivesNone) {
    const U8 byte = 'a';
    EXPECT_EQ(BASE64_pcEncode(&byte, 0), nullptr);
    EXPECT_EQ(BASE64_pcEncode(&byte, -5), nullptr);
    EXPECT_EQ(BASE64_pcEncode(nullptr, 3), nullptr);
}

TEST(Base64, DecodesRfcVectors) {
    for (const auto& [plain, coded] : kRfcVectors) {
        int length = -1;
        CBytes bytes(BASE64_pu8Decode(coded, &length));
        ASSERT_NE(bytes, nullptr) << coded;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), static_cast<size_t>(length)),
                  plain);
    }
    int length = -1;
    CBytes empty(BASE64_pu8Decode("", &length));
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(length, 0);
}

TEST(Base64, Check) {
    const std::pair<const char*, BOOLEAN> cases[] = {
        {"YWJj", TRUE},      {"", TRUE},      {"YWJ", FALSE}, // length
        {"YWJjY", FALSE},                                     // length
        {"Y===", TRUE},                                       // padding in the last three positions
        {"YW==", TRUE},      {"YWJ=", TRUE},  {"=WJj", FALSE}, // padding first
        {"YW=jYWJj", FALSE},                                   // padding before the last group
        {"YWJjYW=j", TRUE},  {"YW J", FALSE},                  // outside the alphabet
        {"YW-_", FALSE},                                       // URL-safe alphabet is not accepted
        {"YWJj\n", FALSE},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(BASE64_bIsBase64(text), expected) << '"' << text << '"';
    }
    EXPECT_EQ(BASE64_bIsBase64(nullptr), FALSE);
}

TEST(Base64, MalformedInputIsRefused) {
    for (const char* text : {"YWJ", "=WJj", "YW=jYWJj", "YW J", "Zm9v\xff\xff\xff\xff", "Zg==\n"}) {
        int length = 99;
        EXPECT_EQ(BASE64_pu8Decode(text, &length), nullptr) << text;
        EXPECT_EQ(length, 0);
    }
    int length = 99;
    EXPECT_EQ(BASE64_pu8Decode(nullptr, &length), nullptr);
}

TEST(Base64, PaddingPlacesDecideLength) {
    // Text that passes the check with padding inside the last group: the
    // first padding character decides how many bytes the group adds.
    const std::pair<const char*, int> cases[] = {
        {"Y===", 0},
        {"YQ=a", 1},
        {"YWJ=", 2},
        {"YWJjY=Q=", 3},
    };
    for (const auto& [text, expected] : cases) {
        int length = -1;
        CBytes bytes(BASE64_pu8Decode(text, &length));
        ASSERT_NE(bytes, nullptr) << text;
        EXPECT_EQ(length, expected) << text;
    }
}

TEST(Base64, RoundTripAndAgreesWithCoreutils) {
    std::mt19937 rng(99);
    char path[] = "/tmp/korvid_b64_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    bool oracle_missing = false;
    // Lengths covering every remainder modulo three.
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 57u, 58u, 59u, 1000u, 4097u}) {
        SCOPED_TRACE(length);
        std::vector<U8> data(length);
        for (U8& b : data) {
            b = static_cast<U8>(rng());
        }
        CText text(BASE64_pcEncode(data.data(), static_cast<int>(length)));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::strlen(text.get()), (length + 2) / 3 * 4);
        EXPECT_EQ(BASE64_bIsBase64(text.get()), TRUE);

        int back_length = -1;
        CBytes back(BASE64_pu8Decode(text.get(), &back_length));
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back_length, static_cast<int>(length));
        EXPECT_EQ(std::memcmp(back.get(), data.data(), length), 0);

        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(length));
        const auto oracle = support::command_output(std::string("base64 -w0 ") + path);
        if (!oracle) {
            oracle_missing = true;
            break;
        }
        EXPECT_EQ(text.get(), *oracle);
    }
    std::remove(path);
    KORVID_NEED(!oracle_missing, "base64 (coreutils) is not available");
}

} // namespace
