# Flags for everything built for the host. Warnings are errors; the asan
# preset adds AddressSanitizer and UndefinedBehaviorSanitizer.
function(tollspot_host_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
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
