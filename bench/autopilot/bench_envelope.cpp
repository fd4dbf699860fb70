// The path envelope of 352 points (2,900 plain bytes, 2,928 enciphered):
// made and opened through the descriptors as the link does, against a
// goal of 50 µs each, beside OpenSSL's AES-128-CBC of the same length (a
// peer with the processor's AES instructions, so the lower bound).
#include "autopilot/link/u_qlcrypt.h"
#include "autopilot/link/u_quillon_msg.h"
#include "core/runtime/h_memory.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

const U8 kKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                     0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};

struct Path {
    std::vector<S32> coords = std::vector<S32>(704);
    GMSG_QUILN_U_LORPATH rec = {};
    Path() {
        for (size_t i = 0; i < coords.size(); ++i)
            coords[i] = static_cast<S32>(i * 977);
        rec.daPoints = {704, coords.data()};
        const U8 iv[16] = {};
        U_QLCRYPT_vSetDataKey(kKey);
        U_QLCRYPT_vSetIVector(iv);
    }
};

void BM_EnvelopeSeal(benchmark::State& state) {
    Path p;
    std::vector<U8> buf(4096);
    for (auto _ : state) {
        void* at = buf.data();
        int room = static_cast<int>(buf.size()), size = 0;
        benchmark::DoNotOptimize(
            U_QLCRYPT_nGmsgSerializer(&p.rec, &at, &room, &size, &DT_QUILN_U_LORPATH));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2928);
}
BENCHMARK(BM_EnvelopeSeal)->Unit(benchmark::kMicrosecond);

void BM_EnvelopeOpen(benchmark::State& state) {
    Path p;
    std::vector<U8> sealed(4096);
    void* at = sealed.data();
    int room = static_cast<int>(sealed.size()), size = 0;
    const int n = U_QLCRYPT_nGmsgSerializer(&p.rec, &at, &room, &size, &DT_QUILN_U_LORPATH);
    sealed.resize(static_cast<size_t>(n));
    std::vector<U8> work;
    for (auto _ : state) {
        work = sealed; // deciphered in place
        void* value = nullptr;
        int remaining = n, used = 0;
        U_QLCRYPT_nGmsgDeserializer(&value, work.data(), &remaining, &used, &DT_QUILN_U_LORPATH);
        DT_QUILN_U_LORPATH.pfDeallocate(value, TRUE, &DT_QUILN_U_LORPATH);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2928);
}
BENCHMARK(BM_EnvelopeOpen)->Unit(benchmark::kMicrosecond);

void BM_PeerOpenSslCbc(benchmark::State& state) {
    std::vector<U8> in(2928, 0x5A), out(2928 + 16);
    const U8 zero[16] = {};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    for (auto _ : state) {
        int len = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kKey, zero);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        EVP_EncryptUpdate(ctx, out.data(), &len, in.data(), static_cast<int>(in.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 2928);
}
BENCHMARK(BM_PeerOpenSslCbc)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
