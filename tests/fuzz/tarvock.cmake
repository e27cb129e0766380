kx_fuzz(tarvock SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tarvock.cpp DEPS kx_modelconv)
