// Throughput of the pool reader: small messages sent over loopback TCP are cut
// by brace framing, logged, dispatched and taken from the inbox. The reference
// splits the same bytes at line feeds into the same kind of queue, with no
// framing, logging or socket, so the ratio shows what the reader costs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "host/lx_pool.h"
#include "tests/host/fake_pool.h"

namespace {

constexpr int kBatch = 20000;

std::string batch_bytes() {
  std::string all;
  for (int i = 0; i < kBatch; ++i) {
    all += "{\"id\":" + std::to_string(i) + ",\"method\":\"client.note\",\"params\":[\"x\"]}\n";
  }
  return all;
}

void BM_LineSplitReference(benchmark::State& state) {
  const std::string bytes = batch_bytes();
  std::deque<std::string> queue;
  for (auto _ : state) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
      queue.emplace_back(p, nl - p);
      p = nl + 1;
    }
    while (!queue.empty()) {
      benchmark::DoNotOptimize(queue.front().data());
      queue.pop_front();
    }
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_LineSplitReference)->Unit(benchmark::kMillisecond);

void BM_ReaderCutAndDispatch(benchmark::State& state) {
  // The reader logs every message; send that to /dev/null, but only for printf:
  // the benchmark's own report goes through std::cout, bound to the old stream.
  FILE* saved = stdout;
  stdout = std::fopen("/dev/null", "w");
  FakePool pool;
  if (!pool.ok() || lx_pool_connect("127.0.0.1", pool.port()) != 1 || !pool.accept_conn()) {
    state.SkipWithError("no loopback pool");
    return;
  }
  lx_pool_reader_start();
  const std::string bytes = batch_bytes();
  static char line[kNetBufSize];
  for (auto _ : state) {
    std::thread writer([&] { pool.send_raw(bytes); });
    for (int i = 0; i < kBatch; ++i) {
      if (lx_pool_wait_line(line, sizeof line, -1) != 1) {
        state.SkipWithError("connection lost");
        break;
      }
    }
    writer.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  lx_pool_reader_stop();
  lx_pool_disconnect();
  std::fclose(stdout);
  stdout = saved;
}
BENCHMARK(BM_ReaderCutAndDispatch)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
