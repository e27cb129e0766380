kx_fuzz(x68pic SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_x68pic.cpp DEPS kx_picture)
