// A text of fixed capacity: assignment and concatenation cut silently to the
// capacity, as every name, word and suffix of the program is cut. Bytes, not
// characters: no locale, no Unicode.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace pg {

template <std::size_t N>
class pstr;
template <class T>
inline constexpr bool ispstr = false;
template <std::size_t N>
inline constexpr bool ispstr<pstr<N>> = true;

template <std::size_t N>
class pstr {
  static_assert(N > 0 && N <= 255, "capacity must fit one byte");

 public:
  pstr() = default;
  pstr(std::string_view s) { assign(s); }
  pstr(const char* s) { assign(std::string_view(s)); }
  pstr(const std::string& s) { assign(std::string_view(s)); }
  // From a text of another capacity: cut, as every assignment cuts.
  template <std::size_t M>
    requires(M != N)
  pstr(const pstr<M>& s) { assign(s.view()); }

  pstr& operator=(std::string_view s) { assign(s); return *this; }
  pstr& operator=(const char* s) { assign(std::string_view(s)); return *this; }
  pstr& operator=(const std::string& s) { assign(std::string_view(s)); return *this; }
  template <std::size_t M>
    requires(M != N)
  pstr& operator=(const pstr<M>& s) { assign(s.view()); return *this; }

  // An empty view may carry a null pointer, which memmove must never get.
  void assign(std::string_view s) {
    n_ = static_cast<std::uint8_t>(s.size() < N ? s.size() : N);
    if (n_ != 0) std::char_traits<char>::move(d_, s.data(), n_);
  }
  pstr& operator+=(std::string_view s) {
    std::size_t k = s.size();
    if (n_ + k > N) k = N - n_;
    if (k != 0) std::char_traits<char>::move(d_ + n_, s.data(), k);
    n_ = static_cast<std::uint8_t>(n_ + k);
    return *this;
  }
  pstr& operator+=(char c) {
    if (n_ < N) d_[n_++] = c;
    return *this;
  }

  std::string_view view() const { return std::string_view(d_, n_); }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(d_, n_); }
  std::size_t size() const { return n_; }
  std::size_t length() const { return n_; }
  bool empty() const { return n_ == 0; }
  void clear() { n_ = 0; }
  static constexpr std::size_t capacity() { return N; }
  // 0-based access
  char operator[](std::size_t i) const { return d_[i]; }
  char& operator[](std::size_t i) { return d_[i]; }
  const char* data() const { return d_; }

  friend bool operator==(const pstr& a, const pstr& b) { return a.view() == b.view(); }
  template <class T>
    requires(std::is_convertible_v<const T&, std::string_view> && !ispstr<T>)
  friend bool operator==(const pstr& a, const T& b) {
    return a.view() == std::string_view(b);
  }
  template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
  friend std::string operator+(const pstr& a, const T& b) {
    std::string r(a.view());
    r.append(std::string_view(b));
    return r;
  }
  template <class T>
    requires std::is_convertible_v<const T&, std::string_view>
  friend std::string operator+(const T& a, const pstr& b) {
    std::string r{std::string_view(a)};
    r.append(b.view());
    return r;
  }
  friend std::string operator+(const pstr& a, const pstr& b) {
    std::string r(a.view());
    r.append(b.view());
    return r;
  }

  // Streams (test diagnostics): the text as it is.
  template <class Os>
  friend auto operator<<(Os& os, const pstr& s) -> decltype(os << std::string_view()) {
    return os << s.view();
  }

 private:
  std::uint8_t n_ = 0;
  char d_[N]{};  // initialised, so that tables of texts are constant-initialised (zero pages)
};

using sstring = pstr<20>;   // names, suffixes
using lstring = pstr<255>;  // a line
using wordstr = pstr<255>;  // a word as read from a line: whole, never cut

// Texts of two capacities compare as the longer one would be stored in the
// shorter: a word compared with a name is the name it gives.
template <std::size_t N, std::size_t M>
  requires(N != M)
bool operator==(const pstr<N>& a, const pstr<M>& b) {
  constexpr std::size_t c = N < M ? N : M;
  const std::string_view x = a.view(), y = b.view();
  return x.substr(0, x.size() < c ? x.size() : c) == y.substr(0, y.size() < c ? y.size() : c);
}

// Cut a text to the 255 characters of a line variable.
inline std::string cut255(std::string s) {
  if (s.size() > 255) s.resize(255);
  return s;
}

}  // namespace pg
