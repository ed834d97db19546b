// Throughput of the CRC-32 over firmware-image sized buffers, and of the
// path and capacity parsers that every command run goes through.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cli/cli_objpath.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"

static void BM_Crc32(benchmark::State &state) {
  std::vector<uint8_t> buf(static_cast<size_t>(state.range(0)));
  // Fills the buffer with the low byte of i * 131, so the input is not all zeros.
  for (size_t i = 0; i < buf.size(); i++) buf[i] = static_cast<uint8_t>(i * 131u);
  uint32_t crc = 0;
  for (auto _ : state) {
    util_crc32(buf.data(), static_cast<uint32_t>(buf.size()), &crc);
    benchmark::DoNotOptimize(crc);
  }
  // Bytes per run are iterations times the buffer length: 1000 iterations over 4096 bytes give
  // 4,096,000.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
// Runs once on a 4 KiB buffer and once on 1 << 20 = 1,048,576 bytes.
BENCHMARK(BM_Crc32)->Arg(4096)->Arg(1 << 20);

static void BM_ObjpathList(benchmark::State &state) {
  cli_type_node nodes[CLI_TYPE_NUM] = {};
  cli_root root{};
  // Points every type slot of the root at a zeroed node, so the parse has a node for each type.
  for (uint32_t i = 0; i < CLI_TYPE_NUM; i++) root.types[i] = &nodes[i];
  // The path mixes single indexes with ranges, 5-7 and 100-300.
  for (auto _ : state) benchmark::DoNotOptimize(objpath_parse(&root, "c0:vd1,3,5-7,100-300"));
}
BENCHMARK(BM_ObjpathList);

static void BM_Capacity(benchmark::State &state) {
  std::string v = "1.5TB";
  cli_param row{};
  row.value = v.data();
  uint8_t block[8];
  // block takes the parsed capacity. Its 8 bytes are passed on each iteration.
  for (auto _ : state) benchmark::DoNotOptimize(param_parse_capacity(&row, block));
}
BENCHMARK(BM_Capacity);
