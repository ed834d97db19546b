#!/usr/bin/env python3
"""Generates the ATA attribute tables of `show smart` from the drive
database of smartmontools (drivedb.h, a C initializer of string rows).

    gen_smart_db.py DRIVEDB OUT.cpp

The default definitions are the DEFAULT row. The model rows are, in the
database's order within each group, the rows of these families whose
attribute options (-v) all use the raw formats of the table below (rows
that use the old aliases such as "minutes" belong to older drives):

  solid-state drives and flash modules, up to the last flash-module row,
  and the SK hynix SSDs (Apple's own SSD rows are left out);
  HGST, Hitachi, WDC Ultrastar and Toshiba rows with helium-level or extra
  attributes;
  Seagate hard disks and solid-state drives: the Barracuda 7200.14 rows
  first, and the Seagate families that come before them in the database
  right after the three rows the layout pins;
  WDC drives.

Where the tool's layout keeps its own raw format for a definition
(OWN_FORMATS), that format replaces the database's. The build stops when a
row that the layout pins (index, model and firmware pattern, number of
definitions, the definitions it names) does not come out where it must.
"""
import re
import sys

RAW_FORMATS = ["", "raw8", "raw16", "raw48", "hex48", "raw56", "hex56", "raw64", "hex64",
               "raw16(raw16)", "raw16(avg16)", "raw24(raw8)", "raw24/raw24", "raw24/raw32",
               "sec2hour", "min2hour", "halfmin2hour", "msec24hour32", "tempminmax", "temp10x"]


SEAGATE = "ST(1000|1500|2000|2500|3000)DM00[1-3]-9YN16."
M4 = "C400-MTFDDA[ACK](064|128|256|512)MAM|M4-CT(032|064|128|256|512)M4SSD[123]"
M4_FIXED = M4 + "|MTFDDA[AK](064|128|256|512|050|100|200|400)MA[MNR]-1[JKS]1.*"
M4_FIXED_FW = "030[9-Z]|03[1-Z].|0[4-Z]..|[1-Z]....*"

# (model pattern, firmware pattern, attribute id): raw format. The m4 with
# fixed firmware counts its unaligned accesses in one 48-bit number.
OWN_FORMATS = {
    (M4_FIXED, M4_FIXED_FW, 181): 3,
}

# The Barracuda 7200.14 rows the layout pins at the head of the Seagate group.
SEAGATE_PINNED = 3


def tokens(src):
    i, n = 0, len(src)
    out = []
    while i < n:
        if src.startswith("//", i):
            j = src.find("\n", i)
            i = n if j < 0 else j
        elif src.startswith("/*", i):
            j = src.find("*/", i + 2)
            if j < 0:
                raise SystemExit("drivedb: unterminated comment")
            i = j + 2
        elif src[i] == '"':
            j = i + 1
            s = []
            while src[j] != '"':
                if src[j] == "\\":
                    s.append(src[j + 1])
                    j += 2
                else:
                    s.append(src[j])
                    j += 1
            # Adjacent literals are one string.
            if out and out[-1][0] == "s":
                out[-1] = ("s", out[-1][1] + "".join(s))
            else:
                out.append(("s", "".join(s)))
            i = j + 1
        elif src[i] in "{},":
            out.append((src[i], None))
            i += 1
        else:
            i += 1
    return out


def rows_of(src):
    rows, cur = [], None
    for kind, value in tokens(src):
        if kind == "{":
            cur = []
        elif kind == "}":
            if cur is not None:
                rows.append(cur)
            cur = None
        elif kind == "s" and cur is not None:
            cur.append(value)
    for r in rows:
        if len(r) != 5:
            raise SystemExit("drivedb: a row without its five texts: %r" % (r[:1],))
    return rows


def definitions(presets):
    """(id, format, byte order or None, name or None) of each -v option;
    None when an option uses a format outside the table."""
    defs = []
    for opt in re.findall(r"-v\s+(\S+)", presets):
        parts = opt.split(",")
        if len(parts) < 2 or not parts[0].isdigit():
            return None
        fmt, _, order = parts[1].partition(":")
        if fmt not in RAW_FORMATS or fmt == "":
            return None
        name = parts[2] if len(parts) > 2 and parts[2] else None
        defs.append((int(parts[0]), RAW_FORMATS.index(fmt), order or None, name))
    return defs


def group_of(family, in_flash_part):
    if family.startswith("Apple"):
        return None
    if family.startswith("Seagate"):
        return "seagate"
    if family.startswith(("HGST", "Hitachi", "Western Digital Ultrastar", "Toshiba")):
        return "helium"
    if family.startswith(("WD ", "Western Digital")):
        return "wdc"
    if family.startswith("SK hynix") or in_flash_part:
        return "ssd"
    return None


def own_formats(model, firmware, defs):
    return [(i, OWN_FORMATS.get((model, firmware, i), f), o, n) for i, f, o, n in defs]


def select(rows):
    default = None
    groups = {"ssd": [], "helium": [], "seagate": [], "wdc": []}
    in_flash_part = False
    seagate_open = False
    seagate_early = []
    for family, model, firmware, _warning, presets in rows:
        if family == "DEFAULT":
            default = definitions(presets)
            in_flash_part = True
            continue
        if family.startswith(("VERSION", "USB:", "$")):
            continue
        defs = definitions(presets)
        if not defs:
            continue
        group = group_of(family, in_flash_part)
        row = (family, model, firmware or None, own_formats(model, firmware or None, defs))
        if group == "seagate":
            seagate_open = seagate_open or family.startswith("Seagate Barracuda 7200.14")
            if not seagate_open:
                # Such as the FireCuda drives: kept, behind the pinned rows.
                seagate_early.append(row)
                continue
        if group is not None:
            groups[group].append(row)
        if family == "Xmore Industrial SATA SSDs":
            in_flash_part = False
    if default is None:
        raise SystemExit("drivedb: no DEFAULT row")
    groups["seagate"][SEAGATE_PINNED:SEAGATE_PINNED] = seagate_early
    return default, groups["ssd"] + groups["helium"] + groups["seagate"] + groups["wdc"], groups


def check(default, db):
    errors = []
    if len(default) != 64:
        errors.append("%d default definitions, not 64" % len(default))
    formats = {d[0]: d[1] for d in default}
    special = {3: 10, 5: 9, 9: 11, 190: 18, 194: 18, 196: 9, 240: 11}
    for ident, fmt in formats.items():
        if fmt != special.get(ident, 3):
            errors.append("default %d has format %d" % (ident, fmt))
    # (index, model, firmware, number of definitions, definitions it must
    # hold as (id, format, byte order, name)).
    seagate_defs = [(188, 2, None, None), (240, 17, None, None)]
    pins = [
        (0, "SFCF(2048|4096|8192|16GB|32GB|64GB)H[0-9]BU[24]TO-(C|I)-(MS|QT|NU)-5[0-9]7-STD", None, 7,
         [(196, 12, None, "Spare_Blocks"), (213, 12, None, "Spare_Blocks_Worst_Chip"), (229, 3, None, "Erase_Count"),
          (203, 3, None, "Total_ECC_Errors"), (232, 3, None, "Total_Number_of_Reads"),
          (214, 3, None, "Reserved_Attribute"), (215, 3, None, "Current_TRIM_Percent")]),
        (8, M4_FIXED, M4_FIXED_FW, 13, [(181, 3, None, "Non4k_Aligned_Access")]),
        (9, M4, None, 10, [(181, 2, None, "Non4k_Aligned_Access")]),
        (54, "Kingston SSDNow V Series [0-9]*GB|TS(2|4|8|16|32|64|128|192)GSSD(18|25)[MS]?-[MS]", "[BVv].*", 5,
         [(229, 8, "w012345r", "Halt_System/Flash_ID"), (232, 8, "w012345r", "Firmware_Version_Info"),
          (233, 4, "w01234", "ECC_Fail_Record"), (234, 12, "w01234", "Avg/Max_Erase_Count"),
          (235, 12, "w01z23", "Good/Sys_Block_Count")]),
        (77, "HGST HDN72(40[34]|60[456]|808)0ALE6(04|1[04]|40)", None, 1, [(22, 3, None, "Helium_Level")]),
        (95, SEAGATE, "CC(4[H-Z]|[5-9A-Z]..*)", 2, seagate_defs),
        (96, SEAGATE, "CC4[679CG]", 2, seagate_defs),
        (97, SEAGATE, None, 2, seagate_defs),
    ]
    for index, model, firmware, count, pinned in pins:
        if index >= len(db):
            errors.append("row %d missing" % index)
            continue
        _family, m, f, defs = db[index]
        if (m, f, len(defs)) != (model, firmware, count):
            errors.append("row %d is %r %r with %d definitions" % (index, m, f, len(defs)))
        for ident, fmt, order, name in pinned:
            if (ident, fmt, order, name) not in defs:
                errors.append("row %d does not define %d as %r format %d order %r" % (index, ident, name, fmt, order))
    if errors:
        raise SystemExit("drivedb: the rows do not come out as the tool needs them:\n  " + "\n  ".join(errors))


def c_text(s):
    if s is None:
        return "nullptr"
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def emit(default, db, groups, out):
    tables = []  # distinct override tables, shared by rows with the same definitions
    index_of = {}
    rows = []
    for family, model, firmware, defs in db:
        key = tuple(defs)
        if key not in index_of:
            index_of[key] = len(tables)
            tables.append(defs)
        rows.append((family, model, firmware, index_of[key], len(defs)))
    lines = ["// Generated by commands/pd/smart/gen_smart_db.py from smartmontools' drivedb.h.",
             "// Do not edit.", '#include "commands/pd/smart/smart_db.h"', ""]

    def defs_text(defs):
        return ",\n".join("    {%s, %d, %d, %s}" % (c_text(n), i, f, c_text(o)) for i, f, o, n in defs)

    lines.append("const struct smart_attr_def smart_default_attrs[SMART_DEFAULT_ATTR_NUM] = {")
    lines.append(defs_text(default) + ",")
    lines.append("};")
    lines.append("")
    for t, defs in enumerate(tables):
        lines.append("static const struct smart_attr_def smart_overrides_%d[] = {" % t)
        lines.append(defs_text(defs) + ",")
        lines.append("};")
    lines.append("")
    lines.append("const struct smart_model_entry smart_model_db[] = {")
    for family, model, firmware, t, n in rows:
        lines.append("    // %s" % family.replace("\\", "/"))
        lines.append("    {smart_overrides_%d, %d, %s, %s}," % (t, n, c_text(model), c_text(firmware)))
    lines.append("};")
    lines.append("const size_t smart_model_db_num = sizeof(smart_model_db) / sizeof(smart_model_db[0]);")
    lines.append("const size_t smart_model_db_defs = %d;" % sum(len(d) for _f, _m, _w, d in db))
    lines.append("const size_t smart_model_db_distinct_defs = %d;" % sum(len(d) for d in tables))
    bounds = []
    start = 0
    for g in ("ssd", "helium", "seagate", "wdc"):
        bounds.append((g, start, start + len(groups[g])))
        start += len(groups[g])
    lines.append("const struct smart_model_group smart_model_groups[SMART_MODEL_GROUP_NUM] = {")
    for g, a, b in bounds:
        lines.append('    {"%s", %d, %d},' % (g, a, b))
    lines.append("};")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: gen_smart_db.py DRIVEDB OUT.cpp")
    with open(sys.argv[1], encoding="latin-1") as f:
        rows = rows_of(f.read())
    default, db, groups = select(rows)
    check(default, db)
    emit(default, db, groups, sys.argv[2])


if __name__ == "__main__":
    main()
