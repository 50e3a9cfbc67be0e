# Installation and packages. `cmake --install` puts the tool in bin/, the stubs in
# lib/lzsfx/, the manual page lzsfx(1) in share/man/man1/ and in share/doc/lzsfx/ what
# README and the help point to: README.md, docs/, languages/ (the texts of --language, the
# form of a texts file) and examples/, laid out as in the source tree so that README's
# links hold (a Windows build: all of it at the top, beside lzsfx.exe and
# lzsfx-stub.exe). CPack makes a Debian package of a
# Linux build (the tool carries the Windows stubs, and they lie in lib/lzsfx/ too) and a
# zip of a Windows build; scripts/package.sh makes both.
include(GNUInstallDirs)

if(WIN32)
  set(lzsfx_program_folder .)
  set(lzsfx_stub_folder .)
  set(lzsfx_doc_folder .)
else()
  set(lzsfx_program_folder ${CMAKE_INSTALL_BINDIR})
  set(lzsfx_stub_folder ${CMAKE_INSTALL_LIBDIR}/lzsfx)
  set(lzsfx_doc_folder ${CMAKE_INSTALL_DOCDIR})
endif()

install(TARGETS lzsfx RUNTIME DESTINATION ${lzsfx_program_folder} COMPONENT lzsfx)
install(TARGETS lzsfx-stub RUNTIME DESTINATION ${lzsfx_stub_folder} COMPONENT lzsfx)
get_property(lzsfx_cross_stubs GLOBAL PROPERTY lzsfx_stub_files)
foreach(entry IN LISTS lzsfx_cross_stubs)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 file)
  list(GET entry 1 name)
  install(FILES ${file} RENAME ${name} DESTINATION ${lzsfx_stub_folder} COMPONENT lzsfx)
endforeach()
install(FILES README.md DESTINATION ${lzsfx_doc_folder} COMPONENT lzsfx)
install(DIRECTORY docs languages examples DESTINATION ${lzsfx_doc_folder} COMPONENT lzsfx)
get_property(lzsfx_manual_page GLOBAL PROPERTY lzsfx_manual_page)
if(lzsfx_manual_page)
  install(FILES ${lzsfx_manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT lzsfx)
endif()

set(CPACK_PACKAGE_NAME lzsfx)
set(CPACK_PACKAGE_VENDOR lzsfx)
set(CPACK_PACKAGE_CONTACT "lzsfx maintainers <lzsfx@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "builder of self-extracting installers for Windows")
set(CPACK_PACKAGE_DESCRIPTION "lzsfx makes self-extracting installers: a small Windows program with LZHUF-compressed files appended, which unpacks them and starts a setup program. It lists, tests and extracts them too.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_COMPONENTS_ALL lzsfx)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_STRIP_FILES ${lzsfx_program_folder}/lzsfx)  # the Windows build strips its own
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
