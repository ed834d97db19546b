// cx show fw_version and cx show inactivefw: versions and build times of the
// firmware components, active in both regions or loaded and not yet active.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/adm_cmd.h"

namespace {

constexpr uint32_t kFwComponents = 10;

constexpr char fw_component_names[kFwComponents][12] = {"l0fw",   "l1fw",      "imudict", "boot",   "cfgfile",
                                                        "qxlane", "microcode", "apfw",    "apdict", "optionrom"};

struct fw_version_entry {
  char version[16];
  char time[20];
};
static_assert(sizeof(fw_version_entry) == 36, "version entry layout");

// Reply of the active versions: region "m", then region "s".
struct corvcli_version_query {
  fw_version_entry entries[2 * kFwComponents];
};
static_assert(sizeof(corvcli_version_query) == 720, "version reply layout");

// Reply of the loaded versions; loaded 0: the loaded firmware is active.
struct corvcli_load_version_query {
  fw_version_entry entries[kFwComponents];
  uint32_t loaded;
};
static_assert(offsetof(corvcli_load_version_query, loaded) == 360, "loaded version reply layout");

void print_region(const fw_version_entry *entries, char region) {
  puts("fw_name         region          version        time");
  for (uint32_t i = 0; i < kFwComponents; ++i) {
    printf("%-16s%c               %-15s%s\n", fw_component_names[i], region,
           fmt_shown_or_na(entries[i].version, sizeof(entries[i].version)).s,
           fmt_shown_or_na(entries[i].time, sizeof(entries[i].time)).s);
  }
}

}  // namespace

int ctrl_show_fw_version_print(struct cli_minor_node *node) {
  const auto *reply = static_cast<const corvcli_version_query *>(node != nullptr ? node->data : nullptr);
  if (reply == nullptr) {
    diag(0, "corvcli_version_query is NULL\n");
    return RES_FAIL;
  }
  out_print_rule("=", OUT_RULE_WIDTH);
  print_region(reply->entries, 'm');
  out_print_rule("=", OUT_RULE_WIDTH);
  print_region(reply->entries + kFwComponents, 's');
  out_print_rule("=", OUT_RULE_WIDTH);
  return 0;
}

int ctrl_show_inactivefw_print(struct cli_minor_node *node) {
  const auto *reply = static_cast<const corvcli_load_version_query *>(node != nullptr ? node->data : nullptr);
  if (reply == nullptr) {
    diag(0, "corvcli_load_version_query is NULL\n");
    return CLI_ERR_OS;
  }
  bool active = reply->loaded == 0;
  if (active) puts("The loaded firmware has been activated.");
  out_print_rule("=", OUT_RULE_WIDTH);
  puts("fw_name         version        time");
  for (uint32_t i = 0; i < kFwComponents; ++i) {
    const fw_version_entry &e = reply->entries[i];
    // Once active, whatever the entries still hold is no longer loaded firmware.
    printf("%-16s%-15s%s\n", fw_component_names[i], active ? "NA" : fmt_shown_or_na(e.version, sizeof(e.version)).s,
           active ? "NA" : fmt_shown_or_na(e.time, sizeof(e.time)).s);
  }
  out_print_rule("=", OUT_RULE_WIDTH);
  return 0;
}
