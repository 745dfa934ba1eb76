# Installing the two programs, and the packages made of what is installed: a .tar.gz
# and a .deb on POSIX, a ZIP on Windows.
include(GNUInstallDirs)

if(WIN32)
  # As a Windows user unpacks them: the programs and a short text side by side.
  set(program_dir .)
  set(doc_dir .)
  set(text_file ${CMAKE_CURRENT_BINARY_DIR}/LEGGIMI.TXT)
  # Notepad's line ends.
  file(READ ${CMAKE_CURRENT_SOURCE_DIR}/packaging/LEGGIMI.TXT text)
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${text_file} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${CMAKE_CURRENT_SOURCE_DIR}/packaging/LEGGIMI.TXT)
else()
  set(program_dir ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/split-build)
  set(text_file ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
endif()

set(installed_names "")
foreach(program IN ITEMS split build)
  set(name ${PROGRAM_PREFIX}${program}${CMAKE_EXECUTABLE_SUFFIX})
  install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${program_dir} RENAME ${name})
  list(APPEND installed_names ${name})
endforeach()
install(FILES ${text_file} DESTINATION ${doc_dir})

# A name that another program on PATH has too is told at install time: which of the two
# runs then depends on the order of PATH.
if(NOT WIN32)
  install(CODE "
    set(NAMES \"${installed_names}\")
    set(BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/${program_dir}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/warn_shadowed_names.cmake\")
  ")
endif()

get_property(split_version GLOBAL PROPERTY split_VERSION)
get_property(build_version GLOBAL PROPERTY build_VERSION)
set(CPACK_PACKAGE_NAME split-build)
# One package carries both programs: its version is both of theirs.
set(CPACK_PACKAGE_VERSION "${split_version}+${build_version}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "split e build: divide un file in pezzi di ugual taglia e li riunisce byte per byte")
set(CPACK_PACKAGE_CONTACT "split-build maintainers <split-build@localhost>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Its dependencies from what the programs link: the C library alone, when the C++
  # runtime is linked in (SPLIT_BUILD_STATIC_RUNTIME, as the release preset does).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
