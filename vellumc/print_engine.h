// Formatted-output engine shared by the narrow and wide entry points.
// Private to vellumc: the tool includes vellumc/vellumc.h only.
#ifndef VELLUMC_PRINT_ENGINE_H
#define VELLUMC_PRINT_ENGINE_H

#include "vellumc/vellumc.h"

// Output of one call: elements still free and the next element to write.
// The engine takes one from count before each element it stores; a count
// below zero means the text did not fit.
template <class C>
struct basic_print_stream {
  int32_t count;
  C *pos;
};
using print_stream = basic_print_stream<char>;
using wprint_stream = basic_print_stream<wchar_t>;

// Characters written (terminator not counted) or -1; -1 with
// stream->count below zero means the output was full.
int print_core(print_stream *stream, const char *format, va_list args);
int wprint_core(wprint_stream *stream, const wchar_t *format, va_list args);

// One floating-point conversion into buffer (size elements) through the C
// library; returns its result.
int print_float(char *buffer, size_t size, const char *conv_text, ...);

// Run the engine into dest and terminate. Returns the length, -2 when the
// text did not fit (dest holds its first dest_size - 1 elements) or -1 for
// any other failure (dest holds the empty string). dest_size must be 1 to
// the routine's limit.
int vsnprintf_core(char *dest, size_t dest_size, const char *format, va_list args);
int vswprintf_core(wchar_t *dest, size_t dest_size, const wchar_t *format, va_list args);

#endif
