// Counter tables of the front-end module: event checks, api and detail
// counters, aen, storage statistics and the admin-command balance check.
#include "decode/fe_dump.h"
#include "lib/adm_cmd.h"

namespace {

using ull = unsigned long long;

// One row of a counter name table: a name, the counter it names, and for
// api rows the names of that api's detail counters.
struct fe_counter_name {
  // index selects a slot in the counter array and need not match the row's position. Leaf rows
  // carry nullptr and 0 for sub and sub_count.
  const char *name;
  uint32_t index;
  const fe_counter_name *sub;
  uint32_t sub_count;
};

// The count comes from the array type, so sub_count and name_num cannot drift from the table they
// describe.
template <size_t N>
constexpr uint32_t rows_of(const fe_counter_name (&)[N]) {
  return static_cast<uint32_t>(N);
}

// Six rows for the six mgt counters; the name tables below also match their counter arrays in
// size: 6, 8, 4 and 3.
constexpr fe_counter_name mgt_cmd_names[] = {
    {"admin req", 0, nullptr, 0},   {"not io req", 1, nullptr, 0},
    {"admin cqe", 2, nullptr, 0},   {"not io cqe", 3, nullptr, 0},
    {"admin release", 4, nullptr, 0}, {"not io release", 5, nullptr, 0},
};
constexpr fe_counter_name abort_type_names[] = {
    {"io abort", 0, nullptr, 0},    {"ns abort", 1, nullptr, 0}, {"target reset", 2, nullptr, 0},
    {"bus reset", 3, nullptr, 0},   {"sq abort", 4, nullptr, 0}, {"pf abort", 5, nullptr, 0},
};
constexpr fe_counter_name abort_event_names[] = {
    {"linkdown", 0, nullptr, 0},       {"shutdown", 1, nullptr, 0},
    {"controller reset", 2, nullptr, 0}, {"flr", 3, nullptr, 0},
    {"nvme ss reset", 4, nullptr, 0},  {"ns abort", 5, nullptr, 0},
    {"delete sq", 6, nullptr, 0},      {"pf abort", 7, nullptr, 0},
};
constexpr fe_counter_name aen_type_names[] = {
    {"add lun", 0, nullptr, 0},
    {"del lun", 1, nullptr, 0},
    {"time sync", 2, nullptr, 0},
    {"report aen", 3, nullptr, 0},
};
constexpr fe_counter_name aen_stat_names[] = {
    {"send", 0, nullptr, 0},
    {"recv", 1, nullptr, 0},
    {"discard", 2, nullptr, 0},
};

// Names the four counters of one group at offsets 0 to 3, matching GROUP_SUBS. stor, pt_mgt and
// stor_abt groups all share this table.
constexpr fe_counter_name stor_sub[] = {
    {"recv", 0, nullptr, 0},
    {"rsp_succ", 1, nullptr, 0},
    {"rsp_fail", 2, nullptr, 0},
    {"call_finish", 3, nullptr, 0},
};
constexpr uint32_t STOR_SUB_ROWS = rows_of(stor_sub);

constexpr fe_counter_name stor_names[] = {
    {"fe_proc_cmd", 0, stor_sub, STOR_SUB_ROWS},
    {"pt_fe_cnt", 1, stor_sub, STOR_SUB_ROWS},
    {"pt_to_bde", 2, stor_sub, STOR_SUB_ROWS},
};
constexpr fe_counter_name pt_mgt_names[] = {
    {"pt_fe_cnt", 0, stor_sub, STOR_SUB_ROWS},
    {"pt_to_bde", 1, stor_sub, STOR_SUB_ROWS},
};
constexpr fe_counter_name stor_abt_names[] = {
    {"tmf_io_adm", 0, stor_sub, STOR_SUB_ROWS},     {"tmf_io_data", 1, stor_sub, STOR_SUB_ROWS},
    {"tmf_dev_sata", 2, stor_sub, STOR_SUB_ROWS},   {"tmf_init_sas", 3, stor_sub, STOR_SUB_ROWS},
    {"tmf_init_sata", 4, stor_sub, STOR_SUB_ROWS},  {"io_abort_adm", 5, stor_sub, STOR_SUB_ROWS},
    {"io_abort_data", 6, stor_sub, STOR_SUB_ROWS},  {"dev_abort_ext", 7, stor_sub, STOR_SUB_ROWS},
    {"dev_abort_sas", 8, stor_sub, STOR_SUB_ROWS},  {"dev_abort_sata", 9, stor_sub, STOR_SUB_ROWS},
    {"pf_abort", 10, stor_sub, STOR_SUB_ROWS},      {"pre_soft_reset", 11, stor_sub, STOR_SUB_ROWS},
    {"soft_reset", 12, stor_sub, STOR_SUB_ROWS},    {"unknow", 13, stor_sub, STOR_SUB_ROWS},
};

constexpr fe_counter_name api_plain_sub[] = {
    {"0", 0, nullptr, 0}, {"1", 1, nullptr, 0}, {"2", 2, nullptr, 0}, {"3", 3, nullptr, 0}};
constexpr fe_counter_name api_fault_sub[] = {
    {"ep_tsp", 0, nullptr, 0}, {"drd key", 1, nullptr, 0}, {"dif error", 2, nullptr, 0}};
constexpr fe_counter_name api_abort_sub[] = {
    {"bde found", 0, nullptr, 0}, {"sqe has abort", 1, nullptr, 0}, {"bde done", 2, nullptr, 0},
    {"ep found", 3, nullptr, 0},  {"not found", 4, nullptr, 0},     {"finished", 5, nullptr, 0},
    {"err", 6, nullptr, 0},
};
// Row order differs from index order: "sqe hhd" reads slot 2 and is printed before "cqe", which
// reads slot 1.
constexpr fe_counter_name api_flush_sub[] = {
    {"sqe ssd", 0, nullptr, 0}, {"sqe hhd", 2, nullptr, 0}, {"cqe", 1, nullptr, 0}};
constexpr fe_counter_name api_release_sub[] = {
    {"io", 0, nullptr, 0}, {"admin", 1, nullptr, 0}, {"not io", 2, nullptr, 0}, {"err", 3, nullptr, 0}};
// "invalid" reads slot 0 but is listed last, so it is printed after the four checks.
constexpr fe_counter_name api_check_sub[] = {
    {"io check", 1, nullptr, 0}, {"ns check", 2, nullptr, 0}, {"sq check", 3, nullptr, 0},
    {"pf check", 4, nullptr, 0}, {"invalid", 0, nullptr, 0},
};
constexpr fe_counter_name api_table_sub[] = {
    {"read", 1, nullptr, 0}, {"write", 2, nullptr, 0}, {"clear", 3, nullptr, 0}, {"invalid", 0, nullptr, 0}};
constexpr fe_counter_name api_cqe_err_sub[] = {
    {"cache err", 0, nullptr, 0}, {"nac cqe rsp", 1, nullptr, 0}, {"nac cqe", 2, nullptr, 0}};

#define FE_SUB(t) t, rows_of(t)
// Indices run from 1 to 14, so api[0] and api_detail[0] are never printed. "release_rsp api" has
// no detail table, so only its total appears. The largest detail table, api_abort_sub with 7 rows,
// fits within the 8 detail slots.
constexpr fe_counter_name api_names[] = {
    {"admin api", 1, FE_SUB(api_plain_sub)},
    {"not io api", 2, FE_SUB(api_plain_sub)},
    {"fault api", 3, FE_SUB(api_fault_sub)},
    {"hdd io api", 4, FE_SUB(api_plain_sub)},
    {"abort api", 5, FE_SUB(api_abort_sub)},
    {"release_rsp api", 6, nullptr, 0},
    {"flush_rsp api", 7, FE_SUB(api_flush_sub)},
    {"release api", 8, FE_SUB(api_release_sub)},
    {"check api", 9, FE_SUB(api_check_sub)},
    {"table api", 10, FE_SUB(api_table_sub)},
    {"table_rsp api", 11, FE_SUB(api_table_sub)},
    {"ep cqe api", 12, FE_SUB(api_plain_sub)},
    {"flush api", 13, FE_SUB(api_flush_sub)},
    {"cqe err api", 14, FE_SUB(api_cqe_err_sub)},
};
#undef FE_SUB

// These constants match the array bounds in fe_count_table: api[15], api_detail[15][8], and groups
// of four for stor (3), pt_mgt (2) and stor_abt (14).
constexpr uint32_t API_COUNT = 15;
constexpr uint32_t API_DETAIL = 8;
constexpr uint32_t STOR_GROUPS = 3;
constexpr uint32_t PT_MGT_GROUPS = 2;
constexpr uint32_t STOR_ABT_GROUPS = 14;
constexpr uint32_t GROUP_SUBS = 4;

// What the two counter printers are given.
struct fe_counter_view {
  const uint32_t *counters;
  // The number of slots in counters, which every name index is checked against.
  uint32_t counter_num;
  const fe_counter_name *names;
  uint32_t name_num;
  void *ctx;
  dump_print_fn print;
};

template <size_t N, size_t M>
fe_counter_view view_of(const uint32_t (&counters)[N], const fe_counter_name (&names)[M],
                        void *ctx, dump_print_fn print) {
  // Takes both counts from the array types, so a call cannot pass a length that differs from the
  // real array.
  return {counters, static_cast<uint32_t>(N), names, static_cast<uint32_t>(M), ctx, print};
}

// Prints only nonzero counters and returns true if any was found. A name whose index is past the
// array is reported and does not set the result. For example, abort_type[2] = 5 prints "[2]target
// reset" with 5 and returns true.
bool fe_check_counters(const fe_counter_view &v) {
  bool nonzero = false;
  for (uint32_t i = 0; i < v.name_num; i++) {
    uint32_t idx = v.names[i].index;
    if (idx >= v.counter_num) {
      v.print(v.ctx, "[%u]counter_size[%u] arr[%u] invalid\n", i, v.counter_num, idx);
      continue;
    }
    if (v.counters[idx] != 0) {
      v.print(v.ctx, "[%u]%-20s: %u\n", i, v.names[i].name, v.counters[idx]);
      nonzero = true;
    }
  }
  return nonzero;
}

void fe_print_counters(const fe_counter_view &v) {
  // Rejects an empty name table and one with more names than counters. Past that check, it prints
  // every counter, zeros included, numbered by row position rather than by index.
  if (v.name_num == 0 || v.name_num > v.counter_num) {
    v.print(v.ctx, "print err counter size = %u, tb size = %u\n", v.counter_num, v.name_num);
    return;
  }
  for (uint32_t i = 0; i < v.name_num; i++) {
    uint32_t idx = v.names[i].index;
    if (idx >= v.counter_num) {
      v.print(v.ctx, "[%u]counter_size[%u] arr[%u] invalid\n", i, v.counter_num, idx);
    } else {
      v.print(v.ctx, "[%u]%-30s: %u\n", i, v.names[i].name, v.counters[idx]);
    }
  }
}

// An event check over a name table that must have 1 to size rows; another
// table counts as clean.
bool check_events(const fe_counter_view &v) {
  // A rejected table returns false and so counts as clean. Its only printed trace is the size
  // line.
  if (v.name_num == 0 || v.name_num > v.counter_num) {
    v.print(v.ctx, "counter size = %u, tb size = %u\n", v.counter_num, v.name_num);
    return false;
  }
  return fe_check_counters(v);
}

void print_api_counts(const fe_count_table &t, void *ctx, dump_print_fn print) {
  print(ctx, "\napi count statistic:\n");
  print(ctx, "api start:\n");
  for (uint32_t r = 0; r < rows_of(api_names); r++) {
    const fe_counter_name &row = api_names[r];
    // A row past API_COUNT is reported and skipped, so neither its total nor its details are read.
    if (row.index >= API_COUNT) {
      print(ctx, "parse_api_count table[%u].addr %u > api_count size[%u]\n", r, row.index,
            API_COUNT);
      continue;
    }
    print(ctx, "%20s: %u\n", row.name, t.api[row.index]);
    if (row.sub != nullptr) {
      // t.api_detail[row.index] becomes a pointer to that api's 8-slot row, which then bounds the
      // detail indices.
      fe_print_counters({t.api_detail[row.index], API_DETAIL, row.sub, row.sub_count, ctx, print});
    }
  }
  print(ctx, "api end\n");
}

// Grouped statistics: four counters per group, named by the group's sub-table.
enum group_kind { GROUP_STOR, GROUP_STOR_ABT, GROUP_PT_MGT };

void print_group_error(group_kind kind, uint32_t r, uint32_t gi, uint32_t groups, uint32_t s,
                       uint32_t si, void *ctx, dump_print_fn print) {
  switch (kind) {
    case GROUP_STOR:
      print(ctx,
            "parse_stor_count table[%u].addr = %u stor = %u table[%u].sub_table[%u].addr "
            "stor[0] = %u\n",
            r, gi, groups, r, s, si);
      break;
    case GROUP_STOR_ABT:
      print(ctx,
            "parse_stor_abt_count tbl[%u].addr[%u] stor[%u] tbl[%u].sub_tbl[%u].addr "
            "stor[0][%u]\n",
            r, gi, groups, r, s, si);
      break;
    case GROUP_PT_MGT:
      print(ctx,
            "parse_pt_mgt_count table[%u].addr = %u pt_mgt = %u table[%u].sub_table[%u].addr "
            "pt_mgt[0] = %u\n",
            r, gi, groups, r, s, si);
      break;
  }
}

void print_groups(group_kind kind, const uint32_t *counters, uint32_t groups,
                  const fe_counter_name *names, uint32_t rows, void *ctx, dump_print_fn print) {
  // Each group's name is printed before its sub checks, so a group with bad indices still gets its
  // label, followed by error lines.
  for (uint32_t r = 0; r < rows; r++) {
    const fe_counter_name &g = names[r];
    if (kind == GROUP_STOR_ABT) {
      print(ctx, "%30s: ", g.name);
    } else {
      print(ctx, "%s: ", g.name);
    }
    for (uint32_t s = 0; s < g.sub_count; s++) {
      const fe_counter_name &sub = g.sub[s];
      // The group index must be below groups and the sub index below 4. Together they keep group *
      // 4 + sub below groups * 4, the array's length. For example, stor_abt "pf_abort" (10) and
      // "rsp_fail" (2) read stor_abt[42].
      if (g.index >= groups || sub.index >= GROUP_SUBS) {
        print_group_error(kind, r, g.index, groups, s, sub.index, ctx, print);
        continue;
      }
      uint32_t value = counters[g.index * GROUP_SUBS + sub.index];
      if (kind == GROUP_PT_MGT) {
        print(ctx, "%s[%u] ", sub.name, value);
      } else {
        // Both formats show the same 32-bit value; only pt_mgt uses %u.
        print(ctx, "%s[%llu] ", sub.name, static_cast<ull>(value));  // 32-bit counter, wide text
      }
    }
    print(ctx, "\n");
  }
}

// Admin commands the front end counted: a command whose answers and
// finishes do not balance its receipts is flagged.
void print_admin_commands(const fe_count_table &t, void *ctx, dump_print_fn print) {
  uint32_t errors = 0;
  // Walks all 200 records. Because records with code 0 are skipped, zeroed slots do not need to be
  // at the end.
  for (const fe_adm_record &r : t.adm) {
    if (r.code == 0 || (r.loop == 0 && r.recv == 0)) continue;
    const char *name = adm_cmd_name(r.code);
    // A code that adm_cmd_name does not know is reported and skipped, and it is not counted as an
    // error.
    if (name == nullptr) {
      print(ctx, "subopcode[%u] not in user cmd table! Please check!\n", unsigned{r.code});
      continue;
    }
    // A record is flagged for any failed answer, any command it could not execute, or a receipt
    // count that differs from the finish count, so recv 3 with call_fin 2 is flagged.
    // ADM_CMD_SET_DUMP is never flagged.
    bool bad = r.code != ADM_CMD_SET_DUMP &&
               (r.rsp_fail != 0 || r.cant_exe != 0 || r.recv != r.call_fin);
    print(ctx, "\nuser cmd[%s] subopcode[%u]:\n", name, unsigned{r.code});
    print(ctx, "loop[%u], recv[%u], rsp_succ[%u], rsp_fail[%u], cant_exe[%u], call_fin[%u] free[%u]%s\n",
          unsigned{r.loop}, unsigned{r.recv}, unsigned{r.rsp_succ}, unsigned{r.rsp_fail},
          unsigned{r.cant_exe}, unsigned{r.call_fin}, unsigned{r.free}, bad ? " ---> error" : "");
    if (bad) errors++;
  }
  // The summary line appears only when at least one record was flagged.
  if (errors != 0) {
    print(ctx, "user cmd check failed! some commands have error! error count[%u]\n\n", errors);
  }
}

void parse_count_info(uint32_t pf, const uint8_t *data, void *ctx, dump_print_fn print) {
  // Copies the whole 2956-byte table onto the stack, so later field reads are aligned whatever the
  // buffer's alignment. count_table has already checked the length.
  fe_count_table t = fe_record<fe_count_table>(data, 0);

  print(ctx, "pf %u check event:\n", pf);
  bool events = check_events(view_of(t.abort_type, abort_type_names, ctx, print));
  // The call comes before || so it always runs. With events || check_events(...), a nonzero
  // abort_type would skip printing the abort_event counters.
  events = check_events(view_of(t.abort_event, abort_event_names, ctx, print)) || events;
  print(ctx, events ? "abort and event check: failed.\n" : "abort and event check: pass.\n");

  print(ctx, "\npf %u count statistics:\n", pf);
  print_api_counts(t, ctx, print);

  print(ctx, "detail start:\n");
  print(ctx, "mgt cmd:\n");
  fe_print_counters(view_of(t.mgt, mgt_cmd_names, ctx, print));
  print(ctx, "io:\n");
  print(ctx, "abort type:\n");
  fe_print_counters(view_of(t.abort_type, abort_type_names, ctx, print));
  print(ctx, "abort event type:\n");
  fe_print_counters(view_of(t.abort_event, abort_event_names, ctx, print));
  print(ctx, "detail end\n");

  // Passes only when max_aen equals aen; for example, max 4 with aen 3 prints the fail line.
  print(ctx, t.max_aen == t.aen ? "aen num check: pass.\n" : "aen num check: fail, aen not full\n");
  print(ctx, "\t max aen = %u aen = %u.\n", unsigned{t.max_aen}, unsigned{t.aen});
  fe_print_counters(view_of(t.aen_type, aen_type_names, ctx, print));
  fe_print_counters(view_of(t.aen_stat, aen_stat_names, ctx, print));

  print(ctx, "\nstor statistics:\n");
  print_groups(GROUP_STOR, t.stor, STOR_GROUPS, stor_names, rows_of(stor_names), ctx, print);
  print(ctx, "\nstor abort statistics:\n");
  print_groups(GROUP_STOR_ABT, t.stor_abt, STOR_ABT_GROUPS, stor_abt_names, rows_of(stor_abt_names),
               ctx, print);

  print_admin_commands(t, ctx, print);

  print(ctx, "\npt mgt statistics:\n");
  print_groups(GROUP_PT_MGT, t.pt_mgt, PT_MGT_GROUPS, pt_mgt_names, rows_of(pt_mgt_names), ctx,
               print);
  print(ctx, "\n");
}

int count_table(uint32_t pf, const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // Longer input is accepted and its extra bytes are ignored. Both a short buffer and a full
  // decode return 0, so callers cannot tell them apart by the return value.
  if (len < FE_COUNT_TABLE_MIN) {
    print(ctx, "\nparse_count_info pf[%u] input len[%u] err\n", pf, len);
    return 0;
  }
  parse_count_info(pf, data, ctx, print);
  return 0;
}

}  // namespace

int fe_dump_count_table_0(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // The first argument, 0 or 1, only labels the output as pf 0 or pf 1; the same layout and checks
  // apply to both.
  return count_table(0, data, len, ctx, print);
}

int fe_dump_count_table_1(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  return count_table(1, data, len, ctx, print);
}
