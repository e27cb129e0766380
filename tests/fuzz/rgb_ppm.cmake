kx_fuzz(rgb_ppm SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_rgb_ppm.cpp DEPS kx_picture)
