kx_fuzz(board_config SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_board_config.cpp DEPS kx_board)
