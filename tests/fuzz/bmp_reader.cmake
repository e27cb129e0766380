kx_fuzz(bmp_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_bmp_reader.cpp DEPS kx_picture)
