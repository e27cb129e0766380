kx_fuzz(text_scanner SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_text_scanner.cpp DEPS kx_movieconv)
