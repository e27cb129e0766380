kx_fuzz(vrl_encode SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_vrl_encode.cpp DEPS vrl_internal kx_win)
