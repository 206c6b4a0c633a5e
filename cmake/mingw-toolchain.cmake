# Cross build for 64-bit Windows with Debian's mingw-w64 (the win32 thread
# model: no C++ threads are used). Static: TOLLSPOT.EXE needs no DLL of
# the compiler's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLLSPOT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLLSPOT_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${TOLLSPOT_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${TOLLSPOT_MINGW_PREFIX}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")

set(CMAKE_FIND_ROOT_PATH /usr/${TOLLSPOT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
