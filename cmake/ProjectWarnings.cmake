# One INTERFACE target carries the warning flags; every program and test links it.
add_library(project_warnings INTERFACE)

target_compile_options(project_warnings INTERFACE
  -Wall                # the common set of likely mistakes
  -Wextra              # more of them: unused parameters, signed/unsigned comparisons
  -Wpedantic           # anything outside standard C++
  -Wshadow             # a local that hides another name
  -Wconversion         # an implicit conversion that may change a value
  -Wsign-conversion    # an implicit conversion between signed and unsigned
  -Wold-style-cast     # casts that say what they do
  -Wcast-align         # a pointer cast that raises the required alignment
  -Wnon-virtual-dtor   # a polymorphic base without a virtual destructor
  -Woverloaded-virtual # an overload that hides a virtual function
  -Wnull-dereference   # a path the compiler proves dereferences null
  -Wdouble-promotion   # float silently promoted to double
  -Wformat=2           # format strings that do not match their arguments
  -Wimplicit-fallthrough # a switch case that runs into the next without saying so
)

# Sanitizers for the `sanitize` preset, on every target of the build. Without
# -fno-sanitize-recover an undefined-behaviour report still exits 0, and the
# test that caused it passes.
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ENABLE_SANITIZERS)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
