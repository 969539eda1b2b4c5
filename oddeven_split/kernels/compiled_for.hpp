// compiled_for<Kernel>(f): the reading, compiled for a kernel's
// instructions. Each kernel's header that needs it says so with a line of
// ODDEVEN_SPLIT_COMPILED_FOR after the kernel, so that whoever has a kernel
// has its CompiledFor too; the reader needs this header alone.
#ifndef ODDEVEN_SPLIT_KERNELS_COMPILED_FOR_HPP
#define ODDEVEN_SPLIT_KERNELS_COMPILED_FOR_HPP

// compiled_for<Kernel>(f) returns f(), with f and everything that it calls
// compiled into one function (flattened) for the instructions that the
// kernel needs, so that the kernel's functions are inlined into the reader's
// loops: a function compiled for more instructions than the code around it
// is never inlined there. A kernel without instructions of its own is not
// flattened: its code is inlined anyway, or was found faster left to the
// compiler.
template <typename Kernel>
struct CompiledFor {
    template <typename F>
    static auto run(F f)
    {
        return f();
    }
};

// The CompiledFor of a kernel whose code is flattened, and compiled for
// `target_attributes` (empty where the kernel needs no instructions that the
// rest of the program lacks). One macro, not a template: the target
// attribute takes a string literal, which neither a template parameter nor a
// constexpr member of the kernel can supply, so each kernel compiled for
// instructions of its own needs a function of its own, written out. (The
// attribute cannot stand in parentheses, as clang-tidy would have a macro
// argument stand.)
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ODDEVEN_SPLIT_COMPILED_FOR(Kernel, target_attributes)                                                          \
    template <>                                                                                                        \
    struct CompiledFor<Kernel> {                                                                                       \
        template <typename F>                                                                                          \
        [[gnu::flatten]] target_attributes static auto run(F f)                                                        \
        {                                                                                                              \
            return f();                                                                                                \
        }                                                                                                              \
    }
// NOLINTEND(bugprone-macro-parentheses)

template <typename Kernel, typename F>
auto compiled_for(F f)
{
    return CompiledFor<Kernel>::run(f);
}

#endif
