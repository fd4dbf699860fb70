// A fresh source manager and store under a clock the test sets, and the
// mails the instruments leave for the alarm and NMEA tasks.
#pragma once

#include "core/runtime/h_database.h"
#include "n2k/datadict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class N2kTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    static void set_now(U32 ms);
    static void advance(U32 ms);
    static U32 now();

    // A packet's 64-byte source text.
    struct Text {
        char bytes[64];
    };
    static Text text(const std::string& s);
    // One item as the broadcast receiver hands it over; returns the
    // selection bits the source got.
    static U8 receive(U32 dataId, const std::string& source, F32 value);
    static U8 receive_raw(U32 dataId, const std::string& source, U32 raw, DATA_TYPE type);
    // The value the store gives for an item now (the raw bits).
    static U32 stored(U32 dataId);
    static F32 stored_f(U32 dataId);

    struct AlarmMail {
        bool set;
        U32 priority;
        std::string text;
    };
    // The alarm mails sent since the last call, oldest first.
    static std::vector<AlarmMail> alarm_mails();
};

// A simulated-style source text: maker, model, instance, serial.
std::string device(const std::string& model, int instance, const std::string& serial);
