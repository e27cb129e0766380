kx_fuzz(picture_dib SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_picture_dib.cpp DEPS kx_picture)
