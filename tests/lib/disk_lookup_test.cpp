// Host disk lookup by WWN against the simulated host's /dev/sd* nodes, their
// sysfs pages and the INQUIRY for a disk without one.
#include <json-c/json.h>

#include <string>
#include <vector>

#include "cli/cli_fmt.h"
#include "lib/host.h"
#include "lib/lib_disk.h"
#include "tests/support/sim_host.h"

namespace {

constexpr uint64_t k_high = 0x6000c2a011112222ULL;
constexpr uint64_t k_low = 0x3333444455660000ULL;  // ends in zero bytes on purpose
constexpr const char *k_wwn = "6000c2a0111122223333444455660000";
constexpr const char *k_other = "6000c2a0999999993333444455660000";

class DiskLookup : public support::SimHost {
 protected:
  void SetUp() override { make("empty"); }
  // Replaces the host's disks; each is a JSON object of sim/sim_disk.cpp.
  void disks(const std::vector<std::string> &list) {
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) text += (i != 0 ? "," : "") + list[i];
    text += "]";
    ASSERT_EQ(sim_set_value(root.c_str(), "disks", text.c_str()), 0);
    clear_journal();
  }
  int find(uint32_t kind, std::string *name, uint64_t high = k_high, uint64_t low = k_low) {
    char buf[64] = "untouched";
    int ret = lib_find_disk_by_wwn(buf, sizeof(buf), high, low, kind);
    *name = buf;
    return ret;
  }
  // Disks asked with an INQUIRY, in order.
  std::vector<std::string> asked() {
    std::vector<std::string> out;
    FILE *f = fopen((root + "/" + SIM_JOURNAL_FILE).c_str(), "r");
    char line[4096];
    while (f != nullptr && fgets(line, sizeof(line), f) != nullptr) {
      json_object *o = json_tokener_parse(line);
      json_object *d = nullptr;
      if (json_object_object_get_ex(o, "disk", &d)) {
        out.push_back(json_object_get_string(d));
        json_object *cdb = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(o, "cdb", &cdb));
        EXPECT_STREQ(json_object_get_string(cdb), "12018300ff00");
      }
      json_object_put(o);
    }
    if (f != nullptr) fclose(f);
    return out;
  }
};

std::string disk(const char *name, int kind, const char *wwn, const std::string &extra = "") {
  return std::string("{\"name\":\"") + name + "\",\"kind\":" + std::to_string(kind) + ",\"wwn\":\"" + wwn + "\"" +
         (extra.empty() ? "" : "," + extra) + "}";
}

TEST_F(DiskLookup, EachKindBySysfsAndByInquiry) {
  for (int kind : {1, 2, 3}) {
    for (bool sysfs : {true, false}) {
      SCOPED_TRACE(std::to_string(kind) + (sysfs ? " sysfs" : " inquiry"));
      std::string via = sysfs ? "" : "\"sysfs\":false";
      // Another disk carries a different WWN in the same place.
      disks({disk("sda", kind, k_other, via), disk("sdab", kind, k_wwn, via)});
      std::string name;
      EXPECT_EQ(find(static_cast<uint32_t>(kind), &name), 0);
      EXPECT_EQ(name, "/dev/sdab");
      std::vector<std::string> q = asked();
      if (sysfs) {
        EXPECT_TRUE(q.empty());
      } else {
        EXPECT_FALSE(q.empty());
        EXPECT_EQ(q.back(), "sdab");
      }
    }
  }
}

TEST_F(DiskLookup, KindsLookInTheirOwnPlace) {
  // Kinds 2 and 3 compare the high half only; kind 1 all 32 digits.
  disks({disk("sdc", 3, k_wwn)});
  std::string name;
  EXPECT_NE(find(2, &name), 0);
  EXPECT_NE(find(1, &name), 0);
  EXPECT_EQ(find(3, &name, k_high, 0), 0);
  EXPECT_EQ(name, "/dev/sdc");
  disks({disk("sdc", 1, k_wwn)});
  EXPECT_NE(find(1, &name, k_high, 0), 0);
  EXPECT_EQ(find(1, &name), 0);
}

TEST_F(DiskLookup, NoWholeDisk) {
  disks({});
  std::string name;
  EXPECT_EQ(find(1, &name), -13);
  // A partition is never examined, even with a matching page.
  disks({disk("sdb1", 1, k_wwn)});
  EXPECT_EQ(find(1, &name), -13);
  EXPECT_EQ(name, "untouched");
  char buf[32];
  EXPECT_NE(util_find_os_drive(buf, sizeof(buf), 5, 8, k_high), 0);
}

// The default host's own disk sda, with its partitions beside it.
TEST_F(DiskLookup, DefaultHostDisk) {
  use("default");
  std::string name;
  EXPECT_EQ(find(1, &name, 0x5000c500a1b2c3d4ULL, 0xe5f6a7b8c9d0e1f2ULL), 0);
  EXPECT_EQ(name, "/dev/sda");
  EXPECT_NE(find(1, &name), 0);
}

// Pages that cannot hold the identifier, and disks that answer with an
// error, never match, even when the bytes that are there would.
TEST_F(DiskLookup, ShortPagesAndFailedInquiriesDoNotMatch) {
  const std::vector<std::string> cases = {
      disk("sdb", 1, k_wwn, "\"page_len\":22"),
      disk("sdb", 3, k_wwn, "\"page_len\":47"),
      disk("sdb", 1, k_wwn, "\"sysfs\":false,\"page_len\":23"),
      disk("sdb", 1, k_wwn, "\"sysfs\":false,\"status\":2,\"driver_status\":8"),
      disk("sdb", 1, k_wwn, "\"sysfs\":false,\"host_status\":1"),
      disk("sdb", 1, k_wwn, "\"sysfs\":false,\"driver_status\":6"),
  };
  for (const std::string &c : cases) {
    SCOPED_TRACE(c);
    disks({c});
    std::string name;
    uint32_t kind = c.find("\"kind\":3") != std::string::npos ? 3 : 1;
    EXPECT_NE(find(kind, &name), 0);
    EXPECT_EQ(name, "untouched");
  }
  // The page stated shorter than the bytes read is as short.
  std::string page = "00830012010300106000c2a0111122223333444455660000";
  disks({"{\"name\":\"sdb\",\"page\":\"" + page + "\"}"});
  std::string name;
  EXPECT_NE(find(1, &name), 0);
}

// A page left by one disk never completes a shorter page of the next.
TEST_F(DiskLookup, EachDiskIsJudgedByItsOwnPage) {
  // Whatever the directory order, no disk holds the whole WWN.
  disks({disk("sda", 1, "ffffffffffffffff3333444455660000"), disk("sdb", 1, k_wwn, "\"page_len\":20"),
         disk("sdc", 1, k_wwn, "\"sysfs\":false,\"page_len\":20"),
         disk("sdd", 1, "ffffffffffffffff3333444455660000", "\"sysfs\":false")});
  std::string name;
  EXPECT_NE(find(1, &name), 0);
  EXPECT_EQ(name, "untouched");
}

// Disks whose page cannot be read are passed over; a later match is found.
TEST_F(DiskLookup, UnreadableDisksAreSkipped) {
  disks({disk("sda", 1, k_other, "\"sysfs\":false,\"node\":false"),
         disk("sdb", 1, k_other, "\"sysfs\":false,\"errno\":5"),
         disk("sdc", 1, k_other, "\"sysfs\":\"empty\""),
         disk("sdd", 1, k_other, "\"sysfs\":false,\"status\":2"),
         disk("sde", 1, k_other, "\"page_len\":3"),
         disk("sdf", 1, k_other, "\"sysfs\":\"empty\",\"node\":false"),
         disk("sdg", 1, k_wwn, "\"sysfs\":false")});
  std::string name;
  EXPECT_EQ(find(1, &name), 0);
  EXPECT_EQ(name, "/dev/sdg");
  // Without the match the search still ends without one.
  disks({disk("sda", 1, k_other, "\"sysfs\":false,\"node\":false"),
         disk("sdb", 1, k_other, "\"sysfs\":false,\"errno\":5")});
  EXPECT_NE(find(1, &name), 0);
}

TEST_F(DiskLookup, NameThatDoesNotFitTheBuffer) {
  disks({disk("sdb", 1, k_wwn)});
  char buf[8];
  EXPECT_LT(lib_find_disk_by_wwn(buf, sizeof(buf), k_high, k_low, 1), 0);
  EXPECT_EQ(lib_find_disk_by_wwn(nullptr, 0, k_high, k_low, 1), -22);
}

// Drives the controller exposes to the host find their disk through the
// formatter; other roles have none.
TEST_F(DiskLookup, OsDriveOfExposedDrives) {
  disks({disk("sdb", 2, k_wwn), disk("sdc", 3, "6000c2a0777777770000000000000000")});
  char buf[32];
  EXPECT_EQ(util_find_os_drive(buf, sizeof(buf), 5, 8, k_high), 0);
  EXPECT_STREQ(buf, "/dev/sdb");
  EXPECT_EQ(util_find_os_drive(buf, sizeof(buf), 7, 1, 0x6000c2a077777777ULL), 0);
  EXPECT_STREQ(buf, "/dev/sdc");
  EXPECT_EQ(util_find_os_drive(buf, sizeof(buf), 2, 8, k_high), -1);
}

}  // namespace
