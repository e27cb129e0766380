kx_fuzz(atr_reader SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_atr_reader.cpp DEPS kx_toolkit)
