// Storage's own access to the fields of a long number. Only the files of
// storage/ include this header: every other layer changes a number through
// the storage operations alone.
#pragma once

#include "storage/long_number.h"

struct NumberAccess {
  static NumberFields& Of(LongNumber& number) { return number.fields_; }
  static const NumberFields& Of(const LongNumber& number) {
    return number.fields_;
  }
};
