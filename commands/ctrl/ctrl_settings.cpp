// The controller's simple settings shown back: each show is a table of the
// fields it prints (where the value sits, how it is shown, the text around
// it) walked by one printer, so that a show reads as its rows.
#include <stdio.h>
#include <string.h>

#include "cli/cli_fmt.h"
#include "commands/ctrl/ctrl_cmds.h"

namespace {

// Where a field's value comes from: an answer word or the reply page.
enum field_src : uint8_t { FROM_RESULT0, FROM_RESULT1, FROM_PAGE };
// How it is shown: a word of a list, a decimal number, or a span of minutes.
enum field_show : uint8_t { SHOW_WORD, SHOW_NUMBER, SHOW_MINUTES };

struct word_list {
  const char *const *words;
  uint32_t num;
  const char *other;  // the word of a value past the list
};

struct show_field {
  const char *label;  // printed before the value
  field_src src;
  uint16_t offset;  // in the page
  uint8_t width;    // bytes in the page
  field_show show;
  const word_list *words;
  const char *after;  // printed after the value
};

constexpr const char *off_on_words[] = {"Off", "On"};
constexpr word_list on_when_one = {off_on_words, 2, "Off"};
constexpr word_list off_on_or_na = {off_on_words, 2, "NA"};
constexpr const char *level_words[] = {"fatal", "error", "warn", "print", "info", "debug"};
constexpr word_list log_levels = {level_words, 6, "NA"};
constexpr const char *low_high_words[] = {"low", "high"};
constexpr word_list low_high = {low_high_words, 2, "NA"};
constexpr const char *vdfc_words[] = {"low", "high", "medium"};
constexpr word_list vdfc_modes = {vdfc_words, 3, "NA"};
constexpr const char *policy_words[] = {"confirm", "default"};
constexpr word_list repair_policies = {policy_words, 2, "NA"};

uint64_t field_value(const cli_minor_node *node, const show_field &f) {
  if (f.src == FROM_RESULT0) return node->result0;
  if (f.src == FROM_RESULT1) return node->result1;
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  uint64_t v = 0;
  for (uint32_t i = 0; i < f.width && i < 8; ++i) v |= static_cast<uint64_t>(page[f.offset + i]) << (8 * i);
  return v;
}

template <size_t N>
int print_fields(struct cli_minor_node *node, const show_field (&fields)[N]) {
  if (node == nullptr) return 0;
  for (const show_field &f : fields) {
    uint64_t v = field_value(node, f);
    fputs(f.label, stdout);
    if (f.show == SHOW_WORD) {
      fputs(v < f.words->num ? f.words->words[v] : f.words->other, stdout);
    } else if (f.show == SHOW_NUMBER) {
      printf("%llu", static_cast<unsigned long long>(v));
    } else {
      fmt_minutes(v);
    }
    fputs(f.after, stdout);
  }
  return 0;
}

// clang-format off
constexpr show_field precopy_fields[] = {
    {"Precopy Switch = ", FROM_RESULT0, 0, 0, SHOW_WORD, &on_when_one, "\n"},
};
constexpr show_field copyback_fields[] = {
    {"Copyback Switch = ", FROM_RESULT0, 0, 0, SHOW_WORD, &on_when_one, "\n"},
};
constexpr show_field smart_polling_fields[] = {
    {"Drive smart polling period is ", FROM_RESULT0, 0, 0, SHOW_NUMBER, nullptr, "s.\n"},
};
constexpr show_field dhacfg_fields[] = {
    {"The DHA Switch | ", FROM_RESULT0, 0, 0, SHOW_WORD, &off_on_or_na, "\n"},
};
constexpr show_field loglevel_fields[] = {
    {"The current controller log level is ", FROM_PAGE, 0, 2, SHOW_WORD, &log_levels, "\n"},
};
constexpr show_field tspfreq_fields[] = {
    {"Current Frequency | ", FROM_PAGE, 0, 4, SHOW_WORD, &low_high, "\n"},
    {"Next    Frequency | ", FROM_PAGE, 4, 4, SHOW_WORD, &low_high, "\n"},
};
constexpr show_field vdfc_fields[] = {
    {"Current Mode  | ", FROM_PAGE, 0, 4, SHOW_WORD, &vdfc_modes, "\n"},
    {"Next    Mode  | ", FROM_PAGE, 4, 4, SHOW_WORD, &vdfc_modes, "\n"},
};
constexpr show_field repair_policy_fields[] = {
    {"The current repair policy is ", FROM_RESULT0, 0, 0, SHOW_WORD, &repair_policies, ".\n"},
};
constexpr show_field merge_fields[] = {
    {"Switch  | ", FROM_PAGE, 0, 1, SHOW_WORD, &off_on_or_na, "\n"},
    {"Timeout | ", FROM_PAGE, 8, 4, SHOW_NUMBER, nullptr, " us\n"},
    {"Count   | ", FROM_PAGE, 12, 4, SHOW_NUMBER, nullptr, "\n"},
};
// fmt_minutes ends its own line.
constexpr show_field kickdrive_fields[] = {
    {"Count Reset Period         | ", FROM_PAGE, 0, 1, SHOW_NUMBER, nullptr, " day\n"},
    {"Total Allowed Kicks        | ", FROM_PAGE, 1, 1, SHOW_NUMBER, nullptr, "\n"},
    {"Total Kicked               | ", FROM_PAGE, 2, 1, SHOW_NUMBER, nullptr, "\n"},
    {"Count Reset Remaining Time | ", FROM_PAGE, 0x38, 8, SHOW_MINUTES, nullptr, ""},
};
// clang-format on

}  // namespace

int ctrl_show_precopy_print(struct cli_minor_node *node) { return print_fields(node, precopy_fields); }
int ctrl_show_copyback_print(struct cli_minor_node *node) { return print_fields(node, copyback_fields); }
int ctrl_show_smart_polling_print(struct cli_minor_node *node) {
  return print_fields(node, smart_polling_fields);
}
int ctrl_show_dhacfg_print(struct cli_minor_node *node) { return print_fields(node, dhacfg_fields); }
int ctrl_show_loglevel_print(struct cli_minor_node *node) { return print_fields(node, loglevel_fields); }
int ctrl_show_tspfreq_print(struct cli_minor_node *node) { return print_fields(node, tspfreq_fields); }
int ctrl_show_vdfc_print(struct cli_minor_node *node) { return print_fields(node, vdfc_fields); }
int ctrl_show_repair_policy_print(struct cli_minor_node *node) {
  return print_fields(node, repair_policy_fields);
}
int ctrl_show_merge_print(struct cli_minor_node *node) { return print_fields(node, merge_fields); }
int ctrl_show_kickdrive_print(struct cli_minor_node *node) { return print_fields(node, kickdrive_fields); }

// Settings the controller applies at its next start.
int ctrl_set_restart_notice_print(struct cli_minor_node *) {
  puts("The configuration takes effect after the system is restarted.");
  return 0;
}
int ctrl_set_reboot_notice_print(struct cli_minor_node *) {
  puts("The configuration takes effect after the reboot.");
  return 0;
}
