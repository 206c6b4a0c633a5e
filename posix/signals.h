// SIGINT, SIGTERM and SIGHUP during a run abort the callout: the handler
// only notes the signal; the next clock reading or key test closes the
// port as serial_close(0) does (DTR dropped so the modem hangs up), frees
// the traces, restores the terminal and the line, releases the locks,
// says "tollspot: interrupted by SIGTERM; exiting with status 2" on
// standard error and ends the program with status 2. A second signal
// before that ends it at once (terminal restored, status 2). SIGTSTP
// (Ctrl-Z) gives the terminal its settings back while the program is
// stopped.
#pragma once

void signals_install();
// Called at every clock reading and key test.
void signals_act_on_pending();
