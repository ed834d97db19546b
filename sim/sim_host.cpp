// The simulated host: real files under the root, written the way sysfs and
// the driver present them, and the host access that points the tool there.
#include <json-c/json.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "lib/host.h"
#include "sim/fw_util.h"
#include "sim/sim.h"
#include "vellumc/vellumc.h"

int sim_fw_ioctl(const char *root, int fd, unsigned long request, void *arg);

namespace fs = std::filesystem;

namespace {

char g_root[PATH_MAX];

bool write_file(const fs::path &p, const std::string &text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  FILE *f = fopen(p.c_str(), "w");
  if (f == nullptr) return false;
  bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
  return fclose(f) == 0 && ok;
}

std::string hex_id(int64_t v) {
  char buf[16];
  sprintf_s(buf, sizeof(buf), "0x%04x\n", static_cast<unsigned>(v & 0xffff));
  return buf;
}

bool write_pci_entry(const fs::path &dir, json_object *f, bool sub_ids) {
  bool ok = write_file(dir / "vendor", hex_id(fw_int(f, "vendor", 0))) &&
            write_file(dir / "device", hex_id(fw_int(f, "device", 0))) &&
            write_file(dir / "class", "0x010400\n");
  if (sub_ids) {
    ok = ok && write_file(dir / "subsystem_vendor", hex_id(fw_int(f, "subsystem_vendor", 0))) &&
         write_file(dir / "subsystem_device", hex_id(fw_int(f, "subsystem_device", 0)));
  } else {
    ok = ok && write_file(dir / "subsystem_vendor", "0x0000\n") && write_file(dir / "subsystem_device", "0x0000\n");
  }
  return ok;
}

int sim_ioctl(int fd, unsigned long request, void *arg) { return sim_fw_ioctl(g_root, fd, request, arg); }

const host_ops sim_ops = {g_root, sim_ioctl};

}  // namespace

namespace {

constexpr char kHostLink[] = ".host";  // names the tree in use
constexpr char kTreePrefix[] = ".host-";

// ROOT/sys and ROOT/dev lead into the tree in use. A root of the older
// layout holds real directories there: they go once.
bool link_into_tree(const fs::path &r, const char *name) {
  std::string want = std::string(kHostLink) + "/" + name;
  std::error_code ec;
  fs::path p = r / name;
  if (fs::is_symlink(fs::symlink_status(p, ec))) {
    if (fs::read_symlink(p, ec).string() == want) return true;
  }
  fs::remove_all(p, ec);
  fs::create_directory_symlink(want, p, ec);
  return !ec;
}

bool build_tree(const fs::path &t, json_object *st) {
  std::error_code ec;
  for (const char *sub : {"sys/bus/pci/devices", "sys/class/scsi_host", "sys/block", "dev/bsg"}) {
    fs::create_directories(t / sub, ec);
    if (ec) return false;
  }
  bool ok = true;
  fs::path pci = t / "sys/bus/pci/devices";
  json_object *others = json_object_object_get(st, "other_pci");
  for (size_t i = 0; others != nullptr && i < json_object_array_length(others); ++i) {
    json_object *o = json_object_array_get_idx(others, i);
    ok = ok && write_pci_entry(pci / fw_str(o, "addr", "?"), o, false);
  }
  json_object *ctrls = json_object_object_get(st, "controllers");
  for (size_t c = 0; ctrls != nullptr && c < json_object_array_length(ctrls); ++c) {
    json_object *fns = json_object_object_get(json_object_array_get_idx(ctrls, c), "functions");
    for (size_t i = 0; fns != nullptr && i < json_object_array_length(fns); ++i) {
      json_object *f = json_object_array_get_idx(fns, i);
      const char *addr = fw_str(f, "addr", "?");
      fs::path dir = pci / addr;
      ok = ok && write_pci_entry(dir, f, true);
      int64_t host = fw_int(f, "host", -1);
      if (host < 0) continue;
      std::string hn = "host" + std::to_string(host);
      fs::create_directories(dir / hn, ec);
      ok = ok && !ec;
      ok = ok && write_file(t / "sys/class/scsi_host" / hn / "can_queue",
                            std::to_string(fw_int(f, "can_queue", 1024)) + "\n");
      // The node names the function it stands for.
      ok = ok && write_file(t / "dev/bsg" / ("corvex" + std::to_string(host)), std::string(addr) + "\n");
    }
  }
  return ok && sim_sync_disks(t.c_str(), st) == 0;
}

}  // namespace

int sim_sync_host(const char *root) {
  sim_hold hold(root);
  json_object *st = hold.ok() ? sim_run_state() : nullptr;
  if (st == nullptr) return -1;
  fs::path r(root);
  std::error_code ec;
  for (const char *sub : {"opt/corvexcli", "var/tmp"}) {
    fs::create_directories(r / sub, ec);
    if (ec) return -1;
  }
  // The new tree beside the one in use, then one rename of the link swaps
  // it in: a reader, or a sync killed half-way, meets the old tree or the
  // new one, never a half-made one.
  std::string tmpl = (r / kTreePrefix).string() + "XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr || chmod(tmpl.c_str(), 0755) != 0) return -1;
  fs::path tree(tmpl);
  std::string name = tree.filename().string();
  bool ok = build_tree(tree, st);
  std::string link_tmp = (r / (name + ".link")).string();
  ok = ok && symlink(name.c_str(), link_tmp.c_str()) == 0;
  ok = ok && rename(link_tmp.c_str(), (r / kHostLink).c_str()) == 0;
  if (!ok) {
    unlink(link_tmp.c_str());
    fs::remove_all(tree, ec);
    return -1;
  }
  ok = link_into_tree(r, "sys") && link_into_tree(r, "dev");
  // Trees of earlier syncs, also of syncs that were cut short.
  for (const auto &e : fs::directory_iterator(r, ec)) {
    std::string n = e.path().filename().string();
    if (n.rfind(kTreePrefix, 0) == 0 && n != name) fs::remove_all(e.path(), ec);
  }
  return ok ? 0 : -1;
}

void sim_install(const char *root) {
  strcpy_s(g_root, sizeof(g_root), root);
  host_set(&sim_ops);
}
