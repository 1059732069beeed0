# Fails unless every file of FILES ('|'-separated) is in FOLDER and holds
# more than its header.
string(REPLACE "|" ";" files "${FILES}")
foreach(f ${files})
  set(path "${FOLDER}/${f}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "missing beside the program: ${path}")
  endif()
  file(SIZE "${path}" bytes)
  if(bytes LESS 64)
    message(FATAL_ERROR "too short (${bytes} bytes): ${path}")
  endif()
endforeach()
