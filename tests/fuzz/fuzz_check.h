#pragma once
// What a fuzz target holds true of every input: a broken expectation shows
// itself with its place and text, then aborts so that libFuzzer keeps the
// input that broke it.

#include <cstdio>
#include <cstdlib>

#define FUZZ_REQUIRE(condition)                                                                 \
  do {                                                                                          \
    if (!(condition)) {                                                                         \
      std::fprintf(stderr, "%s:%d: expected %s\n", __FILE__, __LINE__, #condition);             \
      std::abort();                                                                             \
    }                                                                                           \
  } while (false)
