# The stub image reader on arbitrary program files, and the patch of a stub it accepts.
lzsfx_fuzz_target(fuzz_stub_image SOURCES fuzz_stub_image.cpp DEPENDS lzsfx_stubimage)
