# Stub programs built into the tool: each becomes a generated source that holds its bytes
# (cmake/EmbedFile.cmake) and a compile definition LZSFX_EMBEDDED_<NAME> that tells
# tools/lzsfx/build/embedded_stubs.cpp it is there.
include(ExternalProject)

# Sub-builds of the Windows stubs cost a few minutes on the first build; sanitizer and
# fuzz builds do without them.
set(lzsfx_embed_default ON)
if(LZSFX_SANITIZE OR LZSFX_FUZZ)
  set(lzsfx_embed_default OFF)
endif()
option(LZSFX_EMBED_WINDOWS_STUBS "Build the Windows stubs too and put them into lzsfx (needs mingw-w64)"
       ${lzsfx_embed_default})

# Puts file's bytes into library as lzsfx::tool::embedded::symbol (cmake/EmbedFile.cmake);
# the remaining arguments are what the file is made by, if anything.
function(lzsfx_embed_file library symbol file)
  set(source ${CMAKE_CURRENT_BINARY_DIR}/embedded_${symbol}.cpp)
  add_custom_command(OUTPUT ${source}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${source} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    DEPENDS ${ARGN} ${file} ${PROJECT_SOURCE_DIR}/cmake/EmbedFile.cmake
    COMMENT "Embedding ${symbol}"
    VERBATIM)
  target_sources(${library} PRIVATE ${source})
endfunction()

# Embeds file (a path, generator expressions allowed), made by the target `producer`, into
# library as the stub `name`.
function(lzsfx_embed_stub library name file producer)
  lzsfx_embed_file(${library} ${name}_stub ${file} ${producer})
  string(TOUPPER ${name} upper)
  target_compile_definitions(${library} PRIVATE LZSFX_EMBEDDED_${upper}=1)
endfunction()

# Builds the stub with a cross toolchain in a sub-build below this build's folder and
# embeds it as `name`; does nothing when the compiler is not installed. The stub file is
# also installed with the tool (lzsfx_stub_files lists what to install).
function(lzsfx_cross_stub library name toolchain compiler)
  find_program(lzsfx_${name}_compiler ${compiler})
  if(NOT lzsfx_${name}_compiler)
    message(STATUS "lzsfx: no ${compiler}; the ${name} stub is not built into lzsfx")
    return()
  endif()
  set(binary ${CMAKE_BINARY_DIR}/stubs/${name})
  set(stub ${binary}/src/stub/lzsfx-stub.exe)
  ExternalProject_Add(lzsfx_stub_${name}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${binary}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}
               -DCMAKE_BUILD_TYPE=MinSizeRel -DLZSFX_TESTS=OFF -DLZSFX_BENCH=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build ${binary} --target lzsfx-stub
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${stub}
    INSTALL_COMMAND ""
    STEP_TARGETS build)
  lzsfx_embed_stub(${library} ${name} ${stub} lzsfx_stub_${name})
  set_property(GLOBAL APPEND PROPERTY lzsfx_stub_files "${stub}|lzsfx-stub-${name}.exe")
endfunction()
