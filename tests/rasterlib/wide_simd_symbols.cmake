# Fails when an object built with wider SIMD flags (the library's
# *_avx2.cpp files) defines a weak or unique symbol. Such a symbol is an
# inline function or template instance that other files may compile too;
# the linker keeps one copy for all callers, and an AVX2 copy stops a CPU
# without AVX2 (see rasterlib/cpu_p.h).
#
# cmake -DNM=<nm> -DOBJECTS=<object files, separated by |> -P wide_simd_symbols.cmake
if(NOT NM OR NOT OBJECTS)
  message(FATAL_ERROR "usage: cmake -DNM=<nm> -DOBJECTS=<a.o|b.o|...> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
string(REPLACE "|" ";" objects "${OBJECTS}")

set(wide "")
foreach(o IN LISTS objects)
  if(o MATCHES "_avx2\\.cpp\\.o(bj)?$")
    list(APPEND wide "${o}")
  endif()
endforeach()
# No wide object at all means the naming changed and the check would pass
# on nothing.
if(NOT wide)
  message(FATAL_ERROR "no *_avx2.cpp objects among: ${objects}")
endif()

set(found "")
foreach(o IN LISTS wide)
  execute_process(COMMAND "${NM}" --defined-only -C "${o}"
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${o}: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  foreach(line IN LISTS lines)
    # W/V: weak function/object, u: unique global (both merged across files).
    if(line MATCHES "^[0-9a-fA-F]* *([WVu]) (.*)$")
      get_filename_component(name "${o}" NAME)
      string(APPEND found "  ${name}: ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH wide count)
if(found)
  message(FATAL_ERROR "weak or shared symbols in objects built with wider SIMD flags:\n${found}"
          "Give them internal linkage (anonymous namespace) or keep shared inline helpers out of these files.")
endif()
message(STATUS "${count} wide SIMD objects, no weak or shared symbols")
