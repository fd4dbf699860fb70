// The ping task's decisions (depth range, bandwidths, whether and what to
// ping), the shared sonar state and recording playback.
#include "sonar_test.h"

#include "core/runtime/h_database.h"
#include "core/runtime/h_memory.h"
#include "core/runtime/l_clock.h"
#include "core/runtime/l_mbox.h"
#include "core/runtime/l_sema.h"
#include "core/runtime/l_timer.h"
#include "core/runtime/system_state.h"
#include "core/runtime/u_convert.h"
#include "platform/services/dd_sd.h"
#include "platform/services/h_coproc.h"
#include "platform/services/t_mmc.h"
#include "platform/services/t_mmc_record.h"
#include "sonar/signal/s_depth.h"
#include "sonar/client/s_transducer.h"
#include "sonar/tasks/t_n_ping_internal.h"
#include "sonar/tasks/t_n_history.h"
#include "sonar/tasks/t_n_process.h"
#include "sonar/tasks/t_n_process_internal.h"
#include "support/task.h"
#include "support/wait.h"
#include "platform/previews/mmc_previews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace test_ping {

using stest::set_u32;

void set_f(const char* k, F32 v) {
    H_DATABASE_bUpdateValueFloat(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), v, P_NORMAL);
}

// Mails waiting for the processing task: the beams of its pings.
std::vector<BEAM> drain_processing(bool returnDescriptors = true) {
    std::vector<BEAM> beams;
    while (MSGHEADER* m = L_MBOX_Receive(M_PROCESS)) {
        auto* g = reinterpret_cast<GENERIC_MESSAGE*>(m);
        if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
            PING_DESCRIPTOR* d = reinterpret_cast<PING_MESSAGE*>(m)->pReturnDescriptor;
            beams.push_back(d->Beam);
            if (returnDescriptors) ping_put_back(d);
        }
        H_MEMORY_vDumpMail(m);
    }
    return beams;
}

class Ping : public ::testing::Test {
  protected:
    void SetUp() override {
        ping_reset();
        drain_processing(false);
        vInitialisePingDescriptorQueue();
        g_u32SpeedOfSoundInWater = 1463;
        U_PING_vSetDepthKnownCnt(0);
        U_PING_vSetDeepWaterMode(FALSE);
        U_PING_vSetBeamSelected(1);
        U_PING_vSetCurrentView(-2);
        U_PING_vSetSystemState(STATE_NORMAL_RUN);
        U_PING_vSetPlayback(FALSE);
        for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
            U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, s);
        for (const char* k : {"IDEP", "CSLD", "SSW1", "SSW2", "SSW3", "ENPM", "ECPM", "ELPM"})
            H_DATABASE_vDeleteEntry(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]));
        s_transducer_set_maximum_depth_range(200.0f);
    }
};

TEST(SonarSharing, ClientListsHoldEveryAddressOnce) {
    // Additions, then the list as it ends up.
    const struct {
        std::vector<U32> add;
        std::vector<U32> del;
        std::vector<U32> want;
    } rows[] = {
        {{7, 7}, {}, {7}},
        {{7, 8, 7}, {}, {7, 8}},
        {{7, 8, 8}, {}, {7, 8}},
        {{7, 8, 9}, {8}, {7, 9}},
        {{7, 8, 9}, {7, 9}, {8}},
        {{7}, {7, 7}, {}},
        {{}, {5}, {}},
    };
    for (const auto& r : rows) {
        sonarRegisteredClientNode* head = nullptr;
        for (U32 a : r.add)
            U_PING_vAddClientNode(&head, a);
        for (U32 a : r.del)
            U_PING_vDeleteClientNode(&head, a);
        std::vector<U32> got;
        for (auto* n = head; n; n = n->next)
            got.push_back(n->u32ClientAddress);
        EXPECT_EQ(got, r.want);
        U_PING_vAllDeleteClientNodes(&head);
        EXPECT_EQ(head, nullptr);
    }
    U_PING_vSetServerMonitorHandle(5, 1);
    U_PING_vSetServerMonitorHandle(5, 2);
    EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(5), 1);
    EXPECT_EQ(U_PING_s32GetSonarIndexFromServerMonitorHandle(6), -1);
    U_PING_vSetServerMonitorHandle(0, 1);
    U_PING_vSetServerMonitorHandle(0, 2);
}

TEST_F(Ping, DepthToPingAndListenFromTheDepthFound) {
    // A valid depth of 4 m and no lower limit: 10 m floor, pinged at 12.5 m.
    set_f("IDEP", 4.0f);
    F32 listen = 0;
    EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 12.5f);
    EXPECT_FLOAT_EQ(listen, 10.0f * (1.294f + 1.0f));
    U_PING_vSetBeamSelected(0); // both beams listen further
    EXPECT_FLOAT_EQ(fLocalFindDepthToPing(&listen), 12.5f);
    EXPECT_FLOAT_EQ(listen, 10.0f * (1.345f + 1.55f));

    // No depth: the search starts at 60 m (CSLD 30 m is below that) and
    // grows 5 m a ping; the depth-known count drops on the fourth miss.
    ping_reset();
    U_PING_vSetBeamSelected(1);
    s_transducer_set_maximum_depth_range(1000.0f);
    H_DATABASE_vDeleteEntry(FCID("IDEP"));
    set_f("CSLD", 30.0f);
    U_PING_vSetDepthKnownCnt(9);
    std::vector<F32> listens;
    for (int i = 0; i < 10; ++i) {
        fLocalFindDepthToPing(&listen);
        listens.push_back(listen);
        if (i == 2) {
            EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), 9u);
        }
        if (i == 3) {
            EXPECT_EQ(U_PING_u32GetDepthKnownCnt(), 0u);
        }
    }
    EXPECT_FLOAT_EQ(listens[0], 60.0f * 1.294f);
    EXPECT_FLOAT_EQ(listens[9], 105.0f * 1.307f);
}

TEST_F(Ping, MaximumDepthIsAutomaticBelowOneDisplayStep) {
    // {setting metres, unit, automatic}
    const struct {
        F32 metres;
        UNIT_TYPE unit;
        bool automatic;
    } rows[] = {
        {0.5f, U_FEET, true},       // 1.64 ft
        {0.7f, U_FEET, false},      // 2.3 ft
        {1.83f, U_FATHOMS, false},  // 1 fathom
        {1.6459f, U_FATHOMS, true}, // 0.9 fathoms
        {0.9f, U_METRES, true},     {1.0f, U_METRES, false}, {0.1f, U_KNOTS, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(T_N_PING_bAutoDepthRange(r.metres, r.unit) == TRUE, r.automatic)
            << r.metres << " " << r.unit;
        // The same rule limits the range of the next ping.
        ping_reset();
        set_f("IDEP", 4.0f);
        g_ping.db_MaximumDepthToPing = r.metres;
        g_ping.unitsDepth = r.unit;
        F32 listen = 0;
        const F32 depth = fLocalFindDepthToPing(&listen);
        if (r.automatic || r.unit == U_KNOTS)
            EXPECT_FLOAT_EQ(depth, r.unit == U_KNOTS ? 2.1336f : 12.5f) << r.metres;
        else
            EXPECT_FLOAT_EQ(depth, std::max(r.metres, 2.1336f)) << r.metres;
    }
}

TEST_F(Ping, BandwidthsFollowOverridesFrequencyAndView) {
    set_u32("CSFL", 83);
    EXPECT_EQ(u8FetchBandwidth(0), 1); // 83 kHz is above 60
    set_u32("CSFL", 50);
    EXPECT_EQ(u8FetchBandwidth(0), 3);
    g_ping.bAutoDepthRange = FALSE;
    set_f("CSLD", 400.0f);
    EXPECT_EQ(u8FetchBandwidth(0), 2);
    set_u32("SSW1", 0x105);
    EXPECT_EQ(u8FetchBandwidth(0), 5);
    g_ping.bSelectTvgView = FALSE;
    EXPECT_EQ(u8FetchBandwidth(1), 1);
    g_ping.bSelectTvgView = TRUE;
    EXPECT_EQ(u8FetchBandwidth(1), 3);
    g_ping.db_TransducerSelect = 9;
    EXPECT_EQ(u8FetchBandwidth(2), 2);
    g_ping.db_TransducerSelect = 2;
    EXPECT_EQ(u8FetchBandwidth(3), 3);
    EXPECT_EQ(u8FetchBandwidth(4), 3);
}

TEST_F(Ping, WhetherTheSystemPingsByState) {
    H_DATABASE_vDeleteEntry(FCID("SFEF"));
    const struct {
        SYSTEM_STATE state;
        U32 mode;
        bool pings;
    } rows[] = {
        {STATE_PLAYBACK, PLAYBACK_MODE_FORWARD, false},
        {STATE_PLAYBACK, PLAYBACK_MODE_STOP, false},
        {STATE_PLAYBACK, PLAYBACK_MODE_BEGIN, true},
        {STATE_PLAYBACK, PLAYBACK_MODE_END_FILL, true},
        {STATE_SIMULATION, 0, true},
        {STATE_NORMAL_RUN, 0, true},
        {STATE_PC_CONNECT, 0, false},
        {static_cast<SYSTEM_STATE>(0), 0, false},
    };
    for (const auto& r : rows) {
        g_ping.u32PlaybackMode = r.mode;
        EXPECT_EQ(bShouldSystemPing(r.state) == TRUE, r.pings) << r.state << " " << r.mode;
    }
    // Once a network was found, a unit without a transducer does not ping.
    set_u32("SFEF", 1);
    set_u32("ITXD", 0);
    EXPECT_FALSE(bShouldSystemPing(STATE_NORMAL_RUN));
    H_DATABASE_vDeleteEntry(FCID("SFEF"));
}

TEST_F(Ping, SampleCountsAreTheRoundedEchoTime) {
    EXPECT_EQ(ping_samples_for_range(12.0f), (16404u + 13) / 26);
    EXPECT_EQ(ping_samples_for_range(0.0f), 0u);
    EXPECT_EQ(ping_samples_for_range(5000.0f), PING_MAX_SAMPLES);
}

// Pings of a running sonar against the emulated coprocessor.
class LivePing : public Ping {
  protected:
    void SetUp() override {
        Ping::SetUp();
        H_COPROC_vInitialize();
        ASSERT_TRUE(H_COPROC_bCoprocessorReady());
        set_u32("ITXD", 1);
        set_u32("SSTS", 1);
        set_u32("CSF2", 200);
        set_u32("CSFL", 83);
        g_ping.db_TransducerSelect = 1;
        g_ping.bSystemPinging = TRUE;
        g_ping.u32LocalPingMask = 1;
    }
    void TearDown() override { drain_processing(); }
};

TEST_F(LivePing, NothingIsPingedWhileTheSonarIsOffOrNoSourceIsWanted) {
    g_ping.bSonarEnabled = FALSE;
    ping_once();
    EXPECT_TRUE(drain_processing().empty());
    EXPECT_TRUE(g_ping.bLastPingWasNullPing);
    g_ping.bSonarEnabled = TRUE;
    g_ping.u32LocalPingMask = 0;
    ping_once();
    EXPECT_TRUE(drain_processing().empty());
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
    // Outside the run states without a transducer: a null ping at most.
    set_u32("ITXD", 0);
    g_ping.u32LocalPingMask = 1;
    U_PING_vSetSystemState(STATE_DIAGNOSTIC);
    ping_once();
    EXPECT_TRUE(drain_processing().empty());
    // A transducer the down-beam and side-scan pings do not serve.
    set_u32("ITXD", 1);
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    g_ping.db_TransducerSelect = 16;
    ping_once();
    EXPECT_TRUE(drain_processing().empty());
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
}

TEST_F(LivePing, TwoHundredMetresIsTheLastDepthPingedAtTwoHundredKilohertzAlone) {
    s_transducer_set_maximum_depth_range(1000.0f);
    // {IDEP, depth to ping, frequencies of the frame's first two pulses, beams}
    const struct {
        F32 idep;
        F32 ping;
        U16 pulse0;
        std::vector<BEAM> beams;
    } rows[] = {
        {160.0f, 200.0f, 200, {1}},
        {160.08f, 200.1f, 83, {0, 1}},
    };
    for (const auto& r : rows) {
        set_f("IDEP", r.idep);
        ping_once();
        EXPECT_NEAR(db_stored_f32(FCID("CSPD"), 0.0f), r.ping, 0.001f);
        EXPECT_EQ(g_PingMultiTx.MultiSonar[0].TxPulse[0].u16TxFreq, r.pulse0) << r.idep;
        EXPECT_EQ(drain_processing(), r.beams) << r.idep;
    }
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
}

TEST_F(LivePing, PingsFromANetworkSourceAreNotProcessedTwice) {
    set_f("IDEP", 12.0f);
    g_ping.u32NetworkPingMask = 1; // the 2D source comes from another unit
    ping_once();
    EXPECT_TRUE(drain_processing().empty());
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
    g_ping.u32NetworkPingMask = 0;
    ping_once();
    EXPECT_EQ(drain_processing(), std::vector<BEAM>{1});
}

TEST_F(Ping, RecordingRateLimitSpacesPingsOnlyWhileRecording) {
    g_ping.u32MaxPingsPerSecond = 11;
    g_ping.bRecordingActive = TRUE;
    U64 t0 = L_CLOCK_qwGetTimeInMillis();
    vRecordPingRateDelay();
    vRecordPingRateDelay();
    const U64 unlimited = L_CLOCK_qwGetTimeInMillis() - t0;
    g_ping.u32MaxPingsPerSecond = 2;
    // From before the ping that starts the two gaps: read after it, the
    // clock could already be a few milliseconds into the first gap on a
    // loaded machine (993 ms were measured).
    t0 = L_CLOCK_qwGetTimeInMillis();
    vRecordPingRateDelay();
    vRecordPingRateDelay();
    vRecordPingRateDelay();
    EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 999u); // at least two gaps of 500 ms
    (void)unlimited;
}

TEST_F(Ping, BeamsLingerInTheBeamMaskForTwelveReads) {
    vUpdateReadBeamPinging(0, TRUE, FALSE);
    vUpdateReadBeamPinging(1, FALSE, FALSE);
    std::vector<U32> masks;
    for (int i = 0; i < 13; ++i) {
        vUpdateReadBeamPinging(0, FALSE, FALSE);
        masks.push_back(db_stored_u32(FCID("CSBP"), 0));
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(masks[i], 3u) << i;
    EXPECT_EQ(masks[12], 1u);
    // A beam that ends leaves at once.
    vUpdateReadBeamPinging(0, FALSE, TRUE);
    EXPECT_EQ(db_stored_u32(FCID("CSBP"), 9), 0u);
}

TEST_F(Ping, PausedOrClockPacedPlaybackRestsInsteadOfSpinning) {
    U_PING_vSetPlayback(TRUE);
    // Paused: no descriptor is taken.
    g_ping.u32PlaybackMode = PLAYBACK_MODE_PAUSED;
    U64 t0 = L_CLOCK_qwGetTimeInMillis();
    T_N_PING_vRecordPlayback();
    EXPECT_GE(L_CLOCK_qwGetTimeInMillis() - t0, 499u);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
    // A connected network source paces by the clock: a step before the next
    // ping is due rests (at most 100 ms at a time) rather than returning at
    // once, so the reader does not spin.
    g_ping.u32PlaybackMode = PLAYBACK_MODE_FORWARD;
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, 1);
    const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
    g_ping.u32TimeOfNextRecordedPing = now + 60000;
    EXPECT_EQ(ping_playback_rest_ms(now), 100u);
    EXPECT_EQ(ping_playback_rest_ms(now + 59950), 50u);
    EXPECT_EQ(ping_playback_rest_ms(now + 60000), 0u);
    int steps = 0;
    t0 = L_CLOCK_qwGetTimeInMillis();
    while (L_CLOCK_qwGetTimeInMillis() - t0 < 300) {
        T_N_PING_vRecordPlayback();
        ++steps;
    }
    EXPECT_LE(steps, 4);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
    U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_INIT, 1);
    U_PING_vSetPlayback(FALSE);
}

bool card_ready() {
    BOOLEAN v = FALSE;
    return H_DATABASE_bFetchBoolean(FCID("CSD0"), &v, nullptr, nullptr) && v;
}

// A recording the processing task wrote plays back through task 60's step
// with the recorded gaps, and ends paused at its end.
TEST_F(Ping, PlaybackOfARecordingTheUnitWrotePacesAndPausesAtTheEnd) {
    fs::create_directories(stest::root() + "/cards/0");
    DD_SD_vInit();
    support::start_task_once(MMCTASK, T_MMC_vMain);
    ASSERT_TRUE(support::eventually(card_ready, 20000));

    static PING_DESCRIPTOR* qstore[21];
    process_reset();
    set_u32("SSSP", 5);
    MESSAGE_NEW_DATA rec{};
    rec.Header.Cmd = CMD_ID_NEW_DATA;
    rec.FourCharId = FCID("CSRE");
    rec.dbValue.u32Val = TRUE;
    process_handle_mail(&rec.Header);
    ASSERT_TRUE(g_process.bRecordSonarActive);
    constexpr U32 kPings = 6, kGap = 120;
    for (U32 i = 0; i < kPings; ++i) {
        PING_DESCRIPTOR* d = ping_take_descriptor();
        d->Beam = 1;
        d->u8TransmitCycles = 10;
        d->u32NumberOfSamples = 500;
        d->u32SamplePeriodMicroSeconds = 26;
        d->u32TransmitFrequencyHertz = 200000;
        d->u32TimeStampMilliSeconds = 10000 + i * kGap;
        d->bIsLocal = TRUE;
        for (U32 k = 0; k < 500; ++k)
            d->pu8RawSonarData[k] = static_cast<U8>(k == 300 ? 200 : 10);
        process_ping(d);
    }
    rec.dbValue.u32Val = FALSE;
    process_handle_mail(&rec.Header);
    ASSERT_FALSE(g_process.bRecordSonarActive);
    (void)qstore;

    std::string header;
    for (const auto& e : fs::directory_iterator(stest::root() + "/cards/0/RECORD"))
        if (e.path().extension() == ".DAT") header = e.path().string();
    ASSERT_FALSE(header.empty());
    ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, header.c_str()));
    U_PING_vSetSystemState(STATE_PLAYBACK);
    U_PING_vSetPlayback(TRUE);
    g_ping.u32PlaybackMode = PLAYBACK_MODE_FORWARD;
    vUpdateReadBeamPinging(0, TRUE, FALSE);
    H_DATABASE_vDeleteEntry(FCID("CPSP"));

    std::vector<BEAM> played;
    const U64 t0 = L_CLOCK_qwGetTimeInMillis();
    U64 firstAt = 0, lastAt = 0;
    for (int step = 0; step < 40 && db_stored_u32(FCID("CPSP"), 0) != PLAYBACK_MODE_PAUSED_END;
         ++step) {
        T_N_PING_vRecordPlayback();
        for (BEAM b : drain_processing()) {
            played.push_back(b);
            lastAt = L_CLOCK_qwGetTimeInMillis();
            if (played.size() == 1) firstAt = lastAt;
        }
    }
    T_MMC_bOpenPlaybackFile(FALSE, nullptr);
    // The card reader ends a beam with its last recorded ping (it paces each
    // ping by the gap to the next one).
    ASSERT_EQ(played, std::vector<BEAM>(kPings - 1, 1));
    // The reader sleeps each recorded gap (less its own reading time) after
    // a ping: never faster.
    EXPECT_GE(lastAt - firstAt, (kPings - 2) * (kGap - 10));
    EXPECT_EQ(db_stored_u32(FCID("CPSP"), 0), PLAYBACK_MODE_PAUSED_END);
    EXPECT_EQ(db_stored_u32(FCID("CSBP"), 9), 0u);
    (void)t0;
    U_PING_vSetPlayback(FALSE);
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
}

// Damaged recordings from a card (the seeds of the card record reader's fuzz
// target: index entries past the data, unknown and cut-off fields, two beams,
// seeks) played through the ping task's playback step and on through the
// processing task's chain, in a run of playback modes: every ping handed on
// is one the chain takes, no paused read claims more samples than its buffer
// holds, and every descriptor comes back to the pool.
TEST_F(Ping, DamagedCardRecordingsPlayThroughTheChainAndEveryDescriptorComesBack) {
    const std::string dir = stest::root() + "/R00001";
    fs::create_directories(dir);
    auto beam_file = [&](int b, const char* ext) {
        char name[16];
        snprintf(name, sizeof name, "/B%03d.%s", b, ext);
        return dir + name;
    };
    static std::vector<U8> samples(RECORD_MAX_SAMPLES);
    const fs::path seeds = fs::path(KORVID_SONAR_TEST_DIR) / "../../fuzz/platform/corpus_record";
    int played = 0;
    for (const auto& seed : fs::directory_iterator(seeds)) {
        SCOPED_TRACE(seed.path().filename().string());
        const std::vector<U8> data = stest::read_file(seed.path().string());
        ASSERT_GE(data.size(), 8u + 1 + 64 + 2);
        // 8 mode bytes (mode = byte % 16 + 1; bit 4 asks for a seek first), a
        // beam byte (bit 7: the next beam has the same files), the header,
        // a big-endian u16 index length, the index and the record file.
        const U8* modes = data.data();
        const int beam = data[8] % 5;
        const std::vector<U8> header(data.begin() + 9, data.begin() + 9 + 64);
        const size_t left = data.size() - (8 + 1 + 64 + 2);
        const size_t idxLen = std::min<size_t>(data[73] << 8 | data[74], left);
        const auto idx = data.begin() + 75;
        for (int b = 0; b < 5; ++b) {
            fs::remove(beam_file(b, "IDX"));
            fs::remove(beam_file(b, "SON"));
        }
        for (int b : {beam, (data[8] & 0x80) ? (beam + 1) % 5 : -1}) {
            if (b < 0) continue;
            stest::write_file(beam_file(b, "IDX"), std::vector<U8>(idx, idx + idxLen));
            stest::write_file(beam_file(b, "SON"), std::vector<U8>(idx + idxLen, data.end()));
        }
        stest::write_file(dir + ".DAT", header);
        SONAR_RECORD_THUMB_HEADER h;
        T_MMC_vDecodeRecordHeader(header.data(), &h);

        process_reset();
        g_process.u32SystemState = STATE_PLAYBACK;
        U_PING_vSetSystemState(STATE_PLAYBACK);
        U_PING_vSetPlayback(TRUE);
        // A connected network source makes the playback pace by the clock
        // instead of sleeping; every step is made due at once.
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_CONNECTED, SONAR_SOURCE_360);
        ASSERT_TRUE(T_MMC_bOpenPlaybackFile(TRUE, (dir + ".DAT").c_str()));
        g_ping.bNeedSeekPing = FALSE;
        for (int call = 0; call < 24; ++call) {
            const U8 m = modes[call % 8];
            const auto mode = static_cast<PLAYBACK_MODE_TYPE>(m % 16 + 1);
            if (m & 0x10) {
                const S32 stamps[4] = {static_cast<S32>(h.u32TotalTimeMs % 100000), -1,
                                       static_cast<S32>(h.u32FirstPingPeriodMs % 100000), 0};
                T_MMC_vSeekPingsInPlaybackFile(stamps);
                g_ping.bNeedSeekPing = TRUE;
            }
            if (mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_BEGIN ||
                mode == PLAYBACK_MODE_PAUSED_END) {
                // The playback step reads nothing while paused: the reader
                // alone is driven in these modes.
                PING_DESCRIPTOR p{};
                p.pu8RawSonarData = samples.data();
                S32 delay = 0;
                if (T_MMC_u32ReadPingFromMMC(&p, &delay, mode, &g_ping.bNeedSeekPing) ==
                    READ_RESULT_PING) {
                    EXPECT_LE(p.u32NumberOfSamples, RECORD_MAX_SAMPLES);
                    EXPECT_GE(delay, 0);
                    EXPECT_LE(delay, 4000);
                }
                continue;
            }
            g_ping.u32PlaybackMode = mode;
            g_ping.u32TimeOfNextRecordedPing = 0;
            T_N_PING_vRecordPlayback();
            while (MSGHEADER* mail = L_MBOX_Receive(M_PROCESS)) {
                auto* g = reinterpret_cast<GENERIC_MESSAGE*>(mail);
                if (g->Cmd == CMD_ID_SONAR_PROCESS_PING) {
                    const PING_DESCRIPTOR* d =
                        reinterpret_cast<PING_MESSAGE*>(g)->pReturnDescriptor;
                    ASSERT_NE(d, nullptr);
                    EXPECT_EQ(ping_refusal(d, false), nullptr);
                    ++played;
                }
                process_handle_mail(g);
                H_MEMORY_vDumpMail(mail);
            }
        }
        T_MMC_bOpenPlaybackFile(FALSE, nullptr);
        EXPECT_EQ(L_QUEUE_Inquire(Q_PING), static_cast<S32>(PING_DESCRIPTOR_COUNT));
    }
    // The seeds hold good records too: some pings reach the chain.
    EXPECT_GT(played, 0);
    U_PING_vSetPlayback(FALSE);
    U_PING_vSetSystemState(STATE_NORMAL_RUN);
    T_MMC_vCleanupDatabaseAfterPlayback();
}

} // namespace test_ping

namespace test_ping {

void notify(const char* key, U32 value) {
    MESSAGE_NEW_DATA m{};
    m.Header.Cmd = CMD_ID_NEW_DATA;
    m.FourCharId = MAKE_FOURCHARID(key[0], key[1], key[2], key[3]);
    m.dbValue.u32Val = value;
    m.bValid = TRUE;
    vHandleNewData(&m);
}

void notify_f(const char* key, F32 value) {
    DB_DATA_TYPE v{};
    v.fVal = value;
    notify(key, v.u32Val);
}

TEST_F(Ping, SettingReactions) {
    notify_f("SSMD", 0.5f); // below two feet: automatic
    EXPECT_FLOAT_EQ(g_ping.db_MaximumDepthToPing, 0.0f);
    notify_f("SSMD", 0.7f);
    EXPECT_FLOAT_EQ(g_ping.db_MaximumDepthToPing, 0.7f);

    // The same playback mode again sends the processing task nothing.
    drain_processing();
    g_ping.u32PlaybackMode = PLAYBACK_MODE_FORWARD;
    notify("CPSP", PLAYBACK_MODE_FORWARD);
    EXPECT_EQ(L_MBOX_Receive(M_PROCESS), nullptr);
    notify("CPSP", PLAYBACK_MODE_REVERSE);
    MSGHEADER* m = L_MBOX_Receive(M_PROCESS);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(reinterpret_cast<MSG_NEW_PLAYBACK_STATE*>(m)->u32NewPlaybackState,
              PLAYBACK_MODE_REVERSE);
    H_MEMORY_vDumpMail(m);
    EXPECT_TRUE(g_ping.bReverseScroll);
    EXPECT_TRUE(g_ping.bNeedSeekPing);
}

TEST_F(Ping, SonarOffAndOnRestoresTheLocalPingMask) {
    set_u32("ELPM", 5);
    // Switched on without having been off: the mask stays, a null ping only.
    notify("SSEN", TRUE);
    EXPECT_EQ(db_stored_u32(FCID("ELPM"), 0), 5u);
    notify("SSEN", FALSE);
    EXPECT_EQ(db_stored_u32(FCID("ELPM"), 9), 0u);
    notify("SSEN", TRUE);
    EXPECT_EQ(db_stored_u32(FCID("ELPM"), 0), 5u);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
}

TEST_F(Ping, TransducerChangeSetsTheMaskAndKeepsTheSideViewSane) {
    set_u32("CCST", STATE_NORMAL_RUN);
    set_u32("ITXD", 1);
    H_DATABASE_vDeleteEntry(FCID("SMAC"));
    for (U16 s = 0; s < SONAR_SOURCE_COUNT; ++s)
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, s);
    // {SSTS, SSSV before, SSSF before, SSSV after, SSSF after}
    const struct {
        U32 ssts, sv, sf, svAfter, sfAfter;
    } rows[] = {
        {6, 7, FCID("SSF5"), 7, FCID("SSF5")}, {7, 7, FCID("SSF5"), 1, FCID("SSF5")},
        {1, 6, FCID("SSF4"), 1, FCID("SSF4")}, {2, 1, FCID("SSF5"), 1, FCID("SSF4")},
        {5, 1, FCID("SSF3"), 1, FCID("SSF3")}, {10, 1, FCID("SSF3"), 1, FCID("SSF4")},
    };
    for (const auto& r : rows) {
        set_u32("SSSV", r.sv);
        set_u32("SSSF", r.sf);
        notify("SSTS", r.ssts);
        EXPECT_EQ(db_stored_u32(FCID("SSSV"), 0), r.svAfter) << r.ssts;
        EXPECT_EQ(db_stored_u32(FCID("SSSF"), 0), r.sfAfter) << r.ssts;
    }
    // With a network source in use, no transducer sets the 360 bit.
    g_ping.u32NetworkPingMask = 1;
    notify("SSTS", 10);
    EXPECT_EQ(db_stored_u32(FCID("ELPM"), 0) & 8u, 0u);
    EXPECT_EQ(db_stored_u32(FCID("ELPM"), 0) & 1u, 0u);
}

// A transducer chosen while the unit runs gives each source it feeds the
// transducer as the start does, also the side-looking source, which no
// unit has taken yet (it stays as it started): a quad beam chosen from the
// menu left that source without a transducer, and its left side beam was
// never drawn. A source another unit serves keeps that unit's.
TEST_F(Ping, ATransducerChosenWhileRunningFeedsTheSourcesNoUnitHasTaken) {
    set_u32("CCST", STATE_NORMAL_RUN);
    set_u32("ITXD", 1);
    H_DATABASE_vDeleteEntry(FCID("SMAC"));
    const struct {
        NETWORK_CLIENT_STATE state;
        U32 yst3;
    } rows[] = {{NETWORK_CLIENT_STATE_INIT, 2},
                {NETWORK_CLIENT_STATE_LOCAL, 2},
                {NETWORK_CLIENT_STATE_CONNECTED, 9},
                {NETWORK_CLIENT_STATE_DISCONNECTED, 9}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, 0);
        U_PING_vSetNetworkClientState(NETWORK_CLIENT_STATE_LOCAL, 1);
        U_PING_vSetNetworkClientState(r.state, 2);
        set_u32("YST1", 9);
        set_u32("YST2", 9);
        set_u32("YST3", 9);
        notify("SSTS", 2);
        EXPECT_EQ(db_stored_u32(FCID("YST1"), 0), 2u);
        EXPECT_EQ(db_stored_u32(FCID("YST2"), 0), 2u);
        EXPECT_EQ(db_stored_u32(FCID("YST3"), 0), r.yst3);
        EXPECT_EQ(U_PING_eGetNetworkClientState(2), r.state);
    }
}

} // namespace test_ping

namespace test_ping {

// Whether the next side-scan ping builds a new frame: CSSD is written with
// every frame built.
bool side_frame_built() {
    set_f("CSSD", -1.0f);
    ping_once();
    drain_processing();
    return db_stored_f32(FCID("CSSD"), -1.0f) >= 0.0f;
}

TEST_F(LivePing, SideScanFramesFollowTheWantedSourcesAndTheirCycle) {
    g_ping.db_TransducerSelect = 5;
    set_u32("SSTS", 5);
    set_u32("SSSF", FCID("SSF4"));
    set_u32("SSF4", 455);
    set_f("SSSR", 30.0f);
    H_DATABASE_vDeleteEntry(FCID("CFVR"));
    set_f("IDEP", 12.0f);
    // Only a client wants the down-looking imaging source: the single-beam
    // imaging frame, and no down-beam channel.
    g_ping.u32LocalPingMask = 0;
    g_ping.u32ClientPingMask = 2;
    ping_once();
    EXPECT_EQ(g_PingMultiTx.u8NumberOfSequences, 1);
    for (BEAM b : drain_processing())
        EXPECT_GE(b, 2) << "a down-beam channel";
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);

    // The side range must move more than 5 cm to build a new frame.
    g_ping.u32ClientPingMask = 0;
    g_ping.u32LocalPingMask = 1 | 2;
    EXPECT_TRUE(side_frame_built());
    set_f("SSSR", 30.04f);
    EXPECT_FALSE(side_frame_built());
    set_f("SSSR", 30.06f);
    EXPECT_TRUE(side_frame_built());
    set_f("CFVR", 35.0f); // an automatic side range replaces it
    EXPECT_TRUE(side_frame_built());
    EXPECT_FLOAT_EQ(db_stored_f32(FCID("CSSD"), 0.0f), 35.0f);

    // Both down beams alternate in a two-sequence frame, kept for its cycle.
    U_PING_vSetBeamSelected(0);
    int built = 0;
    for (int i = 0; i < 6; ++i) {
        set_f("CFVR", 40.0f + static_cast<F32>(i));
        built += side_frame_built() ? 1 : 0;
    }
    EXPECT_EQ(g_PingMultiTx.u8NumberOfSequences, 2);
    EXPECT_LE(built, 3);
    EXPECT_GE(built, 2);
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 21);
}

} // namespace test_ping
