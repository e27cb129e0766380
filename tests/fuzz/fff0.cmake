kx_fuzz(fff0 SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_fff0.cpp DEPS kx_picture)
