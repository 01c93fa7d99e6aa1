// FNV-1a (64 bits): a quick fingerprint for caches, which still compare the whole content before
// trusting a match.
#pragma once

#include <cstdint>
#include <span>

namespace tw {

inline constexpr std::uint64_t kFnv1aStart = 14695981039346656037ULL;

// Continues hash over bytes, so that content arriving in pieces hashes as if whole.
inline std::uint64_t Fnv1a(std::span<const std::uint8_t> bytes, std::uint64_t hash = kFnv1aStart) {
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 1099511628211ULL;
  return hash;
}

}  // namespace tw
