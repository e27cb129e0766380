kx_fuzz(board_script SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_board_script.cpp DEPS kx_board)
