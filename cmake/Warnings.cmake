# Warnings are set per target, so third-party code and generated sources keep theirs.
function(kirav_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
endfunction()
