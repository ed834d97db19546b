// Virtual-drive settings, tasks and deletion, and the RAID-group commands,
// end to end: the bytes every command sends, the refusals made before any
// request, the confirmation prompts, the controller's statuses, the faults
// of every request, and the drive-cache report after a failure.
#include <errno.h>

#include <string>
#include <vector>

#include "tests/support/support.h"
#include "tests/vd/array_host.h"

namespace {

using array_test::bytes;
using support::exit_of;
using support::run_result;

const std::string k_ok = support::status_block(0, "Success", "None");

class VdSettings : public array_test::ArrayHost {};

// Every command of the issue in one table: what it sends, byte for byte.
TEST_F(VdSettings, EveryCommandSendsItsBlockAtItsOffsets) {
  const uint64_t all = ~0ull;
  const struct {
    std::string line;
    int code;
    int kind;
    bytes param;
  } cases[] = {
      {"c0:vd1 set wcache mode=WB", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 0).u8(8, 1)},
      {"c0:vd1 set wcache mode=wb", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 0).u8(8, 1)},
      {"c0:vd1 set wcache mode=Wt", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 0).u8(8, 2)},
      {"c0:vd1 set rcache mode=Ahead", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 1).u8(8, 1)},
      {"c0:vd0 set rcache mode=no_ahead", 0x70c, 0xC3, bytes(40).u8(4, 1).u8(8, 0)},
      {"c0:vd1 set name val=db_01", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 2).text(8, "db_01")},
      {"c0:vd1 set name val=ABCDEFGHIJKLMNOPQRSTUVW", 0x70c, 0xC3,
       bytes(40).u8(0, 1).u8(4, 2).text(8, "ABCDEFGHIJKLMNOPQRSTUVW")},
      {"c0:vd1 set access policy=ro noprompt", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 5).le(8, 1, 4)},
      {"c0:vd1 set access policy=RW noprompt", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 5).le(8, 0, 4)},
      {"c0:vd1 clear name", 0x70c, 0xC3, bytes(40).u8(0, 1).u8(4, 2)},
      {"c0:vd1 set boot sw=on", 0x70b, 0xC0, bytes(8).u8(0, 1).u8(4, 1)},
      {"c0:vd0 set boot sw=off", 0x70b, 0xC0, bytes(8).u8(4, 0)},
      {"c0:vd1 set pdcache sw=default", 0x60a, 0xC4, bytes(8).u8(0, 1).u8(2, 1).u8(4, 2)},
      {"c0:vd0 set pdcache sw=off", 0x60a, 0xC4, bytes(8).u8(2, 1).u8(4, 0)},
      {"c0:rg0 set pdcache sw=on", 0x60a, 0xC4, bytes(8).u8(2, 0).u8(4, 1)},
      {"c0:vd1 expand size=2g", 0x706, 0xC0, bytes(24).u8(0, 1).le(8, 2048, 8)},
      {"c0:vd1 expand size=max_left", 0x706, 0xC0, bytes(24).u8(0, 1).le(8, all, 8)},
      {"c0:vd1 start ccheck", 0x707, 0xC0, bytes(16).u8(0, 1).u8(4, 1).le(8, 0, 4)},
      {"c0:vd1 stop ccheck", 0x707, 0xC0, bytes(16).u8(0, 1)},
      {"c0:vd0 start ccheck delay=24", 0x707, 0xC0, bytes(16).u8(4, 1).le(8, 24, 4)},
      {"c0:vd0 stop ccheck", 0x707, 0xC0, bytes(16)},
      {"c0:vd1 start sanitize mode=thorough", 0x709, 0xC2, bytes(12).u8(0, 1).u8(4, 1).u8(5, 9)},
      {"c0:vd1 stop sanitize", 0x709, 0xC0, bytes(12).u8(0, 1)},
      {"c0:vd1 start sanitize mode=Simple", 0x709, 0xC2, bytes(12).u8(0, 1).u8(4, 1).u8(5, 1)},
      {"c0:vd1 stop sanitize", 0x709, 0xC0, bytes(12).u8(0, 1)},
      {"c0:vd1 start sanitize mode=normal", 0x709, 0xC2, bytes(12).u8(0, 1).u8(4, 1).u8(5, 3)},
      {"c0:vd1 stop sanitize", 0x709, 0xC0, bytes(12).u8(0, 1)},
      {"c0:rg0 show", 0x604, 0xC2, bytes(4)},
      {"c0:rg0 show pdarray", 0x607, 0xC2, bytes(12).u8(2, 0).le(4, 0, 2).le(6, 50, 2)},
      {"c0:vd1 show pdarray", 0x607, 0xC2, bytes(12).u8(0, 1).u8(2, 1).le(4, 0, 2).le(6, 50, 2)},
      {"c0:vd1 delete pinnedcache", 0x70f, 0xC0, bytes(4).u8(0, 1)},
      {"c0:vd1 delete noprompt flushcache=yes", 0x701, 0xC0, bytes(8).u8(0, 1).u8(4, 2)},
      {"c0:vd0 delete noprompt", 0x701, 0xC0, bytes(8).u8(4, 0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    clear_journal();
    run_result r = cli_line(c.line);
    std::vector<support::entry> sent = journal();
    ASSERT_EQ(sent.size(), 1u) << r.out;
    EXPECT_EQ(sent[0].code, c.code);
    EXPECT_EQ(sent[0].kind, c.kind) << "40-byte blocks travel as long parameters";
    EXPECT_EQ(sent[0].param_len, static_cast<int64_t>(c.param.b.size()));
    EXPECT_EQ(sent[0].param, c.param.hex());
    EXPECT_EQ(sent[0].timeout, 180000);
    EXPECT_EQ(sent[0].din, c.kind == 0xC2 ? 4096 : 0);
    // Pinned cache was never left behind here; everything else succeeds.
    EXPECT_EQ(r.status, c.code == 0x70f ? exit_of(1875) : 0) << r.out;
  }
}

// Words the tool refuses itself: nothing reaches the controller.
TEST_F(VdSettings, WrongWordsAreRefusedBeforeAnyRequest) {
  const struct {
    const char *line;
    int code;
  } cases[] = {
      {"c0:vd0 set wcache", -65540},
      {"c0:vd0 set wcache mode=fast", -65541},
      {"c0:vd0 set rcache mode=behind", -65541},
      {"c0:vd0 set name val=ABCDEFGHIJKLMNOPQRSTUVWX", -65541},  // 24 characters
      {"c0:vd0 set name val=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", -65541},
      {"c0:vd0 set access policy=rx noprompt", -65541},
      {"c0:vd0 set access", -65540},
      {"c0:vd0 set boot sw=maybe", -65541},
      {"c0:vd0 set pdcache sw=auto", -65541},
      {"c0:rg0 set pdcache", -65540},
      {"c0:rg0 set pdcache sw=1", -65541},
      {"c0:vd0 expand", -65540},
      {"c0:vd0 expand size=ten", -65541},
      {"c0:vd0 start ccheck delay=0", -65545},
      {"c0:vd0 start ccheck delay=25", -65545},
      {"c0:vd0 start ccheck delay=2h", -65541},
      {"c0:vd0 start sanitize", -65540},
      {"c0:vd0 start sanitize mode=crypto", -65541},
      {"c0:vd0 delete noprompt flushcache=maybe", -65541},
      {"c0:vd0 delete noprompt extra=1", -65539},
      {"c0:rg0 show pdarray extra=1", -65539},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    run_result r = cli_line(c.line);
    EXPECT_EQ(r.status, exit_of(c.code)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " \n"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(journal().empty()) << "nothing may reach the controller";
}

// The controller's own refusals come back as the command's result.
TEST_F(VdSettings, ControllerRefusalsAreTheResult) {
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:15,1:20", "size=1000", "name=third"}).status, 0);
  const struct {
    const char *line;
    int status;
  } cases[] = {
      {"c0:vd9 set wcache mode=wb", 1814},
      {"c0:vd9 set boot sw=on", 1814},
      {"c0:vd9 set pdcache sw=on", 1814},
      {"c0:rg9 set pdcache sw=on", 1813},
      {"c0:rg9 show", 1813},
      {"c0:rg9 show pdarray", 1813},
      {"c0:vd9 show pdarray", 1814},
      {"c0:vd9 expand size=10", 1814},
      {"c0:vd9 start ccheck", 1814},
      {"c0:vd9 start sanitize mode=simple", 1814},
      {"c0:vd9 delete noprompt", 1814},
      {"c0:vd9 clear name", 1814},
      {"c0:vd1 set name val=first", 721},       // the name of vd0
      {"c0:vd0 stop ccheck", 739},              // none running
      {"c0:vd0 stop sanitize", 1930},           // none running
      {"c0:vd0 expand size=999999999", 723},    // more than the group has left
      {"c0:vd0 delete pinnedcache", 1875},      // none left behind
      {"c0:vd2 expand size=max_left", 0},       // the two drives of rg1 give their rest
      {"c0:vd2 expand size=1", 723},            // and have none left after that
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    run_result r = cli_line(c.line);
    EXPECT_EQ(r.status, c.status == 0 ? 0 : exit_of(c.status)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.status) + " \n"), std::string::npos) << r.out;
  }
  // A task that is running refuses a second one of either kind.
  ASSERT_EQ(cli({"c0:vd0", "start", "ccheck"}).status, 0);
  EXPECT_EQ(cli({"c0:vd0", "start", "ccheck"}).status, exit_of(1796));
  EXPECT_EQ(cli({"c0:vd0", "start", "sanitize", "mode=simple"}).status, exit_of(1796));
  ASSERT_EQ(cli({"c0:vd1", "start", "sanitize", "mode=simple"}).status, 0);
  EXPECT_EQ(cli({"c0:vd1", "start", "ccheck"}).status, exit_of(1796));
  EXPECT_EQ(cli({"c0:vd1", "expand", "size=10"}).status, exit_of(1796));
}

// Pinned cache of a drive, however the controller lists it, must go before
// the drive; a deletion that does not flush dirty cache leaves it.
TEST_F(VdSettings, PinnedCacheComesBeforeDeletion) {
  set("controllers.0.pinned_cache", "[1, {\"vd\": 0, \"state\": 1}]");
  EXPECT_EQ(cli({"c0:vd1", "delete", "noprompt"}).status, exit_of(1874));
  EXPECT_EQ(cli({"c0:vd0", "delete", "noprompt"}).status, exit_of(1874));
  EXPECT_EQ(cli({"c0:vd1", "delete", "pinnedcache"}).status, 0);
  EXPECT_EQ(cli({"c0:vd0", "delete", "pinnedcache"}).status, 0);
  EXPECT_EQ(cli({"c0:vd0", "delete", "pinnedcache"}).status, exit_of(1875));
  sim("vd", {"0", "1", "dirty=1"});
  ASSERT_EQ(cli({"c0:vd1", "delete", "noprompt", "flushcache=default"}).status, 0);
  EXPECT_EQ(cli({"c0:vd1", "delete", "pinnedcache"}).status, exit_of(1875)) << "a flushed cache leaves nothing";
  sim("vd", {"0", "0", "dirty=1"});
  ASSERT_EQ(cli({"c0:vd0", "delete", "noprompt", "flushcache=no"}).status, 0);
  EXPECT_EQ(cli({"c0:vd0", "delete", "pinnedcache"}).status, 0);
}

// The write-back-with-risk question is asked on every run; a refusal sends
// nothing and keeps the cache as it was.
TEST_F(VdSettings, WbeAlwaysAsksAndARefusalSendsNothing) {
  const char *question =
      "Do you confirm the execution setting WBE wish a risk of data loss\n"
      "Please input [y|Y] for yes, others for cancel\n"
      "---------------------------------------------\n";
  run_result no = answer({"c0:vd0", "set", "wcache", "mode=WBE"}, "n\n");
  EXPECT_EQ(no.status, exit_of(-65546));
  EXPECT_NE(no.out.find(question), std::string::npos) << no.out;
  EXPECT_TRUE(journal().empty());
  support::json_doc before(cli({"c0:vd0", "show", "j"}).out);
  EXPECT_EQ(before.str("CommandData.VirtualDriveInformation.WriteCache"), "WT");

  run_result yes = answer({"c0:vd0", "set", "wcache", "mode=wbe"}, "y\n");
  EXPECT_EQ(yes.status, 0) << yes.out;
  EXPECT_NE(yes.out.find(question), std::string::npos);
  ASSERT_EQ(requests(0x70c).size(), 1u);
  EXPECT_EQ(requests(0x70c)[0].byte(8), 3u);
  support::json_doc after(cli({"c0:vd0", "show", "j"}).out);
  EXPECT_EQ(after.str("CommandData.VirtualDriveInformation.WriteCache"), "WBE");
  // Each drive of a list is asked on its own.
  clear_journal();
  run_result two = answer({"c0:vd0,1", "set", "wcache", "mode=wbe"}, "y\ny\n");
  EXPECT_EQ(two.status, 0) << two.out;
  size_t first = two.out.find(question);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(two.out.find(question, first + 1), std::string::npos);
  ASSERT_EQ(requests(0x70c).size(), 2u);
  EXPECT_EQ(requests(0x70c)[1].byte(0), 1u);
  EXPECT_EQ(requests(0x70c)[1].byte(8), 3u);
  // No noprompt row: the word is no parameter of this command.
  EXPECT_EQ(cli({"c0:vd0", "set", "wcache", "mode=wbe", "noprompt"}).status, exit_of(-65539));
}

TEST_F(VdSettings, AccessPolicyAsksUnlessNoprompt) {
  const std::string question =
      "Do you confirm the execution setting?\n[Warning] This operation interrupts the I/O process of the VD.\n"
      "If the VD has an operating system, the operating system may be abnormal.\n";
  run_result no = answer({"c0:vd1", "set", "access", "policy=ro"}, "N\n");
  EXPECT_EQ(no.status, exit_of(-65546));
  EXPECT_NE(no.out.find(question), std::string::npos) << no.out;
  EXPECT_TRUE(journal().empty());
  // A bad policy is refused before anything is asked.
  run_result bad = answer({"c0:vd1", "set", "access", "policy=wo"}, "y\n");
  EXPECT_EQ(bad.status, exit_of(-65541));
  EXPECT_EQ(bad.out.find("Do you confirm"), std::string::npos) << bad.out;
  run_result yes = answer({"c0:vd1", "set", "access", "policy=ro"}, "Y\n");
  EXPECT_EQ(yes.status, 0) << yes.out;
  support::json_doc doc(cli({"c0:vd1", "show", "j"}).out);
  EXPECT_EQ(doc.str("CommandData.VirtualDriveInformation.AccessPolicy"), "RO");
}

TEST_F(VdSettings, DeleteAsksOncePerDriveAndARefusalSendsNothing) {
  const std::string question =
      "Do you confirm the execution delete?\n[Warning] If the VD has an operating system, the operating system "
      "may be abnormal.\n";
  for (const char *refusal : {"n\n", "yes\n", "\n", ""}) {
    SCOPED_TRACE(refusal);
    run_result r = answer({"c0:vd0", "delete"}, refusal);
    EXPECT_EQ(r.status, exit_of(-65546)) << r.out;
    EXPECT_NE(r.out.find(question), std::string::npos) << r.out;
    EXPECT_TRUE(journal().empty());
  }
  EXPECT_EQ(cli({"c0:vd0", "show"}).status, 0) << "still there";
  // Pinned cache is no deletion: it asks nothing.
  run_result pinned = answer({"c0:vd0", "delete", "pinnedcache"}, "");
  EXPECT_EQ(pinned.out.find("Do you confirm"), std::string::npos);
  clear_journal();

  // Two drives: asked twice; the second refusal stops there.
  run_result two = answer({"c0:vd0,1", "delete"}, "y\nn\n");
  EXPECT_EQ(two.status, exit_of(-65546)) << two.out;
  size_t first = two.out.find(question);
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(two.out.find(question, first + 1), std::string::npos) << "asked again for the second drive";
  std::vector<support::entry> sent = requests(0x701);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].u16(0), 0u);
  EXPECT_EQ(sent[0].timeout, 180000);
  EXPECT_EQ(cli({"c0:vd0", "show"}).status, exit_of(1814));
  EXPECT_EQ(cli({"c0:vd1", "show"}).status, 0);
  run_result last = answer({"c0:vd1", "delete"}, "Y\n");
  EXPECT_EQ(last.status, 0) << last.out;
  EXPECT_EQ(cli({"c0:rg0", "show"}).status, exit_of(1813)) << "the group went with its last drive";
}

// The drive cache of a group that holds drives which cannot take it: the
// status block of the failure, the drive it names, and the failure as the
// exit status.
TEST_F(VdSettings, PdcacheFailureNamesTheDriveAndStaysAFailure) {
  // NVMe drives (slots 2, 7, 12) cannot take a drive-cache setting.
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:2,1:3", "size=1000", "name=mixed"}).status, 0);
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:7,1:12", "size=1000", "name=nvme"}).status, 0);
  const struct {
    const char *line;
    int status;
    const char *report;
  } cases[] = {
      {"c0:vd2 set pdcache sw=on", 2042, "the drive did is 2\n"},
      {"c0:rg1 set pdcache sw=off", 2042, "the drive did is 2\n"},
      {"c0:rg2 set pdcache sw=on", 1946, "the drive did is 7\n"},
      {"c0:vd3 set pdcache sw=default", 1946, "the drive did is 7\n"},
      {"c0:vd0 set pdcache sw=on", 0, ""},
      {"c0:rg0 set pdcache sw=default", 0, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    run_result r = cli_line(c.line);
    EXPECT_EQ(r.status, c.status == 0 ? 0 : exit_of(c.status)) << r.out;
    if (c.status != 0) {
      EXPECT_NE(r.status, 0) << "a failure never exits 0";
    }
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.status) + " \n"), std::string::npos) << r.out;
    EXPECT_EQ(after_status(r.out), c.report);
  }
  // The members that can take the setting have it, the group shows it.
  run_result show = cli({"c0:rg1", "show"});
  EXPECT_NE(show.out.find("PD Cache                | Off\n"), std::string::npos) << show.out;
  // In JSON mode the report stays out of the document; the failure stays.
  run_result js = cli({"c0:vd2", "set", "pdcache", "sw=on", "j"});
  EXPECT_EQ(js.status, exit_of(2042));
  support::json_doc doc(js.out);
  EXPECT_EQ(doc.code(), 2042);
  EXPECT_EQ(js.out.find("the drive did is"), std::string::npos);
  // Several ids: each status with its report, the failure is the result.
  run_result both = cli({"c0:vd0,2", "set", "pdcache", "sw=on"});
  EXPECT_EQ(both.status, exit_of(2042)) << both.out;
  EXPECT_NE(both.out.find("the drive did is 2\n"), std::string::npos) << both.out;
}

// A failed request of any command: its status, never success, never 0.
TEST_F(VdSettings, EveryCommandReportsAFailedRequest) {
  const struct {
    const char *line;
    int code;
  } commands[] = {
      {"c0:vd0 set wcache mode=wt", 0x70c},    {"c0:vd0 set rcache mode=ahead", 0x70c},
      {"c0:vd0 set name val=x", 0x70c},        {"c0:vd0 set access policy=rw noprompt", 0x70c},
      {"c0:vd0 clear name", 0x70c},            {"c0:vd0 set boot sw=on", 0x70b},
      {"c0:vd0 set pdcache sw=on", 0x60a},     {"c0:rg0 set pdcache sw=on", 0x60a},
      {"c0:vd0 expand size=10", 0x706},        {"c0:vd0 start ccheck", 0x707},
      {"c0:vd0 stop ccheck", 0x707},           {"c0:vd0 start sanitize mode=simple", 0x709},
      {"c0:vd0 stop sanitize", 0x709},         {"c0:vd0 delete noprompt", 0x701},
      {"c0:vd0 delete pinnedcache", 0x70f},    {"c0:rg0 show", 0x604},
      {"c0:rg0 show pdarray", 0x607},          {"c0:vd0 show pdarray", 0x607},
  };
  const struct {
    const char *kind;
    int64_t value;
    int code;
  } faults[] = {
      {"status", 2, 2},
      {"status", 0x700, 0x700},  // its remainder is 0: still no success
      {"errno", ETIMEDOUT, -62},
  };
  for (const auto &c : commands) {
    for (const auto &f : faults) {
      SCOPED_TRACE(std::string(c.line) + " " + f.kind + " " + std::to_string(f.value));
      fault(c.code, f.kind, f.value, nullptr, true);
      run_result r = cli_line(c.line);
      EXPECT_NE(r.status, 0) << r.out;
      EXPECT_EQ(r.status, exit_of(f.code));
      EXPECT_NE(r.out.find("Status Code = " + std::to_string(f.code) + " \n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("Success"), std::string::npos);
      std::string after = after_status(r.out);
      // Only the drive-cache report may follow a failure, and only after its own two statuses.
      EXPECT_EQ(after, "") << after;
    }
  }
  // Paged replies that lie about their count end the list with a failure.
  for (const char *what : {"over_need", "beyond_page"}) {
    SCOPED_TRACE(what);
    fault(0x607, "reply", 0, what, true);
    run_result r = cli({"c0:rg0", "show", "pdarray"});
    if (std::string(what) == "over_need") {
      EXPECT_EQ(r.status, exit_of(-1)) << r.out;
      EXPECT_EQ(r.out.find("Total Member Drive Number"), std::string::npos);
    } else {
      // A whole page of whatever it holds, then the honest second page.
      EXPECT_NE(r.out.find("Total Member Drive Number is 50\n"), std::string::npos) << r.out;
    }
  }
}

// The advice after a start of sanitize on a drive whose data the
// controller cannot erase whole: flash groups.
TEST_F(VdSettings, SanitizeOnFlashAdvisesTheDriveCommand) {
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:1,1:6", "size=1000", "name=flash"}).status, 0);
  run_result ssd = cli({"c0:vd2", "start", "sanitize", "mode=thorough"});
  EXPECT_EQ(ssd.status, 0) << ssd.out;
  EXPECT_EQ(after_status(ssd.out),
            "Data on the virtual drive cannot be completely erased. To completely erase the data, \n"
            "you are advised to delete the RAID group where the virtual drive resides and then run \n"
            "the \"corvexcli cx:ex:sx start sanitize mode={cryptoerase|overwrite|blockerase}\" command.\n");
  run_result hdd = cli({"c0:vd0", "start", "sanitize", "mode=simple"});
  EXPECT_EQ(hdd.status, 0);
  EXPECT_EQ(after_status(hdd.out), "");
  // In JSON mode there is no text: the document alone.
  ASSERT_EQ(cli({"c0:vd2", "stop", "sanitize"}).status, 0);
  run_result js = cli({"c0:vd2", "start", "sanitize", "mode=simple", "j"});
  support::json_doc doc(js.out);
  EXPECT_EQ(doc.code(), 0);
}

TEST_F(VdSettings, HelpLines) {
  run_result r = cli({"c0:vd0"});
  EXPECT_EQ(r.status, 0);
  for (const char *line : {
           "corvexcli cx:vdx set wcache mode={WB|WT|WBE}\ncorvexcli cx:vdx set rcache mode={No_Ahead|Ahead}\n"
           "corvexcli cx:vdx set name val=x\n",
           "corvexcli cx:vdx set access policy={RW|RO}\n",
           "corvexcli cx:vdx clear name\n",
           "corvexcli cx:vdx set boot sw={on|off}\n",
           "corvexcli cx:vdx expand size={x|max_left} (MB)\n",
           "corvexcli cx:vdx start ccheck [delay=x(h)]\n",
           "corvexcli cx:vdx stop ccheck\n",
           "corvexcli cx:vdx start sanitize mode={simple|normal|thorough}\n",
           "corvexcli cx:vdx stop sanitize\n",
           "corvexcli cx:vdx delete [noprompt] [flushcache={yes|no}]\n",
           "corvexcli cx:vdx delete pinnedcache\n",
           "corvexcli cx:vdx show pdarray\n",
           "corvexcli cx:vdx set pdcache sw={on|off|default}\n",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
  }
  // The rcache and name usages are printed once, inside the wcache entry.
  size_t at = r.out.find("set rcache mode=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(r.out.find("set rcache mode=", at + 1), std::string::npos);
  run_result rg = cli({"c0:rg0"});
  for (const char *line : {"corvexcli cx:rgx show\n", "corvexcli cx:rgx show pdarray\n",
                           "corvexcli cx:rgx set pdcache sw={on|off|default}\n"}) {
    EXPECT_NE(rg.out.find(line), std::string::npos) << line;
  }
}

}  // namespace
