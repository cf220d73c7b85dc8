// Text storage: the UTF-16 strings of the program (log records, file names)
// and their printf-style formatting.
//
// Texts live on the process heap through the platform. Running out of memory
// for a text is one of the program's two fatal ends (the other is a failure of
// the run-time that nothing catches, such as memory for converting a file
// name, which start-up's terminate handler turns into the same abort): the
// process stops at once, without its shutdown steps, because a record or a
// name it cannot form leaves nothing sensible to go on with.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Allocator of text storage; a failed request ends the process.
template <typename T>
struct TextAllocator {
  using value_type = T;
  TextAllocator() = default;
  template <typename U>
  TextAllocator(const TextAllocator<U>&) {}
  T* allocate(std::size_t n);
  void deallocate(T* p, std::size_t) noexcept;
  template <typename U>
  bool operator==(const TextAllocator<U>&) const {
    return true;
  }
};

using Text16 = std::basic_string<char16_t, std::char_traits<char16_t>,
                                 TextAllocator<char16_t>>;

// Ends the process abnormally: memory for a text could not be had.
[[noreturn]] void TextStorageExhausted();

[[nodiscard]] void* TextStorageAlloc(std::size_t bytes);
void TextStorageFree(void* block);

template <typename T>
T* TextAllocator<T>::allocate(std::size_t n) {
  return static_cast<T*>(TextStorageAlloc(n * sizeof(T)));
}
template <typename T>
void TextAllocator<T>::deallocate(T* p, std::size_t) noexcept {
  TextStorageFree(p);
}

// One argument of FormatText: an integer (any of the %d, %ld, %lX, %05d
// conversions) or a text (%s).
struct FormatArg {
  FormatArg(std::int64_t value) : isText(false), number(value) {}
  FormatArg(std::int32_t value) : isText(false), number(value) {}
  FormatArg(std::uint32_t value) : isText(false), number(value) {}
  FormatArg(std::u16string_view value) : isText(true), number(0), text(value) {}
  FormatArg(const char16_t* value) : FormatArg(std::u16string_view(value)) {}
  FormatArg(const Text16& value)
      : FormatArg(std::u16string_view(value.data(), value.size())) {}

  bool isText;
  std::int64_t number;
  std::u16string_view text;
};

// Formats like swprintf for the conversions the program uses: %s, %d, %ld,
// %u, %lu, %X, %lX, %%, with an optional '0' flag and a field width ("%05d").
// %X and %lX print the low 32 bits as unsigned upper-case hexadecimal without
// leading zeros; %d and %ld print the value as signed decimal.
[[nodiscard]] Text16 FormatText(std::u16string_view format,
                                std::initializer_list<FormatArg> args);
