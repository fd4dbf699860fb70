// sonarsim: writes the sonar simulator's recording from the scripted scene.
//
//   sonarsim DIR      writes DIR/200_83.SON and DIR/200_83.IDX
//
// One lap of the scene: at every SYNTHSIM_RECORDING_STEP counts a ping of
// the 200 kHz beam and one of the 83 kHz beam, 2048 samples each with the
// gain curve taken off (as the coprocessor delivers them), big-endian
// records and a big-endian index of their offsets. The scene's random
// numbers are seeded, so the files are the same on every run.
#include "core/runtime/h_database.h"
#include "sonar/tasks/s_synthsim.h"
#include "sonar/tasks/s_synthsim_internal.h"
#include "sonar/tasks/s_txcycles.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Transmit power the ping task gives every beam.
constexpr U8 kTransmitPower = 236;
constexpr U32 kSamplePeriodUs = 26;

bool write_file(const std::string& path, const std::vector<U8>& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: sonarsim DIR\n", stderr);
        return 2;
    }
    H_DATABASE_vInit();
    srand(SYNTHSIM_RECORDING_SEED);
    std::vector<U8> data, index;
    std::vector<U8> samples(SYNTHSIM_SAMPLES);
    for (U32 count = 0; count < SYNTHSIM_SCENE_COUNTS; count += SYNTHSIM_RECORDING_STEP) {
        s_synthsim_set_counter(count);
        for (size_t b = 0; b < std::size(SYNTHSIM_RECORDING_BEAMS); ++b) {
            PING_DESCRIPTOR p{};
            p.Beam = SYNTHSIM_RECORDING_BEAMS[b];
            p.u32TransmitFrequencyHertz = SYNTHSIM_RECORDING_HZ[b];
            p.u32SamplePeriodMicroSeconds = kSamplePeriodUs;
            p.u8TransmitPower = kTransmitPower;
            p.pu8RawSonarData = samples.data();
            const F32 depth = s_synthsim_synthesize_at_counter(&p);
            p.u8TransmitCycles = S_TXCYCLES_u8CalculateTxCycles(p.Beam, depth, 0, 0);
            s_synthsim_encode_index(static_cast<U32>(data.size()), index);
            s_synthsim_encode_record(&p, data);
        }
    }
    const std::string dir = argv[1];
    if (!write_file(dir + "/200_83.SON", data) || !write_file(dir + "/200_83.IDX", index)) {
        fprintf(stderr, "sonarsim: cannot write the recording into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
