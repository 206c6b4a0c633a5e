# Flags for everything built for the host. Warnings are errors; the asan
# preset adds AddressSanitizer and UndefinedBehaviorSanitizer.
function(tollspot_host_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  # Hardened as Debian builds its programs: the C library's checked calls
  # (they need the optimiser, so not in a Debug build), a stack guard,
  # relocations read-only and bound when the program starts (on Windows:
  # loaded at a random address, its data not executable).
  target_compile_options(${target} PRIVATE -fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  if(WIN32)
    # mingw-w64 keeps the stack guard's and the checked calls' runtime
    # in libssp, which the flag at the link brings in.
    target_link_options(${target} PRIVATE -fstack-protector-strong
      -Wl,--dynamicbase,--nxcompat,--high-entropy-va)
  else()
    target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
  endif()
  if(TOLLSPOT_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# The core is written in the subset that also builds freestanding for DOS;
# keep the host build honest about it.
function(tollspot_core_flags target)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti)
endfunction()
