# Warns about each of NAMES, installed in BIN_DIR, that a program elsewhere on PATH has
# too. Run at install time, and by the tests with cmake -P.
if(CMAKE_HOST_WIN32)
  set(path_list "$ENV{PATH}")
else()
  string(REPLACE ":" ";" path_list "$ENV{PATH}")
endif()
file(REAL_PATH "${BIN_DIR}" installed_dir)
foreach(name IN LISTS NAMES)
  foreach(dir IN LISTS path_list)
    if(dir STREQUAL "")
      continue()
    endif()
    set(other "${dir}/${name}")
    if(EXISTS "${other}" AND NOT IS_DIRECTORY "${other}")
      file(REAL_PATH "${dir}" other_dir)
      if(NOT other_dir STREQUAL installed_dir)
        message(WARNING "${name} installed in ${BIN_DIR} has the name of ${other}: which "
                        "of the two runs depends on the order of PATH. Choose other names "
                        "with -DPROGRAM_PREFIX=<prefix>.")
        break() # once for each name, for the first of PATH
      endif()
    endif()
  endforeach()
endforeach()
