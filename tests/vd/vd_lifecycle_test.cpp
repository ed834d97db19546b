// A virtual drive's whole life through the real command lines, each step
// read back by the next run's show: create two drives on one RAID group, set
// every attribute, expand one, run and stop a consistency check and a
// sanitize on the simulated clock, delete them (with and without the
// question), and see the group, its block map and the drives follow.
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::exit_of;
using support::run_result;

class VdLifecycle : public support::SimHost {
 protected:
  run_result answer(const std::vector<std::string> &words, const std::string &input) {
    std::vector<std::string> argv{support::sim_tool_path(), "--sim-root", root};
    argv.insert(argv.end(), words.begin(), words.end());
    support::run_opts opts;
    opts.input = input;
    return support::run_prog(argv, opts);
  }
  void ok(const std::string &line) {
    run_result r = cli_line(line);
    ASSERT_EQ(r.status, 0) << line << "\n" << r.out;
  }
  // One field of a virtual drive's record, as JSON shows it.
  std::string vd_field(int vd, const std::string &key) {
    support::json_doc doc(cli({"c0:vd" + std::to_string(vd), "show", "j"}).out);
    return doc.str("CommandData.VirtualDriveInformation." + key);
  }
  std::string line_of(const std::string &text, const std::string &label) {
    size_t at = text.find(label);
    if (at == std::string::npos) return "<no " + label + ">";
    return text.substr(at, text.find('\n', at) - at);
  }
  std::string rg_line(const std::string &label) { return line_of(cli({"c0:rg0", "show"}).out, label); }
  std::string task_line(int vd, const char *task, const std::string &label) {
    return line_of(cli({"c0:vd" + std::to_string(vd), "show", task}).out, label);
  }
  void clock(int seconds) { sim("clock", {std::to_string(seconds)}); }
  // "id:name" of every virtual drive in the controller's list.
  std::string vdlist() {
    run_result r = cli({"c0", "show", "vdlist", "j"});
    EXPECT_EQ(r.status, 0) << r.out;
    support::json_doc doc(r.out);
    std::string list;
    json_object *vds = doc.at("CommandData.VirtualDrives");
    for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
      json_object *v = json_object_array_get_idx(vds, i);
      list += support::text_of(v, "VDID") + ":" + support::text_of(v, "Name") + " ";
    }
    return list;
  }
  void expect_vdlist(const std::string &want) {
    std::string got = vdlist();
    EXPECT_EQ(got, want);
  }
  // Role of the drives in these slots as the controller's drive list shows them.
  std::string list_roles(std::initializer_list<int> slots) {
    support::json_doc doc(cli({"c0", "show", "pdlist", "j"}).out);
    std::string roles;
    for (int slot : slots) roles += doc.str("CommandData.Drives." + std::to_string(slot) + ".Type") + " ";
    return roles;
  }
  // Role, state and group of a drive, as its own record shows them.
  std::string drive_role(int slot) {
    support::json_doc doc(cli({"c0:e1:s" + std::to_string(slot), "show", "j"}).out);
    return doc.str("CommandData.DriveLogicalInfomation.Type") + "/" +
           doc.str("CommandData.DriveLogicalInfomation.Status") + "/" +
           doc.str("CommandData.DriveLogicalInfomation.RAIDGroupID");
  }
};

TEST_F(VdLifecycle, CreateSetExpandCheckSanitizeDelete) {
  // Two drives on one RAID 5 group of three 4 TB disks: 7630894 MB in all.
  ok("c0 create vd raid5 drives=1:0,1:5,1:10 size=100000 name=alpha");
  ok("c0 create vd rg=0 size=50000 name=beta");
  EXPECT_EQ(rg_line("Virtual Drive Number"), "Virtual Drive Number    | 2");
  EXPECT_EQ(rg_line("Member VD List"), "Member VD List          | 0 1 ");
  EXPECT_EQ(rg_line("Free Capacity"), "Free Capacity           | 7.134TB [0x39131f000 Sectors]");
  EXPECT_EQ(drive_role(5), "member/online/0");
  EXPECT_EQ(list_roles({0, 5, 10, 15}), "member member member free ");
  expect_vdlist("0:alpha 1:beta ");

  // Every attribute, read back by the next run.
  const struct {
    std::string line;
    int vd;
    const char *key;
    const char *value;
  } sets[] = {
      {"c0:vd0 set wcache mode=WB", 0, "WriteCache", "WB"},
      {"c0:vd0 set rcache mode=Ahead", 0, "ReadCache", "Ahead"},
      {"c0:vd0 set name val=alpha_db", 0, "Name", "alpha_db"},
      {"c0:vd0 set access policy=ro noprompt", 0, "AccessPolicy", "RO"},
      {"c0:vd0 set boot sw=on", 0, "IsBootDrive", "true"},
      {"c0:vd1 set rcache mode=no_ahead", 1, "ReadCache", "No_Ahead"},
      {"c0:vd1 clear name", 1, "Name", ""},
      {"c0:vd1 set name val=beta_log", 1, "Name", "beta_log"},
      {"c0:vd1 set boot sw=on", 1, "IsBootDrive", "true"},
      {"c0:vd1 set access policy=rw noprompt", 1, "AccessPolicy", "RW"},
  };
  for (const auto &s : sets) {
    SCOPED_TRACE(s.line);
    ok(s.line);
    EXPECT_EQ(vd_field(s.vd, s.key), s.value);
  }
  expect_vdlist("0:alpha_db 1:beta_log ");
  EXPECT_EQ(vd_field(0, "IsBootDrive"), "false") << "one boot drive per controller";
  run_result wbe = answer({"c0:vd1", "set", "wcache", "mode=wbe"}, "y\n");
  ASSERT_EQ(wbe.status, 0) << wbe.out;
  EXPECT_EQ(vd_field(1, "WriteCache"), "WBE");
  ok("c0:vd1 set pdcache sw=off");
  EXPECT_EQ(rg_line("PD Cache"), "PD Cache                | Off");
  ok("c0:rg0 set pdcache sw=on");
  EXPECT_EQ(rg_line("PD Cache"), "PD Cache                | On");

  // Expansion: the drive grows by a block behind the group's used space.
  ok("c0:vd1 expand size=10g");
  EXPECT_EQ(vd_field(1, "Capacity"), "58.828GB");
  {
    support::json_doc doc(cli({"c0:vd1", "show", "j"}).out);
    EXPECT_EQ(doc.str("CommandData.VDBlockInfomation.BlocksNumber"), "2");
    EXPECT_EQ(doc.str("CommandData.VDBlockInfomation.Blocks.1.StartLbaOnDrive"), "0x927c000");
  }
  EXPECT_EQ(rg_line("Free Capacity"), "Free Capacity           | 7.125TB [0x38ff1f000 Sectors]");
  EXPECT_EQ(rg_line("Total Block Number"), "Total Block Number      | 4");

  // A consistency check of an hour, on the simulated clock.
  ok("c0:vd0 start ccheck");
  EXPECT_EQ(task_line(0, "ccheck", "Run status"), "Run status              | run");
  EXPECT_EQ(task_line(0, "ccheck", "Progress"), "Progress                | 0%       ");
  clock(1800);
  EXPECT_EQ(task_line(0, "ccheck", "Progress"), "Progress                | 50%      ");
  EXPECT_EQ(task_line(0, "ccheck", "Estimated Time"), "Estimated Time          | 30 min");
  ok("c0:vd0 stop ccheck");
  EXPECT_EQ(task_line(0, "ccheck", "Run status"), "Run status              | stop");
  EXPECT_EQ(task_line(0, "ccheck", "Progress"), "Progress                | NA       ");
  // Delayed by an hour, then run to its end.
  ok("c0:vd0 start ccheck delay=1");
  EXPECT_EQ(task_line(0, "ccheck", "Delay"), "Delay                   | 1 h");
  EXPECT_EQ(task_line(0, "ccheck", "Run status"), "Run status              | stop");
  clock(3600 + 900);
  EXPECT_EQ(task_line(0, "ccheck", "Run status"), "Run status              | run");
  EXPECT_EQ(task_line(0, "ccheck", "Progress"), "Progress                | 25%      ");
  clock(2700);
  EXPECT_EQ(task_line(0, "ccheck", "Run status"), "Run status              | stop");
  EXPECT_EQ(task_line(0, "ccheck", "Progress"), "Progress                | 100%      ");
  EXPECT_EQ(cli({"c0:vd0", "stop", "ccheck"}).status, exit_of(739)) << "nothing left to stop";

  // A sanitize: stopped half way, then a normal one (three passes) to its end.
  ok("c0:vd1 start sanitize mode=simple");
  EXPECT_EQ(vd_field(1, "Status"), "sanitizing");
  clock(1800);
  {
    support::json_doc doc(cli({"c0:vd1", "show", "sanitize", "j"}).out);
    EXPECT_EQ(doc.str("CommandData.TaskStatus"), "Running");
    EXPECT_EQ(doc.str("CommandData.Progress"), "50%");
    EXPECT_EQ(doc.str("CommandData.EstimatedTime"), "30 min");
    EXPECT_EQ(doc.str("CommandData.SanitizeMode"), "simple");
  }
  EXPECT_EQ(vd_field(1, "VDSanitizeProgress"), "50%");
  ok("c0:vd1 stop sanitize");
  EXPECT_EQ(vd_field(1, "Status"), "normal");
  EXPECT_EQ(task_line(1, "sanitize", "Task Status"), "Task Status              | Stop");
  ok("c0:vd1 start sanitize mode=normal");
  clock(3 * 3600);
  EXPECT_EQ(task_line(1, "sanitize", "Task Status"), "Task Status              | Completed");
  EXPECT_EQ(task_line(1, "sanitize", "Sanitize Mode"), "Sanitize Mode            | normal");
  EXPECT_EQ(vd_field(1, "Status"), "normal");

  // Deletion asks; a refusal keeps the drive, a yes frees its space.
  run_result no = answer({"c0:vd0", "delete"}, "n\n");
  EXPECT_EQ(no.status, exit_of(-65546));
  EXPECT_EQ(cli({"c0:vd0", "show"}).status, 0);
  run_result yes = answer({"c0:vd0", "delete", "flushcache=yes"}, "y\n");
  ASSERT_EQ(yes.status, 0) << yes.out;
  EXPECT_EQ(cli({"c0:vd0", "show"}).status, exit_of(1814));
  expect_vdlist("1:beta_log ");
  EXPECT_EQ(rg_line("Virtual Drive Number"), "Virtual Drive Number    | 1");
  EXPECT_EQ(rg_line("Member VD List"), "Member VD List          | 1 ");
  EXPECT_EQ(rg_line("Free Capacity"), "Free Capacity           | 7.220TB [0x39c26f000 Sectors]");
  EXPECT_EQ(rg_line("Free Block Number"), "Free Block Number       | 2") << "the freed space and the tail";
  {
    support::json_doc doc(cli({"c0:rg0", "show", "pdarray", "j"}).out);
    EXPECT_EQ(doc.str("CommandData.NumberOfMemberDrives"), "3");
  }
  EXPECT_EQ(drive_role(5), "member/online/0");

  // Its dirty cache left behind as pinned cache, then dropped; the group
  // goes with its last drive and its members are free again.
  sim("vd", {"0", "1", "dirty=1"});
  ok("c0:vd1 delete noprompt flushcache=no");
  {
    support::json_doc doc(cli({"c0", "show", "status", "j"}).out);
    EXPECT_EQ(doc.str("CommandData.CachePinned"), "1");
  }
  EXPECT_EQ(cli({"c0:rg0", "show"}).status, exit_of(1813));
  EXPECT_EQ(cli({"c0:rg0", "show", "pdarray"}).status, exit_of(1813));
  for (int slot : {0, 5, 10}) EXPECT_EQ(drive_role(slot), "free/ucfggood/NA") << slot;
  EXPECT_EQ(list_roles({0, 5, 10, 15}), "free free free free ");
  expect_vdlist("");
  ok("c0:vd1 delete pinnedcache");
  EXPECT_EQ(cli({"c0:vd1", "delete", "pinnedcache"}).status, exit_of(1875));
  {
    support::json_doc doc(cli({"c0", "show", "status", "j"}).out);
    EXPECT_EQ(doc.str("CommandData.CachePinned"), "0");
  }
  // The freed drives make a new group.
  ok("c0 create vd raid1 drives=1:0,1:5 size=1000 name=again");
}

}  // namespace
