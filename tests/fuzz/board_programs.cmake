kx_fuzz(board_programs SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_board_programs.cpp DEPS kx_board)
