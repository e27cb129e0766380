kx_fuzz(frm_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_frm_reader.cpp DEPS kx_toolkit)
