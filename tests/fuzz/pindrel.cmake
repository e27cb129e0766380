kx_fuzz(pindrel SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pindrel.cpp DEPS kx_motionconv)
