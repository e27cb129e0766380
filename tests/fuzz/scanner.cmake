kx_fuzz(scanner SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_scanner.cpp DEPS kx_toolkit)
