kx_fuzz(suf_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_suf_reader.cpp DEPS kx_toolkit)
