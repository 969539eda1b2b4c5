# Builds the programs as WebAssembly modules for WASI (wasm32-wasi) with the
# host's clang and Debian's wasi-libc and wasm32 libc++ (packages wasi-libc,
# libc++-14-dev-wasm32, libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32).
# No --sysroot: clang finds its wasm32 headers and libraries itself, and a
# sysroot of /usr would put the host's C++ headers first. The programs run
# under Node's WASI through web/wasi-run.mjs, which the tests use as the
# emulator, and in a web page (web/).
set(CMAKE_SYSTEM_NAME Generic)  # CMake 3.25 knows no WASI platform
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX_CXX ".wasm")  # the Generic platform resets CMAKE_EXECUTABLE_SUFFIX

# No C++ exceptions on wasm32-wasi with clang 14 (the programs catch none;
# a throw ends the program with a trap). Without their tables and symbols
# each program is about 230 KB.
# SIMD128 throughout: WebAssembly cannot choose instructions at run time, and
# every engine the page is for runs it.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions -msimd128")
# clang 14 finds wasm-opt in wasm-opt-skip/ first, which does nothing (see
# the script): the same programs whether or not binaryen is installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-all -B${CMAKE_CURRENT_LIST_DIR}/wasm-opt-skip")

find_program(NODE_EXECUTABLE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${NODE_EXECUTABLE};--no-warnings;${CMAKE_CURRENT_LIST_DIR}/../web/wasi-run.mjs")
