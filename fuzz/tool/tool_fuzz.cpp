// The whole tool, one run per input: the input picks one of the built
// commands (found at start-up from the registration table, so a command
// joins by being built), its object ids, its parameter values, noprompt and
// JSON mode, and then answers every request the command sends (errno,
// statuses, result words, reply bytes). Each command's reply decoding and
// output run on whatever a controller could send.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "cli/cli_model.h"
#include "cli/cli_types.h"
#include "commands/commands.h"
#include "fuzz/common/reply_script.h"
#include "fuzz/common/scratch.h"
#include "lib/host.h"

namespace {

struct param_info {
  std::string name;
  std::vector<std::string> choices;
};

struct command_info {
  uint32_t type;
  std::string verb, noun;
  std::vector<param_info> params;
};

std::vector<command_info> g_commands;
FuzzedDataProvider *g_in;
char g_root[64];

int reply_ioctl(int, unsigned long request, void *arg) { return fuzz_replies::answer(*g_in, request, arg); }
host_ops g_ops = {g_root, reply_ioctl};

void params_of(const cli_param *p, uint32_t n, std::vector<param_info> *out) {
  for (uint32_t i = 0; i < n && p != nullptr; i++, p = p->next) {
    param_info info{p->name != nullptr ? p->name : "", {}};
    for (uint32_t a = 0; a < p->attr_num && p->attr != nullptr; a++) info.choices.push_back(p->attr[a].name);
    out->push_back(info);
  }
}

// Every verb and noun with a handler.
void collect_commands(void) {
  for (size_t i = 0; i < CLI_REG_NUM; i++) {
    if (cli_reg_table[i].reg == nullptr) continue;
    cli_major_node *v = cli_reg_table[i].reg();
    if (v == nullptr) continue;
    if (v->exec != nullptr) {
      command_info c{cli_reg_table[i].type_id, v->name, "", {}};
      params_of(v->params, v->param_num, &c.params);
      g_commands.push_back(c);
    }
    for (cli_minor_node *m = v->minors; m != nullptr; m = m->next) {
      if (m->exec == nullptr) continue;
      command_info c{cli_reg_table[i].type_id, v->name, m->name, {}};
      params_of(v->params, v->param_num, &c.params);
      params_of(m->params, m->param_num, &c.params);
      g_commands.push_back(c);
    }
    cli_free_major(v);
  }
}

void put(const std::string &path, const char *text) {
  FILE *f = fopen((std::string(g_root) + path).c_str(), "w");
  if (f != nullptr) {
    fputs(text, f);
    fclose(f);
  }
}

// Two controllers, the first with two functions, as on the default host.
void make_host(void) {
  const std::string r = g_root;
  const char *fns[] = {"0000:03:00.0", "0000:03:00.1", "0000:81:00.0"};
  for (int i = 0; i < 3; i++) {
    std::string d = "/sys/bus/pci/devices/" + std::string(fns[i]);
    std::filesystem::create_directories(r + d + "/host" + std::to_string(i));
    char id[16];
    snprintf(id, sizeof(id), "0x%04x\n", CORVEX_PCI_VENDOR);
    put(d + "/vendor", id);
    put(d + "/subsystem_vendor", id);
    snprintf(id, sizeof(id), "0x%04x\n", i == 1 ? CORVEX_PCI_DEVICE1 : CORVEX_PCI_DEVICE0);
    put(d + "/device", id);
    put(d + "/subsystem_device", id);
    std::filesystem::create_directories(r + "/sys/class/scsi_host/host" + std::to_string(i));
    put("/sys/class/scsi_host/host" + std::to_string(i) + "/can_queue", "1024\n");
  }
  std::filesystem::create_directories(r + "/dev/bsg");
  for (int i = 0; i < 3; i++) put("/dev/bsg/corvex" + std::to_string(i), "node\n");
  std::filesystem::create_directories(r + "/opt");
  std::filesystem::create_directories(r + "/var/tmp");
}

std::string ids(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return std::to_string(in.ConsumeIntegralInRange<int>(0, 3));
    case 1: return std::to_string(in.ConsumeIntegral<uint16_t>());
    case 2: return "0,1,2";
    default: return "1-3";
  }
}

std::string path_of(FuzzedDataProvider &in, uint32_t type) {
  std::string c = "c" + std::to_string(in.ConsumeIntegralInRange<int>(0, 2));
  switch (type) {
    case CLI_TYPE_CTRL: return c;
    case CLI_TYPE_SCAP: return c + ":sc";
    case CLI_TYPE_VD: return c + ":vd" + ids(in);
    case CLI_TYPE_RG: return c + ":rg" + ids(in);
    case CLI_TYPE_ENCL: return c + ":e" + ids(in);
    case CLI_TYPE_SLOT: return c + ":e1:s" + ids(in);
    default: return "";
  }
}

// Directories and files a command writes or reads stay in the scratch
// directory (the working directory of the run), under "files".
std::string file_value_of(FuzzedDataProvider &in, const param_info &p) {
  std::string name = in.ConsumeBool() ? "x" : in.ConsumeRandomLengthString(12);
  for (char &ch : name) {
    if (ch == '/' || ch == '.' || ch == '\0') ch = '_';
  }
  return p.name == "out_file" ? "files/" + name + ".txt" : "files/" + name;
}

std::string value_of(FuzzedDataProvider &in, const param_info &p) {
  if (p.name == "path" || p.name == "out_file") return file_value_of(in, p);
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      if (!p.choices.empty()) return p.choices[in.ConsumeIntegralInRange<size_t>(0, p.choices.size() - 1)];
      [[fallthrough]];
    case 1: return std::to_string(in.ConsumeIntegralInRange<int64_t>(-2, 70000));
    case 2: return "1:" + std::to_string(in.ConsumeIntegralInRange<int>(0, 40)) + ",1:1";
    default: return in.ConsumeRandomLengthString(40);
  }
}

void remove_root(void) {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scratch_dir(g_root, sizeof(g_root), "tool-fuzz");
  atexit(remove_root);
  make_host();
  host_set(&g_ops);
  if (chdir(g_root) != 0) abort();
  // Standard error stays for the sanitizer reports (run with
  // -close_fd_mask=2 to keep the tool's own notices out of the log).
  if (freopen("/dev/null", "w", stdout) == nullptr || freopen("/dev/null", "r", stdin) == nullptr) abort();
  collect_commands();
  if (g_commands.empty()) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const command_info &c = g_commands[in.ConsumeIntegralInRange<size_t>(0, g_commands.size() - 1)];
  std::vector<std::string> words = {"corvexcli"};
  std::string path = path_of(in, c.type);
  if (!path.empty()) words.push_back(path);
  words.push_back(c.verb);
  if (!c.noun.empty()) words.push_back(c.noun);
  for (const param_info &p : c.params) {
    if (p.name == "noprompt") {
      words.push_back("noprompt");  // the prompt would read the empty input
    } else if (in.ConsumeBool()) {
      words.push_back(p.name + "=" + value_of(in, p));
    }
  }
  if (in.ConsumeBool()) words.push_back("j");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  g_in = &in;
  cli_main(static_cast<int>(words.size()), argv.data());
  std::error_code ec;
  std::filesystem::remove_all(std::string(g_root) + "/files", ec);
  return 0;
}
