#pragma once

// What the benchmark's programs that run one line kernel by name share: the
// kernel from its name, and a file as the core's byte source.

#include "core/byte_io.hpp"
#include "core/kernels/line_kernel.hpp"

#include <cerrno>
#include <cstdio>
#include <string_view>

// The kernel named on the command line: one that this host runs, or "none"
// for the reader alone (nullptr). Returns false, having said so on standard
// error, where the host runs no kernel of that name.
inline bool namedKernel(const char* program, std::string_view name, const LineKernel*& kernel) {
    kernel = name == "none" ? nullptr : lineKernelNamed(name);
    if (name != "none" && (kernel == nullptr || !lineKernelRuns(*kernel))) {
        std::fprintf(stderr, "%s: this host runs no line kernel named %.*s\n", program,
                     static_cast<int>(name.size()), name.data());
        return false;
    }
    return true;
}

// A byte source's read from an open file (the context).
inline int readFile(void* context, char* destination, std::size_t size, std::size_t& got) {
    auto* file = static_cast<std::FILE*>(context);
    got = std::fread(destination, 1, size, file);
    return got == 0 && std::ferror(file) != 0 ? EIO : 0;
}
