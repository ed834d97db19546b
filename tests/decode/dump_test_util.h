// Running the dump reader on an image in a scratch directory, with the time
// line in UTC, and glibc-formatted expectations.
#ifndef CORVEX_TESTS_DECODE_DUMP_UTIL_H
#define CORVEX_TESTS_DECODE_DUMP_UTIL_H

#include <stdarg.h>
#include <stdio.h>

#include <string>

#include "decode/dump_file.h"
#include "decode/log_item.h"
#include "tests/support/capture.h"
#include "tests/decode/log_fixture.h"
#include "tests/support/dump_writer.h"

using support::capture_stdout;

inline std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline std::string fmt(const char *format, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  return buf;
}

// Bytes as the reader hex-dumps an unknown module: "%02x " each, a line
// end after every 30th and after the last.
inline std::string hex_lines(const std::string &data) {
  std::string t;
  for (size_t i = 0; i < data.size(); i++) {
    t += fmt("%02x ", static_cast<uint8_t>(data[i]));
    if ((i + 1) % 30 == 0 || i + 1 == data.size()) t += "\n";
  }
  return t;
}

struct DumpRun {
  int result = 1;
  std::string std_out;
  std::string reg, sds, data;  // the three texts
  bool made = false;           // the output files exist
};

class DumpDirTest : public LogDirTest {
 protected:
  void new_run() override { run_->time_zone = {1, 0, 0, 0}; }
  void end_run() override { file_close_all(run_->dump_out_files, 3); }
  std::string out_name(const std::string &type, const std::string &kind) const {
    return path(type + "file-" + kind + ".txt");
  }
  DumpRun run(const std::string &bytes, const std::string &type = "ras") {
    for (const char *k : {"regdump", "sdsdump", "datadump"}) remove(out_name(type, k).c_str());
    write_file(path("dump.bin"), bytes);
    DumpRun r;
    r.std_out = capture_stdout([&] { r.result = dump_decode_to_dir(run_.get(), path("dump.bin").c_str(), dir_.c_str()); });
    FILE *f = fopen(out_name(type, "regdump").c_str(), "rb");
    r.made = f != nullptr;
    if (f != nullptr) fclose(f);
    r.reg = read_file(out_name(type, "regdump"));
    r.sds = read_file(out_name(type, "sdsdump"));
    r.data = read_file(out_name(type, "datadump"));
    return r;
  }
  // The texts after the time line.
  static std::string body(const std::string &text) {
    size_t nl = text.find('\n');
    return nl == std::string::npos ? "" : text.substr(nl + 1);
  }
  std::string listing(const std::string &type = "ras") const {
    return "parse " + path("dump.bin") + " start.\nout file1:" + out_name(type, "regdump") +
           "\nout file2:" + out_name(type, "sdsdump") + "\nout file3:" + out_name(type, "datadump") +
           "\n";
  }
};

// 1700000000123 ms in UTC.
constexpr char TIME_LINE[] = "[2023-11-14 22:13:20.123][1700000000123]\n";

#endif
