// The commands of corvexsim, shared by the program and the tests, which
// run them in their own process.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include <json-c/json.h>

#include "sim/fw_array.h"
#include "sim/fw_vd.h"
#include "sim/sim_fw.h"
#include "sim/sim.h"

namespace {

// Prints the command summary and returns 2, the status of every malformed command; 0 means success
// and 1 means a failed action.
int usage(void) {
  fprintf(stderr,
          "usage: corvexsim create ROOT [default|drive_edges|smart|empty|single|nohost|many]\n"
          "       corvexsim sync ROOT\n"
          "       corvexsim drives ROOT CTRL COUNT\n"
          "       corvexsim rg ROOT CTRL ID KEY=VALUE...\n"
          "       corvexsim clock ROOT SECONDS\n"
          "       corvexsim reboot ROOT\n"
          "       corvexsim fault ROOT CODE|any status=N|errno=NAME|reply=over_need|reply=beyond_page|\n"
          "                 reply=unplug|delay=MS [once] [after=N]\n"
          "       corvexsim clear-faults ROOT\n"
          "       corvexsim journal ROOT [clear]\n"
          "       corvexsim set ROOT PATH VALUE    (PATH: controllers.0.status.fault_state, disks.0, ...)\n"
          "       corvexsim unset ROOT PATH\n"
          "       corvexsim vd ROOT CTRL ID [KEY=VALUE...]\n"
          "       corvexsim fill ROOT CTRL vds|rgs|fncfg|boot|hspslot|pinned COUNT\n"
          "       corvexsim install ROOT CTRL dump FILE [flash|ram] | log DIR | nandlog FILE\n");
  return 2;
}

// Accepts only a whole signed number. A null or empty string, trailing text, or a value outside
// long long gives false and leaves *out untouched.
bool parse_int(const char *s, int64_t *out) {
  if (s == nullptr || *s == '\0') return false;
  char *end = nullptr;
  errno = 0;
  // Base 0 honours prefixes: "0x1f" reads as 31 and "010" as 8.
  long long v = strtoll(s, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

// Returns 0 with the value for one of the eight listed names, or else for a plain number, so
// "EBUSY" and "16" both work; returns -1 when neither matches.
int errno_by_name(const char *s, int64_t *out) {
  static const struct {
    const char *name;
    int value;
  } names[] = {{"ETIMEDOUT", ETIMEDOUT}, {"ETIME", ETIME}, {"EBUSY", EBUSY}, {"ENOMEM", ENOMEM},
               {"EIO", EIO},             {"EFAULT", EFAULT}, {"EINVAL", EINVAL}, {"ENODEV", ENODEV}};
  for (const auto &n : names) {
    if (strcmp(n.name, s) == 0) {
      *out = n.value;
      return 0;
    }
  }
  return parse_int(s, out) ? 0 : -1;
}

// argv starts after the root: CODE, then the KIND=VALUE fault, then "once" and "after=N" in any
// order.
int cmd_fault(const char *root, int argc, char **argv) {
  if (argc < 2) return usage();
  int64_t code = -1;
  // "any" keeps code at -1, and that -1 is what sim_add_fault_after receives.
  if (strcmp(argv[0], "any") != 0 && !parse_int(argv[0], &code)) return usage();
  const char *conv_text = argv[1];
  const char *eq = strchr(conv_text, '=');
  if (eq == nullptr) return usage();
  // The kind is the text up to the first '=': "reply=unplug" gives kind "reply" and value
  // "unplug".
  std::string kind(conv_text, eq - conv_text);
  const char *val = eq + 1;
  bool once = false;
  int64_t after = 0;
  // Each later word must be "once" or a non-negative "after=N", or the command fails with usage; a
  // later after= replaces an earlier one.
  for (int i = 2; i < argc; ++i) {
    if (strcmp(argv[i], "once") == 0) once = true;
    else if (strncmp(argv[i], "after=", 6) != 0 || !parse_int(argv[i] + 6, &after) || after < 0) return usage();
  }
  // v holds the number for status, errno and delay; what is set only for reply, whose value must
  // be one of three fixed words.
  int64_t v = 0;
  const char *what = nullptr;
  if (kind == "status") {
    if (!parse_int(val, &v)) return usage();
  } else if (kind == "errno") {
    if (errno_by_name(val, &v) != 0) return usage();
  } else if (kind == "delay") {
    // Delay is limited to 0 through 60000 milliseconds.
    if (!parse_int(val, &v) || v < 0 || v > 60000) return usage();
  } else if (kind == "reply") {
    if (strcmp(val, "over_need") != 0 && strcmp(val, "beyond_page") != 0 && strcmp(val, "unplug") != 0)
      return usage();
    what = val;
  } else {
    return usage();
  }
  return sim_add_fault_after(root, static_cast<int>(code), kind.c_str(), v, what, once, after) == 0 ? 0 : 1;
}

// With clear, the journal is emptied through sim_journal_clear; otherwise its file is copied to
// standard output.
int cmd_journal(const char *root, bool clear) {
  if (clear) return sim_journal_clear(root) == 0 ? 0 : 1;
  std::string p = std::string(root) + "/" + SIM_JOURNAL_FILE;
  FILE *f = fopen(p.c_str(), "r");
  if (f == nullptr) {
    fprintf(stderr, "corvexsim: no journal in %s\n", root);
    return 1;
  }
  char line[16384];
  while (fgets(line, sizeof(line), f) != nullptr) fputs(line, stdout);
  fclose(f);
  return 0;
}

// Runs edit on the held state of root and saves what it changed: 0, or 1
// (with "cannot <what>" on standard error when the edit or the save fails
// and what is given).
template <class Edit>
int edit_state(const char *root, const char *what, Edit edit) {
  // The hold is taken before the state is read and kept until return, so both the edit and the
  // save happen under it.
  sim_hold hold(root);
  // If the hold or the state cannot be had, the result is 1 with no message, even when what is
  // given.
  json_object *st = hold.ok() ? sim_run_state() : nullptr;
  if (st == nullptr) return 1;
  int ret = edit(st);
  // The change is marked before the save; an edit that fails leaves nothing saved.
  if (ret == 0) {
    sim_run_changed();
    ret = sim_run_save();
  }
  if (ret != 0 && what != nullptr) fprintf(stderr, "corvexsim: cannot %s\n", what);
  return ret == 0 ? 0 : 1;
}

// Fields of one RAID group, for records a created group never has.
int cmd_rg(const char *root, int argc, char **argv) {
  // argv starts after the root: CTRL, ID, then at least one KEY=VALUE.
  int64_t c = 0, id = 0;
  if (argc < 3 || !parse_int(argv[0], &c) || !parse_int(argv[1], &id)) return usage();
  return edit_state(root, "set the RAID group", [&](json_object *st) {
    int ret = 0;
    // Pairs are applied in order and the first failure stops the rest. A word with no '=' counts
    // as a failure, so the whole edit is dropped.
    for (int i = 2; i < argc && ret == 0; ++i) {
      const char *eq = strchr(argv[i], '=');
      std::string key = eq != nullptr ? std::string(argv[i], eq - argv[i]) : std::string();
      ret = eq != nullptr ? sim_rg_set(st, static_cast<int>(c), static_cast<int>(id), key.c_str(), eq + 1) : -1;
    }
    return ret;
  });
}

// Fields of one virtual drive, for values a created drive never has.
int cmd_vd(const char *root, int argc, char **argv) {
  int64_t c = 0, id = 0;
  if (argc < 2 || !parse_int(argv[0], &c) || !parse_int(argv[1], &id)) return usage();
  return edit_state(root, "set the virtual drive", [&](json_object *st) {
    // Called once with no key or value before any pair. It is the only call when no pair is given,
    // since only CTRL and ID are required.
    int ret = sim_vd_set(st, static_cast<int>(c), static_cast<int>(id), nullptr, nullptr);
    for (int i = 2; i < argc && ret == 0; ++i) {
      const char *eq = strchr(argv[i], '=');
      // A word without '=' ends the edit with -1, so none of the earlier pairs are saved.
      if (eq == nullptr) return -1;
      std::string key(argv[i], eq - argv[i]);
      ret = sim_vd_set(st, static_cast<int>(c), static_cast<int>(id), key.c_str(), eq + 1);
    }
    return ret;
  });
}

// A long list of generated entries.
int cmd_fill(const char *root, int argc, char **argv) {
  int64_t c = 0, n = 0;
  // Requires exactly CTRL, the list word and COUNT. The upper bound keeps COUNT within int for the
  // cast, and sim_fill_list applies its own lower limit.
  if (argc != 3 || !parse_int(argv[0], &c) || !parse_int(argv[2], &n) || n < 0 || n > 0x7fffffff) return usage();
  return edit_state(root, "fill the list", [&](json_object *st) {
    return sim_fill_list(st, static_cast<int>(c), argv[1], static_cast<int>(n));
  });
}

}  // namespace

// One corvexsim command: argv[1] the command, argv[2] the root.
int sim_control(int argc, char **argv) {
  // Every command needs at least a command word and a root.
  if (argc < 3) return usage();
  const char *cmd = argv[1];
  const char *root = argv[2];
  // Without a profile word, the "default" profile is created.
  if (strcmp(cmd, "create") == 0) return sim_root_create(root, argc > 3 ? argv[3] : "default") == 0 ? 0 : 1;
  if (strcmp(cmd, "sync") == 0) return sim_sync_host(root) == 0 ? 0 : 1;
  if (strcmp(cmd, "reboot") == 0) return sim_reboot(root) == 0 ? 0 : 1;
  if (strcmp(cmd, "clear-faults") == 0) return sim_clear_faults(root) == 0 ? 0 : 1;
  // Only the word "clear" empties the journal; any other fourth argument just prints it.
  if (strcmp(cmd, "journal") == 0) return cmd_journal(root, argc > 3 && strcmp(argv[3], "clear") == 0);
  // set needs exactly PATH and VALUE; a wrong count fails with 1 rather than the usage text.
  if (strcmp(cmd, "set") == 0) return argc == 5 && sim_set_value(root, argv[3], argv[4]) == 0 ? 0 : 1;
  // unset passes a null value to the same call that set uses.
  if (strcmp(cmd, "unset") == 0) return argc == 4 && sim_set_value(root, argv[3], nullptr) == 0 ? 0 : 1;
  if (strcmp(cmd, "fault") == 0) return cmd_fault(root, argc - 3, argv + 3);
  if (strcmp(cmd, "rg") == 0) return cmd_rg(root, argc - 3, argv + 3);
  if (strcmp(cmd, "clock") == 0) {
    int64_t s = 0;
    // SECONDS goes through parse_int, so a signed or hexadecimal number is accepted.
    if (argc < 4 || !parse_int(argv[3], &s)) return usage();
    return sim_advance_clock(root, s) == 0 ? 0 : 1;
  }
  if (strcmp(cmd, "drives") == 0) {
    int64_t c = 0, n = 0;
    if (argc < 5 || !parse_int(argv[3], &c) || !parse_int(argv[4], &n)) return usage();
    // A null what means a failed drive change prints no message.
    return edit_state(root, nullptr, [&](json_object *st) {
      return sim_set_drives(st, static_cast<int>(c), static_cast<int>(n));
    });
  }
  if (strcmp(cmd, "vd") == 0) return cmd_vd(root, argc - 3, argv + 3);
  if (strcmp(cmd, "fill") == 0) return cmd_fill(root, argc - 3, argv + 3);
  if (strcmp(cmd, "install") == 0) {
    int64_t c = 0;
    if (argc < 6 || !parse_int(argv[3], &c)) return usage();
    // The arguments are CTRL, the kind (dump, log or nandlog), its FILE or DIR, and an optional
    // flash or ram for dump. That optional word is passed ahead of the file path.
    if (sim_install_files(root, static_cast<int>(c), argv[4], argc > 6 ? argv[6] : nullptr, argv[5]) != 0) {
      fprintf(stderr, "corvexsim: cannot install %s from %s\n", argv[4], argv[5]);
      return 1;
    }
    return 0;
  }
  // Any unknown command word prints the usage.
  return usage();
}
