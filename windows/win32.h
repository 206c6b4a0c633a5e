// <windows.h>, for every file of this build. winbase.h names the parity
// settings of a DCB PARITY_NONE, PARITY_ODD and PARITY_EVEN as macros,
// the names the driver gives its line control bits (serial/serial.h); the
// DCB is set with NOPARITY, ODDPARITY and EVENPARITY here, so the macros
// go.
#pragma once

#include <windows.h>

#undef PARITY_NONE
#undef PARITY_ODD
#undef PARITY_EVEN
#undef PARITY_MARK
#undef PARITY_SPACE
