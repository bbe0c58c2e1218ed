# The x86-64 build run on an emulated processor without AVX2 (nor AVX): a
# kernel reached on a host that lacks its instructions stops the tests with
# SIGILL, which no machine that has them can show. The host's own compiler
# and GoogleTest; the tests run under user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-x86_64 -cpu Nehalem)
