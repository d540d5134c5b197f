// A deterministic generator of English-like prose for the benchmarks: words
// drawn with a Zipf-like skew from a fixed list, sentences, commas and
// paragraphs. The same seed gives the same bytes on every machine (it uses
// its own generator, not the standard library's distributions).
#ifndef TAMSEL_BENCH_TEXTGEN_H_
#define TAMSEL_BENCH_TEXTGEN_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace textgen {

inline constexpr const char* kWords[] = {
    "the",        "of",           "and",          "to",        "a",         "in",
    "that",       "it",           "was",          "he",        "I",         "his",
    "you",        "with",         "for",          "had",       "is",        "as",
    "her",        "not",          "she",          "at",        "be",        "on",
    "but",        "they",         "by",           "him",       "have",      "my",
    "all",        "which",        "said",         "from",      "this",      "were",
    "so",         "there",        "one",          "would",     "them",      "me",
    "been",       "no",           "or",           "when",      "their",     "an",
    "what",       "if",           "out",          "into",      "up",        "could",
    "who",        "we",           "then",         "more",      "little",    "now",
    "some",       "very",         "will",         "upon",      "about",     "time",
    "like",       "only",         "man",          "did",       "can",       "any",
    "see",        "know",         "old",          "before",    "down",      "over",
    "well",       "long",         "must",         "after",     "great",     "went",
    "never",      "much",         "good",         "made",      "through",   "should",
    "how",        "way",          "first",        "eyes",      "other",     "again",
    "back",       "thought",      "house",        "come",      "came",      "himself",
    "where",      "day",          "once",         "might",     "young",     "hand",
    "nothing",    "still",        "face",         "night",     "every",     "door",
    "while",      "away",         "heard",        "room",      "looked",    "morning",
    "father",     "mother",       "letter",       "window",    "garden",    "river",
    "evening",    "question",     "answered",     "presently", "perhaps",   "moment",
    "silence",    "together",     "stranger",     "carriage",  "doctor",    "village",
    "remember",   "certainly",    "beautiful",    "afternoon", "whispered", "believe",
    "understand", "something",    "everything",   "gentleman", "necessary", "difficult",
    "children",   "conversation", "astonishment",
};

// Linear congruential generator (Knuth's MMIX constants).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed * 2 + 1) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  // 0 to n - 1.
  std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(next()) * n) >> 31);
  }

 private:
  std::uint64_t state_;
};

// Appends prose to `out` until it holds at least `size` bytes, then cuts it to
// exactly `size`.
inline void appendProse(std::string& out, std::size_t size, Random& rng) {
  constexpr std::uint32_t kCount = sizeof kWords / sizeof kWords[0];
  bool capital = true;
  while (out.size() < size) {
    // Squaring a uniform number favours the first (common) words.
    std::uint32_t u = rng.below(1024);
    std::uint32_t index = (u * u / 1024) * kCount / 1024;
    std::string word = kWords[index];
    if (capital && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 32);
    capital = false;
    out += word;
    std::uint32_t r = rng.below(100);
    if (r < 7) {
      out += ". ";
      capital = true;
    } else if (r < 12) {
      out += ", ";
    } else if (r < 14) {
      out += ".\n\n";
      capital = true;
    } else if (r < 15) {
      out += "; ";
    } else {
      out += ' ';
    }
  }
  out.resize(size);
}

}  // namespace textgen

#endif  // TAMSEL_BENCH_TEXTGEN_H_
