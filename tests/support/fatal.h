// Matching the proof stack's stops: the statement must throw platform::FatalError whose
// text is exactly the expected message.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "proof/platform/fatal.h"

// Only a FatalError is caught: any other exception leaves the macro and goes on up through the
// test. Both checks are EXPECT forms, so the test continues after a mismatch. The expected message
// is evaluated only when the stop happens. A statement with a comma outside parentheses would
// split into two macro arguments.
#define EXPECT_FATAL(statement, expected_message)                                   \
  do {                                                                              \
    bool lx_fatal_thrown_ = false;                                                  \
    try {                                                                           \
      statement;                                                                    \
    } catch (const platform::FatalError& lx_fatal_error_) {                         \
      lx_fatal_thrown_ = true;                                                      \
      EXPECT_EQ(std::string(lx_fatal_error_.what()), std::string(expected_message)); \
    }                                                                               \
    EXPECT_TRUE(lx_fatal_thrown_) << "no stop from: " #statement;                   \
  } while (0)
