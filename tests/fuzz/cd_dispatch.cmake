kx_fuzz(cd_dispatch SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_cd_dispatch.cpp DEPS kx_boardlink)
