// cx show error and cx show repair_process: the controller's fault state with
// repair advice, and the progress of a running repair.
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/cmd_table.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/ctrl/ctrl_status.h"
#include "lib/lib_param.h"
#include "vellumc/vellumc.h"

namespace {

// Prints the repair steps for one fault state; the node supplies the tool name and the controller
// id used in the printed commands.
typedef void (*ctrl_advice_fn)(const cli_minor_node *node);

// Maps a fault_state code to its description and its advice; each description ends in a space
// because the advice output follows it on the same line.
struct ctrl_fault_row {
  uint64_t code;
  const char *desc;
  ctrl_advice_fn advice;
};

// For controller 0 the step reads "<tool> c0 start repair type=writehole", with the id taken from
// the node's controller path.
void advise_write_hole(const cli_minor_node *node) {
  const char *tool = cmd_tool_name(node);
  unsigned id = cmd_path_id(node, CLI_TYPE_CTRL);
  puts("Run the following command to repair the controller:");
  printf("    1.\"%s c%u start repair type=writehole\"\n", tool, id);
  puts("      [Warning] This operation will clear write hole data, which may cause data inconsistency.");
}

void advise_pinned_cache(const cli_minor_node *node) {
  const char *tool = cmd_tool_name(node);
  unsigned id = cmd_path_id(node, CLI_TYPE_CTRL);
  puts("Run the following command to repair the controller:");
  printf("    1.\"%s c%u show pinnedcache\"\n", tool, id);
  printf("    2.\"%s c%u start repair type=pinnedcache vdid=x\"\n", tool, id);
  puts("      [Warning] This operation will delete pinned cache data, which cannot be recovered.");
}

void advise_crippled(const cli_minor_node *) { puts("Try to replace the controller."); }

// Offers two alternative repairs, restore or drop, each followed by its warning.
void advise_recoverable(const cli_minor_node *node) {
  const char *tool = cmd_tool_name(node);
  unsigned id = cmd_path_id(node, CLI_TYPE_CTRL);
  puts("Run one of the following commands to repair the controller:");
  printf("    1.\"%s c%u start repair type=restore\"\n", tool, id);
  printf("      [Warning] This operation will restore related data. ");
  puts("Data inconsistency may occur after the restoration.");
  printf("    2.\"%s c%u start repair type=drop\"\n", tool, id);
  puts("      [Warning] This operation will discard all drop data.");
}

void advise_ctrl_error(const cli_minor_node *node) {
  puts("Run the following command to repair the controller:");
  printf("    1.\"%s c%u start repair type=drop\"\n", cmd_tool_name(node), cmd_path_id(node, CLI_TYPE_CTRL));
  puts("      [Warning] This operation may discard some user data.");
}

void advise_version_changed(const cli_minor_node *) { puts("Try to reboot or power cycling."); }

// Searched by ctrl_show_error_print; because that search never stops early, if two rows shared a
// code the later row would win.
constexpr ctrl_fault_row ctrl_fault_table[] = {
    {CTRL_FAULT_WRITE_HOLE, "A write hole exists in the controller. ", advise_write_hole},
    {CTRL_FAULT_PINNED_CACHE, "Pinned cache exists in the virtual drive. ", advise_pinned_cache},
    {CTRL_FAULT_CRIPPLED, "The controller is crippled. ", advise_crippled},
    {CTRL_FAULT_RECOVERABLE, "The current controller has recoverable data. ", advise_recoverable},
    {CTRL_FAULT_CTRL_ERROR, "Controller error. ", advise_ctrl_error},
    {CTRL_FAULT_VERSION_CHANGED, "The controller version has been changed. ", advise_version_changed},
};

// The position of each name is its bit number in the matching error word: "TSP error" is bit 0 of
// hw_err and "SAS controller error" is bit 10.
constexpr const char *hw_err_names[] = {"TSP error",      "NAC error",     "FirmWare error", "IMU error",
                                        "Backup failed",  "Soc Fatal",     "DDR Mbit error", "SRAM error",
                                        "DDRC error",     "RDE error",     "SAS controller error"};
constexpr const char *clk_err_names[] = {"PCIe EP reference clock error", "PCIe RP reference clock error",
                                         "SAS Port reference clock error"};
constexpr const char *power_err_names[] = {"Power chip error", "Output voltage of the internal power chip too high",
                                           "Output voltage of the internal power chip too low"};
constexpr const char *capacity_err_names[] = {"Chip internal module detection error",
                                              "Working voltage of the supercapacitor too low",
                                              "Working voltage of the supercapacitor too high",
                                              "Abnormal capacitance of the small capacitor",
                                              "Abnormal capacitance of the supercapacitor",
                                              "Working voltage of the small capacitor too low",
                                              "Working voltage of the small capacitor too high"};
constexpr const char *flash_err_names[] = {"SPI Nor Flash error", "SPI Nand Flash error", "NFC error"};

// One error word together with the names of its bits; count limits which bits are tested.
struct err_field {
  const char *const *names;
  uint32_t count;
  uint32_t bits;
};

// Takes count from the array size, so adding a name to an array also adds its bit to the test.
template <size_t N>
constexpr err_field field_of(const char *const (&names)[N], uint32_t bits) {
  return {names, static_cast<uint32_t>(N), bits};
}

// Names of the set, named error bits; returns how many lines were printed.
int print_error_rows(const ctrl_status_info *st) {
  // The order of the fields is print order, and the index keeps counting across them: one hw_err
  // bit and one clk_err bit print as rows 0 and 1.
  const err_field fields[] = {
      field_of(hw_err_names, st->hw_err),         field_of(clk_err_names, st->clk_err),
      field_of(power_err_names, st->power_err),   field_of(capacity_err_names, st->capacity_err),
      field_of(flash_err_names, st->flash_err),
  };
  int index = 0;
  for (const err_field &f : fields) {
    for (uint32_t bit = 0; bit < f.count; ++bit) {
      // Bits at or above count have no name and are skipped; a word with only such bits set adds
      // no row.
      if (util_test_bit(f.bits, bit) == 0) continue;
      printf("%-8d%s\n", index, f.names[bit]);
      ++index;
    }
  }
  return index;
}

}  // namespace

// Prints the fault state with its advice (or its raw value when unknown), then a rule, then either
// "No error details!" or the table of set error bits.
int ctrl_show_error_print(struct cli_minor_node *node) {
  const ctrl_status_info *st = ctrl_status_of(node);
  if (st == nullptr) return RES_FAIL;
  if (st->fault_state == CTRL_FAULT_NONE) {
    puts("The controller is working correctly.");
    return 0;
  }
  // Keeps the last matching row, because the loop never breaks.
  const ctrl_fault_row *row = nullptr;
  for (const ctrl_fault_row &r : ctrl_fault_table) {
    if (r.code == st->fault_state) row = &r;
  }
  if (row != nullptr) {
    printf("%s", row->desc);
    row->advice(node);
  } else {
    // An unknown code still goes on to the error details below.
    printf("Unknown error. The value is %u\n", st->fault_state);
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  if (st->hw_err == 0 && st->clk_err == 0 && st->power_err == 0 && st->capacity_err == 0 && st->flash_err == 0) {
    puts("No error details!");
    return 0;
  }
  puts("Index   ErrorDescription");
  out_print_rule("-", OUT_RULE_WIDTH);
  // Bits were set but none had a name, for example hw_err = 0x800 (bit 11); the raw words are
  // printed instead of rows.
  if (print_error_rows(st) == 0) {
    printf("Unknown error information, hw_err(%u), clk_err(%u), power_err(%u), capacity_err(%u), "
           "flash_err(%u).\n",
           st->hw_err, st->clk_err, st->power_err, st->capacity_err, st->flash_err);
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int ctrl_show_repair_process_print(struct cli_minor_node *node) {
  // result0 is read as a percentage; any value above 100, such as 101, is reported as an error
  // rather than as progress.
  if (node->result0 > 100) {
    printf("The process(%u) is error.\n", node->result0);
  } else {
    printf("The card repair process is %u%%.\n", node->result0);
  }
  return 0;
}
