# Compiler and linker settings shared by every target of the project.

add_library(lzsfx_flags INTERFACE)
target_compile_options(lzsfx_flags INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wno-unused-parameter)
target_compile_definitions(lzsfx_flags INTERFACE $<$<BOOL:${WIN32}>:WIN32_LEAN_AND_MEAN NOMINMAX>)

if(WIN32)
  # Static, stripped, no DLLs besides the system's; unused code and data dropped.
  target_compile_options(lzsfx_flags INTERFACE -ffunction-sections -fdata-sections)
  target_link_options(lzsfx_flags INTERFACE -static -static-libgcc -static-libstdc++
                      -Wl,--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)
endif()

if(LZSFX_SANITIZE)
  target_compile_options(lzsfx_flags INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                         -fno-omit-frame-pointer)
  target_link_options(lzsfx_flags INTERFACE -fsanitize=address,undefined)
endif()

# Fuzz builds (clang): every target gets the coverage instrumentation libFuzzer steers by
# and the sanitizers, so the library code a fuzz target links is measured and checked, not
# only the target's own file. The fuzz targets add the libFuzzer driver (tests/fuzz).
if(LZSFX_FUZZ)
  target_compile_options(lzsfx_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                         -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(lzsfx_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined)
endif()

# How the stub's libraries are compiled: without C++ exceptions, RTTI or unwind tables. A
# failure there ends in the failure report (common/failure.h), so nothing unwinds, and the
# stub links nothing of the C++ library's exception machinery.
add_library(lzsfx_stub_flags INTERFACE)
target_compile_options(lzsfx_stub_flags INTERFACE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
                       -fno-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections)
# The Windows stubs are built for size before speed: -Oz takes shorter encodings even where
# they need more steps, no function is inlined in part beside its whole copy, and data is
# aligned as the ABI asks and no further (the compiler would give every array of 32 bytes or
# more a 32-byte boundary, for vector loads the stub never makes). The decode loop keeps
# its own level (src/lzhuf).
if(WIN32)
  set(windows_stub_size_options -malign-data=abi $<$<CONFIG:MinSizeRel>:-Oz -fno-partial-inlining -falign-functions=1>)
  target_compile_options(lzsfx_stub_flags INTERFACE ${windows_stub_size_options})
  target_link_options(lzsfx_stub_flags INTERFACE ${windows_stub_size_options})
endif()

# The Linux stub is built against musl, a C library made for static linking: glibc brings
# its start-up, locale, stdio and dynamic loading code into any static program (some
# 670 KB for one that only writes a byte), musl a few kilobytes. Its sources see musl's C
# headers and the C++ library's own headers, whose templates (strings, vectors, views)
# they instantiate; nothing of the C++ library's compiled part is linked. Those headers
# were configured for glibc and mention a few of its names, which musl_libstdcxx_compat.h
# supplies. The sanitizer and fuzz builds keep glibc, which their run-times need.
set(LZSFX_STUB_MUSL OFF)
if(NOT WIN32 AND NOT LZSFX_SANITIZE AND NOT LZSFX_FUZZ)
  # Built for size as the Windows stubs are (their MinSizeRel build): what the stub runs
  # once per installer gains nothing from -O3's unrolling and inlining. The decoder's hot
  # path keeps the build's speed level (src/lzhuf).
  target_compile_options(lzsfx_stub_flags INTERFACE $<$<CONFIG:Release,RelWithDebInfo>:-Os>)
  # Where Debian's musl-dev puts it; the link map check (tests/platform) looks there too.
  string(REGEX REPLACE "-gnu$" "-musl" musl_architecture "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(LZSFX_MUSL_LIBRARY_DIR /usr/lib/${musl_architecture})
  find_file(LZSFX_MUSL_SPECS musl-gcc.specs PATHS ${LZSFX_MUSL_LIBRARY_DIR} NO_DEFAULT_PATH)
  find_path(LZSFX_MUSL_INCLUDE_DIR stdio.h PATHS /usr/include/${musl_architecture} NO_DEFAULT_PATH)
  if(LZSFX_MUSL_SPECS AND LZSFX_MUSL_INCLUDE_DIR AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(LZSFX_STUB_MUSL ON)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                    OUTPUT_VARIABLE compiler_include_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(stub_include_dirs)
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
      if(dir MATCHES "/c\\+\\+/")
        list(APPEND stub_include_dirs ${dir})
      endif()
    endforeach()
    list(APPEND stub_include_dirs ${compiler_include_dir} ${LZSFX_MUSL_INCLUDE_DIR})
    target_compile_options(lzsfx_stub_flags INTERFACE -nostdinc)
    foreach(dir IN LISTS stub_include_dirs)
      target_compile_options(lzsfx_stub_flags INTERFACE "SHELL:-isystem ${dir}")
    endforeach()
    target_compile_options(lzsfx_stub_flags INTERFACE
                           "SHELL:-include ${PROJECT_SOURCE_DIR}/cmake/musl_libstdcxx_compat.h")
  else()
    message(WARNING "lzsfx: no musl (scripts/install-deps.sh installs musl-dev); the Linux stub is linked "
                    "statically against glibc and weighs some 950 KB")
  endif()
endif()

# Declares one library of src/ with the libraries it may use. The dependency order of
# the tree is this list of links; tests/check_layering.sh checks that the includes agree.
#
# A library the stub links (STUB) is built a second time as <name>_stub, with the stub's
# flags and from its sources less BUILDER_SOURCES (what only the builder and the tests
# use); it links the _stub form of each library of ours it depends on. On Windows the
# _stub forms are compiled for link-time optimisation, so that the stub program drops and
# inlines across them (lzsfx_stub_program).
function(lzsfx_library name)
  cmake_parse_arguments(ARG "STUB" "" "SOURCES;BUILDER_SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES} ${ARG_BUILDER_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC lzsfx_flags ${ARG_DEPENDS})
  if(ARG_STUB)
    set(stub_depends)
    foreach(dependency IN LISTS ARG_DEPENDS)
      if(dependency MATCHES "^lzsfx_")
        list(APPEND stub_depends ${dependency}_stub)
      else()
        list(APPEND stub_depends ${dependency})
      endif()
    endforeach()
    add_library(${name}_stub STATIC ${ARG_SOURCES})
    target_include_directories(${name}_stub PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name}_stub PUBLIC lzsfx_flags lzsfx_stub_flags ${stub_depends})
    set_property(TARGET ${name}_stub PROPERTY INTERPROCEDURAL_OPTIMIZATION ${WIN32})
  endif()
endfunction()

# Declares a program linked as the stub is: from the _stub form of the libraries and the
# stub's run-time (operator new on the system heap), on Windows with the stub's resources
# and its own entry point instead of the C run-time's start-up code (win32_stub_main.cpp);
# its link map (lzsfx-stub.map beside it) shows where every byte comes from. On Windows
# it is optimised at link time, which takes some 4 KB of code off each installer.
function(lzsfx_stub_program name)
  if(WIN32)
    add_executable(${name} WIN32 ${ARGN})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(c_prefix _)  # the 32-bit C names
    else()
      set(c_prefix "")
    endif()
    set(entry ${c_prefix}StubStartup)
    target_link_libraries(${name} PRIVATE lzsfx_stub_resources)
    target_link_options(${name} PRIVATE -nostartfiles -Wl,--entry=${entry})
    # The stub's own section layout (src/stub/windows_stub.ld.in): the import tables in the
    # read-only data.
    set(STUB_POINTER_BYTES ${CMAKE_SIZEOF_VOID_P})
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(STUB_POINTER LONG)
    else()
      set(STUB_POINTER QUAD)
    endif()
    set(layout ${CMAKE_BINARY_DIR}/src/stub/windows_stub.ld)
    configure_file(${PROJECT_SOURCE_DIR}/src/stub/windows_stub.ld.in ${layout} @ONLY)
    target_link_options(${name} PRIVATE -Wl,--default-script=${layout})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${layout})
    # The linker (binutils 2.40) crashes while it builds the base relocations when the
    # link-time optimised code calls C library functions that were loaded only after the
    # optimisation (the compiler's built-in string functions, the exit path). Naming them
    # here loads them with the rest. After a change that brings the crash back, add what
    # `nm -u` lists for the optimised object (-save-temps keeps it).
    foreach(function exit _onexit memchr memcmp memmove strlen)
      target_link_options(${name} PRIVATE -Wl,-u,${c_prefix}${function})
    endforeach()
    # The linker's DOS program dropped, so that the headers take 512 bytes less
    # (src/stub/compact_pe_headers.py).
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/src/stub/compact_pe_headers.py $<TARGET_FILE:${name}>
      VERBATIM)
  else()
    add_executable(${name} ${ARGN})
    # Static, so that it runs on any x86-64 Linux whatever C library it has; unused code
    # dropped. The sanitizers' run-times cannot be linked statically.
    if(NOT LZSFX_SANITIZE AND NOT LZSFX_FUZZ)
      target_link_options(${name} PRIVATE -static -Wl,--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)
    endif()
  endif()
  target_link_libraries(${name} PRIVATE lzsfx_flags lzsfx_stub_flags lzsfx_stub_runtime lzsfx_extract_stub
                        lzsfx_window_stub lzsfx_platform_stub)
  # On Linux with musl: its start files and C library by its own link recipe, and beside
  # them only the compiler's helper library; the C++ library is not even searched.
  if(NOT WIN32 AND LZSFX_STUB_MUSL)
    target_link_options(${name} PRIVATE -specs=${LZSFX_MUSL_SPECS} -nodefaultlibs)
    target_link_libraries(${name} PRIVATE c gcc)
  endif()
  target_link_options(${name} PRIVATE "-Wl,-Map=$<TARGET_FILE_DIR:${name}>/${name}.map")
  set_property(TARGET ${name} PROPERTY INTERPROCEDURAL_OPTIMIZATION ${WIN32})
endfunction()
