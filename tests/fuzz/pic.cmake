kx_fuzz(pic SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_pic.cpp DEPS kx_picture)
