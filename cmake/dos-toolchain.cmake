# Cross build for DOS: tiny-model .COM programs (one 64 KB segment, loaded
# at offset 0x100) from Debian's own gcc/g++. -m16 makes real-mode code
# that still uses the 32-bit registers of a 386; the data model stays
# ILP32 (int, long and pointers are 32-bit, offsets fit in 16 bits).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# There is no C library to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# -march=i386: DOSBox 0.74 emulates no CMOV and no other post-386
# instruction; gcc's default tuning emits them and the program then
# freezes. The build scans the image for them as well.
set(TOLLSPOT_DOS_FLAGS
  "-m16 -march=i386 -mtune=i386 -mpreferred-stack-boundary=2 -ffreestanding -fno-builtin \
-fno-pie -fno-pic -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables \
-fcf-protection=none -ffunction-sections -fdata-sections")
set(CMAKE_C_FLAGS_INIT "${TOLLSPOT_DOS_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT
  "${TOLLSPOT_DOS_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "-m16 -march=i386")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,--gc-sections")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
