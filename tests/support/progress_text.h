// The output of a firmware transfer read apart: the progress line that a
// second thread draws with carriage returns, and the rest of the text.
#ifndef CORVEX_TESTS_SUPPORT_PROGRESS_TEXT_H
#define CORVEX_TESTS_SUPPORT_PROGRESS_TEXT_H

#include <stdlib.h>

#include <string>
#include <vector>

namespace support {

inline const std::string &progress_eraser() {
  static const std::string e = std::string(65, ' ') + "\r";
  return e;
}

// The text without the progress line's drawings ("Upgrading (x%), ...\r"
// and the erasing blanks), with every "duration: Ns" masked as "duration: Ns".
inline std::string without_progress(const std::string &out, std::vector<double> *percents = nullptr) {
  static const std::string head = "Upgrading (";
  std::string s;
  for (size_t i = 0; i < out.size();) {
    if (out.compare(i, progress_eraser().size(), progress_eraser()) == 0) {
      i += progress_eraser().size();
    } else if (out.compare(i, head.size(), head) == 0 && out.find('\r', i) != std::string::npos) {
      if (percents != nullptr) percents->push_back(strtod(out.c_str() + i + head.size(), nullptr));
      i = out.find('\r', i) + 1;
    } else {
      s += out[i++];
    }
  }
  static const std::string dur = "duration: ";
  for (size_t at = s.find(dur); at != std::string::npos; at = s.find(dur, at + 1)) {
    size_t d = at + dur.size();
    size_t e = d;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    if (e > d && e < s.size() && s[e] == 's') s.replace(d, e - d, "N");
  }
  return s;
}

}  // namespace support

#endif
