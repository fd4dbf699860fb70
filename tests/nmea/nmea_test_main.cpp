// The NMEA test program: a fresh settings database and root folder, the
// mailboxes bound to their semaphores, as Main sets them up.
#include "support/child.h"
#include "nmea_test.h"

#include "support/boot.h"
#include "support/kernel.h"

#include "core/runtime/mail_payload.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"

#include <cstdlib>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>
#include <unistd.h>

namespace ntest {

namespace {
std::mutex s_wire_lock;
std::string s_wire;
} // namespace

void drain_port0() {
    for (;;) {
        U8 b;
        bool any = false;
        while (L_QUEUE_Get(Q_TRANSMIT_UART0, &b) == 0) {
            std::lock_guard<std::mutex> g(s_wire_lock);
            s_wire.push_back(static_cast<char>(b));
            any = true;
        }
        if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

std::string port0_sent() {
    // What is still queued belongs to this call too.
    while (L_QUEUE_Inquire(Q_TRANSMIT_UART0) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> g(s_wire_lock);
    std::string out;
    out.swap(s_wire);
    return out;
}

std::vector<GatewayMail> gateway_mails() {
    std::vector<GatewayMail> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_GATEWAY)) {
        auto* m = reinterpret_cast<GATEWAY_DATA_MESSAGE*>(h);
        GatewayMail g{m->datatype, m->datasrc, {}};
        static const std::pair<GATEWAY_DATA_IDS, size_t> kSizes[] = {
            {GW_GGA_Data, sizeof(GGA_GPS_DATA)}, {GW_GSA_Data, sizeof(GSA_GPS_DATA)},
            {GW_GSV_Data, sizeof(GSV_GPS_DATA)}, {GW_RMC_Data, sizeof(RMC_GPS_DATA)},
            {GW_HDG_Data, sizeof(HDG_GPS_DATA)}, {GW_HDT_Data, sizeof(HDT_GPS_DATA)},
            {GW_HDM_Data, sizeof(HDM_GPS_DATA)}, {GW_ROT_Data, sizeof(ROT_GPS_DATA)}};
        for (auto [kind, size] : kSizes)
            if (kind == m->datatype) {
                auto* b = static_cast<unsigned char*>(m->gwdata);
                g.payload.assign(b, b + size);
            }
        out.push_back(g);
        mail_dispose(h);
    }
    return out;
}

} // namespace ntest

int main(int argc, char** argv) {
    support::tie_to_test_run();
    char tmpl[] = "/tmp/korvid-nmea-XXXXXX";
    const char* root = mkdtemp(tmpl);
    if (root) setenv("KORVID_ROOT", root, 1);
    setenv("KORVID_SCHED", "normal", 1);
    setenv("TZ", "UTC", 1);
    std::thread(ntest::drain_port0).detach();
    ::testing::InitGoogleTest(&argc, argv);
    support::reset_kernel_before_each_test(support::boot_kernel);
    const int rc = RUN_ALL_TESTS();
    if (root) {
        std::string cmd = std::string("rm -rf '") + root + "'";
        (void)!system(cmd.c_str());
    }
    // A task the tests started may still run: leave without destructors.
    _exit(rc);
}
