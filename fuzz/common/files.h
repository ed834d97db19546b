// Files a fuzz target writes for the readers it drives: whole files and the
// gzip stream the firmware build writes for its index files.
#ifndef CORVEX_FUZZ_FILES_H
#define CORVEX_FUZZ_FILES_H

#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <string>
#include <vector>

inline bool fuzz_write_file(const std::string &path, const void *data, size_t len) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  bool ok = len == 0 || fwrite(data, 1, len, fp) == len;
  return fclose(fp) == 0 && ok;
}

// gzip (RFC 1952) of text; empty when zlib fails.
inline std::vector<uint8_t> fuzz_gzip(const std::string &text) {
  std::vector<uint8_t> out(compressBound(text.size()) + 64);
  z_stream zs = {};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 9 + 16, 1, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int r = deflate(&zs, Z_FINISH);
  out.resize(r == Z_STREAM_END ? zs.total_out : 0);
  deflateEnd(&zs);
  return out;
}

#endif
