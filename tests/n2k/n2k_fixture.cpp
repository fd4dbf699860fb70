#include "n2k_fixture.h"

#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/lsvc.h"
#include "core/runtime/u_convert.h"
#include "n2k/CDataSource.h"
#include "n2k/dataMgr.h"
#include "n2k/n2k_internal.h"
#include "n2k/nmea2ksource.h"
#include "ui/framework/t_alarm.h"

#include <cstring>

namespace {
U32 s_now = 1000;
U32 test_clock() {
    return s_now;
}
} // namespace

void N2kTest::SetUp() {
    s_now = 1000;
    n2k_set_clock_for_test(test_clock);
    U_CONVERT_vInitialiseConversionUtility();
    for (F32& f : CDataSource::s_Offset)
        f = 0;
    NMEA2kSource_bInit();
    alarm_mails();
}

void N2kTest::TearDown() {
    alarm_mails();
    n2k_set_clock_for_test(nullptr);
}

void N2kTest::set_now(U32 ms) {
    s_now = ms;
}
void N2kTest::advance(U32 ms) {
    s_now += ms;
}
U32 N2kTest::now() {
    return s_now;
}

N2kTest::Text N2kTest::text(const std::string& s) {
    Text t{};
    std::memcpy(t.bytes, s.data(), std::min<size_t>(s.size(), sizeof t.bytes));
    return t;
}

U8 N2kTest::receive_raw(U32 dataId, const std::string& source, U32 raw, DATA_TYPE type) {
    Text t = text(source);
    U32 index = 0xFFFFFFFF;
    U8 instance = 0;
    NMEA2kSource_bSaveSource(dataId, t.bytes, &index, &instance);
    NMEA2kSource_bUpdateData(index, instance, dataId, type, raw);
    NMEA2kSource_bDataRefresh(s_now);
    return instance;
}

U8 N2kTest::receive(U32 dataId, const std::string& source, F32 value) {
    U32 raw;
    std::memcpy(&raw, &value, sizeof raw);
    return receive_raw(dataId, source, raw, D_FLOAT);
}

U32 N2kTest::stored(U32 dataId) {
    DB_DATA_TYPE v{};
    v.RawData = N2K_NO_VALUE;
    U32 stamp = 0;
    DataMgr_bGetData(dataId, &v, &stamp);
    return v.u32Val;
}

F32 N2kTest::stored_f(U32 dataId) {
    const U32 raw = stored(dataId);
    F32 f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
}

std::vector<N2kTest::AlarmMail> N2kTest::alarm_mails() {
    std::vector<AlarmMail> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        if (g->Cmd == CMD_ID_SET_ALARM) {
            auto* m = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
            out.push_back({true, m->Priority, m->pMessageString ? m->pMessageString : ""});
        } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
            out.push_back({false, reinterpret_cast<ALARM_CLEAR_MESSAGE*>(h)->Priority, ""});
        }
        H_MEMORY_vFree(h);
    }
    return out;
}

std::string device(const std::string& model, int instance, const std::string& serial) {
    return "SIMUDATA\nKVD," + model + ",Instance " + std::to_string(instance) + "\n" + serial;
}
