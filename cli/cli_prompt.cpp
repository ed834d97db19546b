/*
 * Store function of noprompt rows: prints the question, taken from the row's value or else its
 * default, to the message stream, reads one word, writes the escaped answer to the operation log,
 * and returns 0 only for "y" or "Y".
 */
#include "cli/cli_prompt.h"

#include <stdio.h>
#include <string.h>

#include "cli/cli_log.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

constexpr unsigned k_answer_size = 16;

}  // namespace

int param_confirm(struct cli_param *row, void *block) {
  (void)block;
  // With a NULL row, or one with neither value nor default, the question is blank but still asked.
  const char *question = "";
  if (row != nullptr) {
    if (row->value != nullptr) {
      question = row->value;
    } else if (row->default_value != nullptr) {
      question = row->default_value;
    }
  }
  FILE *out = cli_msg_stream();
  fprintf(out, "Do you confirm the execution %s\n", question);
  fprintf(out, "Please input [y|Y] for yes, others for cancel\n");
  fprintf(out, "---------------------------------------------\n");
  // The question must be on the screen before the read blocks.
  fflush(stdout);
  fflush(out);

  // One blank-delimited word; a longer one than the buffer is no answer.
  char answer[k_answer_size] = {0};
  if (scanf_s("%s", answer, k_answer_size) != 1) {
    diag(1, "user input error\n");
    return CLI_ERR_USER_CANCEL;
  }
  bool yes = strcmp(answer, "y") == 0 || strcmp(answer, "Y") == 0;
  char logged[k_answer_size * 4];
  // If escaping fails, the log records an empty answer rather than the raw input.
  if (oplog_escape(answer, logged, sizeof logged) != 0) logged[0] = '\0';
  char text[96];
  int r = sprintf_s(text, sizeof text, "%s[%s]\n", yes ? "user authorize " : "user refused ",
                    logged);
  if (r < 0) {
    diag(0, "get input log failed. ret %d, param %s, input %s\n", r,
         row != nullptr && row->name != nullptr ? row->name : "", answer);
    return -22;
  }
  oplog_write(text);
  // Any word other than y or Y, such as "yes", is a refusal.
  if (!yes) {
    diag(1, "User canceled operation!\n");
    return CLI_ERR_USER_CANCEL;
  }
  return 0;
}
