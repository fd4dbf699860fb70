// A scripted gateway for the gateway link task's tests: the task's requests
// are taken from the accessory link's mailbox and answered as the gateway
// would (registers of the linked unit's side, attention bits cleared by the
// writes that acknowledge them), or by hand where a test needs one reply.
#pragma once

#include "unitlink/task/t_gateway_internal.h"

#include "accessory/bus/t_acc.h"
#include "accessory/bus/u_accessory.h"
#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/mail_payload.h"
#include "ui/framework/t_alarm.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace gwtest {

struct Request {
    U8 fc;
    U16 reg;
    U16 count;
    std::vector<U16> values;
    MSG_SEND_2_ACCESSORY* mail;
    std::string text() const {
        std::string s =
            (fc == 3 ? "read " : "write ") + std::to_string(reg) + "/" + std::to_string(count);
        for (U16 v : values)
            s += " " + std::to_string(v);
        return s;
    }
};

inline U16 get16(const U8* p) {
    return static_cast<U16>(p[0] << 8 | p[1]);
}

inline std::vector<Request> requests() {
    std::vector<Request> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ACC_COMM)) {
        auto* m = reinterpret_cast<MSG_SEND_2_ACCESSORY*>(h);
        const U8* t = m->pu8Transmit;
        Request r{t[1], get16(t + 2), get16(t + 4), {}, m};
        if (r.fc == 16)
            for (int i = 0; i < r.count; ++i)
                r.values.push_back(get16(t + 7 + 2 * i));
        out.push_back(r);
    }
    return out;
}

// Answers a request as the link returns it: a read with the values given,
// a write as accepted.
inline void answer(const Request& r, const std::vector<U16>& values = {}) {
    MSG_SEND_2_ACCESSORY* m = r.mail;
    U8* rx = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    if (r.fc == 3) {
        rx[1] = 3;
        rx[2] = static_cast<U8>(2 * r.count);
        for (int i = 0; i < r.count; ++i) {
            const U16 v = i < static_cast<int>(values.size()) ? values[i] : 0;
            rx[3 + 2 * i] = static_cast<U8>(v >> 8);
            rx[4 + 2 * i] = static_cast<U8>(v);
        }
    }
    gw_handle_mail(&m->header.msghdr);
}

inline void drain(MBOX box) {
    while (MSGHEADER* h = L_MBOX_Receive(box))
        mail_dispose(h);
}

// The task's own settings notifications.
inline void pump() {
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY))
        gw_handle_mail(h);
}

template <typename M> M* mail(CMD_ID cmd) {
    auto* m = static_cast<M*>(H_MEMORY_pvCalloc(1, sizeof(M)));
    reinterpret_cast<GENERIC_MESSAGE*>(m)->Cmd = cmd;
    return m;
}

inline void unit_found(bool state, U16 type, U16 version) {
    auto* m = mail<MSG_UNIT_FOUND>(CMD_ID_UNIT_FOUND);
    m->state = state ? TRUE : FALSE;
    m->unittype = type;
    m->versionSoftware = version;
    gw_handle_mail(&m->header.msghdr);
}

inline U32 u32(const char* key) {
    U32 v = 0xDEAD;
    db_read_valid_u32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
    return v;
}

inline F32 f32(const char* key) {
    F32 v = -1;
    db_read_valid_f32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
    return v;
}

// Alarm texts posted to the alarm task since last asked.
inline std::vector<std::string> alarms() {
    std::vector<std::string> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_ALARM)) {
        auto* a = reinterpret_cast<ALARM_SET_MESSAGE*>(h);
        if (a->header.Cmd == CMD_ID_SET_ALARM && a->pMessageString)
            out.push_back(a->pMessageString);
        mail_dispose(h);
    }
    return out;
}

class GatewayTask : public ::testing::Test {
  protected:
    // The linked unit's side as the gateway shows it to this unit, and the
    // attention words of this unit's head.
    std::map<U16, U16> regs;
    std::vector<std::string> log;

    void SetUp() override {
        for (auto [key, box] : {std::pair{"TACC", M_ACC_COMM}, std::pair{"TALR", M_ALARM}})
            H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), box,
                                            P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
        H_DATABASE_bUpdateEverythingU32(FCID("SMDL"), 0, P_NORMAL, D_UNKNOWN, nullptr,
                                        DB_NO_TIMEOUT);
        gw_init();
        gw_handle_mail(&mail<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM)->msghdr);
        pump();
        regs[64] = NAVLINK_CONNECT_FULL;
        // The linked unit's identification block names its model.
        regs[37] = 289;
        regs[43] = 3;
    }
    void TearDown() override {
        for (const Request& r : requests())
            answer(r);
        drain(M_GATEWAY);
        drain(M_ALARM);
        drain(M_ACCESSORY);
        drain(M_GATEWAY_NAV);
    }

    // Serves every request until the task posts no more, as the gateway
    // would; the written registers are logged.
    void serve() {
        for (int round = 0; round < 50; ++round) {
            pump();
            std::vector<Request> rs = requests();
            if (rs.empty()) return;
            for (const Request& r : rs) {
                log.push_back(r.text());
                if (r.fc == 3) {
                    std::vector<U16> v;
                    for (int i = 0; i < r.count; ++i)
                        v.push_back(regs[static_cast<U16>(r.reg + i)]);
                    answer(r, v);
                    continue;
                }
                for (int i = 0; i < r.count; ++i) {
                    const U16 reg = static_cast<U16>(r.reg + i);
                    if (reg == GW_REG_ATTENTION || (reg >= 67 && reg <= 72))
                        regs[reg] &= static_cast<U16>(~r.values[i]);
                }
                answer(r);
            }
        }
        FAIL() << "the task never stopped posting";
    }
    bool logged(const std::string& prefix) const {
        for (const std::string& l : log)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Found, handshake done, the linked unit's status and request as given.
    void link(U16 remoteStatus, U16 remoteRequest) {
        regs[65] = remoteStatus;
        regs[66] = remoteRequest;
        unit_found(true, 0, 4900);
        serve();
        ASSERT_EQ(gw_state().status, GW_ACCESSORY_READY);
    }
    // Ticks until the tick counter has the parity wanted, serving each.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            gw_tick();
            serve();
        }
    }
};

inline void put_float(std::map<U16, U16>& r, U16 reg, F32 f) {
    U16 w[2];
    gw_put_float(w, 0, f);
    r[reg] = w[0];
    r[static_cast<U16>(reg + 1)] = w[1];
}

// Fills the reply of a request as the gateway answers it: a read gets the
// values, a write its echo as it stands, a refusal the exception for an
// illegal address (which the task gives up at once).
inline void fill_reply(const Request& r, const std::vector<U16>& values, bool refuse = false) {
    MSG_SEND_2_ACCESSORY* m = r.mail;
    m->error = ERROR_NO_ERROR;
    U8* rx = m->pu8Receive;
    if (refuse) {
        rx[1] = static_cast<U8>(r.fc | 0x80);
        rx[2] = 2;
    } else if (r.fc == 3) {
        rx[1] = 3;
        rx[2] = static_cast<U8>(2 * r.count);
        for (int i = 0; i < r.count; ++i) {
            rx[3 + 2 * i] = static_cast<U8>(values[i] >> 8);
            rx[4 + 2 * i] = static_cast<U8>(values[i]);
        }
    }
}

} // namespace gwtest
