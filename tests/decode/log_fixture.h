// Fixtures of the log reader tests, made by the tests themselves: a scratch
// directory that also serves as the host root (so /var/tmp is inside it),
// index files compressed by python3's gzip, log items and binary files.
#ifndef CORVEX_TESTS_LOG_FIXTURE_H
#define CORVEX_TESTS_LOG_FIXTURE_H

#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "decode/log_index.h"
#include "decode/log_run.h"
#include "lib/host.h"

class LogDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/decode_logs_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    host_ = {dir_.c_str(), nullptr};
    host_set(&host_);
    start_run();
  }
  void TearDown() override {
    log_remove_index_files(run_.get());
    end_run();
    run_.reset();
    host_set(nullptr);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  // A fresh run of the readers, as a command makes one for its run, set up
  // by new_run.
  void start_run() {
    run_ = std::make_unique<log_run>();
    new_run();
  }
  // Run-wide state of the readers a test uses.
  virtual void new_run() {}
  virtual void end_run() {}
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  static void write_file(const std::string &p, const std::string &data) {
    std::ofstream f(p, std::ios::binary);
    f << data;
  }
  static std::string read_file(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // The whole file open on fd, from its start.
  static std::string read_fd(int fd) {
    std::string out;
    char buf[65536];
    off_t at = 0;
    for (ssize_t n; (n = pread(fd, buf, sizeof(buf), at)) > 0; at += n) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  // Names in the scratch /var/tmp (made by the readers).
  std::vector<std::string> var_tmp_files() const {
    std::vector<std::string> names;
    DIR *d = opendir((dir_ + "/var/tmp").c_str());
    if (d == nullptr) return names;
    while (dirent *e = readdir(d)) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    closedir(d);
    return names;
  }
  // Header with version a.b.c.d, then text compressed by python3's gzip;
  // keep bytes of the stream only (cut short when keep is smaller).
  void write_index(const std::string &p, const uint16_t ver[4], const std::string &text,
                   long keep = -1) {
    std::string plain = p + ".plain";
    write_file(plain, text);
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 -c \"import gzip,struct,sys;"
        << "d=gzip.compress(open(sys.argv[1],'rb').read());"
        << "k=int(sys.argv[3]);d=d if k<0 else d[:k];"
        << "open(sys.argv[2],'wb').write(struct.pack('<4H8x',"
        << ver[0] << "," << ver[1] << "," << ver[2] << "," << ver[3] << ")+d)\" '" << plain
        << "' '" << p << "' " << keep;
    ASSERT_EQ(system(cmd.str().c_str()), 0);
    remove(plain.c_str());
  }

  std::string dir_;
  host_ops host_{};
  std::unique_ptr<log_run> run_;
};

#endif
