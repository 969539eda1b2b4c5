// The least a C++ program does: start, print a line through std::cout, end.
// The end-to-end tests run it to learn which limits let any C++ program run
// here at all, before they hold the project's programs to the same limits.
#include <iostream>

int main()
{
    std::cout << "trivial" << std::endl;
}
