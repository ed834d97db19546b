#include "decode/log_plan.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

constexpr int MAX_ARGS = 4;

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_length(char c) { return c == 'h' || c == 'l' || c == 'j' || c == 'z' || c == 't' || c == 'q'; }

// Reads a conversion at fmt (just after '%') into step; false when it is
// not an integer, character or pointer conversion. *used is the length of
// the text it covers; conv_text the conversion as the engine reads it.
bool parse_conversion(const char *fmt, log_plan_step *step, size_t *used, char (&conv_text)[32]) {
  size_t i = 0;
  uint8_t flags = 0;
  while (is_flag(fmt[i]) && i < 8) {
    switch (fmt[i]) {
      case '-': flags |= LOG_FLAG_LEFT; break;
      case '+': flags |= LOG_FLAG_PLUS; break;
      case ' ': flags |= LOG_FLAG_SPACE; break;
      case '#': flags |= LOG_FLAG_ALT; break;
      default: flags |= LOG_FLAG_ZERO; break;
    }
    i++;
  }
  size_t digits = 0;
  int width = 0;
  while (is_digit(fmt[i]) && digits < 4) width = width * 10 + (fmt[i++] - '0'), digits++;
  if (is_digit(fmt[i])) return false;
  int precision = -1;
  if (fmt[i] == '.') {
    i++;
    digits = 0;
    precision = 0;
    while (is_digit(fmt[i]) && digits < 4) precision = precision * 10 + (fmt[i++] - '0'), digits++;
    if (is_digit(fmt[i])) return false;
  }
  size_t body_len = i;
  size_t l = 0;
  while (l < 2 && is_length(fmt[i])) step->length[l++] = fmt[i++];
  step->length[l] = '\0';
  char c = fmt[i];
  bool integer = c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o';
  bool character = c == 'c' && l == 0 && precision < 0;
  bool pointer = c == 'p' && l == 0;
  if (!integer && !character && !pointer) return false;
  if (l == 2 && step->length[0] != step->length[1]) return false;
  step->conv = c;
  step->flags = flags;
  step->width = static_cast<uint16_t>(width);
  step->precision = static_cast<int16_t>(precision);
  *used = i + 1;
  step->kind = integer ? LOG_STEP_INT : LOG_STEP_ENGINE;
  // The engine's form: the length "ll" for integers (the value is widened
  // before it is passed).
  return sprintf_s(conv_text, sizeof(conv_text), "%%%.*s%s%c", static_cast<int>(body_len), fmt,
                   integer ? "ll" : "", c) > 0;
}

// The value of a 32-bit argument as printf would read the 64-bit slot of
// the widened value under the conversion's length.
bool wide_length(const char *length) {
  return length[0] == 'l' || length[0] == 'j' || length[0] == 'z' || length[0] == 't' || length[0] == 'q';
}
long long signed_value(const char *length, uint64_t arg) {
  if (wide_length(length)) return static_cast<long long>(arg);
  if (length[0] == 'h' && length[1] == 'h') return static_cast<int8_t>(arg);
  if (length[0] == 'h') return static_cast<int16_t>(arg);
  return static_cast<int32_t>(static_cast<uint32_t>(arg));
}
unsigned long long unsigned_value(const char *length, uint64_t arg) {
  if (wide_length(length)) return arg;
  if (length[0] == 'h' && length[1] == 'h') return static_cast<uint8_t>(arg);
  if (length[0] == 'h') return static_cast<uint16_t>(arg);
  return static_cast<uint32_t>(arg);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// A character or pointer conversion through the engine.
int engine_one(char *dst, size_t size, const char *conv_text, const log_plan_step &s, uint64_t arg) {
  if (s.conv == 'c') return sprintf_s(dst, size, conv_text, static_cast<int>(static_cast<unsigned char>(arg)));
  // The value itself, never what it points at.
  return sprintf_s(dst, size, conv_text, reinterpret_cast<void *>(static_cast<uintptr_t>(arg)));
}
#pragma GCC diagnostic pop

// Two decimal digits of 0..99.
struct digit_pairs {
  char text[200];
  constexpr digit_pairs() : text() {
    for (int i = 0; i < 100; i++) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr digit_pairs kPairs;

// An integer conversion as printf renders it: sign or "0x" prefix, zeros
// up to the precision, then padding to the width (zeros after the prefix
// when '0' is given without '-' and without a precision). -1 when it does
// not fit in room characters; dst has LOG_PLAN_SLACK more.
int int_one(char *dst, size_t room, const log_plan_step &s, uint64_t arg) {
  char digits[48];
  char *end = digits + 24;  // 16 readable bytes after the last digit
  char *p = end;
  char prefix[2];
  size_t prefix_len = 0;
  unsigned long long v;
  if (s.conv == 'd' || s.conv == 'i') {
    long long sv = signed_value(s.length, arg);
    v = sv < 0 ? 0ull - static_cast<unsigned long long>(sv) : static_cast<unsigned long long>(sv);
    if (sv < 0) prefix[prefix_len++] = '-';
    else if (s.flags & LOG_FLAG_PLUS) prefix[prefix_len++] = '+';
    else if (s.flags & LOG_FLAG_SPACE) prefix[prefix_len++] = ' ';
  } else {
    v = unsigned_value(s.length, arg);
  }
  if (s.conv == 'x' || s.conv == 'X') {
    const char *hex = s.conv == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
    for (unsigned long long t = v; t != 0; t >>= 4) *--p = hex[t & 0xF];
    if ((s.flags & LOG_FLAG_ALT) && v != 0) {
      prefix[prefix_len++] = '0';
      prefix[prefix_len++] = s.conv;
    }
  } else if (s.conv == 'o') {
    for (unsigned long long t = v; t != 0; t >>= 3) *--p = static_cast<char>('0' + (t & 7));
  } else {
    unsigned long long t = v;
    while (t >= 100) {
      p -= 2;
      memcpy(p, kPairs.text + 2 * (t % 100), 2);
      t /= 100;
    }
    if (t >= 10) {
      p -= 2;
      memcpy(p, kPairs.text + 2 * t, 2);
    } else if (t > 0) {
      *--p = static_cast<char>('0' + t);
    }
  }
  size_t ndig = static_cast<size_t>(end - p);
  // A value of 0 has the digit 0 unless the precision is 0.
  if (v == 0 && s.precision != 0) *--p = '0', ndig = 1;
  size_t zeros = s.precision > 0 && static_cast<size_t>(s.precision) > ndig ? s.precision - ndig : 0;
  // '#' with 'o': the first digit is a 0.
  if (s.conv == 'o' && (s.flags & LOG_FLAG_ALT) && zeros == 0 && (ndig == 0 || *p != '0')) zeros = 1;
  size_t body = prefix_len + zeros + ndig;
  size_t width = static_cast<size_t>(s.width);
  size_t pad = width > body ? width - body : 0;
  size_t total = body + pad;
  if (total > room) return -1;
  char *o = dst;
  bool left = s.flags & LOG_FLAG_LEFT;
  if (pad > 0 && !left && (s.flags & LOG_FLAG_ZERO) && s.precision < 0) {
    zeros += pad;
    pad = 0;
  }
  if (pad > 0 && !left) memset(o, ' ', pad), o += pad;
  for (size_t i = 0; i < prefix_len; i++) *o++ = prefix[i];
  if (zeros > 0) memset(o, '0', zeros), o += zeros;
  log_copy_pieces(o, p, ndig);
  o += ndig;
  if (pad > 0 && left) memset(o, ' ', pad), o += pad;
  return static_cast<int>(total);
}

}  // namespace

log_plan_ptr log_plan_make(const char *format, const char *head, size_t head_len) {
  std::vector<log_plan_step> steps;
  std::string text(head, head_len);
  bool may_hold_nul = false;
  log_plan_step step{};
  step.lit_off = static_cast<uint16_t>(text.size());
  auto literal = [&](const char *t, size_t len) {
    text.append(t, len);
    step.lit_len = static_cast<uint16_t>(step.lit_len + len);
  };
  int used_args = 0;
  const char *p = format;
  while (*p != '\0') {
    const char *pct = strchr(p, '%');
    literal(p, pct != nullptr ? static_cast<size_t>(pct - p) : strlen(p));
    if (pct == nullptr) break;
    p = pct + 1;
    if (*p == '%') {
      literal("%", 1);
      p++;
      continue;
    }
    size_t used = 0;
    char conv_text[32];
    if (used_args < MAX_ARGS && parse_conversion(p, &step, &used, conv_text)) {
      step.arg = static_cast<uint8_t>(used_args++);
      if (step.conv == 'c') may_hold_nul = true;
      if (step.kind == LOG_STEP_ENGINE) {
        // Kept after a NUL, out of the literals' way.
        text.push_back('\0');
        step.conv_off = static_cast<uint16_t>(text.size());
        text.append(conv_text);
        text.push_back('\0');
      }
      steps.push_back(step);
      step = log_plan_step{};
      step.lit_off = static_cast<uint16_t>(text.size());
      p += used;
      continue;
    }
    // Anything else prints as the text it is, and takes no argument.
    literal("%", 1);
  }
  step.kind = LOG_STEP_TEXT;
  if (step.lit_len > 0) steps.push_back(step);
  text.append(16, '\0');  // room for the copies in pieces
  size_t bytes = sizeof(log_msg_plan) + steps.size() * sizeof(log_plan_step) + text.size();
  void *mem = ::operator new(bytes, std::nothrow);
  if (mem == nullptr) return nullptr;
  auto *plan = new (mem) log_msg_plan{static_cast<uint32_t>(steps.size()), static_cast<uint32_t>(head_len),
                                      static_cast<uint32_t>(text.size()), may_hold_nul};
  auto *dst = reinterpret_cast<log_plan_step *>(plan + 1);
  for (size_t i = 0; i < steps.size(); i++) new (dst + i) log_plan_step(steps[i]);
  memcpy(dst + steps.size(), text.data(), text.size());
  return log_plan_ptr(plan);
}

int log_plan_render(const log_msg_plan &plan, const uint32_t args[4], char *out, size_t size, size_t *len) {
  *len = 0;
  if (size == 0) return -1;
  out[0] = '\0';
  size_t pos = 0;
  size_t room = size - 1;
  const char *text = plan.text();
  const log_plan_step *steps = plan.steps();
  for (uint32_t i = 0; i < plan.nsteps; i++) {
    const log_plan_step &s = steps[i];
    if (s.lit_len > room - pos) return -1;
    log_copy_pieces(out + pos, text + s.lit_off, s.lit_len);
    pos += s.lit_len;
    int n = 0;
    if (s.kind == LOG_STEP_INT) {
      n = int_one(out + pos, room - pos, s, args[s.arg]);
    } else if (s.kind == LOG_STEP_ENGINE) {
      out[pos] = '\0';
      n = engine_one(out + pos, size - pos, text + s.conv_off, s, args[s.arg]);
    }
    if (n < 0) return -1;
    pos += static_cast<size_t>(n);
  }
  out[pos] = '\0';
  *len = pos;
  return 0;
}
