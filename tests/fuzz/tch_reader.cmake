kx_fuzz(tch_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_tch_reader.cpp DEPS kx_movieconv)
