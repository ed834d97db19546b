// Reads standard input with scanf_s/fscanf_s (or the wide forms) and prints
// what it got and what was left: "r1:a r2:s,b rest".
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "vellumc/vellumc.h"

int main(int argc, char **argv) {
  bool wide = argc > 1 && strcmp(argv[1], "wide") == 0;
  int a = 0, b = 0;
  char s[16] = "";
  int r1, r2;
  std::string rest;
  if (wide) {
    r1 = wscanf_s(L"%d", &a);
    r2 = fwscanf_s(stdin, L"%s%d", s, 16u, &b);
    wint_t c;
    while ((c = fgetwc(stdin)) != WEOF) rest.push_back(static_cast<char>(c));
  } else {
    r1 = scanf_s("%d", &a);
    r2 = fscanf_s(stdin, "%s%d", s, 16u, &b);
    int c;
    while ((c = fgetc(stdin)) != EOF) rest.push_back(static_cast<char>(c));
  }
  printf("%d:%s %d:%s,%s %s\n", r1, r1 == 1 ? std::to_string(a).c_str() : "", r2, s,
         r2 == 2 ? std::to_string(b).c_str() : "", rest.c_str());
  return 0;
}
