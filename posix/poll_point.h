// Every clock reading and key test passes here: a signal that asked us to
// stop is acted on, the lines and the terminal are read, and once the
// program has found nothing to do for a while, the call waits (poll on the
// lines and the terminal) for at most `max_wait_ms`, returning as soon as
// a byte or a key arrives. The loops of the core poll at full speed; this
// keeps them from burning a core while nothing happens, without slowing a
// burst of bytes (any byte, and any byte the program takes out of the
// receive buffer, counts as something to do).
#pragma once

void poll_point(int max_wait_ms);
