# Builds the programs as WebAssembly modules for WASI (wasm32-wasi) with the
# host's clang, linked by lld's wasm-ld, and Debian's wasi-libc and wasm32
# libc++ (packages lld, wasi-libc, libc++-14-dev-wasm32,
# libc++abi-14-dev-wasm32, libclang-rt-14-dev-wasm32).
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

# No package of the others depends on lld: without it CMake's compiler
# check fails with clang's "unable to execute command", so it is named here.
find_program(WASM_LD_EXECUTABLE NAMES wasm-ld-14 wasm-ld)
if(NOT WASM_LD_EXECUTABLE)
  message(FATAL_ERROR "wasm-ld not found: clang links WebAssembly with lld's "
    "(apt-get install lld; CONTRIBUTING.md lists each preset's packages)")
endif()

find_program(NODE_EXECUTABLE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
  "${NODE_EXECUTABLE};--no-warnings;${CMAKE_CURRENT_LIST_DIR}/../web/wasi-run.mjs")
