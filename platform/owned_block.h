// The one owner of a block that the program holds for a while: move-only, it
// gives its block back through a release function when it ends or when told
// to. Process memory (LocalBlock) and the pool's scratch slots (ScratchBlock)
// are its two uses.
#pragma once

#include <utility>

// Owns the block at a T* (null when empty) and gives it back with
// release(block), once: a move hands the block on and leaves the source
// empty, and nothing copies an owner.
template <typename T, void (*release)(T*)>
class OwnedBlock {
 public:
  constexpr OwnedBlock() noexcept = default;
  explicit OwnedBlock(T* block) noexcept : block_(block) {}
  OwnedBlock(const OwnedBlock&) = delete;
  OwnedBlock& operator=(const OwnedBlock&) = delete;
  OwnedBlock(OwnedBlock&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)) {}
  OwnedBlock& operator=(OwnedBlock&& other) noexcept {
    if (this != &other) {
      Release();
      block_ = std::exchange(other.block_, nullptr);
    }
    return *this;
  }
  ~OwnedBlock() { Release(); }

  [[nodiscard]] bool Empty() const noexcept { return block_ == nullptr; }
  [[nodiscard]] T* Get() const noexcept { return block_; }
  // Gives the block back now instead of at the end of the owner's life.
  void Release() noexcept {
    if (block_ != nullptr) release(block_);
    block_ = nullptr;
  }

 private:
  T* block_ = nullptr;
};
