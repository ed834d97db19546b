// Result codes, their texts and the status output.
#include "cli/cli_out.h"

#include <stdio.h>

#include <json-c/json.h>

#include "base/diag.h"
#include "cli/cli_json.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

const char *status_word(int32_t code) { return code == 0 ? "Success" : "Fail"; }
// Code 0 is never looked up in the table.
const char *status_desc(int32_t code) { return code == 0 ? "None" : out_error_desc(code); }

void print_status_lines(int32_t code) {
  printf("    Status Code = %d \n    Status = %s \n", code, status_word(code));
  printf("    Description = %s\n", status_desc(code));
}

// Label and name of the object the command ran on ("Virtual Drive",
// "c0:vd1"); "Unknow" and "" when it cannot be named.
const char *object_name(const cli_root *root, uint32_t type_id, char *name, size_t size) {
  // The name is emptied first, so a caller that gets "Unknow" prints an empty name.
  name[0] = '\0';
  const char *label = nullptr;
  switch (type_id) {
    case CLI_TYPE_SLOT: label = "Slot"; break;
    case CLI_TYPE_VD: label = "Virtual Drive"; break;
    case CLI_TYPE_RG: label = "Raid Group"; break;
    case CLI_TYPE_ENCL: label = "Enclosure"; break;
    // Controller, sc and sys objects cannot be named.
    default: return "Unknow";
  }
  // The enclosure node is required even for vd and rg, whose name does not use it.
  const cli_type_node *c = root != nullptr ? root->types[CLI_TYPE_CTRL] : nullptr;
  const cli_type_node *t = root != nullptr ? root->types[type_id] : nullptr;
  const cli_type_node *e = root != nullptr ? root->types[CLI_TYPE_ENCL] : nullptr;
  if (c == nullptr || t == nullptr || e == nullptr || c->name == nullptr || t->name == nullptr ||
      e->name == nullptr)
    return "Unknow";
  int r;
  // With the node names c, e, s and the ids 0, 2, 5, a slot is named "c0:e2:s5"; other types leave
  // out the enclosure part.
  if (type_id == CLI_TYPE_SLOT)
    r = sprintf_s(name, size, "%s%u:%s%u:%s%u", c->name, c->cur_id, e->name, e->cur_id, t->name,
                  t->cur_id);
  else
    r = sprintf_s(name, size, "%s%u:%s%u", c->name, c->cur_id, t->name, t->cur_id);
  // The name buffer is 32 bytes; a failed format empties it.
  if (r < 0) {
    name[0] = '\0';
    return "Unknow";
  }
  return label;
}

// Appends {CommandStatus, CommandData} of this object to CommandList,
// with an independent copy of the current CommandData.
void json_status_multi(int32_t code, const char *label, const char *name, json_object *doc) {
  json_object *list = nullptr;
  // CommandList must already be in the document; nothing is added when it is missing.
  if (doc == nullptr || !json_object_object_get_ex(doc, "CommandList", &list)) {
    diag(0, "add commandlist failed\n");
    return;
  }
  json_object *data = nullptr;
  json_object *copy = nullptr;
  // The copy is made by printing and parsing again, so later changes to CommandData leave this
  // entry as it is.
  if (json_object_object_get_ex(doc, "CommandData", &data) && data != nullptr)
    copy = json_tokener_parse(json_object_to_json_string_ext(data, JSON_PRINT_FLAGS));
  // When there is no CommandData, or the parse fails, the entry gets an empty object.
  if (copy == nullptr) copy = json_object_new_object();
  const json_row status_rows[] = {
      json_row_str(label, name),
      json_row_i64("StatusCode", code),
      json_row_str("Status", status_word(code)),
      json_row_str("Description", status_desc(code)),
  };
  json_object *status = json_create_object(status_rows, 4);
  const json_row entry_rows[] = {json_row_obj("CommandStatus", status),
                                 json_row_obj("CommandData", copy)};
  json_object *entry = json_create_object(entry_rows, 2);
  if (entry == nullptr || json_add_array_item(list, entry) != 0) {
    diag(0, "add commandlist failed\n");
  }
}

}  // namespace

const char *out_error_desc(int32_t code) { return out_error_desc_in(err_desc_table, ERR_DESC_NUM, code); }

// The first row with the code wins. A row with an empty text answers the not-added text. An
// unknown positive code is counted as a controller error; zero or a negative code counts as a
// system error.
const char *out_error_desc_in(const err_desc *table, size_t n, int32_t code) {
  for (size_t i = 0; table != nullptr && i < n; i++) {
    const err_desc &e = table[i];
    if (e.code != code) continue;
    if (e.desc == nullptr || e.desc[0] == '\0') return OUT_DESC_NOT_ADDED;
    return e.desc;
  }
  return code > 0 ? OUT_DESC_OTHER_CTRL : OUT_DESC_OTHER_SYS;
}

void out_print_rule(const char *text, uint32_t n) { out_print_rule_to(stdout, text, n); }

// The rule is text repeated n times: "=" with 110 gives a line of 110 signs.
void out_print_rule_to(FILE *out, const char *text, uint32_t n) {
  if (out == nullptr || text == nullptr || n == 0) return;
  for (uint32_t i = 0; i < n; i++) fputs(text, out);
  fputc('\n', out);
}

void out_status(uint8_t json_mode, int32_t code, json_object *root_json) {
  // In text mode the whole status block is printed here.
  if (json_mode == 0) {
    out_print_rule("=", OUT_RULE_WIDTH);
    print_status_lines(code);
    out_print_rule("=", OUT_RULE_WIDTH);
    return;
  }
  if (root_json == nullptr) {
    printf("error, param root_json is NULL\n");
    return;
  }
  // A success leaves any CommandStatus of the document as it is; only a failure writes its code,
  // word and text.
  if (code != 0) {
    json_object *status = nullptr;
    if (!json_object_object_get_ex(root_json, "CommandStatus", &status) || status == nullptr) {
      status = json_object_new_object();
      // When the status object cannot be added, status becomes NULL and the fields are skipped.
      if (json_add_obj(root_json, "CommandStatus", status) != 0) status = nullptr;
    }
    // Replaced key by key: the status object belongs to the document.
    if (status != nullptr) {
      json_add_obj(status, "StatusCode", json_object_new_int(code));
      json_add_obj(status, "Status", json_object_new_string("Fail"));
      json_add_obj(status, "Description", json_object_new_string(out_error_desc(code)));
    }
  }
  // The document is printed even when its status could not be written.
  out_json_print(root_json);
}

void out_status_multi(int32_t code, uint32_t type_id, cli_root *root) {
  char name[32];
  const char *label = object_name(root, type_id, name, sizeof name);
  // In JSON mode nothing is printed here; the entry only goes into the document.
  if (root != nullptr && root->json_mode != 0) {
    json_status_multi(code, label, name, root->root_json);
    return;
  }
  out_print_rule("=", OUT_RULE_WIDTH);
  printf("    %s = %s\n", label, name);
  print_status_lines(code);
  out_print_rule("=", OUT_RULE_WIDTH);
}
