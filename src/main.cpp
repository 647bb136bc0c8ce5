#include <cstdio>

int main() {
  std::puts("vorn: under construction");
  return 0;
}
