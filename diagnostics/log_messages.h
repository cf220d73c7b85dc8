// Every message Digitforge writes to its log, each with the external code of
// its record. The texts are the log's contract with whoever reads it, so they
// stand here exactly as readers match them, misspellings included; a record's
// comCode is the only part given where it is written.
#pragma once

#include <cstdint>
#include <string_view>

// The external codes: a progress record or an error record.
inline constexpr std::uint32_t kProgressRecord = 0;
inline constexpr std::uint32_t kErrorRecord = 1;

struct LogMessage {
  std::u16string_view text;
  std::uint32_t externalCode;
};

// The run's two progress records, around the computation.
inline constexpr LogMessage kEnterEntryMessage{u"Enter _tmain() function",
                                               kProgressRecord};
inline constexpr LogMessage kExitEntryMessage{u"Exit _tmain() function",
                                              kProgressRecord};

// Memory. The pool's arena could not be reserved; no small or no large slot
// was free.
inline constexpr LogMessage kPoolArenaMissing{u"LocalAlloc() function fail 0",
                                              kErrorRecord};
inline constexpr LogMessage kNoSmallSlot{u"LocalAlloc() function fail 1",
                                         kErrorRecord};
inline constexpr LogMessage kNoLargeSlot{u"LocalAlloc() function fail 2",
                                         kErrorRecord};
// An operation's scratch block or working slot was missing: halving,
// doubling, the sign probes, normalisation and division share one text;
// addition and the number's own slot requests share a misspelt one, and
// subtraction has its own.
inline constexpr LogMessage kNoScratchSlot{u"LocalAlloc() function fail",
                                           kErrorRecord};
inline constexpr LogMessage kNoSlotMisspelt{u"LocalAlloc() funcion fail 3",
                                            kErrorRecord};
inline constexpr LogMessage kNoSubtractionSlot{u"LocalAlloc() function fail 3",
                                               kErrorRecord};

// Files. Records of a failed creation, read, write or delete carry the
// platform's last-error code as comCode.
inline constexpr LogMessage kCreateFileFailed{u"CreateFile() function fail",
                                              kErrorRecord};
inline constexpr LogMessage kReadFileFailed{u"ReadFile() function fail",
                                            kErrorRecord};
inline constexpr LogMessage kWriteFileFailed{u"WriteFile() function fail",
                                             kErrorRecord};
inline constexpr LogMessage kDeleteFileFailed{u"DeleteFile() function fail",
                                              kErrorRecord};
// A file copy failed: into an existing number, or into a clone or the
// reversed digits.
inline constexpr LogMessage kAssignCopyFailed{u"Copy file fail", kErrorRecord};
inline constexpr LogMessage kCloneCopyFailed{u"Copy file fail 1", kErrorRecord};

// Arithmetic. A carry out of the top position of a sum or a difference; a
// product too large for the transform.
inline constexpr LogMessage kAdditionOverflow{u"Error:Data overflow 1",
                                              kErrorRecord};
inline constexpr LogMessage kSubtractionOverflow{u"Error:Data overflow 2",
                                                 kErrorRecord};
inline constexpr LogMessage kTransformTooBig{
    u"Error:FFT Size is too big in MulUseFFT", kErrorRecord};
