// The controller's set commands read back by the reports that show the same
// value (cx show ehsp, jbod, bootwithpinnedcache, patrolread, config), and
// the reset of the user configuration seen by those reports.
#include <string>

#include "tests/support/support.h"

namespace {

using support::json_doc;
using support::run_result;

class CtrlSetShow : public support::SimHost {
 protected:
  std::string report(const std::string &show) {
    run_result r = cli_line("c0 " + show);
    EXPECT_EQ(r.status, 0) << show << "\n" << r.out;
    return support::after_status(r.out);
  }
};

struct set_show_case {
  const char *set;
  const char *show;
  const char *line;  // a whole line of that report
};

// In order: each line is read in the run after its set, on one host.
// clang-format off
const set_show_case k_cases[] = {
    {"set ehsp sw=on", "show ehsp", "Ehsp Switch = On"},
    {"set ehsp sw=on", "show config", "Emergency Hotspare Switch  | On"},
    {"set jbod=rawdrive", "show jbod", "Jbod = rawdrive"},
    {"set jbod=off", "show jbod", "Jbod = off"},
    {"set bootwithpinnedcache sw=on", "show bootwithpinnedcache", "Boot With Pinned Cache Switch = On"},
    {"set bootwithpinnedcache sw=off", "show bootwithpinnedcache", "Boot With Pinned Cache Switch = Off"},
    {"set precopy sw=off", "show config", "Precopy Switch             | Off"},
    {"set copyback sw=off", "show config", "CopyBack Switch            | Off"},
    {"set bgrate func=bginit rate=high", "show config", "Bginit Rate                | high   "},
    {"set bgrate func=rebuild rate=low", "show config", "Rebuild Rate               | low    "},
    {"set bgrate func=copyback rate=high", "show config", "CopyBack Rate              | high   "},
    {"set bgrate func=precopy rate=low", "show config", "PreCopy Rate               | low    "},
    {"set bgrate func=sanitize rate=high", "show config", "Sanitize Rate              | high   "},
    {"set bgrate func=ccheck rate=high", "show config", "CCheck Rate                | high   "},
    {"set bgrate func=patrolread rate=medium", "show config", "Patrolread Rate            | medium "},
    {"set bgrate func=patrolread rate=high", "show patrolread", "Patrolread Rate         | high   "},
    {"set ccheck period=255", "show config", "CCheck Period              | 255 day"},
    {"set ccheck repair=off", "show config", "CCheck Repair Switch       | Off"},
    {"set ccheck repair=on", "show config", "CCheck Repair Switch       | On"},
    {"set patrolread period=60 drivenum=255", "show patrolread", "Patrolread Period       | 60 day"},
    {"set patrolread drivenum=255", "show patrolread", "Drive Parall Num        | NA"},
    {"set patrolread drivenum=255", "show config", "Drive Parall Num           | 255"},
    {"set patrolread period=1 drivenum=0", "show config", "Patrolread Period          | 1 day"},
    {"set patrolread rate=low", "show config", "Patrolread Rate            | low    "},
    {"start ccheck", "show config", "CCheck Switch              | On"},
    {"start patrolread delay=3", "show patrolread", "Patrolread Delay        | 3 h"},
    {"start patrolread", "show patrolread", "Patrolread Switch       | On"},
    {"start patrolread", "show patrolread", "Run Status              | run"},
    {"start patrolread", "show config", "Patrolread Switch          | On"},
    {"stop patrolread", "show patrolread", "Run Status              | stop"},
};
// clang-format on

TEST_F(CtrlSetShow, EachSetIsSeenByTheOtherReport) {
  for (const set_show_case &c : k_cases) {
    SCOPED_TRACE(c.set);
    run_result r = cli_line(std::string("c0 ") + c.set);
    ASSERT_EQ(r.status, 0) << r.out;
    std::string text = "\n" + report(c.show);
    EXPECT_NE(text.find("\n" + std::string(c.line) + "\n"), std::string::npos)
        << c.show << " lacks \"" << c.line << "\":\n" << text;
  }
}

TEST_F(CtrlSetShow, JbodModeInJson) {
  const struct {
    const char *set;
    const char *word;
  } modes[] = {{"set jbod=rawdrive", "rawdrive"}, {"set jbod=off", "off"}};
  for (const auto &m : modes) {
    ASSERT_EQ(cli_line(std::string("c0 ") + m.set).status, 0);
    json_doc doc(cli_line("c0 show jbod j").out);
    ASSERT_NE(doc.data(), nullptr);
    EXPECT_STREQ(json_object_get_string(json_object_object_get(doc.data(), "Jbod")), m.word);
  }
}

TEST_F(CtrlSetShow, ResetDefaultConfigRestoresTheReports) {
  const char *const shows[] = {"show ehsp", "show jbod", "show bootwithpinnedcache", "show patrolread", "show config"};
  std::string before;
  for (const char *s : shows) before += report(s);
  for (const char *words :
       {"set ehsp sw=on", "set jbod=rawdrive", "set bootwithpinnedcache sw=on", "set precopy sw=off",
        "set copyback sw=off", "set bgrate func=bginit rate=high", "set bgrate func=rebuild rate=low",
        "set bgrate func=copyback rate=high", "set bgrate func=precopy rate=low", "set bgrate func=sanitize rate=high",
        "set ccheck period=9 rate=high repair=off", "set patrolread period=3 rate=high drivenum=9"}) {
    ASSERT_EQ(cli_line(std::string("c0 ") + words).status, 0) << words;
  }
  std::string changed;
  for (const char *s : shows) changed += report(s);
  ASSERT_NE(changed, before);
  ASSERT_EQ(cli_line("c0 reset defaultconfig noprompt").status, 0);
  std::string after;
  for (const char *s : shows) after += report(s);
  EXPECT_EQ(after, before);
}

}  // namespace
