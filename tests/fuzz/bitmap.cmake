kx_fuzz(bitmap SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_bitmap.cpp DEPS vrl_internal kx_win)
