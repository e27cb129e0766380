kx_fuzz(dib_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_dib_reader.cpp DEPS kx_owl)
