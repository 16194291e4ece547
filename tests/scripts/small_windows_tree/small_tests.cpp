// Lists one test and passes it, as a GoogleTest program answers CTest.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
      std::puts("SmallSuite.\n  Passes");
      return 0;
    }
  }
  return 0;
}
