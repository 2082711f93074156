// Throughput of the two Sealwright token kinds: an AES token round trip of a 100-byte text and
// an RSA-OAEP-SHA-256 encrypt plus decrypt with a 2048-bit key. Items per second = operations
// (round trips) per second.
#include "Sealwright/sealwright.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <string>

namespace {

const std::string kText(100, 'x');

void BM_AesTokenRoundTrip100Bytes(benchmark::State& state) {
    const sealwright::Sealwright sealwright(std::cerr);  // standard output carries the figures
    const std::string key(32, '\x5a');
    for (auto _ : state) {
        const std::string token = sealwright.AES_encryption(key, kText);
        benchmark::DoNotOptimize(sealwright.AES_decrypt(key, token));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AesTokenRoundTrip100Bytes);

void BM_RsaOaepEncryptDecrypt(benchmark::State& state) {
    const sealwright::Sealwright sealwright(std::cerr);  // standard output carries the figures
    const auto pair = sealwright.generate_key_pair();
    for (auto _ : state) {
        const std::string token = sealwright.SHA256_public_key_encryption(pair.public_key, kText);
        benchmark::DoNotOptimize(sealwright.SHA256_private_key_decrypt(pair.private_key, token));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RsaOaepEncryptDecrypt);

}  // namespace

BENCHMARK_MAIN();
