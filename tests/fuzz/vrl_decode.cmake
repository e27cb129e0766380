kx_fuzz(vrl_decode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vrl_decode.cpp DEPS vrl_internal kx_win)
