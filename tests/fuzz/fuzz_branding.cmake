# The builder's readers of icons, texts and stubs and its branding writer, each through a
# whole build that `list` and `test` must then accept (branding_round_trip.h). The icon
# and texts targets brand the stub target's seed, a real 32-bit Windows stub.
foreach(target fuzz_icon fuzz_texts fuzz_stub_branding)
  lzsfx_fuzz_target(${target} SOURCES ${target}.cpp branding_round_trip.cpp DEPENDS lzsfx_toolparts)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE
      LZSFX_FUZZ_SEED_STUB="${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_stub_branding/win32-stub")
  endif()
endforeach()
