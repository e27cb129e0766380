kx_fuzz(pindrel_cli SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pindrel_cli.cpp DEPS kx_motionconv)
