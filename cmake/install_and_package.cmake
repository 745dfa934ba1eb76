# Installing the two programs, and the packages made of what is installed: a .tar.gz
# and a .deb on POSIX, a ZIP on Windows.
include(GNUInstallDirs)

# One package carries both programs: its version is both of theirs.
get_property(split_version GLOBAL PROPERTY split_VERSION)
get_property(build_version GLOBAL PROPERTY build_VERSION)
set(PACKAGE_VERSION "${split_version}+${build_version}")
# The maintainer named in the .deb and its changelog.
set(PACKAGE_CONTACT "split-build maintainers <split-build@example.org>"
    CACHE STRING "Name and mail address of the packages' maintainer")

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
  # install(PROGRAMS) is never stripped by itself: a stripped install (`cmake --install
  # --strip`, and CPack with CPACK_STRIP_FILES) strips the installed copy, while the
  # build tree keeps its debug information.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded -R .comment
                        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/${name}\"
                        COMMAND_ERROR_IS_FATAL ANY)
      endif()
    ")
  endif()
endforeach()
install(FILES ${text_file} DESTINATION ${doc_dir})

if(NOT WIN32)
  # The manual pages, named as the programs are installed, gzipped as Debian keeps them
  # (-n: no name or time stamp inside, so the same page gives the same bytes).
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(SPLIT ${PROGRAM_PREFIX}split)
  set(BUILD ${PROGRAM_PREFIX}build)
  string(TOUPPER ${SPLIT} SPLIT_UPPER)
  string(TOUPPER ${BUILD} BUILD_UPPER)
  set(gzipped "")
  foreach(text IN ITEMS man/split.1 man/build.1 changelog)
    get_filename_component(folder ${text} DIRECTORY)
    get_filename_component(name ${text} NAME)
    if(folder STREQUAL "man")
      set(name ${PROGRAM_PREFIX}${name})
    endif()
    set(made ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/packaging/${text}.in ${made} @ONLY)
    add_custom_command(
      OUTPUT ${made}.gz
      COMMAND ${GZIP_PROGRAM} -9nc ${made} > ${made}.gz
      DEPENDS ${made}
      COMMENT "Compressing ${name}")
    list(APPEND gzipped ${made}.gz)
  endforeach()
  add_custom_target(gzipped_texts ALL DEPENDS ${gzipped})
  list(POP_BACK gzipped changelog)
  install(FILES ${gzipped} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The changes and the licence terms, in the forms Debian reads, where it looks for them.
  install(FILES ${changelog} ${CMAKE_CURRENT_SOURCE_DIR}/packaging/copyright
          DESTINATION ${doc_dir})

  # A name that another program on PATH has too is told at install time: which of the
  # two runs then depends on the order of PATH.
  install(CODE "
    set(NAMES \"${installed_names}\")
    set(BIN_DIR \"\${CMAKE_INSTALL_PREFIX}/${program_dir}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/warn_shadowed_names.cmake\")
  ")
endif()

set(CPACK_PACKAGE_NAME split-build)
set(CPACK_PACKAGE_VERSION "${PACKAGE_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "divide un file in pezzi di ugual taglia e li riunisce byte per byte")
# The .deb's long description: one line of it per line here.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "${PROGRAM_PREFIX}split divide un file in pezzi di ugual taglia, l'ultimo con il resto,\n"
       "e lascia accanto al primo pezzo RICORDA.TXT, con il comando che li\n"
       "riunisce; ${PROGRAM_PREFIX}build unisce i file, nell'ordine dato, in un unico file.\n"
       "Servono a portare un file grande su supporti piccoli (oltre i 4 GiB di\n"
       "FAT32, o entro i limiti della posta) e a riaverlo identico byte per byte.\n"
       "Parlano italiano, chiedono prima di sovrascrivere un file e terminano\n"
       "con un codice che dice la causa di un errore.")
set(CPACK_PACKAGE_CONTACT "${PACKAGE_CONTACT}")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Its dependencies from what the programs link: the C library alone, when the C++
  # runtime is linked in (SPLIT_BUILD_STATIC_RUNTIME, as the release preset does); and,
  # by hand, the package of libcrypto, which the programs open only for /verifica.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libssl3 (>= 3.0.0)")
endif()
include(CPack)
