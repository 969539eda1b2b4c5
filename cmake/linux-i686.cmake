# Builds 32-bit Linux programs with Debian's cross compiler for i686
# (g++-i686-linux-gnu) and runs them through qemu-i386, which works on every
# x86-64 kernel, also on those that cannot execute 32-bit code themselves.
#
# They run against Debian's own i386 libraries (libc6:i386 and
# libstdc++6:i386, the same versions as the cross compiler's), not against the
# cross compiler's copies, as the ARM64 and s390x builds do: under qemu-i386,
# a forked child of a program linked with the cross compiler's libc
# (libc6-i386-cross 2.36-8cross1) crashes or spins, so GoogleTest's death test
# and every test that forks would fail.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)  # GoogleTest's build enables C as well
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386)
