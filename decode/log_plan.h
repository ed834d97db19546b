// A log message read once into a plan: the literal text between its
// conversions and each conversion taken apart, so that an item's line is
// rendered without reading the format again. The plan renders exactly
// what reading the format with the item's arguments renders.
//
// A plan is one block of memory (its head, its steps, then its texts), so
// that an item touches few cache lines of the index it is looked up in.
#ifndef CORVEX_DECODE_LOG_PLAN_H
#define CORVEX_DECODE_LOG_PLAN_H

#include <stddef.h>
#include <stdint.h>

#include <memory>

#define LOG_PLAN_SLACK 32

// Copies n bytes in pieces of 16: both sides must have room for n rounded
// up to 16 (short copies without a call per piece of text).
inline void log_copy_pieces(char *dst, const char *src, size_t n) {
  for (size_t i = 0; i < n; i += 16) __builtin_memcpy(dst + i, src + i, 16);
}

enum log_step_kind : uint8_t {
  LOG_STEP_TEXT = 0,    // the literal only
  LOG_STEP_INT = 1,     // an integer conversion rendered here
  LOG_STEP_ENGINE = 2,  // a character or pointer conversion rendered by the engine
};

enum log_step_flag : uint8_t {
  LOG_FLAG_LEFT = 1,
  LOG_FLAG_PLUS = 2,
  LOG_FLAG_SPACE = 4,
  LOG_FLAG_ALT = 8,
  LOG_FLAG_ZERO = 16,
};

struct log_plan_step {
  uint16_t lit_off;   // literal before the conversion, in the plan's text
  uint16_t lit_len;
  uint16_t conv_off;  // engine conversions: the conversion as the engine reads it
  uint16_t width;
  int16_t precision;  // -1 when none
  log_step_kind kind;
  uint8_t arg;  // the argument it takes
  uint8_t flags;
  char conv;  // d i u x X o c p
  char length[3];
};

struct log_msg_plan {
  uint32_t nsteps;
  uint32_t head_len;  // a text written before the item's line number
  uint32_t text_len;  // of all texts, with 16 NULs after them
  bool may_hold_nul;  // a %c may render a NUL
  const log_plan_step *steps() const { return reinterpret_cast<const log_plan_step *>(this + 1); }
  const char *text() const { return reinterpret_cast<const char *>(steps() + nsteps); }
  const char *head() const { return text(); }  // at the start of the texts
};

struct log_plan_free {
  void operator()(log_msg_plan *p) const { ::operator delete(p); }
};
using log_plan_ptr = std::unique_ptr<log_msg_plan, log_plan_free>;

// Reads an unescaped message into a plan; head (head_len characters) is
// kept with it. NULL when memory cannot be had.
log_plan_ptr log_plan_make(const char *format, const char *head, size_t head_len);
// Renders a plan with an item's arguments into out: 0, or -1 when the text
// does not fit in size - 1 characters (out then holds no useful text).
// *len is the length of the text. Copies run in pieces of 16 bytes: out
// must have LOG_PLAN_SLACK bytes of room beyond size.
int log_plan_render(const log_msg_plan &plan, const uint32_t args[4], char *out, size_t size, size_t *len);

#endif
