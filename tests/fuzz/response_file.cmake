kx_fuzz(response_file SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_response_file.cpp DEPS kx_toolkit)
