# Debian's hardening, as its own packages are built: a stack protector, the checked forms of libc's string
# and memory calls, and relocations made read-only and bound at start. The flags come from dpkg-buildflags
# (hardening=+all) where it is installed, without its -O, -g and path maps, so each build type keeps its own
# optimisation and every output its bytes; none of them touches floating point. CMake reads CXXFLAGS and
# LDFLAGS from the environment but not CPPFLAGS, which holds _FORTIFY_SOURCE, so all go in as options here.
# Fortification reshapes code around std::memcpy, so a hot kernel's vector store may want __builtin_memcpy
# (bench/README.md, "Debian's hardening flags"). Debug builds go without them (_FORTIFY_SOURCE needs
# optimisation), and so do the sanitizer and fuzz builds, whose own instrumentation stays as it is.
set(hardening_cxx -fstack-protector-strong -Wformat -Werror=format-security)
set(hardening_cpp -D_FORTIFY_SOURCE=2)
set(hardening_ld -Wl,-z,relro -Wl,-z,now)
find_program(TAMBOREL_DPKG_BUILDFLAGS dpkg-buildflags)
if(TAMBOREL_DPKG_BUILDFLAGS)
  foreach(kind cxx cpp ld)
    string(TOUPPER ${kind}FLAGS name)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${TAMBOREL_DPKG_BUILDFLAGS} --get ${name}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(NOT failed)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-(O|g|ffile-prefix-map=|fdebug-prefix-map=)")
      set(hardening_${kind} ${flags})
    endif()
  endforeach()
endif()
# Whatever the compiler defines by itself gives way to the level asked for (a redefinition would warn).
if(NOT hardening_cpp MATCHES "-D_FORTIFY_SOURCE=")
  list(APPEND hardening_cpp -D_FORTIFY_SOURCE=2)
endif()
list(PREPEND hardening_cpp -U_FORTIFY_SOURCE)

set(optimised "$<NOT:$<CONFIG:Debug>>")
foreach(flag IN LISTS hardening_cxx hardening_cpp)
  add_compile_options("$<${optimised}:${flag}>")
endforeach()
foreach(flag IN LISTS hardening_ld)
  add_link_options("$<${optimised}:${flag}>")
endforeach()
list(JOIN hardening_cxx " " shown_cxx)
list(JOIN hardening_cpp " " shown_cpp)
list(JOIN hardening_ld " " shown_ld)
message(STATUS "Hardening (not in Debug): ${shown_cxx} ${shown_cpp} ${shown_ld}")
