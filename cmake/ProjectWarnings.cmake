# One INTERFACE target carries the warning flags; every program and test links it.
add_library(project_warnings INTERFACE)

if(MSVC)
  # MSVC (cl, and clang-cl, which takes the same flags) is expected to work
  # but is not tested here.
  target_compile_options(project_warnings INTERFACE
    /W4          # the common and the more pedantic warnings
    /permissive- # standard C++ only, no Microsoft leniencies
    /utf-8       # sources and execution character set are UTF-8
    /w14242      # a conversion that may lose data (int to a narrower type)
    /w14254      # a conversion of a larger bit field that may lose data
    /w14263      # a member function that does not override the base's virtual one
    /w14265      # a class with virtual functions and a non-virtual destructor
    /w14287      # an unsigned/negative constant mismatch
    /we4289      # a for-loop variable used outside the loop (an error)
    /w14296      # an unsigned comparison that is always true or always false
    /w14311      # a pointer truncated to a smaller integer
    /w14545      # an expression before a comma that names a function without calling it
    /w14546      # a function call before a comma with no argument list
    /w14547      # an operator before a comma that has no effect
    /w14549      # an operator before a comma that has no effect (another form)
    /w14555      # an expression that has no effect
    /w14619      # a #pragma warning for a warning number that does not exist
    /w14640      # a local static that is not thread-safe to construct
    /w14826      # a sign-extending conversion that may surprise
    /w14905      # a wide string literal cast to LPSTR
    /w14906      # a string literal cast to LPWSTR
    /w14928      # more than one user-defined conversion applied implicitly
  )
else()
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
endif()

# Sanitizers for the `sanitize` preset, on every target of the build. Without
# -fno-sanitize-recover an undefined-behaviour report still exits 0, and the
# test that caused it passes. These are GCC and Clang flags; MSVC has no
# UndefinedBehaviorSanitizer, so there the option is refused.
option(ENABLE_SANITIZERS "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(ENABLE_SANITIZERS)
  if(MSVC)
    message(FATAL_ERROR "ENABLE_SANITIZERS needs g++ or clang++: MSVC has no UndefinedBehaviorSanitizer")
  endif()
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
