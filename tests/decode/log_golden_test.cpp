// A large generated AP and IMU log pair with a thousand-line index of every
// awkward kind, decoded into golden flash and ram texts; and the index
// lookup checked against a plain scan of the text from its first line, for
// every key in both lookup modes.
#include <stdio.h>
#include <string.h>

#include <random>

#include "tests/decode/log_gen.h"
#include "tests/decode/log_items_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/golden.h"

using support::capture_stdout;
using support::expect_golden;

namespace {

using GoldenLogTest = LogRunTest;

TEST_F(GoldenLogTest, LargePairWithAThousandLineIndexDecodesAsGolden) {
  loggen::index_text ap = loggen::make_index(11, 1000);
  loggen::index_text imu = loggen::make_index(12, 300);
  loggen::log_pair p = loggen::make_pair_files(13, ap, imu, 2000);
  write_file(path("ap_index.gz"), loggen::make_index_file(ap.text));
  write_file(path("imu_index.gz"), loggen::make_index_file(imu.text));
  write_file(path("ap.bin"), p.ap_bin);
  write_file(path("imu.bin"), p.imu_bin);
  int r = 1;
  std::string out = capture_stdout(
      [&] { r = log_parse_ap_imu_files(run_.get(), path("ap.bin").c_str(), "", path("log.txt").c_str()); });
  ASSERT_EQ(r, 0);
  // The counters, without the run's own paths.
  expect_golden("log_large_stdout.txt", out.substr(out.find(" success log num")));
  expect_golden("log_large_flash.txt", read_file(path("log-flash.txt")));
  expect_golden("log_large_ram.txt", read_file(path("log-ram.txt")));
  EXPECT_TRUE(var_tmp_files().empty());
}

// The lookup the map replaces: the text read from its first line with a
// 1024-byte buffer until a line matches.
bool scan_lookup(const std::string &path, bool oper, uint16_t file_id, uint16_t lookup, std::string *found,
                 uint16_t *printed) {
  FILE *fp = fopen(path.c_str(), "r");
  if (fp == nullptr) return false;
  char line[LOG_INDEX_LINE_SIZE];
  bool hit = false;
  while (!hit && fgets(line, sizeof(line), fp) != nullptr) {
    size_t len = strlen(line);
    if (len == 0 || line[len - 1] != '\n') {
      int c = getc(fp);
      if (c != EOF && c != '\n') {
        while (c != EOF && c != '\n') c = getc(fp);
        continue;  // too long: skipped whole
      }
    }
    uint16_t fid = 0, lnum = 0, num = 0;
    if (log_parse_index_line(line, &fid, &lnum) != 0 || fid != file_id) continue;
    if (oper) {
      hit = strstr(line, "OPER_LOG") != nullptr && log_parse_oper_num(line, &num) == 0 && num == lookup;
    } else {
      hit = lnum == lookup;
    }
    if (hit) {
      *found = line;
      *printed = lnum;
    }
  }
  fclose(fp);
  return hit;
}

TEST_F(GoldenLogTest, MapFindsTheLineTheScanFindsForEveryKey) {
  loggen::index_text idx = loggen::make_index(21, 1000);
  std::string text_path = path("index.txt");
  write_file(text_path, idx.text);
  const log_index_map *map = log_index_map_get(run_.get(), text_path.c_str());
  ASSERT_NE(map, nullptr);
  std::vector<loggen::key> keys = idx.normal;
  keys.insert(keys.end(), idx.oper.begin(), idx.oper.end());
  keys.insert(keys.end(), idx.wide.begin(), idx.wide.end());
  std::mt19937 rng(22);
  for (int i = 0; i < 300; i++) keys.push_back({static_cast<uint16_t>(rng() % 0x80), static_cast<uint16_t>(rng())});
  keys.push_back({0x7f0, 0});  // lines cut by a NUL
  size_t hits = 0;
  for (const loggen::key &k : keys) {
    for (bool oper : {false, true}) {
      std::string want;
      uint16_t want_line = 0;
      bool found = scan_lookup(text_path, oper, k.file_id, k.line, &want, &want_line);
      log_index_entry *e = log_index_map_entry(map, oper, k.file_id, k.line);
      ASSERT_EQ(e != nullptr, found) << k.file_id << ":" << k.line << (oper ? " oper" : "");
      if (!found) continue;
      hits++;
      EXPECT_EQ(e->line, want);
      EXPECT_EQ(e->line_num, want_line);
      EXPECT_EQ(e->name_len, want.find(':'));
    }
  }
  EXPECT_GT(hits, idx.normal.size() / 2);
  // A text rewritten in place is read again.
  write_file(text_path, "new.c:1:2:P(\"new\");\n");
  map = log_index_map_get(run_.get(), text_path.c_str());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(log_index_map_lines(map), 1u);
  ASSERT_NE(log_index_map_entry(map, false, 1, 2), nullptr);
}

}  // namespace
