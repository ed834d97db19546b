// The progress thread with standard output sent to a pipe: redraws on set,
// dots on time-outs, stop right after start, the erased line at the end.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_progress.h"

namespace {

const std::string ERASED(65, ' ');

std::string line(const char *percent, int dots) {
  return "Upgrading (" + std::string(percent) + "%), Please wait and do not stop the process " +
         std::string(dots, '.');
}

// Standard output goes into a pipe that a reader thread drains.
class PipeOut {
 public:
  PipeOut() {
    fflush(stdout);
    if (pipe(fds_) != 0) return;
    saved_ = dup(STDOUT_FILENO);
    dup2(fds_[1], STDOUT_FILENO);
    close(fds_[1]);
    reader_ = std::thread([this] {
      char buf[512];
      ssize_t n;
      while ((n = read(fds_[0], buf, sizeof(buf))) > 0) {
        std::lock_guard<std::mutex> g(m_);
        text_.append(buf, static_cast<size_t>(n));
      }
    });
  }
  // Restores standard output and answers everything written.
  std::string finish() {
    fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    reader_.join();
    close(fds_[0]);
    return text_;
  }
  std::string now() {
    std::lock_guard<std::mutex> g(m_);
    return text_;
  }
  // Waits until n progress lines have arrived (false after 10 s).
  bool wait_lines(size_t n) {
    for (int i = 0; i < 1000; i++) {
      if (progress_lines(now()).size() >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  static std::vector<std::string> pieces(const std::string &out) {
    std::vector<std::string> v;
    size_t start = 0;
    for (size_t i = 0; i < out.size(); i++) {
      if (out[i] == '\r') {
        v.push_back(out.substr(start, i - start));
        start = i + 1;
      }
    }
    if (start < out.size()) v.push_back(out.substr(start) + "<unterminated>");
    return v;
  }
  static std::vector<std::string> progress_lines(const std::string &out) {
    std::vector<std::string> v;
    for (const std::string &p : pieces(out)) {
      if (p != ERASED) v.push_back(p);
    }
    return v;
  }

 private:
  int fds_[2] = {-1, -1};
  int saved_ = -1;
  std::thread reader_;
  std::mutex m_;
  std::string text_;
};

// Every line is erased before it is drawn and the last piece is the eraser.
void expect_framing(const std::string &out) {
  std::vector<std::string> p = PipeOut::pieces(out);
  ASSERT_FALSE(p.empty());
  ASSERT_EQ(p.size() % 2, 1u) << out;
  for (size_t i = 0; i < p.size(); i += 2) EXPECT_EQ(p[i], ERASED) << i;
}

TEST(Progress, StopRightAfterStartDrawsOnceAndErases) {
  ASSERT_EQ(progress_set(0.0), 0);  // before a start only the value is kept
  for (int i = 0; i < 100; i++) {
    PipeOut out;
    ASSERT_EQ(progress_start(), 0);
    progress_stop();
    std::string text = out.finish();
    ASSERT_EQ(text, ERASED + "\r" + line("0.00", 0) + "\r" + ERASED + "\r") << "run " << i;
  }
}

TEST(Progress, SetRedrawsAtOnceWithoutDots) {
  PipeOut out;
  ASSERT_EQ(progress_start(), 0);
  ASSERT_EQ(progress_set(0.5), 0);
  ASSERT_TRUE(out.wait_lines(1));
  ASSERT_EQ(progress_set(0.123456), 0);
  ASSERT_TRUE(out.wait_lines(2));
  progress_stop();
  std::string text = out.finish();
  expect_framing(text);
  std::vector<std::string> lines = PipeOut::progress_lines(text);
  // The stop redraws once more unless it met the thread before it went back
  // to waiting; then the thread ends at once.
  ASSERT_TRUE(lines.size() == 2u || lines.size() == 3u) << text;
  EXPECT_EQ(lines[0], line("50.00", 0));
  EXPECT_EQ(lines[1], line("12.35", 0));
  if (lines.size() == 3u) {
    EXPECT_EQ(lines[2], line("12.35", 0));
  }
}

TEST(Progress, DotsGrowWhileNothingChangesAndRestartAfterASet) {
  ASSERT_EQ(progress_set(0.25), 0);
  PipeOut out;
  ASSERT_EQ(progress_start(), 0);
  ASSERT_TRUE(out.wait_lines(2));  // two time-outs, about two seconds
  ASSERT_EQ(progress_set(1.0), 0);
  ASSERT_TRUE(out.wait_lines(4));  // the set's redraw, then one time-out
  progress_stop();
  std::string text = out.finish();
  expect_framing(text);
  std::vector<std::string> lines = PipeOut::progress_lines(text);
  ASSERT_TRUE(lines.size() == 4u || lines.size() == 5u) << text;
  EXPECT_EQ(lines[0], line("25.00", 1));
  EXPECT_EQ(lines[1], line("25.00", 2));
  EXPECT_EQ(lines[2], line("100.00", 0));
  EXPECT_EQ(lines[3], line("100.00", 1));
  if (lines.size() == 5u) {
    EXPECT_EQ(lines[4], line("100.00", 0));  // the stop's redraw
  }
}

TEST(Progress, SetFromFileAndRefusals) {
  FILE *fp = tmpfile();
  ASSERT_NE(fp, nullptr);
  ASSERT_EQ(fseek(fp, 300, SEEK_SET), 0);
  ASSERT_EQ(progress_set(0.0), 0);
  EXPECT_EQ(progress_set_from_file(fp, 0), -22);  // nothing changes
  EXPECT_EQ(progress_set_from_file(nullptr, 1200), -22);
  {
    PipeOut out;
    ASSERT_EQ(progress_start(), 0);
    EXPECT_EQ(progress_start(), EBUSY);  // one transfer at a time
    progress_stop();
    EXPECT_EQ(PipeOut::progress_lines(out.finish()), std::vector<std::string>{line("0.00", 0)});
  }
  EXPECT_EQ(progress_set_from_file(fp, 1200), 0);
  {
    PipeOut out;
    ASSERT_EQ(progress_start(), 0);
    progress_stop();
    progress_stop();  // a second stop does nothing
    EXPECT_EQ(PipeOut::progress_lines(out.finish()), std::vector<std::string>{line("25.00", 0)});
  }
  fclose(fp);
}

// Sets from the command's thread while the display thread draws.
TEST(Progress, ManySetsWhileDrawing) {
  PipeOut out;
  ASSERT_EQ(progress_start(), 0);
  for (int i = 0; i <= 1000; i++) ASSERT_EQ(progress_set(i / 1000.0), 0);
  ASSERT_TRUE(out.wait_lines(1));
  progress_stop();
  std::string text = out.finish();
  expect_framing(text);
  std::vector<std::string> lines = PipeOut::progress_lines(text);
  ASSERT_FALSE(lines.empty());
  // A stop that meets the thread in the middle of a redraw ends it without
  // another one, so the last line may show any value set so far; what holds
  // is that every line shows a value that was set, in the order set.
  const std::string head = "Upgrading (";
  const std::string tail = "%), Please wait and do not stop the process ";
  double last = -1.0;
  for (const std::string &l : lines) {
    ASSERT_EQ(l.compare(0, head.size(), head), 0) << l;
    size_t end = l.find(tail);
    ASSERT_NE(end, std::string::npos) << l;
    EXPECT_EQ(l.substr(end + tail.size()).find_first_not_of('.'), std::string::npos) << l;
    double v = std::stod(l.substr(head.size(), end - head.size()));
    EXPECT_GE(v, last) << l;
    EXPECT_LE(v, 100.0) << l;
    last = v;
  }
}

}  // namespace
