// Progress line of the firmware transfers, on the notice stream (standard
// error in JSON mode): a second thread redraws
// "Upgrading (xx.xx%), ..." whenever progress is set and at least once a
// second, with one to five dots while nothing changes, and erases the line
// when it stops. One transfer at a time; start, set and stop are called from
// the command's thread, and every successful start is followed by a stop.
#ifndef CORVEX_CLI_PROGRESS_H
#define CORVEX_CLI_PROGRESS_H

#include <stdint.h>
#include <stdio.h>

// 0, or the error number of the step that failed (EBUSY when running).
int progress_start(void);
// Sets the percent to fraction x 100 and redraws at once: 0 or an error
// number. Before a start it only stores the value.
int progress_set(double fraction);
// progress_set of the stream's position over total: -22 for a NULL stream,
// a total of 0 or an unreadable position.
int progress_set_from_file(FILE *fp, uint32_t total);
// Stops the thread and waits for it; nothing when it is not running.
void progress_stop(void);
// The percent last set.
double progress_percent(void);

#endif
